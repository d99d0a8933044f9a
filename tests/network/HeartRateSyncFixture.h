/*
 * SetUp opens a store file in the environment's data directory and makes it the default store,
 * signs in on the test server, logs the engine in, and saves a database user whose global id and
 * email match the engine's account. Tests add measurements with addLocal and run download and
 * upload, each of which waits for its callback and then drains the main queue. They then compare
 * localSide with serverSide, two maps keyed by server id. TearDown stops requests and pending
 * callbacks before it releases the user and then the store.
 */
#pragma once
// The heart-rate synchronisation against the test server: a real store in the test's folder, a
// stored user who is the engine's (logged-in) account, and helpers to run the download and the
// upload and to compare both sides.
#include "network/EngineFixture.h"

#include "network/account/KDNLoginSuccessResponse.h"

#include "database/KDDatabaseUser.h"
#include "database/store/KDPersistentStore.h"
#include "network/heartrate/KDNetworkEngineHeartRateSync.h"

#include <QSqlDatabase>
#include <QSqlQuery>
#include <QUuid>

using Measurement = KDDatabaseHeartRateMeasurement;
using Sync = KDNetworkEngineHeartRateSync;

// How one synchronisation call ended.
struct SyncOutcome {
    // Every callback appends its name, so comparing with {"success"} also catches a second
    // callback or an error that follows a success.
    QStringList events;
    std::optional<KDNError> error;

    // Both blocks write into this object through the captured pointer, so it has to stay alive
    // until a callback has run; download and upload keep it alive while they wait.
    Sync::SuccessBlock onSuccess()
    {
        return [this] { events << QStringLiteral("success"); };
    }
    Sync::ErrorBlock onError()
    {
        return [this](const KDNError &e) {
            events << QStringLiteral("error");
            error = e;
        };
    }
    // True as soon as either block has run once.
    bool ended() const { return !events.isEmpty(); }
};

class HeartRateSyncTest : public EngineFixture {
protected:
    void SetUp() override
    {
        // The path is the data directory, a slash and kStoreFileName; a failed open stops SetUp
        // with the store's error message.
        const KDDatabaseError error =
            KDPersistentStore::open(environment.dataDirectory() + QStringLiteral("/") + KDPersistentStore::kStoreFileName, &store);
        ASSERT_TRUE(error.ok()) << error.message().toStdString();
        // The default store is set before the user entity below is created and saved, and TearDown
        // clears it only after the user is released.
        KDPersistentStore::setDefaultStore(store);
        serverUserId = signIn();
        Outcome login;
        // Logs in with the account signIn left on the engine; the next two checks require exactly
        // one success callback.
        engine->loginUser(*engine->user(), login.onSuccess<KDNLoginSuccessResponse>(), login.onError());
        ASSERT_TRUE(waitFor(login));
        ASSERT_EQ(login.events, QStringList{QStringLiteral("success")});
        const KDNetworkUser networkUser = *engine->user();
        // uploadPath and serverSide address the server's data by serverUserId, so the engine's
        // logged-in id must be that same id.
        ASSERT_EQ(networkUser.globalId, serverUserId);
        user = KDDatabaseUser::createEntity();
        user->setGlobalId(serverUserId);
        user->setEmail(networkUser.email);
        ASSERT_TRUE(user->saveAndWait().ok());
    }

    void TearDown() override
    {
        // Requests are cancelled and held server replies released before the main queue is
        // drained, so queued callbacks run while the user and store still exist.
        engine->cancelAllRequests();
        server.releaseHeld();
        drainMainQueue();
        // The user is released before the default store is cleared and the store itself is
        // dropped.
        user.reset();
        KDPersistentStore::setDefaultStore(nullptr);
        store.reset();
    }

    // A measurement of the user, saved.
    Measurement::Ptr addLocal(qint64 dateMs, int heartRate, int type = 1, const QString &notes = QString())
    {
        // Every measurement gets a duration of 10.5, and the type defaults to 1.
        Measurement::Ptr measurement = Measurement::createEntity();
        measurement->setDate(QDateTime::fromMSecsSinceEpoch(dateMs, Qt::UTC));
        measurement->setHeartRateValue(heartRate);
        measurement->setMeasurementType(type);
        measurement->setMeasurementDuration(10.5);
        // A null notes string leaves the notes unset, while an empty but non-null string is
        // stored.
        if (!notes.isNull())
            measurement->setNotes(notes);
        user->addHeartRateMeasurement(measurement);
        // EXPECT rather than ASSERT, so a failed save is reported and the measurement is still
        // returned.
        EXPECT_TRUE(measurement->saveAndWait().ok());
        return measurement;
    }

    SyncOutcome download()
    {
        SyncOutcome outcome;
        Sync::downloadHeartRateMeasurementsOfUser(*engine, user, outcome.onSuccess(), outcome.onError());
        // Waits up to 15000 ms; on a timeout the failure is recorded and the outcome comes back
        // with no events.
        EXPECT_TRUE(waitUntil([&] { return outcome.ended(); }, 15000));
        // Work the sync posted to the main queue finishes here, before the caller compares the two
        // sides.
        drainMainQueue();
        return outcome;
    }

    SyncOutcome upload()
    {
        SyncOutcome outcome;
        Sync::uploadUnsyncedHeartRateMeasurementsForUser(*engine, user, outcome.onSuccess(), outcome.onError());
        EXPECT_TRUE(waitUntil([&] { return outcome.ended(); }, 15000));
        drainMainQueue();
        return outcome;
    }

    // What the history would do after a save: download, then upload.
    void sync()
    {
        EXPECT_EQ(download().events, QStringList{QStringLiteral("success")});
        EXPECT_EQ(upload().events, QStringList{QStringLiteral("success")});
    }

    // For a serverUserId of 42 this gives "/users/42/heartrate".
    QString uploadPath() const { return QStringLiteral("/users/%1/heartrate").arg(serverUserId); }
    static QString syncPath() { return QStringLiteral("/users/heartrate/sync"); }

    // The user's live measurements as the server would list them: id -> "date|heartRate|type|notes".
    QMap<qint64, QString> localSide() const
    {
        QMap<qint64, QString> side;
        // A measurement without a server id is keyed -1, so several unsynced ones collapse into
        // one entry and the last one wins; missing values print as 0.
        for (const Measurement::Ptr &m : user->heartRateMeasurements())
            side.insert(m->serverId().value_or(-1), QStringLiteral("%1|%2|%3|%4")
                                                        .arg(m->date().toMSecsSinceEpoch())
                                                        .arg(m->heartRateValue().value_or(0))
                                                        .arg(m->measurementType().value_or(0))
                                                        .arg(m->notes()));
        return side;
    }
    QMap<qint64, QString> serverSide() const
    {
        QMap<qint64, QString> side;
        // Each group carries an id, a date and a "measures" map; a missing key reads as 0 or an
        // empty string.
        for (const QVariantMap &group : server.heartRateMeasurements(serverUserId)) {
            const QVariantMap measures = group.value(QStringLiteral("measures")).toMap();
            side.insert(group.value(QStringLiteral("id")).toLongLong(), QStringLiteral("%1|%2|%3|%4")
                                                                            .arg(group.value(QStringLiteral("date")).toLongLong())
                                                                            .arg(measures.value(QStringLiteral("heartRate")).toInt())
                                                                            .arg(measures.value(QStringLiteral("measurementType")).toInt())
                                                                            .arg(measures.value(QStringLiteral("notes")).toString()));
        }
        return side;
    }

    // Makes every insert of a measurement into the store file fail (another connection adds a
    // trigger), or lifts that again.
    void refuseMeasurementInserts(bool refuse)
    {
        // A fresh connection name on each call keeps this connection apart from any other
        // registered in the process.
        const QString name = QUuid::createUuid().toString();
        {
            QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), name);
            db.setDatabaseName(store->filePath());
            ASSERT_TRUE(db.open());
            QSqlQuery query(db);
            // RAISE(ABORT) aborts the insert statement; dropping a trigger that does not exist
            // fails, so a call with false must follow one with true.
            ASSERT_TRUE(query.exec(refuse ? QStringLiteral("CREATE TRIGGER refuse_inserts BEFORE INSERT ON \"KDCoreDataHeartRateMeasurement\" "
                                                           "BEGIN SELECT RAISE(ABORT, 'refused by the test'); END")
                                          : QStringLiteral("DROP TRIGGER refuse_inserts")));
            // The inner scope ends the db and query handles before removeDatabase, which expects
            // no handle of that connection to remain.
            db.close();
        }
        QSqlDatabase::removeDatabase(name);
    }

    std::shared_ptr<KDPersistentStore> store;
    KDDatabaseUser::Ptr user;
    // Zero until SetUp signs in.
    quint64 serverUserId = 0;
};
