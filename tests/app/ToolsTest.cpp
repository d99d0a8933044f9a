/*
 * Checks the static helpers of Tools against fixed expectations: measurement-type titles,
 * campaign-tagged addresses and HTML links, a heart-rate figure coloured per character, and device
 * and screen queries. The fixture changes process-wide state (the shared Settings, the
 * capture-device provider and the current DeviceProfile) through small helpers. TearDown clears
 * the provider and puts back the profile copied when the fixture was built, so any test may change
 * them. Tests that build addresses install settings first, because the site and shop bases come
 * from Settings.
 */
#include "app/tools/Tools.h"

#include "ViewTestSupport.h"
#include "platform/DeviceProfile.h"
#include "platform/Settings.h"
#include "platform/camera/SyntheticCaptureDevice.h"
#include "support/TestEnvironment.h"

#include <gtest/gtest.h>

namespace {
// Fixture whose helpers replace shared state; TearDown undoes the provider and profile changes.
class ToolsTest : public ::testing::Test {
protected:
    void TearDown() override
    {
        // A null provider stops a lambda installed by useDevice from answering device queries in
        // later tests.
        CaptureDevice::setProvider(nullptr);
        DeviceProfile::setCurrent(m_profile);
    }

    // Each call replaces the shared Settings with a new instance built from the map. An empty map
    // gives the default site and shop bases, as AddressesCarryTheCampaignParameters relies on.
    static void useSettings(const QVariantMap &values) { Settings::setShared(std::make_shared<Settings>(values)); }

    // The provider lambda captures both arguments by value, so it keeps working after this call
    // returns. With present false it returns an empty list, which means no capture device at all.
    static void useDevice(bool present, CaptureDevicePosition position = CaptureDevicePosition::Back)
    {
        CaptureDevice::setProvider([present, position] {
            std::vector<std::shared_ptr<CaptureDevice>> devices;
            if (present)
                devices.push_back(std::make_shared<SyntheticCaptureDevice>([](int, VideoFrame &) { return false; }, position));
            return devices;
        });
    }

    TestEnvironment m_environment;
    // Copied when the fixture is constructed, before any test changes the profile, so TearDown can
    // restore it.
    DeviceProfile m_profile = DeviceProfile::current();
};
}

TEST_F(ToolsTest, MeasurementTypeTitles)
{
    EXPECT_EQ(Tools::measurementTypesTitles(),
              (QStringList{"General", "Resting HR", "Before Sport", "After Sport", "Max HR"}));
    // Types are numbered from 1: 1 is the first title and 5 the last of the five.
    EXPECT_EQ(Tools::titleForMeasurementType(1), "General");
    EXPECT_EQ(Tools::titleForMeasurementType(2), "Resting HR");
    EXPECT_EQ(Tools::titleForMeasurementType(5), "Max HR");
    // Out-of-range types give a null QString, which is stricter than an empty one.
    for (int none : {0, 6, -1, 1000})
        EXPECT_TRUE(Tools::titleForMeasurementType(none).isNull()) << none;
}

TEST_F(ToolsTest, AddressesCarryTheCampaignParameters)
{
    // Empty settings, so the default bases are used.
    useSettings({});
    EXPECT_EQ(Tools::UTMstringForUrlString("https://x.test/a", "mail"),
              "https://x.test/a?utm_source=pulsory_pro&utm_medium=iphone&utm_campaign=mail");
    EXPECT_EQ(Tools::htmlHyperlinkUTMUrlString("https://x.test/a", "mail"),
              "<a href='https://x.test/a?utm_source=pulsory_pro&utm_medium=iphone&utm_campaign=mail'>https://x.test/a</a>");

    // Shared query suffix; each case adds its own campaign name after it.
    const QString utm = "?utm_source=pulsory_pro&utm_medium=iphone&utm_campaign=";
    struct Case {
        QString actual;
        QString expected;
    };
    // The bool of downloadAppUrlWithAppName chooses the "pro" path segment when true and "lite"
    // when false.
    const Case cases[] = {
        {Tools::rateAppURLString(), "https://www.kordavent.com/apps/rate/iphone/pulsory/pro" + utm + "rate"},
        {Tools::rateCurrentAppUrlWithUTMCampaign("settings").toString(),
         "https://www.kordavent.com/apps/rate/iphone/pulsory/pro" + utm + "settings"},
        {Tools::webShopUrlWithUTMCampaign("settings").toString(), "https://shop.kordavent.com" + utm + "settings"},
        {Tools::downloadAppUrlWithAppName("quendal", true, "cross_promo_v1").toString(),
         "https://www.kordavent.com/apps/iphone/quendal/pro" + utm + "cross_promo_v1"},
        {Tools::downloadAppUrlWithAppName("quendal", false, "x").toString(),
         "https://www.kordavent.com/apps/iphone/quendal/lite" + utm + "x"},
        {Tools::downloadProAppUrlWithUTMCampaign("mail").toString(), "https://www.kordavent.com/apps/pulsory/pro" + utm + "mail"},
        {Tools::downloadLiteAppUrlWithUTMCampaign("mail").toString(), "https://www.kordavent.com/apps/pulsory/lite" + utm + "mail"},
        {Tools::htmlHyperlinkDownloadLiteAppUrlWithUTMCampaign("invite"),
         "<a href='https://www.kordavent.com/apps/pulsory/lite" + utm + "invite'>https://www.kordavent.com/apps/pulsory/lite</a>"},
        {Tools::htmlHyperlinkDownloadProAppUrlWithUTMCampaign("invite"),
         "<a href='https://www.kordavent.com/apps/pulsory/pro" + utm + "invite'>https://www.kordavent.com/apps/pulsory/pro</a>"},
    };
    for (const Case &c : cases)
        EXPECT_EQ(c.actual, c.expected);
}

TEST_F(ToolsTest, SiteAndShopAddressesAreSettings)
{
    // The site base ends in a slash and the result still has one slash before "apps", so the path
    // is joined without doubling it. The shop base has no path, and the query follows it directly.
    useSettings({{"web", QVariantMap{{"siteURL", "http://127.0.0.1:8080/site/"}, {"shopURL", "https://shop.test"}}}});
    EXPECT_EQ(Tools::downloadAppUrlWithAppName("morvesk", true, "c").toString(),
              "http://127.0.0.1:8080/site/apps/iphone/morvesk/pro?utm_source=pulsory_pro&utm_medium=iphone&utm_campaign=c");
    EXPECT_EQ(Tools::webShopUrlWithUTMCampaign("c").toString(),
              "https://shop.test?utm_source=pulsory_pro&utm_medium=iphone&utm_campaign=c");
}

TEST_F(ToolsTest, StyledHeartRateFigure)
{
    ScopedApplicationStyleSheet sheet; // the figure's colours are the palette's
    const QColor grey(194, 194, 194);
    const QColor dark(70, 70, 77);
    struct Case {
        int value;
        QString text;
        QString darkPart; // 'd' dark, 'g' grey, per character
    };
    // Values are zero-padded to three characters, and padding zeros are grey. 72 gives "072" with
    // only the padding zero grey, while 0 gives "000" all grey. 1234 needs no padding, and -5
    // gives "-05" all grey.
    const Case cases[] = {
        {72, "072", "gdd"},
        {0, "000", "ggg"},
        {5, "005", "ggd"},
        {100, "100", "ddd"},
        {120, "120", "ddd"},
        {1234, "1234", "dddd"},
        {-5, "-05", "ggg"},
    };
    for (const Case &c : cases) {
        const AttributedString styled = Tools::styledAttributedStringWithHeartRateValue(c.value, 50.0f);
        ASSERT_EQ(styled.string(), c.text) << c.value;
        for (int i = 0; i < c.text.size(); ++i)
            EXPECT_EQ(styled.colorAt(i), c.darkPart[i] == QLatin1Char('d') ? dark : grey) << c.value << " at " << i;
        // The font's pixel size follows the point size passed in, here 50.
        EXPECT_EQ(styled.font().pixelSize(), 50);
    }
}

TEST_F(ToolsTest, DeviceTests)
{
    // Only a present device facing back counts as having a flash. A front-facing device or no
    // device gives false.
    useDevice(true);
    EXPECT_TRUE(Tools::deviceHasFlash());
    useDevice(true, CaptureDevicePosition::Front);
    EXPECT_FALSE(Tools::deviceHasFlash());
    useDevice(false);
    EXPECT_FALSE(Tools::deviceHasFlash());

    // Starts from the saved profile, so only the screen size differs; TearDown puts the original
    // back.
    DeviceProfile profile = m_profile;
    profile.screenSizePoints = QSize(320, 568);
    DeviceProfile::setCurrent(profile);
    EXPECT_EQ(Tools::screenHeight(), 568.0f);
    // A 568-point height makes isIphone5 true; 480 makes it false.
    EXPECT_TRUE(Tools::isIphone5());
    profile.screenSizePoints = QSize(320, 480);
    DeviceProfile::setCurrent(profile);
    EXPECT_EQ(Tools::screenHeight(), 480.0f);
    EXPECT_FALSE(Tools::isIphone5());
}
