/*
 * Text helpers for request bodies; timestamps go through KDServerTimestamp, so both write the same
 * millisecond digits.
 */
#include "network/engine/KDServerTools.h"

#include "network/engine/KDServerTimestamp.h"

QString KDServerTools::stringForBOOL(bool value)
{
    return value ? QStringLiteral("true") : QStringLiteral("false");
}

QString KDServerTools::stringForTimestamp(const QDateTime &date)
{
    return KDServerTimestamp::serverTimestampString(date);
}
