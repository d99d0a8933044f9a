// pulsory-measure [--realtime] [--json] [--data DIR] FILE
//
// Measures a recording as the application measures a fingertip on the camera and saves the
// measurement in the store of a data folder: --data DIR, else $KD_DATA_DIR, else a temporary folder
// that is removed at exit (the user's data is only touched when asked). Like the application's own
// data folder, the folder is made (or set) readable by its owner only (0700) and its files 0600.
// FILE is a colour trace (a CSV file with the header "time,R,G,B", time in milliseconds) or a video
// file. The replay runs as fast as the pipeline allows, or at the recording's pace with --realtime.
//
// The measurement belongs to the data folder's current user, as one taken on the measure screen
// does, so that the application's history shows it: the user the application names as current
// (the user default "user/localId"), or, when it names none (it never ran there, or after a
// logout), the anonymous local user it would take at its next start (made when the store holds
// none). It may run while the application runs on the same folder.
//
// Prints the finger, the progress and the rate as they come, then the result; with --json only one
// JSON object: finished, bpm (null unless finished), seconds_to_result (recording time from the first
// frame to the result), frames (frames up to the result) and frames_per_second (throughput).
// Exit status: 0 finished, 1 failed (time-out, recording ended without a result, or not saved),
// 2 bad arguments or unreadable file.
#include "database/KDDatabaseUser.h"
#include "database/store/KDPersistentStore.h"
#include "platform/Paths.h"
#include "platform/UserDefaults.h"
#include "profile/session/KDMeModule.h"
#include "sensor/replay/MeasurementReplay.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLockFile>
#include <QTemporaryDir>

#include <cmath>
#include <cstdio>
#include <memory>

namespace {

void printLine(const QString &line)
{
    std::fputs(qPrintable(line + QLatin1Char('\n')), stdout);
    std::fflush(stdout);
}

void printError(const QString &line)
{
    std::fputs(qPrintable(QStringLiteral("pulsory-measure: ") + line + QLatin1Char('\n')), stderr);
}

int usage()
{
    printError(QStringLiteral("usage: pulsory-measure [--realtime] [--json] [--data DIR] FILE"));
    return 2;
}

double rounded(double value, int decimals)
{
    const double scale = std::pow(10.0, decimals);
    return std::round(value * scale) / scale;
}

// The data folder's current user (see the top); null when the store cannot keep one. Runs of this
// tool at once agree on the anonymous user through a lock file of their own.
KDDatabaseUser::Ptr currentUserOf(const QString &dataDirectory)
{
    const QString currentId = UserDefaults::standard().stringForKey(KDMeModule::kUserLocalIdKey);
    if (!currentId.isEmpty()) {
        if (KDDatabaseUser::Ptr user = KDDatabaseUser::findByObjectId(currentId))
            return user;
    }
    QLockFile lock(QDir(dataDirectory).filePath(QStringLiteral("pulsory-measure.lock")));
    if (!lock.tryLock(30000))
        printError(QStringLiteral("another pulsory-measure holds %1; choosing the user without it").arg(lock.fileName()));
    KDDatabaseUser::Ptr user = KDDatabaseUser::defaultUser();
    if (user && !user->isLocal()) {
        user = KDDatabaseUser::createEntity();
        if (user)
            user->setDefaultValues();
    }
    if (!user || !user->coreDataObject())
        return nullptr;
    if (const KDDatabaseError error = user->saveAndWait(); !error.ok()) {
        printError(QStringLiteral("the anonymous user could not be saved: %1").arg(error.message()));
        return nullptr;
    }
    return user;
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication application(argc, argv);
    QCoreApplication::setApplicationName(QStringLiteral("pulsory-measure"));

    bool realtime = false;
    bool json = false;
    QString dataDirectory;
    QString file;
    const QStringList arguments = QCoreApplication::arguments().mid(1);
    for (int i = 0; i < arguments.size(); ++i) {
        const QString &argument = arguments[i];
        if (argument == QLatin1String("--realtime")) {
            realtime = true;
        } else if (argument == QLatin1String("--json")) {
            json = true;
        } else if (argument == QLatin1String("--data")) {
            if (++i >= arguments.size())
                return usage();
            dataDirectory = arguments[i];
        } else if (argument.startsWith(QLatin1String("--")) || !file.isEmpty()) {
            return usage();
        } else {
            file = argument;
        }
    }
    if (file.isEmpty())
        return usage();
    if (!QFileInfo(file).isFile()) {
        printError(QStringLiteral("%1: no such file").arg(file));
        return 2;
    }

    // The data folder: asked for, or a temporary one.
    std::unique_ptr<QTemporaryDir> temporary;
    if (dataDirectory.isEmpty())
        dataDirectory = qEnvironmentVariable("KD_DATA_DIR");
    if (dataDirectory.isEmpty()) {
        temporary = std::make_unique<QTemporaryDir>();
        if (!temporary->isValid()) {
            printError(QStringLiteral("cannot make a temporary data folder"));
            return 2;
        }
        dataDirectory = temporary->path();
    }
    // Made (or set) readable by its owner only, with owner-only files, as the application's own.
    Paths::setRoot(dataDirectory);
    if (!QFileInfo(Paths::dataDirectory()).isDir()) {
        printError(QStringLiteral("cannot make the data folder %1").arg(dataDirectory));
        return 2;
    }
    std::shared_ptr<KDPersistentStore> store;
    const KDDatabaseError storeError = KDPersistentStore::open(QDir(dataDirectory).filePath(KDPersistentStore::kStoreFileName), &store);
    if (!storeError.ok()) {
        printError(QStringLiteral("cannot open the store: %1").arg(storeError.message()));
        return 2;
    }

    KDPersistentStore::setDefaultStore(store);
    const KDDatabaseUser::Ptr user = currentUserOf(dataDirectory);

    MeasurementReplay::Options options;
    options.file = file;
    options.realtime = realtime;
    options.store = store;
    if (!json)
        options.report = printLine;

    if (!json)
        printLine(QStringLiteral("measuring %1 %2").arg(QFileInfo(file).fileName(),
                                                        realtime ? QStringLiteral("at the recording's pace")
                                                                 : QStringLiteral("as fast as possible")));
    MeasurementReplay::Result result = MeasurementReplay::run(options);
    // Bound to the user and saved again, as the measure screen does.
    if (result.record && result.error.isEmpty()) {
        if (!user) {
            result.error = QStringLiteral("the measurement was saved but bound to no user: the store keeps no user");
        } else {
            user->addHeartRateMeasurement(result.record);
            if (const KDDatabaseError error = result.record->saveAndWait(); !error.ok())
                result.error = QStringLiteral("the measurement was saved but not bound to its user: %1").arg(error.message());
        }
    }
    KDPersistentStore::setDefaultStore(nullptr);
    store.reset();

    if (result.outcome == MeasurementReplay::Outcome::Unreadable) {
        printError(result.error);
        return 2;
    }
    const bool saved = result.finished() && result.error.isEmpty();
    if (json) {
        QJsonObject object;
        object.insert(QStringLiteral("finished"), result.finished());
        object.insert(QStringLiteral("bpm"), result.finished() ? QJsonValue(result.bpm) : QJsonValue());
        object.insert(QStringLiteral("seconds_to_result"), rounded(result.secondsToResult, 3));
        object.insert(QStringLiteral("frames"), result.frames);
        object.insert(QStringLiteral("frames_per_second"), rounded(result.framesPerSecond, 1));
        printLine(QString::fromUtf8(QJsonDocument(object).toJson(QJsonDocument::Compact)));
    } else {
        const QString figures = QStringLiteral("%1 frames, %2 frames/s")
                                    .arg(result.frames)
                                    .arg(result.framesPerSecond, 0, 'f', 0);
        switch (result.outcome) {
        case MeasurementReplay::Outcome::Finished:
            printLine(QStringLiteral("finished: %1 bpm after %2 s of recording (%3)")
                          .arg(result.bpm)
                          .arg(result.secondsToResult, 0, 'f', 2)
                          .arg(figures));
            if (saved)
                printLine(QStringLiteral("saved in %1%2")
                              .arg(QDir(dataDirectory).filePath(KDPersistentStore::kStoreFileName),
                                   temporary ? QStringLiteral(" (a temporary folder, removed now)") : QString()));
            break;
        case MeasurementReplay::Outcome::TimedOut:
            printLine(QStringLiteral("failed: no result 30 s after the finger was placed (%1 s of recording, %2)")
                          .arg(result.secondsToResult, 0, 'f', 2)
                          .arg(figures));
            break;
        case MeasurementReplay::Outcome::EndedWithoutResult:
            printLine(QStringLiteral("failed: the recording ended without a result (%1 s of recording, %2)")
                          .arg(result.secondsToResult, 0, 'f', 2)
                          .arg(figures));
            break;
        case MeasurementReplay::Outcome::Unreadable:
            break;
        }
    }
    if (result.finished() && !saved)
        printError(result.error);
    return saved ? 0 : 1;
}
