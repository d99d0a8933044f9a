#pragma once
// A network user made from a stored user: names, birthday, weight, height, access token, gender,
// unit system, e-mail, password and server id (the avatar URL is not copied). Use on the thread
// of the stored user's context.
#include "database/KDDatabaseUser.h"
#include "network/account/KDNetworkUser.h"

class KDNetworkUserPersistentUser {
public:
    static KDNetworkUser networkUserFromPersistentUser(const KDDatabaseUser &persistentUser);
};
