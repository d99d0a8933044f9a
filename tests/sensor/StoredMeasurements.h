#pragma once
// The measurements a new launch finds in a store file: the file opened by a store of its own.
#include "database/KDDatabaseHeartRateMeasurement.h"
#include "database/store/KDPersistentStore.h"

#include <QList>
#include <QString>

inline QList<KDDatabaseHeartRateMeasurement::Ptr> measurementsInStoreFile(const QString &path)
{
    std::shared_ptr<KDPersistentStore> reopened;
    if (!KDPersistentStore::open(path, &reopened).ok())
        return {};
    KDPersistentStore::setDefaultStore(reopened);
    QList<KDDatabaseHeartRateMeasurement::Ptr> saved = KDDatabaseHeartRateMeasurement::findAll();
    KDPersistentStore::setDefaultStore(nullptr);
    return saved;
}
