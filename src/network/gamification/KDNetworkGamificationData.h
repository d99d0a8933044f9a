#pragma once
// One badge or exercise record as the achievement synchronisation sends it: its owner, its kind
// ("badge" or "record") and id, its times, and its content and state objects (absent when the
// reply had none or an empty one). A plain, copyable value.
#include "network/gamification/KDNetworkGamificationDataContent.h"
#include "network/gamification/KDNetworkGamificationDataState.h"

#include <QDateTime>
#include <QString>

#include <optional>

class KDNetworkGamificationData {
public:
    QString entityType;   // the owner's type, "user"
    qint64 entityId = 0;
    QString resourceType; // "badge" or "record"
    qint64 resourceId = 0;
    QDateTime resourceTimestamp;      // invalid when the reply had none
    QDateTime resourceVersionCreated; // the same
    std::optional<KDNetworkGamificationDataContent> content;
    std::optional<KDNetworkGamificationDataState> state;

    // "[<resource type>] (id <id>) <title> / <percentage>% - <fulfilled> / cat: <category> /
    // grp: <group type> <priority> <group name> / values: (<value>, ...)", for the console.
    QString description() const;
};
