#pragma once
// A clean world for one test: a temporary data folder (Paths root), fresh user defaults on it, an
// in-memory keychain, settings from the bundle, and a capture of the console log. Everything is put
// back when the environment is destroyed.
#include "platform/ConsoleLog.h"

#include <QString>
#include <QStringList>
#include <QTemporaryDir>

#include <memory>
#include <mutex>

class MemoryKeychain;
class UserDefaults;

class TestEnvironment {
public:
    TestEnvironment();
    ~TestEnvironment();

    QString dataDirectory() const { return m_dir.path(); }
    UserDefaults &defaults();
    MemoryKeychain &keychain();
    // Makes new user defaults on the same file, as a restart of the application would.
    void restartDefaults();

    // Console lines logged since the environment was made (or since `clearLog`).
    QStringList logLines() const;
    bool logContains(const QString &fragment) const;
    void clearLog();

private:
    QTemporaryDir m_dir;
    std::shared_ptr<UserDefaults> m_defaults;
    std::shared_ptr<MemoryKeychain> m_keychain;
    mutable std::mutex m_logMutex;
    QStringList m_log;
    ConsoleLog::Sink m_previousSink;
};
