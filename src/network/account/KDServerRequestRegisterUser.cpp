/*
 * Builds the registration body and the shared profile dictionary that profile updates reuse.
 * `registrationBody` sets the credential members at the top level and nests the profile under
 * "userData". `userDataDictionary` turns numbers and flags into strings, and its two flags decide
 * whether "birthday" is always present and whether "locale" is added. The reply goes to
 * `KDNRegisterSuccessResponse::fromReply`.
 */
#include "network/account/KDServerRequestRegisterUser.h"

#include "network/account/KDNRegisterSuccessResponse.h"
#include "platform/DeviceProfile.h"

#include <QLocale>

namespace {
// Null and empty strings both count as unset, so neither gets a key.
void insertIfSet(QVariantMap &map, const QString &key, const QString &value)
{
    if (!value.isEmpty())
        map.insert(key, value);
}

QVariantMap registrationBody(const QString &email, const QString &password, const QString &firstName,
                             const QString &lastName, double heightInM, double weightInKg, bool isMetric,
                             bool genderIsMale, const QDateTime &birthday, const QString &accessToken)
{
    QVariantMap body;
    // The token pair travels only with a non-empty token. An e-mail given alongside a token is
    // sent as well.
    if (!accessToken.isEmpty()) {
        body.insert(QStringLiteral("accessToken"), accessToken);
        body.insert(QStringLiteral("tokenType"), QStringLiteral("OAuth2.0"));
    }
    insertIfSet(body, QStringLiteral("email"), email);
    insertIfSet(body, QStringLiteral("password"), password);
    // For registration "birthday" appears only when valid, and "locale" is always included.
    body.insert(QStringLiteral("userData"),
                KDServerRequestRegisterUser::userDataDictionary(firstName, lastName, heightInM, weightInKg, isMetric,
                                                                genderIsMale, birthday, false, true));
    return body;
}
}

KDServerRequestRegisterUser::KDServerRequestRegisterUser(const QString &email, const QString &password,
                                                         const QString &firstName, const QString &lastName,
                                                         double heightInM, double weightInKg, bool isMetric,
                                                         bool genderIsMale, const QDateTime &birthday,
                                                         const QString &accessToken)
    : KDServerOperation(QStringLiteral("/auth/register"), QStringLiteral("POST"),
                        registrationBody(email, password, firstName, lastName, heightInM, weightInKg, isMetric,
                                         genderIsMale, birthday, accessToken))
{
    setMaximumReplyBytes(kAccountReplyBytes);
}

// Every value is written as a string, numbers included.
QVariantMap KDServerRequestRegisterUser::userDataDictionary(const QString &firstName, const QString &lastName,
                                                            double heightInM, double weightInKg, bool isMetric,
                                                            bool genderIsMale, const QDateTime &birthday,
                                                            bool birthdayAlways, bool withLocale)
{
    QVariantMap userData;
    insertIfSet(userData, QStringLiteral("firstName"), firstName);
    insertIfSet(userData, QStringLiteral("lastName"), lastName);
    // Two decimals, rounded: 1.8 m becomes "1.80" and 72.456 kg becomes "72.46".
    userData.insert(QStringLiteral("height"), QString::asprintf("%.2f", heightInM));
    userData.insert(QStringLiteral("weight"), QString::asprintf("%.2f", weightInKg));
    userData.insert(QStringLiteral("gender"), genderIsMale ? QStringLiteral("M") : QStringLiteral("F"));
    if (birthday.isValid()) {
        // Whole seconds (the fraction cut off toward zero), in milliseconds.
        const qint64 seconds = birthday.toMSecsSinceEpoch() / 1000;
        userData.insert(QStringLiteral("birthday"), QString::number(seconds * 1000));
    } else if (birthdayAlways) {
        userData.insert(QStringLiteral("birthday"), QStringLiteral("0"));
    }
    // Metric sends "0", imperial sends "1".
    userData.insert(QStringLiteral("unit"), QString::number(isMetric ? 0 : 1));
    const QLocale locale = DeviceProfile::current().locale;
    // A locale without a territory sends no "countryCode"; otherwise Qt's two-letter ISO code is
    // used, such as "DE".
    if (locale.territory() != QLocale::AnyTerritory)
        userData.insert(QStringLiteral("countryCode"), QLocale::territoryToCode(locale.territory()));
    if (withLocale)
        userData.insert(QStringLiteral("locale"), KDServerOperation::preferredLanguage());
    return userData;
}

std::shared_ptr<KDNSuccessResponse> KDServerRequestRegisterUser::successResponseForHTTPStatusCode(
    int httpStatusCode, const std::optional<QVariantMap> &responseDictionary) const
{
    // Deciding whether a 2xx reply is usable is left to `fromReply`.
    return KDNRegisterSuccessResponse::fromReply(httpStatusCode, responseDictionary);
}
