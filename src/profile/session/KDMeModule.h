#pragma once
// The user session: one module, made at launch and kept for the life of the process.
//
// It owns the current user record (the signed-in user, or the anonymous local user), remembers
// which one that is across launches under the user default "user/localId" (the record's objectId),
// hands a network user made from it to the server client at creation and on every login, logout
// and remind-later (before anyone hears of the change, so a request a delegate queues already uses
// the new credentials), builds the login flow and takes its result, and merges the profile the
// server sends for the current user (a profile load, or the data the server client reloads by
// itself after a re-login, `KDNUserDataChanged`). Its user delegates hear of every login, logout,
// remind-later and update, asynchronously on the main queue, in the order of registration.
// The login flow's reports arrive through KDLoginModuleViewControllerDelegate.
//
// Failures reach nobody: a failed profile load leaves the user as it was. Replies that carry
// another user's server id than the current user's are not merged.
//
// Main thread only (the default store's main-thread context must be open before it is made). The
// module holds its user delegates strongly until they are removed. Late answers (queued notices,
// profile replies) are bound to the module's lifetime.
#include "database/KDDatabaseUser.h"
#include "network/account/KDNetworkUser.h"
#include "platform/LifetimeGuard.h"
#include "platform/NotificationCenter.h"
#include "platform/ui/WeakDelegate.h"
#include "profile/login/KDLoginModuleViewController.h"
#include "profile/login/KDLoginModuleViewControllerDelegate.h"

#include <QList>
#include <QPointer>
#include <QString>

#include <memory>
#include <vector>

class KDLoginModuleViewController;
class KDMNotLoggedInViewController;
class KDMeModuleProfileParts;
class NavigationController;
class KDMeModuleUIDelegate;
class KDMeModuleUserDelegate;
class KDNetworkEngine;

class KDMeModule : public KDLoginModuleViewControllerDelegate {
public:
    static const QString kUserLocalIdKey; // "user/localId"

    // Builds the session on the shared server client.
    KDMeModule();
    // The same on another engine (tests).
    explicit KDMeModule(std::shared_ptr<KDNetworkEngine> networkEngine);
    ~KDMeModule() override;
    KDMeModule(const KDMeModule &) = delete;
    KDMeModule &operator=(const KDMeModule &) = delete;

    KDDatabaseUser::Ptr currentUser() const { return m_currentUser; }
    // Stores the user, saves it, remembers its id and tells an update. The server client keeps the
    // credentials it had.
    void setCurrentUser(const KDDatabaseUser::Ptr &user);
    // YES while the current user is the anonymous local user.
    bool shouldPresentLoginViewController() const;

    // A new login flow on the start screen, on the module's server client, reporting to this module
    // and kept as the module's flow (weakly: the caller shows it, the application as the window's
    // root, and its container owns it).
    KDLoginModuleViewController *loginViewController();
    // The same flow in relogin form (the login screen only, "Logout" and "Login"), with the current
    // user's e-mail filled in: for a signed-in user whose password is not known here any more (a
    // restart where the secret service kept nothing). A login of the same account keeps the current
    // user and takes the new password; its Logout forgets the user as `logoutUser` does.
    KDLoginModuleViewController *reloginViewController();
    KDLoginModuleViewController *keptLoginViewController() const { return m_loginViewController; }

    // Queued on the main queue, so that they take effect in order with the notices. A delegate
    // added twice hears everything twice; removing takes out the first entry of that object.
    void addUserDelegate(std::shared_ptr<KDMeModuleUserDelegate> delegate);
    void removeUserDelegate(const std::shared_ptr<KDMeModuleUserDelegate> &delegate);

    // Forgets the stored current-user id and tells a logout. The current user stays until the
    // login flow reports again.
    void logoutUser();

    KDMeModuleUIDelegate *uiDelegate() const { return m_uiDelegate.get(); }
    void setUiDelegate(KDMeModuleUIDelegate *delegate);
    std::shared_ptr<KDNetworkEngine> networkEngine() const { return m_networkEngine; }

    // ---- Login flow reports (KDLoginModuleViewControllerDelegate) ----
    void userChangedTo(const KDDatabaseUser::Ptr &user) override;
    void loginModuleViewControllerDidFinishWithUser(KDLoginModuleViewController *flow, const KDDatabaseUser::Ptr &user) override;
    void loginModuleViewControllerLogoutUser(KDLoginModuleViewController *flow) override;
    void loginModuleViewControllerDidShowWithLoginModuleType(KDLoginModuleViewController *flow, int loginModuleType) override;

    // ---- Doors to the profile library (the application uses none of them) ----
    // The profile screen for the current user in a navigation controller, made on the first call and
    // kept (the module owns it); the screen becomes a user delegate. Null when the screen cannot be
    // made.
    NavigationController *meDashboardViewController();
    // Replaces the kept controller (the module takes it; the old one is deleted).
    void setMeDashboardViewController(NavigationController *controller);
    // A new not-logged-in screen whose button reaches the UI delegate; the caller owns it.
    KDMNotLoggedInViewController *notLoggedInViewController();
    // Gives the shared achievement module the current user, this module's engine and delegate, and
    // registers it as a user delegate.
    void enableGamificationModule();

private:
    enum class Notice { Login, Logout, RemindLater, Update };

    void setUp();
    // Login or registration with the flow's working user; remind-later with null.
    void handleUserFromLoginModule(const KDDatabaseUser::Ptr &user);
    void loadUserData();
    void onUserDataChanged(const Notification &notification);
    // Takes a profile the server sent for the current user (credentials kept from the record).
    void mergeNetworkUser(KDNetworkUser networkUser);
    void handUserToEngine();
    void storeCurrentUserId();
    void forgetCurrentUserId();
    void notify(Notice notice);
    // The kept flow reports to nobody any more (a second report of the same flow is not taken).
    void detachLoginFlow();

    std::vector<std::shared_ptr<KDMeModuleUserDelegate>> m_userDelegates;
    std::shared_ptr<KDNetworkEngine> m_networkEngine;
    QPointer<KDLoginModuleViewController> m_loginViewController;
    // Every flow made here that still lives: each forgets this module when it goes (a flow made
    // before the kept one may still be on screen then).
    QList<QPointer<KDLoginModuleViewController>> m_loginFlows;
    KDDatabaseUser::Ptr m_currentUser;
    WeakDelegate<KDMeModuleUIDelegate> m_uiDelegate;
    ObserverTokenPtr m_userDataObserver;
    // The profile doors' state (KDMeModuleProfileEntryPoints.cpp); made on first use.
    KDMeModuleProfileParts &profileParts();
    std::shared_ptr<KDMeModuleProfileParts> m_profileParts;
    LifetimeGuard m_lifetime;
};
