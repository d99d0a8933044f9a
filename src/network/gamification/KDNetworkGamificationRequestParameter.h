#pragma once
// The parameter of an achievement synchronisation as a dictionary: {"lastUpdatedAt": the time as
// server-time text} when a time is set, else an empty dictionary. A plain, copyable value.
#include <QDateTime>
#include <QVariantMap>

class KDNetworkGamificationRequestParameter {
public:
    QDateTime lastUpdatedAt;

    QVariantMap dictionary() const;
};
