#pragma once
// One typed value of an achievement item (entity "KDMCoreDataGamificationDataValue"), for example
// type "repetitions" and value "12". Accessors read and write at once and never save. Same thread
// rules as KDDatabaseObject. Only the saves report a failure (KDDatabaseObject).
#include "database/KDDatabaseRecord.h"

class KDDatabaseGamificationDataValue : public KDDatabaseRecord<KDDatabaseGamificationDataValue> {
public:
    static constexpr const char *kClassName = "KDDatabaseGamificationDataValue";

    // Wraps the object; with null, inserts a new value into the current thread's context.
    explicit KDDatabaseGamificationDataValue(KDManagedObjectPtr object);
    static const KDEntityDescription &coreDataClassForPersistentObject();

    QString type() const;
    void setType(const QString &type);
    QString value() const;
    void setValue(const QString &value);
    KDManagedObjectPtr coreDataStore() const { return coreDataObject(); }
};
