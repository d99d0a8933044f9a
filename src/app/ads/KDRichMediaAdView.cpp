/*
 * Drives the start-up ad from construction to one end report. start picks a network by country and
 * wires its signals. A load either centres the ad on the tall screen or presents the interstitial.
 * Closes and failures go to endClosed or endNoAdsFound, which m_ended lets through once. The
 * banner-network path retries once with a rich-media ad.
 */
#include "app/ads/KDRichMediaAdView.h"

#include "app/ads/Constants.h"
#include "app/ads/KDRichMediaViewDelegate.h"
#include "app/tools/Tools.h"

const QColor KDRichMediaAdView::kTallScreenGround = QColor::fromRgbF(0, 0, 0, 0.9f);

namespace {
constexpr int kRichMediaFullScreenAdType = 3;
}

// Without a container, a mediation interstitial that loads ends as no ads found, unless
// setContainerViewController is called before it loads.
KDRichMediaAdView::KDRichMediaAdView(const QRect &frame, QWidget *parent) : KDRichMediaAdView(frame, nullptr, parent)
{
}

KDRichMediaAdView::KDRichMediaAdView(const QRect &frame, ViewController *parentViewController, QWidget *parent)
    : View(frame, parent), m_networks(AdNetworks::current()), m_containerViewController(parentViewController)
{
    setBackgroundColor(Qt::transparent);
    setUserInteractionEnabled(true);
    // Loading starts here, before the host can set a delegate. Ads report only later on the main
    // queue, so a delegate set right after construction still hears the end.
    start();
}

KDRichMediaAdView::~KDRichMediaAdView()
{
    // Each ad is disconnected before stop, so a closing ad cannot report to the delegate during
    // destruction.
    for (const QPointer<AdNetworkAd> &ad : {m_richMediaAd, m_bannerNetworkAd, m_mediationInterstitial}) {
        if (ad) {
            ad->disconnect(this);
            ad->stop();
            delete ad.data();
        }
    }
}

KDRichMediaViewDelegate *KDRichMediaAdView::delegate() const
{
    return m_delegate.get();
}

void KDRichMediaAdView::setDelegate(KDRichMediaViewDelegate *delegate)
{
    m_delegate.set(delegate);
}

QString KDRichMediaAdView::applicationToken() const
{
    return AdNetworks::setting(AdNetworks::kSettingBannerApplicationToken);
}

void KDRichMediaAdView::start()
{
    // A country on neither list, including "int", gets the mediation interstitial.
    const QString country = Constants::deviceCountry();
    if (Constants::richmediaWidespaceCountryArray().contains(country)) {
        AdRequest request;
        request.kind = AdRequest::Kind::FullScreen;
        request.placementId = AdNetworks::setting(AdNetworks::kSettingRichMediaFullScreenAdSpace);
        request.frame = bounds();
        request.adType = kRichMediaFullScreenAdType;
        m_richMediaAd = m_networks.richMedia->makeAd(request, this, this);
        addSubview(m_richMediaAd);
        m_richMediaAd->setCenter(bounds().center());
        m_richMediaAd->raise();
        connect(m_richMediaAd, &AdNetworkAd::didFailToLoad, this, &KDRichMediaAdView::endNoAdsFound);
        connect(m_richMediaAd, &AdNetworkAd::didClose, this, &KDRichMediaAdView::endClosed);
        connect(m_richMediaAd, &AdNetworkAd::willAnimateIn, this, [this] { appear(m_richMediaAd); });
        connect(m_richMediaAd, &AdNetworkAd::didExpand, this, [this](QWidget *expanded) {
            if (expanded)
                expanded->move(bounds().center() - expanded->rect().center());
        });
        m_richMediaAd->start();
    } else if (Constants::richmediaMadvertiseCountryArray().contains(country)) {
        placeBannerNetworkAd(AdRequest::Kind::Preloader);
    } else {
        AdRequest request;
        request.kind = AdRequest::Kind::Interstitial;
        request.placementId = AdNetworks::setting(AdNetworks::kSettingMediationFullScreenAdUnit);
        m_mediationInterstitial = m_networks.mediation->makeAd(request, this, this);
        // Hidden and not added as a subview, because the network shows it from a screen.
        m_mediationInterstitial->setHidden(true);
        connect(m_mediationInterstitial, &AdNetworkAd::didLoad, this, &KDRichMediaAdView::interstitialLoaded);
        connect(m_mediationInterstitial, &AdNetworkAd::didFailToLoad, this, &KDRichMediaAdView::endNoAdsFound);
        connect(m_mediationInterstitial, &AdNetworkAd::didClose, this, [this] {
            dropBannerNetworkAd();
            endClosed();
        });
        m_mediationInterstitial->start();
    }
}

void KDRichMediaAdView::placeBannerNetworkAd(AdRequest::Kind kind)
{
    AdRequest request;
    request.kind = kind;
    request.frame = bounds();
    if (kind == AdRequest::Kind::Preloader) {
        // Only the preloader has a close button and never closes by itself; the rich-media retry
        // keeps the request's defaults.
        request.closeButton = true;
        request.autoCloseSeconds = -1;
    }
    m_bannerNetworkAd = m_networks.banner->makeAd(request, this, this);
    addSubview(m_bannerNetworkAd);
    m_bannerNetworkAd->raise();
    connect(m_bannerNetworkAd, &AdNetworkAd::didLoad, this, [this] { appear(m_bannerNetworkAd); });
    connect(m_bannerNetworkAd, &AdNetworkAd::didClose, this, [this] {
        dropBannerNetworkAd();
        endClosed();
    });
    connect(m_bannerNetworkAd, &AdNetworkAd::didFailToLoad, this, &KDRichMediaAdView::bannerNetworkFailed);
    m_bannerNetworkAd->start();
}

void KDRichMediaAdView::appear(QWidget *ad)
{
    // Only on the tall screen does an appearing ad get the dark ground and centring; elsewhere
    // nothing changes.
    if (!Tools::isIphone5())
        return;
    setBackgroundColor(kTallScreenGround);
    if (ad)
        ad->move(bounds().center() - ad->rect().center());
}

void KDRichMediaAdView::dropBannerNetworkAd()
{
    if (AdNetworkAd *ad = m_bannerNetworkAd) {
        // Cleared and disconnected before stop, then deleted later, because this can run inside
        // that ad's own close or failure signal.
        m_bannerNetworkAd = nullptr;
        ad->disconnect(this);
        ad->stop();
        ad->deleteLater();
    }
}

void KDRichMediaAdView::bannerNetworkFailed()
{
    // Example: the preloader fails, so the flag is set and the rich-media ad is placed. If that
    // fails too, the view ends with no ads found.
    if (m_startedBannerNetworkRichMedia) {
        endNoAdsFound();
        return;
    }
    m_startedBannerNetworkRichMedia = true;
    dropBannerNetworkAd();
    placeBannerNetworkAd(AdRequest::Kind::RichMedia);
}

void KDRichMediaAdView::interstitialLoaded()
{
    // The container is held weakly; if the screen went away while the ad loaded, there is nothing
    // to present it from.
    if (!m_containerViewController) {
        endNoAdsFound();
        return;
    }
    m_mediationInterstitial->presentFromViewController(m_containerViewController);
}

void KDRichMediaAdView::endClosed()
{
    // Both ends share m_ended, so a close after a failure, or a second close, reports nothing
    // more.
    if (m_ended)
        return;
    m_ended = true;
    // With no delegate the end is still recorded in m_ended, but nobody hears it.
    if (KDRichMediaViewDelegate *d = delegate())
        d->kdRichMediaViewClosed(this);
}

void KDRichMediaAdView::endNoAdsFound()
{
    if (m_ended)
        return;
    m_ended = true;
    if (KDRichMediaViewDelegate *d = delegate())
        d->kdRichMediaViewNoAdsFound(this);
}
