/*
 * Checks KDUnitConverter's numeric conversions, pace and duration formatting, relative-date texts
 * and locale-dependent short dates. The tests using localized texts set up a TestEnvironment, and
 * the relative-date test pins the current time with a FakeClock. The tests that swap the
 * DeviceProfile locale restore the saved profile at the end.
 */
#include "common/KDUnitConverter.h"

#include "platform/DeviceProfile.h"
#include "support/FakeClock.h"
#include "support/TestEnvironment.h"

#include <gtest/gtest.h>

#include <functional>

TEST(KDUnitConverter, Factors)
{
    // std::function lets plain function pointers share one table; expected is double so the
    // reference values keep their precision.
    struct Case {
        const char *name;
        std::function<float(float)> fn;
        float in;
        double expected;
    };
    const Case cases[] = {
        {"mpsToKph", KDUnitConverter::mpsToKph, 10.0f, 36.0},
        {"mpsToMph", KDUnitConverter::mpsToMph, 10.0f, 22.3693629},
        {"kphToMps", KDUnitConverter::kphToMps, 36.0f, 10.000000008},
        {"mphToMps", KDUnitConverter::mphToMps, 10.0f, 4.4704},
        {"meterToFeet", KDUnitConverter::meterToFeet, 100.0f, 328.08399},
        {"meterToYards", KDUnitConverter::meterToYards, 100.0f, 109.36133},
        {"yardsToMeter", KDUnitConverter::yardsToMeter, 100.0f, 91.44},
        {"meterToMiles", KDUnitConverter::meterToMiles, 1609.344f, 1.0},
        {"milesToMeter", KDUnitConverter::milesToMeter, 1.0f, 1609.344},
        {"pacePerMeterToPacePerMile", KDUnitConverter::pacePerMeterToPacePerMile, 0.3f, 482.8032},
        {"pacePerKMToMeterPerSeconds", KDUnitConverter::pacePerKMToMeterPerSeconds, 400.0f, 2.5},
        {"pacePerKMToMeterPerSeconds of 0", KDUnitConverter::pacePerKMToMeterPerSeconds, 0.0f, 0.0},
        {"lbToKg", KDUnitConverter::lbToKg, 100.0f, 45.359237},
        {"kgToLb", KDUnitConverter::kgToLb, 45.359237f, 100.0},
        {"temperatureFtoC", KDUnitConverter::temperatureFtoC, 212.0f, 100.0},
        {"temperatureCtoF", KDUnitConverter::temperatureCtoF, -40.0f, -40.0},
        {"feetToCm", KDUnitConverter::feetToCm, 2.0f, 60.96},
        {"cmToInch", KDUnitConverter::cmToInch, 254.0f, 100.0},
        {"inchToCm", KDUnitConverter::inchToCm, 10.0f, 25.4},
    };
    // The tolerance is relative plus a small absolute term, so the zero case still has room: for
    // 36 km/h it is 36 * 1e-6 + 1e-6, about 3.7e-5.
    for (const Case &c : cases)
        EXPECT_NEAR(c.fn(c.in), c.expected, std::abs(c.expected) * 1e-6 + 1e-6) << c.name;
}

TEST(KDUnitConverter, Pace)
{
    // A speed of zero yields a pace of 0 rather than dividing by zero.
    EXPECT_EQ(KDUnitConverter::meterPerSecondToSecondsPerKilometer(0.0f), 0);
    EXPECT_EQ(KDUnitConverter::meterPerSecondToSecondsPerMile(0.0f), 0); // no division by zero
    EXPECT_EQ(KDUnitConverter::meterPerSecondToSecondsPerKilometer(2.5f), 400);
    // 1609.344 / 2.5 = 643.7376 seconds, which the converter rounds up to 644.
    EXPECT_EQ(KDUnitConverter::meterPerSecondToSecondsPerMile(2.5f), 644); // 643.7376
    // A creeping speed saturates instead of overflowing.
    EXPECT_EQ(KDUnitConverter::meterPerSecondToSecondsPerKilometer(1e-20f), INT_MAX);

    // 400 s shows as 06:40 and 644 s as 10:44; at 0.25 m/s a kilometre takes 4000 s, which passes
    // an hour and so gains an hours field, 01:06:40.
    const struct {
        float speed;
        bool metric;
        const char *text;
    } cases[] = {
        {0.0f, true, "00:00"},   {0.0f, false, "00:00"}, {2.5f, true, "06:40"},
        {2.5f, false, "10:44"},  {0.25f, true, "01:06:40"},
    };
    for (const auto &c : cases)
        EXPECT_EQ(KDUnitConverter::meterPerSecondToPaceString(c.speed, c.metric), QString::fromUtf8(c.text))
            << c.speed << " " << c.metric;
}

TEST(KDUnitConverter, DurationsFromMilliseconds)
{
    // 59,499 ms rounds to 59 s but 59,500 ms to 60 s; hh:mm shows 59 s as 00:01, and mm:ss lets
    // minutes pass 59, as in 62:05.
    const struct {
        qint64 ms;
        const char *plain, *hhmmss, *hhmm, *mmss;
    } cases[] = {
        {0, "00:00", "00:00:00", "00:00", "00:00"},
        {59'499, "00:59", "00:00:59", "00:01", "00:59"},
        {59'500, "01:00", "00:01:00", "00:01", "01:00"},
        {3'725'000, "01:02:05", "01:02:05", "01:02", "62:05"},
        {5'000'000'000LL, "1388:53:20", "1388:53:20", "1388:53", "83333:20"}, // past 2^31 ms
    };
    // 5,000,000,000 ms is 5,000,000 s: 1388 hours 53 minutes 20 seconds, or 83333 minutes 20
    // seconds, so no field is capped.
    for (const auto &c : cases) {
        EXPECT_EQ(KDUnitConverter::stringFromDuration(c.ms), QString::fromUtf8(c.plain)) << c.ms;
        EXPECT_EQ(KDUnitConverter::hhmmssStringFromDuration(c.ms), QString::fromUtf8(c.hhmmss)) << c.ms;
        EXPECT_EQ(KDUnitConverter::hhmmStringFromDuration(c.ms), QString::fromUtf8(c.hhmm)) << c.ms;
        EXPECT_EQ(KDUnitConverter::mmssStringFromDuration(c.ms), QString::fromUtf8(c.mmss)) << c.ms;
    }
}

TEST(KDUnitConverter, DurationTextsFromSeconds)
{
    TestEnvironment env;
    const struct {
        qint64 seconds;
        const char *large, *medium;
    } cases[] = {
        {0, "0 seconds", "0 sec"},
        {1, "1 second", "1 sec"},
        {61, "1 minute 1 second", "1 min 1 sec"},
        {125, "2 minutes 5 seconds", "2 min 5 sec"},
        {3600, "1 hour", "1 hrs"},
        {3725, "1 hour 2 minutes", "1 hrs 2 min"}, // no seconds once there are hours
        {7260, "2 hours 1 minute", "2 hrs 1 min"},
        {7201, "2 hours", "2 hrs"},
    };
    // Large texts spell units out with singular and plural; medium texts abbreviate, with hours
    // always as "hrs".
    for (const auto &c : cases) {
        EXPECT_EQ(KDUnitConverter::largeStringForTimeInSeconds(c.seconds), QString::fromUtf8(c.large)) << c.seconds;
        EXPECT_EQ(KDUnitConverter::mediumStringForTimeInSeconds(c.seconds), QString::fromUtf8(c.medium)) << c.seconds;
    }
    // A format that does not take one integer is not used as given.
    EXPECT_EQ(KDUnitConverter::stringForTimeInSeconds(5, "%d h", "%d m", "%@ %s"), "5");
}

TEST(KDUnitConverter, RelativeDates)
{
    TestEnvironment env;
    // The scoped clock makes clock.now() the converter's current time, so each case sits at a
    // fixed distance in the past.
    FakeClock clock;
    ScopedClock scoped(clock);
    const QDateTime now = clock.now();
    const struct {
        qint64 secondsAgo;
        const char *text;
    } cases[] = {
        {-10, "in the future!"},
        {0, "< 1 minute ago"},
        {59, "< 1 minute ago"},
        {90, "1 minute ago"},
        {120, "2 minutes ago"},
        {59 * 60 + 59, "59 minutes ago"},
        {60 * 60, "1 hour ago"},
        {119 * 60 + 59, "1 hour ago"},
        {3 * 3600, "3 hours ago"},
        {1439 * 60, "23 hours ago"},
        {1440 * 60, "1 day ago"},
        {2880 * 60, "2 days ago"},
        {10080 * 60, "1 week ago"},
        {20160 * 60, "2 weeks ago"},
        {35 * 86400, "1 month ago"},
        {40 * 86400, "1 month ago"},
        {60 * 86400, "2 months ago"},
        {360 * 86400, "1 year ago"},
        {720 * 86400, "2 years ago"},
        {100LL * 365 * 86400, "101 years ago"},
    };
    // The expectations fit whole-unit floors with 30-day months and 360-day years: 90 s gives 1
    // minute, 40 days 1 month, and 36,500 days / 360 = 101.4 gives 101 years.
    for (const auto &c : cases)
        EXPECT_EQ(KDUnitConverter::creationStringForDate(now.addSecs(-c.secondsAgo)), QString::fromUtf8(c.text))
            << c.secondsAgo;
}

TEST(KDUnitConverter, HeightDegreeAndDates)
{
    TestEnvironment env;
    // 180 cm is 70.87 inches, shown as 71 = 5' 11''; 152.4 cm is exactly 60 inches, 5' 0''.
    EXPECT_EQ(KDUnitConverter::stringForHeight(180.0f, false), "5' 11''");
    EXPECT_EQ(KDUnitConverter::stringForHeight(152.4f, false), "5' 0''");
    EXPECT_EQ(KDUnitConverter::stringForHeight(180.4f, true), "180 cm");
    // 0.5125 degrees is 30.75 minutes: 30 whole minutes and 0.75 * 60 = 45.0 seconds.
    EXPECT_EQ(KDUnitConverter::displayStringForDegree(52.5125), QString::fromUtf8("52° 30' 45.0''"));

    DeviceProfile saved = DeviceProfile::current();
    DeviceProfile profile = saved;
    profile.locale = QLocale(QLocale::German, QLocale::Germany);
    // The converter formats with the current profile's locale, so this swap changes its output
    // until the profile is restored below.
    DeviceProfile::setCurrent(profile);
    // Noon UTC on 1 January 2100: well past the 32-bit limit of 2038.
    const qint64 seconds = 4102444800LL + 12 * 3600;
    // Noon keeps the local date on 1 January 2100 in any time zone within twelve hours of UTC.
    const QDateTime local = QDateTime::fromSecsSinceEpoch(seconds);
    EXPECT_EQ(KDUnitConverter::getShortDateStringFromUnixTimestampSeconds(seconds),
              profile.locale.toString(local.date(), QLocale::ShortFormat));
    // The short form of the year 2100 must show its two-digit year.
    EXPECT_TRUE(KDUnitConverter::getShortDateStringFromUnixTimestampSeconds(seconds).contains("00"));
    EXPECT_EQ(KDUnitConverter::getShortTimeStringFromUnixTimestampSeconds(seconds),
              profile.locale.toString(local.time(), QLocale::ShortFormat));
    EXPECT_EQ(KDUnitConverter::getShortDateAndTimeStringFromUnixTimestampSeconds(seconds),
              profile.locale.toString(local, QLocale::ShortFormat));
    DeviceProfile::setCurrent(saved);
}

TEST(KDUnitConverter, ShortDatesKeepTheShortStylesUnderEveryLocale)
{
    TestEnvironment env;
    const DeviceProfile saved = DeviceProfile::current();
    const QDateTime date(QDate(2013, 5, 3), QTime(20, 15, 42));
    const qint64 seconds = date.toSecsSinceEpoch();
    const QLocale american(QLocale::English, QLocale::UnitedStates);
    struct Case {
        QLocale locale;
        QLocale styles; // whose short styles it shows
    };
    // The C locale is expected to fall back to American short styles, while a real locale keeps
    // its own.
    const Case cases[] = {
        {QLocale::c(), american}, // a machine without a locale: the platform's POSIX styles, no seconds
        {american, american},
        {QLocale(QLocale::German, QLocale::Germany), QLocale(QLocale::German, QLocale::Germany)},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.locale.name().toStdString());
        DeviceProfile profile = saved;
        profile.locale = c.locale;
        DeviceProfile::setCurrent(profile);
        const QString both = KDUnitConverter::getShortDateAndTimeStringFromUnixTimestampSeconds(seconds);
        EXPECT_EQ(both, c.styles.toString(date, QLocale::ShortFormat));
        // The source time has 42 seconds, so any "42" would mean seconds leaked into a short
        // format.
        EXPECT_FALSE(both.contains(QStringLiteral("42"))) << both.toStdString() << ": no seconds";
        EXPECT_EQ(KDUnitConverter::getShortDateStringFromUnixTimestampSeconds(seconds), c.styles.toString(date.date(), QLocale::ShortFormat));
        EXPECT_EQ(KDUnitConverter::getShortTimeStringFromUnixTimestampSeconds(seconds), c.styles.toString(date.time(), QLocale::ShortFormat));
    }
    // The loop leaves the German profile current, so the last date is checked in German short form
    // before the profile is restored.
    EXPECT_EQ(KDUnitConverter::getShortDateStringFromUnixTimestampSeconds(seconds), QStringLiteral("03.05.13"));
    DeviceProfile::setCurrent(saved);
}
