#pragma once
// The per-user achievement synchronisation info (entity "KDCoreDataUserGamificationAware"): the
// server time of the user's last achievement synchronisation, and the user's objectId. Accessors
// never save. Same thread rules as KDDatabaseObject. Only the saves report a failure
// (KDDatabaseObject).
#include "database/KDDatabaseRecord.h"

class KDDatabaseUserGamificationAwareInfo : public KDDatabaseRecord<KDDatabaseUserGamificationAwareInfo> {
public:
    static constexpr const char *kClassName = "KDDatabaseUserGamificationAwareInfo";

    explicit KDDatabaseUserGamificationAwareInfo(KDManagedObjectPtr object);
    static const KDEntityDescription &coreDataClassForPersistentObject();

    // Stored in "lastGamificationDataUpdatedAt"; answered in UTC.
    QDateTime lastGamificationUpdatedAt() const;
    void setLastGamificationUpdatedAt(const QDateTime &date);
    QString userId() const;
    void setUserId(const QString &userId);
};
