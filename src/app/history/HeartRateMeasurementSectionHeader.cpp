/*
 * Builds the month's summary row and fills it from a section's measurements. The constructor makes
 * the badge and the text label and styles both from the global sheet. It keeps the sheet's date
 * colour for the month part of the text. setMeasurementsData writes the count, month and average
 * into the labels and then calls layoutSubviews. The layout widens the badge to fit the count and
 * places the text after it, centred vertically in the row.
 */
#include "app/history/HeartRateMeasurementSectionHeader.h"

#include "app/views/AttributedLabel.h"
#include "common/KDLocalization.h"
#include "platform/DeviceProfile.h"
#include "platform/Format.h"
#include "platform/ui/Font.h"
#include "platform/ui/Label.h"
#include "stylesheet/KDStyleSheet.h"

#include <QDateTime>
#include <QFontMetrics>

#include <algorithm>

const QString HeartRateMeasurementSectionHeader::kReuseIdentifier = QStringLiteral("HeartRateMeasurementSectionHeader");
const QString HeartRateMeasurementSectionHeader::kDateFormat = QStringLiteral("MMM yyyy");
const QString HeartRateMeasurementSectionHeader::kSeparator = QStringLiteral(" • ");
const QString HeartRateMeasurementSectionHeader::kAverageFormat = QStringLiteral("%@ %i");

namespace {
constexpr int kLeft = 10;
constexpr int kBadgeHeight = 20;
constexpr int kBadgePadding = 7;   // left and right of the count inside its badge
constexpr int kGap = 8;            // between the badge and the month
}

QColor HeartRateMeasurementSectionHeader::averageColor()
{
    return QColor::fromRgbF(0.641f, 0.670f, 0.719f, 0.8f);
}

HeartRateMeasurementSectionHeader::HeartRateMeasurementSectionHeader(QWidget *parent)
    : TableViewCell(kReuseIdentifier, parent)
{
    setObjectName(QStringLiteral("HeartRateMeasurementSectionHeader"));
    setSelectionStyle(SelectionStyleNone);
    setBackgroundColor(Qt::transparent);
    contentView()->setBackgroundColor(Qt::transparent);
    m_numberLabel = new Label(contentView());
    m_dateLabel = new AttributedLabel(contentView());
    contentView()->addSubview(m_numberLabel);
    contentView()->addSubview(m_dateLabel);
    m_numberLabel->setTextAlignment(Qt::AlignHCenter);
    m_numberLabel->setFont(Font::boldSystemFont(12));
    m_numberLabel->setFrame(QRect(kLeft, 0, kBadgeHeight, kBadgeHeight));
    // The badge is round at both ends: half its height, truncated to whole points.
    m_numberLabel->setCornerRadius(int(m_numberLabel->height()) / 2);
    m_dateLabel->setFont(Font::boldSystemFont(kFontSize));
    applyStyle();
}

void HeartRateMeasurementSectionHeader::applyStyle()
{
    const std::shared_ptr<KDStyleSheet> sheet = KDStyleSheet::globalStyleSheet();
    const QString name = QStringLiteral("HeartRateMeasurementSectionHeader");
    sheet->styleElementWithStyles(this, name);
    sheet->styleElementWithStyles(m_numberLabel, name + QStringLiteral(".numberLabel"));
    sheet->styleElementWithStyles(m_dateLabel, name + QStringLiteral(".dateLabel"));
    // The colour is read after styling, so the month keeps the sheet's date colour, while
    // setMeasurementsData paints the rest in averageColor.
    m_dateColor = m_dateLabel->textColor();
}

int HeartRateMeasurementSectionHeader::averageHeartRate(const QList<KDDatabaseHeartRateMeasurement::Ptr> &measurements)
{
    // An empty section returns 0 instead of dividing by zero.
    if (measurements.isEmpty())
        return 0;
    double sum = 0;
    for (const KDDatabaseHeartRateMeasurement::Ptr &measurement : measurements)
        sum += measurement ? measurement->heartRateValue().value_or(0) : 0;
    // Truncates, for example 60 and 61 give 121 / 2 = 60.5, shown as 60.
    return int(sum / double(measurements.size()));
}

void HeartRateMeasurementSectionHeader::setMeasurementsData(const QList<KDDatabaseHeartRateMeasurement::Ptr> &measurements)
{
    m_numberLabel->setText(Format::formatOr(QStringLiteral("%i"), {int(measurements.size())}, QString()));
    const QLocale locale = DeviceProfile::current().locale;
    // The first entry is taken as the newest, so the section list must come with the newest
    // measurement first.
    const KDDatabaseHeartRateMeasurement::Ptr newest = measurements.isEmpty() ? nullptr : measurements.first();
    const QDateTime date = newest ? newest->date().toLocalTime() : QDateTime();
    // The month is formatted in local time with the device locale. An empty list or an invalid
    // date leaves the month empty, and the text then starts with " • ".
    const QString month = date.isValid() ? locale.toString(date.date(), kDateFormat) : QString();
    const QString average = locale.toUpper(KDLocalization::sharedLocalization().localizedStringWithKey(
        QStringLiteral("avg"), QStringLiteral("Short version of Average")));
    const QString text = month + kSeparator
                         + Format::formatOr(kAverageFormat, {average, averageHeartRate(measurements)}, QString());
    AttributedString attributed(text, Font::boldSystemFont(kFontSize), m_dateColor);
    // Colours everything from the end of the month to the end of the text, that is, the separator,
    // "AVG" and the figure.
    attributed.addColor(averageColor(), int(month.size()), int(text.size() - month.size()));
    m_dateLabel->setAttributedText(attributed);
    layoutSubviews();
}

void HeartRateMeasurementSectionHeader::layoutSubviews()
{
    TableViewCell::layoutSubviews();
    if (!m_numberLabel)
        return;
    const QFontMetrics metrics(m_numberLabel->font());
    // The badge is at least as wide as it is tall. A count whose text is 7 points wide gives 7 + 2
    // × 7 = 21 points, and a one-character count narrower than 6 points keeps the round 20.
    const int badgeWidth = std::max(kBadgeHeight, metrics.horizontalAdvance(m_numberLabel->text()) + 2 * kBadgePadding);
    // The badge stays 20 points tall in every layout, so the corner radius set in the constructor
    // keeps its ends round.
    const int top = (contentView()->height() - kBadgeHeight) / 2;
    m_numberLabel->setFrame(QRect(kLeft, top, badgeWidth, kBadgeHeight));
    const int dateLeft = kLeft + badgeWidth + kGap;
    // The text starts 8 points after the badge and stops 10 points before the right edge. Its
    // width is clamped at 0 when the row is very narrow.
    m_dateLabel->setFrame(QRect(dateLeft, 0, std::max(0, contentView()->width() - dateLeft - kLeft), contentView()->height()));
}
