#pragma once
// A 320 x 53 advertising banner for a host screen.
//
// The banner takes its first network by the device's country: the rich-media network in the
// rich-media countries, the banner network elsewhere. When that network fails to load, the banner
// falls back: in the rich-media countries to the house ad, elsewhere to the mediation network,
// whose failure shows the house ad. The house ad is the application's own: the image "inapp-ad"
// under a clear button that logs the click (for the measure and history screens) and opens the
// application's download page. A successful load of any network hides the house ad again. At most
// one network ad is in use besides the house ad.
//
// The host sets `containerViewController` and `user`, adds the view and calls `enableAds` when the
// view becomes visible and `disableAds` when it goes. The networks learn the user's age and gender
// (and the rich-media network the birth year) only for a user who is not the local user.
//
// Main thread only. The host owns the view; the view owns its network ads and the house ad, and
// ends them when it goes. The container is held weakly.
#include "app/ads/AdNetworkDelegate.h"
#include "app/ads/AdNetworks.h"
#include "database/KDDatabaseUser.h"
#include "platform/ui/View.h"

#include <QPointer>

class Button;

class KDAdView : public View, public AdNetworkDelegate {
    Q_OBJECT

public:
    static constexpr int kWidth = 320;
    static constexpr int kHeight = 53;
    static const QString kHouseAdImageName;    // "inapp-ad"
    static const QString kHouseAdCampaign;     // "house_ad"
    static const QString kMeasureClickedEvent; // "House.MeasureViewController.Clicked"
    static const QString kHistoryClickedEvent; // "House.HistoryViewController.Clicked"
    static constexpr int kBannerRefreshSeconds = 30;
    static constexpr int kBannerAnimationType = 3;
    static constexpr double kBannerAnimationSeconds = 1.0;

    // A clear 320 x 53 view with the networks of AdNetworks::current().
    explicit KDAdView(QWidget *parent = nullptr);
    ~KDAdView() override;

    ViewController *containerViewController() const { return m_containerViewController; }
    void setContainerViewController(ViewController *controller) { m_containerViewController = controller; }
    KDDatabaseUser::Ptr user() const { return m_user; }
    void setUser(KDDatabaseUser::Ptr user) { m_user = std::move(user); }

    // Refreshes or resumes the network ad in use, or starts the first-choice network.
    void enableAds();
    // Stops the network ad in use from refreshing, or pauses it.
    void disableAds();

    // What is placed (for the host and tests).
    AdNetworkAd *richMediaAd() const { return m_richMediaAd; }
    AdNetworkAd *bannerAd() const { return m_bannerAd; }
    AdNetworkAd *mediationAd() const { return m_mediationAd; }
    View *houseAd() const { return m_houseAd; }
    bool isShowingHouseAd() const;
    Button *houseAdButton() const { return m_houseAdButton; }

    // The event a house-ad click logs for the host: by the host's class, measure or history
    // screen; empty for any other host.
    static QString houseAdClickedEventForHost(const ViewController *host);

    // --- AdNetworkDelegate
    ViewController *viewControllerForPresentingAd() const override { return m_containerViewController; }
    QString applicationToken() const override;
    std::optional<bool> richMediaEnabled() const override { return false; }
    std::optional<bool> debuggingEnabled() const override { return false; }
    std::optional<bool> downloadTrackingEnabled() const override { return true; }
    std::optional<std::pair<int, double>> bannerAnimation() const override
    {
        return std::make_pair(kBannerAnimationType, kBannerAnimationSeconds);
    }
    // For a user who is not local: the age from the birthday (none without one) and "M" or "F".
    QString userAge() const override;
    QString userGender() const override;
    // The rich-media network's parameters for a user who is not local: "yob" and "age" when the
    // user has a birthday, and "sex" ("1" male, "2" female).
    QMap<QString, QString> richMediaParameters() const;

private:
    bool inRichMediaCountry() const;
    void startFirstChoice();
    void fallBack();
    void showHouseAd();
    void hideHouseAd();
    void houseAdTapped();
    AdNetworkAd *place(AdNetwork &network, const AdRequest &request);

    AdNetworks m_networks;
    QPointer<ViewController> m_containerViewController;
    KDDatabaseUser::Ptr m_user;
    QPointer<AdNetworkAd> m_richMediaAd;
    QPointer<AdNetworkAd> m_bannerAd;
    QPointer<AdNetworkAd> m_mediationAd;
    QPointer<View> m_houseAd;
    QPointer<Button> m_houseAdButton;
};
