/*
 * Sends a user's profile as the top-level body of a POST to the user's own path, reusing the
 * registration profile dictionary.
 */
#include "network/account/KDServerRequestUpdateUserInfo.h"

#include "network/account/KDServerRequestRegisterUser.h"

KDServerRequestUpdateUserInfo::KDServerRequestUpdateUserInfo(const KDNetworkUser &user)
    : KDServerOperation(QStringLiteral("/users/%1").arg(static_cast<qint64>(user.globalId)), QStringLiteral("POST"),
                        KDServerRequestRegisterUser::userDataDictionary(
                            user.firstname, user.lastname, double(user.heightInCm) / 100.0, double(user.weightInKg),
                            user.usesMetricSystem, user.genderIsMale, user.birthday, true, false))
{
    setMaximumReplyBytes(kAccountReplyBytes);
}
