/*
 * Ends the server session, then clears the session cookies for the account generation the request
 * ran for.
 */
#include "network/account/KDServerRequestLogout.h"

#include "network/engine/KDNetworkEngine.h"

KDServerRequestLogout::KDServerRequestLogout()
    : KDServerOperation(QStringLiteral("/auth/logout"), QStringLiteral("POST"), std::nullopt)
{
    setMaximumReplyBytes(kAccountReplyBytes);
}

void KDServerRequestLogout::requestDidEnd(KDNetworkEngine &engine)
{
    // Called whatever the outcome, so the cookies go even when the logout itself failed.
    engine.clearSessionCookies(accountGeneration());
}
