/*
 * Runs the banner's chain of ads: a first network chosen by country, at most one fallback network,
 * then the house ad. Each network ad is made by place, which parents it here and hides the house
 * ad when it loads. Failure signals move the chain along. enableAds and disableAds act on
 * whichever ad is in use, and the destructor disconnects, stops and deletes what is left.
 */
#include "app/ads/KDAdView.h"

#include "app/ads/Constants.h"
#include "app/tools/Tools.h"
#include "common/KDEventLog.h"
#include "platform/ui/Button.h"
#include "platform/ui/Image.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/UrlOpener.h"

const QString KDAdView::kHouseAdImageName = QStringLiteral("inapp-ad");
const QString KDAdView::kHouseAdCampaign = QStringLiteral("house_ad");
const QString KDAdView::kMeasureClickedEvent = QStringLiteral("House.MeasureViewController.Clicked");
const QString KDAdView::kHistoryClickedEvent = QStringLiteral("House.HistoryViewController.Clicked");

namespace {
// Offsets inside the 53-point view: the rich-media banner is 48 tall at y 5, and the mediation
// banner is 50 tall at y 3.
const QRect kRichMediaFrame(0, 5, KDAdView::kWidth, 48);
const QRect kMediationFrame(0, 3, KDAdView::kWidth, 50);

// Whether the object's class, or one it derives from, has this name (namespaces aside).
bool isKindOfClass(const QObject *object, const char *className)
{
    // Walks from the object's class up through its bases; a null object gives false. Only the text
    // after the last "::" is compared, so "ui::HistoryViewController" matches
    // "HistoryViewController".
    for (const QMetaObject *meta = object ? object->metaObject() : nullptr; meta; meta = meta->superClass()) {
        const QByteArray name(meta->className());
        const qsizetype separator = name.lastIndexOf("::");
        if ((separator < 0 ? name : name.mid(separator + 2)) == className)
            return true;
    }
    return false;
}
}

KDAdView::KDAdView(QWidget *parent) : View(QRect(0, 0, kWidth, kHeight), parent), m_networks(AdNetworks::current())
{
    setBackgroundColor(Qt::transparent);
    setUserInteractionEnabled(true);
}

KDAdView::~KDAdView()
{
    // Disconnecting first keeps a stopping ad from calling back into a view being destroyed;
    // QPointer skips ads already deleted.
    for (const QPointer<AdNetworkAd> &ad : {m_richMediaAd, m_bannerAd, m_mediationAd}) {
        if (ad) {
            ad->disconnect(this);
            ad->stop();
            delete ad.data();
        }
    }
    // Deleting the house ad also deletes its child image view and button.
    delete m_houseAd.data();
}

bool KDAdView::inRichMediaCountry() const
{
    return Constants::richmediaWidespaceCountryArray().contains(Constants::deviceCountry());
}

void KDAdView::enableAds()
{
    if (!m_mediationAd && !m_bannerAd && !m_richMediaAd)
        startFirstChoice();
    // The mediation ad is tested first because, once it has been placed, it is the ad in use: the
    // failed banner was already cleared. Calling start again loads a fresh ad.
    if (m_mediationAd) {
        m_mediationAd->resume();
        m_mediationAd->start();
    } else if (m_bannerAd) {
        m_bannerAd->resume();
    } else if (m_richMediaAd) {
        m_richMediaAd->resume();
    }
}

void KDAdView::disableAds()
{
    for (AdNetworkAd *ad : {m_mediationAd.data(), m_bannerAd.data(), m_richMediaAd.data()}) {
        if (ad)
            ad->pause();
    }
}

AdNetworkAd *KDAdView::place(AdNetwork &network, const AdRequest &request)
{
    // This view is both the delegate and the Qt parent, so the ad never outlives the delegate it
    // asks; the destructor also deletes it explicitly.
    AdNetworkAd *ad = network.makeAd(request, this, this);
    addSubview(ad);
    ad->raise();
    // A later load from any network hides a house ad that was shown after an earlier failure.
    connect(ad, &AdNetworkAd::didLoad, this, &KDAdView::hideHouseAd);
    return ad;
}

void KDAdView::startFirstChoice()
{
    // In a rich-media country the rich-media banner fails straight into fallBack, which there
    // shows the house ad. Elsewhere the banner network's banner refreshes every
    // kBannerRefreshSeconds.
    if (inRichMediaCountry()) {
        AdRequest request;
        request.kind = AdRequest::Kind::Banner;
        request.placementId = AdNetworks::setting(AdNetworks::kSettingRichMediaBannerAdSpace);
        request.frame = kRichMediaFrame;
        request.adType = 0;
        request.customParameters = richMediaParameters();
        m_richMediaAd = place(*m_networks.richMedia, request);
        connect(m_richMediaAd, &AdNetworkAd::didFailToLoad, this, &KDAdView::fallBack);
        m_richMediaAd->start();
    } else {
        AdRequest request;
        request.kind = AdRequest::Kind::Banner;
        request.frame = QRect(0, 0, kWidth, kHeight);
        request.bannerClass = 0;
        request.refreshSeconds = kBannerRefreshSeconds;
        m_bannerAd = place(*m_networks.banner, request);
        // Unlike the rich-media ad, a failed banner is cleared before fallBack, so the mediation
        // ad becomes the only one enableAds and disableAds see. deleteLater is used because this
        // runs inside the ad's own signal.
        connect(m_bannerAd, &AdNetworkAd::didFailToLoad, this, [this] {
            // The failed banner goes; the fallback takes its place.
            if (AdNetworkAd *failed = m_bannerAd) {
                m_bannerAd = nullptr;
                failed->stop();
                failed->deleteLater();
            }
            fallBack();
        });
        m_bannerAd->start();
    }
}

void KDAdView::fallBack()
{
    // A rich-media country has no second network, and the m_mediationAd check keeps a second
    // mediation ad from being placed.
    if (inRichMediaCountry() || m_mediationAd) {
        showHouseAd();
        return;
    }
    AdRequest request;
    request.kind = AdRequest::Kind::Banner;
    request.placementId = AdNetworks::setting(AdNetworks::kSettingMediationBannerAdUnit);
    request.frame = kMediationFrame;
    m_mediationAd = place(*m_networks.mediation, request);
    connect(m_mediationAd, &AdNetworkAd::didFailToLoad, this, &KDAdView::showHouseAd);
    m_mediationAd->start();
}

void KDAdView::showHouseAd()
{
    // Built once and afterwards only shown or hidden, so repeated failures reuse the same view and
    // button.
    if (!m_houseAd) {
        m_houseAd = new View(QRect(0, 0, kWidth, kHeight), this);
        m_houseAd->setBackgroundColor(Qt::transparent);
        auto *image = new ImageView(m_houseAd);
        image->setImage(Image::named(kHouseAdImageName));
        image->setFrame(QRect(0, 0, kWidth, kHeight));
        image->setBackgroundColor(Qt::transparent);
        m_houseAdButton = new Button(m_houseAd, Button::Custom);
        m_houseAdButton->setFrame(QRect(0, 0, kWidth, kHeight));
        m_houseAdButton->setBackgroundColor(Qt::transparent);
        m_houseAdButton->addAction([this] { houseAdTapped(); });
    }
    addSubview(m_houseAd);
    m_houseAd->setHidden(false);
    m_houseAd->raise();
}

void KDAdView::hideHouseAd()
{
    if (m_houseAd)
        m_houseAd->setHidden(true);
}

bool KDAdView::isShowingHouseAd() const
{
    return m_houseAd && !m_houseAd->isHidden();
}

QString KDAdView::houseAdClickedEventForHost(const ViewController *host)
{
    if (isKindOfClass(host, "MeasureViewController"))
        return kMeasureClickedEvent;
    if (isKindOfClass(host, "HistoryViewController"))
        return kHistoryClickedEvent;
    return QString();
}

void KDAdView::houseAdTapped()
{
    // The container is held weakly; once it is gone no event is found or logged, but the download
    // page still opens.
    const QString event = houseAdClickedEventForHost(m_containerViewController);
    if (!event.isEmpty())
        KDEventLog::sharedLog().logEvent(event);
    UrlOpener::shared().openURL(Tools::downloadProAppUrlWithUTMCampaign(kHouseAdCampaign));
}

QString KDAdView::applicationToken() const
{
    return AdNetworks::setting(AdNetworks::kSettingBannerApplicationToken);
}

QString KDAdView::userAge() const
{
    // A local user, or a missing or invalid birthday, gives a null string, which tells the network
    // nothing.
    if (!m_user || m_user->isLocal() || !m_user->birthday().isValid())
        return QString();
    return QString::number(Tools::ageFromBirthday(m_user->birthday().toLocalTime().date()));
}

QString KDAdView::userGender() const
{
    if (!m_user || m_user->isLocal())
        return QString();
    return m_user->genderIsMale() ? QStringLiteral("M") : QStringLiteral("F");
}

QMap<QString, QString> KDAdView::richMediaParameters() const
{
    QMap<QString, QString> parameters;
    if (!m_user || m_user->isLocal())
        return parameters;
    if (m_user->birthday().isValid()) {
        // "yob" is the birthday's year in local time. "age" reuses userAge, which is not empty
        // here because the same checks have passed. "sex" below is added even without a birthday.
        parameters.insert(QStringLiteral("yob"), QString::number(m_user->birthday().toLocalTime().date().year()));
        parameters.insert(QStringLiteral("age"), userAge());
    }
    parameters.insert(QStringLiteral("sex"), m_user->genderIsMale() ? QStringLiteral("1") : QStringLiteral("2"));
    return parameters;
}
