/*
 * Builds a separate world for each test on a temporary folder. The constructor points Paths, user
 * defaults, the keychain and the console log at fresh objects and clears the shared settings. The
 * destructor puts these globals back, restoring the log sink first. Log lines may come from any
 * thread, so m_log is only read or written under m_logMutex.
 */
#include "support/TestEnvironment.h"

#include "platform/Keychain.h"
#include "platform/Paths.h"
#include "platform/Settings.h"
#include "platform/UserDefaults.h"

TestEnvironment::TestEnvironment()
{
    Paths::setRoot(m_dir.path());
    m_defaults = std::make_shared<UserDefaults>(m_dir.path() + QStringLiteral("/UserDefaults.json"));
    UserDefaults::setStandard(m_defaults);
    m_keychain = std::make_shared<MemoryKeychain>();
    Keychain::setShared(m_keychain);
    Settings::setShared(nullptr);
    // The sink captures this, so the previous sink must be restored before the environment goes
    // away, as the destructor does first.
    m_previousSink = ConsoleLog::setSink([this](const QString &line) {
        std::lock_guard<std::mutex> lock(m_logMutex);
        m_log << line;
    });
}

TestEnvironment::~TestEnvironment()
{
    ConsoleLog::setSink(m_previousSink);
    Settings::setShared(nullptr);
    Keychain::setShared(nullptr);
    UserDefaults::setStandard(nullptr);
    Paths::setRoot(QString());
}

UserDefaults &TestEnvironment::defaults()
{
    return *m_defaults;
}

MemoryKeychain &TestEnvironment::keychain()
{
    return *m_keychain;
}

void TestEnvironment::restartDefaults()
{
    // Uses the same file path as the constructor, so the new defaults read the storage the earlier
    // ones used.
    m_defaults = std::make_shared<UserDefaults>(m_dir.path() + QStringLiteral("/UserDefaults.json"));
    UserDefaults::setStandard(m_defaults);
}

QStringList TestEnvironment::logLines() const
{
    std::lock_guard<std::mutex> lock(m_logMutex);
    return m_log;
}

bool TestEnvironment::logContains(const QString &fragment) const
{
    std::lock_guard<std::mutex> lock(m_logMutex);
    for (const QString &line : m_log) {
        if (line.contains(fragment))
            return true;
    }
    return false;
}

void TestEnvironment::clearLog()
{
    std::lock_guard<std::mutex> lock(m_logMutex);
    m_log.clear();
}
