#pragma once
// One button of the filter strip: "SHOW ALL" for type 0, the type's icon for types 1..5. Dark grey
// normally; white on the pressed background ("btn_pressed_bg.png") while selected or highlighted.
// Main thread only; the cell owns its views.
#include "platform/ui/CollectionViewCell.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/Label.h"

#include <QColor>
#include <QPointer>


class MeasurementTypeFilterCell : public CollectionViewCell {
    Q_OBJECT
public:
    static const QString kReuseIdentifier;            // "MeasurementTypeFilterCell"
    static const QString kNormalIconFormat;           // "icn_%i_darkgrey.png"
    static const QString kSelectedIconFormat;         // "icn_%i_white.png"
    static const QString kSelectedBackgroundImageName; // "btn_pressed_bg.png"
    static constexpr int kLabelInset = 20;
    static QColor labelColor();                       // red 0.471, green 0.490, blue 0.522

    explicit MeasurementTypeFilterCell(QWidget *parent = nullptr);

    int cellType() const { return m_cellType; }
    void setCellType(int type);
    void setSelected(bool selected) override;
    void setHighlighted(bool highlighted) override;
    // Whether the cell shows its selected look (selected or highlighted).
    bool showsSelectedLook() const { return m_selectedLook; }

    ImageView *imageView() const { return m_imageView; }
    Label *label() const { return m_label; }

protected:
    void layoutSubviews() override;

private:
    void showLook(bool selected);

    int m_cellType = 0;
    bool m_selectedLook = false;
    QPointer<ImageView> m_imageView;
    QPointer<Label> m_label;
};
