#pragma once
// The store: one SQLite file, brought up to the schema when it is opened, with its tree of contexts
// (see KDManagedObjectContext). Values reach SQL only as bound parameters.
//
// Opening never harms a file it cannot use: a file that cannot be opened or is not an SQLite
// database is left exactly as it was, and `open` answers the error (and logs a line).
// The file uses write-ahead logging, and every save is one transaction, so a process killed during
// a save leaves either the old or the new state. A save is reported done only once it is on the
// disk: commits are synced (synchronous=FULL), so a power loss does not take back a reported save.
//
// Object ids are URIs "x-kdstore://<store UUID>/<entity>/p<key>"; keys are handed out when objects
// are created and never reused, so an id is permanent from creation on and survives restarts.
// Several processes may use one file at once (the application and pulsory-measure): keys come from
// the file itself, each process reserving a range of them in a write transaction of its own
// (after the highest key the file holds or has ever handed out) before it hands one out, so no two
// processes hand out the same key.
//
// A save whose changes the file partly refuses does not fail whole: what can be written is, and a
// change that cannot be (an update of a row deleted meanwhile, an insert whose key another program
// took) is set aside: taken out of the pending changes, so that it does not fail every later save,
// appended as one JSON line to "<store file>.unsaved-changes.jsonl" beside the store (the record's
// objectId, its entity, the kind of change, the values, the reason and the time; readable by its
// owner only), and reported by the save (NoSuchRow or Rejected, with the records' objectIds). A
// failure of the whole transaction (the disk full, the file locked by another process for too long)
// writes nothing; its changes stay pending and go with the next save.
//
// Threads: every member may be called from any thread. SQLite is used through one connection per
// thread (never shared); the root context writes on the store's own serial queue. The store owns
// its root and main-thread contexts; `defaultStore` is the application's shared store on
// "heartrate-model.sqlite" in the data folder, and tests install their own with `setDefaultStore`
// (a "restart" is a new store on the same file).
//
// Failures: `open`, `openDefaultStore`, `selectRows`, `loadRow` and `write` answer a
// KDDatabaseError (see its codes); `allocateKey` answers 0 when no key can be reserved (logged);
// nothing else here fails.
#include "database/store/KDDatabaseError.h"
#include "database/store/KDManagedObjectContext.h"
#include "database/store/KDObjectKey.h"
#include "database/store/KDStoreRow.h"
#include "database/store/KDStoreSchema.h"
#include "platform/LifetimeGuard.h"

#include <QSqlDatabase>
#include <QSqlQuery>
#include <QString>
#include <QVariantList>

#include <atomic>
#include <deque>
#include <memory>
#include <mutex>
#include <shared_mutex>
#include <optional>
#include <unordered_map>
#include <unordered_set>
#include <vector>

class SerialQueue;

class KDPersistentStore : public std::enable_shared_from_this<KDPersistentStore> {
public:
    static const QString kStoreFileName; // "heartrate-model.sqlite"
    static const QString kUnsavedChangesSuffix; // ".unsaved-changes.jsonl"

    // How commits reach the disk. PowerLoss (the store's own): every commit is synced before it is
    // reported (synchronous=FULL). CrashOnly: a commit survives the process being killed but a
    // power loss may take back the last ones (synchronous=NORMAL); only for measuring what the
    // first costs.
    enum class Durability { PowerLoss, CrashOnly };

    // Opens (or creates) the store file and brings it up to the schema; `store` is set on success
    // and null on failure.
    static KDDatabaseError open(const QString &filePath, std::shared_ptr<KDPersistentStore> *store,
                                const KDStoreSchema &schema = KDStoreSchema::current(),
                                Durability durability = Durability::PowerLoss);
    // <data folder>/heartrate-model.sqlite
    static QString defaultStorePath();
    // The installed store, or the store on the default path, opened on first use. Null (with a log
    // line) when that file cannot be opened; a later call tries again.
    static std::shared_ptr<KDPersistentStore> defaultStore();
    // Opens the default store when none is open yet and answers the outcome, for the launch to say
    // why there is no store.
    static KDDatabaseError openDefaultStore();
    // Installs the shared store (null: the default file again on next use).
    static void setDefaultStore(std::shared_ptr<KDPersistentStore> store);

    ~KDPersistentStore();
    KDPersistentStore(const KDPersistentStore &) = delete;
    KDPersistentStore &operator=(const KDPersistentStore &) = delete;

    QString filePath() const { return m_filePath; }
    // Where changes the file refused are kept (see above).
    QString unsavedChangesPath() const { return m_filePath + kUnsavedChangesSuffix; }
    QString storeUUID() const { return m_uuid; }
    const KDStoreSchema &schema() const { return m_schema; }
    quint64 instanceId() const { return m_instanceId; }

    KDManagedObjectContextPtr rootContext() const { return m_root; }
    KDManagedObjectContextPtr mainContext() const { return m_main; }
    // On the main thread the main-thread context; on another thread that thread's own private
    // context (made on first request, kept while the thread lives); inside a block run by a
    // context's performBlock, that context.
    KDManagedObjectContextPtr contextForCurrentThread();
    // A new private context whose parent is the main-thread context.
    KDManagedObjectContextPtr newPrivateContext();
    // A new never-saving context whose parent is the main-thread context.
    KDManagedObjectContextPtr newTransientContext();
    // The store's one shared never-saving context.
    KDManagedObjectContextPtr transientContext();

    QString uriForObjectKey(const KDObjectKey &key) const;
    static QString uriFor(const QString &storeUUID, const QString &entityName, qint64 key);
    // The key named by a URI of this store; nullopt for a malformed URI, another store's URI or an
    // unknown entity.
    std::optional<KDObjectKey> objectKeyForURI(const QString &uri) const;

    // --- Used by the contexts.
    // A key never handed out before, by this process or any other; 0 when none can be reserved.
    qint64 allocateKey(int entity);
    struct FetchedRow {
        qint64 key = 0;
        std::shared_ptr<const KDStoreRow> row;
    };
    // SELECT of the entity's rows with an optional condition and order (texts built only from
    // attribute names; values bound) into `rows` (ReadFailed).
    KDDatabaseError selectRows(const KDEntityDescription &entity, const QString &whereSql, const QVariantList &bindValues,
                               const QString &orderSql, std::vector<FetchedRow> *rows);
    // The current row of one object into `row`: a snapshot without row when it does not exist or
    // cannot be read (ReadFailed, logged).
    KDDatabaseError loadRow(const KDEntityDescription &entity, qint64 key, std::shared_ptr<const KDStoreRow> *row);

    struct WriteOp {
        KDObjectKey key;
        enum Kind { Insert, Update, Delete } kind = Update;
        std::vector<QVariant> values;
        std::vector<char> mask;
    };
    // An operation the file refused: its position in the list, and why.
    struct Refusal {
        size_t op = 0;
        bool missingRow = false; // an update of a row that does not exist
        QString reason;
    };
    // Writes the operations in one transaction on the calling thread (the root queue). An operation
    // the file refuses on its own (an update of a missing row, a constraint) is left out and listed
    // in `refused`, and the others are written. On failure of the transaction nothing is written
    // and `refused` is empty (WriteFailed).
    KDDatabaseError write(const std::vector<WriteOp> &ops, std::vector<Refusal> *refused);
    // Appends refused operations to the file of unsaved changes (see above) and logs them.
    void setAside(const std::vector<WriteOp> &ops, const std::vector<Refusal> &refused);
    // Marks the snapshots of the written rows superseded. Called by the root with its lock held.
    void didCommit(const std::vector<KDObjectKey> &keys);
    SerialQueue *rootQueue() const { return m_rootQueue.get(); }
    // What this thread's connection reports for an SQLite setting ("PRAGMA <name>", a plain name of
    // letters and underscores); invalid when it cannot be read.
    QVariant connectionSetting(const QString &name);
    // Held shared by a fetch from its read of the file to its read of the pending changes, and
    // exclusively by a commit while it takes the written changes out of the root's pending ones.
    std::shared_mutex &commitGate() { return m_commitGate; }

private:
    KDPersistentStore(QString filePath, const KDStoreSchema &schema, Durability durability);

    KDDatabaseError openAndMigrate();
    // This thread's connection to the file, opened on first use.
    KDDatabaseError connection(QSqlDatabase *db);
    // A statement prepared on this thread's connection, kept for the next use of the same text.
    // Call finish() on it when done, so that it holds no read of the file open.
    KDDatabaseError statement(const QString &sql, std::shared_ptr<QSqlQuery> *query);
    void dropConnectionOnThisThread();
    // This thread's connection in `db`, inside a new transaction that holds the file's write lock
    // (WriteFailed).
    KDDatabaseError beginWriting(QSqlDatabase *db);
    // Reserves the next `count` keys of the entity in the file, in a write transaction of their own;
    // the first of them in `first`.
    KDDatabaseError reserveKeys(int entity, qint64 count, qint64 *first);
    std::shared_ptr<const KDStoreRow> intern(const KDObjectKey &key, std::vector<QVariant> &&values, quint64 readSeq);
    quint64 commitSequence();
    // The current snapshot of the row when one is held and no commit since `readSeq` wrote it.
    std::shared_ptr<const KDStoreRow> currentSnapshot(const KDObjectKey &key, quint64 readSeq);

    const QString m_filePath;
    const KDStoreSchema &m_schema;
    const quint64 m_instanceId;
    QString m_uuid;
    // Connections of other threads see through its token when the store has gone.
    LifetimeGuard m_lifetime;

    std::unique_ptr<SerialQueue> m_rootQueue;
    KDManagedObjectContextPtr m_root;
    KDManagedObjectContextPtr m_main;
    std::mutex m_transientMutex;
    KDManagedObjectContextPtr m_sharedTransient; // guarded by m_transientMutex

    const Durability m_durability;

    // Keys reserved in the file and not handed out yet, per entity: [next, end).
    struct KeyRange {
        qint64 next = 0;
        qint64 end = 0;
        qint64 nextReservation = 16; // grows, so that many inserts need few reservations
    };
    std::mutex m_keyMutex;
    std::vector<KeyRange> m_keyRanges; // guarded by m_keyMutex
    // Held while a line is appended to the file of set-aside changes: one writer at a time.
    std::mutex m_setAsideMutex;

    // Snapshot interning: at most one current snapshot per row; a commit marks them superseded.
    std::mutex m_rowMutex;
    std::unordered_map<KDObjectKey, std::weak_ptr<const KDStoreRow>> m_rows;          // guarded by m_rowMutex
    size_t m_rowSweepThreshold = 4096;                                                // guarded by m_rowMutex
    quint64 m_commitSeq = 0;                                                          // guarded by m_rowMutex
    std::deque<std::pair<quint64, std::unordered_set<KDObjectKey>>> m_recentCommits; // guarded by m_rowMutex
    std::shared_mutex m_commitGate; // see commitGate()
};
