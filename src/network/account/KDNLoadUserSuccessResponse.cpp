/*
 * Builds the loaded profile from the reply's "userData" object and keeps the "dataChanged" flag.
 * Each figure, the birthday and the unit code is checked for type and range, and any failure
 * leaves the field absent instead of failing the whole reply. fromReply is the checked entry
 * point: the constructor reads whatever the dictionary holds.
 */
#include "network/account/KDNLoadUserSuccessResponse.h"

#include "network/engine/KDNJson.h"
#include "network/engine/KDNReplyValue.h"

#include <QTimeZone>

#include <cmath>

namespace {
// A body figure: a JSON number or numeric text, above 0 and at most `maximum`; else absent (0).
double figure(const QVariantMap &userData, const QString &key, double maximum)
{
    const QVariant value = userData.value(key);
    const int type = value.typeId();
    // Only JSON numbers or text are read; a boolean or an object is absent even if it would
    // convert.
    if (type != QMetaType::QString && type != QMetaType::Double && type != QMetaType::LongLong && type != QMetaType::Int)
        return 0.0;
    const double number = KDNJson::doubleValue(value);
    // Zero, negatives, NaN and anything over the maximum give 0. For example, a height of 3.2
    // gives 0, while "1.8" gives 1.8, which becomes 180 cm.
    return std::isfinite(number) && number > 0.0 && number <= maximum ? number : 0.0;
}
}

KDNLoadUserSuccessResponse::KDNLoadUserSuccessResponse(int httpStatusCode, std::optional<QVariantMap> responseDictionary,
                                                       quint64 globalId)
    : KDNSuccessResponse(httpStatusCode, std::move(responseDictionary))
{
    m_user = userFromUserData(KDNJson::map(dictionary(), QStringLiteral("userData")), globalId);
    m_dataChanged = KDNJson::boolean(dictionary(), QStringLiteral("dataChanged"));
}

std::shared_ptr<KDNLoadUserSuccessResponse> KDNLoadUserSuccessResponse::fromReply(
    int httpStatusCode, const std::optional<QVariantMap> &responseDictionary, quint64 globalId)
{
    // Without this check the constructor would build a response whose user has only its id.
    if (!responseDictionary || responseDictionary->value(QStringLiteral("userData")).typeId() != QMetaType::QVariantMap)
        return nullptr;
    return std::make_shared<KDNLoadUserSuccessResponse>(httpStatusCode, responseDictionary, globalId);
}

KDNetworkUser KDNLoadUserSuccessResponse::userFromUserData(const QVariantMap &userData, quint64 globalId)
{
    KDNetworkUser user;
    user.globalId = globalId;
    user.firstname = KDNJson::string(userData, QStringLiteral("firstName"));
    user.lastname = KDNJson::string(userData, QStringLiteral("lastName"));
    user.heightInCm = static_cast<float>(figure(userData, QStringLiteral("height"), kMaximumHeightInMetres) * 100.0);
    user.weightInKg = static_cast<float>(figure(userData, QStringLiteral("weight"), kMaximumWeightInKg));
    user.genderIsMale = KDNJson::string(userData, QStringLiteral("gender")) == QLatin1String("M");
    const QVariant birthday = userData.value(QStringLiteral("birthday"));
    if (KDNJson::isIntegral(birthday)) {
        bool fits = true;
        const qint64 milliseconds = KDNReplyValue::longLong(birthday, &fits);
        // `fits` reports whether the number fit a qint64. The window includes its lower bound and
        // excludes its upper one.
        if (fits && milliseconds >= kEarliestBirthday && milliseconds < kLatestBirthday) {
            // Whole seconds of the milliseconds, as the server keeps birthdays.
            user.birthday = QDateTime::fromSecsSinceEpoch(milliseconds / 1000, Qt::UTC);
        }
    }
    user.imageURLString = KDNJson::string(userData, QStringLiteral("avatarUrl"));
    // Cleared first, so a missing key, a non-integral value or any code other than 0 or 1, such as
    // 2, leaves the unit unknown.
    user.unitSystemKnown = false;
    if (KDNJson::isPresent(userData, QStringLiteral("unit"))) {
        const QVariant unit = userData.value(QStringLiteral("unit"));
        if (KDNJson::isIntegral(unit)) {
            const qint64 code = KDNJson::longLongValue(unit);
            if (code == 0 || code == 1) {
                user.unitSystemKnown = true;
                user.usesMetricSystem = code == 0;
            }
        }
    }
    return user;
}
