/*
 * Runs one server request from start to end on the engine's worker. It joins the engine's base URL
 * with the request path and "version=1", signs the request with the app key, version, secret and
 * the current date, and adds device headers. It sends through a KDNHttpSender that shares the
 * engine's cookie store; a lost connection is retried up to the try limit, and a 401 is answered
 * with a login followed by the request again. A successful reply is parsed into a response object.
 * Results reach the caller only through deliver or reportDropped; both post to the callback queue,
 * and m_calledBack lets at most one success, error or dropped block run. The account generation
 * taken in attachToEngine is checked before each try, after each reply and again on the callback
 * queue.
 */
#include "network/engine/KDServerOperation.h"

#include "common/KDHelper.h"
#include "network/account/KDNLoadUserSuccessResponse.h"
#include "network/account/KDServerRequestGetUserInfo.h"
#include "network/engine/KDNHttpSender.h"
#include "network/engine/KDNJson.h"
#include "network/engine/KDNJsonParser.h"
#include "network/engine/KDNReplyValue.h"
#include "network/engine/KDNetworkEngine.h"
#include "platform/Clock.h"
#include "platform/ConsoleLog.h"
#include "platform/DeviceProfile.h"
#include "platform/NotificationCenter.h"
#include "platform/UserDefaults.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <QLocale>

#include <algorithm>
#include <cctype>
#include <utility>

// Used both for the X-Date header and inside the token. It has seconds precision, so two requests
// signed in the same second carry the same X-Date and X-Auth-Token. QLocale::c() keeps the digits
// ASCII whatever the device language is.
const QString KDServerOperation::kDateFormat = QStringLiteral("yyyy.MM.dd HH:mm:ss");

namespace {
// Added to every URL, after "?" or after "&" when the path already has a query (see
// getURLRequestWithString).
const QString kVersionQuery = QStringLiteral("version=1");
// How a missing value is printed in the device headers.
const QString kNil = QStringLiteral("(null)");

// Inclusive 2xx range: 204 counts as success, while 199 and 300 do not.
bool isSuccessStatus(int status)
{
    return status >= 200 && status <= 299;
}

// The reply body as a JSON object: absent for an empty body; `ok` false when the body is not a
// JSON object. The body is handed over and freed with the parse.
std::optional<QVariantMap> parseBody(QByteArray body, bool *ok)
{
    *ok = true;
    // all_of is true on an empty range, so a body with no bytes, like one of only spaces or
    // newlines, is treated as no body: the result is nullopt with ok still true. The cast to
    // unsigned char keeps isspace away from negative char values.
    if (std::all_of(body.cbegin(), body.cend(), [](char c) { return std::isspace(static_cast<unsigned char>(c)) != 0; }))
        return std::nullopt;
    // The bytes are moved into the parser so that a large reply is not held twice while it is
    // parsed.
    std::optional<QVariantMap> object = KDNJsonParser::parseObject(std::move(body));
    *ok = object.has_value();
    return object;
}

// Used for a 2xx reply whose body cannot be used; it keeps the real status so the caller can see
// what the server answered.
std::shared_ptr<KDNErrorResponse> unreadableReply(int status, const QString &why)
{
    return std::make_shared<KDNErrorResponse>(status, KDNError(KDNetworkErrorDomain, KDNetworkErrorUnreadableReply, why));
}

// Status 0 marks an error that never reached the server: no usable URL, or no app key, version or
// secret.
std::shared_ptr<KDNErrorResponse> notConfigured(const QString &why)
{
    return std::make_shared<KDNErrorResponse>(0, KDNError(KDNetworkErrorDomain, KDNetworkErrorNotConfigured, why));
}

// Also status 0. Every path that finds another account current ends with this error instead of the
// reply.
std::shared_ptr<KDNErrorResponse> accountChanged()
{
    return std::make_shared<KDNErrorResponse>(
        0, KDNError(KDNetworkErrorDomain, KDNetworkErrorAccountChanged,
                    QStringLiteral("The user changed to another account while the request ran.")));
}
}

// With alwaysLogInFirst the first try is a login, and the request itself goes out only after that
// login succeeds (see run).
KDServerOperation::KDServerOperation(QString requestURL, QString requestHttpMethod,
                                     std::optional<QVariantMap> requestHttpBody, bool alwaysLogInFirst)
    : Operation(nullptr)
    , m_requestURL(std::move(requestURL))
    , m_requestHttpMethod(std::move(requestHttpMethod))
    , m_requestHttpBody(std::move(requestHttpBody))
    , m_alwaysLogInFirst(alwaysLogInFirst)
{
}

KDServerOperation::~KDServerOperation() = default;

// All block fields are read and written under m_mutex, because cancel-all on another thread clears
// them while the worker or the callback queue may be reading them.
void KDServerOperation::setSuccessBlock(SuccessBlock block)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    m_successBlock = std::move(block);
}

void KDServerOperation::setErrorBlock(ErrorBlock block)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    m_errorBlock = std::move(block);
}

// Returns a copy, so the caller runs the block after the lock is released and a concurrent clear
// cannot destroy it mid-call.
KDServerOperation::SuccessBlock KDServerOperation::successBlock() const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_successBlock;
}

KDServerOperation::ErrorBlock KDServerOperation::errorBlock() const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_errorBlock;
}

void KDServerOperation::setRequestDroppedBlock(RequestDroppedBlock block)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    m_requestDroppedBlock = std::move(block);
}

// True once a success, error or dropped callback has been claimed on the callback queue.
bool KDServerOperation::hasCalledBack() const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_calledBack;
}

KDServerOperation::UserDataLoadedAfterReloginBlock KDServerOperation::userDataLoadedAfterReloginBlock() const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_userDataLoadedAfterReloginBlock;
}

KDServerOperation::UserAuthenticationFailedBlock KDServerOperation::userAuthenticationFailedBlock() const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_userAuthenticationFailedBlock;
}

quint64 KDServerOperation::accountGeneration() const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_accountGeneration;
}

// Compares the engine's generation now with the one stored at attach. It answers false when the
// engine no longer exists, because there is then nothing to compare with. The operation's lock is
// released before the engine is asked, so this method never holds both locks at once.
bool KDServerOperation::accountChangedSinceAdded() const
{
    std::shared_ptr<KDNetworkEngine> engine;
    quint64 generation = 0;
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        engine = m_engine.lock();
        generation = m_accountGeneration;
    }
    return engine && engine->accountGeneration() != generation;
}

// The base form wraps the status and the parsed body (nullopt for an empty body) as they come. run
// treats a null return as a reply that lacks needed members, so an override rejects a reply by
// returning null.
std::shared_ptr<KDNSuccessResponse> KDServerOperation::successResponseForHTTPStatusCode(
    int httpStatusCode, const std::optional<QVariantMap> &responseDictionary) const
{
    return std::make_shared<KDNSuccessResponse>(httpStatusCode, responseDictionary);
}

// The error code is the HTTP status itself: a 404 reply gives code 404 in KDNetworkErrorDomain.
std::shared_ptr<KDNErrorResponse> KDServerOperation::errorResponseForHTTPStatusCode(int httpStatusCode) const
{
    return std::make_shared<KDNErrorResponse>(httpStatusCode, KDNError(KDNetworkErrorDomain, httpStatusCode));
}

// With no body there is no content-type header either. The JSON is compact, for example
// {"email":"a","password":"b"}.
void KDServerOperation::setRequestHTTPBody(KDNURLRequest &request, const std::optional<QVariantMap> &httpBody) const
{
    if (!httpBody)
        return;
    request.httpBody = QJsonDocument(QJsonObject::fromVariantMap(*httpBody)).toJson(QJsonDocument::Compact);
    request.setValueForHTTPHeaderField("application/json", "content-type");
}

std::optional<KDNURLRequest> KDServerOperation::getURLRequestWithString(const KDNetworkEngine &engine, const QString &path) const
{
    const QString domain = engine.serverDomain();
    const QUrl base(domain, QUrl::StrictMode);
    const QString scheme = base.scheme().toLower();
    const bool allowed = scheme == QLatin1String("https") || (scheme == QLatin1String("http") && engine.allowsPlainHttp());
    if (!base.isValid() || base.host().isEmpty() || !allowed)
        return std::nullopt;
    const QString separator = path.contains(QLatin1Char('?')) ? QStringLiteral("&") : QStringLiteral("?");
    KDNURLRequest request;
    request.url = QUrl(domain + path + separator + kVersionQuery, QUrl::StrictMode);
    if (!request.url.isValid() || request.url.host() != base.host())
        return std::nullopt;
    request.timeoutMilliseconds = engine.requestTimeoutMilliseconds();
    return request;
}

// Adds the operation's own method and its JSON body to the URL built from m_requestURL.
std::optional<KDNURLRequest> KDServerOperation::getNormalURLRequest(const KDNetworkEngine &engine) const
{
    std::optional<KDNURLRequest> request = getURLRequestWithString(engine, m_requestURL);
    if (!request)
        return std::nullopt;
    request->httpMethod = m_requestHttpMethod.toLatin1();
    setRequestHTTPBody(*request, m_requestHttpBody);
    return request;
}

// Gives no login once a logout has dropped the credentials, even while the engine still holds the
// user.
std::optional<KDNURLRequest> KDServerOperation::getLoginURLRequest(const KDNetworkEngine &engine) const
{
    const KDNetworkEngine::AccountSnapshot account = engine.accountSnapshot();
    return account.credentialsDropped ? std::nullopt : loginURLRequestFor(engine, account.user);
}

// A Facebook user logs in with the access token. Any other user needs both an e-mail and a
// password. Anything else gives nullopt, which run treats as missing credentials, not as a
// configuration error.
std::optional<KDNURLRequest> KDServerOperation::loginURLRequestFor(const KDNetworkEngine &engine,
                                                                   const std::optional<KDNetworkUser> &user) const
{
    if (!user)
        return std::nullopt;
    QVariantMap body;
    QString path;
    if (user->isFacebookUser()) {
        body.insert(QStringLiteral("accessToken"), user->facebookAccessToken);
        body.insert(QStringLiteral("tokenType"), QStringLiteral("OAuth2.0"));
        path = QStringLiteral("/auth/loginFb");
    } else if (!user->email.isEmpty() && !user->password.isEmpty()) {
        body.insert(QStringLiteral("email"), user->email);
        body.insert(QStringLiteral("password"), user->password);
        path = QStringLiteral("/auth/login");
    } else {
        return std::nullopt;
    }
    std::optional<KDNURLRequest> request = getURLRequestWithString(engine, path);
    if (!request)
        return std::nullopt;
    request->httpMethod = "POST";
    KDServerOperation::setRequestHTTPBody(*request, body);
    return request;
}

// Returns false instead of sending an unsigned request when the key, version or secret is empty;
// in debug builds the asserts stop first. The secret never goes into a header; it reaches the
// server only through the hash.
bool KDServerOperation::setupApplicationAuthentication(KDNURLRequest &request, const KDNetworkEngine &engine, const QDateTime &now)
{
    const QString dateString = QLocale::c().toString(now, kDateFormat);
    const QString appKey = engine.appKey();
    const QString appVersion = engine.appVersion();
    const QString appSecret = engine.appSecretForSigning();
    Q_ASSERT_X(!appKey.isEmpty(), "KDServerOperation", "No app key set.");
    Q_ASSERT_X(!appVersion.isEmpty(), "KDServerOperation", "No app version set.");
    Q_ASSERT_X(!appSecret.isEmpty(), "KDServerOperation", "No app secret set.");
    if (appKey.isEmpty() || appVersion.isEmpty() || appSecret.isEmpty())
        return false;
    request.setValueForHTTPHeaderField(appKey.toUtf8(), "X-App-Key");
    request.setValueForHTTPHeaderField(appVersion.toUtf8(), "X-App-Version");
    request.setValueForHTTPHeaderField(dateString.toUtf8(), "X-Date");
    request.setValueForHTTPHeaderField(getAppAuthToken(appKey, appSecret, dateString).toLatin1(), "X-Auth-Token");
    return true;
}

// The token is the SHA-1 of the three values joined by double dashes. With key k, secret s and
// date d, the hashed text is "--k--s--d--".
QString KDServerOperation::getAppAuthToken(const QString &appKey, const QString &appSecret, const QString &dateString)
{
    return KDHelper::sha1(QStringLiteral("--%1--%2--%3--").arg(appKey, appSecret, dateString));
}

// Uses the first entry of the "AppleLanguages" default when it holds a non-empty string. Otherwise
// it uses the language code of the device locale, and "en" when that code is empty or "C".
QString KDServerOperation::preferredLanguage()
{
    const QVariant languages = UserDefaults::standard().value(QStringLiteral("AppleLanguages"));
    if (languages.typeId() == QMetaType::QVariantList || languages.typeId() == QMetaType::QStringList) {
        const QStringList list = languages.toStringList();
        if (!list.isEmpty() && !list.first().isEmpty())
            return list.first();
    }
    const QLocale locale = DeviceProfile::current().locale;
    const QString language = QLocale::languageToCode(locale.language());
    return language.isEmpty() || language == QLatin1String("C") ? QStringLiteral("en") : language;
}

// A screen scale of exactly 2.0 gives "640x960"; any other scale gives "320x480". The carrier
// header is sent only when a carrier name is known, with a missing MCC or MNC printed as "(null)".
// A locale without a territory gives an X-Locale like "en-(null)". The device token and
// customization token headers are added only when their conditions hold.
void KDServerOperation::setDeviceInfosInHTTPHeader(KDNURLRequest &request) const
{
    const DeviceProfile device = DeviceProfile::current();
    request.setValueForHTTPHeaderField("Apple", "X-Device-Vendor");
    request.setValueForHTTPHeaderField(device.machineIdentifier.toUtf8(), "X-Device-Name");
    request.setValueForHTTPHeaderField(QStringLiteral("%1 %2").arg(device.systemName, device.systemVersion).toUtf8(),
                                       "X-Device-Firmware");
    request.setValueForHTTPHeaderField(device.screenScale == 2.0 ? "640x960" : "320x480", "X-Screen-Pixels");
    if (!device.carrierName.isEmpty()) {
        const auto orNil = [](const QString &text) { return text.isEmpty() ? kNil : text; };
        request.setValueForHTTPHeaderField(QStringLiteral("%1;MCC=%2;MNC=%3")
                                               .arg(device.carrierName, orNil(device.mobileCountryCode),
                                                    orNil(device.mobileNetworkCode))
                                               .toUtf8(),
                                           "X-Carrier");
    }
    const QString country = device.locale.territory() == QLocale::AnyTerritory
        ? kNil
        : QLocale::territoryToCode(device.locale.territory());
    request.setValueForHTTPHeaderField(QStringLiteral("%1-%2").arg(preferredLanguage(), country).toUtf8(), "X-Locale");
    if (shouldSendDeviceToken())
        request.setValueForHTTPHeaderField(KDHelper::uniqueIdentifier().toUtf8(), "X-Device-Token");
    const QString customization = UserDefaults::standard().stringForKey(QStringLiteral("X-Customization-Token"));
    if (!customization.isEmpty())
        request.setValueForHTTPHeaderField(customization.toUtf8(), "X-Customization-Token");
}

// A hook that does nothing here. It runs on the worker with the parsed response, before that
// response is posted to the success block.
void KDServerOperation::requestDidSucceed(KDNetworkEngine &, const KDNSuccessResponse &)
{
}

// A hook that does nothing here. main calls it after run returns on every path, but not when the
// engine was already gone.
void KDServerOperation::requestDidEnd(KDNetworkEngine &)
{
}

// Called when the operation is queued. It records the engine weakly, the generation, the callback
// queue and the engine's two blocks as they are at that moment; later changes to the engine's
// blocks do not reach this operation. The asserts require both the success and the error block to
// be set first.
void KDServerOperation::attachToEngine(const std::shared_ptr<KDNetworkEngine> &engine, Dispatcher callbackQueue,
                                       UserAuthenticationFailedBlock authenticationFailed,
                                       UserDataLoadedAfterReloginBlock userDataLoaded, quint64 accountGeneration)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    Q_ASSERT_X(m_successBlock, "KDServerOperation", "Success block not set.");
    Q_ASSERT_X(m_errorBlock, "KDServerOperation", "Error block not set.");
    m_engine = engine;
    m_accountGeneration = accountGeneration;
    m_callbackQueue = std::move(callbackQueue);
    m_userAuthenticationFailedBlock = std::move(authenticationFailed);
    m_userDataLoadedAfterReloginBlock = std::move(userDataLoaded);
}

// The blocks are cleared before the cancel, so a delivery that is already posted finds neither
// block and runs the dropped block instead. m_sender is set only while run owns a live sender, so
// the abort ends the send in progress. reportDropped is called after the lock is released because
// it takes the same non-recursive mutex through dispatch.
void KDServerOperation::clearBlocksAndCancel()
{
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_successBlock = nullptr;
        m_errorBlock = nullptr;
        m_userAuthenticationFailedBlock = nullptr;
        m_userDataLoadedAfterReloginBlock = nullptr;
        cancel();
        if (m_sender)
            m_sender->abort();
    }
    reportDropped();
}

// The queue is copied out under the lock so that fn is handed over, and may run, without the
// operation's mutex held.
void KDServerOperation::dispatch(std::function<void()> fn) const
{
    Dispatcher queue;
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        queue = m_callbackQueue;
    }
    if (queue)
        queue(std::move(fn));
}

// self keeps the operation alive until the posted function runs, even if the queue has released it
// by then.
void KDServerOperation::deliver(std::shared_ptr<KDNSuccessResponse> success, std::shared_ptr<KDNErrorResponse> error)
{
    auto self = shared_from_this();
    dispatch([self, success = std::move(success), error = std::move(error)]() mutable {
        // Checked here, on the callback queue, where the session module changes the user: a reply
        // that finds another account current reaches no success block.
        if (self->accountChangedSinceAdded()) {
            success.reset();
            error = accountChanged();
        }
        SuccessBlock successBlock;
        ErrorBlock errorBlock;
        RequestDroppedBlock dropped;
        UserAuthenticationFailedBlock authenticationFailed;
        {
            std::lock_guard<std::mutex> lock(self->m_mutex);
            // Either a second delivery or a reportDropped that came first ends here, so the caller
            // hears from the operation at most once.
            if (self->m_calledBack)
                return;
            self->m_calledBack = true;
            if (success)
                successBlock = self->m_successBlock;
            else
                errorBlock = self->m_errorBlock;
            // Both blocks are empty only after clearBlocksAndCancel, and only then does the
            // dropped block stand in for the reply.
            if (!successBlock && !errorBlock)
                dropped = self->m_requestDroppedBlock;
            // Taken before the error block runs: a cancel-all in it clears the operation's blocks.
            if (errorBlock && error->httpStatusCode() == 402)
                authenticationFailed = self->m_userAuthenticationFailedBlock;
        }
        // The blocks run outside the lock, so they may call back into the engine, for example a
        // cancel-all, which locks this operation again.
        if (successBlock)
            successBlock(success);
        else if (errorBlock)
            errorBlock(error);
        else if (dropped)
            dropped();
        if (authenticationFailed)
            authenticationFailed();
    });
}

// Runs the dropped block (if any) on the callback queue, unless a success, error or dropped
// callback was already claimed.
void KDServerOperation::reportDropped()
{
    auto self = shared_from_this();
    dispatch([self] {
        RequestDroppedBlock dropped;
        {
            std::lock_guard<std::mutex> lock(self->m_mutex);
            if (self->m_calledBack)
                return;
            self->m_calledBack = true;
            dropped = self->m_requestDroppedBlock;
        }
        if (dropped)
            dropped();
    });
}

// Loads the user's profile after a successful login. The error block is empty but set, because
// attachToEngine asserts that one is present, so a failed load passes unnoticed.
void KDServerOperation::queueUserLoad(KDNetworkEngine &engine, quint64 globalId)
{
    auto self = shared_from_this();
    auto load = std::make_shared<KDServerRequestGetUserInfo>(static_cast<qint64>(globalId));
    // The load is bound to this operation's generation, so its success block runs only while the
    // account is still the one the login was made for, and the notification carries its data.
    load->setSuccessBlock([self](const std::shared_ptr<KDNSuccessResponse> &success) {
        const auto response = std::dynamic_pointer_cast<KDNLoadUserSuccessResponse>(success);
        if (!response)
            return;
        // The login operation's block, taken at its attach, is posted again to its callback queue
        // and checked against the login's generation when it runs there.
        if (UserDataLoadedAfterReloginBlock loaded = self->userDataLoadedAfterReloginBlock()) {
            self->dispatch([self, loaded, response] {
                if (!self->accountChangedSinceAdded())
                    loaded(response);
            });
        }
        QVariantMap userInfo;
        userInfo.insert(QStringLiteral("user"), QVariant::fromValue(response->user()));
        // The notification's object is the login operation, and its user info holds the loaded
        // user under "user". It is posted at once from within the load's success block, which
        // deliver runs only while the account is unchanged.
        NotificationCenter::defaultCenter().post(KDNUserDataChanged, self.get(),
                                                 QVariant::fromValue(std::static_pointer_cast<KDServerOperation>(self)),
                                                 userInfo);
    });
    load->setErrorBlock([](const std::shared_ptr<KDNErrorResponse> &) {});
    // Binds the load to this operation's generation and not to the engine's current one, so a load
    // queued after an account change ends as AccountChanged.
    engine.addOperation(load, accountGeneration());
}

// If the engine is gone, the operation reports a drop and neither run nor requestDidEnd is called.
void KDServerOperation::main()
{
    std::shared_ptr<KDNetworkEngine> engine;
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        engine = m_engine.lock();
    }
    Q_ASSERT_X(engine, "KDServerOperation", "Weak reference to engine is nil.");
    if (!engine) {
        reportDropped();
        return;
    }
    run(*engine);
    requestDidEnd(*engine);
}

// The sender lives on this stack frame. m_sender exposes it to clearBlocksAndCancel on another
// thread, and SenderReset clears that pointer on every return, so an abort never reaches a
// destroyed sender.
void KDServerOperation::run(KDNetworkEngine &engine)
{
    KDNHttpSender sender(engine.cookieStore());
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_sender = &sender;
    }
    struct SenderReset {
        KDServerOperation *operation;
        ~SenderReset()
        {
            std::lock_guard<std::mutex> lock(operation->m_mutex);
            operation->m_sender = nullptr;
        }
    } senderReset{this};
    // A cancel that came before m_sender was set found no sender to abort; aborting here makes the
    // first send end at once.
    if (isCancelled())
        sender.abort();

    const quint64 generation = accountGeneration();
    KDNHttpSender::Options options;
    options.floorBytesPerSecond = KDNetworkEngine::kFloorBytesPerSecond;
    options.cookieGeneration = generation;
    // The request's own limit when it is positive, otherwise the engine's, read once for the whole
    // run.
    const qint64 ownReplyLimit = m_maximumReplyBytes > 0 ? m_maximumReplyBytes : engine.maximumReplyBytes();

    m_currentTryCount = 0;
    bool loginFlag = m_alwaysLogInFirst;
    // Reported only when the loop makes no try at all, which happens when m_maximumTryCount is not
    // positive.
    KDNError lastError(KDNetworkConnectionErrorDomain, 0, QStringLiteral("No try was made."));
    std::optional<KDNHttpResult> reply;

    // Bounded although a successful login gives its try back: every try of the request itself
    // counts, so a server that accepts the login but keeps refusing the request ends the run after
    // three of them.
    while (m_currentTryCount < m_maximumTryCount) {
        if (isCancelled()) {
            reportDropped();
            return;
        }
        // A login that fails with 401 uses up a try and leaves loginFlag set, so the next try is
        // another login.
        ++m_currentTryCount;
        std::optional<KDNURLRequest> request;
        if (loginFlag) {
            const KDNetworkEngine::AccountSnapshot account = engine.accountSnapshot();
            if (account.generation != generation) {
                deliverError(accountChanged());
                return;
            }
            if (!account.credentialsDropped)
                request = loginURLRequestFor(engine, account.user);
            if (!request) {
                // No credentials to log in with: nothing queued can succeed, so every request is
                // dropped without a callback. For a signed-in account whose password or token is not
                // known here (the secret service kept nothing), the owner is told, to ask for it.
                const bool signedIn = !account.credentialsDropped && account.user
                    && (account.user->globalId != 0 || !account.user->email.isEmpty());
                ConsoleLog::log(signedIn ? QStringLiteral("KDServerOperation: the server asks for a login, but the account's password "
                                                          "is not known here; requests dropped until the person logs in again.")
                                         : QStringLiteral("KDServerOperation: the server asks for a login, but the user has no "
                                                          "credentials; requests dropped."));
                // This cancel reaches this operation as well. Its reportDropped and the one below
                // both pass through m_calledBack, so only one dropped callback runs.
                engine.cancelAllRequests();
                reportDropped();
                if (signedIn)
                    engine.reportCredentialsMissing(generation);
                return;
            }
        } else {
            // Checked before the request is built, so no try goes out for an account that is no
            // longer current.
            if (engine.accountGeneration() != generation) {
                deliverError(accountChanged());
                return;
            }
            request = getNormalURLRequest(engine);
            if (!request) {
                // The engine's reason comes first. An empty reason means the base URL is fine and
                // only the joined path failed, for example a path that moves the host.
                QString why = engine.serverDomainRefusal();
                if (why.isEmpty())
                    why = QStringLiteral("no usable URL is made of the server address and \"%1\"").arg(m_requestURL);
                ConsoleLog::log(QStringLiteral("KDServerOperation: %1: %2").arg(m_requestURL, why));
                deliverError(notConfigured(QStringLiteral("No usable server URL is configured: %1.").arg(why)));
                return;
            }
        }
        // The date is taken for each try, so every retry carries a fresh X-Date and a fresh token.
        if (!setupApplicationAuthentication(*request, engine, Clock::shared().now())) {
            deliverError(notConfigured(QStringLiteral("The application key, version or secret is missing.")));
            return;
        }
        setDeviceInfosInHTTPHeader(*request);

        // A login reply is capped by kAccountReplyBytes whatever limit the request itself has.
        options.maximumReplyBytes = loginFlag ? kAccountReplyBytes : ownReplyLimit;
        KDNHttpResult result = sender.send(*request, options);
        // An abort from clearBlocksAndCancel, or a cancel during the send, ends the run with a
        // drop and no error.
        if (isCancelled() || result.kind == KDNHttpResult::Kind::Aborted) {
            reportDropped();
            return;
        }
        const QString what = loginFlag ? QStringLiteral("login for %1").arg(m_requestURL) : m_requestURL;
        if (engine.accountGeneration() != generation) {
            // Whatever came back belongs to the account that was current when the request was
            // added; its session cookie was not kept, and nothing else of it is used.
            ConsoleLog::log(QStringLiteral("KDServerOperation: %1: the account changed; the reply is dropped.").arg(what));
            deliverError(accountChanged());
            return;
        }
        // A lost connection is retried unless the request may have been received; the error is
        // kept for the final report if every try fails.
        if (result.kind == KDNHttpResult::Kind::NoReply) {
            ConsoleLog::log(QStringLiteral("KDServerOperation: %1 try %2 failed: %3")
                                .arg(what).arg(m_currentTryCount.load()).arg(result.error.description()));
            lastError = result.error;
            // Methods that KDNHttpSender counts as idempotent are retried even when they may have
            // arrived.
            if (result.requestMayHaveArrived && !KDNHttpSender::isIdempotent(request->httpMethod)) {
                // The server may have handled it; sending it again could do it twice.
                deliverError(std::make_shared<KDNErrorResponse>(
                    0, KDNError(KDNetworkErrorDomain, KDNetworkErrorOutcomeUnknown,
                                QStringLiteral("The request reached the server, but its reply was lost (%1).")
                                    .arg(result.error.localizedDescription()))));
                return;
            }
            continue;
        }
        // Unusable means an answer came back but cannot be used. The run ends at once with that
        // answer's status; there is no retry.
        if (result.kind == KDNHttpResult::Kind::Unusable) {
            ConsoleLog::log(QStringLiteral("KDServerOperation: %1: %2").arg(what, result.error.description()));
            deliverError(std::make_shared<KDNErrorResponse>(result.httpStatusCode, result.error));
            return;
        }
        // The login reply must carry a "userId" that KDNReplyValue::serverId accepts. A 2xx login
        // without one ends the run as an unreadable reply.
        if (loginFlag && isSuccessStatus(result.httpStatusCode)) {
            bool ok = false;
            const std::optional<QVariantMap> dictionary = parseBody(std::exchange(result.body, QByteArray()), &ok);
            const std::optional<quint64> globalId = dictionary ? KDNReplyValue::serverId(dictionary->value(QStringLiteral("userId")))
                                                               : std::nullopt;
            if (!globalId) {
                ConsoleLog::log(QStringLiteral("KDServerOperation: the login reply has no usable user id."));
                deliverError(unreadableReply(result.httpStatusCode, QStringLiteral("The login reply has no usable user id.")));
                return;
            }
            // False when the account changed after the check above or when the engine has no user;
            // the assert expects only the first case.
            if (!engine.setUserGlobalId(*globalId, generation)) {
                const bool changed = engine.accountGeneration() != generation;
                Q_ASSERT_X(changed, "KDServerOperation",
                           "User in network engine must not be nil to supported auto user info loading after login.");
                deliverError(changed ? accountChanged() : notConfigured(QStringLiteral("The engine has no user.")));
                return;
            }
            // The load is queued only after the engine holds the new id.
            queueUserLoad(engine, *globalId);
            loginFlag = false;
            // A successful login does not use up a try.
            --m_currentTryCount;
            continue;
        }
        // A 401 on the request starts a login for the next try; the error is kept in case the
        // tries run out first.
        if (result.httpStatusCode == 401) {
            ConsoleLog::log(QStringLiteral("KDServerOperation: %1 answered 401; logging in.").arg(what));
            lastError = KDNError(KDNetworkErrorDomain, 401, QStringLiteral("The server asked for authentication."));
            loginFlag = true;
            continue;
        }
        // Any other status, 404 and 500 included, ends the loop and is judged below; only lost
        // connections and 401 are retried.
        reply = std::move(result);
        break;
    }

    if (!reply) {
        // Every try failed: this request reports status 0, every other queued one is dropped.
        engine.cancelAllRequestsExcept(this);
        deliverError(std::make_shared<KDNErrorResponse>(0, lastError));
        return;
    }

    const int status = reply->httpStatusCode;
    // Error code and status are the same number; the body of an error reply is not read.
    if (!isSuccessStatus(status)) {
        ConsoleLog::log(QStringLiteral("KDServerOperation: %1 %2 answered %3").arg(m_requestHttpMethod, m_requestURL).arg(status));
        deliverError(errorResponseForHTTPStatusCode(status));
        return;
    }
    bool ok = false;
    // An empty body leaves ok true and the dictionary absent, so a 204 still reaches
    // successResponseForHTTPStatusCode, with nullopt.
    const std::optional<QVariantMap> dictionary = parseBody(std::exchange(reply->body, QByteArray()), &ok);
    if (!ok) {
        ConsoleLog::log(QStringLiteral("KDServerOperation: %1 answered %2 with a body that is no JSON object.").arg(m_requestURL).arg(status));
        deliverError(unreadableReply(status, QStringLiteral("The server's reply is no JSON object.")));
        return;
    }
    // Checked again after parsing, so a cancel that came during a large parse still ends in a drop
    // and not a success.
    if (isCancelled()) {
        reportDropped();
        return;
    }
    std::shared_ptr<KDNSuccessResponse> response = successResponseForHTTPStatusCode(status, dictionary);
    if (!response) {
        ConsoleLog::log(QStringLiteral("KDServerOperation: %1 answered %2 without the members it needs.").arg(m_requestURL).arg(status));
        deliverError(unreadableReply(status, QStringLiteral("The server's reply lacks what the request needs.")));
        return;
    }
    // The hook runs on the worker before the success is posted; deliver then checks the generation
    // again on the callback queue.
    requestDidSucceed(engine, *response);
    deliver(std::move(response), nullptr);
}
