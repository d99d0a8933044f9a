#pragma once
// Where the ad views place which network: the countries (lower-case codes) of each choice, and the
// device's country as the ad views read it. Class methods only; any thread.
#include <QString>
#include <QStringList>

class Constants {
public:
    // The rich-media network's countries, for the banner and the full-screen ad.
    static QStringList richmediaWidespaceCountryArray();
    // The countries where the full-screen ad is the banner network's preloader.
    static QStringList richmediaMadvertiseCountryArray();
    // Offered for banners; neither ad view consults it.
    static QStringList bannerWidespaceCountryArray();

    // The country part of a locale identifier: from the fourth character on, lower-cased, for an
    // identifier of at least 5 characters ("de_AT" gives "at"); otherwise "int".
    static QString countryForLocaleIdentifier(const QString &identifier);
    // The country of the device profile's locale.
    static QString deviceCountry();
};
