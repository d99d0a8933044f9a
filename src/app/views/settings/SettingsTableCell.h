#pragma once
// A row of the settings table: an icon, a title, and for the reminder row a time text and a
// disclosure arrow, on the grouped card of KDUTableBaseCell with the settings' own edge pieces
// ("hr_table_shadow_left", "hr_table_shadow_right", "hr_table_top", "hr_table_bottom") and fill.
//
// The fill is `backgroundColorView` (red 0.93, green 0.94, blue 0.96) at the back of the cell's
// background view, framed by the cell's place in its section; the card is painted in the same
// colour, so the row reads as one filled card. Labels take their colours from the application's
// sheet ("SettingsTableCell.<outlet>"). Main thread only; the cell owns its views.
#include "platform/ui/ImageView.h"
#include "platform/ui/Label.h"
#include "table/KDUTableBaseCell.h"

#include <QPointer>

#include <optional>

class SettingsTableCell : public KDUTableBaseCell {
    Q_OBJECT
public:
    static const QString kLeftShadowImageName;  // "hr_table_shadow_left"
    static const QString kRightShadowImageName; // "hr_table_shadow_right"
    static const QString kTopImageName;         // "hr_table_top"
    static const QString kBottomImageName;      // "hr_table_bottom"
    static const QString kDisclosureImageName;  // "icn_settings_disclosure"
    static QColor fillColor();                  // red 0.93, green 0.94, blue 0.96

    explicit SettingsTableCell(const QString &reuseIdentifier = QString(), QWidget *parent = nullptr);

    ImageView *settingImageView() const { return m_settingImageView; }
    Label *settingLabel() const { return m_settingLabel; }
    ImageView *disclosureImageView() const { return m_disclosureImageView; }
    Label *timeLabel() const { return m_timeLabel; }
    View *backgroundColorView() const { return m_backgroundColorView; }

    // The fill's frame for a place type and cell height; the frame is left alone (none) for an
    // unknown type.
    static std::optional<QRect> backgroundColorFrame(int cellType, int height);

protected:
    void layoutSubviews() override;

private:
    QPointer<ImageView> m_settingImageView;
    QPointer<Label> m_settingLabel;
    QPointer<ImageView> m_disclosureImageView;
    QPointer<Label> m_timeLabel;
    QPointer<View> m_backgroundColorView;
};
