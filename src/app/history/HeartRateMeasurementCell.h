#pragma once
// One stored heart-rate measurement as a rounded card: date and time, the styled three-digit figure,
// the unit and the measurement type with its icon. The history lists its measurements in these;
// the measure screen shows the newest measurement in one.
//
// The card darkens at once while the row is pressed and fades back over 0.6 s when the press ends;
// while the table offers the row's delete button (editing) it fades to 0.8 opacity over 0.3 s and
// narrows to leave the button its place, the type icon hidden so that the date keeps its room.
// Colours of the card are fixed here; fonts and label colours come from the application's sheet
// ("HeartRateMeasurementCell.<outlet>").
//
// Main thread only. The cell owns its views; it keeps no reference to the measurement it shows.
#include "app/views/AttributedLabel.h"
#include "database/KDDatabaseHeartRateMeasurement.h"
#include "platform/ui/TableViewCell.h"

#include <QColor>
#include <QPointer>

class ImageView;
class Label;

class HeartRateMeasurementCell : public TableViewCell {
    Q_OBJECT
public:
    static const QString kReuseIdentifier;      // "HeartRateMeasurementCell"
    static const QString kTypeIconFormat;       // "icn_%i_lightgrey.png"
    static constexpr int kRowHeight = 62;       // the history's measurement rows
    static constexpr int kCardInset = 10;       // left and right of the card within the row
    static constexpr double kHighlightFadeDuration = 0.6;
    static constexpr double kEditingFadeDuration = 0.3;
    static constexpr double kEditingOpacity = 0.8;

    static QColor cardColor();            // red 0.975, green 0.980, blue 0.990
    static QColor cardBorderColor();      // red 0.804, green 0.807, blue 0.817
    static QColor highlightedCardColor(); // red 0.842, green 0.846, blue 0.856
    static QColor releasedCardColor();    // red 0.980, green 0.984, blue 0.992

    // A cell for a table (the history registers it under kReuseIdentifier).
    explicit HeartRateMeasurementCell(QWidget *parent = nullptr);
    // A cell of the given frame, outside any table (the measure screen's card).
    explicit HeartRateMeasurementCell(const QRect &frame, QWidget *parent = nullptr);

    // Fills the card from the measurement (a null measurement leaves it as it is).
    void setHeartRateMeasurement(const KDDatabaseHeartRateMeasurement::Ptr &measurement);

    void setHighlighted(bool highlighted, bool animated) override;
    void setEditing(bool editing, bool animated) override;

    // ---- Views ----
    View *containerView() const { return m_containerView; }
    Label *dateLabel() const { return m_dateLabel; }
    AttributedLabel *heartRateLabel() const { return m_heartRateLabel; }
    Label *bpmLabel() const { return m_bpmLabel; }
    ImageView *measurementTypeImage() const { return m_measurementTypeImage; }
    Label *measurementTypeLabel() const { return m_measurementTypeLabel; }

protected:
    void layoutSubviews() override;

private:
    void setup();
    void applyStyle();

    QPointer<View> m_containerView;
    QPointer<Label> m_dateLabel;
    QPointer<AttributedLabel> m_heartRateLabel;
    QPointer<Label> m_bpmLabel;
    QPointer<ImageView> m_measurementTypeImage;
    QPointer<Label> m_measurementTypeLabel;
    int m_highlightAnimation = 0;
};
