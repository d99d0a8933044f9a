#pragma once
// What the session module tells the objects that follow the current user. Every call comes on the
// main queue, after the change, with the module and the current user of that moment; a delegate
// overrides only the calls it cares for (the others do nothing).
#include "database/KDDatabaseUser.h"

class KDMeModule;

class KDMeModuleUserDelegate {
public:
    virtual ~KDMeModuleUserDelegate() = default;

    // A login or registration made `user` the current user.
    virtual void meModuleDidLoginUser(KDMeModule *module, const KDDatabaseUser::Ptr &user)
    {
        Q_UNUSED(module) Q_UNUSED(user)
    }
    // The stored current-user id was forgotten; `user` is still the user who logged out.
    virtual void meModuleDidLogoutUser(KDMeModule *module, const KDDatabaseUser::Ptr &user)
    {
        Q_UNUSED(module) Q_UNUSED(user)
    }
    // The person chose "Remind Me Later"; `user` is the anonymous local user.
    virtual void meModuleWillRemindUserLaterToLogin(KDMeModule *module, const KDDatabaseUser::Ptr &user)
    {
        Q_UNUSED(module) Q_UNUSED(user)
    }
    // The current user's profile changed (a profile load, data the server client reloaded).
    virtual void meModuleDidUpdateUser(KDMeModule *module, const KDDatabaseUser::Ptr &user)
    {
        Q_UNUSED(module) Q_UNUSED(user)
    }
};
