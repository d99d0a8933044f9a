/*
 * Converts units by multiplying in double precision and rounding to float, and builds pace,
 * duration, height, angle and relative-date texts. Clock-style texts first round to whole seconds
 * or minutes, then pad each field to two digits. Word texts fetch a localized format and fill it
 * through filled, which falls back to the English key and then to the bare number when a format
 * does not take the value. Date texts use the device profile's locale, or the US English one in
 * place of the C locale, and the shared clock's now.
 */
#include "common/KDUnitConverter.h"

#include "common/KDLocalization.h"
#include "platform/Clock.h"
#include "platform/DeviceProfile.h"
#include "platform/Format.h"

#include <QLocale>
#include <QVariantList>

#include <climits>
#include <cmath>

namespace {
// The product is formed in double so the factor keeps its digits; only the result is narrowed to
// float.
float factor(float x, double f)
{
    return static_cast<float>(static_cast<double>(x) * f);
}

// Rounds to the nearest whole number, saturating instead of overflowing an int.
int roundedInt(double value)
{
    // NaN has no integer value, so it maps to 0; infinities and out-of-range values take the
    // nearest int limit, where a plain cast would be undefined.
    if (std::isnan(value))
        return 0;
    if (value >= static_cast<double>(INT_MAX))
        return INT_MAX;
    if (value <= static_cast<double>(INT_MIN))
        return INT_MIN;
    return static_cast<int>(std::lround(value));
}

qint64 roundedSecondsFromMilliseconds(qint64 milliseconds)
{
    // Rounds half away from zero: 1499 ms gives 1 s and 1500 ms gives 2 s.
    return static_cast<qint64>(std::llround(static_cast<double>(milliseconds) / 1000.0));
}

QString twoDigits(qint64 value)
{
    // Pads to at least two digits but never cuts: 5 gives "05", 123 gives "123".
    return QString::asprintf("%02lld", static_cast<long long>(value));
}

// "[hh:]mm:ss" from whole seconds.
QString clockText(qint64 seconds)
{
    // Example: 3725 s splits into hours 1, minutes 2 and seconds 5, giving "01:02:05"; 125 s has
    // no hours and gives "02:05".
    const qint64 hours = seconds / 3600;
    QString text;
    if (hours > 0)
        text = twoDigits(hours) + QLatin1Char(':');
    return text + twoDigits((seconds / 60) % 60) + QLatin1Char(':') + twoDigits(seconds % 60);
}

// A localized format filled with one number; the English key's own form when the text does not fit.
QString filled(const QString &format, const QString &key, qint64 number)
{
    // The number is passed as a qlonglong, for the formatter to match against the format's
    // placeholder.
    const QVariantList arguments{QVariant::fromValue<qlonglong>(number)};
    // Tries the localized format, then the key itself as a format, then the plain digits, so a
    // translation that does not fit still shows the value.
    return Format::formatOr(format, arguments, Format::formatOr(key, arguments, QString::number(number)));
}

QString localizedFilled(const QString &key, const QString &comment, qint64 number)
{
    return filled(KDLocalizedString(key, comment), key, number);
}

QLocale currentLocale()
{
    return DeviceProfile::current().locale;
}

// The locale whose short date and time styles are shown. The C locale (a machine without a locale)
// has no styles of its own: Qt's short time there carries seconds. It takes the styles of the
// platform's POSIX locale instead, which are the American ones ("5/3/13 8:15 PM").
QLocale shortStyleLocale()
{
    const QLocale locale = currentLocale();
    return locale.language() == QLocale::C ? QLocale(QLocale::English, QLocale::UnitedStates) : locale;
}

} // namespace

float KDUnitConverter::mpsToKph(float x) { return factor(x, 3.6); }
float KDUnitConverter::mpsToMph(float x) { return factor(x, 2.23693629); }
float KDUnitConverter::kphToMps(float x) { return factor(x, 0.277777778); }
float KDUnitConverter::mphToMps(float x) { return factor(x, 0.44704); }
float KDUnitConverter::meterToFeet(float x) { return factor(x, 3.2808399); }
float KDUnitConverter::meterToYards(float x) { return factor(x, 1.0936133); }
float KDUnitConverter::yardsToMeter(float x) { return factor(x, 0.9144); }
// Metres to feet, then feet to miles: 1609.344 m gives about 1.0.
float KDUnitConverter::meterToMiles(float x) { return static_cast<float>(static_cast<double>(x) * 3.2808399 / 5280.0); }
float KDUnitConverter::milesToMeter(float x) { return static_cast<float>(static_cast<double>(x) * 5280.0 / 3.2808399); }
// Scales by the metres in a mile (5280 / 3.2808399 = 1609.344), the same factor as milesToMeter.
float KDUnitConverter::pacePerMeterToPacePerMile(float x) { return static_cast<float>(static_cast<double>(x) * 5280.0 / 3.2808399); }

float KDUnitConverter::pacePerKMToMeterPerSeconds(float x)
{
    // The negated comparison also sends NaN, zero and negative paces to 0 instead of dividing by
    // them.
    if (!(x > 0.0f))
        return 0.0f;
    return static_cast<float>(1000.0 / static_cast<double>(x));
}

float KDUnitConverter::lbToKg(float x) { return factor(x, 0.45359237); }
float KDUnitConverter::kgToLb(float x) { return static_cast<float>(static_cast<double>(x) / 0.45359237); }
float KDUnitConverter::temperatureFtoC(float x) { return static_cast<float>((static_cast<double>(x) - 32.0) * 5.0 / 9.0); }
float KDUnitConverter::temperatureCtoF(float x) { return static_cast<float>(static_cast<double>(x) * 1.8 + 32.0); }
float KDUnitConverter::feetToCm(float x) { return factor(x, 30.48); }
float KDUnitConverter::cmToInch(float x) { return factor(x, 0.393700787); }
float KDUnitConverter::inchToCm(float x) { return factor(x, 2.54); }

int KDUnitConverter::meterPerSecondToSecondsPerKilometer(float metersPerSecond)
{
    // Example: 4 m/s takes 1000 / 4 = 250 s per kilometre; an exact zero would divide to infinity,
    // so it answers 0 first.
    if (metersPerSecond == 0.0f)
        return 0;
    return roundedInt(1000.0 / static_cast<double>(metersPerSecond));
}

int KDUnitConverter::meterPerSecondToSecondsPerMile(float metersPerSecond)
{
    if (metersPerSecond == 0.0f)
        return 0;
    // Seconds per kilometre times 1.609344 km per mile: 4 m/s gives 402.336, rounded to 402.
    return roundedInt(1000.0 / static_cast<double>(metersPerSecond) * 1.609344);
}

QString KDUnitConverter::meterPerSecondToPaceString(float metersPerSecond, bool isMetric)
{
    // Example: 4 m/s gives 250 s and so "04:10" in metric, and 402 s and so "06:42" per mile.
    const int seconds = isMetric ? meterPerSecondToSecondsPerKilometer(metersPerSecond)
                                 : meterPerSecondToSecondsPerMile(metersPerSecond);
    return clockText(seconds);
}

QString KDUnitConverter::stringFromDuration(qint64 milliseconds)
{
    return clockText(roundedSecondsFromMilliseconds(milliseconds));
}

QString KDUnitConverter::hhmmssStringFromDuration(qint64 milliseconds)
{
    const qint64 seconds = roundedSecondsFromMilliseconds(milliseconds);
    // Unlike clockText the hour field is always present and not wrapped at 24: 65 000 ms gives
    // "00:01:05".
    return twoDigits(seconds / 3600) + QLatin1Char(':') + twoDigits((seconds / 60) % 60) + QLatin1Char(':')
        + twoDigits(seconds % 60);
}

QString KDUnitConverter::hhmmStringFromDuration(qint64 milliseconds)
{
    // The whole duration is rounded to minutes before it is split: 90 000 ms is 1.5 minutes,
    // rounded to 2, giving "00:02".
    const qint64 minutes = static_cast<qint64>(std::llround(static_cast<double>(milliseconds) / 60000.0));
    return twoDigits(minutes / 60) + QLatin1Char(':') + twoDigits(minutes % 60);
}

QString KDUnitConverter::mmssStringFromDuration(qint64 milliseconds)
{
    const qint64 seconds = roundedSecondsFromMilliseconds(milliseconds);
    // Minutes are not wrapped into hours: 3 725 000 ms gives "62:05".
    return twoDigits(seconds / 60) + QLatin1Char(':') + twoDigits(seconds % 60);
}

QString KDUnitConverter::stringForTimeInSeconds(qint64 seconds, const QString &hourStr, const QString &minuteStr,
                                                const QString &secondStr)
{
    // Example: 3725 s splits into 1 hour, 2 minutes and 5 seconds, and the text becomes "1 hour 2
    // minutes", because seconds are shown only below one hour.
    const qint64 hours = seconds / 3600;
    const qint64 minutes = (seconds % 3600) / 60;
    const qint64 secondsPart = seconds % 60;
    QString text;
    if (hours >= 1)
        text += filled(hourStr, hourStr, hours);
    if (minutes > 0) {
        if (!text.isEmpty())
            text += QLatin1Char(' ');
        text += filled(minuteStr, minuteStr, minutes);
    }
    // Seconds are written under an hour when they are not zero, or whenever nothing else was
    // written, so 0 s still gives the seconds format filled with 0 while 3600 s gives only the
    // hour part.
    if ((hours < 1 && secondsPart > 0) || text.isEmpty()) {
        if (!text.isEmpty())
            text += QLatin1Char(' ');
        text += filled(secondStr, secondStr, secondsPart);
    }
    return text;
}

QString KDUnitConverter::largeStringForTimeInSeconds(qint64 seconds)
{
    // The singular hour form is used only from 3600 to 7199 s, where the hour count is 1; the
    // minute and second forms look at their own parts, so 3661 s picks all three singular forms.
    const bool oneHour = seconds >= 3600 && seconds < 7200;
    const bool oneMinute = (seconds % 3600) / 60 == 1;
    const bool oneSecond = seconds % 60 == 1;
    const QString hour = oneHour ? KDLocalizedString(QStringLiteral("%d hour"), QStringLiteral("value + hour string"))
                                 : KDLocalizedString(QStringLiteral("%d hours"), QStringLiteral("value + hours string"));
    const QString minute = oneMinute
        ? KDLocalizedString(QStringLiteral("%d minute"), QStringLiteral("value + minute string"))
        : KDLocalizedString(QStringLiteral("%d minutes"), QStringLiteral("value + minutes string"));
    const QString second = oneSecond
        ? KDLocalizedString(QStringLiteral("%d second"), QStringLiteral("value + second string"))
        : KDLocalizedString(QStringLiteral("%d seconds"), QStringLiteral("value + seconds string"));
    return stringForTimeInSeconds(seconds, hour, minute, second);
}

QString KDUnitConverter::mediumStringForTimeInSeconds(qint64 seconds)
{
    return stringForTimeInSeconds(seconds,
                                  KDLocalizedString(QStringLiteral("%d hrs"), QStringLiteral("value + medium hours string")),
                                  KDLocalizedString(QStringLiteral("%d min"), QStringLiteral("Format string unit min (minute)")),
                                  KDLocalizedString(QStringLiteral("%d sec"), QStringLiteral("value + medium seconds string")));
}

QString KDUnitConverter::getShortDateAndTimeStringFromUnixTimestampSeconds(qint64 seconds)
{
    // The timestamp is read in the machine's local time zone and shown in the locale's short date
    // and time style.
    return shortStyleLocale().toString(QDateTime::fromSecsSinceEpoch(seconds), QLocale::ShortFormat);
}

QString KDUnitConverter::getShortDateStringFromUnixTimestampSeconds(qint64 seconds)
{
    return shortStyleLocale().toString(QDateTime::fromSecsSinceEpoch(seconds).date(), QLocale::ShortFormat);
}

QString KDUnitConverter::getShortTimeStringFromUnixTimestampSeconds(qint64 seconds)
{
    return shortStyleLocale().toString(QDateTime::fromSecsSinceEpoch(seconds).time(), QLocale::ShortFormat);
}

QString KDUnitConverter::creationStringForDate(const QDateTime &date)
{
    // Positive when the date lies in the past; m counts whole elapsed minutes, truncated.
    const qint64 x = date.secsTo(Clock::shared().now());
    const qint64 m = x / 60;
    const auto text = [](const char *key) {
        const QString k = QString::fromUtf8(key);
        return KDLocalizedString(k, k);
    };
    const auto number = [](const char *key, qint64 n) {
        const QString k = QString::fromUtf8(key);
        return localizedFilled(k, k, n);
    };
    if (x < 0)
        return text("in the future!");
    if (x < 60)
        return text("< 1 minute ago");
    if (m == 1)
        return text("1 minute ago");
    if (m <= 59)
        return number("%d minutes ago", m);
    // Example: 7300 s gives m = 121, past 119, so "%d hours ago" is filled with 121 / 60 = 2.
    if (m <= 119)
        return text("1 hour ago");
    if (m <= 1439)
        return number("%d hours ago", m / 60);
    if (m <= 2879)
        return text("1 day ago");
    if (m <= 10079)
        return number("%d days ago", m / 1440);
    if (m <= 20159)
        return text("1 week ago");
    if (m <= 50399)
        return number("%d weeks ago", m / 10080);
    // A month counts as 43 200 minutes (30 days) and a year as 518 400 minutes (360 days), so 400
    // days reads "1 year ago".
    if (m <= 86399)
        return text("1 month ago");
    if (m <= 518399)
        return number("%d months ago", m / 43200);
    if (m <= 1036799)
        return text("1 year ago");
    return number("%d years ago", m / 518400);
}

QString KDUnitConverter::stringForHeight(float centimetres, bool inMetricFormat)
{
    const double cm = static_cast<double>(centimetres);
    if (inMetricFormat) {
        const QString unit = KDLocalizedString(QStringLiteral("cm"), QStringLiteral("unit cm (centimeter)"));
        // The centimetres are rounded by %.0f and followed by the localized unit; the text is
        // empty when the format cannot be filled.
        return Format::formatOr(QStringLiteral("%.0f %@"), {cm, unit}, QString());
    }
    // Total inches are rounded first and their remainder kept; the feet come from the height minus
    // those inches, rounded. Example: 180 cm is 70.87 in, rounded to 71 with 11 left over, and
    // 5.906 ft minus 0.917 rounds to 5, giving "5' 11''".
    const int inches = roundedInt(cm * 0.393700787);
    const int inchPart = inches % 12;
    const int feet = roundedInt(cm * 0.032808399 - inchPart / 12.0);
    return QStringLiteral("%1' %2''").arg(feet).arg(inchPart);
}

QString KDUnitConverter::displayStringForDegree(double degrees)
{
    // Each part is truncated toward zero and its fraction carried to the next unit: 12.5125 gives
    // 12°, then 30.75 minutes so 30', then 45.0 seconds shown to one decimal.
    const int whole = static_cast<int>(degrees);
    const double minutesExact = (degrees - whole) * 60.0;
    const int minutes = static_cast<int>(minutesExact);
    const double seconds = (minutesExact - minutes) * 60.0;
    return QStringLiteral("%1° %2' %3''").arg(whole).arg(minutes).arg(seconds, 0, 'f', 1);
}
