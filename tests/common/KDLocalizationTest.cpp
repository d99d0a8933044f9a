/*
 * Tests KDLocalization's lookup order between a downloadable localization bundle in the documents
 * directory and the main bundle. The fixture writes JSON string tables into a temporary main
 * bundle under en.lproj, points Bundle's main path at it and sets an en_US locale.
 * installDownloadable adds a second bundle with an Info.json version and a sub-bundle. Lookups
 * take key, comment, table and sub-bundle name, and the cases show which source answers and when a
 * downloaded text is refused.
 */
#include "common/KDLocalization.h"

#include "platform/Bundle.h"
#include "platform/DeviceProfile.h"
#include "platform/Paths.h"
#include "support/TestEnvironment.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTemporaryDir>

namespace {

// Each table is one JSON object mapping keys to texts at <bundle>/en.lproj/<table>.json. A failed
// ASSERT_TRUE in this void helper leaves only the helper, not the test.
void writeTable(const QString &bundlePath, const QString &table, const QJsonObject &entries)
{
    QDir().mkpath(bundlePath + QStringLiteral("/en.lproj"));
    QFile file(bundlePath + QStringLiteral("/en.lproj/") + table + QStringLiteral(".json"));
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(QJsonDocument(entries).toJson());
}

class LocalizationTest : public ::testing::Test {
protected:
    // The locale is set to en_US to match the en.lproj folders the tables are written into.
    void SetUp() override
    {
        DeviceProfile profile = DeviceProfile::fromMachine();
        profile.locale = QLocale(QLocale::English, QLocale::UnitedStates);
        DeviceProfile::setCurrent(profile);

        const QString main = m_mainDir.path();
        writeTable(main, QStringLiteral("Localizable"),
                   {{"Hello", "Hello from main"},
                    {"Only main", "Main text"},
                    {"Sentinel key", "Main sentinel text"},
                    {"Rate %@ %@", "Rate %@ with %@"},
                    {"Rate %@", "Rate %@ (main)"}});
        writeTable(main, QStringLiteral("Custom"), {{"Hello", "Hello from main custom"}});
        writeTable(main + QStringLiteral("/socialResources.bundle"), QStringLiteral("social"),
                   {{"Share", "Share (main sub-bundle)"}, {"Post", "Post (main sub-bundle)"}});
        Bundle::setMainPath(main);
    }
    // Clearing the main path and restoring the machine profile keep later tests away from this
    // directory, which QTemporaryDir deletes with the fixture.
    void TearDown() override
    {
        Bundle::setMainPath(QString());
        DeviceProfile::setCurrent(DeviceProfile::fromMachine());
    }

    void installDownloadable()
    {
        // The downloadable bundle lives in the TestEnvironment's documents directory. Its "Hello"
        // overrides main, "Sentinel key" holds the not-found marker, and both "Rate" texts have
        // conversions that do not match their keys.
        const QString downloadable = Paths::documentsDirectory() + QStringLiteral("/Localization.bundle");
        writeTable(downloadable, QStringLiteral("Localizable"),
                   {{"Hello", "Hello downloaded"},
                    {"Sentinel key", "STR-NOT-FOUND"},
                    {"Rate %@ %@", "Rate %@"},
                    {"Rate %@", "Rate %s"}});
        writeTable(downloadable + QStringLiteral("/socialResources.bundle"), QStringLiteral("social"),
                   {{"Share", "Share (downloaded sub-bundle)"}});
        // Info.json supplies the version that versionStringOfLocalizationBundle reports.
        QFile info(downloadable + QStringLiteral("/Info.json"));
        ASSERT_TRUE(info.open(QIODevice::WriteOnly));
        info.write(R"({"CFBundleShortVersionString": "3.1"})");
    }

    TestEnvironment m_env;
    QTemporaryDir m_mainDir;
};

} // namespace

TEST_F(LocalizationTest, WithoutDownloadableBundleTheMainBundleOrTheKeyAnswers)
{
    // With no downloadable bundle there is no bundle object and no version. Lookups use the main
    // Localizable table, or the table passed third, and an unknown key comes back as itself.
    KDLocalization localization;
    EXPECT_FALSE(localization.bundleExists());
    EXPECT_EQ(localization.localizationBundle(), nullptr);
    EXPECT_EQ(localization.localizedStringWithKey(QStringLiteral("Hello"), QString()), QStringLiteral("Hello from main"));
    EXPECT_EQ(localization.localizedStringWithKey(QStringLiteral("Unknown key"), QString()), QStringLiteral("Unknown key"));
    EXPECT_EQ(localization.localizedStringWithKey(QStringLiteral("Hello"), QString(), QStringLiteral("Custom")),
              QStringLiteral("Hello from main custom"));
    EXPECT_EQ(localization.versionStringOfLocalizationBundle(), QString());
}

TEST_F(LocalizationTest, LookupPrecedence)
{
    installDownloadable();
    KDLocalization localization;
    ASSERT_TRUE(localization.bundleExists());
    EXPECT_EQ(localization.versionStringOfLocalizationBundle(), QStringLiteral("3.1"));

    struct Case {
        const char *key;
        const char *table;
        const char *bundle;
        const char *expected;
    };
    // Two downloaded texts are refused for their conversions: "Rate %@" lacks the second %@ of its
    // key, and "Rate %s" uses a conversion other than %@. In both cases the main text answers. For
    // sub-bundles the downloadable copy is tried first, then the main one.
    const Case cases[] = {
        {"Hello", "", "", "Hello downloaded"},                      // downloadable wins
        {"Only main", "", "", "Main text"},                         // missing there: main bundle
        {"Sentinel key", "", "", "Main sentinel text"},             // the sentinel counts as missing
        {"Nobody knows", "", "", "Nobody knows"},                   // the key itself
        {"Rate %@ %@", "", "", "Rate %@ with %@"},                  // fewer conversions: not used
        {"Rate %@", "", "", "Rate %@ (main)"},                      // unknown conversion: not used
        {"Share", "social", "socialResources", "Share (downloaded sub-bundle)"},
        {"Post", "social", "socialResources", "Post (main sub-bundle)"},
        {"Share", "social", "noSuchBundle", ""},                    // no sub-bundle: empty, never null
    };
    for (const Case &c : cases) {
        const QString text = localization.localizedStringWithKey(QString::fromUtf8(c.key), QString(),
                                                                 QString::fromUtf8(c.table), QString::fromUtf8(c.bundle));
        EXPECT_EQ(text, QString::fromUtf8(c.expected)) << c.key << " / " << c.bundle;
        // Every answer, even for a missing sub-bundle, must be a non-null string.
        EXPECT_FALSE(text.isNull()) << c.key;
    }
}

TEST_F(LocalizationTest, ABundlePlacedAfterCreationIsNotSeenUntilTheNextStart)
{
    // early is built before the bundle is written and keeps answering from the main bundle, while
    // later, built after, sees the download.
    KDLocalization early;
    installDownloadable();
    EXPECT_EQ(early.localizedStringWithKey(QStringLiteral("Hello"), QString()), QStringLiteral("Hello from main"));
    KDLocalization later;
    EXPECT_EQ(later.localizedStringWithKey(QStringLiteral("Hello"), QString()), QStringLiteral("Hello downloaded"));

    // A new path drops the opened bundle; existence stays as decided.
    later.setLocalizationBundlePath(m_env.dataDirectory() + QStringLiteral("/elsewhere.bundle"));
    EXPECT_TRUE(later.bundleExists());
    EXPECT_EQ(later.localizedStringWithKey(QStringLiteral("Hello"), QString()), QStringLiteral("Hello from main"));
}
