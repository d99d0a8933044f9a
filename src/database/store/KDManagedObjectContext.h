#pragma once
// A context: a scratch pad of changes over the store, in a tree.
//
//   root context         writes the store file, on the store's own serial queue
//   main-thread context  child of the root; its queue is the main queue
//   private contexts     children of the main-thread context, one per background thread (made by
//                        KDPersistentStore::contextForCurrentThread) or made on request; their
//                        queue is a serial queue of their own on shared worker threads
//   transient contexts   private contexts that never save (NSTransientManagedObjectContext)
//
// Inserts, changes and deletions stay in the context that made them until it saves; a save pushes
// them one level up (the root writes them to the file in one transaction). Reads and fetches see
// the context's own pending changes, then its parents', then the file. A context hands out at most
// one KDManagedObject per row.
//
// Failures: a fetch and the saves answer a KDDatabaseError (StoreClosed once the store has gone,
// InvalidPredicate, ReadFailed, WriteFailed; a save the file partly refused, NoSuchRow or Rejected,
// see KDPersistentStore); a failure is also logged. Nothing else fails: reads of
// a row that cannot be read answer nil, and writes to a deleted object are ignored.
//
// Threads: every member may be called from any thread; the context guards its state itself. Work
// that must not interleave with the context's other work goes through `performBlock` /
// `performBlockAndWait`. Contexts are owned by shared pointers: a child owns its parent; objects
// own their context; the store owns its root and main-thread contexts.
#include "database/store/KDDatabaseError.h"
#include "database/store/KDFetchRequest.h"
#include "database/store/KDManagedObject.h"
#include "database/store/KDObjectKey.h"
#include "database/store/KDPendingChanges.h"

#include <QList>
#include <QSet>
#include <QString>
#include <QVariant>

#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <type_traits>
#include <unordered_map>
#include <unordered_set>
#include <vector>

class KDPersistentStore;
class SerialQueue;
class KDManagedObjectContext;
using KDManagedObjectContextPtr = std::shared_ptr<KDManagedObjectContext>;

class KDManagedObjectContext : public std::enable_shared_from_this<KDManagedObjectContext> {
public:
    enum class ConcurrencyType { Root, MainQueue, PrivateQueue };
    using SaveCompletion = std::function<void(const KDDatabaseError &error)>;
    using ChangeObserver = std::function<void(const std::unordered_set<KDObjectKey> &inserted,
                                              const std::unordered_set<KDObjectKey> &updated,
                                              const std::unordered_set<KDObjectKey> &deleted)>;

    virtual ~KDManagedObjectContext();

    ConcurrencyType concurrencyType() const { return m_type; }
    KDManagedObjectContextPtr parentContext() const { return m_parent; }
    // Null once the store is gone; then reads answer nil and saves fail.
    std::shared_ptr<KDPersistentStore> persistentStore() const { return m_store.lock(); }
    quint64 storeInstanceId() const { return m_storeId; }
    // The UUID of the store the context belongs to (kept after the store has gone).
    QString storeUUID() const { return m_storeUUID; }
    virtual bool isTransient() const { return false; }

    // --- Objects
    // A new object of the entity, inserted into this context with a permanent key; all values nil.
    // Null when the store is gone or no key can be reserved in the file (logged).
    KDManagedObjectPtr insertNewObject(const KDEntityDescription &entity);
    // The context's object for the key, without any existence test.
    KDManagedObjectPtr objectWithKey(const KDObjectKey &key);
    // The context's object for the key when the object exists for this context (inserted, or stored
    // and not deleted); null otherwise.
    KDManagedObjectPtr existingObjectWithKey(const KDObjectKey &key);
    // Deletes the object from this context; the deletion reaches the file with the saves.
    void deleteObject(const KDManagedObject &object);
    bool isDeleted(const KDObjectKey &key) const;
    virtual bool hasChanges() const;

    // --- Fetching
    // The objects that match, in the request's order, into `objects`; pending changes of this
    // context and of its parents are taken into account. The cost depends on the rows answered and
    // on the pending changes that touch the attributes the predicate reads, not on other pending
    // changes. On failure `objects` is empty (StoreClosed, InvalidPredicate, ReadFailed).
    KDDatabaseError executeFetchRequest(const KDFetchRequest &request, QList<KDManagedObjectPtr> *objects);

    // --- Saving
    // Pushes this context's changes into its parent, at once, on the calling thread (the root
    // context writes them to the file instead, on its queue, and waits). Nothing to do is success.
    virtual KDDatabaseError save();
    // The nested save: on this context's queue, and asynchronously, saves this context when it has
    // changes, then its parent on the parent's queue, and so on up to the root, which writes the
    // file. Returns at once. The completion (optional) runs on the main queue with the outcome of
    // the whole chain. A failure is also logged.
    void saveNested(SaveCompletion completion = {});
    // A completion written for an optional error would be handed a status that is always there.
    template <typename F, std::enable_if_t<std::is_invocable_v<F &, std::nullopt_t>, int> = 0>
    void saveNested(F)
    {
        static_assert(!sizeof(F), "a save completion receives a KDDatabaseError (test ok()), not an optional");
    }
    // The same chain, done before returning: every level up to the file. For callers whose next step
    // needs the data on disk. Must not be called on the store's root queue.
    KDDatabaseError saveNestedAndWait();
    // Saves this context on its queue; when the parent is the root, the root then writes the file.
    // Afterwards, on the main queue: the error handler with a failure (if any), then the completion.
    void saveInBackground(std::function<void(const KDDatabaseError &)> errorHandler, std::function<void()> completion);

    // --- Queue
    void performBlock(std::function<void()> block);
    void performBlockAndWait(const std::function<void()> &block);

    // --- Change notification ("objects did change")
    // Observers hear, after each block run through performBlock / performBlockAndWait and before a
    // save, which objects were inserted, updated or deleted since the previous report. Called on the
    // thread that processes the changes; an observer may remove itself.
    int addObjectsDidChangeObserver(ChangeObserver observer);
    void removeObjectsDidChangeObserver(int id);
    void processPendingChanges();

protected:
    KDManagedObjectContext(ConcurrencyType type, KDManagedObjectContextPtr parent, std::weak_ptr<KDPersistentStore> store,
                           quint64 storeId);

private:
    friend class KDManagedObject;
    friend class KDPersistentStore;
    friend class NSTransientManagedObjectContext;

    using ChangeKind = KDPendingChanges::Kind;
    using Change = KDPendingChanges::Change;
    // How one object looks through a chain of contexts: the nearest change decides; updates of
    // nearer contexts lie over what farther ones hold.
    struct ChainView {
        bool changed = false;         // some context of the chain has a change
        ChangeKind kind = ChangeKind::Update;
        std::vector<QVariant> values; // merged values; complete for Insert, masked ones for Update
        std::vector<char> mask;
    };

    static std::shared_ptr<KDManagedObjectContext> makeRoot(std::weak_ptr<KDPersistentStore> store, quint64 storeId,
                                                            KDPersistentStore *owner, SerialQueue *queue);
    static std::shared_ptr<KDManagedObjectContext> makeChild(ConcurrencyType type, KDManagedObjectContextPtr parent,
                                                             bool transient);

    QVariant readStoredValue(const KDManagedObject &object, int attribute);
    void writeStoredValue(const KDManagedObject &object, int attribute, const QVariant &stored);
    // Looks for the attribute in this context's pending changes. Answers true when the search ends
    // here (value set, or the object was inserted here).
    bool pendingValue(const KDObjectKey &key, int attribute, QVariant *value) const;
    // The pending changes of one entity in this context (made empty on first use). m_mutex held.
    KDPendingChanges &changesFor(int entity, int attributeCount);
    static ChainView viewThrough(const std::vector<KDPendingChanges *> &levels, qint64 key, int attributeCount);
    // The steps of executeFetchRequest.
    struct FetchPlan;
    struct FetchState;
    // Binds the predicate and the sort to the request's entity (InvalidPredicate).
    static KDDatabaseError planFetch(const KDFetchRequest &request, FetchPlan *plan);
    // Lays the pending changes of this context and its parents over the rows read from the file,
    // with every context of the chain locked (child first). The store's commit gate is held.
    void applyPendingChanges(const FetchPlan &plan, FetchState *state);
    static void mergeIntoFileRows(const std::vector<KDPendingChanges *> &levels, const FetchPlan &plan, FetchState *state);
    static std::unordered_set<qint64> pendingCandidates(const std::vector<KDPendingChanges *> &levels, const FetchPlan &plan);
    static void addChangedCandidates(const std::vector<KDPendingChanges *> &levels, const FetchPlan &plan,
                                     const std::unordered_set<qint64> &candidates, FetchState *state);
    // Reads the file's rows of the changed objects that the changes alone could not decide on
    // (ReadFailed). The commit gate is held, no context lock.
    static KDDatabaseError decideUndecidedRows(KDPersistentStore &store, const FetchPlan &plan, FetchState *state);
    static void sortResults(const FetchPlan &plan, FetchState *state);
    static std::vector<QVariant> mergedValues(const std::vector<QVariant> &base, const ChainView &view, int attributeCount);

    KDDatabaseError pushToParent();
    KDDatabaseError commitToStore(KDPersistentStore *store);
    void detachFromStore();

    void runBlock(const std::function<void()> &block);
    void enqueuePrivate(std::function<void()> block);
    void drainPrivate();
    std::shared_ptr<const KDStoreRow> snapshotFor(const KDManagedObject &object);
    KDManagedObjectPtr registeredObject(const KDEntityDescription &entity, qint64 key,
                                        const std::shared_ptr<const KDStoreRow> &snapshot);
    void noteChange(const KDObjectKey &key, ChangeKind kind);

    const ConcurrencyType m_type;
    const KDManagedObjectContextPtr m_parent;
    const std::weak_ptr<KDPersistentStore> m_store;
    const quint64 m_storeId;
    QString m_storeUUID;
    bool m_transient = false;

    mutable std::mutex m_mutex;
    std::map<int, KDPendingChanges> m_pending;                                  // guarded by m_mutex; by entity index
    std::unordered_map<KDObjectKey, std::weak_ptr<KDManagedObject>> m_objects; // guarded by m_mutex
    size_t m_sweepThreshold = 1024;                                             // guarded by m_mutex
    quint64 m_generation = 0;                                                   // guarded by m_mutex

    // Root only: the store that owns it and its queue; cleared when the store goes.
    KDPersistentStore *m_owner = nullptr;  // guarded by m_mutex
    SerialQueue *m_rootQueue = nullptr;    // guarded by m_mutex

    // Private queues: blocks waiting to run on the shared workers, one at a time.
    std::mutex m_dispatchMutex;
    std::deque<std::function<void()>> m_blocks; // guarded by m_dispatchMutex
    bool m_draining = false;                    // guarded by m_dispatchMutex
    std::recursive_mutex m_performMutex;        // held while a private context runs a block: one at a time

    // Change notification.
    std::mutex m_observerMutex;
    std::vector<std::pair<int, std::shared_ptr<ChangeObserver>>> m_observers; // guarded by m_observerMutex
    int m_nextObserverId = 1;                                                  // guarded by m_observerMutex
    std::unordered_set<KDObjectKey> m_insertedSinceReport;                     // guarded by m_observerMutex
    std::unordered_set<KDObjectKey> m_updatedSinceReport;                      // guarded by m_observerMutex
    std::unordered_set<KDObjectKey> m_deletedSinceReport;                      // guarded by m_observerMutex
};
