/*
 * Adds nothing to the token login; it only forwards the token.
 */
#include "network/account/KDServerRequestFacebookLogin.h"

KDServerRequestFacebookLogin::KDServerRequestFacebookLogin(const QString &facebookAccessToken)
    : KDServerRequestLogin(facebookAccessToken)
{
}
