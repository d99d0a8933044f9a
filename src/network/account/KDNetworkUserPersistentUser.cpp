/*
 * Copies a stored user's profile and credentials into a fresh network user value, one field at a
 * time.
 */
#include "network/account/KDNetworkUserPersistentUser.h"

KDNetworkUser KDNetworkUserPersistentUser::networkUserFromPersistentUser(const KDDatabaseUser &persistentUser)
{
    // Fields not copied keep their defaults: `imageURLString` stays empty, `unitSystemKnown` stays
    // true and `userId` stays 0.
    KDNetworkUser user;
    user.firstname = persistentUser.firstname();
    user.lastname = persistentUser.lastname();
    user.birthday = persistentUser.birthday();
    user.weightInKg = persistentUser.weightInKg();
    user.heightInCm = persistentUser.heightInCm();
    user.facebookAccessToken = persistentUser.facebookAccessToken();
    user.genderIsMale = persistentUser.genderIsMale();
    user.usesMetricSystem = persistentUser.usesMetricSystem();
    user.email = persistentUser.email();
    user.password = persistentUser.password();
    user.globalId = persistentUser.globalId();
    return user;
}
