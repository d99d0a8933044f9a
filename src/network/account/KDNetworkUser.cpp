/*
 * Builds a one-line debug text for a user: the e-mail appears only as "set" or "none", and the
 * access token only as whether a social login is in use.
 */
#include "network/account/KDNetworkUser.h"

QString KDNetworkUser::description() const
{
    // The multi-argument `arg` fills %2 to %5 in one pass, so a first name that itself contains
    // "%3" is not substituted a second time.
    return QStringLiteral("KDNetworkUser { globalId %1 | %2 %3 | e-mail %4 | social login %5 | %6 cm | %7 kg | %8 | %9 }")
        .arg(globalId)
        .arg(firstname, lastname, email.isEmpty() ? QStringLiteral("none") : QStringLiteral("set"),
             isFacebookUser() ? QStringLiteral("yes") : QStringLiteral("no"))
        .arg(double(heightInCm))
        .arg(double(weightInKg))
        .arg(genderIsMale ? QStringLiteral("male") : QStringLiteral("female"),
             !unitSystemKnown ? QStringLiteral("unit unknown") : usesMetricSystem ? QStringLiteral("metric") : QStringLiteral("imperial"));
}
