/*
 * Overwrites each profile field of the stored user with the network user's value through its
 * setter, leaving any save to the caller.
 */
#include "network/account/KDDatabaseUserNetworkUser.h"

void KDDatabaseUserNetworkUser::updateFromNetworkUser(KDDatabaseUser &persistentUser, const KDNetworkUser &networkUser)
{
    persistentUser.setFirstname(networkUser.firstname);
    persistentUser.setLastname(networkUser.lastname);
    persistentUser.setEmail(networkUser.email);
    persistentUser.setPassword(networkUser.password);
    persistentUser.setBirthday(networkUser.birthday);
    persistentUser.setHeightInCm(networkUser.heightInCm);
    persistentUser.setWeightInKg(networkUser.weightInKg);
    persistentUser.setFacebookAccessToken(networkUser.facebookAccessToken);
    persistentUser.setGenderIsMale(networkUser.genderIsMale);
    // usesMetricSystem is only meaningful when unitSystemKnown is set; otherwise the stored user
    // keeps its current setting.
    if (networkUser.unitSystemKnown)
        persistentUser.setUsesMetricSystem(networkUser.usesMetricSystem);
    persistentUser.setGlobalId(networkUser.globalId);
    persistentUser.setImageURLString(networkUser.imageURLString);
}
