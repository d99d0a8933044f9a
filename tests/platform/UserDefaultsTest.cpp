#include "platform/UserDefaults.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <csignal>
#include <sys/wait.h>
#include <unistd.h>

TEST(UserDefaults, TypedValuesSurviveARestart)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("UserDefaults.json"));
    const QDateTime when = QDateTime::fromMSecsSinceEpoch(1767225600123LL);
    {
        UserDefaults defaults(path);
        defaults.setValue(QStringLiteral("s"), QStringLiteral("text"));
        defaults.setValue(QStringLiteral("i"), 42);
        defaults.setValue(QStringLiteral("big"), QVariant::fromValue(qint64(1) << 40));
        defaults.setValue(QStringLiteral("d"), 2.5);
        defaults.setValue(QStringLiteral("b"), true);
        defaults.setValue(QStringLiteral("date"), when);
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
    EXPECT_EQ(restarted.stringForKey(QStringLiteral("never")), QString());
}

TEST(UserDefaults, AProcessKilledWhileWritingLeavesAReadableFile)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("UserDefaults.json"));
    {
        UserDefaults defaults(path);
        defaults.setValue(QStringLiteral("generation"), 0);
    }
    for (int round = 0; round < 5; ++round) {
        const pid_t child = fork();
        ASSERT_GE(child, 0);
        if (child == 0) {
            // Writes large files as fast as it can until it is killed.
            UserDefaults defaults(path);
            const QString filler(200000, QLatin1Char('x'));
            for (int i = 1;; ++i) {
                defaults.setValue(QStringLiteral("filler"), filler);
                defaults.setValue(QStringLiteral("generation"), i);
            }
            _exit(0);
        }
        usleep(20000 + round * 7000);
        kill(child, SIGKILL);
        int status = 0;
        waitpid(child, &status, 0);

        UserDefaults reopened(path);
        EXPECT_TRUE(reopened.contains(QStringLiteral("generation"))) << "round " << round;
    }
}

TEST(UserDefaults, AFileThatIsNotJsonStartsEmptyWithoutCrashing)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("UserDefaults.json"));
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write("{ not json");
    file.close();
    UserDefaults defaults(path);
    EXPECT_FALSE(defaults.contains(QStringLiteral("x")));
    defaults.setValue(QStringLiteral("x"), 1);
    EXPECT_EQ(UserDefaults(path).integerForKey(QStringLiteral("x")), 1);
}
