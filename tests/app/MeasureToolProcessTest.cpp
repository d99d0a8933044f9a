// pulsory-measure as processes on one data folder: several runs at once all save, each measurement
// belongs to the folder's current user, so the application's history shows it, and the folder is
// readable by its owner only, as the application's own.
#include "database/KDDatabaseHeartRateMeasurement.h"
#include "database/KDDatabaseUser.h"
#include "database/store/KDPersistentStore.h"
#include "platform/UserDefaults.h"
#include "profile/session/KDMeModule.h"
#include "support/TestEnvironment.h"
#include "support/Wait.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QProcessEnvironment>

#include <memory>
#include <vector>

#include <sys/stat.h>

namespace {
// The permission bits of a file or folder; -1 when it does not exist.
int permissionBits(const QString &path)
{
    // The mask 07777 keeps the permission, setuid, setgid and sticky bits and drops the file-type
    // bits, so a folder whose st_mode is 040700 yields 0700.
    struct stat info {};
    return ::stat(QFile::encodeName(path).constData(), &info) == 0 ? int(info.st_mode & 07777) : -1;
}
} // namespace

#ifndef KD_MEASURE_TOOL
#error "the build names the measurement tool (tests/app/CMakeLists.txt)"
#endif

TEST(MeasureToolProcess, RunsAtOnceOnOneFolderAllSaveAndBindToTheFoldersCurrentUser)
{
    // Each case gets a fresh TestEnvironment, so the two cases never share a data folder or
    // defaults.
    enum class Folder { WithCurrentUser, WithoutUser };
    for (const Folder folder : {Folder::WithCurrentUser, Folder::WithoutUser}) {
        SCOPED_TRACE(folder == Folder::WithCurrentUser ? "a folder with a logged-in current user" : "a folder without users");
        TestEnvironment environment;
        // Without users: a data folder that does not exist yet, two levels down.
        const QString dataDirectory = folder == Folder::WithCurrentUser ? environment.dataDirectory()
                                                                        : environment.dataDirectory() + QStringLiteral("/measured/data");
        const QString storePath = QDir(dataDirectory).filePath(KDPersistentStore::kStoreFileName);
        QString currentId;
        // Seeds the folder before any run. The anonymous default user and a named user are both
        // saved, and the named user's objectId goes into the defaults under kUserLocalIdKey.
        if (folder == Folder::WithCurrentUser) {
            std::shared_ptr<KDPersistentStore> store;
            ASSERT_TRUE(KDPersistentStore::open(storePath, &store).ok());
            KDPersistentStore::setDefaultStore(store);
            KDDatabaseUser::Ptr anonymous = KDDatabaseUser::defaultUser();
            ASSERT_TRUE(anonymous->saveAndWait().ok());
            KDDatabaseUser::Ptr user = KDDatabaseUser::createEntity();
            user->setGlobalId(42);
            user->setEmail(QStringLiteral("ann@example.org"));
            ASSERT_TRUE(user->saveAndWait().ok());
            currentId = user->objectId();
            environment.defaults().setValue(KDMeModule::kUserLocalIdKey, currentId);
            // The defaults are synchronized so they are written out before the runs start and read
            // the current user.
            ASSERT_TRUE(environment.defaults().synchronize());
            // The test's default store is cleared here, and a new one is opened only after every
            // run has ended.
            KDPersistentStore::setDefaultStore(nullptr);
        }

        std::vector<std::unique_ptr<QProcess>> runs;
        // All three runs are started before any is waited on, so they write to the same folder at
        // the same time.
        for (const char *recording : {"subject_02", "subject_17", "subject_18"}) {
            auto run = std::make_unique<QProcess>();
            QProcessEnvironment processEnvironment = QProcessEnvironment::systemEnvironment();
            // An inherited KD_DATA_DIR is removed from the runs' environment, leaving --data as
            // the only folder given to them.
            processEnvironment.remove(QStringLiteral("KD_DATA_DIR"));
            run->setProcessEnvironment(processEnvironment);
            // Standard error is merged into the output, so the readAll below also captures error
            // text and prints it when an exit code is not 0.
            run->setProcessChannelMode(QProcess::MergedChannels);
            run->start(QStringLiteral(KD_MEASURE_TOOL),
                       {QStringLiteral("--data"), dataDirectory,
                        QStringLiteral(KD_SOURCE_BUNDLE_DIR "/recordings/%1.csv").arg(QLatin1String(recording))});
            ASSERT_TRUE(run->waitForStarted(scaledTimeout(10000)));
            runs.push_back(std::move(run));
        }
        // The runs are waited on in start order. Each gets up to the scaled 120 s.
        for (const std::unique_ptr<QProcess> &run : runs) {
            ASSERT_TRUE(run->waitForFinished(scaledTimeout(120000)));
            const QByteArray output = run->readAll();
            EXPECT_EQ(run->exitStatus(), QProcess::NormalExit);
            EXPECT_EQ(run->exitCode(), 0) << output.toStdString();
        }
        EXPECT_EQ(permissionBits(dataDirectory), 0700);
        if (folder == Folder::WithoutUser) {
            // In the case without users the folder sits two levels below the environment's folder,
            // so the intermediate folder must also be 0700.
            EXPECT_EQ(permissionBits(QFileInfo(dataDirectory).path()), 0700); // made on the way
        }
        EXPECT_EQ(permissionBits(storePath), 0600);

        std::shared_ptr<KDPersistentStore> store;
        ASSERT_TRUE(KDPersistentStore::open(storePath, &store).ok());
        KDPersistentStore::setDefaultStore(store);
        const QList<KDDatabaseHeartRateMeasurement::Ptr> all = KDDatabaseHeartRateMeasurement::findAll();
        // Three runs give three measurements, so none was lost to the concurrent writes.
        EXPECT_EQ(all.size(), 3);
        // Without a named current user: the anonymous local user the application takes at its start.
        const KDDatabaseUser::Ptr owner =
            folder == Folder::WithCurrentUser ? KDDatabaseUser::findByObjectId(currentId) : KDDatabaseUser::defaultUser();
        ASSERT_TRUE(owner);
        if (folder == Folder::WithoutUser) {
            EXPECT_TRUE(owner->isLocal());
            EXPECT_EQ(KDDatabaseUser::findAll().size(), 1) << "the runs agreed on one anonymous user";
        }
        // Each of the three measurements must be bound to the same owner for the history to show
        // them.
        EXPECT_EQ(owner->heartRateMeasurements().size(), 3);
        // The default store is cleared so the next case starts without a store left open.
        KDPersistentStore::setDefaultStore(nullptr);
    }
}
