// The full-screen start-up ad: its network by country, the events of each network and the one
// message its host hears.
#include "AdTestSupport.h"
#include "app/ads/KDRichMediaAdView.h"
#include "app/ads/KDRichMediaViewDelegate.h"

namespace {

// Turns each of the three delegate calls into one word in messages, so a test can compare the
// exact sequence the host heard.
class RecordingHost : public KDRichMediaViewDelegate {
public:
    void kdRichMediaViewClosed(KDRichMediaAdView *) override { messages << QStringLiteral("closed"); }
    void kdRichMediaViewDidOpened(KDRichMediaAdView *) override { messages << QStringLiteral("opened"); }
    void kdRichMediaViewNoAdsFound(KDRichMediaAdView *) override { messages << QStringLiteral("no ads"); }
    QStringList messages;
};

// A host that is a QObject: the view drops it when it is destroyed.
class QObjectHost : public QObject, public RecordingHost {};

// This is the frame that make() gives a 568-tall device. It is used for the full-screen request
// check and for a view built outside make().
const QRect kScreen(0, 0, 320, 568);

} // namespace

class KDRichMediaAdViewTest : public AdViewTest {
protected:
    // setDevice must come first, because the view picks and starts its network while it is being
    // constructed. The view spans the whole screen, uses host as its container and reports to
    // recorder.
    std::unique_ptr<KDRichMediaAdView> make(const QString &locale, int screenHeight = 568)
    {
        setDevice(locale, screenHeight);
        auto view = std::make_unique<KDRichMediaAdView>(QRect(0, 0, 320, screenHeight), &host);
        view->setDelegate(&recorder);
        return view;
    }

    ViewController host;
    RecordingHost recorder;
};

// Norway and Belgium get rich media, and the de_ and es_ES locales listed get the banner network's
// preloader. The rest, including C, get mediation's interstitial. Only the preloader has no
// placement id.
TEST_F(KDRichMediaAdViewTest, NetworkByCountry)
{
    const struct {
        const char *locale;
        const char *network;
        AdRequest::Kind kind;
        QString placement;
    } cases[] = {
        {"nb_NO", "richMedia", AdRequest::Kind::FullScreen, QStringLiteral("b1d94e07-72fa-4c38-8e15-6a0c3f9d24b8")},
        {"nl_BE", "richMedia", AdRequest::Kind::FullScreen, QStringLiteral("b1d94e07-72fa-4c38-8e15-6a0c3f9d24b8")},
        {"de_DE", "banner", AdRequest::Kind::Preloader, QString()},
        {"de_AT", "banner", AdRequest::Kind::Preloader, QString()},
        {"de_CH", "banner", AdRequest::Kind::Preloader, QString()},
        {"es_ES", "banner", AdRequest::Kind::Preloader, QString()},
        {"en_US", "mediation", AdRequest::Kind::Interstitial, QStringLiteral("7f2ae5d0c91b43e6ad58f0b2c74e19d3")},
        {"C", "mediation", AdRequest::Kind::Interstitial, QStringLiteral("7f2ae5d0c91b43e6ad58f0b2c74e19d3")},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.locale);
        log->clear();
        const auto view = make(QLatin1String(c.locale));
        // Made and started at once.
        EXPECT_EQ(*log, (QStringList{QLatin1String(c.network) + QStringLiteral(" made"), QLatin1String(c.network) + QStringLiteral(" start")}));
        // Maps the network name in the case to the scripted network whose newest ad is checked.
        const ScriptedAdNetwork &network = c.network == QLatin1String("richMedia") ? *richMedia
                                           : c.network == QLatin1String("banner")  ? *banner
                                                                                    : *mediation;
        const AdRequest request = network.last()->request();
        EXPECT_EQ(request.kind, c.kind);
        EXPECT_EQ(request.placementId, c.placement);
        EXPECT_EQ(network.delegates.last()->viewControllerForPresentingAd(), &host);
        // A full-screen request uses ad type 3 and the whole screen. A preloader asks for a close
        // button, an auto-close of -1 and the same application token as the banner.
        if (c.kind == AdRequest::Kind::FullScreen) {
            EXPECT_EQ(request.adType, 3);
            EXPECT_EQ(request.frame, kScreen);
        }
        if (c.kind == AdRequest::Kind::Preloader) {
            EXPECT_TRUE(request.closeButton);
            EXPECT_EQ(request.autoCloseSeconds, -1);
            EXPECT_EQ(network.delegates.last()->applicationToken(), QStringLiteral("Vq7mTz2R"));
        }
    }
}

// Every chain of network events, including a failure followed by more events, must reach the host
// as exactly one message and leave the view ended.
TEST_F(KDRichMediaAdViewTest, EachNetworksEventsEndInOneMessage)
{
    const struct {
        const char *name;
        const char *locale;
        std::function<void(KDRichMediaAdView &)> events;
        QStringList messages;
    } cases[] = {
        {"rich media fails", "nb_NO", [](KDRichMediaAdView &v) { Q_EMIT v.richMediaAd()->didFailToLoad(QString()); }, {"no ads"}},
        {"rich media finishes", "nb_NO", [](KDRichMediaAdView &v) {
             // Animating in and then closing yields only closed; the host hears no opened message.
             Q_EMIT v.richMediaAd()->willAnimateIn();
             Q_EMIT v.richMediaAd()->didClose();
         }, {"closed"}},
        {"preloader hidden", "de_DE", [](KDRichMediaAdView &v) {
             Q_EMIT v.bannerNetworkAd()->didLoad();
             Q_EMIT v.bannerNetworkAd()->didClose();
         }, {"closed"}},
        {"preloader and its rich-media ad fail", "de_DE", [](KDRichMediaAdView &v) {
             // A failing preloader is followed by a rich-media request on the same banner network.
             // Only that second failure ends the view with no ads.
             Q_EMIT v.bannerNetworkAd()->didFailToLoad(QString());
             EXPECT_TRUE(v.startedBannerNetworkRichMedia());
             ASSERT_TRUE(v.bannerNetworkAd());
             EXPECT_EQ(v.bannerNetworkAd()->request().kind, AdRequest::Kind::RichMedia);
             Q_EMIT v.bannerNetworkAd()->didFailToLoad(QString());
         }, {"no ads"}},
        {"interstitial shown and gone", "en_US", [](KDRichMediaAdView &v) {
             Q_EMIT v.mediationInterstitial()->didLoad();
             Q_EMIT v.mediationInterstitial()->didClose();
         }, {"closed"}},
        {"interstitial fails", "en_US", [](KDRichMediaAdView &v) { Q_EMIT v.mediationInterstitial()->didFailToLoad(QString()); }, {"no ads"}},
        {"only the first end counts", "nb_NO", [](KDRichMediaAdView &v) {
             // The first failure ends the view, so the later close and failure add nothing.
             Q_EMIT v.richMediaAd()->didFailToLoad(QString());
             Q_EMIT v.richMediaAd()->didClose();
             Q_EMIT v.richMediaAd()->didFailToLoad(QString());
         }, {"no ads"}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        recorder.messages.clear();
        const auto view = make(QLatin1String(c.locale));
        c.events(*view);
        // The main queue is drained first, so any message posted there is counted too.
        drainMainQueue();
        EXPECT_EQ(recorder.messages, c.messages);
        EXPECT_TRUE(view->hasEnded());
    }
}

// The interstitial is presented from the container only on didLoad, and loading alone sends no
// message.
TEST_F(KDRichMediaAdViewTest, TheInterstitialIsShownFromTheContainerWhenItHasLoaded)
{
    auto view = make(QStringLiteral("en_US"));
    auto *interstitial = mediation->last();
    EXPECT_FALSE(interstitial->presentedFrom);
    Q_EMIT interstitial->didLoad();
    EXPECT_EQ(interstitial->presentedFrom, &host);
    EXPECT_TRUE(recorder.messages.isEmpty());

    // Without a screen to show it from, a loaded interstitial is no ad.
    setDevice(QStringLiteral("en_US"));
    // Calling setDevice before this makes the orphan request an interstitial from mediation, whose
    // newest ad is the one emitted next.
    KDRichMediaAdView orphan(kScreen);
    orphan.setDelegate(&recorder);
    Q_EMIT mediation->last()->didLoad();
    EXPECT_FALSE(mediation->last()->presentedFrom);
    EXPECT_EQ(recorder.messages, QStringList{QStringLiteral("no ads")});
}

// At 568, an ad that appears gets the tall-screen ground, on willAnimateIn for rich media or
// didLoad for the preloader, and the rich-media ad is centred. At 480 neither happens.
TEST_F(KDRichMediaAdViewTest, OnTheTallScreenAnAppearingAdGetsADarkGroundAndIsCentred)
{
    for (int height : {568, 480}) {
        SCOPED_TRACE(height);
        const bool tall = height == 568;
        auto rich = make(QStringLiteral("nb_NO"), height);
        ScriptedAd *ad = richMedia->last();
        // The ad starts as 300 by 250 at the origin, so at 480 its centre stays at (149, 124)
        // instead of the view's (159, 239).
        ad->setFrame(QRect(0, 0, 300, 250));
        Q_EMIT ad->willAnimateIn();
        EXPECT_EQ(rich->backgroundColor() == KDRichMediaAdView::kTallScreenGround, tall);
        EXPECT_EQ(ad->geometry().center() == rich->rect().center(), tall);

        auto preloader = make(QStringLiteral("de_DE"), height);
        ScriptedAd *preloaderAd = banner->last();
        preloaderAd->setFrame(QRect(0, 0, 300, 250));
        Q_EMIT preloaderAd->didLoad();
        EXPECT_EQ(preloader->backgroundColor() == KDRichMediaAdView::kTallScreenGround, tall);
        screenshot(*preloader, QStringLiteral("ad-full-screen-preloader-%1").arg(height));

        // An expanded rich-media ad is centred on any screen.
        View expanded(QRect(0, 0, 200, 100), rich.get());
        // didExpand passes the expanded view, which is centred whatever the screen height; the 200
        // by 100 view on a 320-wide screen ends at x 60.
        Q_EMIT ad->didExpand(&expanded);
        EXPECT_EQ(expanded.geometry().center(), rich->rect().center());
    }
}

TEST_F(KDRichMediaAdViewTest, TearingDownStopsTheNetworkAndAGoneHostHearsNothing)
{
    {
        auto view = make(QStringLiteral("nb_NO"));
        // Only the teardown calls remain in the log: destroying the view stops its ad and then
        // deletes it.
        log->clear();
    }
    EXPECT_EQ(*log, (QStringList{QStringLiteral("richMedia stop"), QStringLiteral("richMedia gone")}));

    auto view = make(QStringLiteral("de_DE"));
    {
        auto *gone = new QObjectHost;
        view->setDelegate(gone);
        delete gone;
    }
    EXPECT_EQ(view->delegate(), nullptr);
    // The close still ends the view, with no delegate left to tell.
    Q_EMIT banner->last()->didClose();
    EXPECT_TRUE(view->hasEnded());
}

// The stub networks end every chain in one no-ads message. The queue is drained after the first
// message, so a second one would be caught.
TEST_F(KDRichMediaAdViewTest, WithoutAnAdSDKTheHostHearsNoAdsFound)
{
    AdNetworks::setCurrent(AdNetworks::stubs());
    for (const char *locale : {"nb_NO", "de_DE", "en_US"}) {
        SCOPED_TRACE(locale);
        recorder.messages.clear();
        auto view = make(QLatin1String(locale));
        EXPECT_TRUE(waitUntil([&] { return !recorder.messages.isEmpty(); }));
        drainMainQueue();
        EXPECT_EQ(recorder.messages, QStringList{QStringLiteral("no ads")});
    }
}
