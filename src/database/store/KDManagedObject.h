#pragma once
// One stored object as seen from one context: its entity, its key and the context it belongs to.
// It holds no values of its own: a read asks the context (its pending changes, then its parents',
// then the store file), a write records a pending change in the context. A context hands out at
// most one object per row, so two fetches of one row in one context give the same object.
//
// Use an object on its context's queue or thread (see KDManagedObjectContext); every member is
// also safe to call from other threads. Only `setValueForKey` can fail; reads of a row that is gone
// or cannot be read answer nil. Objects are owned by shared pointers; an object keeps its
// context alive.
#include "database/store/KDDatabaseError.h"
#include "database/store/KDEntityDescription.h"
#include "database/store/KDObjectKey.h"

#include <QHash>
#include <QString>
#include <QVariant>

#include <memory>
#include <mutex>

class KDManagedObjectContext;
struct KDStoreRow;

class KDManagedObject {
public:
    KDManagedObject(std::shared_ptr<KDManagedObjectContext> context, const KDEntityDescription &entity, qint64 key);

    const KDEntityDescription &entity() const { return *m_entity; }
    KDObjectKey objectKey() const { return {m_entity->index(), m_key}; }
    std::shared_ptr<KDManagedObjectContext> managedObjectContext() const { return m_context; }
    // The object's id as a URI string: store UUID, entity and key. Permanent from creation on.
    QString objectURI() const;

    // The value of an attribute as a record reads it (QDateTime in UTC, integers, float, double,
    // bool or QString; an invalid QVariant for nil). Nil for a name the entity lacks and for an object whose
    // row no longer exists.
    QVariant valueForKey(const QString &attribute) const;
    // Records a change of the attribute in the object's context (converted to the attribute's kind;
    // nil stores nil). No save. A value the attribute cannot hold (see KDStoreValue::toStorage) and
    // a name the entity lacks are refused (InvalidValue, logged): the attribute keeps its value.
    KDDatabaseError setValueForKey(const QString &attribute, const QVariant &value);

    // Stored form of an attribute, by position.
    QVariant storedValue(int attribute) const;
    void setStoredValue(int attribute, const QVariant &stored);

    // Secrets that an object of a never-saving context keeps in memory instead of the keychain.
    QString memorySecret(const QString &name) const;
    void setMemorySecret(const QString &name, const QString &secret);

private:
    friend class KDManagedObjectContext;
    std::shared_ptr<KDManagedObjectContext> m_context;
    const KDEntityDescription *m_entity;
    qint64 m_key;
    std::shared_ptr<const KDStoreRow> m_snapshot; // guarded by m_context->m_mutex
    mutable std::mutex m_secretMutex;
    QHash<QString, QString> m_memorySecrets;      // guarded by m_secretMutex
};

using KDManagedObjectPtr = std::shared_ptr<KDManagedObject>;
