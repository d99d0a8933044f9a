#pragma once
// The application's small class helpers: the measurement-type titles, device tests, the age from a
// birthday, the addresses of the maker's web pages with their campaign parameters, and the styled,
// zero-padded heart-rate figure that the measure, history, result and share screens show, in the
// font and colours of the application's sheet.
//
// The web site's and the web shop's addresses are settings ("web.siteURL", "web.shopURL", read
// through Settings::shared() on every call, a trailing "/" ignored). Texts are looked up through
// KDLocalization. Everything but the figure's font, colours and styled text (the sheet and fonts:
// main thread) may be called from any thread.
#include "app/tools/AttributedString.h"

#include <QColor>
#include <QDate>
#include <QFont>
#include <QString>
#include <QStringList>
#include <QUrl>

class Tools {
public:
    // Settings keys and the values used when the settings do not name them.
    static const QString kWebSiteURLKey;          // "web.siteURL"
    static const QString kWebSiteURLDefault;      // "https://www.kordavent.com"
    static const QString kWebShopURLKey;          // "web.shopURL"
    static const QString kWebShopURLDefault;      // "https://shop.kordavent.com"

    // Campaign-parameter values.
    static const QString kUTMSource;              // "pulsory_pro"
    static const QString kUTMMedium;              // "iphone"
    static const QString kRateCampaign;           // "rate"

    // The font and colours of the heart-rate figure: the global sheet's "$heartRateFontName" at
    // `size`, "$textColorLight" (its leading zeros) and "$textColorDark" (its significant digits).
    static QFont heartRateFont(qreal size);
    static QColor heartRateZeroColor();
    static QColor heartRateDigitColor();

    // ---- Measurement types ----
    // Localized titles of the types 1 to 5, in that order.
    static QStringList measurementTypesTitles();
    // The title of a type from 1 to 5; a null string for any other number.
    static QString titleForMeasurementType(int type);

    // ---- Device ----
    // Whether the rear camera can light a torch.
    static bool deviceHasFlash();
    // The main screen's height in points.
    static float screenHeight();
    // The tall phone screen's height in points (the short one is 480): the one definition.
    static constexpr int kTallScreenHeight = 568;
    // The screen is the tall phone screen.
    static bool isIphone5();
    // Whole years, as KDHelper::age.
    static int ageFromBirthday(const QDate &birthday);

    // ---- Web pages ----
    // "<address>?utm_source=pulsory_pro&utm_medium=iphone&utm_campaign=<campaign>".
    static QString UTMstringForUrlString(const QString &address, const QString &campaign);
    // "<a href='<address with campaign>'><address></a>".
    static QString htmlHyperlinkUTMUrlString(const QString &address, const QString &campaign);
    // The rating page with the campaign "rate".
    static QString rateAppURLString();
    static QUrl rateCurrentAppUrlWithUTMCampaign(const QString &campaign);
    static QUrl webShopUrlWithUTMCampaign(const QString &campaign);
    // "/apps/iphone/<name>/pro" (or "lite") on the web site, with the campaign.
    static QUrl downloadAppUrlWithAppName(const QString &name, bool isPro, const QString &campaign);
    static QString htmlHyperlinkDownloadLiteAppUrlWithUTMCampaign(const QString &campaign);
    static QString htmlHyperlinkDownloadProAppUrlWithUTMCampaign(const QString &campaign);
    static QUrl downloadProAppUrlWithUTMCampaign(const QString &campaign);
    static QUrl downloadLiteAppUrlWithUTMCampaign(const QString &campaign);

    // The web site's and shop's base addresses from the settings, without a trailing "/".
    static QString webSiteAddress();
    static QString webShopAddress();

    // ---- Heart-rate figure ----
    // The value with at least three digits ("%03d") in the heart-rate font at `fontSize`, grey;
    // for a value above 0 its significant digits dark: 72 -> "072" with a grey "0" and a dark "72".
    static AttributedString styledAttributedStringWithHeartRateValue(int value, float fontSize);
};
