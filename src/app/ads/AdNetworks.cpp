/*
 * Holds one process-wide set of networks. The set is made as stubs on its first read and can be
 * replaced by setCurrent. Each read hands back a copy whose shared pointers point at the installed
 * networks.
 */
#include "app/ads/AdNetworks.h"

#include "app/ads/StubAdNetwork.h"
#include "platform/Settings.h"

#include <optional>

const QString AdNetworks::kSettingRichMediaBannerAdSpace = QStringLiteral("ads.richMedia.bannerAdSpace");
const QString AdNetworks::kSettingRichMediaFullScreenAdSpace = QStringLiteral("ads.richMedia.fullScreenAdSpace");
const QString AdNetworks::kSettingMediationBannerAdUnit = QStringLiteral("ads.mediation.bannerAdUnit");
const QString AdNetworks::kSettingMediationFullScreenAdUnit = QStringLiteral("ads.mediation.fullScreenAdUnit");
const QString AdNetworks::kSettingBannerApplicationToken = QStringLiteral("ads.banner.applicationToken");

namespace {
// A function-local static, so the slot is built on first use instead of at static initialisation.
std::optional<AdNetworks> &installed()
{
    static std::optional<AdNetworks> networks;
    return networks;
}
}

// An ad view copies this set when it is constructed, so a later setCurrent reaches only views made
// afterwards.
AdNetworks AdNetworks::current()
{
    if (!installed())
        installed() = stubs();
    return *installed();
}

void AdNetworks::setCurrent(const AdNetworks &networks)
{
    installed() = networks;
}

AdNetworks AdNetworks::stubs()
{
    return {std::make_shared<StubAdNetwork>(), std::make_shared<StubAdNetwork>(), std::make_shared<StubAdNetwork>()};
}

QString AdNetworks::setting(const QString &key)
{
    return Settings::shared().string(key);
}
