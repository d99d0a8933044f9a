// The server-driven settings mirrored into user defaults: the registered default, the server's
// answer across restarts, values of the wrong kind, and the change notification of every save.
#include "app/settings/HeartrateSettings.h"

#include "network/settings/KDNSettingsSuccessResponse.h"
#include "platform/NotificationCenter.h"
#include "platform/UserDefaults.h"
#include "support/TestEnvironment.h"

#include <gtest/gtest.h>

class HeartrateSettingsTest : public ::testing::Test {
protected:
    HeartrateSettingsTest()
    {
        token = NotificationCenter::defaultCenter().addObserver(HeartrateSettings::kDidChangeNotification,
                                                                [this](const Notification &n) { posted << n; });
    }

    // The server's settings reply with `dictionary`.
    static KDNetworkSettings serverSettings(const QVariantMap &dictionary)
    {
        return KDNSettingsSuccessResponse(200, dictionary).settings();
    }

    TestEnvironment environment;
    QList<Notification> posted;
    ObserverTokenPtr token;
};

TEST_F(HeartrateSettingsTest, YesUntilTheServerSaysNoThenNoAcrossRestarts)
{
    {
        HeartrateSettings settings;
        EXPECT_TRUE(settings.enableCrossPromoScreen());
        EXPECT_EQ(environment.defaults().value("enableCrossPromoScreen"), QVariant(true));
        settings.takeServerSettings(serverSettings({{"enableCrossPromoScreen", false}, {"showRateDialog", true}}));
        EXPECT_FALSE(settings.enableCrossPromoScreen());
    }
    environment.restartDefaults();
    EXPECT_FALSE(HeartrateSettings().enableCrossPromoScreen());
    EXPECT_FALSE(environment.defaults().contains("showRateDialog"));
    // A later answer that turns the screen on again is taken as well.
    HeartrateSettings settings;
    settings.takeServerSettings(serverSettings({{"enableCrossPromoScreen", true}}));
    environment.restartDefaults();
    EXPECT_TRUE(HeartrateSettings().enableCrossPromoScreen());
}

TEST_F(HeartrateSettingsTest, EveryCreationAndSavePostsOnceWithTheSettings)
{
    HeartrateSettings settings;
    ASSERT_EQ(posted.size(), 1);
    EXPECT_EQ(posted.at(0).sender, &settings);
    EXPECT_EQ(posted.at(0).object.value<QObject *>(), &settings);
    settings.takeServerSettings(serverSettings({{"enableCrossPromoScreen", true}}));
    HeartrateSettings fresh;
    EXPECT_EQ(posted.size(), 3);
}

TEST_F(HeartrateSettingsTest, AStoredValueOfTheWrongKindReadsAsAbsent)
{
    struct Case {
        QVariant stored;
        bool expected;
    };
    const Case cases[] = {
        {false, false},
        {0, false},
        {QVariant::fromValue(qint64(1)), true},
        {QStringLiteral("NO"), true}, // a text is not a flag: the registered default
        {QVariantMap{{"a", 1}}, true},
        {QVariantList{false}, true},
    };
    for (const Case &c : cases) {
        environment.defaults().setValue("enableCrossPromoScreen", c.stored);
        HeartrateSettings settings;
        EXPECT_EQ(settings.enableCrossPromoScreen(), c.expected) << c.stored.toString().toStdString();
        // The save puts a flag back in place of what could not be read.
        EXPECT_EQ(environment.defaults().value("enableCrossPromoScreen"), QVariant(c.expected));
    }
}
