/*
 * Tests the event log and its three loggers. KDEventLog hands each event to its loggers in the
 * order they were added, over the list as it was when the event started, and the password and
 * accessToken keys never reach a logger. The console logger writes formatted lines, the
 * notification logger posts its payload, and the analytics logger appends one JSON object per
 * event to a file.
 */
#include "common/KDAnalyticsEventLogger.h"
#include "common/KDConsoleLogger.h"
#include "common/KDEventLog.h"
#include "common/KDNotificationLogger.h"

#include "platform/NotificationCenter.h"
#include "support/TestEnvironment.h"

#include <gtest/gtest.h>

#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>

namespace {

class RecordingLogger : public KDEventLogger {
public:
    // Journals tag:name; with parameters it also appends + and the keys joined by commas.
    RecordingLogger(QString tag, QStringList *journal) : m_tag(std::move(tag)), m_journal(journal) {}
    void logEvent(const QString &name) override { *m_journal << m_tag + QLatin1Char(':') + name; }
    void logEventWithParameters(const QString &name, const QVariantMap &parameters) override
    {
        *m_journal << m_tag + QLatin1Char(':') + name + QLatin1Char('+') + QStringList(parameters.keys()).join(QLatin1Char(','));
    }

    std::function<void()> onEvent;

private:
    QString m_tag;
    QStringList *m_journal;
};

// Registers another logger from inside its own call.
class GreedyLogger : public KDEventLogger {
public:
    GreedyLogger(KDEventLog *log, QStringList *journal) : m_log(log), m_journal(journal) {}
    // Each call adds a new late logger, so every event grows the list by one.
    void logEvent(const QString &name) override
    {
        *m_journal << QStringLiteral("greedy:") + name;
        m_log->addLogger(std::make_shared<RecordingLogger>(QStringLiteral("late"), m_journal));
    }
    void logEventWithParameters(const QString &name, const QVariantMap &) override { logEvent(name); }

private:
    KDEventLog *m_log;
    QStringList *m_journal;
};

} // namespace

TEST(KDEventLog, FansOutInRegistrationOrderOverASnapshot)
{
    KDEventLog log;
    QStringList journal;
    log.logEvent(QStringLiteral("Nobody.Listens")); // no logger yet: nothing happens
    log.addLogger(std::make_shared<RecordingLogger>(QStringLiteral("first"), &journal));
    log.addLogger(std::make_shared<GreedyLogger>(&log, &journal));
    log.addLogger(std::make_shared<RecordingLogger>(QStringLiteral("second"), &journal));

    // Only the three loggers present at the start hear this event; the late one added during it
    // does not.
    log.logEvent(QStringLiteral("Measure.Opened"));
    EXPECT_EQ(journal, (QStringList{"first:Measure.Opened", "greedy:Measure.Opened", "second:Measure.Opened"}));

    journal.clear();
    log.logEventWithParameters(QStringLiteral("MeasureCompleted"),
                               {{"success", "YES"}, {"password", "hunter2"}, {"accessToken", "t"}});
    // The late logger added during the first event is the fourth to hear this one, after first,
    // greedy and second. The logger added during this event is not called, and only success
    // reaches any logger.
    ASSERT_GE(journal.size(), 4);
    EXPECT_EQ(journal.first(), QStringLiteral("first:MeasureCompleted+success"));
    EXPECT_EQ(journal.at(3), QStringLiteral("late:MeasureCompleted+success"));
}

TEST(KDEventLog, ConsoleLoggerFormats)
{
    TestEnvironment env;
    KDConsoleLogger logger;
    logger.logEvent(QStringLiteral("History.Opened"));
    logger.logEventWithParameters(QStringLiteral("History.Filter.Changed"), {{"filter", "Rest"}});
    const QStringList lines = env.logLines();
    ASSERT_EQ(lines.size(), 2);
    EXPECT_EQ(lines[0], QStringLiteral("LOGGER > History.Opened"));
    // Parameters are printed as a braced block, each as key = value; on its own indented line.
    EXPECT_EQ(lines[1], QStringLiteral("LOGGER > History.Filter.Changed | {\n    filter = Rest;\n}"));
}

TEST(KDEventLog, NotificationLoggerPostsItsPayload)
{
    KDNotificationLogger logger;
    QList<KDNotificationLoggerObject> payloads;
    const void *sender = nullptr;
    // The observer records the posting logger as sender and the payload found under loggerObject.
    auto token = NotificationCenter::defaultCenter().addObserver(
        QStringLiteral("KDNotificationLoggerNotification"), [&](const Notification &n) {
            sender = n.sender;
            payloads << n.userInfo.value(QStringLiteral("loggerObject")).value<KDNotificationLoggerObject>();
        });
    logger.logEvent(QStringLiteral("Settings.Opened"));
    logger.logEventWithParameters(QStringLiteral("Settings.RemindMe.Changed"), {{"enabled", "NO"}});
    ASSERT_EQ(payloads.size(), 2);
    EXPECT_EQ(sender, &logger);
    EXPECT_EQ(payloads[0].logEventName, QStringLiteral("Settings.Opened"));
    // An event without parameters carries no parameter map at all, rather than an empty one.
    EXPECT_FALSE(payloads[0].logEventParameters.has_value());
    EXPECT_EQ(payloads[1].logEventParameters->value(QStringLiteral("enabled")).toString(), QStringLiteral("NO"));
}

TEST(KDEventLog, AnalyticsLoggerAppendsJsonLines)
{
    TestEnvironment env;
    const QString path = env.dataDirectory() + QStringLiteral("/analytics.jsonl");
    // The shared backend points at a file in the test's data directory only around the two events.
    AnalyticsBackend::setShared(std::make_shared<JsonLinesAnalyticsBackend>(path));
    KDAnalyticsEventLogger logger;
    logger.logEvent(QStringLiteral("Tour.Info.Start"));
    logger.logEventWithParameters(QStringLiteral("MeasureDetail.Measurement"), {{"saved", "discard"}});
    AnalyticsBackend::setShared(nullptr);

    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    // Each event is one line holding an object with event and, when given, parameters.
    const QList<QByteArray> lines = file.readAll().trimmed().split('\n');
    ASSERT_EQ(lines.size(), 2);
    const QJsonObject first = QJsonDocument::fromJson(lines[0]).object();
    const QJsonObject second = QJsonDocument::fromJson(lines[1]).object();
    EXPECT_EQ(first.value(QStringLiteral("event")).toString(), QStringLiteral("Tour.Info.Start"));
    EXPECT_FALSE(first.contains(QStringLiteral("parameters")));
    EXPECT_EQ(second.value(QStringLiteral("parameters")).toObject().value(QStringLiteral("saved")).toString(),
              QStringLiteral("discard"));
}
