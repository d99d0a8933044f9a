// The banner: its network by country, the fallback chains down to the house ad, what it tells the
// networks about the user, and the house ad's click.
#include "AdTestSupport.h"
#include "app/ads/Constants.h"
#include "app/ads/KDAdView.h"
#include "app/ads/StubAdNetwork.h"
#include "platform/ui/Button.h"
#include "platform/ui/Label.h"

#include <QTimeZone>

namespace adtest {
// Hosts named like the application's measure and history screens.
class MeasureViewController : public ViewController {
    Q_OBJECT
};
class HistoryViewController : public ViewController {
    Q_OBJECT
};
} // namespace adtest

// Everything these tests use unqualified, such as setDevice, log, placed(), settle(), waitUntil()
// and the richMedia, banner and mediation networks, comes from AdViewTest or its support header.
class KDAdViewTest : public AdViewTest {};

// The country is the region after the underscore, lowercased, and kept as is when it is numeric. A
// locale with no region, the C locale and the empty string all give "int". For example, nb_NO
// gives no and es_419 gives 419.
TEST_F(KDAdViewTest, CountryOfTheLocaleIdentifier)
{
    const struct {
        const char *identifier;
        const char *country;
    } cases[] = {{"nb_NO", "no"}, {"de_AT", "at"}, {"de_DE", "de"}, {"en_US", "us"}, {"en", "int"}, {"C", "int"}, {"", "int"}, {"es_419", "419"}};
    for (const auto &c : cases)
        EXPECT_EQ(Constants::countryForLocaleIdentifier(QLatin1String(c.identifier)), QLatin1String(c.country)) << c.identifier;
    // deviceCountry applies the same rule to whatever locale setDevice installed.
    setDevice(QStringLiteral("de_AT"));
    EXPECT_EQ(Constants::deviceCountry(), QStringLiteral("at"));
}

// Norway, Finland, Sweden, Denmark, the Netherlands and Belgium start with the rich-media network
// and go straight to the house ad when it fails. Every other locale in the table, including C,
// starts with the banner network and adds mediation before the house ad.
TEST_F(KDAdViewTest, FirstChoiceAndFallbackByCountry)
{
    const struct {
        const char *locale;
        QStringList placedFirst;       // on enableAds
        QStringList placedAfterFailure; // after the first network failed to load
        bool houseAdAfterFailure;
    } cases[] = {
        {"nb_NO", {"richMedia"}, {"richMedia"}, true},
        {"fi_FI", {"richMedia"}, {"richMedia"}, true},
        {"sv_SE", {"richMedia"}, {"richMedia"}, true},
        {"da_DK", {"richMedia"}, {"richMedia"}, true},
        {"nl_NL", {"richMedia"}, {"richMedia"}, true},
        {"nl_BE", {"richMedia"}, {"richMedia"}, true},
        {"de_DE", {"banner"}, {"banner", "mediation"}, false},
        {"de_AT", {"banner"}, {"banner", "mediation"}, false},
        {"en_US", {"banner"}, {"banner", "mediation"}, false},
        {"C", {"banner"}, {"banner", "mediation"}, false},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.locale);
        // Each case starts from an empty log. After a failure, placed() still lists the first
        // network ahead of mediation, so it covers every network this view has placed.
        log->clear();
        setDevice(QLatin1String(c.locale));
        KDAdView view;
        view.enableAds();
        EXPECT_EQ(placed(), c.placedFirst);
        EXPECT_FALSE(view.isShowingHouseAd());
        // Whichever network the locale chose made the only ad so far, and the other accessor is
        // null.
        AdNetworkAd *first = view.richMediaAd() ? view.richMediaAd() : view.bannerAd();
        ASSERT_TRUE(first);
        Q_EMIT first->didFailToLoad(QStringLiteral("no fill"));
        // The switch to the next network is checked only after settle(). Mediation's own failure
        // below shows the house ad without it.
        settle();
        EXPECT_EQ(placed(), c.placedAfterFailure);
        EXPECT_EQ(view.isShowingHouseAd(), c.houseAdAfterFailure);
        if (!c.houseAdAfterFailure) {
            // The failed banner is gone; mediation loads at once; its failure shows the house ad.
            EXPECT_FALSE(view.bannerAd());
            ASSERT_TRUE(view.mediationAd());
            EXPECT_TRUE(log->contains(QStringLiteral("mediation start")));
            Q_EMIT view.mediationAd()->didFailToLoad(QStringLiteral("no fill"));
            EXPECT_TRUE(view.isShowingHouseAd());
        }
    }
}

// The house ad follows the latest event: a failure shows it, a later load hides it, and another
// failure shows the same view again rather than a new one.
TEST_F(KDAdViewTest, ASuccessfulLoadHidesTheHouseAdAgain)
{
    setDevice(QStringLiteral("nb_NO"));
    KDAdView view;
    view.enableAds();
    Q_EMIT view.richMediaAd()->didFailToLoad(QString());
    ASSERT_TRUE(view.isShowingHouseAd());
    View *houseAd = view.houseAd();
    Q_EMIT view.richMediaAd()->didLoad();
    EXPECT_FALSE(view.isShowingHouseAd());
    Q_EMIT view.richMediaAd()->didFailToLoad(QString());
    EXPECT_TRUE(view.isShowingHouseAd());
    EXPECT_EQ(view.houseAd(), houseAd); // made once

    // The same holds on the banner chain once mediation is the active network. settle() lets the
    // switch to mediation happen before its signals are emitted.
    setDevice(QStringLiteral("de_DE"));
    KDAdView other;
    other.enableAds();
    Q_EMIT other.bannerAd()->didFailToLoad(QString());
    settle();
    Q_EMIT other.mediationAd()->didFailToLoad(QString());
    ASSERT_TRUE(other.isShowingHouseAd());
    Q_EMIT other.mediationAd()->didLoad();
    EXPECT_FALSE(other.isShowingHouseAd());
}

// One view per chain checks what each network is given: placement, frame and parameters in the
// request, and the answers its delegate gives back.
TEST_F(KDAdViewTest, RequestsAndAnswersToTheNetworks)
{
    // A non-zero global id makes the user non-local, so the female gender reaches the rich-media
    // request as sex 2.
    auto user = KDDatabaseUser::createEntity();
    user->setGlobalId(77);
    user->setGenderIsMale(false);
    ViewController host;

    setDevice(QStringLiteral("nb_NO"));
    KDAdView rich;
    rich.setUser(user);
    rich.setContainerViewController(&host);
    rich.enableAds();
    const AdRequest richRequest = richMedia->last()->request();
    EXPECT_EQ(richRequest.placementId, QStringLiteral("3c7f2a19-5be6-4d80-9a47-f0d21e6b85c3"));
    EXPECT_EQ(richRequest.frame, QRect(0, 5, 320, 48));
    EXPECT_EQ(richRequest.adType, 0);
    EXPECT_EQ(richRequest.customParameters, (QMap<QString, QString>{{QStringLiteral("sex"), QStringLiteral("2")}}));
    // Each network's delegate names the container controller as the one to present from.
    EXPECT_EQ(richMedia->delegates.last()->viewControllerForPresentingAd(), &host);

    setDevice(QStringLiteral("en_US"));
    KDAdView plain;
    plain.setContainerViewController(&host);
    plain.enableAds();
    const AdRequest bannerRequest = banner->last()->request();
    EXPECT_EQ(bannerRequest.frame, QRect(0, 0, 320, 53));
    EXPECT_EQ(bannerRequest.bannerClass, 0);
    EXPECT_EQ(bannerRequest.refreshSeconds, 30);
    // The banner network reads some settings from its delegate rather than from the request. Here
    // rich media and debugging are off, download tracking is on, and the token and animation pair
    // are fixed answers.
    const AdNetworkDelegate &asked = *banner->delegates.last();
    EXPECT_EQ(asked.applicationToken(), QStringLiteral("Vq7mTz2R"));
    EXPECT_EQ(asked.richMediaEnabled(), false);
    EXPECT_EQ(asked.debuggingEnabled(), false);
    EXPECT_EQ(asked.downloadTrackingEnabled(), true);
    EXPECT_EQ(asked.bannerAnimation(), std::make_pair(3, 1.0));
    EXPECT_EQ(asked.viewControllerForPresentingAd(), &host);

    // Failing the banner brings up mediation, with its own placement and a 320 by 50 frame at y 3.
    Q_EMIT plain.bannerAd()->didFailToLoad(QString());
    settle();
    const AdRequest mediationRequest = mediation->last()->request();
    EXPECT_EQ(mediationRequest.placementId, QStringLiteral("e3d9b71f20a645c8bf1d07e4925ca61b"));
    EXPECT_EQ(mediationRequest.frame, QRect(0, 3, 320, 50));
    EXPECT_EQ(mediation->delegates.last()->viewControllerForPresentingAd(), &host);
}

// Age, gender and the rich-media parameters are derived only for a user with a non-zero global id.
// A local user and no user at all give null strings and no parameters.
TEST_F(KDAdViewTest, OnlyAUserWhoIsNotLocalIsDescribedToTheNetworks)
{
    // Thirty-one years and one day ago is past the 31st birthday on any run date, so the age is 31
    // and yob is that date's year.
    const QDate birthday = QDate::currentDate().addYears(-31).addDays(-1);
    const struct {
        const char *name;
        quint64 globalId;
        bool male;
        bool hasBirthday;
        QString age;
        QString gender;
        QMap<QString, QString> parameters;
    } cases[] = {
        {"local user", 0, true, true, QString(), QString(), {}},
        {"man with birthday", 5, true, true, QStringLiteral("31"), QStringLiteral("M"),
         {{QStringLiteral("yob"), QString::number(birthday.year())}, {QStringLiteral("age"), QStringLiteral("31")}, {QStringLiteral("sex"), QStringLiteral("1")}}},
        {"woman without birthday", 6, false, false, QString(), QStringLiteral("F"), {{QStringLiteral("sex"), QStringLiteral("2")}}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        auto user = KDDatabaseUser::createEntity();
        user->setGlobalId(c.globalId);
        user->setGenderIsMale(c.male);
        if (c.hasBirthday)
            user->setBirthday(QDateTime(birthday, QTime(12, 0)));
        KDAdView view;
        view.setUser(user);
        EXPECT_EQ(view.userAge(), c.age);
        // Null versus empty matters: an absent value must be a null string, not an empty one.
        EXPECT_EQ(view.userAge().isNull(), c.age.isNull());
        EXPECT_EQ(view.userGender(), c.gender);
        EXPECT_EQ(view.userGender().isNull(), c.gender.isNull());
        EXPECT_EQ(view.richMediaParameters(), c.parameters);
    }
    KDAdView nobody;
    EXPECT_TRUE(nobody.userAge().isNull());
    EXPECT_TRUE(nobody.userGender().isNull());
    EXPECT_TRUE(nobody.richMediaParameters().isEmpty());
}

// disableAds pauses the current network ad, and enableAds resumes it without making a new one.
// After a banner failure, the ad paused and resumed is mediation, and re-enabling also starts it
// again.
TEST_F(KDAdViewTest, EnableAndDisableFollowTheHostsVisibility)
{
    const struct {
        const char *locale;
        bool failFirst;
        QStringList calls;
    } cases[] = {
        {"nb_NO", false, {"richMedia made", "richMedia start", "richMedia resume", "richMedia pause", "richMedia resume"}},
        {"de_DE", false, {"banner made", "banner start", "banner resume", "banner pause", "banner resume"}},
        {"de_DE", true, {"banner made", "banner start", "banner resume", "banner stop", "mediation made", "mediation start",
                         "banner gone", "mediation pause", "mediation resume", "mediation start"}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.locale);
        log->clear();
        setDevice(QLatin1String(c.locale));
        KDAdView view;
        view.enableAds();
        // The banner is stopped before mediation is made, and banner gone is logged only after
        // mediation start, once settle() has run.
        if (c.failFirst) {
            Q_EMIT view.bannerAd()->didFailToLoad(QString());
            settle();
        }
        view.disableAds();
        view.enableAds();
        EXPECT_EQ(*log, c.calls);
    }
}

// Destroying the view stops and then deletes the mediation ad left after the banner failure.
// Clearing the log after settle() keeps the earlier switch out of the expectation.
TEST_F(KDAdViewTest, TearingDownEndsEveryNetworkAd)
{
    setDevice(QStringLiteral("de_DE"));
    {
        KDAdView view;
        view.enableAds();
        Q_EMIT view.bannerAd()->didFailToLoad(QString());
        settle();
        log->clear();
    }
    EXPECT_EQ(*log, (QStringList{QStringLiteral("mediation stop"), QStringLiteral("mediation gone")}));
}

// Clicking the house ad logs a House.<host>.Clicked event only when the container is one of the
// two hosts named like the measure and history screens, and the host's class name appears without
// its namespace. The download page opens in every case, including when there is no host.
TEST_F(KDAdViewTest, HouseAdClickLogsForTheMeasureAndHistoryHostsAndOpensTheDownloadPage)
{
    adtest::MeasureViewController measure;
    adtest::HistoryViewController history;
    ViewController other;
    const struct {
        const char *name;
        ViewController *host;
        QStringList events;
    } cases[] = {
        {"measure screen", &measure, {QStringLiteral("House.MeasureViewController.Clicked")}},
        {"history screen", &history, {QStringLiteral("House.HistoryViewController.Clicked")}},
        {"another screen", &other, {}},
        {"no host", nullptr, {}},
    };
    // Norway's chain reaches the house ad on the first failure, so one emitted failure is enough
    // for the button to exist.
    setDevice(QStringLiteral("nb_NO"));
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        // RecordedEvents is shared across views, so it is cleared for each case.
        RecordedEvents::shared().clear();
        KDAdView view;
        view.setContainerViewController(c.host);
        view.enableAds();
        Q_EMIT view.richMediaAd()->didFailToLoad(QString());
        ASSERT_TRUE(view.houseAdButton());
        view.houseAdButton()->click();
        EXPECT_EQ(RecordedEvents::shared().events(), c.events);
        ASSERT_FALSE(urls.opener->openedUrls().isEmpty());
        EXPECT_EQ(urls.opener->openedUrls().last(),
                  QUrl(QStringLiteral("https://www.kordavent.com/apps/pulsory/pro?utm_source=pulsory_pro&utm_medium=iphone&utm_campaign=house_ad")));
    }
}

// With the stub networks no signal is emitted by the test. The house ad is absent right after
// enableAds and appears only once the stubs' failures have been delivered, on both the two-network
// chain and the rich-media chain.
TEST_F(KDAdViewTest, WithoutAnAdSDKTheBannerEndsAtTheHouseAd)
{
    AdNetworks::setCurrent(AdNetworks::stubs());
    for (const char *locale : {"de_DE", "nb_NO"}) {
        SCOPED_TRACE(locale);
        setDevice(QLatin1String(locale));
        KDAdView view;
        view.enableAds();
        EXPECT_FALSE(view.isShowingHouseAd());
        EXPECT_TRUE(waitUntil([&] { return view.isShowingHouseAd(); }));
    }
}

// The banner sits above a 49-unit strip at the bottom of a host 568 or 480 tall, and the house ad
// must fill its whole 320 by 53 area.
TEST_F(KDAdViewTest, ScreenshotsOfTheHouseAdOnAHostScreen)
{
    AdNetworks::setCurrent(AdNetworks::stubs());
    setDevice(QStringLiteral("de_DE"));
    for (int height : {568, 480}) {
        View screen(QRect(0, 0, 320, height), nullptr);
        screen.setBackgroundColor(QColor(242, 242, 244));
        auto *title = new Label(&screen);
        title->setText(QStringLiteral("Host screen"));
        title->setFrame(QRect(20, 40, 280, 30));
        auto *view = new KDAdView(&screen);
        view->setFrame(QRect(0, height - 49 - KDAdView::kHeight, KDAdView::kWidth, KDAdView::kHeight));
        view->enableAds();
        ASSERT_TRUE(waitUntil([&] { return view->isShowingHouseAd(); }));
        EXPECT_EQ(view->houseAd()->geometry(), QRect(0, 0, 320, 53));
        const QImage image = screenshot(screen, QStringLiteral("ad-banner-house-ad-%1").arg(height));
        // The house ad's dark ground fills the banner's place.
        const QColor ground = image.pixelColor(2 * 5, 2 * (height - 49 - KDAdView::kHeight + 26));
        // lightness() runs from 0 to 255, so a value under 90 means the sampled pixel, 5 across
        // and 26 below the banner's top and doubled to screenshot pixels, is dark.
        EXPECT_LT(ground.lightness(), 90);
    }
}

#include "KDAdViewTest.moc"
