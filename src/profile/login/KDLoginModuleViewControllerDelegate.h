#pragma once
// What the login flow reports to its owner (the session module). Calls come on the main queue.
// The flow reports successes and the remind-later choice only, never a failure.
#include "database/KDDatabaseUser.h"

class KDLoginModuleViewController;

class KDLoginModuleViewControllerDelegate {
public:
    virtual ~KDLoginModuleViewControllerDelegate() = default;

    // A login, Facebook login or registration succeeded: `user` is the flow's working user, now
    // carrying the server's id and the credentials it logged in with.
    virtual void userChangedTo(const KDDatabaseUser::Ptr &user) = 0;
    // The flow ended: with the working user (a registration, a saved profile) or with null (remind
    // later, Back on the first step of the profile and custom modes).
    virtual void loginModuleViewControllerDidFinishWithUser(KDLoginModuleViewController *flow, const KDDatabaseUser::Ptr &user) = 0;
    // Back on the relogin screen: the person wants another account.
    virtual void loginModuleViewControllerLogoutUser(KDLoginModuleViewController *flow) { Q_UNUSED(flow) }
    // The flow has put up its first screen.
    virtual void loginModuleViewControllerDidShowWithLoginModuleType(KDLoginModuleViewController *flow, int loginModuleType)
    {
        Q_UNUSED(flow) Q_UNUSED(loginModuleType)
    }
};
