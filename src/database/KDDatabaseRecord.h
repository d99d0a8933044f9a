#pragma once
// The typed class operations of a record class. A record class derives from
// KDDatabaseRecord<itself> and provides:
//   static constexpr const char *kClassName;
//   static const KDEntityDescription &coreDataClassForPersistentObject();
//   static QHash<QString, QString> propertyMappingDictionary();   (optional; empty by default)
//   explicit Derived(KDManagedObjectPtr object);                     (wraps the object)
// and gets createEntity, the finders and the wrappers answering its own record type. Same thread
// rules as KDDatabaseObject. Nothing here reports a failure: creators answer null when no store is
// open, finders an empty list (or null) when nothing matches or the fetch failed (logged).
#include "database/KDDatabaseObject.h"
#include "database/store/KDPersistentStore.h"

template <class Derived>
class KDDatabaseRecord : public KDDatabaseObject {
public:
    using Ptr = std::shared_ptr<Derived>;
    using KDDatabaseObject::KDDatabaseObject;

    static KDRecordClass recordClass()
    {
        return {QString::fromLatin1(Derived::kClassName), &Derived::coreDataClassForPersistentObject(),
                Derived::propertyMappingDictionary()};
    }

    // A new record in the current thread's context (not saved). Null when no store is open.
    static Ptr createEntity() { return createEntityInContext(currentContext()); }
    static Ptr createEntityInContext(const KDManagedObjectContextPtr &context)
    {
        KDManagedObjectPtr object = insertObject(&Derived::coreDataClassForPersistentObject(), context);
        return object ? std::make_shared<Derived>(object) : nullptr;
    }
    // A new record in a never-saving context made for it alone.
    static Ptr createTransientEntity()
    {
        std::shared_ptr<KDPersistentStore> store = KDPersistentStore::defaultStore();
        return store ? createEntityInContext(store->newTransientContext()) : nullptr;
    }

    static QList<Ptr> findAll() { return wrapAll(fetchObjects(recordClass(), std::nullopt)); }
    static QList<Ptr> findAllSortedByAttribute(const QString &attribute, bool ascending)
    {
        return wrapAll(fetchObjects(recordClass(), std::nullopt, attribute, ascending));
    }
    static QList<Ptr> findAllByAttribute(const QString &attribute, const QVariant &value)
    {
        const KDRecordClass cls = recordClass();
        return wrapAll(fetchObjects(cls, KDPredicate::comparison(coreDataAttributeFromAttribute(attribute, cls),
                                                                 KDPredicate::Operator::Equal, value)));
    }
    static QList<Ptr> findAllByPredicate(const KDPredicate &predicate)
    {
        return wrapAll(fetchObjects(recordClass(), predicate));
    }
    // Null for a malformed id, an id of another store or of another record class, or a row that no
    // longer exists.
    static Ptr findByObjectId(const QString &objectId)
    {
        KDManagedObjectPtr object = objectForObjectId(objectId, &Derived::coreDataClassForPersistentObject());
        return object ? std::make_shared<Derived>(object) : nullptr;
    }

    static Ptr databaseObjectWithCoreDataObject(const KDManagedObjectPtr &object)
    {
        return object ? std::make_shared<Derived>(object) : nullptr;
    }
    static QList<Ptr> managedObjectsWithCoreDataObjects(const QList<KDManagedObjectPtr> &objects) { return wrapAll(objects); }

protected:
    static QList<Ptr> wrapAll(const QList<KDManagedObjectPtr> &objects)
    {
        QList<Ptr> records;
        records.reserve(objects.size());
        for (const KDManagedObjectPtr &object : objects)
            records.append(std::make_shared<Derived>(object));
        return records;
    }
};
