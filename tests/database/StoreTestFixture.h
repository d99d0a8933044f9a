#pragma once
// A test with its own world (temporary data folder, memory keychain, fresh user defaults, log
// capture) and a real store file in it, installed as the default store. `restart` drops the store
// and opens a new one on the same file, as a new launch would.
#include "database/store/KDPersistentStore.h"
#include "support/TestEnvironment.h"

#include <QSqlDatabase>
#include <QSqlQuery>
#include <QUuid>

#include <gtest/gtest.h>

class StoreTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        const KDDatabaseError error = KDPersistentStore::open(storePath(), &store);
        ASSERT_TRUE(error.ok()) << error.message().toStdString();
        KDPersistentStore::setDefaultStore(store);
    }

    void TearDown() override
    {
        KDPersistentStore::setDefaultStore(nullptr);
        store.reset();
    }

    QString storePath() const { return env.dataDirectory() + QStringLiteral("/") + KDPersistentStore::kStoreFileName; }

    void restart()
    {
        KDPersistentStore::setDefaultStore(nullptr);
        store.reset();
        const KDDatabaseError error = KDPersistentStore::open(storePath(), &store);
        ASSERT_TRUE(error.ok()) << error.message().toStdString();
        KDPersistentStore::setDefaultStore(store);
    }

    // Runs a query on the file through a connection of its own (what another process would see).
    static QVariantList queryFile(const QString &path, const QString &sql)
    {
        const QString name = QUuid::createUuid().toString();
        QVariantList values;
        {
            QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), name);
            db.setDatabaseName(path);
            if (db.open()) {
                QSqlQuery query(db);
                if (query.exec(sql)) {
                    while (query.next())
                        values << query.value(0);
                }
            }
            db.close();
        }
        QSqlDatabase::removeDatabase(name);
        return values;
    }

    // Runs statements on a file through a plain connection of its own (another program's writes).
    static bool runOnFile(const QString &path, const QStringList &statements)
    {
        const QString name = QUuid::createUuid().toString();
        bool ok = true;
        {
            QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), name);
            db.setDatabaseName(path);
            ok = db.open();
            for (const QString &statement : statements) {
                QSqlQuery query(db);
                ok = ok && query.exec(statement);
            }
            db.close();
        }
        QSqlDatabase::removeDatabase(name);
        return ok;
    }

    qint64 countInFile(const QString &table, const QString &where = QString()) const
    {
        const QString sql = QStringLiteral("SELECT count(*) FROM \"%1\"%2").arg(table, where.isEmpty() ? QString() : QStringLiteral(" WHERE ") + where);
        const QVariantList values = queryFile(storePath(), sql);
        return values.isEmpty() ? -1 : values.first().toLongLong();
    }

    TestEnvironment env;
    std::shared_ptr<KDPersistentStore> store;
};

inline void PrintTo(const QString &text, std::ostream *os)
{
    *os << '"' << text.toStdString() << '"';
}
