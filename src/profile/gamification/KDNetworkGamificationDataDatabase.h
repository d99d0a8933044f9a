#pragma once
// Writing one server achievement item into a stored record, and the server's words for owner
// kind, resource kind, group kind, state and related resource turned into the stored codes (any
// other word gives 0):
//   entityType "user" 1; resourceType "badge" 1, "record" 2; groupType "stack" 1, "milestone" 2;
//   currentState "hidden" 1, "secret" 2, "visible" 3, "awarded" 4; relatedResourceType
//   "run_session" 1.
// Value records are made in the current thread's context. Nothing here saves. Same thread rules
// as the store's records.
#include "database/gamification/KDDatabaseGamificationData.h"
#include "network/gamification/KDNetworkGamificationData.h"

#include <QList>
#include <QString>

class KDNetworkGamificationDataDatabase {
public:
    // Copies the item into the record: owner, kind, id and times always; the content fields only
    // when the item has a content part, the state fields (values included: the item's list
    // replaces the stored one) only when it has a state part. Copied values overwrite the stored
    // ones also when they are empty. Answers YES exactly when the record was not fulfilled and the
    // item's state says fulfilled.
    static bool writeNetworkDataIntoDatabaseData(const KDNetworkGamificationData &item, KDDatabaseGamificationData &record);

    static int entityTypeForString(const QString &text);
    static int resourceTypeForString(const QString &text);
    static int groupTypeForString(const QString &text);
    static int stateForString(const QString &text);
    static int relatedResourceTypeForString(const QString &text);

    // New value records, one per server value (type and value copied), in order.
    static QList<KDDatabaseGamificationDataValue::Ptr> databaseValuesForNetworkValues(const QList<KDNetworkGamificationDataValue> &values);
    static KDDatabaseGamificationDataValue::Ptr databaseGamificationDataValue(const KDNetworkGamificationDataValue &value);
};
