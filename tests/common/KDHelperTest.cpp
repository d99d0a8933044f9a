/*
 * Checks KDHelper's standalone helpers with table-driven cases: byte-size texts, ages, e-mail
 * syntax, URL encoding and placeholder expansion, SHA-1 digests, image and temporary paths, the
 * per-install identifier, device tests and key-path sorting. Tests that read the time install a
 * FakeClock through ScopedClock. Tests that touch stored defaults or files create a
 * TestEnvironment. The device test installs its own DeviceProfile with setCurrent and puts the
 * machine profile back at its end.
 */
#include "common/KDHelper.h"

#include "platform/DeviceProfile.h"
#include "platform/UserDefaults.h"
#include "support/FakeClock.h"
#include "support/TestEnvironment.h"

#include <gtest/gtest.h>

#include <QRegularExpression>

TEST(KDHelper, ByteSizeTexts)
{
    struct Case {
        qint64 bytes;
        const char *text;
    };
    // Precision grows with the unit: bytes and KB have no decimals, MB and GB one, TB two. For
    // example, 1024 * 1536 bytes is 1.5 * 1024 * 1024, so "1.5 MB", and 5/2 TB prints as "2.50
    // TB". The qint64 casts keep the GB and TB products from overflowing int.
    const Case cases[] = {
        {0, "0 B"},
        {1023, "1023 B"},
        {1024, "1 KB"},
        {1024 * 1536, "1.5 MB"},
        {qint64(1024) * 1024 * 1024 * 3, "3.0 GB"},
        {qint64(1024) * 1024 * 1024 * 1024 * 5 / 2, "2.50 TB"},
    };
    for (const Case &c : cases)
        EXPECT_EQ(KDHelper::stringForNumberOfBytes(c.bytes), QString::fromUtf8(c.text)) << c.bytes;
}

TEST(KDHelper, AgeCountsTheNewYearOnTheBirthdayItself)
{
    struct Case {
        QDate today;
        QDate birthday;
        int age;
    };
    // A birthday counts on its own date. For 2000-02-29 the cases expect 25 on 2026-02-28 and 26
    // on 2026-03-01, so in a common year the leap-day birthday falls after February 28. In 2028 it
    // falls on February 29 itself, giving 28.
    const Case cases[] = {
        {QDate(2026, 6, 15), QDate(1990, 6, 15), 36},
        {QDate(2026, 6, 14), QDate(1990, 6, 15), 35},
        {QDate(2026, 5, 20), QDate(1990, 6, 15), 35},
        {QDate(2026, 7, 1), QDate(1990, 6, 15), 36},
        {QDate(2026, 2, 28), QDate(2000, 2, 29), 25}, // leap-day birthday, not yet in a common year
        {QDate(2026, 3, 1), QDate(2000, 2, 29), 26},
        {QDate(2028, 2, 29), QDate(2000, 2, 29), 28},
    };
    for (const Case &c : cases) {
        // Each case freezes "now" at 09:00 on its own day, and the scope object ends with the loop
        // iteration before the next case installs its clock.
        FakeClock clock(QDateTime(c.today, QTime(9, 0)));
        ScopedClock scope(clock);
        EXPECT_EQ(KDHelper::age(c.birthday), c.age) << c.today.toString(Qt::ISODate).toStdString();
    }
}

TEST(KDHelper, EmailCheck)
{
    struct Case {
        const char *text;
        bool valid;
    };
    // The valid rows allow dots, plus, percent and hyphen before the @ and top-level domains of
    // two or more letters. The invalid rows reject a one-letter or digit-bearing last label,
    // leading, trailing and inner spaces, a doubled @, an empty local part, a domain without a dot
    // and the empty string.
    const Case cases[] = {
        {"anna@example.com", true},
        {"first.last+tag%x-y@mail.example.org", true},
        {"anna@example.museum", true},  // long top-level domains register too
        {"anna@example.health", true},
        {"anna@example.c", false},      // one letter after the last dot
        {"anna@example.c0m", false},
        {"anna example@example.com", false},
        {" anna@example.com", false},
        {"anna@example.com ", false},
        {"anna@@example.com", false},
        {"@example.com", false},
        {"anna@example", false},
        {"", false},
    };
    for (const Case &c : cases)
        EXPECT_EQ(KDHelper::isEmailValid(QString::fromUtf8(c.text)), c.valid) << c.text;
}

TEST(KDHelper, TextsUrlsAndDigests)
{
    // Space becomes %20, the reserved &, = and / are escaped, é is escaped as its two UTF-8 bytes,
    // and ~ _ . - pass through unchanged.
    EXPECT_EQ(KDHelper::urlencode(QStringLiteral("a b&c=d/é~_.-")), QStringLiteral("a%20b%26c%3Dd%2F%C3%A9~_.-"));
    EXPECT_EQ(KDHelper::processRemoteUrls(QStringLiteral("https://example.org/x")), QStringLiteral("https://example.org/x"));
    // A URL without placeholders comes back unchanged; here {platform} is replaced at both places
    // and no brace may remain once {app_key} is filled in.
    const QString processed = KDHelper::processRemoteUrls(QStringLiteral("/{platform}/{app_key}/{platform}"));
    EXPECT_TRUE(processed.startsWith(QStringLiteral("/iphone/")));
    EXPECT_TRUE(processed.endsWith(QStringLiteral("/iphone")));
    EXPECT_FALSE(processed.contains(QLatin1Char('{')));
    EXPECT_FALSE(KDHelper::bundleIdentifierInWebsiteFormat().contains(QLatin1Char('.')));
    EXPECT_EQ(KDHelper::sha1(QStringLiteral("abc")), QStringLiteral("a9993e364706816aba3e25717850c26c9cd0d89d"));
    // A stack position far beyond any real call depth yields an empty string rather than failing.
    EXPECT_EQ(KDHelper::classNameInCallStackOnPosition(100000), QString());
}

TEST(KDHelper, ImagePathsStayInTheImageFolder)
{
    TestEnvironment env;
    // A plain file name is joined to the image directory with a single slash.
    EXPECT_EQ(KDHelper::getImagePathForFileName(QStringLiteral("badge.png")),
              KDHelper::getImageDirectory() + QStringLiteral("/badge.png"));
    // Names that could leave the folder or name nothing all give an empty string: parent
    // references, forward or back slashes, and the empty name.
    for (const char *bad : {"../secrets", "a/b.png", "..", "", "x\\y"})
        EXPECT_EQ(KDHelper::getImagePathForFileName(QString::fromUtf8(bad)), QString()) << bad;
    // The temporary path puts the prefix after a slash and before a hyphen, and two calls with the
    // same prefix must give different paths.
    const QString temp = KDHelper::pathForTemporaryFileWithPrefix(QStringLiteral("upload"));
    EXPECT_TRUE(temp.contains(QStringLiteral("/upload-")));
    EXPECT_NE(temp, KDHelper::pathForTemporaryFileWithPrefix(QStringLiteral("upload")));
}

TEST(KDHelper, UniqueIdentifierIsStableAcrossRestarts)
{
    TestEnvironment env;
    const QString first = KDHelper::uniqueIdentifier();
    // The identifier must be an upper-case UUID in 8-4-4-4-12 groups. A second call, a reload of
    // the stored defaults and the raw defaults key all return the same value, so it is made once
    // and persisted.
    EXPECT_TRUE(QRegularExpression(QStringLiteral("^[0-9A-F]{8}-[0-9A-F]{4}-[0-9A-F]{4}-[0-9A-F]{4}-[0-9A-F]{12}$"))
                    .match(first)
                    .hasMatch())
        << first.toStdString();
    EXPECT_EQ(KDHelper::uniqueIdentifier(), first);
    env.restartDefaults();
    EXPECT_EQ(KDHelper::uniqueIdentifier(), first);
    EXPECT_EQ(env.defaults().stringForKey(QStringLiteral("uniqueIdentifierForThisAppInstall")), first);
}

TEST(KDHelper, DeviceTestsReadTheDeviceProfile)
{
    // Starting from the real machine's profile keeps every field the test does not set at its
    // machine value.
    DeviceProfile profile = DeviceProfile::fromMachine();
    profile.systemVersion = QStringLiteral("6.1.3");
    profile.machineIdentifier = QStringLiteral("iPhone1,2");
    profile.screenScale = 2.0;
    profile.multitaskingSupported = false;
    profile.locale = QLocale(QLocale::English, QLocale::UnitedStates);
    DeviceProfile::setCurrent(profile);
    // The expected 61.0 is built from the major and minor parts of "6.1.3" as 6 * 10 + 1; the
    // patch number is left out.
    EXPECT_FLOAT_EQ(KDHelper::iOSVersionAsFloat(), 61.0f);
    EXPECT_TRUE(KDHelper::runningOnSlowDevice());
    EXPECT_TRUE(KDHelper::isRetinaDisplay());
    EXPECT_FALSE(KDHelper::isBackgroundSupported());
    EXPECT_FALSE(KDHelper::currentLocaleUsesMetric());
    profile.locale = QLocale(QLocale::German, QLocale::Germany);
    profile.screenScale = 1.0;
    DeviceProfile::setCurrent(profile);
    EXPECT_TRUE(KDHelper::currentLocaleUsesMetric());
    EXPECT_FALSE(KDHelper::isRetinaDisplay());
    // Puts the machine profile back so later tests do not inherit the fake device.
    DeviceProfile::setCurrent(DeviceProfile::fromMachine());
}

TEST(KDHelper, SortsMapsByKeyPath)
{
    const QVariantList items{QVariantMap{{"meta", QVariantMap{{"rank", 3}}}, {"name", "c"}},
                             QVariantMap{{"meta", QVariantMap{{"rank", 1}}}, {"name", "a"}},
                             QVariantMap{{"meta", QVariantMap{{"rank", 2}}}, {"name", "b"}}};
    QStringList ascending;
    // "meta.rank" reaches into the nested map, so ascending order follows ranks 1, 2, 3 and yields
    // a, b, c although the list is stored as c, a, b.
    for (const QVariant &item : KDHelper::sortedArrayWithArray(items, QStringLiteral("meta.rank"), true))
        ascending << item.toMap().value(QStringLiteral("name")).toString();
    EXPECT_EQ(ascending, (QStringList{"a", "b", "c"}));
    QStringList descending;
    // A one-level path compares the name strings themselves; false reverses the order.
    for (const QVariant &item : KDHelper::sortedArrayWithArray(items, QStringLiteral("name"), false))
        descending << item.toMap().value(QStringLiteral("name")).toString();
    EXPECT_EQ(descending, (QStringList{"c", "b", "a"}));
}
