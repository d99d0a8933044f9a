#pragma once
// The three ad networks the ad views place ads from, by role, and the settings that hold their ids
// and token. `current()` is what new ad views use: the stub networks until a host (or a test) sets
// others. Main thread only.
#include "app/ads/AdNetwork.h"

#include <QString>

#include <memory>

struct AdNetworks {
    // Settings keys (resources/Settings.json).
    static const QString kSettingRichMediaBannerAdSpace;     // "ads.richMedia.bannerAdSpace"
    static const QString kSettingRichMediaFullScreenAdSpace; // "ads.richMedia.fullScreenAdSpace"
    static const QString kSettingMediationBannerAdUnit;      // "ads.mediation.bannerAdUnit"
    static const QString kSettingMediationFullScreenAdUnit;  // "ads.mediation.fullScreenAdUnit"
    static const QString kSettingBannerApplicationToken;     // "ads.banner.applicationToken"

    std::shared_ptr<AdNetwork> richMedia; // rich-media banners and full-screen ads
    std::shared_ptr<AdNetwork> banner;    // banners, preloader and rich-media ads
    std::shared_ptr<AdNetwork> mediation; // mediated banners and interstitials

    static AdNetworks current();
    static void setCurrent(const AdNetworks &networks);
    // Three stub networks.
    static AdNetworks stubs();
    // A setting's text (empty when missing).
    static QString setting(const QString &key);
};
