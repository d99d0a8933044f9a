#pragma once
// What an ad view asks of an ad network: the kind of ad, its placement id (ad space or ad unit),
// where its view sits, and the kind's options. A plain, copyable value.
#include <QMap>
#include <QRect>
#include <QString>

struct AdRequest {
    enum class Kind {
        Banner,       // a banner that may refresh
        FullScreen,   // the rich-media network's full-screen ad
        Preloader,    // the banner network's start-up ad
        RichMedia,    // the banner network's rich-media ad
        Interstitial, // the mediation network's full-screen ad, shown from a screen
    };

    Kind kind = Kind::Banner;
    QString placementId;           // empty for the banner network, which asks for the application token
    QRect frame;                   // in the ad view
    int adType = 0;                // the rich-media network's type: 0 banner, 3 full screen
    int bannerClass = 0;           // the banner network's banner class
    int refreshSeconds = 0;        // 0: the banner does not refresh
    bool closeButton = false;
    int autoCloseSeconds = 0;      // -1: never closes by itself
    QMap<QString, QString> customParameters; // the rich-media network's targeting parameters
};
