#pragma once
// A stand-in for the maker's server on 127.0.0.1 (cpp-httplib on a free port), for tests of
// everything that speaks to it.
//
// Every request is recorded. Each one must carry the query "version=1" (else 400) and an
// "X-Auth-Token" that the server recomputes from "X-App-Key", its secret and "X-Date" (else 403).
// Routes live below the base path "/webapps/services". Built in: the account routes (login by
// e-mail or access token with a session cookie, registration, check, password reset, logout, user
// load and update, avatar upload); the heart-rate upload and synchronisation; the application
// settings, the achievement synchronisation and the social post contents; the sport-session
// uploads and details. More routes are added with `addRoute`. User routes without a session are
// refused with 401 or, when set, an authentication challenge. Accounts, measurements, achievement
// items and sessions live in memory; `state` / `restoreState` carry them to and from a file.
//
// Per test, replies can be scripted per method and path (FIFO): status and body, a delay, a hold
// until released (a server that never answers), a dropped connection, a generated body of any
// size. Scripts are consumed after the version and token checks.
//
// Public members are thread-safe; handlers run on the server's own threads. The destructor stops
// the server, releasing held requests.
#include <QByteArray>
#include <QList>
#include <QMap>
#include <QPair>
#include <QRegularExpression>
#include <QString>
#include <QUrlQuery>
#include <QVariantMap>

#include <condition_variable>
#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <thread>
#include <vector>

class KDNetworkEngine;

namespace httplib {
class Server;
struct Request;
struct Response;
}

struct TestServerRequest {
    QString method;
    QString path;          // below the base path, without the query ("/auth/login")
    QString target;        // the request target as sent ("/webapps/services/auth/login?version=1")
    QUrlQuery query;
    QMap<QByteArray, QByteArray> headers; // names in lower case
    QByteArray body;
    QString sessionToken;      // the session cookie's value, if any
    quint64 sessionUserId = 0; // the user of a valid session cookie, else 0
    qint64 receivedAtMs = 0;   // steady clock of the test process
    qint64 answeredAtMs = 0;   // when the handler had its answer (0 while held or dropped)
    int status = 0;            // the status answered (0: dropped or still held)
    quint64 releaseGeneration = 0; // releaseHeld() calls before the request arrived

    QByteArray header(const QByteArray &name) const { return headers.value(name.toLower()); }
    // The body as a JSON object (empty when it is none).
    QVariantMap json() const;
};

struct TestServerReply {
    int status = 200;
    QByteArray body;
    QByteArray contentType = "application/json";
    QList<QPair<QByteArray, QByteArray>> headers;
    int delayMilliseconds = 0;     // wait before answering (ended early by stop())
    bool holdUntilReleased = false; // answer only after releaseHeld() or stop()
    bool dropConnection = false;   // close the connection without any answer (the client's
                                   // network layer may resend such a request by itself); with
                                   // `answerNormally`, after the route has handled the request
    bool dropMidReply = false;     // send the status line, headers and a few body bytes, then close
    bool answerNormally = false;   // after the delay or hold, answer as the server would
    qint64 generatedBodyBytes = 0; // stream this many filler bytes instead of `body`
    bool generatedBodyChunked = false; // without a Content-Length
    int dripIntervalMilliseconds = 0; // send `body` (with its length) `dripChunkBytes` at a time,
    int dripChunkBytes = 1;           // one piece per interval (ended early by stop())

    static TestServerReply json(int status, const QVariantMap &object);
    // A refusal as the server words it: {"error": why}.
    static TestServerReply error(int status, const QString &why);
    static TestServerReply raw(int status, const QByteArray &body, const QByteArray &contentType = "text/plain");
    // 401 with a WWW-Authenticate header.
    static TestServerReply challenge();
    // The connection ends in the middle of a 200 reply: one failed try for the client.
    static TestServerReply dropped();
    static TestServerReply droppedBeforeAnswer();
    // The route handles the request (a registration is stored), then the connection is reset
    // without any answer.
    static TestServerReply handledThenReset();
    static TestServerReply held();
    static TestServerReply delayed(int milliseconds);
    // A JSON object of about `bytes` bytes, sent `chunkBytes` at a time every `intervalMilliseconds`.
    static TestServerReply dripping(qint64 bytes, int intervalMilliseconds, int chunkBytes = 1);
};

class TestServer {
public:
    static const QString kAppKey;
    static const QString kAppSecret;
    static const QString kAppVersion;
    static const QString kBasePath;       // "/webapps/services"
    static const QByteArray kSessionCookie; // "KDSESSION"

    // Listens on 127.0.0.1 at `port`, or at a free port when it is 0.
    explicit TestServer(int port = 0);
    ~TestServer();
    TestServer(const TestServer &) = delete;
    TestServer &operator=(const TestServer &) = delete;

    int port() const { return m_port; }
    // False when the port could not be bound (then nothing is served).
    bool isListening() const { return m_port > 0; }
    QString baseURL() const; // "http://127.0.0.1:<port>/webapps/services"
    // Points the engine at this server: base URL, plain http allowed, key, secret and version.
    void configure(KDNetworkEngine &engine) const;
    // A port on 127.0.0.1 with no listener (connections are refused). It stays bound, never
    // listening, for the life of the process, so that no other server (of this test run or of any
    // other program) can start listening there in the meantime.
    static int unusedPort();
    void stop();

    // --- Accounts ------------------------------------------------------------------------------
    enum class Refusal { Status401, Challenge };
    // Adds an account; answers its id. `userData` is what GET /users/<id> answers under "userData".
    quint64 addUser(const QString &email, const QString &password, const QVariantMap &userData = {},
                    const QString &facebookAccessToken = {}, const QString &facebookUserId = {});
    QVariantMap userData(quint64 userId) const;
    void setUserData(quint64 userId, const QVariantMap &userData);
    QByteArray avatar(quint64 userId) const;
    bool hasUserWithEmail(const QString &email) const;
    // Forgets every session: the next user route is refused.
    void expireSessions();
    int sessionCount() const;
    void setUnauthenticatedRefusal(Refusal refusal);

    // --- Heart-rate measurements (TestServerHeartRate.cpp) ---------------------------------------
    // The server's own times: milliseconds since 1970, strictly increasing from call to call, so
    // that every change is later than every "now" answered before it.
    qint64 serverTime();
    // A measurement of the user, as another device would have uploaded it; answers its id.
    // `measures` holds typed values ("heartRate": 72, "notes": "...").
    qint64 addHeartRateMeasurement(quint64 userId, qint64 dateMs, const QVariantMap &measures);
    // Merges `measures` into a live measurement and stamps it; false when there is none.
    bool changeHeartRateMeasurement(quint64 userId, qint64 id, const QVariantMap &measures);
    // Marks a live measurement deleted (it is still answered to synchronisations, with its
    // "deletedAt"); false when there is none.
    bool deleteHeartRateMeasurement(quint64 userId, qint64 id);
    // The user's live measurements as download groups ({"id", "date", "updatedAt", "measures"}),
    // in upload order.
    QList<QVariantMap> heartRateMeasurements(quint64 userId) const;

    // --- Settings, achievements, post contents (TestServerServices.cpp) ---------------------------
    // What GET /settings/apps answers; {"showRateDialog": true, "enableCrossPromoScreen": false}
    // until set.
    void setAppSettings(const QVariantMap &settings);
    // An achievement item of the user ("badges" or "records"): an object as the synchronisation
    // answers it. It is new to every synchronisation that sends an earlier "lastUpdatedAt" than
    // the time it was added.
    void addGamificationItem(quint64 userId, const QString &list, const QVariantMap &item);

    // --- Sport sessions (TestServerSessions.cpp) --------------------------------------------------
    // The user's uploaded sessions: each the upload's body with "id", "updatedAt" and "manual".
    QList<QVariantMap> sportSessions(quint64 userId) const;

    // --- State (TestServerState.cpp) ---------------------------------------------------------------
    // Accounts, measurements, achievement items, sessions, settings and id counters (no sessions of
    // logged-in clients, no scripts, no records).
    QVariantMap state() const;
    void restoreState(const QVariantMap &state);

    // Off: requests skip the version and application-signature checks (a server that plays
    // another service, such as the social networks' stand-in).
    void setRequiresApplicationSignature(bool required);

    // --- Scripting -----------------------------------------------------------------------------
    // The next request to `method` `path` (below the base path, no query) gets `reply`.
    void enqueue(const QString &method, const QString &path, const TestServerReply &reply);
    // Answers every request held so far (and stops holding for them).
    void releaseHeld();

    // Adds a route; `path` is matched whole against the path below the base path. With
    // `needsSession`, requests without a valid session are refused before the handler runs.
    using RouteHandler = std::function<TestServerReply(const TestServerRequest &request, const QRegularExpressionMatch &match)>;
    void addRoute(const QString &method, const QString &pathPattern, bool needsSession, RouteHandler handler);

    // --- Records -------------------------------------------------------------------------------
    QList<TestServerRequest> requests() const;
    QList<TestServerRequest> requestsTo(const QString &path) const;
    int requestCount() const;
    int requestCountTo(const QString &path) const;
    void clearRequests();
    // Keeps (the default) or stops keeping the record of every request.
    void setKeepsRequests(bool keep);
    // Called on the server's thread after each request was answered (or dropped).
    void setRequestObserver(std::function<void(const TestServerRequest &request)> observer);

    static qint64 nowMs();

private:
    struct Account {
        quint64 id = 0;
        QString email;
        QString password;
        QString facebookAccessToken;
        QString facebookUserId;
        QVariantMap userData;
        QByteArray avatar;
    };
    struct HeartRateRecord {
        qint64 id = 0;
        qint64 date = 0;
        qint64 updatedAt = 0;
        qint64 deletedAt = 0; // 0: live
        QVariantMap measures;
    };
    struct GamificationItem {
        QString list;    // "badges" or "records"
        qint64 addedAt = 0;
        QVariantMap item;
    };
    struct Route {
        QString method;
        QRegularExpression pattern;
        bool needsSession = false;
        RouteHandler handler;
    };

    void handle(const httplib::Request &request, httplib::Response &response);
    TestServerReply answer(TestServerRequest &request);
    TestServerReply route(TestServerRequest &request);
    TestServerReply refusal() const;
    void send(const TestServerReply &reply, const httplib::Request &request, httplib::Response &response);
    void dropConnection(int remotePort);
    void installAccountRoutes();
    void installHeartRateRoutes();
    void installServiceRoutes();
    void installSessionRoutes();
    qint64 serverTimeLocked();
    QVariantMap heartRateGroup(const HeartRateRecord &record) const;
    // The user's achievement items added after `sinceMs`, as {"badges": [...], "records": [...]}.
    QVariantMap gamificationChangesLocked(quint64 userId, qint64 sinceMs) const;    QString newSession(quint64 userId);

    std::unique_ptr<httplib::Server> m_server;
    std::thread m_thread;
    int m_port = 0;

    mutable std::mutex m_mutex;
    std::condition_variable m_holdChanged;
    bool m_stopping = false;
    quint64 m_releaseGeneration = 0;
    std::map<quint64, Account> m_accounts;
    quint64 m_nextUserId = 1001;
    std::map<QString, quint64> m_sessions;
    Refusal m_refusal = Refusal::Status401;
    bool m_requiresSignature = true;
    std::map<QString, std::deque<TestServerReply>> m_scripts; // "METHOD path" -> replies
    std::vector<Route> m_routes;
    std::vector<std::shared_ptr<TestServerRequest>> m_requests;
    bool m_keepRequests = true;
    std::function<void(const TestServerRequest &)> m_requestObserver;

    qint64 m_lastServerTime = 0;
    qint64 m_nextRecordId = 5001;
    std::map<quint64, std::vector<HeartRateRecord>> m_heartRates;
    QVariantMap m_appSettings;
    std::map<quint64, std::vector<GamificationItem>> m_gamification;
    std::map<quint64, std::vector<QVariantMap>> m_sportSessions;
};
