/*
 * Implements the record handle: each instance forwards reads, writes, saves, deletes and queue
 * work to the one managed object it wraps. With no object, reads give nil, writes and queue work
 * are dropped, and the saves report StoreClosed. Objects are created through insertObject, in the
 * current thread's context of the default store unless a context is given. The finders build a
 * KDFetchRequest in fetchObjects, translate record property names into entity attribute names
 * through the record class's mapping, and wrap each fetched object in a new KDDatabaseObject. On
 * the paths without a context, completions and error handlers are posted to the main queue rather
 * than called inline.
 */
#include "database/KDDatabaseObject.h"

#include "database/store/KDPersistentStore.h"
#include "database/store/NSTransientManagedObjectContext.h"
#include "platform/ConsoleLog.h"
#include "platform/MainQueue.h"


namespace {
const int kObjectPtrMetaType = qRegisterMetaType<KDDatabaseObject::Ptr>();
}

KDDatabaseObject::KDDatabaseObject(KDManagedObjectPtr object, const KDEntityDescription *coreDataClass,
                                   const KDManagedObjectContextPtr &context)
    : m_coreDataClass(coreDataClass)
    , m_coreDataObject(std::move(object))
{
    (void)kObjectPtrMetaType;
    // An object already given is wrapped as it is. Only a null object with a known entity leads to
    // an insert, and a null context then leaves the record wrapping nothing.
    if (!m_coreDataObject && coreDataClass)
        m_coreDataObject = insertObject(coreDataClass, context);
}

KDDatabaseObject::KDDatabaseObject(KDManagedObjectPtr object, const KDEntityDescription *coreDataClass)
    : m_coreDataClass(coreDataClass)
    , m_coreDataObject(std::move(object))
{
    // The same rule, but the context is looked up now. With no open store, currentContext logs and
    // returns null, so the record wraps nothing.
    if (!m_coreDataObject && coreDataClass)
        m_coreDataObject = insertObject(coreDataClass, currentContext());
}

KDDatabaseObject::Ptr KDDatabaseObject::initWithTransientCoreDataObject(KDManagedObjectPtr object,
                                                                        const KDEntityDescription *coreDataClass,
                                                                        const KDManagedObjectContextPtr &context)
{
    // A given object is wrapped with a null context, which the constructor ignores because the
    // object is non-null.
    if (object)
        return std::make_shared<KDDatabaseObject>(std::move(object), coreDataClass, nullptr);
    // Walks up past private-queue contexts to the first ancestor of another concurrency type; for
    // example, a private child of the main context yields the main context. The transient context
    // is created as a child of that ancestor.
    KDManagedObjectContextPtr parent = context;
    while (parent && parent->concurrencyType() == KDManagedObjectContext::ConcurrencyType::PrivateQueue)
        parent = parent->parentContext();
    // With no such ancestor (a null context, or a chain made only of private-queue contexts),
    // transient is null. The constructor then inserts nothing and the record wraps nothing.
    KDManagedObjectContextPtr transient = parent ? NSTransientManagedObjectContext::create(parent) : nullptr;
    return std::make_shared<KDDatabaseObject>(nullptr, coreDataClass, transient);
}

KDDatabaseObject::~KDDatabaseObject() = default;

const KDEntityDescription &KDDatabaseObject::coreDataClassForPersistentObject()
{
    // Reached only when the base's own version is called, since subclasses declare their own
    // static of this name.
    qFatal("+[KDDatabaseObject coreDataClassForPersistentObject]: unrecognized selector sent to class");
}

QHash<QString, QString> KDDatabaseObject::propertyMappingDictionary()
{
    return {};
}

KDManagedObjectContextPtr KDDatabaseObject::managedObjectContext() const
{
    return m_coreDataObject ? m_coreDataObject->managedObjectContext() : nullptr;
}

QString KDDatabaseObject::objectId() const
{
    return m_coreDataObject ? m_coreDataObject->objectURI() : QString();
}

// Nothing happens for a record without an object: no log, no error.
void KDDatabaseObject::save()
{
    if (KDManagedObjectContextPtr context = managedObjectContext())
        context->saveNested();
}

void KDDatabaseObject::saveWithCompletion(SaveCompletion completion)
{
    if (KDManagedObjectContextPtr context = managedObjectContext()) {
        context->saveNested(std::move(completion));
        return;
    }
    // With no object, a non-null completion still runs, on the main queue and never inline,
    // carrying StoreClosed.
    if (completion) {
        const KDDatabaseError error(KDDatabaseError::StoreClosed, QStringLiteral("the record wraps no object"));
        MainQueue::async([completion, error] { completion(error); });
    }
}

KDDatabaseError KDDatabaseObject::saveAndWait()
{
    // Blocks until every level up to the file is written. Without an object, StoreClosed is
    // answered at once.
    if (KDManagedObjectContextPtr context = managedObjectContext())
        return context->saveNestedAndWait();
    return KDDatabaseError(KDDatabaseError::StoreClosed, QStringLiteral("the record wraps no object"));
}

void KDDatabaseObject::saveInBackgroundWithErrorHandler(std::function<void(const KDDatabaseError &)> errorHandler,
                                                        std::function<void()> completion)
{
    if (KDManagedObjectContextPtr context = managedObjectContext()) {
        context->saveInBackground(std::move(errorHandler), std::move(completion));
        return;
    }
    // Both callbacks are optional and run on the main queue in order: first the error handler with
    // StoreClosed, then the completion.
    MainQueue::async([errorHandler, completion] {
        if (errorHandler)
            errorHandler(KDDatabaseError(KDDatabaseError::StoreClosed, QStringLiteral("the record wraps no object")));
        if (completion)
            completion();
    });
}

void KDDatabaseObject::deleteEntity()
{
    // The record keeps holding the deleted object. The deletion reaches the file only with a later
    // save of that context.
    if (m_coreDataObject)
        m_coreDataObject->managedObjectContext()->deleteObject(*m_coreDataObject);
}

void KDDatabaseObject::performBlock(std::function<void()> block)
{
    // Without an object the block is dropped and never runs; performBlockAndWait likewise returns
    // without running it.
    if (KDManagedObjectContextPtr context = managedObjectContext())
        context->performBlock(std::move(block));
}

void KDDatabaseObject::performBlockAndWait(const std::function<void()> &block)
{
    if (KDManagedObjectContextPtr context = managedObjectContext())
        context->performBlockAndWait(block);
}

void KDDatabaseObject::performBlock(std::function<void()> block, std::function<void()> completion)
{
    KDManagedObjectContextPtr context = managedObjectContext();
    // With no context, neither the block nor the completion ever runs.
    if (!context)
        return;
    const KDObjectKey key = m_coreDataObject->objectKey();
    // The observer's id lives in a shared atomic because the lambda is built before
    // addObjectsDidChangeObserver returns that id. The id is stored in the atomic before the block
    // is queued below.
    auto observerId = std::make_shared<std::atomic<int>>(0);
    // The observer holds the context only weakly, so it does not keep the context alive; if the
    // context is gone, it skips the unregistering.
    std::weak_ptr<KDManagedObjectContext> weakContext = context;
    *observerId = context->addObjectsDidChangeObserver(
        [weakContext, key, completion, observerId](const std::unordered_set<KDObjectKey> &inserted,
                                                   const std::unordered_set<KDObjectKey> &updated,
                                                   const std::unordered_set<KDObjectKey> &) {
            // Notifications that neither insert nor update this object are ignored. The first one
            // that does unregisters the observer and posts the completion. If the block never
            // changes this object, the completion never runs and the observer stays registered.
            if (!inserted.count(key) && !updated.count(key))
                return;
            if (KDManagedObjectContextPtr strong = weakContext.lock())
                strong->removeObjectsDidChangeObserver(observerId->load());
            if (completion)
                MainQueue::async(completion);
        });
    // The block is queued only after the observer is in place, so a change the block makes cannot
    // be reported before there is anyone to hear it.
    context->performBlock(std::move(block));
}

bool KDDatabaseObject::isEqual(const KDDatabaseObject *other) const
{
    if (other == this)
        return true;
    if (!other)
        return false;
    // Equality is identity of the wrapped object pointer, so two distinct records that both wrap
    // nothing are unequal.
    return m_coreDataObject && m_coreDataObject == other->m_coreDataObject;
}

// --- Class operations

KDManagedObjectContextPtr KDDatabaseObject::currentContext()
{
    // Every class operation that takes no context goes through here, so it acts in the calling
    // thread's context.
    std::shared_ptr<KDPersistentStore> store = KDPersistentStore::defaultStore();
    if (!store) {
        ConsoleLog::log(QStringLiteral("Store: no store is open"));
        return nullptr;
    }
    return store->contextForCurrentThread();
}

KDManagedObjectPtr KDDatabaseObject::insertObject(const KDEntityDescription *entity, const KDManagedObjectContextPtr &context)
{
    // A null entity or context answers null instead of inserting.
    if (!entity || !context)
        return nullptr;
    return context->insertNewObject(*entity);
}

KDDatabaseObject::Ptr KDDatabaseObject::createEntityOfClass(const KDEntityDescription &coreDataClass)
{
    return createEntityOfClass(coreDataClass, currentContext());
}

KDDatabaseObject::Ptr KDDatabaseObject::createEntityOfClass(const KDEntityDescription &coreDataClass,
                                                            const KDManagedObjectContextPtr &context)
{
    KDManagedObjectPtr object = insertObject(&coreDataClass, context);
    // A failed insert answers a null record, not one that wraps nothing.
    return object ? std::make_shared<KDDatabaseObject>(object, &coreDataClass, nullptr) : nullptr;
}

KDDatabaseObject::Ptr KDDatabaseObject::databaseObjectWithCoreDataObject(const KDManagedObjectPtr &object)
{
    // The record's class is taken from the object's own entity, whatever record class the caller
    // expects.
    return object ? std::make_shared<KDDatabaseObject>(object, &object->entity(), nullptr) : nullptr;
}

QList<KDDatabaseObject::Ptr> KDDatabaseObject::managedObjectsWithCoreDataObjects(const QList<KDManagedObjectPtr> &objects,
                                                                                 const KDEntityDescription *coreDataClass)
{
    QList<Ptr> records;
    records.reserve(objects.size());
    for (const KDManagedObjectPtr &object : objects)
        records.append(std::make_shared<KDDatabaseObject>(object, coreDataClass ? coreDataClass : &object->entity(), nullptr));
    return records;
}

QList<KDDatabaseObject::Ptr> KDDatabaseObject::findAllWithClass(const KDEntityDescription &coreDataClass)
{
    // The record class is built on the spot with the base's name and an empty mapping, so no names
    // are translated and any warning names KDDatabaseObject.
    const KDRecordClass recordClass{QString::fromLatin1(kClassName), &coreDataClass, {}};
    return managedObjectsWithCoreDataObjects(fetchObjects(recordClass, std::nullopt), &coreDataClass);
}

QList<KDDatabaseObject::Ptr> KDDatabaseObject::findAllOfClassSortedByAttribute(const KDRecordClass &recordClass,
                                                                               const QString &attribute, bool ascending)
{
    return managedObjectsWithCoreDataObjects(fetchObjects(recordClass, std::nullopt, attribute, ascending), recordClass.entity);
}

QList<KDDatabaseObject::Ptr> KDDatabaseObject::findAllOfClassByPredicate(const KDRecordClass &recordClass,
                                                                         const KDPredicate &predicate)
{
    return managedObjectsWithCoreDataObjects(fetchObjects(recordClass, predicate), recordClass.entity);
}

QList<KDDatabaseObject::Ptr> KDDatabaseObject::findAllOfClassByAttribute(const KDRecordClass &recordClass,
                                                                         const QString &attribute, const QVariant &value)
{
    // The attribute name is translated before the equality predicate is built; fetchObjects then
    // also passes the predicate through the mapping.
    const KDPredicate predicate = KDPredicate::comparison(coreDataAttributeFromAttribute(attribute, recordClass),
                                                          KDPredicate::Operator::Equal, value);
    return managedObjectsWithCoreDataObjects(fetchObjects(recordClass, predicate), recordClass.entity);
}

QString KDDatabaseObject::coreDataAttributeFromAttribute(const QString &attribute, const KDRecordClass &recordClass)
{
    const KDEntityDescription *entity = requireEntity(recordClass);
    // Entity names are checked first, and a relationship name also counts as known. For example,
    // with the mapping {"start_date" -> "startDate"}, "startDate" is not on the entity, so the
    // loop finds the entry whose value is "startDate" and answers "start_date". When several keys
    // share a value, the first one in hash order wins.
    if (entity->hasAttribute(attribute) || entity->relationship(attribute))
        return attribute;
    for (auto it = recordClass.mapping.constBegin(); it != recordClass.mapping.constEnd(); ++it) {
        if (it.value() == attribute)
            return it.key();
    }
    ConsoleLog::log(QStringLiteral("Warning: %1 > Core data class %2 may not support searching by %3.")
                        .arg(recordClass.name, entity->name(), attribute));
    ConsoleLog::log(QStringLiteral("Did you forget to add the attribute %1 to the method propertyMappingDictionary: ?").arg(attribute));
    return attribute;
}

KDPredicate KDDatabaseObject::predicateByReplacingPropertiesInDictionary(const QHash<QString, QString> &mapping,
                                                                         const KDPredicate &predicate)
{
    // Inverts the mapping and skips entries that map a name to itself. For example, {"start_date"
    // -> "startDate"} gives renames {"startDate" -> "start_date"}. When two attributes map to one
    // property, the later insert replaces the earlier.
    QHash<QString, QString> renames; // record property name -> entity attribute name
    for (auto it = mapping.constBegin(); it != mapping.constEnd(); ++it) {
        if (it.key() != it.value())
            renames.insert(it.value(), it.key());
    }
    return predicate.predicateByRenamingKeys(renames);
}

const KDEntityDescription *KDDatabaseObject::requireEntity(const KDRecordClass &recordClass)
{
    // The message names the record class, so a class without an entity is identified by name when
    // the program stops.
    if (!recordClass.entity)
        qFatal("+[%s coreDataClassForPersistentObject]: unrecognized selector sent to class", qPrintable(recordClass.name));
    return recordClass.entity;
}

QList<KDManagedObjectPtr> KDDatabaseObject::fetchObjects(const KDRecordClass &recordClass,
                                                         const std::optional<KDPredicate> &predicate,
                                                         const QString &sortProperty, bool ascending)
{
    // requireEntity runs before the context check, so a record class without an entity stops the
    // program even when no store is open.
    const KDEntityDescription *entity = requireEntity(recordClass);
    KDManagedObjectContextPtr context = currentContext();
    if (!context)
        return {};
    KDFetchRequest request;
    request.entity = entity;
    if (predicate)
        request.predicate = predicateByReplacingPropertiesInDictionary(recordClass.mapping, *predicate);
    // An empty sort property leaves the request unsorted. Otherwise the name is translated the
    // same way as a queried attribute.
    if (!sortProperty.isEmpty()) {
        request.sortAttribute = coreDataAttributeFromAttribute(sortProperty, recordClass);
        request.ascending = ascending;
    }
    QList<KDManagedObjectPtr> objects;
    context->executeFetchRequest(request, &objects); // a failure is logged and answers nothing
    return objects;
}

KDManagedObjectPtr KDDatabaseObject::objectForObjectId(const QString &objectId, const KDEntityDescription *entity)
{
    std::shared_ptr<KDPersistentStore> store = KDPersistentStore::defaultStore();
    if (!store)
        return nullptr;
    const std::optional<KDObjectKey> key = store->objectKeyForURI(objectId);
    // An id that does not resolve to a key is refused. When an entity is given, a key of another
    // entity is refused too, compared by entity index; a null entity accepts any key.
    if (!key || (entity && key->entity != entity->index()))
        return nullptr;
    KDManagedObjectContextPtr context = store->contextForCurrentThread();
    // The object is looked up in the calling thread's context, so the object answered belongs to
    // that context.
    return context ? context->existingObjectWithKey(*key) : nullptr;
}

QVariant KDDatabaseObject::attributeValue(const QString &attribute) const
{
    return m_coreDataObject ? m_coreDataObject->valueForKey(attribute) : QVariant();
}

void KDDatabaseObject::setAttributeValue(const QString &attribute, const QVariant &value)
{
    // A write to a record that wraps nothing is dropped without a log.
    if (m_coreDataObject)
        m_coreDataObject->setValueForKey(attribute, value);
}
