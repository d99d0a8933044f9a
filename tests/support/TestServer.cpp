#include "support/TestServer.h"

#include "network/engine/KDNetworkEngine.h"
#include "support/Wait.h"

#include <httplib.h>

#include <QCryptographicHash>
#include <QDir>
#include <QJsonDocument>
#include <QJsonObject>
#include <QUuid>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>

#include <algorithm>
#include <chrono>

// The application bundle's identifier and version: the key and version the application sends.
const QString TestServer::kAppKey = QStringLiteral("com.pulsory.heartrate");
const QString TestServer::kAppSecret = QStringLiteral("T3stS3cretOfSixtyFourLettersAndDigits0123456789abcdefghijklmnopq");
const QString TestServer::kAppVersion = QStringLiteral("1.0.0");
const QString TestServer::kBasePath = QStringLiteral("/webapps/services");
const QByteArray TestServer::kSessionCookie = QByteArrayLiteral("KDSESSION");

namespace {
// The pre-routing step adds this header to carry the real multipart Content-Type; handle() records
// that value as content-type and leaves this name out of the recorded headers.
const char *kOriginalContentType = "X-Test-Original-Content-Type";

QByteArray toJson(const QVariantMap &object)
{
    return QJsonDocument(QJsonObject::fromVariantMap(object)).toJson(QJsonDocument::Compact);
}

// Returns the session cookie's value from a Cookie header, e.g. "a=1; KDSESSION=abc" gives "abc";
// returns an empty string when the cookie is absent.
QString sessionTokenFromCookies(const QByteArray &cookieHeader)
{
    for (const QByteArray &part : cookieHeader.split(';')) {
        const QByteArray trimmed = part.trimmed();
        if (trimmed.startsWith(TestServer::kSessionCookie + '='))
            return QString::fromLatin1(trimmed.mid(TestServer::kSessionCookie.size() + 1));
    }
    return QString();
}
}

// A body that is invalid or is not a JSON object yields an empty map.
QVariantMap TestServerRequest::json() const
{
    return QJsonDocument::fromJson(body).object().toVariantMap();
}

// The body is compact JSON; contentType keeps the struct's default.
TestServerReply TestServerReply::json(int status, const QVariantMap &object)
{
    TestServerReply reply;
    reply.status = status;
    reply.body = toJson(object);
    return reply;
}

TestServerReply TestServerReply::error(int status, const QString &why)
{
    return json(status, {{QStringLiteral("error"), why}});
}

TestServerReply TestServerReply::raw(int status, const QByteArray &body, const QByteArray &contentType)
{
    TestServerReply reply;
    reply.status = status;
    reply.body = body;
    reply.contentType = contentType;
    return reply;
}

// A 401 with a Basic WWW-Authenticate challenge, the form chosen when the refusal is
// Refusal::Challenge.
TestServerReply TestServerReply::challenge()
{
    TestServerReply reply = json(401, {{QStringLiteral("error"), QStringLiteral("authentication required")}});
    reply.headers.append(qMakePair(QByteArray("WWW-Authenticate"), QByteArray("Basic realm=\"services\"")));
    return reply;
}

// send() starts this body and then cuts it off; answerNormally stays unset, so no route runs.
TestServerReply TestServerReply::dropped()
{
    TestServerReply reply;
    reply.dropMidReply = true;
    return reply;
}

// The connection closes before any byte of an answer, and no route runs.
TestServerReply TestServerReply::droppedBeforeAnswer()
{
    TestServerReply reply;
    reply.dropConnection = true;
    return reply;
}

// The route runs, so its effects happen on the server, and then the connection is reset instead of
// the routed answer being sent.
TestServerReply TestServerReply::handledThenReset()
{
    TestServerReply reply;
    reply.dropConnection = true;
    reply.answerNormally = true;
    return reply;
}

TestServerReply TestServerReply::dripping(qint64 bytes, int intervalMilliseconds, int chunkBytes)
{
    // The padding makes the compact body {"pad":"..."} exactly bytes long when bytes is at least
    // 10. For example, dripping(100, 50, 30) holds 90 x's and goes out as 30, 30, 30 and 10 bytes,
    // one write every 50 ms.
    TestServerReply reply = json(200, {{QStringLiteral("pad"), QString(std::max<qint64>(0, bytes - 10), QLatin1Char('x'))}});
    reply.dripIntervalMilliseconds = intervalMilliseconds;
    // A chunk size below 1 becomes 1, so each write makes progress.
    reply.dripChunkBytes = std::max(1, chunkBytes);
    return reply;
}

// The request waits in answer() until a releaseHeld() made after it arrived, and is then answered
// through the routes.
TestServerReply TestServerReply::held()
{
    TestServerReply reply;
    reply.holdUntilReleased = true;
    reply.answerNormally = true;
    return reply;
}

// The request waits the given time in answer(), cut short by stop(), and is then answered through
// the routes.
TestServerReply TestServerReply::delayed(int milliseconds)
{
    TestServerReply reply;
    reply.delayMilliseconds = milliseconds;
    reply.answerNormally = true;
    return reply;
}

TestServer::TestServer(int port)
    : m_server(std::make_unique<httplib::Server>())
{
    // Sixteen worker threads, so held or delayed requests block others only once sixteen of them
    // are waiting at once.
    m_server->new_task_queue = [] { return new httplib::ThreadPool(16); };
    // Idle keep-alive connections close after one second.
    m_server->set_keep_alive_timeout(1);
    // A slow client (a loaded machine, a sanitized build) gets the scaled time to send or read.
    m_server->set_read_timeout(scaledTimeout(5000) / 1000);
    // The division turns the scaled milliseconds into whole seconds.
    m_server->set_write_timeout(scaledTimeout(5000) / 1000);
    // Keeps bodies raw: the avatar's multipart body is checked byte by byte, not parsed.
    m_server->set_pre_routing_handler([](const httplib::Request &request, httplib::Response &) {
        // Swaps the multipart type for a neutral one in the request's own headers and keeps the
        // original under kOriginalContentType; returning Unhandled lets normal routing go on to
        // handle().
        auto &mutableRequest = const_cast<httplib::Request &>(request);
        const std::string type = request.get_header_value("Content-Type");
        if (type.rfind("multipart/", 0) == 0) {
            mutableRequest.headers.erase("Content-Type");
            mutableRequest.headers.emplace("Content-Type", "application/octet-stream");
            mutableRequest.headers.emplace(kOriginalContentType, type);
        }
        return httplib::Server::HandlerResponse::Unhandled;
    });
    // httplib sees only these two catch-all patterns; the routes added by the install calls below
    // are matched later inside handle().
    const auto handler = [this](const httplib::Request &request, httplib::Response &response) { handle(request, response); };
    m_server->Get(".*", handler);
    m_server->Post(".*", handler);
    installAccountRoutes();
    installHeartRateRoutes();
    installServiceRoutes();
    installSessionRoutes();
    // A fixed port gives 0 when it cannot be bound. On either kind of failure no thread is started
    // and baseURL() names port 0.
    if (port > 0)
        m_port = m_server->bind_to_port("127.0.0.1", port) ? port : 0;
    else
        m_port = m_server->bind_to_any_port("127.0.0.1");
    if (m_port <= 0) {
        m_port = 0;
        return;
    }
    // listen_after_bind() blocks this thread until m_server->stop().
    m_thread = std::thread([this] { m_server->listen_after_bind(); });
    // stop() only ends a server that is already accepting, so the constructor returns once it is.
    while (!m_server->is_running())
        std::this_thread::yield();
}

TestServer::~TestServer()
{
    stop();
}

void TestServer::stop()
{
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        // The flag is set before the wake-up, so delayed, held and dripping waits see it and free
        // their worker threads; otherwise the join below would stay stuck behind them.
        m_stopping = true;
    }
    m_holdChanged.notify_all();
    // The thread is not joinable when binding failed or stop() already ran, so a second call only
    // sets the flag again.
    if (m_thread.joinable()) {
        m_server->stop();
        m_thread.join();
    }
}

QString TestServer::baseURL() const
{
    return QStringLiteral("http://127.0.0.1:%1%2").arg(m_port).arg(kBasePath);
}

void TestServer::configure(KDNetworkEngine &engine) const
{
    // Plain http is allowed because this server has no TLS; the key and secret are the ones
    // answer() checks the signature against.
    engine.setServerDomain(baseURL());
    engine.setAllowsPlainHttp(true);
    engine.setAppKey(kAppKey);
    engine.setAppSecret(kAppSecret);
    engine.setAppVersion(kAppVersion);
}

int TestServer::unusedPort()
{
    // A socket bound to a port the system picks, never listening: a connection there is refused,
    // and the port cannot be handed to anyone else while the socket is held.
    static const int port = [] {
        const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        socklen_t length = sizeof(address);
        if (fd < 0 || ::bind(fd, reinterpret_cast<sockaddr *>(&address), sizeof(address)) != 0
            || ::getsockname(fd, reinterpret_cast<sockaddr *>(&address), &length) != 0)
            qFatal("TestServer::unusedPort: no port could be reserved");
        return int(ntohs(address.sin_port)); // the socket is held until the process ends
    }();
    return port;
}

qint64 TestServer::nowMs()
{
    using namespace std::chrono;
    // Monotonic milliseconds, used to time requests, not wall-clock time.
    return duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count();
}

quint64 TestServer::addUser(const QString &email, const QString &password, const QVariantMap &userData,
                            const QString &facebookAccessToken, const QString &facebookUserId)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    Account account;
    // Ids come from a counter that only goes up, so each call gets a new account, even for an
    // email already present.
    account.id = m_nextUserId++;
    account.email = email;
    account.password = password;
    account.userData = userData;
    account.facebookAccessToken = facebookAccessToken;
    account.facebookUserId = facebookUserId;
    m_accounts[account.id] = account;
    return account.id;
}

QVariantMap TestServer::userData(quint64 userId) const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    const auto it = m_accounts.find(userId);
    // An unknown id yields an empty map.
    return it == m_accounts.end() ? QVariantMap() : it->second.userData;
}

void TestServer::setUserData(quint64 userId, const QVariantMap &userData)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    const auto it = m_accounts.find(userId);
    // An unknown id is ignored.
    if (it != m_accounts.end())
        it->second.userData = userData;
}

QByteArray TestServer::avatar(quint64 userId) const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    const auto it = m_accounts.find(userId);
    return it == m_accounts.end() ? QByteArray() : it->second.avatar;
}

bool TestServer::hasUserWithEmail(const QString &email) const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    for (const auto &entry : m_accounts) {
        // The comparison ignores case; an empty email never matches.
        if (!email.isEmpty() && entry.second.email.compare(email, Qt::CaseInsensitive) == 0)
            return true;
    }
    return false;
}

void TestServer::expireSessions()
{
    std::lock_guard<std::mutex> lock(m_mutex);
    // Later requests carry sessionUserId 0 and are refused by routes that need a session.
    m_sessions.clear();
}

int TestServer::sessionCount() const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return static_cast<int>(m_sessions.size());
}

void TestServer::setUnauthenticatedRefusal(Refusal refusal)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    m_refusal = refusal;
}

void TestServer::enqueue(const QString &method, const QString &path, const TestServerReply &reply)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    // Replies are queued per key of the upper-cased method and the path after kBasePath, and each
    // one is used by a single request, in order. Two enqueue("post", "/x", ...) calls serve the
    // first two POST /x requests, and the third goes to the routes.
    m_scripts[method.toUpper() + QLatin1Char(' ') + path].push_back(reply);
}

void TestServer::releaseHeld()
{
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        // Only requests recorded before this increment are released; a request arriving later
        // compares against the new generation and keeps waiting.
        ++m_releaseGeneration;
    }
    m_holdChanged.notify_all();
}

void TestServer::addRoute(const QString &method, const QString &pathPattern, bool needsSession, RouteHandler handler)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    // The anchored pattern must match the whole path, and routes are tried in the order they were
    // added.
    m_routes.push_back({method.toUpper(), QRegularExpression(QRegularExpression::anchoredPattern(pathPattern)), needsSession,
                        std::move(handler)});
}

QList<TestServerRequest> TestServer::requests() const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    QList<TestServerRequest> list;
    // These are copies and can include requests still being answered, whose answer fields are not
    // yet filled in.
    for (const auto &request : m_requests)
        list.append(*request);
    return list;
}

QList<TestServerRequest> TestServer::requestsTo(const QString &path) const
{
    QList<TestServerRequest> list;
    // Compares against the path after kBasePath exactly, without the query.
    for (const TestServerRequest &request : requests()) {
        if (request.path == path)
            list.append(request);
    }
    return list;
}

int TestServer::requestCount() const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return static_cast<int>(m_requests.size());
}

int TestServer::requestCountTo(const QString &path) const
{
    return requestsTo(path).size();
}

void TestServer::clearRequests()
{
    std::lock_guard<std::mutex> lock(m_mutex);
    m_requests.clear();
}

void TestServer::setKeepsRequests(bool keep)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    m_keepRequests = keep;
}

void TestServer::setRequestObserver(std::function<void(const TestServerRequest &)> observer)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    m_requestObserver = std::move(observer);
}

QString TestServer::newSession(quint64 userId)
{
    // The token is made outside the lock; handle() looks it up from the session cookie.
    const QString token = QUuid::createUuid().toString(QUuid::WithoutBraces);
    std::lock_guard<std::mutex> lock(m_mutex);
    m_sessions[token] = userId;
    return token;
}

TestServerReply TestServer::refusal() const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_refusal == Refusal::Challenge
        ? TestServerReply::challenge()
        : TestServerReply::error(401, QStringLiteral("no session"));
}

void TestServer::handle(const httplib::Request &request, httplib::Response &response)
{
    // Shared, so the object stored in m_requests is the same one later updated with the answer
    // time and status.
    auto record = std::make_shared<TestServerRequest>();
    record->receivedAtMs = nowMs();
    record->method = QString::fromStdString(request.method);
    record->target = QString::fromStdString(request.target);
    QString path = QString::fromStdString(request.path);
    // Paths outside kBasePath get a "<outside>" prefix, so they stay distinct from paths below it
    // when recorded and in route and script lookups.
    if (path.startsWith(kBasePath))
        path = path.mid(kBasePath.size());
    else
        path = QStringLiteral("<outside>") + path;
    record->path = path;
    // The query comes from the raw target, so a request without '?' has an empty query and fails
    // the version check.
    const qsizetype question = record->target.indexOf(QLatin1Char('?'));
    if (question >= 0)
        record->query = QUrlQuery(record->target.mid(question + 1));
    for (const auto &header : request.headers) {
        // Names are stored in lower case, matching the lower-case names used in lookups here.
        const QByteArray name = QByteArray::fromStdString(header.first).toLower();
        if (name == QByteArray(kOriginalContentType).toLower())
            continue;
        record->headers.insert(name, QByteArray::fromStdString(header.second));
    }
    if (request.has_header(kOriginalContentType))
        record->headers.insert("content-type", QByteArray::fromStdString(request.get_header_value(kOriginalContentType)));
    record->body = QByteArray::fromStdString(request.body);
    record->sessionToken = sessionTokenFromCookies(record->header("cookie"));
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        const auto it = m_sessions.find(record->sessionToken);
        // 0 stands for no session; route() refuses routes that need a session when it sees 0.
        record->sessionUserId = it == m_sessions.end() ? 0 : it->second;
        // The generation is taken when the request is recorded, which fixes which releaseHeld()
        // calls can free it.
        record->releaseGeneration = m_releaseGeneration;
        if (m_keepRequests)
            m_requests.push_back(record);
    }

    // answer() and the handlers work on a copy and may change it without touching the stored
    // record; they run without m_mutex held.
    TestServerRequest snapshot = *record;
    const TestServerReply reply = answer(snapshot);
    std::function<void(const TestServerRequest &)> observer;
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        // A dropped reply records time 0 and status 0, since the client received no complete
        // answer.
        const bool dropped = reply.dropConnection || reply.dropMidReply;
        record->answeredAtMs = dropped ? 0 : nowMs();
        record->status = dropped ? 0 : reply.status;
        // The observer is copied under the lock and called outside it, after the record is
        // complete but before the reply is written.
        observer = m_requestObserver;
    }
    if (observer)
        observer(*record);
    send(reply, request, response);
}

void TestServer::setRequiresApplicationSignature(bool required)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    m_requiresSignature = required;
}

TestServerReply TestServer::answer(TestServerRequest &request)
{
    bool requiresSignature = true;
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        // Read once, so changing the setting while a request is in progress does not affect that
        // request.
        requiresSignature = m_requiresSignature;
    }
    // The checks every request passes: the version query and the application's signature.
    if (requiresSignature && request.query.queryItemValue(QStringLiteral("version")) != QLatin1String("1"))
        return TestServerReply::error(400, QStringLiteral("version=1 missing"));
    // The expected token is the SHA-1 hex digest of "--key--secret--date--", built from the
    // x-app-key and x-date headers and kAppSecret. When the setting is off, neither check applies.
    const QByteArray expected = QCryptographicHash::hash(
        QStringLiteral("--%1--%2--%3--")
            .arg(QString::fromUtf8(request.header("x-app-key")), kAppSecret, QString::fromUtf8(request.header("x-date")))
            .toUtf8(),
        QCryptographicHash::Sha1).toHex();
    if (requiresSignature && (request.header("x-app-key") != kAppKey.toUtf8() || request.header("x-auth-token") != expected))
        return TestServerReply::json(403, {{QStringLiteral("error"), QStringLiteral("bad application signature")}});

    std::optional<TestServerReply> scripted;
    {
        std::unique_lock<std::mutex> lock(m_mutex);
        // Takes at most one scripted reply for this method and path and removes it, so the next
        // identical request gets the next one.
        auto it = m_scripts.find(request.method + QLatin1Char(' ') + request.path);
        if (it != m_scripts.end() && !it->second.empty()) {
            scripted = it->second.front();
            it->second.pop_front();
        }
        if (scripted && scripted->delayMilliseconds > 0) {
            // wait_for releases the lock while waiting, so other requests proceed; stop() ends the
            // wait early.
            m_holdChanged.wait_for(lock, std::chrono::milliseconds(scripted->delayMilliseconds), [this] { return m_stopping; });
        }
        if (scripted && scripted->holdUntilReleased) {
            // Released by any releaseHeld() after the request arrived.
            const quint64 generation = request.releaseGeneration;
            m_holdChanged.wait(lock, [&] { return m_stopping || m_releaseGeneration != generation; });
        }
        // A held request that finds the server stopping answers 503 instead of running its route.
        if (m_stopping && scripted && scripted->holdUntilReleased)
            return TestServerReply::json(503, {{QStringLiteral("error"), QStringLiteral("stopping")}});
    }
    // A script without answerNormally replaces the answer entirely; any other script runs the
    // route and can only add a dropped connection.
    if (scripted && !scripted->answerNormally)
        return *scripted;
    TestServerReply routed = route(request);
    if (scripted && scripted->dropConnection)
        routed.dropConnection = true;
    return routed;
}

TestServerReply TestServer::route(TestServerRequest &request)
{
    // Routes are copied so handlers run without m_mutex, which is not recursive and which they may
    // lock through the public methods.
    std::vector<Route> routes;
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        routes = m_routes;
    }
    for (const Route &candidate : routes) {
        if (candidate.method != request.method)
            continue;
        const QRegularExpressionMatch match = candidate.pattern.match(request.path);
        if (!match.hasMatch())
            continue;
        // The first route whose method and pattern match decides the answer; without a session it
        // refuses instead of trying later routes.
        if (candidate.needsSession && request.sessionUserId == 0)
            return refusal();
        return candidate.handler(request, match);
    }
    return TestServerReply::json(404, {{QStringLiteral("error"), QStringLiteral("no such route")}});
}

void TestServer::send(const TestServerReply &reply, const httplib::Request &request, httplib::Response &response)
{
    if (reply.dropConnection) {
        // The connection is shut down while the handler is still running, so the status set here
        // never reaches the client.
        dropConnection(request.remote_port);
        response.status = 500;
        return;
    }
    response.status = reply.status;
    if (reply.dropMidReply) {
        // Promises 1000 bytes, sends a few, and fails the write, which closes the connection.
        response.set_content_provider(1000, "application/json", [](size_t, size_t, httplib::DataSink &sink) {
            sink.write("{\"par", 5);
            return false;
        });
        return;
    }
    // Extra headers apply to every reply below, but not to the cut-off one above.
    for (const auto &header : reply.headers)
        response.headers.emplace(header.first.toStdString(), header.second.toStdString());
    if (reply.dripIntervalMilliseconds > 0) {
        // The body is shared with the provider, which outlives this call; httplib asks for data at
        // increasing offsets until the declared size is written.
        auto body = std::make_shared<std::string>(reply.body.toStdString());
        const int interval = reply.dripIntervalMilliseconds;
        const size_t chunk = static_cast<size_t>(reply.dripChunkBytes);
        response.set_content_provider(body->size(), reply.contentType.toStdString(),
                                      [this, body, interval, chunk](size_t offset, size_t length, httplib::DataSink &sink) {
                                          {
                                              std::unique_lock<std::mutex> lock(m_mutex);
                                              // Each piece waits one interval before it is
                                              // written; a stop() during the wait aborts the
                                              // reply.
                                              if (m_holdChanged.wait_for(lock, std::chrono::milliseconds(interval),
                                                                         [this] { return m_stopping; }))
                                                  return false;
                                          }
                                          // At most chunk bytes are written per call, and the
                                          // remaining length limits the last piece.
                                          return sink.write(body->data() + offset, std::min(chunk, length));
                                      });
        return;
    }
    if (reply.generatedBodyBytes > 0) {
        const size_t total = static_cast<size_t>(reply.generatedBodyBytes);
        // The body is made of x's, written 64 KiB at a time, without holding the whole body in
        // memory.
        auto chunk = std::make_shared<std::string>(64 * 1024, 'x');
        if (reply.generatedBodyChunked) {
            auto sent = std::make_shared<size_t>(0);
            response.set_chunked_content_provider(reply.contentType.toStdString(),
                                                  [chunk, sent, total](size_t, httplib::DataSink &sink) {
                                                      // Counts what was sent and ends the stream once the
                                                      // total is reached; for example, 100 KiB goes out as
                                                      // 64 KiB and then 36 KiB.
                                                      const size_t n = std::min(chunk->size(), total - *sent);
                                                      if (!sink.write(chunk->data(), n))
                                                          return false;
                                                      *sent += n;
                                                      if (*sent >= total)
                                                          sink.done();
                                                      return true;
                                                  });
        } else {
            response.set_content_provider(total, reply.contentType.toStdString(),
                                          [chunk](size_t, size_t length, httplib::DataSink &sink) {
                                              // httplib keeps asking with the remaining length, so
                                              // the last write is the shorter one.
                                              return sink.write(chunk->data(), std::min(chunk->size(), length));
                                          });
        }
        return;
    }
    // A plain reply; with no body set, this sends an empty body.
    response.set_content(reply.body.toStdString(), reply.contentType.toStdString());
}

void TestServer::dropConnection(int remotePort)
{
    // Finds the accepted socket of that client among the process's descriptors and shuts it down,
    // so the client sees the connection end without any answer.
    const QStringList entries = QDir(QStringLiteral("/proc/self/fd")).entryList(QDir::NoDotAndDotDot | QDir::AllEntries | QDir::System);
    for (const QString &entry : entries) {
        bool ok = false;
        const int fd = entry.toInt(&ok);
        if (!ok)
            continue;
        sockaddr_in local{};
        socklen_t length = sizeof(local);
        // Keeps only IPv4 sockets whose local port is this server's: the accepted connections and
        // the listening socket, which has no peer and fails the next check.
        if (getsockname(fd, reinterpret_cast<sockaddr *>(&local), &length) != 0 || local.sin_family != AF_INET
            || ntohs(local.sin_port) != m_port)
            continue;
        sockaddr_in peer{};
        length = sizeof(peer);
        // The client's port picks out its connection; other clients' sockets are left open.
        if (getpeername(fd, reinterpret_cast<sockaddr *>(&peer), &length) != 0 || ntohs(peer.sin_port) != remotePort)
            continue;
        ::shutdown(fd, SHUT_RDWR);
    }
}
