/*
 * Converts dates to and from server times as whole milliseconds since the epoch, with KDNJson
 * reading the numeric value.
 */
#include "network/engine/KDServerTimestamp.h"

#include "network/engine/KDNJson.h"

#include <QTimeZone>

QString KDServerTimestamp::serverTimestampString(const QDateTime &date)
{
    return QString::number(date.toMSecsSinceEpoch());
}

QDateTime KDServerTimestamp::serverTimestampValue(const QVariant &value)
{
    return QDateTime::fromMSecsSinceEpoch(KDNJson::longLongValue(value), Qt::UTC);
}
