#pragma once
// A full-screen start-up advertisement (interstitial) that chooses its network by the device's
// country as soon as it is made and starts loading:
// - in the rich-media countries the rich-media network's full-screen ad, filling this view;
// - in the preloader countries the banner network's preloader (close button, no automatic close);
//   when the banner network fails the first time it loads its rich-media ad instead;
// - elsewhere the mediation network's interstitial, shown from `containerViewController` when it
//   has loaded.
// On the tall (568-point) screen an appearing ad gets a black ground at alpha 0.9 and is centred.
//
// The host sets `delegate` (and `user`), adds the view and waits: the delegate hears exactly one of
// `kdRichMediaViewClosed` or `kdRichMediaViewNoAdsFound`. An interstitial that loads while there
// is no screen to show it from counts as no ads found.
//
// Main thread only. The host owns the view; the view owns its network ads and ends them when it
// goes. The delegate and the container are held weakly.
#include "app/ads/AdNetworkDelegate.h"
#include "app/ads/AdNetworks.h"
#include "database/KDDatabaseUser.h"
#include "platform/ui/View.h"
#include "platform/ui/WeakDelegate.h"

#include <QPointer>

class KDRichMediaViewDelegate;

class KDRichMediaAdView : public View, public AdNetworkDelegate {
    Q_OBJECT

public:
    static const QColor kTallScreenGround; // black at alpha 0.9

    explicit KDRichMediaAdView(const QRect &frame, QWidget *parent = nullptr);
    KDRichMediaAdView(const QRect &frame, ViewController *parentViewController, QWidget *parent = nullptr);
    ~KDRichMediaAdView() override;

    KDRichMediaViewDelegate *delegate() const;
    // Held weakly: a delegate that is a QObject is dropped when it is destroyed.
    void setDelegate(KDRichMediaViewDelegate *delegate);
    ViewController *containerViewController() const { return m_containerViewController; }
    void setContainerViewController(ViewController *controller) { m_containerViewController = controller; }
    KDDatabaseUser::Ptr user() const { return m_user; }
    void setUser(KDDatabaseUser::Ptr user) { m_user = std::move(user); }

    // What is placed (for the host and tests).
    AdNetworkAd *bannerNetworkAd() const { return m_bannerNetworkAd; }
    AdNetworkAd *richMediaAd() const { return m_richMediaAd; }
    AdNetworkAd *mediationInterstitial() const { return m_mediationInterstitial; }
    // Set once the banner network's rich-media fallback was started.
    bool startedBannerNetworkRichMedia() const { return m_startedBannerNetworkRichMedia; }
    // Whether the delegate was told closed or no ads found.
    bool hasEnded() const { return m_ended; }

    // --- AdNetworkDelegate
    ViewController *viewControllerForPresentingAd() const override { return m_containerViewController; }
    QString applicationToken() const override;

private:
    void start();
    void placeBannerNetworkAd(AdRequest::Kind kind);
    void appear(QWidget *ad);
    void dropBannerNetworkAd();
    void bannerNetworkFailed();
    void interstitialLoaded();
    void endClosed();
    void endNoAdsFound();

    AdNetworks m_networks;
    QPointer<ViewController> m_containerViewController;
    WeakDelegate<KDRichMediaViewDelegate> m_delegate;
    KDDatabaseUser::Ptr m_user;
    QPointer<AdNetworkAd> m_bannerNetworkAd;
    QPointer<AdNetworkAd> m_richMediaAd;
    QPointer<AdNetworkAd> m_mediationInterstitial;
    bool m_startedBannerNetworkRichMedia = false;
    bool m_ended = false;
};
