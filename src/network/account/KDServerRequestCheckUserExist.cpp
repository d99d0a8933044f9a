/*
 * Builds the account-existence query and wraps its 2xx reply in a credentials-check response;
 * which identifier the body carries is fixed when the request is made.
 */
#include "network/account/KDServerRequestCheckUserExist.h"

#include "network/account/KDNCheckUserCredentialsSuccessResponse.h"

namespace {
QVariantMap checkBody(const QString &email, const QString &facebookUserId)
{
    QVariantMap body;
    // An e-mail wins even when a social-network id is also given; with both empty, the empty id
    // still goes out under "fbUserId".
    if (!email.isEmpty())
        body.insert(QStringLiteral("email"), email);
    else
        body.insert(QStringLiteral("fbUserId"), facebookUserId);
    return body;
}
}

KDServerRequestCheckUserExist::KDServerRequestCheckUserExist(const QString &email, const QString &facebookUserId)
    : KDServerOperation(QStringLiteral("/auth/checkUserExist"), QStringLiteral("POST"), checkBody(email, facebookUserId))
{
    // Every account request here caps its reply at `kAccountReplyBytes`.
    setMaximumReplyBytes(kAccountReplyBytes);
}

std::shared_ptr<KDNSuccessResponse> KDServerRequestCheckUserExist::successResponseForHTTPStatusCode(
    int httpStatusCode, const std::optional<QVariantMap> &responseDictionary) const
{
    return std::make_shared<KDNCheckUserCredentialsSuccessResponse>(httpStatusCode, responseDictionary);
}
