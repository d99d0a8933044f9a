/*
 * Builds the two login requests, e-mail with password or access token, and hands the server id
 * from a successful reply to the engine.
 */
#include "network/account/KDServerRequestLogin.h"

#include "network/account/KDNLoginSuccessResponse.h"
#include "network/engine/KDNetworkEngine.h"

namespace {
// Both members are always sent, even when empty.
QVariantMap emailBody(const QString &email, const QString &password)
{
    QVariantMap body;
    body.insert(QStringLiteral("email"), email);
    body.insert(QStringLiteral("password"), password);
    return body;
}

// The token type is fixed; the server gets no other hint about which social network issued the
// token.
QVariantMap tokenBody(const QString &token)
{
    QVariantMap body;
    body.insert(QStringLiteral("accessToken"), token);
    body.insert(QStringLiteral("tokenType"), QStringLiteral("OAuth2.0"));
    return body;
}
}

// The credentials are kept so callers can read back what was sent.
KDServerRequestLogin::KDServerRequestLogin(const QString &email, const QString &password)
    : KDServerOperation(QStringLiteral("/auth/login"), QStringLiteral("POST"), emailBody(email, password))
    , m_email(email)
    , m_password(password)
{
    setMaximumReplyBytes(kAccountReplyBytes);
}

// The e-mail and password stay empty, and the token is not kept past building the body.
KDServerRequestLogin::KDServerRequestLogin(const QString &facebookAccessToken)
    : KDServerOperation(QStringLiteral("/auth/loginFb"), QStringLiteral("POST"), tokenBody(facebookAccessToken))
    , m_isFacebookLogin(true)
{
    setMaximumReplyBytes(kAccountReplyBytes);
}

std::shared_ptr<KDNSuccessResponse> KDServerRequestLogin::successResponseForHTTPStatusCode(
    int httpStatusCode, const std::optional<QVariantMap> &responseDictionary) const
{
    return KDNLoginSuccessResponse::fromReply(httpStatusCode, responseDictionary);
}

std::shared_ptr<KDNErrorResponse> KDServerRequestLogin::errorResponseForHTTPStatusCode(int httpStatusCode) const
{
    // Every error reply becomes its status alone, so callers tell a refused login (402) from other
    // failures only by the number.
    return std::make_shared<KDNErrorResponse>(httpStatusCode, std::nullopt);
}

void KDServerRequestLogin::requestDidSucceed(KDNetworkEngine &engine, const KDNSuccessResponse &response)
{
    // The cast holds because `successResponseForHTTPStatusCode` produced the response; the
    // generation ties the id to the account the login ran for.
    engine.setUserGlobalId(static_cast<const KDNLoginSuccessResponse &>(response).globalUserId(), accountGeneration());
}
