#pragma once
// Unit factors, pace, duration, height and angle texts, and relative-date texts.
//
// Factors take and answer floats; the product is formed in double precision and rounded to float.
// Durations and dates are 64-bit counts. Texts shown to the user come from KDLocalization and are
// filled through the type-checked formatter. Dates use the device profile's locale and the shared
// clock's "now". Class methods only; thread-safe.
#include <QDateTime>
#include <QString>
#include <QtGlobal>

class KDUnitConverter {
public:
    // --- factors
    static float mpsToKph(float x);
    static float mpsToMph(float x);
    static float kphToMps(float x);
    static float mphToMps(float x);
    static float meterToFeet(float x);
    static float meterToYards(float x);
    static float yardsToMeter(float x);
    static float meterToMiles(float x);
    static float milesToMeter(float x);
    static float pacePerMeterToPacePerMile(float x);
    // 1000 / x; 0 for a pace that is not positive (no speed can be derived from it).
    static float pacePerKMToMeterPerSeconds(float x);
    static float lbToKg(float x);
    static float kgToLb(float x);
    static float temperatureFtoC(float x);
    static float temperatureCtoF(float x);
    static float feetToCm(float x);
    static float cmToInch(float x);
    static float inchToCm(float x);

    // --- pace (whole seconds; a speed of 0 gives 0)
    static int meterPerSecondToSecondsPerKilometer(float metersPerSecond);
    static int meterPerSecondToSecondsPerMile(float metersPerSecond);
    // "[hh:]mm:ss" per kilometre (metric) or per mile; a speed of 0 gives "00:00".
    static QString meterPerSecondToPaceString(float metersPerSecond, bool isMetric);

    // --- durations from milliseconds
    static QString stringFromDuration(qint64 milliseconds);        // "[hh:]mm:ss"
    static QString hhmmssStringFromDuration(qint64 milliseconds);  // "hh:mm:ss"
    static QString hhmmStringFromDuration(qint64 milliseconds);    // "hh:mm"
    static QString mmssStringFromDuration(qint64 milliseconds);    // all minutes ":ss"

    // --- durations from seconds; each format takes one integer
    static QString stringForTimeInSeconds(qint64 seconds, const QString &hourStr, const QString &minuteStr,
                                          const QString &secondStr);
    static QString largeStringForTimeInSeconds(qint64 seconds);
    static QString mediumStringForTimeInSeconds(qint64 seconds);

    // --- dates from seconds since 1970, in the device's locale
    static QString getShortDateAndTimeStringFromUnixTimestampSeconds(qint64 seconds);
    static QString getShortDateStringFromUnixTimestampSeconds(qint64 seconds);
    static QString getShortTimeStringFromUnixTimestampSeconds(qint64 seconds);

    // "5 minutes ago" style text for how long ago the date was.
    static QString creationStringForDate(const QDateTime &date);

    // "180 cm" (metric) or "5' 11''".
    static QString stringForHeight(float centimetres, bool inMetricFormat);
    // "d° m' s.s''".
    static QString displayStringForDegree(double degrees);
};
