#pragma once
// The store: one SQLite file, brought up to the schema when it is opened, with its tree of contexts
// (see KDManagedObjectContext). Values reach SQL only as bound parameters.
//
// Opening never harms a file it cannot use: a file that cannot be opened or is not an SQLite
// database is left exactly as it was, and `open` answers the error (and logs a line).
// The file uses write-ahead logging, and every save is one transaction, so a process killed during
// a save leaves either the old or the new state.
//
// Object ids are URIs "x-kdstore://<store UUID>/<entity>/p<key>"; keys are handed out when objects
// are created and never reused, so an id is permanent from creation on and survives restarts.
//
// Threads: every member may be called from any thread. SQLite is used through one connection per
// thread (never shared); the root context writes on the store's own serial queue. The store owns
// its root and main-thread contexts; `defaultStore` is the application's shared store on
// "heartrate-model.sqlite" in the data folder, and tests install their own with `setDefaultStore`
// (a "restart" is a new store on the same file).
//
// Failures: `open`, `openDefaultStore`, `selectRows`, `loadRow` and `write` answer a
// KDDatabaseError (see its codes); nothing else here fails.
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

    // Opens (or creates) the store file and brings it up to the schema; `store` is set on success
    // and null on failure.
    static KDDatabaseError open(const QString &filePath, std::shared_ptr<KDPersistentStore> *store,
                                const KDStoreSchema &schema = KDStoreSchema::current());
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
    // Writes the operations in one transaction on the calling thread (the root queue); nothing of
    // them is written on failure (WriteFailed).
    KDDatabaseError write(const std::vector<WriteOp> &ops);
    // Marks the snapshots of the written rows superseded. Called by the root with its lock held.
    void didCommit(const std::vector<KDObjectKey> &keys);
    SerialQueue *rootQueue() const { return m_rootQueue.get(); }
    // Held shared by a fetch from its read of the file to its read of the pending changes, and
    // exclusively by a commit while it takes the written changes out of the root's pending ones.
    std::shared_mutex &commitGate() { return m_commitGate; }

private:
    KDPersistentStore(QString filePath, const KDStoreSchema &schema);

    KDDatabaseError openAndMigrate();
    // This thread's connection to the file, opened on first use.
    KDDatabaseError connection(QSqlDatabase *db);
    // A statement prepared on this thread's connection, kept for the next use of the same text.
    // Call finish() on it when done, so that it holds no read of the file open.
    KDDatabaseError statement(const QString &sql, std::shared_ptr<QSqlQuery> *query);
    void dropConnectionOnThisThread();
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
    KDManagedObjectContextPtr m_sharedTransient;

    std::unique_ptr<std::atomic<qint64>[]> m_nextKeys;

    // Snapshot interning: at most one current snapshot per row; a commit marks them superseded.
    std::mutex m_rowMutex;
    std::unordered_map<KDObjectKey, std::weak_ptr<const KDStoreRow>> m_rows;
    size_t m_rowSweepThreshold = 4096;
    quint64 m_commitSeq = 0;
    std::deque<std::pair<quint64, std::unordered_set<KDObjectKey>>> m_recentCommits;
    std::shared_mutex m_commitGate;
};
