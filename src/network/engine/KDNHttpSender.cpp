/*
 * Sends one HTTP request synchronously on the calling thread, running a local event loop until the
 * reply finishes, and sorts the outcome into a reply, an unusable reply, no reply or an abort.
 * Each sender owns its network manager and a cookie jar on the shared cookie store, and the jar is
 * switched to the caller's cookie generation before every send. An idle timer, a size-scaled
 * deadline, a reply size cap and a same-origin redirect check can each cut a reply short. `abort`
 * may be called from another thread: it sets a flag under the mutex and queues an abort onto the
 * active reply, and a send that finds the flag set aborts its new reply at once.
 */
#include "network/engine/KDNHttpSender.h"

#include "network/engine/KDNCookieStore.h"
#include "network/engine/KDNErrorResponse.h"

#include <QElapsedTimer>
#include <QEventLoop>
#include <QIODevice>
#include <QMetaObject>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QTimer>

#include <algorithm>
#include <cstring>
#include <limits>

namespace {
bool sameOrigin(const QUrl &a, const QUrl &b)
{
    return a.scheme().compare(b.scheme(), Qt::CaseInsensitive) == 0
        && a.host().compare(b.host(), Qt::CaseInsensitive) == 0
        && a.port(a.scheme() == QLatin1String("https") ? 443 : 80) == b.port(b.scheme() == QLatin1String("https") ? 443 : 80);
}

// Errors below 100, proxy errors (100-199) and protocol errors (300-399) are failures of the
// connection; content and server errors (200-299, 400-499) come with an HTTP status, and so does
// "invalid operation", which is how Qt reports a 400 reply.
bool isTransportError(QNetworkReply::NetworkError error)
{
    // For example ConnectionRefusedError (1) and ProxyConnectionRefusedError (101) count as
    // transport errors, while ContentNotFoundError (203), InternalServerError (401) and
    // ProtocolInvalidOperationError (302) do not.
    const int code = static_cast<int>(error);
    return code != 0 && error != QNetworkReply::ProtocolInvalidOperationError && (code < 200 || (code >= 300 && code < 400));
}

// A request body that can be read only once. The network layer cannot rewind it, so after a
// connection that broke once the request was written it reports an error instead of sending the
// request again on its own.
class OneShotBody : public QIODevice {
public:
    explicit OneShotBody(QByteArray data)
        : m_data(std::move(data))
    {
        // Opened read-only at once, so the network layer can read it without opening it.
        open(QIODevice::ReadOnly);
    }
    // Sequential means Qt cannot seek in it, so the announced length has to come from the
    // Content-Length header.
    bool isSequential() const override { return true; }
    // Refusing to rewind is what turns Qt's silent resend into a ContentReSendError.
    bool reset() override { return false; }
    // The bytes not yet handed out, plus anything QIODevice has buffered.
    qint64 bytesAvailable() const override { return m_data.size() - m_position + QIODevice::bytesAvailable(); }

protected:
    qint64 readData(char *data, qint64 maxSize) override
    {
        // Returning -1 once every byte is out signals the end of the data.
        if (m_position >= m_data.size())
            return -1;
        const qint64 n = std::min<qint64>(maxSize, m_data.size() - m_position);
        std::memcpy(data, m_data.constData() + m_position, static_cast<size_t>(n));
        m_position += n;
        return n;
    }
    // The body is read-only; writes are refused.
    qint64 writeData(const char *, qint64) override { return -1; }

private:
    QByteArray m_data;
    qint64 m_position = 0;
};

// The most that an announced reply length reserves at once.
constexpr qint64 kMaximumReservedBytes = 1024 * 1024;

qint64 millisecondsFor(qint64 bytes, qint64 bytesPerSecond)
{
    // A zero or negative rate or size adds no time.
    if (bytesPerSecond <= 0 || bytes <= 0)
        return 0;
    // The split avoids overflowing bytes * 1000: 2500 bytes at 1000 B/s gives 2 * 1000 + 500 *
    // 1000 / 1000 = 2500 ms.
    return bytes / bytesPerSecond * 1000 + bytes % bytesPerSecond * 1000 / bytesPerSecond;
}
}

KDNHttpSender::KDNHttpSender(std::shared_ptr<KDNCookieStore> cookies)
    : m_manager(std::make_unique<QNetworkAccessManager>())
{
    m_jar = new KDNCookieJar(std::move(cookies));
    // The manager takes ownership of the jar, so only the raw pointer is kept here.
    m_manager->setCookieJar(m_jar);
    // With this policy each redirect waits for `redirectAllowed`, which the `redirected` handler
    // in `send` emits only for the same origin.
    m_manager->setRedirectPolicy(QNetworkRequest::UserVerifiedRedirectPolicy);
    // Replies are deleted by the `unique_ptr` in `send`, not by the manager.
    m_manager->setAutoDeleteReplies(false);
}

KDNHttpSender::~KDNHttpSender() = default;

bool KDNHttpSender::isIdempotent(const QByteArray &method)
{
    // Only these two methods may carry a body Qt can resend; every other method gets the one-shot
    // body.
    return method == "GET" || method == "HEAD";
}

void KDNHttpSender::abort()
{
    std::lock_guard<std::mutex> lock(m_mutex);
    m_aborted = true;
    if (m_activeReply)
        QMetaObject::invokeMethod(m_activeReply.data(), &QNetworkReply::abort, Qt::QueuedConnection);
}

KDNHttpResult KDNHttpSender::send(const KDNURLRequest &request, const Options &options)
{
    KDNHttpResult result;
    const QString scheme = request.url.scheme().toLower();
    // An invalid URL or any scheme other than http and https fails before anything is sent, as
    // NoReply.
    if (!request.url.isValid() || (scheme != QLatin1String("http") && scheme != QLatin1String("https"))) {
        result.kind = KDNHttpResult::Kind::NoReply;
        result.error = KDNError(KDNetworkConnectionErrorDomain, QNetworkReply::ProtocolUnknownError,
                                QStringLiteral("Only http and https URLs are fetched."));
        return result;
    }
    // A negative limit becomes 0, so any reply byte or positive announced length counts as too
    // large.
    const qint64 maximumReplyBytes = std::max<qint64>(0, options.maximumReplyBytes);
    // The jar now reads and writes cookies only for this generation.
    m_jar->setGeneration(options.cookieGeneration);

    QNetworkRequest networkRequest(request.url);
    // Cache is bypassed in both directions, so each send reaches the server and nothing is stored.
    networkRequest.setAttribute(QNetworkRequest::CacheLoadControlAttribute, QNetworkRequest::AlwaysNetwork);
    networkRequest.setAttribute(QNetworkRequest::CacheSaveControlAttribute, false);
    networkRequest.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::UserVerifiedRedirectPolicy);
    // Bodies travel as they are: the size limit then counts the bytes that really arrive, and no
    // compressed reply can unfold into more than the limit.
    networkRequest.setRawHeader("Accept-Encoding", "identity");
    // Caller headers are set after the defaults, so a caller's own Accept-Encoding replaces
    // "identity".
    for (const auto &header : request.allHTTPHeaderFields())
        networkRequest.setRawHeader(header.first, header.second);

    const bool idempotent = isIdempotent(request.httpMethod);
    // Declared before `owner`, so it is destroyed after the reply that reads from it; idempotent
    // methods give it an empty body and never use it.
    OneShotBody oneShotBody(idempotent ? QByteArray() : request.httpBody);
    QNetworkReply *reply = nullptr;
    // GET and HEAD without a body use the plain calls.
    if (idempotent && request.httpBody.isEmpty()) {
        reply = request.httpMethod == "GET" ? m_manager->get(networkRequest) : m_manager->head(networkRequest);
    } else if (idempotent) {
        // An idempotent request with a body passes a QByteArray, which Qt is free to send again.
        reply = m_manager->sendCustomRequest(networkRequest, request.httpMethod, request.httpBody);
    } else {
        // The explicit length and the no-buffering flag make Qt stream from the one-shot device,
        // so a broken connection cannot be retried silently.
        networkRequest.setHeader(QNetworkRequest::ContentLengthHeader, request.httpBody.size());
        networkRequest.setAttribute(QNetworkRequest::DoNotBufferUploadDataAttribute, true);
        reply = m_manager->sendCustomRequest(networkRequest, request.httpMethod, &oneShotBody);
    }
    // Deletes the reply on every return path below.
    std::unique_ptr<QNetworkReply> owner(reply);
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        // An abort that came before `m_activeReply` was set found nothing to cancel, so it is
        // honoured here.
        if (m_aborted) {
            reply->abort();
            result.kind = KDNHttpResult::Kind::Aborted;
            return result;
        }
        // Registered so that `abort` from another thread can reach this reply.
        m_activeReply = reply;
    }

    QEventLoop loop;
    QElapsedTimer elapsed;
    elapsed.start();
    QTimer idleTimer;
    idleTimer.setSingleShot(true);
    QTimer deadlineTimer;
    deadlineTimer.setSingleShot(true);
    // At least 1 ms, so a zero or negative timeout still sets a timer.
    const int idleTimeout = std::max(1, request.timeoutMilliseconds);
    bool timedOut = false;
    bool tooLarge = false;
    bool mayHaveArrived = false;
    int refusedRedirectStatus = 0;
    QByteArray body;

    // The deadline: the idle time plus the bytes of the request and the reply bytes received so far
    // at the floor rate (never an announced length).
    const auto armDeadline = [&] {
        // Example: idle 30000 ms, 4000 request bytes, 6000 reply bytes, floor 1000 B/s gives 40000
        // ms allowed; after 12000 ms the timer runs 28000 ms more, and it fires at once when the
        // time is already past.
        const qint64 bytes = request.httpBody.size() + body.size();
        const qint64 allowed = qint64(idleTimeout) + millisecondsFor(bytes, options.floorBytesPerSecond);
        const qint64 remaining = std::clamp<qint64>(allowed - elapsed.elapsed(), 0, std::numeric_limits<int>::max());
        deadlineTimer.start(static_cast<int>(remaining));
    };
    // Every sign of progress restarts the idle timer; the deadline is re-armed only when reply
    // data arrives.
    const auto moved = [&] { idleTimer.start(idleTimeout); };
    const auto readAvailable = [&] {
        if (tooLarge)
            return;
        // The check comes before reading: with a limit of 1000, 900 bytes kept and 200 waiting,
        // the reply is aborted and the 200 are never appended, so the body is never truncated to
        // fit.
        const qint64 room = maximumReplyBytes - body.size();
        if (reply->bytesAvailable() > room) {
            tooLarge = true;
            reply->abort();
            return;
        }
        body += reply->readAll();
    };
    const auto timeOut = [&] {
        timedOut = true;
        // The abort ends the loop through `finished`; `timedOut` then tells the classification
        // why.
        reply->abort();
    };
    // Each connection uses the reply as its context, so it ends when the reply is deleted.
    QObject::connect(&idleTimer, &QTimer::timeout, reply, timeOut);
    QObject::connect(&deadlineTimer, &QTimer::timeout, reply, timeOut);
    // Connecting and encrypting are progress but do not mean the request could have arrived.
    QObject::connect(reply, &QNetworkReply::socketStartedConnecting, reply, moved);
    QObject::connect(reply, &QNetworkReply::encrypted, reply, moved);
    QObject::connect(reply, &QNetworkReply::requestSent, reply, [&] {
        // The whole request is written, so the server may already have acted on it.
        mayHaveArrived = true;
        moved();
    });
    QObject::connect(reply, &QNetworkReply::uploadProgress, reply, [&](qint64 sent, qint64) {
        // Even one uploaded byte means the server may have seen part of the request.
        if (sent > 0)
            mayHaveArrived = true;
        moved();
    });
    QObject::connect(reply, &QNetworkReply::metaDataChanged, reply, [&] {
        mayHaveArrived = true;
        moved();
        const QVariant length = reply->header(QNetworkRequest::ContentLengthHeader);
        // An announced length above the limit aborts before any body byte is read.
        if (length.isValid() && length.toLongLong() > maximumReplyBytes && !tooLarge) {
            tooLarge = true;
            reply->abort();
            return;
        }
        if (length.isValid() && length.toLongLong() > 0) {
            // Fewer allocations for the body; an announced length is not trusted beyond that.
            body.reserve(std::min<qint64>(length.toLongLong(), kMaximumReservedBytes));
        }
    });
    QObject::connect(reply, &QNetworkReply::readyRead, reply, [&] {
        mayHaveArrived = true;
        moved();
        readAvailable();
        armDeadline();
    });
    QObject::connect(reply, &QNetworkReply::redirected, reply, [&](const QUrl &target) {
        // A same-origin redirect is followed; any other is refused by aborting.
        if (sameOrigin(request.url, target)) {
            Q_EMIT reply->redirectAllowed();
            return;
        }
        // The redirect status, for example 302, becomes the result's status, with an empty body.
        refusedRedirectStatus = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
        reply->abort();
    });
    QObject::connect(reply, &QNetworkReply::finished, &loop, &QEventLoop::quit);

    moved();
    armDeadline();
    // A reply already finished would never emit `finished` to this loop, so the loop is skipped.
    if (!reply->isFinished())
        loop.exec(QEventLoop::ExcludeUserInputEvents);
    idleTimer.stop();
    deadlineTimer.stop();
    // Picks up bytes that came with the final signal and no `readyRead`.
    if (!tooLarge && !timedOut && reply->isOpen())
        readAvailable();

    bool aborted = false;
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        // Cleared under the mutex, so a late `abort` cannot reach a reply about to be deleted.
        m_activeReply = nullptr;
        aborted = m_aborted;
    }

    const QVariant statusAttribute = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute);
    const QNetworkReply::NetworkError error = reply->error();
    // The network layer asks to rewind the body only when it wants to send the request again after
    // the connection broke, that is after it was written.
    if (error == QNetworkReply::ContentReSendError)
        mayHaveArrived = true;
    result.requestMayHaveArrived = mayHaveArrived;
    // The order matters: the self-made aborts (too large, refused redirect, timeout) also leave
    // OperationCanceledError (5) on the reply, which would otherwise read as a transport failure.
    // Only when none of them fired is an abort the caller's.
    if (tooLarge) {
        result.kind = KDNHttpResult::Kind::Unusable;
        result.httpStatusCode = statusAttribute.toInt();
        result.error = KDNError(KDNetworkErrorDomain, KDNetworkErrorReplyTooLarge,
                                QStringLiteral("The server's reply exceeded %1 bytes.").arg(maximumReplyBytes));
    } else if (refusedRedirectStatus != 0) {
        // The refused redirect is reported as an ordinary reply carrying the redirect status.
        result.kind = KDNHttpResult::Kind::Reply;
        result.httpStatusCode = refusedRedirectStatus;
    } else if (timedOut && statusAttribute.isValid()) {
        // The server answered, then stalled: another try would meet the same slow server.
        result.kind = KDNHttpResult::Kind::Unusable;
        result.httpStatusCode = statusAttribute.toInt();
        result.error = KDNError(KDNetworkConnectionErrorDomain, QNetworkReply::TimeoutError,
                                QStringLiteral("The server's reply stalled: %1 bytes came in %2 ms.")
                                    .arg(body.size())
                                    .arg(elapsed.elapsed()));
    } else if (timedOut) {
        // No status ever arrived, so nothing came back from the server.
        result.kind = KDNHttpResult::Kind::NoReply;
        result.error = KDNError(KDNetworkConnectionErrorDomain, QNetworkReply::TimeoutError,
                                QStringLiteral("The request timed out."));
    } else if (aborted) {
        // A caller's abort carries neither a status nor an error.
        result.kind = KDNHttpResult::Kind::Aborted;
    } else if (!statusAttribute.isValid() || isTransportError(error) || error == QNetworkReply::ContentReSendError) {
        result.kind = KDNHttpResult::Kind::NoReply;
        // ContentReSendError becomes RemoteHostClosedError, and a missing status with NoError
        // becomes UnknownNetworkError, so the code is never 0.
        const QNetworkReply::NetworkError reported = error == QNetworkReply::ContentReSendError
            ? QNetworkReply::RemoteHostClosedError
            : error == QNetworkReply::NoError ? QNetworkReply::UnknownNetworkError : error;
        result.error = KDNError(KDNetworkConnectionErrorDomain, reported, reply->errorString());
    } else if (error != QNetworkReply::NoError && statusAttribute.toInt() >= 200 && statusAttribute.toInt() <= 299) {
        // A success status whose body broke off or could not be decoded (Qt's guard against
        // decompression bombs ends up here too).
        result.kind = KDNHttpResult::Kind::Unusable;
        result.httpStatusCode = statusAttribute.toInt();
        // The error keeps Qt's error code in the connection domain while the result still carries
        // the 2xx status.
        result.error = KDNError(KDNetworkConnectionErrorDomain, error, reply->errorString());
    } else {
        // Error statuses such as 404 end here with their body, since Qt's content and server
        // errors for them are not transport failures.
        result.kind = KDNHttpResult::Kind::Reply;
        result.httpStatusCode = statusAttribute.toInt();
        result.body = std::move(body);
    }
    return result;
}
