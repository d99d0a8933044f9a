/*
 * Checks a store file before the store opens it, through a read-only SQLite connection of its own
 * that is removed again before the answer is returned. examine first tests the file and its folder
 * on disk and passes a missing or empty file without opening it. Otherwise it hands the open
 * connection to examineOpen, which lists the file's objects, runs SQLite's quick check and
 * compares the tables with the schema. failure turns a Qt SQL error into NotAStore, Damaged or
 * OpenFailed by SQLite's primary result code.
 */
#include "database/store/KDStoreFileCheck.h"

#include <QDir>
#include <QFileInfo>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QUuid>

const QString KDStoreFileCheck::kMetadataTable = QStringLiteral("kd_metadata");
const QString KDStoreFileCheck::kPrimaryKey = QStringLiteral("_pk");

namespace {

// SQLite's result codes that name what is wrong with a file.
constexpr int kSqliteCorrupt = 11;
constexpr int kSqliteNotADatabase = 26;

KDDatabaseError failure(const QSqlError &error)
{
    bool numeric = false;
    // Extended result codes carry the primary code in their low byte, so an extended corruption
    // code still maps to Damaged. A code that is not a number leaves numeric false and falls
    // through to OpenFailed.
    const int code = error.nativeErrorCode().toInt(&numeric) & 0xff; // the primary code
    if (numeric && code == kSqliteNotADatabase)
        return KDDatabaseError(KDDatabaseError::NotAStore, error.text());
    if (numeric && code == kSqliteCorrupt)
        return KDDatabaseError(KDDatabaseError::Damaged, error.text());
    return KDDatabaseError(KDDatabaseError::OpenFailed, error.text());
}

bool ownerMayWrite(const QFileInfo &info)
{
    // The owner's write bit as well as the system's answer: a file its owner marked read-only is
    // not written, whoever runs the application.
    return info.isWritable() && (info.permissions() & QFileDevice::WriteOwner);
}

KDDatabaseError examineOpen(QSqlDatabase &db, const KDStoreSchema &schema)
{
    // Objects whose names start with sqlite_ are SQLite's own and are left out; the escape makes
    // the underscore literal, since LIKE would otherwise read it as any one character.
    QSqlQuery query(db);
    // A read first: a file that is no database fails here.
    if (!query.exec(QStringLiteral("SELECT type, name FROM sqlite_master WHERE name NOT LIKE 'sqlite\\_%' ESCAPE '\\'")))
        return failure(query.lastError());
    QList<QPair<QString, QString>> objects;
    while (query.next())
        objects.append({query.value(0).toString(), query.value(1).toString()});
    // A step that fails partway ends next() just as the last row does, so the error can only be
    // seen after the loop.
    if (query.lastError().isValid())
        return failure(query.lastError());
    query.finish();

    if (!query.exec(QStringLiteral("PRAGMA quick_check")))
        return failure(query.lastError());
    QStringList problems;
    while (query.next())
        problems << query.value(0).toString();
    if (query.lastError().isValid())
        return failure(query.lastError());
    query.finish();
    // A healthy file gives exactly one row, "ok"; otherwise at most the first three problem lines
    // become the message.
    if (problems != QStringList{QStringLiteral("ok")})
        return KDDatabaseError(KDDatabaseError::Damaged, problems.mid(0, 3).join(QLatin1String("; ")));

    // Entity tables carry their entity's name, so renaming an entity in the schema makes every
    // existing file fail here as ForeignSchema; views and triggers are never ours.
    for (const auto &[type, name] : objects) {
        if (type == QLatin1String("index"))
            continue; // indexes add nothing a program could lose
        const bool ours = type == QLatin1String("table") && (name == KDStoreFileCheck::kMetadataTable || schema.entityNamed(name));
        if (!ours)
            return KDDatabaseError(KDDatabaseError::ForeignSchema, QStringLiteral("the %1 \"%2\" is none of this store's").arg(type, name));
        if (name == KDStoreFileCheck::kMetadataTable)
            continue;
        QString escaped = name;
        escaped.replace(QLatin1Char('"'), QLatin1String("\"\""));
        // Doubling embedded quotes keeps the name one quoted identifier; table_info's second
        // column (index 1) holds each column's name.
        if (!query.exec(QStringLiteral("PRAGMA table_info(\"%1\")").arg(escaped)))
            return failure(query.lastError());
        bool hasKey = false;
        while (query.next())
            hasKey = hasKey || query.value(1).toString() == KDStoreFileCheck::kPrimaryKey;
        query.finish();
        if (!hasKey)
            return KDDatabaseError(KDDatabaseError::ForeignSchema,
                                   QStringLiteral("the table \"%1\" has no column %2").arg(name, KDStoreFileCheck::kPrimaryKey));
    }
    return KDDatabaseError();
}

} // namespace

KDDatabaseError KDStoreFileCheck::examine(const QString &filePath, const KDStoreSchema &schema)
{
    const QFileInfo info(filePath);
    const QFileInfo folder(info.absolutePath());
    if (info.exists() && !info.isFile())
        return KDDatabaseError(KDDatabaseError::OpenFailed, QStringLiteral("not a file"));
    if (info.exists() && !info.isReadable())
        return KDDatabaseError(KDDatabaseError::OpenFailed, QStringLiteral("the file cannot be read"));
    if ((info.exists() && !ownerMayWrite(info)) || (folder.exists() && !ownerMayWrite(folder)))
        return KDDatabaseError(KDDatabaseError::ReadOnly, QStringLiteral("the file or its folder cannot be written"));
    // SQLite treats an empty file as a new database, so there is nothing to read; the store lays
    // out the schema itself.
    if (!info.exists() || info.size() == 0)
        return KDDatabaseError();

    // A fresh connection name per call lets checks on several threads run at once without sharing
    // or replacing a connection.
    const QString name = QStringLiteral("kdstore-check-") + QUuid::createUuid().toString(QUuid::WithoutBraces);
    KDDatabaseError result;
    {
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), name);
        db.setDatabaseName(filePath);
        // Read-only, so neither the check nor a failure changes the file; the busy timeout waits
        // up to ten seconds for another process's lock before the open or a read fails.
        db.setConnectOptions(QStringLiteral("QSQLITE_OPEN_READONLY;QSQLITE_BUSY_TIMEOUT=10000"));
        if (!db.open())
            result = failure(db.lastError());
        else
            result = examineOpen(db, schema);
        // The QSqlDatabase handle must be gone before removeDatabase is called, hence the inner
        // block that closes it and ends its scope first.
        db.close();
    }
    QSqlDatabase::removeDatabase(name);
    return result;
}
