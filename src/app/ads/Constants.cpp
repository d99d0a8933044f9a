/*
 * Holds the country lists the ad views compare against and the device's country, which is cut from
 * the locale name by position.
 */
#include "app/ads/Constants.h"

#include "platform/DeviceProfile.h"

namespace {
const QString kInternational = QStringLiteral("int");
constexpr int kShortestIdentifierWithCountry = 5;
constexpr int kCountryStart = 3;
}

QStringList Constants::richmediaWidespaceCountryArray()
{
    return {QStringLiteral("no"), QStringLiteral("fi"), QStringLiteral("se"), QStringLiteral("dk"), QStringLiteral("nl"), QStringLiteral("be")};
}

QStringList Constants::richmediaMadvertiseCountryArray()
{
    return {QStringLiteral("de"), QStringLiteral("at"), QStringLiteral("ch"), QStringLiteral("es")};
}

// Returns the rich-media list itself, so the two always agree.
QStringList Constants::bannerWidespaceCountryArray()
{
    return richmediaWidespaceCountryArray();
}

QString Constants::countryForLocaleIdentifier(const QString &identifier)
{
    // "en" (2 characters) gives "int"; "de_AT" gives "at", taken from index 3 and lower-cased.
    if (identifier.size() < kShortestIdentifierWithCountry)
        return kInternational;
    return identifier.mid(kCountryStart).toLower();
}

QString Constants::deviceCountry()
{
    return countryForLocaleIdentifier(DeviceProfile::current().locale.name());
}
