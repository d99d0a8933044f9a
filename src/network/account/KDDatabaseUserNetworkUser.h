#pragma once
// Copies a network user into a stored user: names, e-mail, password, birthday, height, weight,
// access token, gender, server id and avatar URL, empty values included; the unit system only when
// the network user knows it (a profile load without one keeps the stored setting). No save. Use on
// the thread of the stored user's context.
#include "database/KDDatabaseUser.h"
#include "network/account/KDNetworkUser.h"

class KDDatabaseUserNetworkUser {
public:
    static void updateFromNetworkUser(KDDatabaseUser &persistentUser, const KDNetworkUser &networkUser);
};
