/*
 * Runs one GET at a time through its own network manager. load checks the URL and starts the timer
 * for the whole load, request sends each hop and leaves redirects to this code, and replyFinished
 * either sends the next hop or hands back a Page. The current reply, the body buffer and the
 * redirect count are shared across hops and reset by cancel. Every failure and every new load goes
 * through cancel, so an older reply, once disconnected, can no longer reach the callbacks.
 */
#include "platform/ui/WebPageLoader.h"

#include "platform/LifetimeGuard.h"
#include "platform/MainQueue.h"

#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QTimer>

WebPageLoader::WebPageLoader(QObject *parent)
    : QObject(parent), m_manager(std::make_unique<QNetworkAccessManager>()), m_timer(new QTimer(this))
{
    // The timer starts once per load and is not restarted on redirects, so it limits the whole
    // chain. On expiry it reports the current hop's URL, or an empty URL when no reply is current.
    m_timer->setSingleShot(true);
    connect(m_timer, &QTimer::timeout, this, [this] {
        const QUrl url = m_reply ? m_reply->url() : QUrl();
        fail(WebViewError::TimedOut, QStringLiteral("The request timed out."), url);
    });
}

WebPageLoader::~WebPageLoader()
{
    // Runs while the network manager still exists, so any outstanding reply is detached and
    // aborted before the manager goes.
    cancel();
}

bool WebPageLoader::isWebURL(const QUrl &url)
{
    const QString scheme = url.scheme().toLower();
    // Needs a valid URL, a host and an http or https scheme in any case, so HTTPS with a host
    // passes while a file URL with no host does not.
    return url.isValid() && !url.host().isEmpty() && (scheme == QLatin1String("http") || scheme == QLatin1String("https"));
}

void WebPageLoader::cancel()
{
    // Bumping the generation makes load's queued bad-URL answer stale.
    ++m_generation;
    m_timer->stop();
    if (QNetworkReply *reply = m_reply.data()) {
        m_reply = nullptr;
        // Disconnecting before abort keeps the signals that abort emits away from replyFinished
        // and the size checks. deleteLater is used because this may run inside one of the reply's
        // own signals.
        reply->disconnect(this);
        reply->abort();
        reply->deleteLater();
    }
    m_body.clear();
}

void WebPageLoader::load(const QUrl &url)
{
    cancel();
    // The count belongs to one load: ten redirects are followed and the eleventh fails.
    m_redirects = 0;
    if (!isWebURL(url)) {
        // Answered on the next turn, like every other outcome.
        MainQueue::async(bindToLifetime(this, [this, url, generation = m_generation] {
            // A valid URL of another scheme, or one without a host, gives UnsupportedURL. An
            // invalid one gives BadURL.
            if (failed && generation == m_generation)
                failed({url.isValid() ? WebViewError::UnsupportedURL : WebViewError::BadURL,
                        QStringLiteral("unsupported URL"), url});
        }));
        return;
    }
    m_timer->start(m_timeoutMs);
    request(url);
}

void WebPageLoader::request(const QUrl &url)
{
    QNetworkRequest request(url);
    // Manual policy hands every 3xx to replyFinished, so each hop can be checked.
    request.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::ManualRedirectPolicy);
    request.setRawHeader("Accept", "text/html, text/plain;q=0.9, */*;q=0.1");
    QNetworkReply *reply = m_manager->get(request);
    m_reply = reply;
    m_body.clear();
    connect(reply, &QNetworkReply::metaDataChanged, this, [this, reply] {
        bool known = false;
        const qint64 length = reply->header(QNetworkRequest::ContentLengthHeader).toLongLong(&known);
        // Fails as soon as the declared length is over the limit, before any body arrives.
        if (known && length > m_maximumBytes)
            fail(WebViewError::ResourceTooLarge, QStringLiteral("The page is too large."), reply->url());
    });
    connect(reply, &QNetworkReply::readyRead, this, [this, reply] {
        m_body += reply->readAll();
        // With the default limit, the load fails once the running total passes 5,242,880 bytes.
        if (m_body.size() > m_maximumBytes)
            fail(WebViewError::ResourceTooLarge, QStringLiteral("The page is too large."), reply->url());
    });
    connect(reply, &QNetworkReply::finished, this, [this] { replyFinished(); });
}

void WebPageLoader::replyFinished()
{
    QNetworkReply *reply = m_reply.data();
    if (!reply)
        return;
    m_body += reply->readAll();
    const int status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
    const QUrl url = reply->url();
    if (status >= 300 && status < 400 && reply->hasRawHeader("Location")) {
        // Relative targets resolve against the current hop, so a Location of /next on a page at
        // /a/b gives /next on the same host.
        const QUrl target = url.resolved(QUrl::fromEncoded(reply->rawHeader("Location")));
        m_reply = nullptr;
        reply->deleteLater();
        if (++m_redirects > kMaximumRedirects) {
            fail(WebViewError::TooManyRedirects, QStringLiteral("too many HTTP redirects"), target);
            return;
        }
        // The callback is asked before the scheme check, so it can see targets that then fail. A
        // refusal reports nothing through finished or failed.
        if (shouldFollowRedirect && !shouldFollowRedirect(target)) {
            cancel(); // refused: the load just stops
            return;
        }
        const bool downgrade = url.scheme().toLower() == QLatin1String("https")
                               && target.scheme().toLower() == QLatin1String("http");
        if (!isWebURL(target) || downgrade) {
            fail(WebViewError::UnsupportedURL, QStringLiteral("unsupported URL"), target);
            return;
        }
        request(target);
        return;
    }
    if (m_body.size() > m_maximumBytes) {
        fail(WebViewError::ResourceTooLarge, QStringLiteral("The page is too large."), url);
        return;
    }
    // Status 0 means no HTTP response arrived. A reply with an HTTP status such as 404 still
    // becomes a Page.
    if (reply->error() != QNetworkReply::NoError && status == 0) {
        const QString description = reply->errorString();
        fail(WebViewError::CannotConnectToHost, description, url);
        return;
    }
    Page page{url, status, reply->header(QNetworkRequest::ContentTypeHeader).toByteArray(), m_body};
    // State is reset before finished runs, so a callback that starts another load finds the loader
    // idle.
    m_reply = nullptr;
    reply->deleteLater();
    m_timer->stop();
    m_body.clear();
    if (finished)
        finished(page);
}

void WebPageLoader::fail(int code, const QString &description, const QUrl &url)
{
    // Cancelling first drops the reply, the body and the timer, so the failed callback may start a
    // new load at once.
    cancel();
    if (failed)
        failed({code, description, url});
}
