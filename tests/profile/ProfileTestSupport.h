#pragma once
// Fixtures of the account tests: a clean world (temporary data folder, memory keychain, fresh user
// defaults) with a real store file as the default store, the test server with an engine pointed at
// it, and a user delegate that records what the session module tells.
#include "database/KDDatabaseUser.h"
#include "database/store/KDPersistentStore.h"
#include "network/engine/KDNetworkEngine.h"
#include "profile/session/KDMeModule.h"
#include "profile/session/KDMeModuleUserDelegate.h"
#include "stylesheet/KDStyleSheet.h"
#include "support/TestEnvironment.h"
#include "support/TestServer.h"
#include "support/Wait.h"

#include <QStringList>

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <ostream>

inline void PrintTo(const QString &text, std::ostream *os)
{
    *os << '"' << text.toStdString() << '"';
}

inline void PrintTo(const QStringList &list, std::ostream *os)
{
    *os << "[" << list.join(QStringLiteral(", ")).toStdString() << "]";
}

// Notes every notice as "<kind> <user's server id>"; `onNotice` runs inside each call.
class RecordingUserDelegate : public KDMeModuleUserDelegate {
public:
    void meModuleDidLoginUser(KDMeModule *module, const KDDatabaseUser::Ptr &user) override { note(module, "login", user); }
    void meModuleDidLogoutUser(KDMeModule *module, const KDDatabaseUser::Ptr &user) override { note(module, "logout", user); }
    void meModuleWillRemindUserLaterToLogin(KDMeModule *module, const KDDatabaseUser::Ptr &user) override
    {
        note(module, "later", user);
    }
    void meModuleDidUpdateUser(KDMeModule *module, const KDDatabaseUser::Ptr &user) override { note(module, "update", user); }

    QStringList notices;
    std::function<void(const QString &kind)> onNotice;

private:
    void note(KDMeModule *, const char *kind, const KDDatabaseUser::Ptr &user)
    {
        notices << QStringLiteral("%1 %2").arg(QLatin1String(kind)).arg(user ? user->globalId() : 0);
        if (onNotice)
            onNotice(QLatin1String(kind));
    }
};

// Makes the application's sheet ("heartrate" of the bundle) the global sheet for its scope, as the
// application's launch does: the profile screens take their colours and fonts from it.
class ScopedApplicationSheet {
public:
    ScopedApplicationSheet() : m_previous(KDStyleSheet::globalStyleSheet())
    {
        KDStyleSheet::setGlobalStyleSheet(KDStyleSheet::styleSheetWithContentsOfFile(QStringLiteral("heartrate")));
    }
    ~ScopedApplicationSheet() { KDStyleSheet::setGlobalStyleSheet(m_previous); }
    ScopedApplicationSheet(const ScopedApplicationSheet &) = delete;
    ScopedApplicationSheet &operator=(const ScopedApplicationSheet &) = delete;

private:
    std::shared_ptr<KDStyleSheet> m_previous;
};

class AccountTest : public ::testing::Test {
public:
    void SetUp() override
    {
        openStore();
        engine = KDNetworkEngine::create();
        server.configure(*engine);
    }

    void TearDown() override
    {
        engine->cancelAllRequests();
        drainMainQueue();
        KDPersistentStore::setDefaultStore(nullptr);
        store.reset();
    }

    void openStore()
    {
        const KDDatabaseError error =
            KDPersistentStore::open(env.dataDirectory() + QStringLiteral("/") + KDPersistentStore::kStoreFileName, &store);
        ASSERT_TRUE(error.ok()) << error.message().toStdString();
        KDPersistentStore::setDefaultStore(store);
    }

    // A new launch: the store file and the user defaults are read again.
    void restart()
    {
        KDPersistentStore::setDefaultStore(nullptr);
        store.reset();
        env.restartDefaults();
        openStore();
    }

    std::unique_ptr<KDMeModule> makeModule() { return std::make_unique<KDMeModule>(engine); }

    // Runs the main queue until the engine has nothing left to do.
    bool settleEngine(int timeoutMs = 10000)
    {
        const bool idle = waitUntil([this] { return engine->operationCount() == 0; }, timeoutMs);
        drainMainQueue();
        return idle;
    }

    // An account on the test server, the engine logged in as it, and a stored user of its id (not
    // saved yet); answers the user, the account's id in `*userId`.
    KDDatabaseUser::Ptr signedInUser(quint64 *userId)
    {
        *userId = server.addUser(QStringLiteral("ann@example.org"), QStringLiteral("secret-pw"));
        KDNetworkUser networkUser;
        networkUser.email = QStringLiteral("ann@example.org");
        networkUser.password = QStringLiteral("secret-pw");
        engine->setUser(networkUser);
        KDDatabaseUser::Ptr user = KDDatabaseUser::createEntity();
        user->setGlobalId(*userId);
        user->setEmail(networkUser.email);
        return user;
    }

    // A working user as the login flow fills it: in a never-saving context.
    static KDDatabaseUser::Ptr workingUser(quint64 globalId, const QString &email, const QString &password)
    {
        KDDatabaseUser::Ptr user = KDDatabaseUser::defaultTransientUser();
        user->setGlobalId(globalId);
        user->setEmail(email);
        user->setPassword(password);
        return user;
    }

    TestEnvironment env;
    std::shared_ptr<KDPersistentStore> store;
    TestServer server;
    std::shared_ptr<KDNetworkEngine> engine;
};
