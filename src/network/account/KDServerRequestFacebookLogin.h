#pragma once
// Log in with a social-network access token: the same request as
// `KDServerRequestLogin(facebookAccessToken)`.
#include "network/account/KDServerRequestLogin.h"

class KDServerRequestFacebookLogin : public KDServerRequestLogin {
public:
    explicit KDServerRequestFacebookLogin(const QString &facebookAccessToken);
};
