#pragma once
// The summary row that opens each month of the history: the number of measurements in a rounded
// badge, then the month of the newest one ("MMM yyyy"), " • " and the localized "AVG" with the
// month's average rate (the sum over the count, truncated), all in the bold system font of 13
// points, the part from " • " on in a muted blue-grey. The row never shows a selection.
//
// The values are those of the section given last; the row keeps them until it is given another.
// Main thread only. The row owns its labels.
#include "database/KDDatabaseHeartRateMeasurement.h"
#include "platform/ui/TableViewCell.h"
#include "app/views/AttributedLabel.h"
#include "platform/ui/Label.h"

#include <QColor>
#include <QList>
#include <QPointer>


class HeartRateMeasurementSectionHeader : public TableViewCell {
    Q_OBJECT
public:
    static const QString kReuseIdentifier;  // "HeartRateMeasurementSectionHeader"
    static const QString kDateFormat;       // "MMM yyyy"
    static const QString kSeparator;        // " • "
    static const QString kAverageFormat;    // "%@ %i"
    static constexpr qreal kFontSize = 13;
    static QColor averageColor();           // red 0.641, green 0.670, blue 0.719, opacity 0.8

    explicit HeartRateMeasurementSectionHeader(QWidget *parent = nullptr);

    // Shows the count, the month of the first (newest) measurement and the average of the section.
    void setMeasurementsData(const QList<KDDatabaseHeartRateMeasurement::Ptr> &measurements);
    // The month's average rate: the sum over the count in floating point, truncated (0 for none).
    static int averageHeartRate(const QList<KDDatabaseHeartRateMeasurement::Ptr> &measurements);

    Label *numberLabel() const { return m_numberLabel; }
    AttributedLabel *dateLabel() const { return m_dateLabel; }

protected:
    void layoutSubviews() override;

private:
    void applyStyle();

    QPointer<Label> m_numberLabel;
    QPointer<AttributedLabel> m_dateLabel;
    QColor m_dateColor;
};
