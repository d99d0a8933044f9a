#include "database/store/KDPersistentStore.h"

#include "database/store/KDStoreFileCheck.h"
#include "database/store/KDStoreValue.h"
#include "database/store/NSTransientManagedObjectContext.h"
#include "platform/ConsoleLog.h"
#include "platform/MainQueue.h"
#include "platform/Paths.h"
#include "platform/SerialQueue.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonDocument>
#include <QJsonObject>
#include <QRegularExpression>
#include <QSqlError>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QThread>
#include <QUuid>

#include <algorithm>

const QString KDPersistentStore::kStoreFileName = QStringLiteral("heartrate-model.sqlite");
const QString KDPersistentStore::kUnsavedChangesSuffix = QStringLiteral(".unsaved-changes.jsonl");

namespace {

const QString &kPrimaryKey = KDStoreFileCheck::kPrimaryKey;
const QString &kMetadataTable = KDStoreFileCheck::kMetadataTable;
const QString kUuidKey = QStringLiteral("storeUUID");
const QString kUriScheme = QStringLiteral("x-kdstore");
constexpr size_t kRecentCommitCount = 64;
constexpr size_t kMaxPreparedStatements = 64;
constexpr qint64 kMaxKeyReservation = 65536;

std::atomic<quint64> g_nextInstanceId{1};

std::mutex g_defaultMutex;
std::shared_ptr<KDPersistentStore> g_defaultStore;
bool g_releaseRegistered = false;

// The default store is released with the application object: later (static destruction) Qt SQL
// itself is gone.
void releaseDefaultStore()
{
    std::shared_ptr<KDPersistentStore> store;
    {
        std::lock_guard<std::mutex> lock(g_defaultMutex);
        store = std::move(g_defaultStore);
        g_releaseRegistered = false;
    }
}

void registerReleaseLocked()
{
    if (!g_releaseRegistered && QCoreApplication::instance()) {
        qAddPostRoutine(releaseDefaultStore);
        g_releaseRegistered = true;
    }
}

QString quoted(const QString &identifier)
{
    QString escaped = identifier;
    escaped.replace(QLatin1Char('"'), QLatin1String("\"\""));
    return QLatin1Char('"') + escaped + QLatin1Char('"');
}

QString columnType(KDAttributeType type)
{
    switch (type) {
    case KDAttributeType::String:
        return QStringLiteral("TEXT");
    case KDAttributeType::Float:
    case KDAttributeType::Double:
        return QStringLiteral("REAL");
    default:
        return QStringLiteral("INTEGER");
    }
}

QString columnList(const KDEntityDescription &entity)
{
    QStringList columns{quoted(kPrimaryKey)};
    for (const KDAttributeDescription &attribute : entity.attributes())
        columns << quoted(attribute.name);
    return columns.join(QLatin1String(", "));
}

// The SQLite connections of one thread, one per store, with the statements prepared on each;
// closed when the thread ends or when their store has gone.
struct ThreadConnections {
    struct Entry {
        quint64 storeId;
        LifetimeToken store; // expires with the store
        QString name;
        std::unordered_map<QString, std::shared_ptr<QSqlQuery>> statements;
    };
    std::vector<Entry> entries;

    static void drop(Entry &entry)
    {
        entry.statements.clear(); // before their connection goes
        {
            QSqlDatabase db = QSqlDatabase::database(entry.name, false);
            if (db.isValid())
                db.close();
        }
        QSqlDatabase::removeDatabase(entry.name);
    }

    void pruneDead()
    {
        for (auto it = entries.begin(); it != entries.end();) {
            if (it->store.expired()) {
                drop(*it);
                it = entries.erase(it);
            } else {
                ++it;
            }
        }
    }

    ~ThreadConnections()
    {
        for (Entry &entry : entries)
            drop(entry);
    }
};

thread_local ThreadConnections t_connections;

// Contexts of background threads, one per store.
struct ThreadContexts {
    std::vector<std::pair<quint64, KDManagedObjectContextPtr>> contexts;
};
thread_local ThreadContexts t_contexts;

bool restrictToOwner(const QString &path)
{
    return QFile::setPermissions(path, QFileDevice::ReadOwner | QFileDevice::WriteOwner);
}

bool execute(QSqlDatabase &db, const QString &sql, QString *error)
{
    QSqlQuery query(db);
    if (!query.exec(sql)) {
        *error = QStringLiteral("%1: %2").arg(sql, query.lastError().text());
        return false;
    }
    return true;
}

QString lastKeyName(const KDEntityDescription &entity)
{
    return QStringLiteral("lastKey.") + entity.name();
}

// Failures of one statement that leave the transaction open and the other statements' work in it:
// SQLite's constraint (19), datatype mismatch (20) and too-big (18) errors. Anything else (the disk
// full, an I/O error, a busy file) may have ended the transaction.
bool failsStatementOnly(const QSqlError &error)
{
    bool ok = false;
    const int code = error.nativeErrorCode().toInt(&ok) & 0xff; // extended codes carry the primary one below
    return ok && (code == 18 || code == 19 || code == 20);
}

} // namespace

// Set by KDManagedObjectContext while one of its blocks runs on this thread.
extern thread_local KDManagedObjectContext *t_performingContext;

KDPersistentStore::KDPersistentStore(QString filePath, const KDStoreSchema &schema, Durability durability)
    : m_filePath(std::move(filePath))
    , m_schema(schema)
    , m_instanceId(g_nextInstanceId.fetch_add(1))
    , m_durability(durability)
    , m_keyRanges(size_t(schema.entities().size()))
{
}

KDPersistentStore::~KDPersistentStore()
{
    // Let queued writes finish (they use this object directly), then close the connections that
    // can be reached from here; other threads close theirs when they end or next look.
    if (m_rootQueue) {
        m_rootQueue->sync([this] { dropConnectionOnThisThread(); });
    }
    if (m_root)
        m_root->detachFromStore();
    m_rootQueue.reset();
    dropConnectionOnThisThread();
}

KDDatabaseError KDPersistentStore::open(const QString &filePath, std::shared_ptr<KDPersistentStore> *opened,
                                       const KDStoreSchema &schema, Durability durability)
{
    opened->reset();
    std::shared_ptr<KDPersistentStore> store(new KDPersistentStore(filePath, schema, durability));
    const KDDatabaseError failure = store->openAndMigrate();
    if (!failure.ok()) {
        ConsoleLog::log(QStringLiteral("Store: cannot open \"%1\": %2").arg(filePath, failure.message()));
        store->dropConnectionOnThisThread();
        return failure;
    }
    store->m_rootQueue = std::make_unique<SerialQueue>(QStringLiteral("store root"));
    store->m_root = KDManagedObjectContext::makeRoot(store, store->m_instanceId, store.get(), store->m_rootQueue.get());
    store->m_main = KDManagedObjectContext::makeChild(KDManagedObjectContext::ConcurrencyType::MainQueue, store->m_root, false);
    *opened = std::move(store);
    return KDDatabaseError();
}

QString KDPersistentStore::defaultStorePath()
{
    return QDir(Paths::dataDirectory()).filePath(kStoreFileName);
}

std::shared_ptr<KDPersistentStore> KDPersistentStore::defaultStore()
{
    std::lock_guard<std::mutex> lock(g_defaultMutex);
    if (!g_defaultStore) {
        open(defaultStorePath(), &g_defaultStore);
        registerReleaseLocked();
    }
    return g_defaultStore;
}

KDDatabaseError KDPersistentStore::openDefaultStore()
{
    std::lock_guard<std::mutex> lock(g_defaultMutex);
    if (g_defaultStore)
        return KDDatabaseError();
    const KDDatabaseError error = open(defaultStorePath(), &g_defaultStore);
    registerReleaseLocked();
    return error;
}

void KDPersistentStore::setDefaultStore(std::shared_ptr<KDPersistentStore> store)
{
    std::shared_ptr<KDPersistentStore> previous;
    {
        std::lock_guard<std::mutex> lock(g_defaultMutex);
        previous = std::move(g_defaultStore);
        g_defaultStore = std::move(store);
        registerReleaseLocked();
    }
    // `previous` is released here, outside the lock.
}

KDDatabaseError KDPersistentStore::openAndMigrate()
{
    // Nothing is changed in a file that is refused: every check comes before the first write.
    const KDDatabaseError refused = KDStoreFileCheck::examine(m_filePath, m_schema);
    if (!refused.ok())
        return refused;
    const QFileInfo info(m_filePath);
    if (!QDir().mkpath(info.absolutePath()))
        return KDDatabaseError(KDDatabaseError::OpenFailed, QStringLiteral("cannot create the folder"));
    // The store holds health data: readable by its owner only. SQLite gives its journal and WAL
    // files the mode of the store file.
    if (!info.exists()) {
        QFile created(m_filePath);
        if (!created.open(QIODevice::WriteOnly))
            return KDDatabaseError(KDDatabaseError::OpenFailed, created.errorString());
    }
    if (!restrictToOwner(m_filePath))
        ConsoleLog::log(QStringLiteral("Store: cannot make \"%1\" readable by its owner only").arg(m_filePath));

    QSqlDatabase db;
    KDDatabaseError failure = connection(&db);
    if (!failure.ok())
        return KDDatabaseError(KDDatabaseError::OpenFailed, failure.message());
    QString error;
    {
        QSqlQuery wal(db);
        if (!wal.exec(QStringLiteral("PRAGMA journal_mode=WAL")) || !wal.next())
            return KDDatabaseError(KDDatabaseError::OpenFailed, wal.lastError().text());
        if (wal.value(0).toString().compare(QLatin1String("wal"), Qt::CaseInsensitive) != 0)
            return KDDatabaseError(KDDatabaseError::OpenFailed,
                                   QStringLiteral("write-ahead logging refused (%1)").arg(wal.value(0).toString()));
    }
    for (const char *suffix : {"-wal", "-shm", "-journal"}) {
        const QString companion = m_filePath + QLatin1String(suffix);
        if (QFileInfo::exists(companion))
            restrictToOwner(companion); // older files may have been made open to everyone
    }

    if (!execute(db, QStringLiteral("BEGIN IMMEDIATE"), &error))
        return KDDatabaseError(KDDatabaseError::OpenFailed, error);
    auto fail = [&](const QString &message) {
        QString ignored;
        execute(db, QStringLiteral("ROLLBACK"), &ignored);
        return KDDatabaseError(KDDatabaseError::OpenFailed, message);
    };

    if (!execute(db, QStringLiteral("CREATE TABLE IF NOT EXISTS %1 (key TEXT PRIMARY KEY, value)").arg(quoted(kMetadataTable)), &error))
        return fail(error);
    {
        QSqlQuery query(db);
        query.prepare(QStringLiteral("SELECT value FROM %1 WHERE key = ?").arg(quoted(kMetadataTable)));
        query.addBindValue(kUuidKey);
        if (!query.exec())
            return fail(query.lastError().text());
        if (query.next())
            m_uuid = query.value(0).toString();
    }
    if (m_uuid.isEmpty()) {
        m_uuid = QUuid::createUuid().toString(QUuid::WithoutBraces).toUpper();
        QSqlQuery insert(db);
        insert.prepare(QStringLiteral("INSERT OR REPLACE INTO %1 (key, value) VALUES (?, ?)").arg(quoted(kMetadataTable)));
        insert.addBindValue(kUuidKey);
        insert.addBindValue(m_uuid);
        if (!insert.exec())
            return fail(insert.lastError().text());
    }

    for (const KDEntityDescription &entity : m_schema.entities()) {
        QStringList columns{QStringLiteral("%1 INTEGER PRIMARY KEY").arg(quoted(kPrimaryKey))};
        for (const KDAttributeDescription &attribute : entity.attributes())
            columns << QStringLiteral("%1 %2").arg(quoted(attribute.name), columnType(attribute.type));
        if (!execute(db, QStringLiteral("CREATE TABLE IF NOT EXISTS %1 (%2)").arg(quoted(entity.name()), columns.join(QLatin1String(", "))), &error))
            return fail(error);

        // Automatic migration: add what this schema has and the file lacks.
        QStringList existing;
        {
            QSqlQuery info(db);
            if (!info.exec(QStringLiteral("PRAGMA table_info(%1)").arg(quoted(entity.name()))))
                return fail(info.lastError().text());
            while (info.next())
                existing << info.value(1).toString();
        }
        for (const KDAttributeDescription &attribute : entity.attributes()) {
            if (existing.contains(attribute.name))
                continue;
            if (!execute(db, QStringLiteral("ALTER TABLE %1 ADD COLUMN %2 %3").arg(quoted(entity.name()), quoted(attribute.name), columnType(attribute.type)), &error))
                return fail(error);
        }
        for (const QStringList &index : entity.indexes()) {
            QStringList indexColumns;
            for (const QString &column : index)
                indexColumns << quoted(column);
            const QString name = QStringLiteral("%1_%2").arg(entity.name(), index.join(QLatin1Char('_')));
            if (!execute(db, QStringLiteral("CREATE INDEX IF NOT EXISTS %1 ON %2 (%3)").arg(quoted(name), quoted(entity.name()), indexColumns.join(QLatin1String(", "))), &error))
                return fail(error);
        }
    }
    if (!execute(db, QStringLiteral("COMMIT"), &error))
        return fail(error);
    return KDDatabaseError();
}

KDDatabaseError KDPersistentStore::connection(QSqlDatabase *db)
{
    t_connections.pruneDead();
    for (const ThreadConnections::Entry &entry : t_connections.entries) {
        if (entry.storeId == m_instanceId) {
            *db = QSqlDatabase::database(entry.name, false);
            return KDDatabaseError();
        }
    }
    const QString name = QStringLiteral("kdstore-%1-%2").arg(m_instanceId).arg(quintptr(QThread::currentThreadId()));
    {
        QSqlDatabase opened = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), name);
        opened.setDatabaseName(m_filePath);
        opened.setConnectOptions(QStringLiteral("QSQLITE_BUSY_TIMEOUT=10000"));
        if (!opened.open()) {
            const KDDatabaseError error(KDDatabaseError::OpenFailed, opened.lastError().text());
            opened = QSqlDatabase();
            QSqlDatabase::removeDatabase(name);
            *db = QSqlDatabase();
            return error;
        }
        // Write-ahead logging with NORMAL syncs only at checkpoints: a power loss could take back
        // commits already reported. FULL syncs the log at every commit.
        QSqlQuery pragma(opened);
        pragma.exec(m_durability == Durability::PowerLoss ? QStringLiteral("PRAGMA synchronous=FULL")
                                                          : QStringLiteral("PRAGMA synchronous=NORMAL"));
    }
    t_connections.entries.push_back({m_instanceId, m_lifetime.token(), name, {}});
    *db = QSqlDatabase::database(name, false);
    return KDDatabaseError();
}

KDDatabaseError KDPersistentStore::statement(const QString &sql, std::shared_ptr<QSqlQuery> *statement)
{
    statement->reset();
    QSqlDatabase db;
    const KDDatabaseError opened = connection(&db);
    if (!opened.ok())
        return opened;
    for (ThreadConnections::Entry &entry : t_connections.entries) {
        if (entry.storeId != m_instanceId)
            continue;
        auto it = entry.statements.find(sql);
        if (it != entry.statements.end()) {
            *statement = it->second;
            return KDDatabaseError();
        }
        if (entry.statements.size() >= kMaxPreparedStatements)
            entry.statements.clear(); // statements in use stay alive with their users
        auto query = std::make_shared<QSqlQuery>(db);
        query->setForwardOnly(true);
        if (!query->prepare(sql))
            return KDDatabaseError(KDDatabaseError::ReadFailed, QStringLiteral("%1: %2").arg(sql, query->lastError().text()));
        entry.statements.emplace(sql, query);
        *statement = std::move(query);
        return KDDatabaseError();
    }
    return KDDatabaseError(KDDatabaseError::OpenFailed, QStringLiteral("no connection"));
}

QVariant KDPersistentStore::connectionSetting(const QString &name)
{
    static const QRegularExpression plainName(QStringLiteral("^[a-z_]+$"));
    QSqlDatabase db;
    if (!plainName.match(name).hasMatch() || !connection(&db).ok())
        return {};
    QSqlQuery query(db);
    if (!query.exec(QStringLiteral("PRAGMA ") + name) || !query.next())
        return {};
    return query.value(0);
}

void KDPersistentStore::dropConnectionOnThisThread()
{
    auto &entries = t_connections.entries;
    for (auto it = entries.begin(); it != entries.end(); ++it) {
        if (it->storeId == m_instanceId) {
            ThreadConnections::drop(*it);
            entries.erase(it);
            return;
        }
    }
}

KDManagedObjectContextPtr KDPersistentStore::contextForCurrentThread()
{
    if (t_performingContext && t_performingContext->storeInstanceId() == m_instanceId
        && t_performingContext->concurrencyType() != KDManagedObjectContext::ConcurrencyType::Root)
        return t_performingContext->shared_from_this();
    if (MainQueue::isMain())
        return m_main;
    auto &contexts = t_contexts.contexts;
    contexts.erase(std::remove_if(contexts.begin(), contexts.end(),
                                  [](const auto &entry) { return !entry.second->persistentStore(); }),
                   contexts.end());
    for (const auto &entry : contexts) {
        if (entry.first == m_instanceId)
            return entry.second;
    }
    KDManagedObjectContextPtr context = newPrivateContext();
    contexts.emplace_back(m_instanceId, context);
    return context;
}

KDManagedObjectContextPtr KDPersistentStore::newPrivateContext()
{
    return KDManagedObjectContext::makeChild(KDManagedObjectContext::ConcurrencyType::PrivateQueue, m_main, false);
}

KDManagedObjectContextPtr KDPersistentStore::newTransientContext()
{
    return NSTransientManagedObjectContext::create(m_main);
}

KDManagedObjectContextPtr KDPersistentStore::transientContext()
{
    std::lock_guard<std::mutex> lock(m_transientMutex);
    if (!m_sharedTransient)
        m_sharedTransient = newTransientContext();
    return m_sharedTransient;
}

QString KDPersistentStore::uriForObjectKey(const KDObjectKey &key) const
{
    if (key.entity < 0 || key.entity >= m_schema.entities().size())
        return QString();
    return uriFor(m_uuid, m_schema.entity(key.entity).name(), key.key);
}

QString KDPersistentStore::uriFor(const QString &storeUUID, const QString &entityName, qint64 key)
{
    return QStringLiteral("%1://%2/%3/p%4").arg(kUriScheme, storeUUID, entityName).arg(key);
}

std::optional<KDObjectKey> KDPersistentStore::objectKeyForURI(const QString &uri) const
{
    static const QRegularExpression pattern(QStringLiteral("^x-kdstore://([0-9A-Fa-f-]{36})/([A-Za-z_][A-Za-z0-9_]*)/p([1-9][0-9]{0,17})$"));
    const QRegularExpressionMatch match = pattern.match(uri);
    if (!match.hasMatch())
        return std::nullopt;
    if (match.captured(1).compare(m_uuid, Qt::CaseInsensitive) != 0)
        return std::nullopt;
    const KDEntityDescription *entity = m_schema.entityNamed(match.captured(2));
    if (!entity)
        return std::nullopt;
    bool ok = false;
    const qint64 key = match.captured(3).toLongLong(&ok);
    if (!ok || key <= 0)
        return std::nullopt;
    return KDObjectKey{entity->index(), key};
}

qint64 KDPersistentStore::allocateKey(int entity)
{
    std::lock_guard<std::mutex> lock(m_keyMutex);
    KeyRange &range = m_keyRanges[size_t(entity)];
    if (range.next >= range.end) {
        qint64 first = 0;
        const KDDatabaseError error = reserveKeys(entity, range.nextReservation, &first);
        if (!error.ok()) {
            ConsoleLog::log(QStringLiteral("Store: no key for a new %1: %2").arg(m_schema.entity(entity).name(), error.message()));
            return 0;
        }
        range.next = first;
        range.end = first + range.nextReservation;
        range.nextReservation = std::min(kMaxKeyReservation, range.nextReservation * 2);
    }
    return range.next++;
}

KDDatabaseError KDPersistentStore::beginWriting(QSqlDatabase *db)
{
    const KDDatabaseError opened = connection(db);
    if (!opened.ok())
        return KDDatabaseError(KDDatabaseError::WriteFailed, opened.message());
    QString error;
    if (!execute(*db, QStringLiteral("BEGIN IMMEDIATE"), &error))
        return KDDatabaseError(KDDatabaseError::WriteFailed, error);
    return KDDatabaseError();
}

KDDatabaseError KDPersistentStore::reserveKeys(int entityIndex, qint64 count, qint64 *first)
{
    const KDEntityDescription &entity = m_schema.entity(entityIndex);
    // The write lock first: between reading the last key and writing the new one no other process
    // may reserve.
    QSqlDatabase db;
    if (const KDDatabaseError begun = beginWriting(&db); !begun.ok())
        return begun;
    QString error;
    auto fail = [&](const QString &message) {
        QString ignored;
        execute(db, QStringLiteral("ROLLBACK"), &ignored);
        return KDDatabaseError(KDDatabaseError::WriteFailed, message);
    };
    // After every key in the table and every key ever handed out (a row may have been deleted).
    qint64 last = 0;
    {
        QSqlQuery max(db);
        if (!max.exec(QStringLiteral("SELECT MAX(%1) FROM %2").arg(quoted(kPrimaryKey), quoted(entity.name()))))
            return fail(max.lastError().text());
        if (max.next())
            last = max.value(0).toLongLong();
    }
    {
        QSqlQuery meta(db);
        meta.prepare(QStringLiteral("SELECT value FROM %1 WHERE key = ?").arg(quoted(kMetadataTable)));
        meta.addBindValue(lastKeyName(entity));
        if (!meta.exec())
            return fail(meta.lastError().text());
        if (meta.next())
            last = std::max(last, meta.value(0).toLongLong());
    }
    {
        QSqlQuery reserve(db);
        reserve.prepare(QStringLiteral("INSERT OR REPLACE INTO %1 (key, value) VALUES (?, ?)").arg(quoted(kMetadataTable)));
        reserve.addBindValue(lastKeyName(entity));
        reserve.addBindValue(last + count);
        if (!reserve.exec())
            return fail(reserve.lastError().text());
    }
    if (!execute(db, QStringLiteral("COMMIT"), &error))
        return fail(error);
    *first = last + 1;
    return KDDatabaseError();
}

quint64 KDPersistentStore::commitSequence()
{
    std::lock_guard<std::mutex> lock(m_rowMutex);
    return m_commitSeq;
}

std::shared_ptr<const KDStoreRow> KDPersistentStore::currentSnapshot(const KDObjectKey &key, quint64 readSeq)
{
    std::lock_guard<std::mutex> lock(m_rowMutex);
    if (readSeq != m_commitSeq)
        return nullptr;
    auto it = m_rows.find(key);
    if (it == m_rows.end())
        return nullptr;
    std::shared_ptr<const KDStoreRow> row = it->second.lock();
    return row && !row->superseded.load() ? row : nullptr;
}

std::shared_ptr<const KDStoreRow> KDPersistentStore::intern(const KDObjectKey &key, std::vector<QVariant> &&values,
                                                            quint64 readSeq)
{
    std::lock_guard<std::mutex> lock(m_rowMutex);
    // Was the row written by a commit that may have finished after the read began?
    bool mayBeStale = false;
    if (readSeq != m_commitSeq) {
        if (m_recentCommits.empty() || m_recentCommits.front().first > readSeq + 1) {
            mayBeStale = true;
        } else {
            for (const auto &commit : m_recentCommits) {
                if (commit.first > readSeq && commit.second.count(key)) {
                    mayBeStale = true;
                    break;
                }
            }
        }
    }
    std::weak_ptr<const KDStoreRow> &slot = m_rows[key];
    if (!mayBeStale) {
        if (std::shared_ptr<const KDStoreRow> existing = slot.lock()) {
            if (!existing->superseded.load())
                return existing;
        }
    }
    auto row = std::make_shared<KDStoreRow>();
    row->exists = true;
    row->values = std::move(values);
    row->superseded.store(mayBeStale);
    std::shared_ptr<const KDStoreRow> shared = row;
    slot = shared;
    if (m_rows.size() > m_rowSweepThreshold) {
        for (auto it = m_rows.begin(); it != m_rows.end();) {
            if (it->second.expired())
                it = m_rows.erase(it);
            else
                ++it;
        }
        m_rowSweepThreshold = std::max<size_t>(4096, m_rows.size() * 2);
    }
    return shared;
}

void KDPersistentStore::didCommit(const std::vector<KDObjectKey> &keys)
{
    std::lock_guard<std::mutex> lock(m_rowMutex);
    ++m_commitSeq;
    std::unordered_set<KDObjectKey> written(keys.begin(), keys.end());
    for (const KDObjectKey &key : keys) {
        auto it = m_rows.find(key);
        if (it == m_rows.end())
            continue;
        if (std::shared_ptr<const KDStoreRow> row = it->second.lock())
            row->superseded.store(true);
        m_rows.erase(it);
    }
    m_recentCommits.emplace_back(m_commitSeq, std::move(written));
    while (m_recentCommits.size() > kRecentCommitCount)
        m_recentCommits.pop_front();
}

KDDatabaseError KDPersistentStore::selectRows(const KDEntityDescription &entity, const QString &whereSql,
                                              const QVariantList &bindValues, const QString &orderSql,
                                              std::vector<FetchedRow> *rows)
{
    rows->clear();
    QString sql = QStringLiteral("SELECT %1 FROM %2").arg(columnList(entity), quoted(entity.name()));
    if (!whereSql.isEmpty())
        sql += QStringLiteral(" WHERE ") + whereSql;
    sql += QStringLiteral(" ORDER BY ") + (orderSql.isEmpty() ? QString() : orderSql + QStringLiteral(", ")) + quoted(kPrimaryKey);

    const quint64 readSeq = commitSequence();
    std::shared_ptr<QSqlQuery> prepared;
    const KDDatabaseError failure = statement(sql, &prepared);
    if (!failure.ok())
        return KDDatabaseError(KDDatabaseError::ReadFailed, failure.message());
    QSqlQuery &query = *prepared;
    for (int i = 0; i < bindValues.size(); ++i)
        query.bindValue(i, bindValues.at(i));
    if (!query.exec()) {
        const KDDatabaseError error(KDDatabaseError::ReadFailed, query.lastError().text());
        query.finish();
        return error;
    }
    const int count = entity.attributeCount();
    while (query.next()) {
        const qint64 key = query.value(0).toLongLong();
        if (std::shared_ptr<const KDStoreRow> current = currentSnapshot({entity.index(), key}, readSeq)) {
            rows->push_back({key, std::move(current)}); // already held: no need to convert the columns
            continue;
        }
        std::vector<QVariant> values;
        values.resize(size_t(count));
        for (int i = 0; i < count; ++i) {
            QVariant value = query.value(i + 1);
            // Most values already come in their stored form; only the others are converted.
            const KDAttributeType type = entity.attribute(i).type;
            const int typeId = value.typeId();
            const bool stored = value.isNull()
                ? false
                : (type == KDAttributeType::String ? typeId == QMetaType::QString
                   : (type == KDAttributeType::Float || type == KDAttributeType::Double) ? typeId == QMetaType::Double
                                                                                          : typeId == QMetaType::LongLong);
            if (stored)
                values[size_t(i)] = std::move(value);
            else if (!value.isNull())
                values[size_t(i)] = KDStoreValue::fromSql(type, value);
        }
        rows->push_back({key, intern({entity.index(), key}, std::move(values), readSeq)});
    }
    // Ends the statement's read of the file at once (it stays prepared for the next use).
    const QSqlError stepFailure = query.lastError();
    query.finish();
    if (stepFailure.isValid()) {
        rows->clear();
        return KDDatabaseError(KDDatabaseError::ReadFailed, stepFailure.text());
    }
    return KDDatabaseError();
}

KDDatabaseError KDPersistentStore::loadRow(const KDEntityDescription &entity, qint64 key,
                                           std::shared_ptr<const KDStoreRow> *row)
{
    std::vector<FetchedRow> rows;
    const KDDatabaseError error = selectRows(entity, quoted(kPrimaryKey) + QStringLiteral(" = ?"), {key}, QString(), &rows);
    if (!error.ok())
        ConsoleLog::log(QStringLiteral("Store: cannot read %1 %2: %3").arg(entity.name()).arg(key).arg(error.message()));
    *row = rows.empty() ? std::make_shared<KDStoreRow>() : rows.front().row;
    return error;
}

KDDatabaseError KDPersistentStore::write(const std::vector<WriteOp> &ops, std::vector<Refusal> *refused)
{
    refused->clear();
    if (ops.empty())
        return KDDatabaseError();
    QSqlDatabase db;
    if (const KDDatabaseError begun = beginWriting(&db); !begun.ok())
        return begun;
    QString error;

    std::vector<std::shared_ptr<QSqlQuery>> used;
    auto statementFor = [&](const QString &sql) -> QSqlQuery * {
        std::shared_ptr<QSqlQuery> query;
        const KDDatabaseError prepared = statement(sql, &query);
        if (!prepared.ok())
            error = prepared.message();
        else if (std::find(used.begin(), used.end(), query) == used.end())
            used.push_back(query);
        return query.get();
    };

    bool ok = true;
    for (size_t index = 0; index < ops.size(); ++index) {
        const WriteOp &op = ops[index];
        const KDEntityDescription &entity = m_schema.entity(op.key.entity);
        QSqlQuery *query = nullptr;
        if (op.kind == WriteOp::Insert) {
            QStringList marks;
            for (int i = 0; i <= entity.attributeCount(); ++i)
                marks << QStringLiteral("?");
            query = statementFor(QStringLiteral("INSERT INTO %1 (%2) VALUES (%3)").arg(quoted(entity.name()), columnList(entity), marks.join(QLatin1Char(','))));
            if (!query) { ok = false; break; }
            query->addBindValue(op.key.key);
            for (int i = 0; i < entity.attributeCount(); ++i)
                query->addBindValue(op.values[size_t(i)]);
        } else if (op.kind == WriteOp::Update) {
            QStringList sets;
            for (int i = 0; i < entity.attributeCount(); ++i) {
                if (op.mask[size_t(i)])
                    sets << quoted(entity.attribute(i).name) + QStringLiteral(" = ?");
            }
            if (sets.isEmpty())
                continue;
            query = statementFor(QStringLiteral("UPDATE %1 SET %2 WHERE %3 = ?").arg(quoted(entity.name()), sets.join(QLatin1String(", ")), quoted(kPrimaryKey)));
            if (!query) { ok = false; break; }
            for (int i = 0; i < entity.attributeCount(); ++i) {
                if (op.mask[size_t(i)])
                    query->addBindValue(op.values[size_t(i)]);
            }
            query->addBindValue(op.key.key);
        } else {
            // Deleting a row that is already gone leaves the file as the deletion wants it.
            query = statementFor(QStringLiteral("DELETE FROM %1 WHERE %2 = ?").arg(quoted(entity.name()), quoted(kPrimaryKey)));
            if (!query) { ok = false; break; }
            query->addBindValue(op.key.key);
        }
        if (!query->exec()) {
            const QSqlError failure = query->lastError();
            if (failsStatementOnly(failure)) {
                refused->push_back({index, false, failure.text()});
                continue;
            }
            error = failure.text();
            ok = false;
            break;
        }
        if (op.kind == WriteOp::Update && query->numRowsAffected() == 0)
            refused->push_back({index, true, QStringLiteral("the row no longer exists")});
    }
    for (const std::shared_ptr<QSqlQuery> &query : used)
        query->finish();
    if (!ok || !execute(db, QStringLiteral("COMMIT"), &error)) {
        QString ignored;
        execute(db, QStringLiteral("ROLLBACK"), &ignored);
        refused->clear();
        return KDDatabaseError(KDDatabaseError::WriteFailed, error);
    }
    return KDDatabaseError();
}

void KDPersistentStore::setAside(const std::vector<WriteOp> &ops, const std::vector<Refusal> &refused)
{
    if (refused.empty())
        return;
    const QString path = unsavedChangesPath();
    QByteArray lines;
    QStringList summary;
    const QString now = QDateTime::currentDateTimeUtc().toString(Qt::ISODateWithMs);
    for (const Refusal &refusal : refused) {
        const WriteOp &op = ops[refusal.op];
        const KDEntityDescription &entity = m_schema.entity(op.key.entity);
        QJsonObject values;
        if (op.kind != WriteOp::Delete) {
            for (int i = 0; i < entity.attributeCount(); ++i) {
                if (op.kind == WriteOp::Insert || op.mask[size_t(i)])
                    values.insert(entity.attribute(i).name, QJsonValue::fromVariant(op.values[size_t(i)]));
            }
        }
        const QString objectId = uriForObjectKey(op.key);
        const QJsonObject line{
            {QStringLiteral("time"), now},
            {QStringLiteral("objectId"), objectId},
            {QStringLiteral("entity"), entity.name()},
            {QStringLiteral("change"), op.kind == WriteOp::Insert   ? QStringLiteral("insert")
                                       : op.kind == WriteOp::Update ? QStringLiteral("update")
                                                                    : QStringLiteral("delete")},
            {QStringLiteral("values"), values},
            {QStringLiteral("reason"), refusal.reason},
        };
        lines += QJsonDocument(line).toJson(QJsonDocument::Compact) + '\n';
        summary << QStringLiteral("%1 (%2)").arg(objectId, refusal.reason);
    }
    bool kept = false;
    {
        std::lock_guard<std::mutex> lock(m_setAsideMutex);
        QFile file(path);
        const bool existed = file.exists();
        if (file.open(QIODevice::WriteOnly | QIODevice::Append)) {
            if (!existed)
                restrictToOwner(path);
            kept = file.write(lines) == lines.size() && file.flush();
        }
    }
    const QString where = kept ? QStringLiteral(" in \"%1\"").arg(path)
                               : QStringLiteral(" (and could not be kept in \"%1\")").arg(path);
    ConsoleLog::log(QStringLiteral("Store: %1 change(s) could not be written and were set aside%2: %3")
                        .arg(QString::number(refused.size()), where, summary.join(QLatin1String("; "))));
}
