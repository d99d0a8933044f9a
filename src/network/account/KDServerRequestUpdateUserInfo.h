#pragma once
// Change the profile of a user (POST "/users/<globalId>"): the profile members of a registration
// at the top level of the body, without "locale", with "birthday" always ("0" when none).
#include "network/account/KDNetworkUser.h"
#include "network/engine/KDServerOperation.h"

class KDServerRequestUpdateUserInfo : public KDServerOperation {
public:
    explicit KDServerRequestUpdateUserInfo(const KDNetworkUser &user);
};
