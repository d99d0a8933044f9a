#pragma once
// The base of every server request: knows its path, method and JSON body, and runs itself on the
// engine's operation queue.
//
// A run builds the URL (base URL + path + "?version=1", or "&version=1" after a query of its own),
// signs every try with the application-authentication headers (an SHA-1 token of key, secret and
// date; the secret itself is never sent) and the device headers, and sends it, waiting on the
// worker thread. Up to three tries: a connection failure or time-out uses one up; a 401 or an
// authentication challenge makes the next try the login of the engine's user, and a successful
// login does not use one up; it is followed by the operation's own request again and, after this
// operation, by a load of the user and the `KDNUserDataChanged` notification. A 2xx reply goes to
// the success block, any other to the error block (a 402 then also to the authentication-failure
// block); no usable reply after the last try gives status 0 and drops every other queued request of
// the engine.
//
// A request other than GET is never sent again once it may have reached the server: when its
// connection breaks or times out after it was written, the run ends at once with status 0 and
// KDNetworkErrorOutcomeUnknown, and the caller decides. The run is bound to the account generation
// of the engine when it was added (see KDNetworkEngine): when the account changes, the run ends
// with status 0 and KDNetworkErrorAccountChanged, and nothing that arrives for it afterwards (login,
// session cookie, id, user load, reply) takes effect.
//
// Every run ends in exactly one of: the success block, the error block, or the request-dropped
// block (cancelled, blocks cleared by `cancelAllRequests`, no credentials for a needed login) — all
// on the engine's callback queue (the main queue). Blocks may be set from any thread before the
// operation is added; a request without success or error block is a programming error.
//
// Subclasses give the path, method and body in the constructor and override the response
// factories, the body encoding or the hooks below. Owned by shared pointers (the queue, the engine's
// list, pending deliveries); the engine is referenced weakly.
#include "network/account/KDNetworkUser.h"
#include "network/engine/KDNErrorResponse.h"
#include "network/engine/KDNSuccessResponse.h"
#include "network/engine/KDNURLRequest.h"
#include "platform/OperationQueue.h"

#include <QMetaType>
#include <QDateTime>
#include <QString>
#include <QVariantMap>

#include <atomic>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>

class KDNHttpSender;
class KDNLoadUserSuccessResponse;
class KDNetworkEngine;

class KDServerOperation : public Operation, public std::enable_shared_from_this<KDServerOperation> {
public:
    using SuccessBlock = std::function<void(const std::shared_ptr<KDNSuccessResponse> &)>;
    using ErrorBlock = std::function<void(const std::shared_ptr<KDNErrorResponse> &)>;
    using UserDataLoadedAfterReloginBlock = std::function<void(const std::shared_ptr<KDNLoadUserSuccessResponse> &)>;
    using UserAuthenticationFailedBlock = std::function<void()>;
    using RequestDroppedBlock = std::function<void()>;
    using Dispatcher = std::function<void(std::function<void()>)>;

    static constexpr int kMaximumTryCount = 3;
    // The reply limit of account replies, logins included.
    static constexpr qint64 kAccountReplyBytes = 1024 * 1024;
    static const QString kDateFormat; // "yyyy.MM.dd HH:mm:ss"

    // `alwaysLogInFirst`: the first try is the login of the engine's user.
    KDServerOperation(QString requestURL, QString requestHttpMethod, std::optional<QVariantMap> requestHttpBody,
                      bool alwaysLogInFirst = false);
    ~KDServerOperation() override;

    QString requestURL() const { return m_requestURL; }
    QString requestHttpMethod() const { return m_requestHttpMethod; }
    const std::optional<QVariantMap> &requestHttpBody() const { return m_requestHttpBody; }
    bool alwaysLogInFirst() const { return m_alwaysLogInFirst; }
    int maximumTryCount() const { return m_maximumTryCount; }
    int currentTryCount() const { return m_currentTryCount.load(); }
    // The largest reply body this request accepts; 0 means the engine's default.
    qint64 maximumReplyBytes() const { return m_maximumReplyBytes; }
    // The account generation the request was added under.
    quint64 accountGeneration() const;

    void setSuccessBlock(SuccessBlock block);
    void setErrorBlock(ErrorBlock block);
    SuccessBlock successBlock() const;
    ErrorBlock errorBlock() const;
    // Called instead of both blocks when the run ends without calling back (see above), so that a
    // caller waiting for its block can reset. Kept by `cancelAllRequests`.
    void setRequestDroppedBlock(RequestDroppedBlock block);
    // True once a block or the request-dropped block was called.
    bool hasCalledBack() const;
    UserDataLoadedAfterReloginBlock userDataLoadedAfterReloginBlock() const;
    UserAuthenticationFailedBlock userAuthenticationFailedBlock() const;

    // --- Request-specific parts -------------------------------------------------------------
    // The success response for a 2xx reply (the dictionary is absent for an empty body). Answer
    // null when the reply lacks what the call needs: the caller then gets an error response.
    virtual std::shared_ptr<KDNSuccessResponse> successResponseForHTTPStatusCode(
        int httpStatusCode, const std::optional<QVariantMap> &responseDictionary) const;
    // The base answers the status with an error of KDNetworkErrorDomain, code = status.
    virtual std::shared_ptr<KDNErrorResponse> errorResponseForHTTPStatusCode(int httpStatusCode) const;
    // The base writes the dictionary as JSON with "content-type: application/json"; nothing when
    // there is no dictionary.
    virtual void setRequestHTTPBody(KDNURLRequest &request, const std::optional<QVariantMap> &httpBody) const;
    virtual bool shouldSendDeviceToken() const { return false; }
    // An account request that a person waits for on the login screens or at logout: it runs on the
    // engine's account queue, beside the other requests (see KDNetworkEngine).
    virtual bool isAccountRequest() const { return false; }

    // --- Building blocks of a try (used by `main`, public for tests) ---------------------------
    // base URL + path + version query; null when the engine has no usable base URL (plain http
    // only when the engine allows it).
    std::optional<KDNURLRequest> getURLRequestWithString(const KDNetworkEngine &engine, const QString &path) const;
    std::optional<KDNURLRequest> getNormalURLRequest(const KDNetworkEngine &engine) const;
    // The login request of the engine's current account: POST "/auth/loginFb" with the access token
    // of a Facebook user, else POST "/auth/login" with e-mail and password. Null when the account
    // has neither, when the engine dropped its credentials, or when no usable URL can be made.
    // The operation's own tries (`run`) do not call it: they make the same request from the account
    // snapshot that they have checked against the request's account generation.
    std::optional<KDNURLRequest> getLoginURLRequest(const KDNetworkEngine &engine) const;
    // Adds "X-App-Key", "X-App-Version", "X-Date" and "X-Auth-Token" for `now`; false when the
    // engine lacks its key, version or secret.
    static bool setupApplicationAuthentication(KDNURLRequest &request, const KDNetworkEngine &engine, const QDateTime &now);
    void setDeviceInfosInHTTPHeader(KDNURLRequest &request) const;
    // SHA-1 of "--key--secret--date--" as 40 lower-case hexadecimal digits.
    static QString getAppAuthToken(const QString &appKey, const QString &appSecret, const QString &dateString);
    // The first preferred language ("AppleLanguages" in user defaults, else the device locale's).
    static QString preferredLanguage();

    void main() override;

protected:
    // Sets the reply limit (in the subclass's constructor).
    void setMaximumReplyBytes(qint64 bytes) { m_maximumReplyBytes = bytes; }
    // Worker-thread hooks: after a success response was made (before it is delivered), and at the
    // end of every run.
    virtual void requestDidSucceed(KDNetworkEngine &engine, const KDNSuccessResponse &response);
    virtual void requestDidEnd(KDNetworkEngine &engine);

private:
    friend class KDNetworkEngine;
    // Called by the engine when it queues the operation.
    void attachToEngine(const std::shared_ptr<KDNetworkEngine> &engine, Dispatcher callbackQueue,
                        UserAuthenticationFailedBlock authenticationFailed,
                        UserDataLoadedAfterReloginBlock userDataLoaded, quint64 accountGeneration);
    // Called by the engine's cancel-all: clears the blocks, cancels, ends a send under way and
    // reports the drop unless the operation already called back.
    void clearBlocksAndCancel();

    void run(KDNetworkEngine &engine);
    std::optional<KDNURLRequest> loginURLRequestFor(const KDNetworkEngine &engine,
                                                    const std::optional<KDNetworkUser> &user) const;
    void queueUserLoad(KDNetworkEngine &engine, quint64 globalId);
    // Hands the success response, or else the error response, to its block on the callback queue,
    // unless the account changed since the request was added (then the error block gets
    // KDNetworkErrorAccountChanged).
    void deliver(std::shared_ptr<KDNSuccessResponse> success, std::shared_ptr<KDNErrorResponse> error);
    void deliverError(std::shared_ptr<KDNErrorResponse> response) { deliver(nullptr, std::move(response)); }
    void reportDropped();
    void dispatch(std::function<void()> fn) const;
    bool accountChangedSinceAdded() const;

    const QString m_requestURL;
    const QString m_requestHttpMethod;
    const std::optional<QVariantMap> m_requestHttpBody;
    const bool m_alwaysLogInFirst;
    const int m_maximumTryCount = kMaximumTryCount;
    qint64 m_maximumReplyBytes = 0; // set by the constructor of a subclass only
    std::atomic<int> m_currentTryCount{0};

    mutable std::mutex m_mutex;
    std::weak_ptr<KDNetworkEngine> m_engine;                           // guarded by m_mutex
    quint64 m_accountGeneration = 0;                                   // guarded by m_mutex
    Dispatcher m_callbackQueue;                                        // guarded by m_mutex
    SuccessBlock m_successBlock;                                       // guarded by m_mutex
    ErrorBlock m_errorBlock;                                           // guarded by m_mutex
    RequestDroppedBlock m_requestDroppedBlock;                         // guarded by m_mutex
    UserAuthenticationFailedBlock m_userAuthenticationFailedBlock;     // guarded by m_mutex
    UserDataLoadedAfterReloginBlock m_userDataLoadedAfterReloginBlock; // guarded by m_mutex
    // Guarded by m_mutex: a block or the dropped block was called (or is about to be).
    bool m_calledBack = false;
    KDNHttpSender *m_sender = nullptr;                                 // guarded by m_mutex
};

Q_DECLARE_METATYPE(std::shared_ptr<KDServerOperation>)
