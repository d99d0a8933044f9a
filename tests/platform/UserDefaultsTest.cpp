/*
 * Tests that a key-value store kept in one file at a given path gives values back after a restart,
 * which means a fresh instance on the same path. It also checks that a process killed in the
 * middle of a write leaves a whole file, and that a file that does not parse is moved aside rather
 * than lost. A file that cannot be read is never written over, and values shaped like the store's
 * own tagged maps come back unchanged. The data folders and the file must end up with no group or
 * other permission bits.
 */
#include "platform/Paths.h"
#include "platform/UserDefaults.h"
#include "support/Wait.h"

#include <gtest/gtest.h>

#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QScopeGuard>
#include <QTemporaryDir>

#include <algorithm>
#include <csignal>
#include <fcntl.h>
#include <memory>
#include <poll.h>
#include <sys/wait.h>
#include <unistd.h>
#include <utility>

// Everything is written through one instance and read through another on the same path, so only
// what reached the file is checked.
TEST(UserDefaults, TypedValuesSurviveARestart)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("UserDefaults.json"));
    const QDateTime when = QDateTime::fromMSecsSinceEpoch(1767225600123LL);
    {
        UserDefaults defaults(path);
        defaults.setValue(QStringLiteral("s"), QStringLiteral("text"));
        defaults.setValue(QStringLiteral("i"), 42);
        // 1 << 40 does not fit in 32 bits, so integerForKey must keep the full 64-bit value.
        defaults.setValue(QStringLiteral("big"), QVariant::fromValue(qint64(1) << 40));
        defaults.setValue(QStringLiteral("d"), 2.5);
        defaults.setValue(QStringLiteral("b"), true);
        defaults.setValue(QStringLiteral("date"), when);
        // The bytes must come back byte for byte and the same length, not as text.
        defaults.setValue(QStringLiteral("bytes"), QByteArray("\x00\x01\xff", 3));
        defaults.setValue(QStringLiteral("list"), QVariantList{1, QStringLiteral("two")});
        defaults.setValue(QStringLiteral("gone"), 1);
        defaults.removeObjectForKey(QStringLiteral("gone"));
    }
    UserDefaults restarted(path);
    EXPECT_EQ(restarted.stringForKey(QStringLiteral("s")), QStringLiteral("text"));
    EXPECT_EQ(restarted.integerForKey(QStringLiteral("i")), 42);
    EXPECT_EQ(restarted.integerForKey(QStringLiteral("big")), qint64(1) << 40);
    EXPECT_DOUBLE_EQ(restarted.doubleForKey(QStringLiteral("d")), 2.5);
    EXPECT_TRUE(restarted.boolForKey(QStringLiteral("b")));
    EXPECT_EQ(restarted.dateForKey(QStringLiteral("date")), when);
    EXPECT_EQ(restarted.value(QStringLiteral("bytes")).toByteArray(), QByteArray("\x00\x01\xff", 3));
    EXPECT_EQ(restarted.value(QStringLiteral("list")).toList().size(), 2);
    EXPECT_FALSE(restarted.contains(QStringLiteral("gone")));
    EXPECT_FALSE(restarted.contains(QStringLiteral("never")));
    // A key that was never set reads as a null QString rather than failing.
    EXPECT_EQ(restarted.stringForKey(QStringLiteral("never")), QString());
}

TEST(UserDefaults, AProcessKilledWhileWritingLeavesAReadableFile)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("UserDefaults.json"));
    // Each write carries 200000 characters, so the kill is likely to land while a write is under
    // way.
    const QString filler(200000, QLatin1Char('x'));
    {
        UserDefaults defaults(path);
        // Generation 0 makes sure a whole file exists before the first child starts writing.
        defaults.setValue(QStringLiteral("generation"), 0);
    }
    for (int round = 0; round < 5; ++round) {
        SCOPED_TRACE(round);
        int reports[2];
        // The child reports each finished generation through this pipe; O_CLOEXEC keeps the ends
        // from leaking into any program the process starts.
        ASSERT_EQ(pipe2(reports, O_CLOEXEC), 0);
        const pid_t child = fork();
        ASSERT_GE(child, 0);
        // The child never leaves this branch on its own: it loops until SIGKILL, or calls _exit
        // when a report cannot be written.
        if (child == 0) {
            // Writes large files as fast as it can until it is killed, and reports each generation
            // once it is written.
            close(reports[0]);
            UserDefaults defaults(path);
            for (int i = 1;; ++i) {
                defaults.setValue(QStringLiteral("filler"), filler);
                defaults.setValue(QStringLiteral("generation"), i);
                // The report goes out only after both setValue calls have returned, so a reported
                // generation must already be in the file.
                if (write(reports[1], &i, sizeof i) != sizeof i)
                    _exit(1);
            }
        }
        // With its own write end closed, the parent's read returns 0 once the child is dead, which
        // makes readReport return false.
        close(reports[1]);
        bool reaped = false;
        const auto stopChild = [&] {
            // std::exchange lets the explicit call and the scope guard both run stopChild while
            // the child is killed and reaped only once; the guard covers an ASSERT that returns
            // early.
            if (!std::exchange(reaped, true)) {
                kill(child, SIGKILL);
                waitpid(child, nullptr, 0);
            }
        };
        const auto stopOnExit = qScopeGuard(stopChild);
        // Killed after a different number of reported writes each round, while it writes the next.
        const int killAfter = 1 + 2 * round;
        int reported = 0;
        const auto readReport = [&] {
            int generation = 0;
            if (read(reports[0], &generation, sizeof generation) != sizeof generation)
                return false; // the writer ended
            reported = generation;
            return true;
        };
        QDeadlineTimer deadline(scaledTimeout(kWaitTimeoutMs));
        while (reported < killAfter && !deadline.hasExpired()) {
            pollfd ready{reports[0], POLLIN, 0};
            // Each poll waits between 1 ms and 1 s, so the deadline is checked again at least once
            // a second; a failed read means the writer ended.
            if (poll(&ready, 1, int(std::clamp<qint64>(deadline.remainingTime(), 1, 1000))) > 0 && !readReport())
                break;
        }
        ASSERT_GE(reported, killAfter) << "the writer did not report its writes";
        stopChild();
        // Drains the reports sent between the last poll and the kill, so reported ends as the
        // child's last confirmed generation.
        while (readReport()) {
        } // writes reported between the last look and the kill
        close(reports[0]);

        // Every reported write is in the file, perhaps the one under way too; never a broken file.
        UserDefaults reopened(path);
        // The child may have finished one more write and been killed before reporting it, so
        // generation may be reported or reported + 1, and the filler must be whole either way.
        EXPECT_GE(reopened.integerForKey(QStringLiteral("generation")), reported);
        EXPECT_LE(reopened.integerForKey(QStringLiteral("generation")), reported + 1);
        EXPECT_TRUE(reopened.stringForKey(QStringLiteral("filler")) == filler);
    }
}

// The cases are a malformed file, a truncated object and valid JSON that is an array rather than
// an object; each must be rejected.
TEST(UserDefaults, AFileThatDoesNotParseIsKeptAsideAndTheDefaultsStartEmpty)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("UserDefaults.json"));
    for (const QByteArray &content : {QByteArray("{ not json"), QByteArray("{\"uniqueIdentifierForThisAppInstall\": \"A-B\", \"la"),
                                      QByteArray("[1, 2]")}) {
        SCOPED_TRACE(content.toStdString());
        // Clears what the previous case left, so exactly one set-aside file can be expected.
        for (const QString &name : QDir(dir.path()).entryList(QDir::Files))
            QFile::remove(dir.filePath(name));
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(content);
        file.close();

        UserDefaults defaults(path);
        EXPECT_FALSE(defaults.contains(QStringLiteral("x")));
        EXPECT_TRUE(defaults.setValue(QStringLiteral("x"), 1));
        // A temporary second instance confirms the new value reached the file, not just memory.
        EXPECT_EQ(UserDefaults(path).integerForKey(QStringLiteral("x")), 1);
        const QStringList aside = QDir(dir.path()).entryList({QStringLiteral("UserDefaults.json.unparsable-*")}, QDir::Files);
        ASSERT_EQ(aside.size(), 1);
        QFile kept(dir.filePath(aside.first()));
        ASSERT_TRUE(kept.open(QIODevice::ReadOnly));
        // The set-aside copy holds the original bytes unchanged.
        EXPECT_EQ(kept.readAll(), content);
    }
}

TEST(UserDefaults, AFileThatCannotBeReadIsNeverWrittenOver)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("UserDefaults.json"));
    {
        UserDefaults first(path);
        ASSERT_TRUE(first.setValue(QStringLiteral("uniqueIdentifierForThisAppInstall"), QStringLiteral("A-B-C")));
        ASSERT_TRUE(first.setValue(QStringLiteral("remindMeEnabled"), true));
    }
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const QByteArray before = file.readAll();
    file.close();

    // While a directory stands at the path the file cannot be read; what it held waits beside it.
    const QString held = path + QStringLiteral(".held");
    ASSERT_TRUE(QFile::rename(path, held));
    ASSERT_TRUE(QDir().mkdir(path));
    // One instance lives across the swap of the path, so its in-memory value and its later write
    // can both be checked.
    const auto defaults = std::make_unique<UserDefaults>(path);
    // setValue reports failure while the path is a directory, yet the value stays readable from
    // memory.
    EXPECT_FALSE(defaults->setValue(QStringLiteral("lastSync"), 7));
    EXPECT_EQ(defaults->integerForKey(QStringLiteral("lastSync")), 7);
    EXPECT_TRUE(QFileInfo(path).isDir());
    // Nothing was written inside the directory standing at the path.
    EXPECT_TRUE(QDir(path).isEmpty());
    ASSERT_TRUE(QDir().rmdir(path));
    ASSERT_TRUE(QFile::rename(held, path));
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    EXPECT_EQ(file.readAll(), before);
    file.close();

    // Readable again: the next change writes what the file held and what was set meanwhile.
    EXPECT_TRUE(defaults->setValue(QStringLiteral("remindMeDate"), QStringLiteral("08:00")));
    UserDefaults restarted(path);
    EXPECT_EQ(restarted.stringForKey(QStringLiteral("uniqueIdentifierForThisAppInstall")), QStringLiteral("A-B-C"));
    EXPECT_TRUE(restarted.boolForKey(QStringLiteral("remindMeEnabled")));
    EXPECT_EQ(restarted.integerForKey(QStringLiteral("lastSync")), 7);
    EXPECT_EQ(restarted.stringForKey(QStringLiteral("remindMeDate")), QStringLiteral("08:00"));
}

TEST(UserDefaults, ValuesComeBackExactlyAsTheyWereStored)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("UserDefaults.json"));
    // 2^60 + 1 needs 61 bits of precision; a double has 53, so it would round to 2^60, which shows
    // the value is not stored as a double.
    const qint64 big = (qint64(1) << 60) + 1;
    const QVariantMap looksLikeDate{{QStringLiteral("$date"), 1767225600123LL}};
    const QVariantMap looksLikeData{{QStringLiteral("$data"), QStringLiteral("AAE=")}};
    const QVariantMap looksLikeWrapper{{QStringLiteral("$map"), QVariantMap{{QStringLiteral("a"), 1}}}};
    {
        UserDefaults defaults(path);
        defaults.setValue(QStringLiteral("big"), QVariant::fromValue(big));
        defaults.setValue(QStringLiteral("negative"), QVariant::fromValue(-big));
        defaults.setValue(QStringLiteral("date-like map"), looksLikeDate);
        defaults.setValue(QStringLiteral("data-like map"), looksLikeData);
        defaults.setValue(QStringLiteral("wrapper-like map"), looksLikeWrapper);
        defaults.setValue(QStringLiteral("nested"), QVariantList{QVariantMap{{QStringLiteral("$date"), QStringLiteral("x")}}});
    }
    UserDefaults restarted(path);
    EXPECT_EQ(restarted.integerForKey(QStringLiteral("big")), big);
    EXPECT_EQ(restarted.integerForKey(QStringLiteral("negative")), -big);
    EXPECT_EQ(restarted.value(QStringLiteral("date-like map")).toMap().value(QStringLiteral("$date")).toLongLong(), 1767225600123LL);
    // The map shaped like a tagged date must stay a map, not turn into a date.
    EXPECT_EQ(restarted.value(QStringLiteral("date-like map")).typeId(), QMetaType::QVariantMap);
    EXPECT_EQ(restarted.value(QStringLiteral("data-like map")).toMap(), looksLikeData);
    EXPECT_EQ(restarted.value(QStringLiteral("wrapper-like map")).toMap().value(QStringLiteral("$map")).toMap().value(QStringLiteral("a")).toInt(), 1);
    EXPECT_EQ(restarted.value(QStringLiteral("nested")).toList().value(0).toMap().value(QStringLiteral("$date")).toString(), QStringLiteral("x"));
}

// The folder starts with read and execute bits for group and others, and the file starts readable
// by others; afterwards none of these bits may remain.
TEST(UserDefaults, TheFileAndTheDataFolderAreTheOwnersOnly)
{
    QTemporaryDir dir;
    const QString root = dir.filePath(QStringLiteral("pulsory"));
    ASSERT_TRUE(QDir().mkpath(root));
    ASSERT_TRUE(QFile::setPermissions(root, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner
                                                | QFileDevice::ReadGroup | QFileDevice::ExeGroup | QFileDevice::ReadOther
                                                | QFileDevice::ExeOther));
    const QString path = root + QStringLiteral("/UserDefaults.json");
    {
        QFile older(path);
        ASSERT_TRUE(older.open(QIODevice::WriteOnly));
        older.write("{}");
        older.close();
        ASSERT_TRUE(QFile::setPermissions(path, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ReadOther));
    }
    // Paths derives the data, documents and caches folders from this root; an empty root is set
    // again once the files are written.
    Paths::setRoot(root);
    const QStringList folders{Paths::dataDirectory(), Paths::documentsDirectory(), Paths::cachesDirectory()};
    QFile written(Paths::dataDirectory() + QStringLiteral("/analytics.jsonl"));
    ASSERT_TRUE(written.open(QIODevice::WriteOnly));
    written.close();
    UserDefaults defaults(path);
    ASSERT_TRUE(defaults.setValue(QStringLiteral("k"), 1));
    Paths::setRoot(QString());

    // The mask covers every group and other bit; each folder and file checked must have none of
    // them.
    const QFileDevice::Permissions others = QFileDevice::ReadGroup | QFileDevice::WriteGroup | QFileDevice::ExeGroup
                                            | QFileDevice::ReadOther | QFileDevice::WriteOther | QFileDevice::ExeOther;
    for (const QString &folder : folders)
        EXPECT_EQ(QFileInfo(folder).permissions() & others, QFileDevice::Permissions()) << folder.toStdString();
    for (const QString &file : {path, written.fileName()})
        EXPECT_EQ(QFileInfo(file).permissions() & others, QFileDevice::Permissions()) << file.toStdString();
}
