/*
 * Formats a value for the console as its text and then its type in parentheses; value "3" with
 * type "t" gives "3 (t)".
 */
#include "network/gamification/KDNetworkGamificationDataValue.h"

QString KDNetworkGamificationDataValue::description() const
{
    return value + QStringLiteral(" (") + valueType + QLatin1Char(')');
}
