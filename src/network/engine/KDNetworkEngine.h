#pragma once
// The process-wide client of the maker's server.
//
// Holds the server's base URL and the application's credentials (key, secret, version), the
// current user's network record for the automatic re-login, and an in-memory session cookie jar
// (cleared when the user changes to another account or logs out). Requests run one at a time, in
// the order added, on the engine's operation queue; their blocks run on the callback queue (the
// main queue unless set). The account requests that a person waits for on the login screens and at
// logout (login, registration, account check, password reset, logout: see
// KDServerOperation::isAccountRequest) run one at a time on a second queue of their own, so that
// they never wait behind a slow synchronisation. See KDServerOperation for what one run does.
//
// Account generation: a number that changes whenever the user becomes another account (or none).
// A request is bound to the generation current when it is added; everything that comes back for
// an older generation (a login's session cookie and id, a user load and its notification, the
// request's own reply) is dropped, and the request ends with KDNetworkErrorAccountChanged. So
// nothing of one account reaches another, whatever the order in which replies arrive.
//
// Every member may be called from any thread; the user, the configuration and the blocks are
// guarded by one lock. `defaultEngine()` is made once, configured from the settings, and lives for
// the whole process; tests make their own engines with `create()`. Operations hold the engine
// weakly; the engine holds queued operations only through its queue.
#include "network/account/KDNetworkUser.h"
#include "network/engine/KDServerOperation.h"
#include "platform/OperationQueue.h"

#include <QByteArray>
#include <QDateTime>
#include <QList>
#include <QString>

#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <vector>

class KDNCheckUserCredentialsSuccessResponse;
class KDNCookieStore;
class KDNFacebookPostContentSuccessResponse;
class KDNGooglePlusPostContentSuccessResponse;
class KDNHeartRateMeasurementSocialMedia;
class KDNSettingsSuccessResponse;
class KDNSyncHeartRateMeasurementsSuccessResponse;
class KDNUploadHeartRateMeasurementsSuccessResponse;
class KDNetworkHeartRateMeasurement;
class KDNTwitterPostContentSuccessResponse;
class KDNetworkFitnessEvent;
class KDNetworkGamificationDataSuccessResponse;
class KDNLoadSessionSuccessResponse;
class KDNLoadUserSuccessResponse;
class KDNLoginSuccessResponse;
class KDNRegisterSuccessResponse;
class KDNUploadSessionSuccessResponse;
class KDNUploadUserAvatarImageSuccessResponse;
class KDNetworkSession;
class Settings;

extern const QString KDNUserDataChanged; // "KDNUserDataChanged"; user info {"user": KDNetworkUser}

class KDNetworkEngine : public std::enable_shared_from_this<KDNetworkEngine> {
public:
    template <class Response>
    using Success = std::function<void(const std::shared_ptr<Response> &)>;
    using ErrorBlock = KDServerOperation::ErrorBlock;
    using Dispatcher = KDServerOperation::Dispatcher;
    using UserDataLoadedAfterReloginBlock = KDServerOperation::UserDataLoadedAfterReloginBlock;
    using UserAuthenticationFailedBlock = KDServerOperation::UserAuthenticationFailedBlock;
    using UserCredentialsMissingBlock = std::function<void()>;

    // Idle time-out: this long without a byte moving in either direction ends a try. It is also
    // the deadline of a try, which the bytes that really move extend at kFloorBytesPerSecond (see
    // KDNHttpSender).
    static constexpr int kDefaultRequestTimeoutMilliseconds = 20000;
    static constexpr qint64 kFloorBytesPerSecond = 16 * 1024;
    // The reply limit of requests that set none of their own.
    static constexpr qint64 kDefaultMaximumReplyBytes = 32 * 1024 * 1024;

    // Settings keys read by `configureFromSettings`. The application key and version are the main
    // bundle's identifier and "CFBundleShortVersionString", whatever the settings hold.
    static const QString kSettingBaseURL;            // "server.baseURL"
    static const QString kSettingAllowPlainHttp;     // "server.allowPlainHttp" (default false)
    static const QString kSettingApplicationSecret;  // "server.applicationSecret"

    static KDNetworkEngine &defaultEngine();
    static std::shared_ptr<KDNetworkEngine> create();
    ~KDNetworkEngine();
    KDNetworkEngine(const KDNetworkEngine &) = delete;
    KDNetworkEngine &operator=(const KDNetworkEngine &) = delete;

    // --- Configuration ---------------------------------------------------------------------------
    void configureFromSettings(const Settings &settings);
    QString serverDomain() const;
    // Scheme, host, optional port and base path, without a trailing slash (one is removed).
    void setServerDomain(const QString &serverDomain);
    bool allowsPlainHttp() const;
    void setAllowsPlainHttp(bool allow);
    // Why no request can be made on the base URL (plain http without `allowsPlainHttp`, another
    // scheme, no host); empty when it is usable.
    QString serverDomainRefusal() const;
    QString appKey() const;
    void setAppKey(const QString &appKey);
    QString appVersion() const;
    void setAppVersion(const QString &appVersion);
    bool hasAppSecret() const;
    // Mixed into "X-Auth-Token"; never sent, logged or answered by a getter.
    void setAppSecret(const QString &appSecret);
    // The idle time-out and deadline base of every try.
    int requestTimeoutMilliseconds() const;
    void setRequestTimeoutMilliseconds(int milliseconds);
    // The reply limit of requests that set none of their own.
    qint64 maximumReplyBytes() const;
    void setMaximumReplyBytes(qint64 bytes);

    Dispatcher callbackQueue() const;
    // Where replies are delivered; an empty dispatcher means the main queue.
    void setCallbackQueue(Dispatcher callbackQueue);
    void setUserDataLoadedAfterReloginBlock(UserDataLoadedAfterReloginBlock block);
    void setUserAuthenticationFailedBlock(UserAuthenticationFailedBlock block);
    // Run on the callback queue when the server asks for a login and the engine's user is a
    // signed-in account (a server id or an e-mail, no logout since) whose password or access token
    // is not known here, as after a restart where the secret service kept nothing: the requests of
    // the engine are dropped then, and the owner asks the person to log in again. The block set when
    // that happens is run (for the account of that moment only); at most once per such login try.
    void setUserCredentialsMissingBlock(UserCredentialsMissingBlock block);

    // --- The user of the automatic re-login ------------------------------------------------------
    std::optional<KDNetworkUser> user() const;
    // Replaces the user; a user of another account (or none) also clears the session cookies and
    // gives back credentials that a logout dropped.
    void setUser(std::optional<KDNetworkUser> user);
    // Forgets the session and stops automatic re-logins until a login call or a user of another
    // account (what a logout does).
    void dropCredentials();
    bool credentialsDropped() const;
    quint64 accountGeneration() const;
    // The user, whether a logout dropped the credentials, and the generation, read together.
    struct AccountSnapshot {
        std::optional<KDNetworkUser> user;
        bool credentialsDropped = false;
        quint64 generation = 0;
    };
    AccountSnapshot accountSnapshot() const;

    // --- Queue -------------------------------------------------------------------------------------
    // Takes the engine's callback queue, current blocks and account generation into the operation
    // and queues it.
    void addOperation(const std::shared_ptr<KDServerOperation> &operation);
    // Clears the blocks of every queued and running operation (of both queues) and cancels them:
    // none calls back (each reports through its request-dropped block). Later requests run as usual.
    void cancelAllRequests();
    // Blocks until no operation waits or runs (cancel them first to end them soon). Not from an
    // operation's own worker.
    void waitUntilAllRequestsAreFinished();
    // Queued plus running operations of both queues.
    int operationCount() const;

    // --- Account calls -----------------------------------------------------------------------------
    void loginUser(const KDNetworkUser &user, Success<KDNLoginSuccessResponse> success, ErrorBlock error);
    void loginUserWithFacebookAccessToken(const KDNetworkUser &user, Success<KDNLoginSuccessResponse> success, ErrorBlock error);
    void registerUser(const KDNetworkUser &user, Success<KDNRegisterSuccessResponse> success, ErrorBlock error);
    void checkIfEmailExists(const QString &email, Success<KDNCheckUserCredentialsSuccessResponse> success, ErrorBlock error);
    void checkIfFacebookUserIdExists(const QString &facebookUserId, Success<KDNCheckUserCredentialsSuccessResponse> success,
                                     ErrorBlock error);
    // Drops the credentials at once (no re-login from now on) and the session cookies when the
    // request has ended.
    void logoutWithSuccess(Success<KDNSuccessResponse> success, ErrorBlock error);
    void resetPasswordOfUserWithEmail(const QString &email, Success<KDNSuccessResponse> success, ErrorBlock error);
    void loadUserWithGlobalId(quint64 globalId, Success<KDNLoadUserSuccessResponse> success, ErrorBlock error);
    void updateUser(const KDNetworkUser &user, Success<KDNSuccessResponse> success, ErrorBlock error);
    void uploadUserAvatarImageAsData(const QByteArray &jpegData, quint64 globalUserId,
                                     Success<KDNUploadUserAvatarImageSuccessResponse> success, ErrorBlock error);

    // --- Heart-rate measurements, settings, achievements and social post contents ------------------
    // (KDNetworkEngineCalls.cpp). `dropped`, when given, runs instead of both blocks when the request
    // is dropped without a callback (see KDServerOperation).
    void uploadHeartRateMeasurements(const QList<KDNetworkHeartRateMeasurement> &measurements, quint64 globalUserId,
                                     Success<KDNUploadHeartRateMeasurementsSuccessResponse> success, ErrorBlock error,
                                     KDServerOperation::RequestDroppedBlock dropped = {});
    // An invalid date asks for everything.
    void syncHeartRateMeasurementsWithLastUpdatedAt(const QDateTime &lastUpdatedAt, const QList<qint64> &measurementsServerIdsToBeDeleted,
                                                    Success<KDNSyncHeartRateMeasurementsSuccessResponse> success, ErrorBlock error,
                                                    KDServerOperation::RequestDroppedBlock dropped = {});
    void requestServerSettings(Success<KDNSettingsSuccessResponse> success, ErrorBlock error);
    // An invalid date is a user's first synchronisation.
    void syncGamificationDataWithLastUpdatedAt(const QDateTime &lastUpdatedAt,
                                               Success<KDNetworkGamificationDataSuccessResponse> success, ErrorBlock error);
    void facebookPostContentForFitnessEvent(const KDNetworkFitnessEvent &fitnessEvent, const std::optional<QString> &userMessage,
                                            Success<KDNFacebookPostContentSuccessResponse> success, ErrorBlock error);
    void twitterPostContentForFitnessEvent(const KDNetworkFitnessEvent &fitnessEvent,
                                           Success<KDNTwitterPostContentSuccessResponse> success, ErrorBlock error);
    void googlePlusPostContentForFitnessEvent(const KDNetworkFitnessEvent &fitnessEvent,
                                              Success<KDNGooglePlusPostContentSuccessResponse> success, ErrorBlock error);
    void facebookPostContentForHeartRateSummary(const KDNHeartRateMeasurementSocialMedia &hrSummary,
                                                const std::optional<QString> &userMessage,
                                                Success<KDNFacebookPostContentSuccessResponse> success, ErrorBlock error);
    void twitterPostContentForHeartRateSummary(const KDNHeartRateMeasurementSocialMedia &hrSummary,
                                               Success<KDNTwitterPostContentSuccessResponse> success, ErrorBlock error);
    // --- Sport-session calls (network/sport) ---------------------------------------------------------
    // The manual upload (with the date) for a manually entered session, else the recorded upload
    // (the date is then not used).
    void uploadSession(const KDNetworkSession &session, const std::optional<QDateTime> &lastGamificationUpdatedAt,
                       Success<KDNUploadSessionSuccessResponse> success, ErrorBlock error);
    // The session's details with the traces named by the option bits of KDServerRequestSessionDetails
    // (2 GPS, 4 heart rate, 8 cadence, 16 speed, 32 steps).
    void loadSessionWithGlobalId(qint64 globalId, int options, Success<KDNLoadSessionSuccessResponse> success, ErrorBlock error);

    // --- Used by operations (worker thread) ---------------------------------------------------------
    std::shared_ptr<KDNCookieStore> cookieStore() const { return m_cookies; }
    // Sets the engine user's server id after a login made for `generation`; false when there is no
    // user or the account has changed since.
    bool setUserGlobalId(quint64 globalId, quint64 generation);
    // Takes the profile of a user loaded for `generation` into the engine user when the account is
    // still that one and the ids match (names, height, weight, gender, birthday, avatar URL, and the
    // unit system when the reply had one).
    void mergeLoadedUser(const KDNetworkUser &loaded, quint64 generation);
    // Forgets the session cookies of `generation` (nothing when the account has changed since).
    void clearSessionCookies(quint64 generation);
    // A login was needed for `generation` and its user's credentials are not known here: runs the
    // credentials-missing block on the callback queue, while the account is still that one.
    void reportCredentialsMissing(quint64 generation);

    // Wraps a typed success block into an operation's block.
    template <class Response>
    static KDServerOperation::SuccessBlock typed(Success<Response> success)
    {
        if (!success)
            return {};
        return [success = std::move(success)](const std::shared_ptr<KDNSuccessResponse> &response) {
            success(std::dynamic_pointer_cast<Response>(response));
        };
    }

private:
    friend class KDServerOperation;
    KDNetworkEngine();
    QString appSecretForSigning() const;
    // Cancel-all for every operation but `except` (the one that failed to connect on every try).
    void cancelAllRequestsExcept(const KDServerOperation *except);
    // Queues an operation bound to `generation` (a user load after a login of that generation).
    void addOperation(const std::shared_ptr<KDServerOperation> &operation, std::optional<quint64> generation);
    template <class Response>
    void queue(std::shared_ptr<KDServerOperation> operation, Success<Response> success, ErrorBlock error)
    {
        operation->setSuccessBlock(typed<Response>(std::move(success)));
        operation->setErrorBlock(std::move(error));
        addOperation(operation);
    }

    mutable std::mutex m_mutex;
    QString m_serverDomain;                                                // guarded by m_mutex
    bool m_allowsPlainHttp = false;                                        // guarded by m_mutex
    QString m_appKey;                                                      // guarded by m_mutex
    QString m_appVersion;                                                  // guarded by m_mutex
    QString m_appSecret;                                                   // guarded by m_mutex
    int m_requestTimeoutMilliseconds = kDefaultRequestTimeoutMilliseconds; // guarded by m_mutex
    qint64 m_maximumReplyBytes = kDefaultMaximumReplyBytes;                // guarded by m_mutex
    Dispatcher m_callbackQueue;                                            // guarded by m_mutex
    UserDataLoadedAfterReloginBlock m_userDataLoadedAfterReloginBlock;     // guarded by m_mutex
    UserAuthenticationFailedBlock m_userAuthenticationFailedBlock;         // guarded by m_mutex
    UserCredentialsMissingBlock m_userCredentialsMissingBlock;             // guarded by m_mutex
    std::optional<KDNetworkUser> m_user;                                   // guarded by m_mutex
    bool m_credentialsDropped = false;                                     // guarded by m_mutex
    quint64 m_accountGeneration = 0;                                       // guarded by m_mutex
    std::vector<std::weak_ptr<KDServerOperation>> m_operations;            // guarded by m_mutex

    std::shared_ptr<KDNCookieStore> m_cookies;
    std::unique_ptr<OperationQueue> m_queue;
    std::unique_ptr<OperationQueue> m_accountQueue; // the account requests (see above)
};
