#pragma once
// Crash reports, behind a narrow interface. The launch configures the service with the
// application's identifier (the setting "crashReports.appIdentifier"), makes the application
// delegate its delegate, starts it and lets it send reports by itself.
//
// No crash-report server is reachable here, so the local backend writes the report of a crash to a
// file in <data folder>/CrashReports: from a signal handler (SIGSEGV, SIGBUS, SIGILL, SIGFPE,
// SIGABRT) with only async-signal-safe calls, and from the terminate handler (an exception nobody
// caught, with its message). Then the process dies as it would have. At the next start the reports
// of earlier runs are named on the console ("sending" them, when reports are sent by themselves).
//
// The handlers stay for the rest of the process once a local reporter started; they write to the
// file of the reporter started last. Main thread.
#include "platform/ui/WeakDelegate.h"

#include <QString>
#include <QStringList>

class CrashReporterDelegate {
public:
    virtual ~CrashReporterDelegate() = default;
    // An identifier of this device of the application's own; empty: none.
    virtual QString customDeviceIdentifierForUpdateManager() { return {}; }
};

class CrashReporter {
public:
    static const QString kSettingAppIdentifier; // "crashReports.appIdentifier"

    virtual ~CrashReporter() = default;
    virtual void configureWithIdentifier(const QString &appIdentifier, CrashReporterDelegate *delegate) = 0;
    virtual void startManager() = 0;
    virtual void setSendsReportsAutomatically(bool automatically) = 0;
};

class LocalCrashReporter : public CrashReporter {
public:
    // Reports go to `directory` (default: <data folder>/CrashReports).
    explicit LocalCrashReporter(QString directory = QString());

    void configureWithIdentifier(const QString &appIdentifier, CrashReporterDelegate *delegate) override;
    // Installs the handlers and names the reports of earlier runs.
    void startManager() override;
    void setSendsReportsAutomatically(bool automatically) override { m_sendsAutomatically = automatically; }
    bool sendsReportsAutomatically() const { return m_sendsAutomatically; }

    QString directory() const { return m_directory; }
    // The report file this run would write.
    QString reportPath() const { return m_reportPath; }
    // Report files in the directory, oldest first.
    QStringList reports() const;

private:
    QString m_directory;
    QString m_appIdentifier;
    QString m_reportPath;
    WeakDelegate<CrashReporterDelegate> m_delegate;
    bool m_sendsAutomatically = false;
    bool m_started = false;
};
