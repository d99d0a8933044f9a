/*
 * Keeps the session's current user record. On construction it restores the record named by the
 * stored objectId, or falls back to an anonymous local record, hands the result to the server
 * client and subscribes to the client's user-data notification. Login flows made here report
 * through the delegate methods into handleUserFromLoginModule, which picks or creates the stored
 * record for the reported server id, refreshes its credentials and announces the change. Each
 * announcement goes through notify, which refreshes the engine's user first (except for plain
 * updates) and calls the user delegates on a later main-queue turn. Queued work is bound to
 * m_lifetime and is dropped once the module is gone.
 */
#include "profile/session/KDMeModule.h"

#include "database/predicate/KDPredicate.h"
#include "network/account/KDDatabaseUserNetworkUser.h"
#include "network/account/KDNLoadUserSuccessResponse.h"
#include "network/account/KDNetworkUserPersistentUser.h"
#include "network/engine/KDNErrorResponse.h"
#include "network/engine/KDNetworkEngine.h"
#include "platform/ConsoleLog.h"
#include "platform/MainQueue.h"
#include "platform/UserDefaults.h"
#include "profile/session/KDMeModuleUIDelegate.h"
#include "profile/session/KDMeModuleUserDelegate.h"

const QString KDMeModule::kUserLocalIdKey = QStringLiteral("user/localId");

namespace {
// The last stored anonymous user (the default user's condition, and no server id: a signed-in
// record whose names happen to be empty is not anonymous), or a new one with the default values.
KDDatabaseUser::Ptr anonymousUser()
{
    // The matching records have no server id and no names, e-mail or token.
    const QList<KDDatabaseUser::Ptr> candidates = KDDatabaseUser::findAllByPredicate(KDPredicate::predicateWithFormat(
        QStringLiteral("(globalId == nil || globalId == 0) && firstname.length <= 0 && lastname.length <= 0 && email == nil && facebookAccessToken == nil")));
    // The matches are walked from the end back to the start, so the last one in the returned order
    // that has an empty token is reused.
    for (auto it = candidates.crbegin(); it != candidates.crend(); ++it) {
        if ((*it)->facebookAccessToken().isEmpty())
            return *it;
    }
    // createEntity yields null when no store is open. Callers then get null and must check it.
    KDDatabaseUser::Ptr user = KDDatabaseUser::createEntity();
    if (user)
        user->setDefaultValues();
    return user;
}
}

KDMeModule::KDMeModule()
    : KDMeModule(KDNetworkEngine::defaultEngine().shared_from_this())
{
}

KDMeModule::KDMeModule(std::shared_ptr<KDNetworkEngine> networkEngine)
    : m_networkEngine(std::move(networkEngine))
{
    Q_ASSERT(MainQueue::isMain());
    setUp();
}

KDMeModule::~KDMeModule()
{
    // The guard is invalidated first so that queued blocks and notification callbacks bound to it
    // stop before the members they use are destroyed.
    m_lifetime.invalidate();
    // Every flow that is still alive and still reports here is detached, not only the kept one, so
    // no flow reports to the destroyed module.
    for (const QPointer<KDLoginModuleViewController> &flow : std::as_const(m_loginFlows)) {
        if (flow && flow->loginDelegate() == this)
            flow->setLoginDelegate(nullptr);
    }
}

void KDMeModule::setUiDelegate(KDMeModuleUIDelegate *delegate)
{
    m_uiDelegate.set(delegate);
}

void KDMeModule::setUp()
{
    const QString storedId = UserDefaults::standard().stringForKey(kUserLocalIdKey);
    if (!storedId.isEmpty())
        m_currentUser = KDDatabaseUser::findByObjectId(storedId);
    // No stored id (first launch, after a logout), or one that names no record any more (the store
    // was replaced): the anonymous local user.
    if (!m_currentUser) {
        if (!storedId.isEmpty())
            ConsoleLog::log(QStringLiteral("KDMeModule: the stored current user no longer exists; using the local user"));
        m_currentUser = anonymousUser();
        if (m_currentUser) {
            // The record is saved and its id stored so that the next launch restores this same
            // record rather than making another one.
            m_currentUser->save();
            storeCurrentUserId();
        } else {
            ConsoleLog::log(QStringLiteral("KDMeModule: no store is open; there is no current user"));
        }
    }
    handUserToEngine();
    m_userDataObserver = NotificationCenter::defaultCenter().addObserver(
        KDNUserDataChanged, [this, token = m_lifetime.token()](const Notification &notification) {
            if (token.expired())
                return;
            // The server client posts on its callback queue; the module lives on the main queue.
            if (MainQueue::isMain())
                onUserDataChanged(notification);
            else
                MainQueue::async(m_lifetime.bind([this, notification] { onUserDataChanged(notification); }));
        });
}

bool KDMeModule::shouldPresentLoginViewController() const
{
    // This also returns true when there is no current user at all.
    return !m_currentUser || m_currentUser->isLocal();
}

void KDMeModule::setCurrentUser(const KDDatabaseUser::Ptr &user)
{
    m_currentUser = user;
    // A null user is stored, but the remembered id stays as it was and no update is told.
    if (!m_currentUser)
        return;
    m_currentUser->save();
    storeCurrentUserId();
    notify(Notice::Update);
}

KDLoginModuleViewController *KDMeModule::loginViewController()
{
    auto *flow = new KDLoginModuleViewController();
    flow->setNetworkEngine(m_networkEngine);
    flow->setCustomRegisterViewControllers({});
    flow->setLoginDelegate(this);
    m_loginViewController = flow;
    // Entries whose flows are already deleted are pruned before appending, so the list only holds
    // live flows.
    m_loginFlows.removeIf([](const QPointer<KDLoginModuleViewController> &made) { return made.isNull(); });
    m_loginFlows.append(flow);
    return flow;
}

KDLoginModuleViewController *KDMeModule::reloginViewController()
{
    KDLoginModuleViewController *flow = loginViewController();
    flow->setLoginModuleType(KDLoginModuleViewController::TypeRelogin);
    if (m_currentUser) {
        // The flow works on a transient user that carries only the copied e-mail. The current
        // record itself is not handed to the flow. Without a transient user, the flow keeps its
        // own.
        if (KDDatabaseUser::Ptr working = KDDatabaseUser::defaultTransientUser()) {
            working->setEmail(m_currentUser->email());
            flow->setUser(working);
        }
    }
    return flow;
}

void KDMeModule::detachLoginFlow()
{
    // Only the kept flow is detached; flows made earlier still report here.
    if (m_loginViewController)
        m_loginViewController->setLoginDelegate(nullptr);
}

void KDMeModule::addUserDelegate(std::shared_ptr<KDMeModuleUserDelegate> delegate)
{
    if (!delegate)
        return;
    // The delegate joins on a later main-queue turn. A notice queued before this call is therefore
    // not heard by it: login queued, then add, means the new delegate misses that login.
    MainQueue::async(m_lifetime.bind([this, delegate] { m_userDelegates.push_back(delegate); }));
}

void KDMeModule::removeUserDelegate(const std::shared_ptr<KDMeModuleUserDelegate> &delegate)
{
    // If the delegate is not in the list, nothing happens.
    MainQueue::async(m_lifetime.bind([this, delegate] {
        for (auto it = m_userDelegates.begin(); it != m_userDelegates.end(); ++it) {
            if (*it == delegate) {
                m_userDelegates.erase(it);
                return;
            }
        }
    }));
}

void KDMeModule::logoutUser()
{
    // The current user stays, so the engine is handed that same user again by notify.
    forgetCurrentUserId();
    notify(Notice::Logout);
}

// ---- Login flow reports ----

void KDMeModule::userChangedTo(const KDDatabaseUser::Ptr &user)
{
    ConsoleLog::log(QStringLiteral("KDMeModule: userChangedTo:"));
    handleUserFromLoginModule(user);
    detachLoginFlow();
}

void KDMeModule::loginModuleViewControllerDidFinishWithUser(KDLoginModuleViewController *, const KDDatabaseUser::Ptr &user)
{
    ConsoleLog::log(QStringLiteral("KDMeModule: loginModuleViewController:didFinishWithUser:"));
    handleUserFromLoginModule(user);
    detachLoginFlow();
}

void KDMeModule::loginModuleViewControllerLogoutUser(KDLoginModuleViewController *)
{
    forgetCurrentUserId();
    notify(Notice::Logout);
    ConsoleLog::log(QStringLiteral("KDMeModule: loginModuleViewControllerLogoutUser:"));
    detachLoginFlow();
}

void KDMeModule::loginModuleViewControllerDidShowWithLoginModuleType(KDLoginModuleViewController *, int loginModuleType)
{
    ConsoleLog::log(QStringLiteral("KDMeModule: loginModuleViewController:didShowWithLoginModuleType: %1").arg(loginModuleType));
}

void KDMeModule::handleUserFromLoginModule(const KDDatabaseUser::Ptr &user)
{
    if (user) {
        // A login with the current user's server id keeps the current record and only refreshes
        // its credentials below. Another id selects a different record.
        if (!m_currentUser || user->globalId() != m_currentUser->globalId()) {
            const QList<KDDatabaseUser::Ptr> stored =
                KDDatabaseUser::findAllByAttribute(QStringLiteral("globalId"), QVariant::fromValue<quint64>(user->globalId()));
            if (!stored.isEmpty()) {
                // When several stored records share the server id, the last one returned is used.
                m_currentUser = stored.last();
            } else {
                // No stored record has this server id, so a new one is made with every profile
                // field and credential copied from the flow's user.
                KDDatabaseUser::Ptr created = KDDatabaseUser::createEntity();
                if (!created) {
                    ConsoleLog::log(QStringLiteral("KDMeModule: no store is open; the login is not kept"));
                    return;
                }
                created->setGlobalId(user->globalId());
                created->setEmail(user->email());
                created->setPassword(user->password());
                created->setFirstname(user->firstname());
                created->setLastname(user->lastname());
                created->setBirthday(user->birthday());
                created->setWeightInKg(user->weightInKg());
                created->setHeightInCm(user->heightInCm());
                created->setImageURLString(user->imageURLString());
                created->setGenderIsMale(user->genderIsMale());
                created->setFacebookAccessToken(user->facebookAccessToken());
                m_currentUser = created;
            }
        }
        // The record keeps what the person just logged in with: a password or token left over from
        // an earlier login would make every automatic re-login fail.
        if (!user->password().isEmpty() && !user->email().isEmpty())
            m_currentUser->setEmail(user->email());
        m_currentUser->setPassword(user->password());
        m_currentUser->setFacebookAccessToken(user->facebookAccessToken());
        storeCurrentUserId();
        // The notice hands the user to the server client at once, so the profile load that follows
        // belongs to this account.
        notify(Notice::Login);
        // A profile is fetched only when the record has no image URL, such as a record just
        // created from a flow user without one.
        if (m_currentUser->imageURLString().isEmpty())
            loadUserData();
    } else {
        // Remind-later switches to the anonymous record unless the current user is already local,
        // in which case the current record stays.
        if (!m_currentUser || !m_currentUser->isLocal()) {
            const KDDatabaseUser::Ptr local = anonymousUser();
            if (!local) {
                ConsoleLog::log(QStringLiteral("KDMeModule: no store is open; there is no local user"));
                return;
            }
            m_currentUser = local;
            m_currentUser->save();
            storeCurrentUserId();
        }
        notify(Notice::RemindLater);
    }
    // This save keeps the credential changes of the login path.
    m_currentUser->save();
}

void KDMeModule::loadUserData()
{
    // The id is read when the request is sent. The reply is checked against the then-current user
    // in mergeNetworkUser.
    const quint64 globalId = m_currentUser->globalId();
    m_networkEngine->loadUserWithGlobalId(
        globalId,
        m_lifetime.bind([this](const std::shared_ptr<KDNLoadUserSuccessResponse> &response) {
            if (response)
                mergeNetworkUser(response->user());
        }),
        [](const std::shared_ptr<KDNErrorResponse> &) {});
}

void KDMeModule::onUserDataChanged(const Notification &notification)
{
    const QVariant user = notification.userInfo.value(QStringLiteral("user"));
    // A notification without a convertible "user" entry is ignored.
    if (!user.canConvert<KDNetworkUser>())
        return;
    mergeNetworkUser(user.value<KDNetworkUser>());
}

void KDMeModule::mergeNetworkUser(KDNetworkUser networkUser)
{
    // Only the user the profile belongs to takes it (the current user may have changed since the
    // request was sent).
    if (!m_currentUser || m_currentUser->isLocal() || networkUser.globalId != m_currentUser->globalId())
        return;
    // The server sends no credentials: the record keeps its own.
    networkUser.email = m_currentUser->email();
    // The network user arrives by value, so its credentials can be overwritten here without
    // touching the sender's copy.
    networkUser.password = m_currentUser->password();
    networkUser.facebookAccessToken = m_currentUser->facebookAccessToken();
    KDDatabaseUserNetworkUser::updateFromNetworkUser(*m_currentUser, networkUser);
    m_currentUser->save();
    // An Update notice does not re-hand the engine its user, so the engine keeps the credentials
    // it had.
    notify(Notice::Update);
}

void KDMeModule::handUserToEngine()
{
    if (m_currentUser)
        m_networkEngine->setUser(KDNetworkUserPersistentUser::networkUserFromPersistentUser(*m_currentUser));
}

void KDMeModule::storeCurrentUserId()
{
    UserDefaults &defaults = UserDefaults::standard();
    defaults.setValue(kUserLocalIdKey, m_currentUser->objectId());
    defaults.synchronize();
}

void KDMeModule::forgetCurrentUserId()
{
    UserDefaults &defaults = UserDefaults::standard();
    defaults.removeObjectForKey(kUserLocalIdKey);
    defaults.synchronize();
}

void KDMeModule::notify(Notice notice)
{
    // Login, logout and remind-later refresh the engine's user synchronously. The engine has it
    // before any delegate hears the notice.
    if (notice != Notice::Update)
        handUserToEngine();
    MainQueue::async(m_lifetime.bind([this, notice] {
        // The user is read when the block runs, not when notify was called. Two quick notices both
        // report the latest user.
        const KDDatabaseUser::Ptr user = m_currentUser;
        // A delegate that adds or removes one queues the change, so the list stays as it is here.
        const std::vector<std::shared_ptr<KDMeModuleUserDelegate>> delegates = m_userDelegates;
        for (const std::shared_ptr<KDMeModuleUserDelegate> &delegate : delegates) {
            switch (notice) {
            case Notice::Login:
                delegate->meModuleDidLoginUser(this, user);
                break;
            case Notice::Logout:
                delegate->meModuleDidLogoutUser(this, user);
                break;
            case Notice::RemindLater:
                delegate->meModuleWillRemindUserLaterToLogin(this, user);
                break;
            case Notice::Update:
                delegate->meModuleDidUpdateUser(this, user);
                break;
            }
        }
    }));
}
