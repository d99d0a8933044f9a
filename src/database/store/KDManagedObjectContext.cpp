/*
 * Keeps the pending changes of a chain of contexts (a child, its parents and a root) and lays them
 * over the store file for reads, fetches and saves. Each context holds its changes per entity
 * under m_mutex; a read walks from this context toward the root and falls back to the file row.
 * Saving a child moves its changes one level up, and saving the root writes them to the store on
 * the root's serial queue. Blocks run on the main queue, on the root's queue or on shared workers,
 * and change notifications gathered by noteChange are delivered by processPendingChanges after
 * each block and save. When locks are paired, the child's is taken before its parent's.
 */
#include "database/store/KDManagedObjectContext.h"

#include "database/predicate/KDBoundPredicate.h"
#include "database/store/KDPersistentStore.h"
#include "database/store/KDStoreRow.h"
#include "database/store/KDStoreValue.h"
#include "database/store/NSTransientManagedObjectContext.h"
#include "platform/ConsoleLog.h"
#include "platform/MainQueue.h"
#include "platform/OperationQueue.h"
#include "platform/SerialQueue.h"

#include <algorithm>
#include <shared_mutex>

// runBlock sets this to the context whose block is running on this thread and puts the previous
// value back afterwards, so blocks nested across contexts restore the outer one.
thread_local KDManagedObjectContext *t_performingContext = nullptr;

namespace {

// The worker threads on which private contexts run their blocks. Kept for the life of the process
// (never destroyed, so that a context released on a worker never waits for its own thread).
OperationQueue &privateQueueWorkers()
{
    // One pool is shared by every private context; a context holds a worker only while
    // drainPrivate empties its queue.
    static OperationQueue *workers = new OperationQueue(4, QStringLiteral("store contexts"));
    return *workers;
}

QString quotedColumn(const QString &name)
{
    QString escaped = name;
    // Embedded quotes are doubled so that the name stays one SQL identifier: a"b becomes "a""b".
    escaped.replace(QLatin1Char('"'), QLatin1String("\"\""));
    return QLatin1Char('"') + escaped + QLatin1Char('"');
}

void deliverOnMain(const KDManagedObjectContext::SaveCompletion &completion, const KDDatabaseError &error)
{
    // The failure is logged on the calling thread; the completion, if one is given, then runs
    // later on the main queue with its own copy of the error.
    if (!error.ok())
        ConsoleLog::log(QStringLiteral("Store: save failed: %1").arg(error.message()));
    if (completion)
        MainQueue::async([completion, error] { completion(error); });
}

KDDatabaseError storeClosed()
{
    return KDDatabaseError(KDDatabaseError::StoreClosed, QStringLiteral("the store is closed"));
}

} // namespace

KDManagedObjectContext::KDManagedObjectContext(ConcurrencyType type, KDManagedObjectContextPtr parent,
                                               std::weak_ptr<KDPersistentStore> store, quint64 storeId)
    : m_type(type)
    , m_parent(std::move(parent))
    , m_store(std::move(store))
    , m_storeId(storeId)
{
    // A child copies its parent's UUID so that the whole chain shares one store UUID; a root whose
    // store is already gone gets none.
    if (m_parent)
        m_storeUUID = m_parent->m_storeUUID;
    else if (std::shared_ptr<KDPersistentStore> owner = m_store.lock())
        m_storeUUID = owner->storeUUID();
}

KDManagedObjectContext::~KDManagedObjectContext() = default;

std::shared_ptr<KDManagedObjectContext> KDManagedObjectContext::makeRoot(std::weak_ptr<KDPersistentStore> store,
                                                                         quint64 storeId, KDPersistentStore *owner,
                                                                         SerialQueue *queue)
{
    // A root has no parent; m_owner and m_rootQueue are the raw pointers that save and
    // performBlock read, and detachFromStore clears them.
    std::shared_ptr<KDManagedObjectContext> root(new KDManagedObjectContext(ConcurrencyType::Root, nullptr, std::move(store), storeId));
    root->m_owner = owner;
    root->m_rootQueue = queue;
    return root;
}

std::shared_ptr<KDManagedObjectContext> KDManagedObjectContext::makeChild(ConcurrencyType type, KDManagedObjectContextPtr parent,
                                                                          bool transient)
{
    // The concurrency type is not passed on for transient contexts;
    // NSTransientManagedObjectContext builds them from the parent alone.
    if (transient)
        return NSTransientManagedObjectContext::create(parent);
    // A child shares its parent's weak store handle and store id, so it sees a closed store
    // exactly when its parent does.
    return std::shared_ptr<KDManagedObjectContext>(
        new KDManagedObjectContext(type, parent, parent->m_store, parent->m_storeId));
}

void KDManagedObjectContext::detachFromStore()
{
    // After this, save on the root answers StoreClosed and performBlock drops root blocks, because
    // both read these pointers under the same mutex.
    std::lock_guard<std::mutex> lock(m_mutex);
    m_owner = nullptr;
    m_rootQueue = nullptr;
}

// --- Objects

KDManagedObjectPtr KDManagedObjectContext::registeredObject(const KDEntityDescription &entity, qint64 key,
                                                            const std::shared_ptr<const KDStoreRow> &snapshot)
{
    // Called with m_mutex held.
    const KDObjectKey objectKey{entity.index(), key};
    // operator[] adds an empty weak slot for an unseen key; lock() then gives null for new and
    // expired slots alike, so a row has one object for as long as something holds it.
    std::weak_ptr<KDManagedObject> &slot = m_objects[objectKey];
    KDManagedObjectPtr object = slot.lock();
    if (!object) {
        object = std::make_shared<KDManagedObject>(shared_from_this(), entity, key);
        slot = object;
    }
    // A snapshot replaces the held one when none is held, when the held one is superseded, or when
    // the new one is current. Example: holding current S1 and offered a superseded S0, the object
    // keeps S1.
    if (snapshot && (!object->m_snapshot || object->m_snapshot->superseded.load() || !snapshot->superseded.load()))
        object->m_snapshot = snapshot;
    // Expired slots are swept only once the map outgrows the threshold, which then becomes twice
    // the surviving count, but at least 1024: 3000 live entries put the next sweep at 6001.
    if (m_objects.size() > m_sweepThreshold) {
        for (auto it = m_objects.begin(); it != m_objects.end();) {
            if (it->second.expired())
                it = m_objects.erase(it);
            else
                ++it;
        }
        m_sweepThreshold = std::max<size_t>(1024, m_objects.size() * 2);
    }
    return object;
}

KDManagedObjectPtr KDManagedObjectContext::insertNewObject(const KDEntityDescription &entity)
{
    std::shared_ptr<KDPersistentStore> store = m_store.lock();
    // A root context takes no inserts; the key is reserved in the store before any context lock is
    // taken.
    if (!store || m_type == ConcurrencyType::Root)
        return nullptr;
    const qint64 key = store->allocateKey(entity.index());
    // A non-positive key means the store could not reserve one.
    if (key <= 0)
        return nullptr; // no key could be reserved in the file (logged)
    KDManagedObjectPtr object;
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        // Each change is stamped with a new generation; commitToStore compares it with the
        // generation it wrote to tell whether the change was made again meanwhile.
        changesFor(entity.index(), entity.attributeCount()).insert(key, ++m_generation);
        // No snapshot: reads of the new object are answered by its pending insert.
        object = registeredObject(entity, key, nullptr);
    }
    // The notification is recorded after m_mutex is released; noteChange takes only
    // m_observerMutex.
    noteChange({entity.index(), key}, ChangeKind::Insert);
    return object;
}

KDManagedObjectPtr KDManagedObjectContext::objectWithKey(const KDObjectKey &key)
{
    std::shared_ptr<KDPersistentStore> store = m_store.lock();
    // No existence check: any key inside the schema's entity range gives a registered object, and
    // reads of a row that does not exist answer nil.
    if (!store || key.entity < 0 || key.entity >= store->schema().entities().size())
        return nullptr;
    std::lock_guard<std::mutex> lock(m_mutex);
    return registeredObject(store->schema().entity(key.entity), key.key, nullptr);
}

KDManagedObjectPtr KDManagedObjectContext::existingObjectWithKey(const KDObjectKey &key)
{
    std::shared_ptr<KDPersistentStore> store = m_store.lock();
    if (!store || !key.isValid() || key.entity >= store->schema().entities().size())
        return nullptr;
    const KDEntityDescription &entity = store->schema().entity(key.entity);
    // The nearest context that knows the object decides; otherwise the file does.
    enum class State { Unknown, Exists, Gone } state = State::Unknown;
    // The walk runs from this context toward the root and stops at the first context holding a
    // change for the key; an update ends it with the state still Unknown, so the file decides.
    for (const KDManagedObjectContext *context = this; context && state == State::Unknown;
         context = context->m_parent.get()) {
        std::lock_guard<std::mutex> lock(context->m_mutex);
        auto entityIt = context->m_pending.find(key.entity);
        if (entityIt == context->m_pending.end())
            continue;
        const Change *change = entityIt->second.find(key.key);
        if (!change)
            continue;
        // A pending deletion means gone and a pending insert means present without reading the
        // file, so row stays null in that case.
        if (change->kind == ChangeKind::Delete)
            state = State::Gone;
        else if (change->kind == ChangeKind::Insert)
            state = State::Exists;
        else
            break; // an update of a stored row: the file decides
    }
    if (state == State::Gone)
        return nullptr;
    std::shared_ptr<const KDStoreRow> row;
    if (state != State::Exists) {
        store->loadRow(entity, key.key, &row); // a row that cannot be read counts as missing (logged)
        if (!row->exists)
            return nullptr;
    }
    std::lock_guard<std::mutex> lock(m_mutex);
    // When existence came from a pending insert, row is null and registeredObject leaves the
    // object's snapshot as it was.
    return registeredObject(entity, key.key, row);
}

void KDManagedObjectContext::deleteObject(const KDManagedObject &object)
{
    // An object registered in another context is ignored without an error.
    if (object.m_context.get() != this)
        return;
    const KDObjectKey key = object.objectKey();
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        // The deletion is recorded in this context only; parents see it after a save pushes it up.
        changesFor(key.entity, object.entity().attributeCount()).remove(key.key, ++m_generation);
    }
    noteChange(key, ChangeKind::Delete);
}

bool KDManagedObjectContext::isDeleted(const KDObjectKey &key) const
{
    // The nearest context that holds any change for the key decides: a deletion answers true, and
    // an insert or an update answers false without looking further.
    for (const KDManagedObjectContext *context = this; context; context = context->m_parent.get()) {
        std::lock_guard<std::mutex> lock(context->m_mutex);
        auto entityIt = context->m_pending.find(key.entity);
        if (entityIt == context->m_pending.end())
            continue;
        if (const Change *change = entityIt->second.find(key.key))
            return change->kind == ChangeKind::Delete;
    }
    return false;
}

bool KDManagedObjectContext::hasChanges() const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    // Entities whose changes have been taken or erased can leave empty entries behind, so each
    // entry is checked rather than the map's size.
    for (const auto &entry : m_pending) {
        if (!entry.second.empty())
            return true;
    }
    return false;
}

// --- Values

bool KDManagedObjectContext::pendingValue(const KDObjectKey &key, int attribute, QVariant *value) const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    auto entityIt = m_pending.find(key.entity);
    if (entityIt == m_pending.end())
        return false;
    const Change *change = entityIt->second.find(key.key);
    // A pending deletion answers nothing here, so the walk in readStoredValue reaches the parents
    // and the file and the object still reads its old values.
    if (!change || change->kind == ChangeKind::Delete)
        return false; // a deleted object still reads what lies below
    // An insert answers for every attribute, nil included, which ends the walk; an update answers
    // only for the attributes its mask marks.
    if (change->kind == ChangeKind::Insert || change->mask[size_t(attribute)]) {
        *value = change->values[size_t(attribute)];
        return true;
    }
    return false;
}

std::shared_ptr<const KDStoreRow> KDManagedObjectContext::snapshotFor(const KDManagedObject &object)
{
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        // A snapshot is reused until it is marked superseded; then the row is loaded again from
        // the store.
        if (object.m_snapshot && !object.m_snapshot->superseded.load())
            return object.m_snapshot;
    }
    std::shared_ptr<KDPersistentStore> store = m_store.lock();
    if (!store)
        return nullptr;
    std::shared_ptr<const KDStoreRow> row;
    // The row is read with no lock held so that a file read does not hold up other users of the
    // context; m_snapshot is then written under m_mutex, which guards it.
    store->loadRow(object.entity(), object.m_key, &row); // a row that cannot be read reads nil (logged)
    std::lock_guard<std::mutex> lock(m_mutex);
    const_cast<KDManagedObject &>(object).m_snapshot = row;
    return row;
}

QVariant KDManagedObjectContext::readStoredValue(const KDManagedObject &object, int attribute)
{
    // An attribute index outside the entity reads nil.
    if (attribute < 0 || attribute >= object.entity().attributeCount())
        return {};
    const KDObjectKey key = object.objectKey();
    QVariant value;
    // The nearest context that has a value wins. Example: the child updated attribute 2 of an
    // object that the parent inserted, so attribute 2 comes from the child and every other
    // attribute from the parent's insert.
    for (const KDManagedObjectContext *context = this; context; context = context->m_parent.get()) {
        if (context->pendingValue(key, attribute, &value))
            return value;
    }
    // The file's row is read only when no context in the chain answered for this attribute.
    std::shared_ptr<const KDStoreRow> row = snapshotFor(object);
    if (!row || !row->exists)
        return {};
    return row->values[size_t(attribute)];
}

void KDManagedObjectContext::writeStoredValue(const KDManagedObject &object, int attribute, const QVariant &stored)
{
    if (attribute < 0 || attribute >= object.entity().attributeCount())
        return;
    const KDObjectKey key = object.objectKey();
    ChangeKind noted = ChangeKind::Update;
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        // setValue refuses a deleted object; noted comes back as Insert when the object's change
        // is still an insert, so observers see the insert and not an update.
        if (!changesFor(key.entity, object.entity().attributeCount()).setValue(key.key, attribute, stored, ++m_generation, &noted))
            return; // a deleted object takes no more changes
    }
    noteChange(key, noted == ChangeKind::Insert ? ChangeKind::Insert : ChangeKind::Update);
}

// --- Saving

KDPendingChanges &KDManagedObjectContext::changesFor(int entity, int attributeCount)
{
    // try_emplace builds the entity's change set with its attribute count only the first time;
    // later calls return the existing set.
    return m_pending.try_emplace(entity, attributeCount).first->second;
}

// Used by save for non-root contexts, which always have a parent.
KDDatabaseError KDManagedObjectContext::pushToParent()
{
    std::shared_ptr<KDPersistentStore> store = m_store.lock();
    if (!store)
        return storeClosed();
    // Child, then parent: the same order as every other lock pair, and a reader never finds the
    // changes in neither.
    std::lock_guard<std::mutex> childLock(m_mutex);
    std::lock_guard<std::mutex> parentLock(m_parent->m_mutex);
    // takeAll empties the child's set; each change is merged with a generation from the parent's
    // counter, since the parent's commit compares generations from its own counter.
    for (auto &[entity, changes] : m_pending) {
        if (changes.empty())
            continue;
        KDPendingChanges &parentChanges =
            m_parent->changesFor(entity, store->schema().entity(entity).attributeCount());
        for (auto &[key, change] : changes.takeAll())
            parentChanges.merge(key, std::move(change), ++m_parent->m_generation);
    }
    return KDDatabaseError();
}

KDDatabaseError KDManagedObjectContext::commitToStore(KDPersistentStore *store)
{
    // Runs on the root queue. The changes stay visible here while they are written; those changed
    // again meanwhile (a newer generation) stay pending afterwards.
    std::vector<std::pair<KDPersistentStore::WriteOp, quint64>> pending;
    {
        // The changes are copied and marked in flight under the lock; the write itself happens
        // after the lock is released, so reads and new changes go on meanwhile.
        std::lock_guard<std::mutex> lock(m_mutex);
        for (auto &[entity, changes] : m_pending) {
            const size_t first = pending.size();
            for (const auto &[key, change] : changes.changes()) {
                KDPersistentStore::WriteOp op;
                op.key = {entity, key};
                op.kind = change.kind == ChangeKind::Insert ? KDPersistentStore::WriteOp::Insert
                          : change.kind == ChangeKind::Update ? KDPersistentStore::WriteOp::Update
                                                              : KDPersistentStore::WriteOp::Delete;
                op.values = change.values;
                op.mask = change.mask;
                pending.emplace_back(std::move(op), change.generation);
            }
            for (size_t i = first; i < pending.size(); ++i)
                changes.setInFlight(pending[i].first.key.key, true);
        }
    }
    if (pending.empty())
        return KDDatabaseError();
    // Ops are written ordered by entity, then key; refusal indexes refer to positions in this
    // sorted order.
    std::sort(pending.begin(), pending.end(), [](const auto &a, const auto &b) {
        return a.first.key.entity != b.first.key.entity ? a.first.key.entity < b.first.key.entity
                                                        : a.first.key.key < b.first.key.key;
    });
    std::vector<KDPersistentStore::WriteOp> ops;
    std::vector<quint64> generations;
    ops.reserve(pending.size());
    generations.reserve(pending.size());
    // ops and generations stay parallel: generations[i] is the generation that ops[i] was copied
    // at.
    for (auto &entry : pending) {
        ops.push_back(std::move(entry.first));
        generations.push_back(entry.second);
    }
    std::vector<KDPersistentStore::Refusal> refused;
    // error reports a failure of the whole write; refused lists single ops the store turned down
    // while the rest were written.
    const KDDatabaseError error = store->write(ops, &refused);
    // Refused changes are set aside (kept in a file beside the store) rather than left pending:
    // they would fail every later save.
    store->setAside(ops, refused);
    // wasRefused marks refused ops by their position in ops.
    std::vector<char> wasRefused(ops.size(), 0);
    for (const KDPersistentStore::Refusal &refusal : refused)
        wasRefused[refusal.op] = 1;

    {
        // Fetches read the file and then the pending changes under the shared side of this gate, so
        // none sees the written rows leave the pending changes between its two reads.
        std::unique_lock<std::shared_mutex> gate(store->commitGate());
        std::lock_guard<std::mutex> lock(m_mutex);
        // Only a successful write reports keys to the store, and only those of ops that were not
        // refused.
        if (error.ok()) {
            std::vector<KDObjectKey> keys;
            keys.reserve(ops.size());
            for (size_t i = 0; i < ops.size(); ++i) {
                if (!wasRefused[i])
                    keys.push_back(ops[i].key);
            }
            store->didCommit(keys);
        }
        for (size_t i = 0; i < ops.size(); ++i) {
            // Every op's entity came from m_pending, so its entry exists for at().
            KDPendingChanges &changes = m_pending.at(ops[i].key.entity);
            const Change *change = changes.find(ops[i].key.key);
            if (!change)
                continue;
            changes.setInFlight(ops[i].key.key, false);
            // After a failed write every change is left pending and only its in-flight mark is
            // cleared, so the next save tries all of them again.
            if (!error.ok())
                continue;
            // A change made again while this one was written stays pending (a refused one is then
            // tried again, with its newer values, by the next save).
            if (change->generation == generations[i])
                changes.erase(ops[i].key.key);
            else if (change->kind == ChangeKind::Insert && !wasRefused[i])
                changes.turnIntoUpdate(ops[i].key.key); // changed while being written: the row exists now
        }
    }
    // With a failed write, or a successful one that had no refusals, the caller gets that result
    // unchanged.
    if (!error.ok() || refused.empty())
        return error;
    QStringList objectIds;
    QStringList reasons;
    bool onlyMissingRows = true;
    for (const KDPersistentStore::Refusal &refusal : refused) {
        objectIds << store->uriForObjectKey(ops[refusal.op].key);
        reasons << refusal.reason;
        // NoSuchRow only when every refusal was for a missing row; two missing rows plus one other
        // refusal give Rejected.
        onlyMissingRows = onlyMissingRows && refusal.missingRow;
    }
    // Reasons are deduplicated, while objectIds keep one entry per refused op.
    reasons.removeDuplicates();
    return KDDatabaseError(onlyMissingRows ? KDDatabaseError::NoSuchRow : KDDatabaseError::Rejected,
                           QStringLiteral("%1 change(s) set aside in \"%2\": %3")
                               .arg(QString::number(refused.size()), store->unsavedChangesPath(), reasons.join(QLatin1String("; "))),
                           objectIds);
}

KDDatabaseError KDManagedObjectContext::save()
{
    // Change notifications gathered so far are delivered before saving.
    processPendingChanges();
    // Saving a child only moves its changes one level up; nothing reaches the file until the root
    // is saved.
    if (m_type != ConcurrencyType::Root)
        return pushToParent();
    SerialQueue *queue = nullptr;
    KDPersistentStore *owner = nullptr;
    {
        // Both pointers are read under the lock because detachFromStore clears them under it.
        std::lock_guard<std::mutex> lock(m_mutex);
        queue = m_rootQueue;
        owner = m_owner;
    }
    if (!queue || !owner)
        return storeClosed();
    KDDatabaseError error;
    // The caller waits while commitToStore runs on the root's queue.
    queue->sync([&] { error = commitToStore(owner); });
    return error;
}

void KDManagedObjectContext::saveNested(SaveCompletion completion)
{
    // Closing is checked once up front; a store closed later shows up as StoreClosed from the save
    // of some level.
    if (!m_store.lock()) {
        deliverOnMain(completion, storeClosed());
        return;
    }
    auto self = shared_from_this();
    // Each level saves inside a block on its own queue and then starts the same for its parent, so
    // the completion runs once: after the root's save, or at the first failure.
    performBlock([self, completion] {
        KDDatabaseError error;
        // A context with no changes skips its own save but still hands on to its parent.
        if (self->hasChanges())
            error = self->save();
        if (!error.ok() || !self->m_parent) {
            deliverOnMain(completion, error);
            return;
        }
        // The completion travels up unchanged; deliverOnMain is reached by the root or by the
        // level that failed.
        self->m_parent->saveNested(completion);
    });
}

KDDatabaseError KDManagedObjectContext::saveNestedAndWait()
{
    // Each save runs on the calling thread, not on the context's queue; a non-root context without
    // changes is skipped, while the root is always saved.
    for (KDManagedObjectContext *context = this; context; context = context->m_parent.get()) {
        if (context->m_type != ConcurrencyType::Root && !context->hasChanges())
            continue;
        const KDDatabaseError error = context->save();
        if (!error.ok()) {
            ConsoleLog::log(QStringLiteral("Store: save failed: %1").arg(error.message()));
            return error;
        }
    }
    return KDDatabaseError();
}

void KDManagedObjectContext::saveInBackground(std::function<void(const KDDatabaseError &)> errorHandler,
                                              std::function<void()> completion)
{
    auto self = shared_from_this();
    // finish always runs on the main queue: errorHandler only on failure, completion in every
    // case.
    auto finish = [errorHandler, completion](const KDDatabaseError &error) {
        MainQueue::async([errorHandler, completion, error] {
            if (!error.ok() && errorHandler)
                errorHandler(error);
            if (completion)
                completion();
        });
    };
    performBlock([self, finish] {
        KDDatabaseError error;
        if (self->hasChanges())
            error = self->save();
        // Only one level is walked up: the root is saved after this context only when it is the
        // direct parent; otherwise finish reports the push into the parent.
        if (error.ok() && self->m_parent && self->m_parent->m_type == ConcurrencyType::Root) {
            self->m_parent->performBlock([root = self->m_parent, finish] { finish(root->save()); });
            return;
        }
        finish(error);
    });
}

// --- Fetching

KDManagedObjectContext::ChainView KDManagedObjectContext::viewThrough(const std::vector<KDPendingChanges *> &levels,
                                                                      qint64 key, int attributeCount)
{
    // levels run from nearest to farthest, and a null level means that context has no changes for
    // the entity. The first change found starts the view, and an insert or deletion there decides
    // it alone.
    ChainView view;
    for (const KDPendingChanges *level : levels) {
        const Change *change = level ? level->find(key) : nullptr;
        if (!change)
            continue;
        if (!view.changed) {
            view.changed = true;
            view.kind = change->kind;
            view.values = change->values;
            view.mask = change->mask;
            if (change->kind != ChangeKind::Update)
                return view; // an insert or a deletion decides
            continue;
        }
        // Farther contexts only fill in what the nearer updates left unset.
        if (change->kind == ChangeKind::Delete) {
            view.kind = ChangeKind::Delete;
            return view;
        }
        for (int i = 0; i < attributeCount; ++i) {
            // Example: the nearest update sets attribute 1 to 5 and a farther insert gives every
            // attribute; the view keeps 5 for attribute 1, takes the rest from the insert and
            // becomes an Insert.
            if (!view.mask[size_t(i)] && (change->kind == ChangeKind::Insert || change->mask[size_t(i)])) {
                view.values[size_t(i)] = change->values[size_t(i)];
                view.mask[size_t(i)] = 1;
            }
        }
        if (change->kind == ChangeKind::Insert) {
            view.kind = ChangeKind::Insert;
            return view;
        }
    }
    return view;
}

// --- Fetching
//
// A fetch reads the file's rows that match, then lays the pending changes of this context and its
// parents over them: a changed row is merged and tested again, a deleted one dropped, and rows the
// file did not match but the changes may make match (inserts, and rows whose changes set an
// attribute the predicate reads) are added. Only when some answer came from the changes is the
// whole answer sorted again.

// The request bound to its entity: the predicate and its SQL, and the sort.
struct KDManagedObjectContext::FetchPlan {
    const KDEntityDescription *entity = nullptr;
    // The entity's attribute count, the width of every value and mask vector a fetch handles.
    int attributeCount = 0;
    std::optional<KDBoundPredicate> predicate;
    // WHERE text for the store; its placeholders are filled from bindValues in order.
    QString whereSql;
    QVariantList bindValues;
    // -1 means no sort attribute: results keep creation (key) order.
    int sortAttribute = -1;
    QString orderSql;
    bool ascending = true;
};

// What a fetch has found so far.
struct KDManagedObjectContext::FetchState {
    struct Result {
        qint64 key;
        // merged says which holds the answer's values: values when true, otherwise the file row.
        std::shared_ptr<const KDStoreRow> row; // the file's row, when there is one
        std::vector<QVariant> values;          // merged values, when pending changes apply
        bool merged = false;
    };
    // Changed rows that the file's values did not match and whose new values alone do not decide.
    struct Undecided {
        qint64 key;
        ChainView view;
    };
    std::vector<KDPersistentStore::FetchedRow> fileRows;
    std::vector<Result> results;
    std::vector<Undecided> undecided;
    bool reorder = false; // some result came from pending changes: the file's order no longer holds
};

KDDatabaseError KDManagedObjectContext::executeFetchRequest(const KDFetchRequest &request, QList<KDManagedObjectPtr> *objects)
{
    // The list is cleared first, so every failure returns it empty.
    objects->clear();
    auto failed = [&](const KDDatabaseError &error) {
        ConsoleLog::log(QStringLiteral("Store: fetch of %1 failed: %2")
                            .arg(request.entity ? request.entity->name() : QStringLiteral("?"), error.message()));
        // The error returned carries only the code and message of the failure that was logged.
        return KDDatabaseError(error.code(), error.message());
    };
    std::shared_ptr<KDPersistentStore> store = m_store.lock();
    if (!store)
        return failed(storeClosed());
    FetchPlan plan;
    if (const KDDatabaseError planned = planFetch(request, &plan); !planned.ok())
        return failed(planned);

    FetchState state;
    {
        // The file is read first, then the pending changes of this context and its parents. A
        // commit takes written changes out of the root's pending ones only outside this gate, so the
        // two reads see one state.
        std::shared_lock<std::shared_mutex> gate(store->commitGate());
        // The store applies the WHERE and ORDER BY, and this order is kept unless a pending change
        // touched the answer.
        const KDDatabaseError read = store->selectRows(*plan.entity, plan.whereSql, plan.bindValues, plan.orderSql, &state.fileRows);
        if (!read.ok())
            return failed(read);
        applyPendingChanges(plan, &state);
        const KDDatabaseError loaded = decideUndecidedRows(*store, plan, &state);
        if (!loaded.ok())
            return failed(loaded);
    }
    if (state.reorder)
        sortResults(plan, &state);

    objects->reserve(qsizetype(state.results.size()));
    // Objects are registered after the gate is released, with each result's file row as the
    // snapshot; results from inserts carry none, so those objects keep whatever snapshot they
    // have.
    std::lock_guard<std::mutex> lock(m_mutex);
    for (const FetchState::Result &result : state.results)
        objects->append(registeredObject(*plan.entity, result.key, result.row));
    return KDDatabaseError();
}

KDDatabaseError KDManagedObjectContext::planFetch(const KDFetchRequest &request, FetchPlan *plan)
{
    // A request with no entity is reported as InvalidPredicate.
    if (!request.entity)
        return KDDatabaseError(KDDatabaseError::InvalidPredicate, QStringLiteral("no entity"));
    const KDEntityDescription &entity = *request.entity;
    plan->entity = &entity;
    plan->attributeCount = entity.attributeCount();
    plan->ascending = request.ascending;
    if (request.predicate) {
        const KDDatabaseError bound = KDBoundPredicate::bind(*request.predicate, entity, &plan->predicate);
        if (!bound.ok())
            return KDDatabaseError(bound.code(), QStringLiteral("\"%1\": %2").arg(request.predicate->format(), bound.message()));
        plan->whereSql = plan->predicate->sql(&plan->bindValues);
    }
    if (!request.sortAttribute.isEmpty()) {
        plan->sortAttribute = entity.indexOfAttribute(request.sortAttribute);
        if (plan->sortAttribute < 0)
            return KDDatabaseError(KDDatabaseError::InvalidPredicate,
                                   QStringLiteral("no attribute \"%1\" to sort by").arg(request.sortAttribute));
        // The quoted column and direction become the ORDER BY; without a sort attribute orderSql
        // stays empty and the store's own order is used.
        plan->orderSql = quotedColumn(request.sortAttribute) + (request.ascending ? QStringLiteral(" ASC") : QStringLiteral(" DESC"));
    }
    return KDDatabaseError();
}

void KDManagedObjectContext::applyPendingChanges(const FetchPlan &plan, FetchState *state)
{
    // Locked child first, like every other pair of context locks.
    std::vector<std::unique_lock<std::mutex>> locks;
    std::vector<KDPendingChanges *> levels;
    bool anyPending = false;
    for (KDManagedObjectContext *context = this; context; context = context->m_parent.get()) {
        locks.emplace_back(context->m_mutex);
        auto it = context->m_pending.find(plan.entity->index());
        // A context with no changes for this entity adds a null level, so levels still line up
        // with the chain.
        KDPendingChanges *changes = it != context->m_pending.end() && !it->second.empty() ? &it->second : nullptr;
        levels.push_back(changes);
        anyPending = anyPending || changes;
    }

    state->results.reserve(state->fileRows.size());
    // With no pending changes anywhere in the chain, the file's rows are the answer in the file's
    // order.
    if (!anyPending) {
        for (KDPersistentStore::FetchedRow &fetched : state->fileRows)
            state->results.push_back({fetched.key, std::move(fetched.row), {}, false});
        return;
    }
    mergeIntoFileRows(levels, plan, state);
    addChangedCandidates(levels, plan, pendingCandidates(levels, plan), state);
}

std::vector<QVariant> KDManagedObjectContext::mergedValues(const std::vector<QVariant> &base, const ChainView &view,
                                                           int attributeCount)
{
    // The base values are copied; an insert replaces every attribute, an update only those its
    // mask marks.
    std::vector<QVariant> values = base;
    for (int i = 0; i < attributeCount; ++i) {
        if (view.kind == ChangeKind::Insert || view.mask[size_t(i)])
            values[size_t(i)] = view.values[size_t(i)];
    }
    return values;
}

void KDManagedObjectContext::mergeIntoFileRows(const std::vector<KDPendingChanges *> &levels, const FetchPlan &plan,
                                               FetchState *state)
{
    for (KDPersistentStore::FetchedRow &fetched : state->fileRows) {
        const ChainView view = viewThrough(levels, fetched.key, plan.attributeCount);
        // Rows no pending change touches keep their file values and place.
        if (!view.changed) {
            state->results.push_back({fetched.key, std::move(fetched.row), {}, false});
            continue;
        }
        // A row deleted in any context of the chain is dropped.
        if (view.kind == ChangeKind::Delete)
            continue;
        std::vector<QVariant> values = mergedValues(fetched.row->values, view, plan.attributeCount);
        // A changed row is tested again with its merged values, since the change may stop it from
        // matching.
        if (plan.predicate && !plan.predicate->evaluate(values))
            continue;
        state->reorder = true;
        state->results.push_back({fetched.key, std::move(fetched.row), std::move(values), true});
    }
}

std::unordered_set<qint64> KDManagedObjectContext::pendingCandidates(const std::vector<KDPendingChanges *> &levels,
                                                                     const FetchPlan &plan)
{
    // Rows the file's values did not match but pending changes may make match: inserted objects,
    // and stored rows whose pending changes set an attribute the predicate reads. Of these only the
    // ones that can pass an equality the predicate requires are looked at.
    std::unordered_set<qint64> candidates;
    const auto addInserts = [&] {
        for (const KDPendingChanges *level : levels) {
            if (level)
                candidates.insert(level->inserts().begin(), level->inserts().end());
        }
    };
    // With no predicate every stored row is already in the file's answer, so only inserted objects
    // can add to it.
    if (!plan.predicate) {
        addInserts();
        return candidates;
    }
    const KDBoundPredicate &predicate = *plan.predicate;
    const std::vector<int> attributes = predicate.attributes();
    for (KDPendingChanges *level : levels) {
        if (!level)
            continue;
        // Each level is asked for its index on every attribute the predicate reads; the lookups
        // below use its updated keys and byValue.
        for (int attribute : attributes)
            level->ensureIndex(attribute);
    }
    // updatesSetting visits, per level and per predicate attribute except `except`, the keys of
    // updates that set that attribute.
    auto updatesSetting = [&](int except, auto &&visit) {
        for (const KDPendingChanges *level : levels) {
            for (int attribute : attributes) {
                if (level && attribute != except)
                    visit(level->index(attribute)->updated);
            }
        }
    };
    // Without a required equality: every insert. With one (a == c): the changes that set a to c,
    // since an object whose a comes from the file matches only when another attribute that the
    // predicate reads was changed.
    size_t bestCost = 0;
    // The baseline cost counts every insert plus every update that sets an attribute the predicate
    // reads.
    updatesSetting(-1, [&](const auto &keys) { bestCost += keys.size(); });
    for (const KDPendingChanges *level : levels)
        bestCost += level ? level->inserts().size() : 0;
    std::optional<KDBoundPredicate::Equality> best;
    std::optional<KDPendingChanges::ValueKey> bestKey;
    for (const KDBoundPredicate::Equality &equality : predicate.requiredEqualities()) {
        const KDPendingChanges::ValueKey valueKey = KDPendingChanges::ValueKey::of(equality.value);
        size_t cost = 0;
        for (const KDPendingChanges *level : levels) {
            if (!level)
                continue;
            const auto &byValue = level->index(equality.attribute)->byValue;
            auto it = byValue.find(valueKey);
            cost += it == byValue.end() ? 0 : it->second.size();
        }
        updatesSetting(equality.attribute, [&](const auto &keys) { cost += keys.size(); });
        // An equality must be strictly cheaper than the best so far. Example: 500 inserts and 20
        // updates make the baseline 520; status == 3 with 12 keys setting it and 5 updates of
        // other attributes costs 17 and is chosen.
        if (cost < bestCost) {
            bestCost = cost;
            best = equality;
            bestKey = valueKey;
        }
    }
    if (best) {
        for (const KDPendingChanges *level : levels) {
            if (!level)
                continue;
            const auto &byValue = level->index(best->attribute)->byValue;
            auto it = byValue.find(*bestKey);
            if (it != byValue.end())
                candidates.insert(it->second.begin(), it->second.end());
        }
    } else {
        // Without a cheaper equality, every insert in the chain is a candidate.
        addInserts();
    }
    // Updates that set another attribute the predicate reads are always added, since an object
    // whose chosen attribute comes from the file may match through them.
    updatesSetting(best ? best->attribute : -1, [&](const auto &keys) { candidates.insert(keys.begin(), keys.end()); });
    return candidates;
}

void KDManagedObjectContext::addChangedCandidates(const std::vector<KDPendingChanges *> &levels, const FetchPlan &plan,
                                                  const std::unordered_set<qint64> &candidates, FetchState *state)
{
    // Only candidates not already in the file's answer are looked at; those were handled by
    // mergeIntoFileRows.
    if (candidates.empty())
        return;
    std::unordered_set<qint64> answered;
    answered.reserve(state->fileRows.size());
    for (const KDPersistentStore::FetchedRow &fetched : state->fileRows)
        answered.insert(fetched.key);
    for (qint64 key : candidates) {
        if (answered.count(key))
            continue;
        ChainView view = viewThrough(levels, key, plan.attributeCount);
        // Unchanged and deleted candidates add nothing.
        if (!view.changed || view.kind == ChangeKind::Delete)
            continue;
        if (view.kind == ChangeKind::Insert) {
            // An insert holds every value, so the predicate is decided from the view alone.
            if (plan.predicate && !plan.predicate->evaluate(view.values))
                continue;
            state->reorder = true;
            state->results.push_back({key, nullptr, std::move(view.values), true});
            continue;
        }
        // For an update, only its set attributes are known; a definite False drops the row without
        // a file read. Example: a == 1 AND b == 2 with the update setting a to 3 is False.
        // Otherwise the row waits for decideUndecidedRows.
        if (plan.predicate && plan.predicate->evaluateKnown(view.values, view.mask) == KDBoundPredicate::Truth::False)
            continue;
        state->undecided.push_back({key, std::move(view)});
    }
}

KDDatabaseError KDManagedObjectContext::decideUndecidedRows(KDPersistentStore &store, const FetchPlan &plan, FetchState *state)
{
    // Runs under the shared gate: one file read for each undecided row, where the first failed
    // read ends the whole fetch and a missing row is skipped.
    for (const FetchState::Undecided &entry : state->undecided) {
        std::shared_ptr<const KDStoreRow> row;
        const KDDatabaseError loaded = store.loadRow(*plan.entity, entry.key, &row);
        if (!loaded.ok())
            return loaded;
        if (!row->exists)
            continue;
        std::vector<QVariant> values = mergedValues(row->values, entry.view, plan.attributeCount);
        if (plan.predicate && !plan.predicate->evaluate(values))
            continue;
        state->reorder = true;
        state->results.push_back({entry.key, std::move(row), std::move(values), true});
    }
    return KDDatabaseError();
}

void KDManagedObjectContext::sortResults(const FetchPlan &plan, FetchState *state)
{
    std::vector<FetchState::Result> *results = &state->results;
    const int sortAttribute = plan.sortAttribute;
    // A result's sort value comes from its merged values when it has them, otherwise from its file
    // row.
    auto valueOf = [&](const FetchState::Result &result) -> QVariant {
        if (result.merged)
            return result.values[size_t(sortAttribute)];
        return result.row->values[size_t(sortAttribute)];
    };
    std::stable_sort(results->begin(), results->end(), [&](const FetchState::Result &a, const FetchState::Result &b) {
        if (sortAttribute >= 0) {
            const QVariant x = valueOf(a);
            const QVariant y = valueOf(b);
            const bool xNull = !x.isValid();
            const bool yNull = !y.isValid();
            int c = 0;
            // Nil sorts before every value, then the direction is applied: ascending gives nil, 1,
            // 5 and descending gives 5, 1, nil.
            if (xNull || yNull)
                c = xNull == yNull ? 0 : (xNull ? -1 : 1);
            else
                c = KDStoreValue::compare(x, y);
            if (!plan.ascending)
                c = -c;
            if (c != 0)
                return c < 0;
        }
        // Ties, and every pair when there is no sort attribute, fall back to key order;
        // stable_sort keeps equal keys as they came.
        return a.key < b.key;
    });
}

// --- Queue

void KDManagedObjectContext::runBlock(const std::function<void()> &block)
{
    // The previous value is restored after the block, so a block of one context waiting on
    // another's block leaves the outer context in place.
    KDManagedObjectContext *previous = t_performingContext;
    t_performingContext = this;
    block();
    t_performingContext = previous;
    // Notifications are delivered after each block, once the thread-local has been restored.
    processPendingChanges();
}

void KDManagedObjectContext::performBlock(std::function<void()> block)
{
    auto self = shared_from_this();
    switch (m_type) {
    case ConcurrencyType::MainQueue:
        // The captured self keeps the context alive until the block has run on the main queue.
        MainQueue::async([self, block = std::move(block)] { self->runBlock(block); });
        return;
    case ConcurrencyType::Root: {
        SerialQueue *queue = nullptr;
        {
            std::lock_guard<std::mutex> lock(m_mutex);
            queue = m_rootQueue;
        }
        // A closed root drops the block unrun and only logs it.
        if (queue)
            queue->async([self, block = std::move(block)] { self->runBlock(block); });
        else
            ConsoleLog::log(QStringLiteral("Store: the store is closed; a block of its root context was dropped"));
        return;
    }
    case ConcurrencyType::PrivateQueue:
        enqueuePrivate(std::move(block));
        return;
    }
}

void KDManagedObjectContext::performBlockAndWait(const std::function<void()> &block)
{
    switch (m_type) {
    case ConcurrencyType::MainQueue:
        // The block is captured by reference because the call waits for it to finish.
        MainQueue::sync([this, &block] { runBlock(block); });
        return;
    case ConcurrencyType::Root: {
        SerialQueue *queue = nullptr;
        {
            std::lock_guard<std::mutex> lock(m_mutex);
            queue = m_rootQueue;
        }
        if (queue)
            queue->sync([this, &block] { runBlock(block); });
        return;
    }
    case ConcurrencyType::PrivateQueue: {
        // Runs on the calling thread, never at the same time as the context's queued blocks.
        std::lock_guard<std::recursive_mutex> perform(m_performMutex);
        runBlock(block);
        return;
    }
    }
}

void KDManagedObjectContext::enqueuePrivate(std::function<void()> block)
{
    bool start = false;
    {
        std::lock_guard<std::mutex> lock(m_dispatchMutex);
        m_blocks.push_back(std::move(block));
        // m_draining allows one drain per context at a time, so its queued blocks run one at a
        // time in the order they were added.
        if (!m_draining) {
            m_draining = true;
            start = true;
        }
    }
    if (start) {
        auto self = shared_from_this();
        // The captured self keeps the context alive until its queue has been emptied.
        privateQueueWorkers().addOperationWithBlock([self] { self->drainPrivate(); });
    }
}

void KDManagedObjectContext::drainPrivate()
{
    for (;;) {
        std::function<void()> block;
        {
            std::lock_guard<std::mutex> lock(m_dispatchMutex);
            if (m_blocks.empty()) {
                // The flag is cleared under the same lock as the emptiness check, so a block added
                // afterwards is either taken by this loop or starts a new drain.
                m_draining = false;
                return;
            }
            block = std::move(m_blocks.front());
            m_blocks.pop_front();
        }
        // The perform lock is taken outside the dispatch mutex, so adding a block never waits for
        // a running one.
        std::lock_guard<std::recursive_mutex> perform(m_performMutex);
        runBlock(block);
    }
}

// --- Change notification

void KDManagedObjectContext::noteChange(const KDObjectKey &key, ChangeKind kind)
{
    std::lock_guard<std::mutex> lock(m_observerMutex);
    // Nothing is recorded while there are no observers, so changes made before the first observer
    // registers are not reported.
    if (m_observers.empty())
        return;
    switch (kind) {
    case ChangeKind::Insert:
        m_insertedSinceReport.insert(key);
        break;
    case ChangeKind::Update:
        // An update to an object inserted since the last report is reported as the insert only.
        if (!m_insertedSinceReport.count(key))
            m_updatedSinceReport.insert(key);
        break;
    case ChangeKind::Delete:
        // An object inserted and then deleted between two reports shows up only among the deleted.
        m_insertedSinceReport.erase(key);
        m_updatedSinceReport.erase(key);
        m_deletedSinceReport.insert(key);
        break;
    }
}

int KDManagedObjectContext::addObjectsDidChangeObserver(ChangeObserver observer)
{
    std::lock_guard<std::mutex> lock(m_observerMutex);
    const int id = m_nextObserverId++;
    // Observers are stored as shared pointers so that delivery can call a copy after the lock is
    // released, even if the observer is removed meanwhile.
    m_observers.emplace_back(id, std::make_shared<ChangeObserver>(std::move(observer)));
    return id;
}

void KDManagedObjectContext::removeObjectsDidChangeObserver(int id)
{
    std::lock_guard<std::mutex> lock(m_observerMutex);
    m_observers.erase(std::remove_if(m_observers.begin(), m_observers.end(),
                                     [id](const auto &entry) { return entry.first == id; }),
                      m_observers.end());
}

void KDManagedObjectContext::processPendingChanges()
{
    std::unordered_set<KDObjectKey> inserted, updated, deleted;
    std::vector<std::pair<int, std::shared_ptr<ChangeObserver>>> observers;
    {
        std::lock_guard<std::mutex> lock(m_observerMutex);
        if (m_observers.empty() || (m_insertedSinceReport.empty() && m_updatedSinceReport.empty() && m_deletedSinceReport.empty()))
            return;
        // Swapping empties the gathered sets, so each change is reported once.
        inserted.swap(m_insertedSinceReport);
        updated.swap(m_updatedSinceReport);
        deleted.swap(m_deletedSinceReport);
        observers = m_observers;
    }
    for (const auto &entry : observers) {
        bool stillRegistered = false;
        {
            // Registration is checked again before each call: an observer removed by an earlier
            // observer's call is skipped, and one added during delivery is not called this round.
            std::lock_guard<std::mutex> lock(m_observerMutex);
            for (const auto &current : m_observers)
                stillRegistered = stillRegistered || current.first == entry.first;
        }
        if (stillRegistered)
            (*entry.second)(inserted, updated, deleted);
    }
}
