#pragma once
// The store's schema, defined in code: every entity with its attributes, relationships and indexes.
// A store file is brought up to this schema when it is opened (missing tables, columns and indexes
// are added; nothing is ever dropped). Immutable after construction; readable from any thread.
// Nothing here fails.
#include "database/store/KDEntityDescription.h"

#include <QVector>

class KDStoreSchema {
public:
    explicit KDStoreSchema(QVector<KDEntityDescription> entities);

    // The application's schema: users, their additional info, heart-rate measurements and the
    // achievement entities.
    static const KDStoreSchema &current();

    const QVector<KDEntityDescription> &entities() const { return m_entities; }
    // Null when the schema has no entity of that name.
    const KDEntityDescription *entityNamed(const QString &name) const;
    const KDEntityDescription &entity(int index) const { return m_entities.at(index); }

    // Entity names of the application's schema.
    static const QString kUser;                    // "KDCoreDataUser"
    static const QString kUserAdditionalInfo;      // "KDCoreDataUserAdditionalInfo"
    static const QString kHeartRateMeasurement;    // "KDCoreDataHeartRateMeasurement"
    static const QString kGamificationData;        // "KDMCoreDataGamificationData"
    static const QString kGamificationDataValue;   // "KDMCoreDataGamificationDataValue"
    static const QString kUserGamificationAware;   // "KDCoreDataUserGamificationAware"

private:
    QVector<KDEntityDescription> m_entities;
};
