#include "network/account/KDNLoadUserSuccessResponse.h"

#include "network/engine/KDNJson.h"

#include <QTimeZone>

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
    user.heightInCm = static_cast<float>(KDNJson::number(userData, QStringLiteral("height")) * 100.0);
    user.weightInKg = static_cast<float>(KDNJson::number(userData, QStringLiteral("weight")));
    user.genderIsMale = KDNJson::string(userData, QStringLiteral("gender")) == QLatin1String("M");
    if (KDNJson::isPresent(userData, QStringLiteral("birthday"))) {
        // Whole seconds of the milliseconds, as the server keeps birthdays.
        const qint64 seconds = KDNJson::longLong(userData, QStringLiteral("birthday")) / 1000;
        user.birthday = QDateTime::fromSecsSinceEpoch(seconds, Qt::UTC);
    }
    user.imageURLString = KDNJson::string(userData, QStringLiteral("avatarUrl"));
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
