/*
 * Holds the server settings, the signed-in user, the credentials-dropped flag and an account
 * generation under one mutex, and runs requests on two serial queues, one for account requests and
 * one for all others. addOperation attaches each operation to the engine with the callback
 * dispatcher, the authentication blocks and a generation, records it weakly so that cancelling can
 * reach it, then enqueues it. setUser bumps the generation and resets the cookie store only when
 * the account changes. Work tagged with an older generation is then ignored by setUserGlobalId,
 * mergeLoadedUser and reportCredentialsMissing. The request methods at the end build a request
 * object and hand it to queue with their success and error blocks.
 */
#include "network/engine/KDNetworkEngine.h"

#include "network/account/KDNCheckUserCredentialsSuccessResponse.h"
#include "network/account/KDNLoadUserSuccessResponse.h"
#include "network/account/KDNLoginSuccessResponse.h"
#include "network/account/KDNRegisterSuccessResponse.h"
#include "network/account/KDNUploadUserAvatarImageSuccessResponse.h"
#include "network/account/KDServerRequestCheckUserExist.h"
#include "network/account/KDServerRequestGetUserInfo.h"
#include "network/account/KDServerRequestLogin.h"
#include "network/account/KDServerRequestLogout.h"
#include "network/account/KDServerRequestRegisterUser.h"
#include "network/account/KDServerRequestResetPassword.h"
#include "network/account/KDServerRequestUpdateUserInfo.h"
#include "network/account/KDServerRequestUploadUserAvatarImage.h"
#include "network/engine/KDNCookieStore.h"
#include "platform/Bundle.h"
#include "platform/ConsoleLog.h"
#include "platform/MainQueue.h"
#include "platform/Settings.h"

#include <QUrl>

#include <algorithm>

const QString KDNUserDataChanged = QStringLiteral("KDNUserDataChanged");

// Keys read by configureFromSettings and named in the refusal messages of serverDomainRefusal.
const QString KDNetworkEngine::kSettingBaseURL = QStringLiteral("server.baseURL");
const QString KDNetworkEngine::kSettingAllowPlainHttp = QStringLiteral("server.allowPlainHttp");
const QString KDNetworkEngine::kSettingApplicationSecret = QStringLiteral("server.applicationSecret");

namespace {
// Decides whether setUser starts a new account; that choice bumps the generation and resets the
// session cookies.
bool sameAccount(const std::optional<KDNetworkUser> &a, const std::optional<KDNetworkUser> &b)
{
    // Two absent users are the same account; one present and one absent are not.
    if (!a || !b)
        return !a && !b;
    // Ids decide only when both are known: the same person with id 0 (not yet loaded) and with id
    // 7 falls through to the emails.
    if (a->globalId != 0 && b->globalId != 0)
        return a->globalId == b->globalId;
    // Emails are compared without case, so "A@x" and "a@x" are one account; an empty email against
    // a filled one is a change.
    if (!a->email.isEmpty() || !b->email.isEmpty())
        return a->email.compare(b->email, Qt::CaseInsensitive) == 0;
    // With neither id nor email, equal Facebook tokens match only when `a` passes isFacebookUser.
    return a->facebookAccessToken == b->facebookAccessToken && a->isFacebookUser();
}
}

KDNetworkEngine &KDNetworkEngine::defaultEngine()
{
    // Made once and kept for the whole process (never destroyed, so no request outlives it).
    // The holder stays reachable from here, so that leak checks do not take it for a leak.
    static std::shared_ptr<KDNetworkEngine> *const holder = [] {
        // Configuration runs inside the one-time static initializer, so every caller receives an
        // engine that has already read the settings; concurrent first callers wait for it.
        auto *made = new std::shared_ptr<KDNetworkEngine>(create());
        (*made)->configureFromSettings(Settings::shared());
        return made;
    }();
    return **holder;
}

std::shared_ptr<KDNetworkEngine> KDNetworkEngine::create()
{
    // The engine must have a shared owner, because addOperation and reportCredentialsMissing use
    // shared_from_this and weak_from_this.
    return std::shared_ptr<KDNetworkEngine>(new KDNetworkEngine());
}

// Each queue runs one operation at a time, so requests of one kind run in the order they were
// added, while account requests do not wait behind the others.
KDNetworkEngine::KDNetworkEngine()
    : m_cookies(std::make_shared<KDNCookieStore>())
    , m_queue(std::make_unique<OperationQueue>(1, QStringLiteral("KDNetworkEngine")))
    , m_accountQueue(std::make_unique<OperationQueue>(1, QStringLiteral("KDNetworkEngine.account")))
{
}

KDNetworkEngine::~KDNetworkEngine()
{
    // Cancelling first clears every registered operation's blocks before the queues are torn down.
    cancelAllRequests();
    for (std::unique_ptr<OperationQueue> *queue : {&m_queue, &m_accountQueue}) {
        if ((*queue)->isCurrent()) {
            // The last reference went away on the queue's own worker: the queue waits for its
            // worker when destroyed, so that happens later on the main queue.
            OperationQueue *released = queue->release();
            MainQueue::async([released] { delete released; });
        }
    }
}

void KDNetworkEngine::configureFromSettings(const Settings &settings)
{
    const QString baseURL = settings.string(kSettingBaseURL);
    const bool allowPlainHttp = settings.boolean(kSettingAllowPlainHttp, false);
    // The application's identity is the bundle's information, never a copy among the settings.
    const QString key = Bundle::main().bundleIdentifier();
    const QString version = Bundle::main().objectForInfoDictionaryKey(QStringLiteral("CFBundleShortVersionString")).toString();
    const QString secret = settings.string(kSettingApplicationSecret);
    setServerDomain(baseURL);
    setAllowsPlainHttp(allowPlainHttp);
    setAppKey(key);
    setAppVersion(version);
    setAppSecret(secret);
    // A refused address is still stored; the refusal is only logged here.
    if (const QString refusal = serverDomainRefusal(); !refusal.isEmpty())
        ConsoleLog::log(QStringLiteral("KDNetworkEngine: %1; no request reaches the server").arg(refusal));
}

QString KDNetworkEngine::serverDomain() const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_serverDomain;
}

void KDNetworkEngine::setServerDomain(const QString &serverDomain)
{
    // The stored domain never ends in a slash: " api// " becomes "api".
    QString domain = serverDomain.trimmed();
    while (domain.endsWith(QLatin1Char('/')))
        domain.chop(1);
    std::lock_guard<std::mutex> lock(m_mutex);
    m_serverDomain = domain;
}

bool KDNetworkEngine::allowsPlainHttp() const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_allowsPlainHttp;
}

void KDNetworkEngine::setAllowsPlainHttp(bool allow)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    m_allowsPlainHttp = allow;
}

QString KDNetworkEngine::serverDomainRefusal() const
{
    const QString domain = serverDomain();
    // StrictMode makes a malformed address invalid instead of accepting it as tolerantly parsed;
    // an empty domain (setting unset) fails too, having no host.
    const QUrl base(domain, QUrl::StrictMode);
    const QString scheme = base.scheme().toLower();
    if (!base.isValid() || base.host().isEmpty() || (scheme != QLatin1String("https") && scheme != QLatin1String("http")))
        return QStringLiteral("the server address \"%1\" is no http or https address (%2)").arg(domain, kSettingBaseURL);
    if (scheme == QLatin1String("http") && !allowsPlainHttp())
        return QStringLiteral("the server address \"%1\" is refused: it is plain http, and %2 is not true").arg(domain, kSettingAllowPlainHttp);
    return {};
}

QString KDNetworkEngine::appKey() const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_appKey;
}

void KDNetworkEngine::setAppKey(const QString &appKey)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    m_appKey = appKey;
}

QString KDNetworkEngine::appVersion() const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_appVersion;
}

void KDNetworkEngine::setAppVersion(const QString &appVersion)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    m_appVersion = appVersion;
}

bool KDNetworkEngine::hasAppSecret() const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return !m_appSecret.isEmpty();
}

void KDNetworkEngine::setAppSecret(const QString &appSecret)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    m_appSecret = appSecret;
}

QString KDNetworkEngine::appSecretForSigning() const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_appSecret;
}

int KDNetworkEngine::requestTimeoutMilliseconds() const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_requestTimeoutMilliseconds;
}

void KDNetworkEngine::setRequestTimeoutMilliseconds(int milliseconds)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    // Zero or negative values become 1 ms.
    m_requestTimeoutMilliseconds = std::max(1, milliseconds);
}

qint64 KDNetworkEngine::maximumReplyBytes() const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_maximumReplyBytes;
}

void KDNetworkEngine::setMaximumReplyBytes(qint64 bytes)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    // A negative limit becomes 0.
    m_maximumReplyBytes = std::max<qint64>(0, bytes);
}

// The dispatcher is copied out under the lock and run by the caller after it is released; with
// none set, callbacks go to the main queue.
KDNetworkEngine::Dispatcher KDNetworkEngine::callbackQueue() const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    if (m_callbackQueue)
        return m_callbackQueue;
    return [](std::function<void()> fn) { MainQueue::async(std::move(fn)); };
}

void KDNetworkEngine::setCallbackQueue(Dispatcher callbackQueue)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    m_callbackQueue = std::move(callbackQueue);
}

void KDNetworkEngine::setUserDataLoadedAfterReloginBlock(UserDataLoadedAfterReloginBlock block)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    m_userDataLoadedAfterReloginBlock = std::move(block);
}

void KDNetworkEngine::setUserAuthenticationFailedBlock(UserAuthenticationFailedBlock block)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    m_userAuthenticationFailedBlock = std::move(block);
}

void KDNetworkEngine::setUserCredentialsMissingBlock(UserCredentialsMissingBlock block)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    m_userCredentialsMissingBlock = std::move(block);
}

// The block runs on the callback queue only while the engine still lives, the account is the one
// of `generation`, and the credentials have not been dropped (as logout does). It is copied out
// and called after the lock is released, since the mutex is not recursive and the block may call
// back into the engine.
void KDNetworkEngine::reportCredentialsMissing(quint64 generation)
{
    // A weak reference, so a pending callback does not keep the engine alive.
    std::weak_ptr<KDNetworkEngine> weak = weak_from_this();
    callbackQueue()([weak, generation] {
        const std::shared_ptr<KDNetworkEngine> engine = weak.lock();
        if (!engine)
            return;
        UserCredentialsMissingBlock block;
        {
            std::lock_guard<std::mutex> lock(engine->m_mutex);
            if (generation != engine->m_accountGeneration || engine->m_credentialsDropped)
                return;
            block = engine->m_userCredentialsMissingBlock;
        }
        if (block)
            block();
    });
}

std::optional<KDNetworkUser> KDNetworkEngine::user() const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_user;
}

void KDNetworkEngine::setUser(std::optional<KDNetworkUser> user)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    // Replacing the user with the same account (say, new details for one id) keeps the generation,
    // the dropped flag and the cookies.
    const bool otherAccount = !sameAccount(m_user, user);
    m_user = std::move(user);
    if (otherAccount) {
        // A new account starts undropped, and the bumped generation makes replies and callbacks of
        // the previous account stale.
        m_credentialsDropped = false;
        ++m_accountGeneration;
        // Under the engine's lock, so no request can read the new generation with the old cookies.
        m_cookies->reset(m_accountGeneration);
    }
}

void KDNetworkEngine::dropCredentials()
{
    std::lock_guard<std::mutex> lock(m_mutex);
    // Marking the credentials dropped also silences reportCredentialsMissing for this generation.
    m_credentialsDropped = true;
    m_cookies->clear(m_accountGeneration);
}

bool KDNetworkEngine::credentialsDropped() const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_credentialsDropped;
}

quint64 KDNetworkEngine::accountGeneration() const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_accountGeneration;
}

KDNetworkEngine::AccountSnapshot KDNetworkEngine::accountSnapshot() const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    // All three values are read under one lock, so they belong to the same moment.
    return {m_user, m_credentialsDropped, m_accountGeneration};
}

bool KDNetworkEngine::setUserGlobalId(quint64 globalId, quint64 generation)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    // The false return tells the caller its generation is stale or no user is set, and nothing was
    // changed.
    if (!m_user || generation != m_accountGeneration)
        return false;
    m_user->globalId = globalId;
    return true;
}

void KDNetworkEngine::mergeLoadedUser(const KDNetworkUser &loaded, quint64 generation)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    // The loaded user must carry the current user's id, so a load for another id changes nothing.
    if (!m_user || generation != m_accountGeneration || m_user->globalId != loaded.globalId)
        return;
    m_user->firstname = loaded.firstname;
    m_user->lastname = loaded.lastname;
    m_user->heightInCm = loaded.heightInCm;
    m_user->weightInKg = loaded.weightInKg;
    m_user->genderIsMale = loaded.genderIsMale;
    m_user->birthday = loaded.birthday;
    // The unit system is copied only when the reply carried one; the other fields are overwritten
    // as loaded, even when empty.
    if (loaded.unitSystemKnown)
        m_user->usesMetricSystem = loaded.usesMetricSystem;
    m_user->imageURLString = loaded.imageURLString;
}

void KDNetworkEngine::clearSessionCookies(quint64 generation)
{
    m_cookies->clear(generation);
}

void KDNetworkEngine::addOperation(const std::shared_ptr<KDServerOperation> &operation)
{
    // With no generation given, the current one is taken while attaching.
    addOperation(operation, std::nullopt);
}

void KDNetworkEngine::addOperation(const std::shared_ptr<KDServerOperation> &operation, std::optional<quint64> generation)
{
    if (!operation)
        return;
    // Fetched before taking the lock, because callbackQueue locks the same non-recursive mutex.
    Dispatcher dispatcher = callbackQueue();
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        // Attached under the lock, so the generation and the blocks match each other and a
        // concurrent cancel-all sees the operation registered.
        operation->attachToEngine(shared_from_this(), std::move(dispatcher), m_userAuthenticationFailedBlock,
                                  m_userDataLoadedAfterReloginBlock, generation.value_or(m_accountGeneration));
        // Forget the operations that have called back; one that has finished its run may still
        // have its reply on the way to the callback queue, and a cancel-all must still reach it.
        m_operations.erase(std::remove_if(m_operations.begin(), m_operations.end(),
                                          [](const std::weak_ptr<KDServerOperation> &op) {
                                              const auto strong = op.lock();
                                              return !strong || strong->hasCalledBack();
                                          }),
                           m_operations.end());
        m_operations.push_back(operation);
    }
    (operation->isAccountRequest() ? m_accountQueue : m_queue)->addOperation(operation);
}

void KDNetworkEngine::cancelAllRequests()
{
    cancelAllRequestsExcept(nullptr);
}

void KDNetworkEngine::waitUntilAllRequestsAreFinished()
{
    // Waiting from a queue's own worker would wait on itself forever.
    Q_ASSERT(!m_queue->isCurrent() && !m_accountQueue->isCurrent());
    // A run on one queue may add an operation to the other (a login's user load): wait until both
    // are idle at once.
    while (m_queue->operationCount() + m_accountQueue->operationCount() > 0) {
        m_accountQueue->waitUntilAllOperationsAreFinished();
        m_queue->waitUntilAllOperationsAreFinished();
    }
}

// `except` stays registered and is not cancelled; the queues themselves are cancelled only when
// nothing is excepted.
void KDNetworkEngine::cancelAllRequestsExcept(const KDServerOperation *except)
{
    // The operations are collected under the lock and cancelled after it is released.
    std::vector<std::shared_ptr<KDServerOperation>> operations;
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        std::vector<std::weak_ptr<KDServerOperation>> kept;
        for (const auto &weak : m_operations) {
            auto op = weak.lock();
            if (!op)
                continue;
            if (op.get() == except)
                kept.push_back(weak);
            else
                operations.push_back(std::move(op));
        }
        m_operations = std::move(kept);
    }
    // Blocks are cleared before anything is cancelled, so a reply already on its way to the
    // callback queue finds none.
    for (const auto &op : operations)
        op->clearBlocksAndCancel();
    // Removes the waiting ones from the queue; a running one ends at its next check. The queue
    // itself stays, still one operation at a time, so a request added now starts only after the
    // cancelled one has wound down.
    if (!except) {
        m_queue->cancelAllOperations();
        m_accountQueue->cancelAllOperations();
    }
}

int KDNetworkEngine::operationCount() const
{
    // The sum over both queues.
    return m_queue->operationCount() + m_accountQueue->operationCount();
}

void KDNetworkEngine::loginUser(const KDNetworkUser &user, Success<KDNLoginSuccessResponse> success, ErrorBlock error)
{
    // setUser comes first, so the login is attached to the new account's generation.
    setUser(user);
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        // Cleared even when setUser saw the same account, which does not clear it: logging in
        // again with the same email after a logout has to undo the drop.
        m_credentialsDropped = false;
    }
    queue(std::make_shared<KDServerRequestLogin>(user.email, user.password), std::move(success), std::move(error));
}

void KDNetworkEngine::loginUserWithFacebookAccessToken(const KDNetworkUser &user, Success<KDNLoginSuccessResponse> success,
                                                       ErrorBlock error)
{
    setUser(user);
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_credentialsDropped = false;
    }
    queue(std::make_shared<KDServerRequestLogin>(user.facebookAccessToken), std::move(success), std::move(error));
}

void KDNetworkEngine::registerUser(const KDNetworkUser &user, Success<KDNRegisterSuccessResponse> success, ErrorBlock error)
{
    // Height is passed divided by 100: 180 cm becomes 1.8.
    auto request = std::make_shared<KDServerRequestRegisterUser>(
        user.email, user.password, user.firstname, user.lastname, double(user.heightInCm) / 100.0, double(user.weightInKg),
        user.usesMetricSystem, user.genderIsMale, user.birthday, user.facebookAccessToken);
    queue(request, std::move(success), std::move(error));
}

void KDNetworkEngine::checkIfEmailExists(const QString &email, Success<KDNCheckUserCredentialsSuccessResponse> success,
                                         ErrorBlock error)
{
    // Only the email is given; the Facebook id is empty.
    queue(std::make_shared<KDServerRequestCheckUserExist>(email, QString()), std::move(success), std::move(error));
}

void KDNetworkEngine::checkIfFacebookUserIdExists(const QString &facebookUserId,
                                                  Success<KDNCheckUserCredentialsSuccessResponse> success, ErrorBlock error)
{
    queue(std::make_shared<KDServerRequestCheckUserExist>(QString(), facebookUserId), std::move(success), std::move(error));
}

void KDNetworkEngine::logoutWithSuccess(Success<KDNSuccessResponse> success, ErrorBlock error)
{
    {
        // The session cookie stays for the logout request itself; it ends the session.
        std::lock_guard<std::mutex> lock(m_mutex);
        // Marking the credentials dropped keeps reportCredentialsMissing silent for this account
        // while the logout runs.
        m_credentialsDropped = true;
    }
    queue(std::make_shared<KDServerRequestLogout>(), std::move(success), std::move(error));
}

void KDNetworkEngine::resetPasswordOfUserWithEmail(const QString &email, Success<KDNSuccessResponse> success, ErrorBlock error)
{
    queue(std::make_shared<KDServerRequestResetPassword>(email), std::move(success), std::move(error));
}

void KDNetworkEngine::loadUserWithGlobalId(quint64 globalId, Success<KDNLoadUserSuccessResponse> success, ErrorBlock error)
{
    // The request takes a signed id; ids up to 2^63 - 1 keep their value in the cast.
    queue(std::make_shared<KDServerRequestGetUserInfo>(static_cast<qint64>(globalId)), std::move(success), std::move(error));
}

void KDNetworkEngine::updateUser(const KDNetworkUser &user, Success<KDNSuccessResponse> success, ErrorBlock error)
{
    queue(std::make_shared<KDServerRequestUpdateUserInfo>(user), std::move(success), std::move(error));
}

void KDNetworkEngine::uploadUserAvatarImageAsData(const QByteArray &jpegData, quint64 globalUserId,
                                                  Success<KDNUploadUserAvatarImageSuccessResponse> success, ErrorBlock error)
{
    queue(std::make_shared<KDServerRequestUploadUserAvatarImage>(jpegData, globalUserId), std::move(success), std::move(error));
}
