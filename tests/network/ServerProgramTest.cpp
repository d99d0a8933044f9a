// The test server as a program: started as a process of its own, it serves a login and the
// heart-rate synchronisation through its settings override, and keeps what it got in its data file
// across a restart.
#include "database/KDDatabaseUser.h"
#include "database/store/KDPersistentStore.h"
#include "network/account/KDNLoginSuccessResponse.h"
#include "network/engine/KDNetworkEngine.h"
#include "network/heartrate/KDNetworkEngineHeartRateSync.h"
#include "platform/Settings.h"
#include "support/TestEnvironment.h"
#include "support/Wait.h"

#include <gtest/gtest.h>

#include <QFile>
#include <QJsonDocument>
#include <QProcess>
#include <QTemporaryDir>

#include <memory>

#ifndef KD_SERVER_PROGRAM
#error "the build names the server program (tests/network/CMakeLists.txt)"
#endif

namespace {
using Measurement = KDDatabaseHeartRateMeasurement;
using Sync = KDNetworkEngineHeartRateSync;

// The server program in a process of its own; the output is collected as it comes.
class ServerProcess {
public:
    explicit ServerProcess(const QStringList &arguments)
    {
        // Connected before start so no output is missed. Each chunk is appended, so output() holds
        // everything printed so far.
        QObject::connect(&m_process, &QProcess::readyReadStandardOutput, [this] { m_output += m_process.readAllStandardOutput(); });
        m_process.start(QStringLiteral(KD_SERVER_PROGRAM), arguments);
    }
    // A server still running when its scope ends, for instance after a failed assertion returns
    // early, is killed and waited for.
    ~ServerProcess()
    {
        if (m_process.state() != QProcess::NotRunning) {
            m_process.kill();
            m_process.waitForFinished(scaledTimeout(5000));
        }
    }
    // Searches all output gathered so far, so a fragment printed before the call still counts.
    // Gives up after the 10000 limit.
    bool waitForOutput(const QString &fragment) { return waitUntil([&] { return output().contains(fragment); }, 10000); }
    QString output() const { return QString::fromUtf8(m_output); }
    // Ends it as a person would (SIGTERM); true when it exited cleanly.
    bool stop()
    {
        m_process.terminate();
        // Terminating is not enough on its own: the process must also have exited normally with
        // code 0 before the time runs out.
        return waitUntil([&] { return m_process.state() == QProcess::NotRunning; }, 10000) && m_process.exitStatus() == QProcess::NormalExit
            && m_process.exitCode() == 0;
    }

private:
    QProcess m_process;
    QByteArray m_output;
};

// An engine configured from the override the program wrote, logged in as the account.
std::shared_ptr<KDNetworkEngine> loggedInEngine(const QString &settingsPath, const QString &email, const QString &password)
{
    // Reads the settings override the server program wrote at start-up. If the file is missing,
    // the test fails here, but an engine is still built and returned.
    QFile file(settingsPath);
    EXPECT_TRUE(file.open(QIODevice::ReadOnly));
    auto engine = KDNetworkEngine::create();
    engine->configureFromSettings(Settings(QJsonDocument::fromJson(file.readAll()).toVariant().toMap()));
    KDNetworkUser user;
    user.email = email;
    user.password = password;
    bool done = false;
    // Success and failure both end the wait, so a refused login is caught only by later checks
    // such as the non-zero global id.
    engine->loginUser(user, [&](const std::shared_ptr<KDNLoginSuccessResponse> &) { done = true; },
                      [&](const std::shared_ptr<KDNErrorResponse> &) { done = true; });
    EXPECT_TRUE(waitUntil([&] { return done; }, 10000));
    return engine;
}

// A stored user for the engine's account, in a fresh store.
KDDatabaseUser::Ptr storedUser(const KDNetworkEngine &engine)
{
    KDDatabaseUser::Ptr user = KDDatabaseUser::createEntity();
    // Copying the engine's global id ties the stored user to the server account that the
    // synchronisation calls address.
    user->setGlobalId(engine.user()->globalId);
    EXPECT_TRUE(user->saveAndWait().ok());
    return user;
}

// Turns a synchronisation call with success and error callbacks into a bool. The error callback
// ends the wait without success, so the result is true only when success was called within 15000.
bool run(const std::function<void(Sync::SuccessBlock, Sync::ErrorBlock)> &call)
{
    bool ended = false;
    bool succeeded = false;
    call([&] { ended = succeeded = true; }, [&](const KDNError &) { ended = true; });
    return waitUntil([&] { return ended; }, 15000) && succeeded;
}
}

TEST(ServerProgram, LogsInAndSynchronisesAsASeparateProcessAndKeepsItsData)
{
    TestEnvironment environment;
    QTemporaryDir dir;
    const QString data = dir.filePath(QStringLiteral("server.json"));
    const QString settings = dir.filePath(QStringLiteral("Settings.json"));
    // The account argument carries the email and password separated by a colon, the same pair the
    // engine logs in with below.
    const QStringList arguments{QStringLiteral("--data"), data, QStringLiteral("--settings"), settings, QStringLiteral("--account"),
                                QStringLiteral("ann@example.org:secret-pw")};
    // A fixed instant in UTC, so the date read back after the restart can be compared exactly.
    const QDateTime measured = QDateTime::fromMSecsSinceEpoch(1735718400000, Qt::UTC);
    {
        // The first server lives only in this block. It is stopped and destroyed before the second
        // is started on the same data file.
        ServerProcess server(arguments);
        ASSERT_TRUE(server.waitForOutput(QStringLiteral("Pulsory test server on http://127.0.0.1:"))) << server.output().toStdString();
        std::shared_ptr<KDPersistentStore> store;
        // Each run uses its own database file. The measurement found after the restart therefore
        // cannot come from the local store and must have come from the server.
        ASSERT_TRUE(KDPersistentStore::open(dir.filePath(QStringLiteral("first.sqlite")), &store).ok());
        KDPersistentStore::setDefaultStore(store);
        std::shared_ptr<KDNetworkEngine> engine = loggedInEngine(settings, QStringLiteral("ann@example.org"), QStringLiteral("secret-pw"));
        ASSERT_NE(engine->user()->globalId, 0u);
        KDDatabaseUser::Ptr user = storedUser(*engine);
        Measurement::Ptr measurement = Measurement::createEntity();
        measurement->setDate(measured);
        measurement->setHeartRateValue(64);
        user->addHeartRateMeasurement(measurement);
        ASSERT_TRUE(measurement->saveAndWait().ok());

        // Both calls must report success. After the upload, the measurement holds the id the
        // server gave it.
        EXPECT_TRUE(run([&](auto success, auto error) { Sync::downloadHeartRateMeasurementsOfUser(*engine, user, success, error); }));
        EXPECT_TRUE(run([&](auto success, auto error) { Sync::uploadUnsyncedHeartRateMeasurementsForUser(*engine, user, success, error); }));
        EXPECT_TRUE(measurement->serverId().has_value());
        // The server logs each heart-rate upload with its count, so this confirms that exactly one
        // measurement reached it.
        EXPECT_TRUE(server.waitForOutput(QStringLiteral("POST /users/%1/heartrate 200 (1 measurements)").arg(engine->user()->globalId)))
            << server.output().toStdString();
        // The server must exit cleanly. The default store is then cleared before the block's store
        // pointer goes out of scope.
        EXPECT_TRUE(server.stop());
        KDPersistentStore::setDefaultStore(nullptr);
    }

    // Started again on its data file, it still has the measurement.
    ServerProcess server(arguments);
    // The second run prints the same start line, matched here without the port.
    ASSERT_TRUE(server.waitForOutput(QStringLiteral("Pulsory test server on"))) << server.output().toStdString();
    std::shared_ptr<KDPersistentStore> store;
    ASSERT_TRUE(KDPersistentStore::open(dir.filePath(QStringLiteral("second.sqlite")), &store).ok());
    KDPersistentStore::setDefaultStore(store);
    std::shared_ptr<KDNetworkEngine> engine = loggedInEngine(settings, QStringLiteral("ann@example.org"), QStringLiteral("secret-pw"));
    KDDatabaseUser::Ptr user = storedUser(*engine);
    EXPECT_TRUE(run([&](auto success, auto error) { Sync::downloadHeartRateMeasurementsOfUser(*engine, user, success, error); }));
    // The new user started with no measurements, so the single one, with its date and value, was
    // read from the restarted server's data.
    const KDDatabaseUser::MeasurementList downloaded = user->heartRateMeasurements();
    ASSERT_EQ(downloaded.size(), 1);
    EXPECT_EQ(downloaded.first()->date(), measured);
    EXPECT_EQ(downloaded.first()->heartRateValue(), 64);
    EXPECT_TRUE(server.stop());
    // In this order: pending requests are cancelled and queued main-queue work is drained while
    // the second store is still the default.
    engine->cancelAllRequests();
    drainMainQueue();
    KDPersistentStore::setDefaultStore(nullptr);
}
