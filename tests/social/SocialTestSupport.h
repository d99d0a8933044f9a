#pragma once
// Fixtures of the social tests: a clean environment with the networks' stand-in installed, a
// scripted access prompter, a recording alert presenter, and results that handlers deliver on
// worker threads, waited for while the main queue turns.
#include "platform/Keychain.h"
#include "platform/MainQueue.h"
#include "platform/ui/AlertPresenter.h"
#include "platform/ui/FakeAlertPresenter.h"
#include "social/accounts/SocialAccessPrompter.h"
#include "social/accounts/SocialAccountStore.h"
#include "social/login/KDSAccount.h"
#include "social/compose/WQFacebookComposeViewController.h"
#include "social/login/KDSConstants.h"
#include "social/post/KDSPost.h"
#include "support/SocialNetworkServer.h"
#include "support/TestEnvironment.h"
#include "support/Wait.h"

#include <QList>
#include <QThread>

#include <gtest/gtest.h>

#include <atomic>
#include <memory>
#include <mutex>
#include <optional>

// Answers access prompts as told (granting by default) and records them.
class ScriptedPrompter : public SocialAccessPrompter {
public:
    void askForAccess(const SocialAccessRequest &request, std::function<void(bool)> answer) override
    {
        EXPECT_TRUE(MainQueue::isMain());
        asked.append(request);
        answer(grants);
    }
    bool grants = true;
    QList<SocialAccessRequest> asked;
};

// What a social completion handler received, and on which thread.
struct HandlerResult {
    std::atomic<bool> done{false};
    std::atomic<int> calls{0};
    KDSCompletionStatus status = KDSCompletionStatusFailed;
    std::shared_ptr<KDSAccount> account;
    std::optional<KDNError> error;
    bool onMainThread = true;

    void record(KDSCompletionStatus s, std::shared_ptr<KDSAccount> a, std::optional<KDNError> e)
    {
        status = s;
        account = std::move(a);
        error = std::move(e);
        onMainThread = MainQueue::isMain();
        ++calls;
        done = true;
    }
    bool wait(int timeoutMs = kWaitTimeoutMs) { return waitUntil([this] { return done.load(); }, timeoutMs); }
    int errorCode() const { return error ? int(error->code()) : 0; }
};

class SocialTest : public ::testing::Test {
protected:
    SocialTest()
    {
        network.install();
        m_previousPrompter = SocialAccessPrompter::setShared(prompter);
        m_previousAlerts = AlertPresenter::setShared(alerts);
    }
    ~SocialTest() override
    {
        drainMainQueue();
        SocialAccessPrompter::setShared(m_previousPrompter);
        AlertPresenter::setShared(m_previousAlerts);
    }

    // A Facebook account known to the network, with its token.
    SocialAccount addFacebookAccount(const QString &username, const QString &token)
    {
        network.addFacebookToken(token);
        return store->addAccount(SocialAccountType::Facebook, username, {token, QString()});
    }
    SocialAccount addTwitterAccount(const QString &username, const QString &token, const QString &secret)
    {
        network.addTwitterToken(token, secret);
        return store->addAccount(SocialAccountType::Twitter, username, {token, secret});
    }
    static QVariantMap facebookLoginOptions()
    {
        return {{KDSLoginOptionFacebookAppIdKey, SocialNetworkServer::kAppId},
                {KDSLoginOptionFacebookPermissionsKey, QStringList{QStringLiteral("user_birthday"), QStringLiteral("email")}},
                {KDSLoginOptionFacebookAudienceKey, KDSLoginOptionFacebookAudienceOnlyMe}};
    }
    static QVariantMap facebookPostOptions()
    {
        return {{KDSPostOptionFacebookAppIdKey, SocialNetworkServer::kAppId},
                {KDSPostOptionFacebookPermissionsKey, QStringList{QStringLiteral("publish_stream"), QStringLiteral("publish_actions")}},
                {KDSPostOptionFacebookAudienceKey, KDSPostOptionFacebookAudienceFriends}};
    }
    // Whether any console line contains the text.
    bool logged(const QString &text) const { return environment.logContains(text); }

    TestEnvironment environment;
    SocialNetworkServer network;
    std::shared_ptr<ScriptedPrompter> prompter = std::make_shared<ScriptedPrompter>();
    std::shared_ptr<FakeAlertPresenter> alerts = std::make_shared<FakeAlertPresenter>();
    std::shared_ptr<SocialAccountStore> store = SocialAccountStore::create();

private:
    std::shared_ptr<SocialAccessPrompter> m_previousPrompter;
    std::shared_ptr<AlertPresenter> m_previousAlerts;
};

// For screens that share: the networks' stand-in installed, access prompts granted, alerts
// recorded and the Facebook post options of the application, for the life of the object.
class SharingStandIns {
public:
    SharingStandIns()
    {
        network.install();
        m_previousPrompter = SocialAccessPrompter::setShared(prompter);
        m_previousAlerts = AlertPresenter::setShared(alerts);
        KDSPost::setDefaultOptions({{KDSPostOptionFacebookAppIdKey, SocialNetworkServer::kAppId},
                                    {KDSPostOptionFacebookPermissionsKey, QStringList{"publish_stream", "publish_actions"}},
                                    {KDSPostOptionFacebookAudienceKey, KDSPostOptionFacebookAudienceFriends}},
                                   KDSSocialCommunityTypeFacebook);
    }
    ~SharingStandIns()
    {
        drainMainQueue();
        SocialAccessPrompter::setShared(m_previousPrompter);
        AlertPresenter::setShared(m_previousAlerts);
    }
    SharingStandIns(const SharingStandIns &) = delete;
    SharingStandIns &operator=(const SharingStandIns &) = delete;

    void addFacebookAndTwitterAccounts()
    {
        network.addFacebookToken("fb-token");
        SocialAccountStore::create()->addAccount(SocialAccountType::Facebook, "ann", {"fb-token", QString()});
        network.addTwitterToken("tw-token", "tw-secret");
        SocialAccountStore::create()->addAccount(SocialAccountType::Twitter, "ann", {"tw-token", "tw-secret"});
    }

    // The compose sheet `presenter` shows once it has appeared (null after 10 s); `settle` turns the
    // main queue and the animations.
    static WQFacebookComposeViewController *shownSheet(ViewController *presenter, const std::function<void()> &settle)
    {
        WQFacebookComposeViewController *sheet = nullptr;
        EXPECT_TRUE(waitUntil([&] {
            settle();
            sheet = qobject_cast<WQFacebookComposeViewController *>(presenter->presentedViewController());
            return sheet && sheet->appearState() == ViewController::AppearState::Appeared;
        }, 10000));
        return sheet;
    }

    SocialNetworkServer network;
    std::shared_ptr<ScriptedPrompter> prompter = std::make_shared<ScriptedPrompter>();
    std::shared_ptr<FakeAlertPresenter> alerts = std::make_shared<FakeAlertPresenter>();

private:
    std::shared_ptr<SocialAccessPrompter> m_previousPrompter;
    std::shared_ptr<AlertPresenter> m_previousAlerts;
};

