/*
 * Fetches one user's profile by server id and, on success, hands the loaded user to the engine for
 * merging.
 */
#include "network/account/KDServerRequestGetUserInfo.h"

#include "network/account/KDNLoadUserSuccessResponse.h"
#include "network/engine/KDNetworkEngine.h"

KDServerRequestGetUserInfo::KDServerRequestGetUserInfo(qint64 globalId)
    : KDServerOperation(QStringLiteral("/users/%1").arg(globalId), QStringLiteral("GET"), std::nullopt)
    , m_globalId(globalId)
{
    setMaximumReplyBytes(kAccountReplyBytes);
}

std::shared_ptr<KDNSuccessResponse> KDServerRequestGetUserInfo::successResponseForHTTPStatusCode(
    int httpStatusCode, const std::optional<QVariantMap> &responseDictionary) const
{
    // The requested id goes into the response, so the engine can compare it with its own user's id
    // before merging.
    return KDNLoadUserSuccessResponse::fromReply(httpStatusCode, responseDictionary, static_cast<quint64>(m_globalId));
}

void KDServerRequestGetUserInfo::requestDidSucceed(KDNetworkEngine &engine, const KDNSuccessResponse &response)
{
    // The cast holds because `successResponseForHTTPStatusCode` builds the response; the request's
    // account generation goes along with the user.
    engine.mergeLoadedUser(static_cast<const KDNLoadUserSuccessResponse &>(response).user(), accountGeneration());
}
