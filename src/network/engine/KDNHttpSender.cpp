#include "network/engine/KDNHttpSender.h"

#include "network/engine/KDNCookieStore.h"
#include "network/engine/KDNErrorResponse.h"

#include <QEventLoop>
#include <QMetaObject>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QTimer>

#include <algorithm>

namespace {
bool sameOrigin(const QUrl &a, const QUrl &b)
{
    return a.scheme().compare(b.scheme(), Qt::CaseInsensitive) == 0
        && a.host().compare(b.host(), Qt::CaseInsensitive) == 0
        && a.port(a.scheme() == QLatin1String("https") ? 443 : 80) == b.port(b.scheme() == QLatin1String("https") ? 443 : 80);
}

// Errors below 100, proxy errors (100-199) and protocol errors (300-399) are failures of the
// connection; content and server errors (200-299, 400-499) come with an HTTP status.
bool isTransportError(QNetworkReply::NetworkError error)
{
    const int code = static_cast<int>(error);
    return code != 0 && (code < 200 || (code >= 300 && code < 400));
}
}

KDNHttpSender::KDNHttpSender(std::shared_ptr<KDNCookieStore> cookies)
    : m_manager(std::make_unique<QNetworkAccessManager>())
{
    m_manager->setCookieJar(new KDNCookieJar(std::move(cookies)));
    m_manager->setRedirectPolicy(QNetworkRequest::UserVerifiedRedirectPolicy);
    m_manager->setAutoDeleteReplies(false);
}

KDNHttpSender::~KDNHttpSender() = default;

void KDNHttpSender::abort()
{
    std::lock_guard<std::mutex> lock(m_mutex);
    m_aborted = true;
    if (m_activeReply)
        QMetaObject::invokeMethod(m_activeReply.data(), &QNetworkReply::abort, Qt::QueuedConnection);
}

KDNHttpResult KDNHttpSender::send(const KDNURLRequest &request, qint64 maximumReplyBytes)
{
    KDNHttpResult result;
    const QString scheme = request.url.scheme().toLower();
    if (!request.url.isValid() || (scheme != QLatin1String("http") && scheme != QLatin1String("https"))) {
        result.kind = KDNHttpResult::Kind::NoReply;
        result.error = KDNError(KDNetworkConnectionErrorDomain, QNetworkReply::ProtocolUnknownError,
                                QStringLiteral("Only http and https URLs are fetched."));
        return result;
    }

    QNetworkRequest networkRequest(request.url);
    networkRequest.setAttribute(QNetworkRequest::CacheLoadControlAttribute, QNetworkRequest::AlwaysNetwork);
    networkRequest.setAttribute(QNetworkRequest::CacheSaveControlAttribute, false);
    networkRequest.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::UserVerifiedRedirectPolicy);
    // Bodies travel as they are: the size limit then counts the bytes that really arrive, and no
    // compressed reply can unfold into more than the limit.
    networkRequest.setRawHeader("Accept-Encoding", "identity");
    for (const auto &header : request.allHTTPHeaderFields())
        networkRequest.setRawHeader(header.first, header.second);

    QNetworkReply *reply = request.httpBody.isEmpty() && request.httpMethod == "GET"
        ? m_manager->get(networkRequest)
        : m_manager->sendCustomRequest(networkRequest, request.httpMethod, request.httpBody);
    std::unique_ptr<QNetworkReply> owner(reply);
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        if (m_aborted) {
            reply->abort();
            result.kind = KDNHttpResult::Kind::Aborted;
            return result;
        }
        m_activeReply = reply;
    }

    QEventLoop loop;
    QTimer timer;
    timer.setSingleShot(true);
    bool timedOut = false;
    bool tooLarge = false;
    int refusedRedirectStatus = 0;
    QByteArray body;

    auto readAvailable = [&] {
        if (tooLarge)
            return;
        const qint64 room = maximumReplyBytes - body.size();
        if (reply->bytesAvailable() > room) {
            tooLarge = true;
            reply->abort();
            return;
        }
        body += reply->readAll();
    };
    QObject::connect(&timer, &QTimer::timeout, reply, [&] {
        timedOut = true;
        reply->abort();
    });
    QObject::connect(reply, &QNetworkReply::metaDataChanged, reply, [&] {
        const QVariant length = reply->header(QNetworkRequest::ContentLengthHeader);
        if (length.isValid() && length.toLongLong() > maximumReplyBytes && !tooLarge) {
            tooLarge = true;
            reply->abort();
        }
    });
    QObject::connect(reply, &QNetworkReply::readyRead, reply, readAvailable);
    QObject::connect(reply, &QNetworkReply::redirected, reply, [&](const QUrl &target) {
        if (sameOrigin(request.url, target)) {
            Q_EMIT reply->redirectAllowed();
            return;
        }
        refusedRedirectStatus = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
        reply->abort();
    });
    QObject::connect(reply, &QNetworkReply::finished, &loop, &QEventLoop::quit);

    timer.start(std::max(1, request.timeoutMilliseconds));
    if (!reply->isFinished())
        loop.exec(QEventLoop::ExcludeUserInputEvents);
    timer.stop();
    if (!tooLarge && !timedOut && reply->isOpen())
        readAvailable();

    bool aborted = false;
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_activeReply = nullptr;
        aborted = m_aborted;
    }

    const QVariant statusAttribute = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute);
    const QNetworkReply::NetworkError error = reply->error();
    if (tooLarge) {
        result.kind = KDNHttpResult::Kind::Unusable;
        result.httpStatusCode = statusAttribute.toInt();
        result.error = KDNError(KDNetworkErrorDomain, KDNetworkErrorReplyTooLarge,
                                QStringLiteral("The server's reply exceeded %1 bytes.").arg(maximumReplyBytes));
    } else if (refusedRedirectStatus != 0) {
        result.kind = KDNHttpResult::Kind::Reply;
        result.httpStatusCode = refusedRedirectStatus;
    } else if (timedOut) {
        result.kind = KDNHttpResult::Kind::NoReply;
        result.error = KDNError(KDNetworkConnectionErrorDomain, QNetworkReply::TimeoutError,
                                QStringLiteral("The request timed out."));
    } else if (aborted) {
        result.kind = KDNHttpResult::Kind::Aborted;
    } else if (!statusAttribute.isValid() || isTransportError(error)) {
        result.kind = KDNHttpResult::Kind::NoReply;
        result.error = KDNError(KDNetworkConnectionErrorDomain, error == QNetworkReply::NoError ? QNetworkReply::UnknownNetworkError : error,
                                reply->errorString());
    } else if (error != QNetworkReply::NoError && statusAttribute.toInt() >= 200 && statusAttribute.toInt() <= 299) {
        // A success status whose body broke off or could not be decoded (Qt's guard against
        // decompression bombs ends up here too).
        result.kind = KDNHttpResult::Kind::Unusable;
        result.httpStatusCode = statusAttribute.toInt();
        result.error = KDNError(KDNetworkConnectionErrorDomain, error, reply->errorString());
    } else {
        result.kind = KDNHttpResult::Kind::Reply;
        result.httpStatusCode = statusAttribute.toInt();
        result.body = body;
    }
    return result;
}
