#pragma once
// The base of every stored record. A record is a thin handle on exactly one managed object
// (KDManagedObject): it holds no values of its own, every accessor of a subclass reads or writes
// the object at once, and setters never save. The class operations create, find and wrap records
// in the default store (KDPersistentStore::defaultStore), in the current thread's context unless a
// context is given; every finder answers new record instances in store (creation) order.
//
// Records are shared as std::shared_ptr (see KDDatabaseRecord for the typed class operations). A
// record belongs to its object's context: use it on that context's thread or through
// performBlock / performBlockAndWait. A record made when no store is open wraps nothing and reads
// nil.
//
// Failures: only the saves report one, as a KDDatabaseError (`saveAndWait`, `saveWithCompletion`,
// `saveInBackgroundWithErrorHandler`; StoreClosed for a record that wraps nothing or whose store
// has gone; WriteFailed, the changes stay pending; NoSuchRow when a record changed by the save no
// longer exists in the file, and Rejected when the file refused a change: those changes were set
// aside, the rest of the save written, and `objectIds` of the error names the records).
// `save` logs its failure. Finders answer an
// empty list when nothing matches or the fetch fails (logged). Asking the base for its entity, or
// a record class without one, is a programming error that stops the program.
#include "database/KDRecordClass.h"
#include "database/predicate/KDPredicate.h"
#include "database/store/KDDatabaseError.h"
#include "database/store/KDManagedObject.h"
#include "database/store/KDManagedObjectContext.h"

#include <QList>
#include <QMetaType>
#include <QString>
#include <QVariant>

#include <functional>
#include <memory>
#include <optional>
#include <type_traits>

class KDDatabaseObject {
public:
    using Ptr = std::shared_ptr<KDDatabaseObject>;
    using SaveCompletion = KDManagedObjectContext::SaveCompletion;

    static constexpr const char *kClassName = "KDDatabaseObject";

    // initWithCoreDataObject:ofClass:inContext: wraps the object, or, when it is null, inserts a new
    // object of the entity into the context and wraps that.
    KDDatabaseObject(KDManagedObjectPtr object, const KDEntityDescription *coreDataClass,
                     const KDManagedObjectContextPtr &context);
    // initWithCoreDataObject:ofClass: the same in the current thread's context.
    KDDatabaseObject(KDManagedObjectPtr object, const KDEntityDescription *coreDataClass);
    // initWithTransientCoreDataObject:ofClass:inContext: the same, and the object is kept out of the
    // store file: it lives in a never-saving context of its own (a new object is made there; a given
    // object is wrapped as it is).
    static Ptr initWithTransientCoreDataObject(KDManagedObjectPtr object, const KDEntityDescription *coreDataClass,
                                               const KDManagedObjectContextPtr &context);
    virtual ~KDDatabaseObject();

    // --- Subclass contract
    // The entity of the record class. The base has none: calling it is a programming error that
    // stops the program.
    static const KDEntityDescription &coreDataClassForPersistentObject();
    // Entity attribute name -> record property name, for the names queries may use. Empty here.
    static QHash<QString, QString> propertyMappingDictionary();

    // --- Fields
    const KDEntityDescription *coreDataClass() const { return m_coreDataClass; }
    void setCoreDataClass(const KDEntityDescription *coreDataClass) { m_coreDataClass = coreDataClass; }
    KDManagedObjectPtr coreDataObject() const { return m_coreDataObject; }
    void setCoreDataObject(KDManagedObjectPtr object) { m_coreDataObject = std::move(object); }
    KDManagedObjectPtr persistentObject() const { return m_coreDataObject; }
    KDManagedObjectContextPtr managedObjectContext() const;

    // The record's id: the URI of its object, permanent from creation on and the same after a
    // restart. Empty for a record that wraps nothing.
    QString objectId() const;

    // --- Saving and deleting
    // Queues a nested save of the record's context and every parent up to the file; returns before
    // it has run and reports nothing (a failure is logged).
    void save();
    // The nested save with its outcome, on the main queue, once the file has been written.
    void saveWithCompletion(SaveCompletion completion);
    // A completion written for an optional error would be handed a status that is always there.
    template <typename F, std::enable_if_t<std::is_invocable_v<F &, std::nullopt_t>, int> = 0>
    void saveWithCompletion(F)
    {
        static_assert(!sizeof(F), "a save completion receives a KDDatabaseError (test ok()), not an optional");
    }
    // The nested save done before returning (every level up to the file).
    KDDatabaseError saveAndWait();
    // Saves the record's context on its queue (then the file, when the context is the main-thread
    // context); then, on the main queue, the error handler with a failure and the completion.
    void saveInBackgroundWithErrorHandler(std::function<void(const KDDatabaseError &)> errorHandler,
                                          std::function<void()> completion);
    // Deletes the object from its context (a hard delete, written at the next save).
    virtual void deleteEntity();

    // --- Queue
    void performBlock(std::function<void()> block);
    void performBlockAndWait(const std::function<void()> &block);
    // Runs the block on the context's queue; the completion then runs on the main queue once the
    // context reports this record's object inserted or updated.
    void performBlock(std::function<void()> block, std::function<void()> completion);

    // YES for the same record, and for another record that wraps the same managed object.
    bool isEqual(const KDDatabaseObject *other) const;

    // --- Class operations with an explicit entity or record class
    static Ptr createEntityOfClass(const KDEntityDescription &coreDataClass);
    static Ptr createEntityOfClass(const KDEntityDescription &coreDataClass, const KDManagedObjectContextPtr &context);
    // Wraps an object; the record's class becomes the object's own entity.
    static Ptr databaseObjectWithCoreDataObject(const KDManagedObjectPtr &object);
    static QList<Ptr> managedObjectsWithCoreDataObjects(const QList<KDManagedObjectPtr> &objects,
                                                        const KDEntityDescription *coreDataClass);
    static QList<Ptr> findAllWithClass(const KDEntityDescription &coreDataClass);
    static QList<Ptr> findAllOfClassSortedByAttribute(const KDRecordClass &recordClass, const QString &attribute, bool ascending);
    static QList<Ptr> findAllOfClassByPredicate(const KDRecordClass &recordClass, const KDPredicate &predicate);
    static QList<Ptr> findAllOfClassByAttribute(const KDRecordClass &recordClass, const QString &attribute, const QVariant &value);

    // Attribute translation: the name itself when the entity has it, else the attribute that the
    // mapping gives for it, else (with two warning lines on the console) the name unchanged.
    static QString coreDataAttributeFromAttribute(const QString &attribute, const KDRecordClass &recordClass);
    // Predicate translation: every key that is a record property name of the mapping becomes its
    // attribute name. Only names change; values are never looked at.
    static KDPredicate predicateByReplacingPropertiesInDictionary(const QHash<QString, QString> &mapping,
                                                                  const KDPredicate &predicate);

    // --- Helpers for the class operations of the record classes
    // The current thread's context of the default store; null (logged) when no store is open.
    static KDManagedObjectContextPtr currentContext();
    static KDManagedObjectPtr insertObject(const KDEntityDescription *entity, const KDManagedObjectContextPtr &context);
    // Fetch in the current thread's context; the predicate is translated through the mapping.
    static QList<KDManagedObjectPtr> fetchObjects(const KDRecordClass &recordClass, const std::optional<KDPredicate> &predicate,
                                                  const QString &sortProperty = QString(), bool ascending = true);
    // The object named by the id in the current thread's context; null for a malformed id, an id of
    // another store or entity, or a row that no longer exists.
    static KDManagedObjectPtr objectForObjectId(const QString &objectId, const KDEntityDescription *entity);
    static const KDEntityDescription *requireEntity(const KDRecordClass &recordClass);

protected:
    // Reads and writes of the wrapped object; nil when it wraps nothing.
    QVariant attributeValue(const QString &attribute) const;
    void setAttributeValue(const QString &attribute, const QVariant &value);

private:
    const KDEntityDescription *m_coreDataClass = nullptr;
    KDManagedObjectPtr m_coreDataObject;
};

Q_DECLARE_METATYPE(KDDatabaseObject::Ptr)
