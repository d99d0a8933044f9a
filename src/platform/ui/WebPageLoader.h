#pragma once
// Fetches one web page at a time for a WebView, over http or https only, with a time-out for the
// whole load and a size limit on the body. Redirects are not followed by the network layer: each
// one is offered to `shouldFollowRedirect` first (a web view asks its delegate), at most ten in a
// row, never from https down to plain http. A newer load or `cancel` drops the older one silently:
// its callbacks never run. Callbacks run on the main thread, never inside `load`.
// Main thread only; the loader owns its network manager.
#include "platform/ui/WebViewDelegate.h"

#include <QByteArray>
#include <QNetworkReply>
#include <QObject>
#include <QPointer>
#include <QUrl>

#include <functional>
#include <memory>

class QNetworkAccessManager;
class QTimer;

class WebPageLoader : public QObject {
    Q_OBJECT
public:
    struct Page {
        QUrl url; // after redirects
        int status = 0;
        QByteArray contentType;
        QByteArray body;
    };

    static constexpr int kDefaultTimeoutMs = 30000;
    static constexpr qint64 kDefaultMaximumBytes = 5 * 1024 * 1024;
    static constexpr int kMaximumRedirects = 10;

    explicit WebPageLoader(QObject *parent = nullptr);
    ~WebPageLoader() override;

    std::function<bool(const QUrl &url)> shouldFollowRedirect;
    std::function<void(const Page &page)> finished;
    std::function<void(const WebViewError &error)> failed;

    void setTimeoutMs(int milliseconds) { m_timeoutMs = milliseconds; }
    void setMaximumBytes(qint64 bytes) { m_maximumBytes = bytes; }

    void load(const QUrl &url);
    void cancel();
    bool isLoading() const { return m_reply != nullptr; }

    static bool isWebURL(const QUrl &url);

private:
    void request(const QUrl &url);
    void replyFinished();
    void fail(int code, const QString &description, const QUrl &url);

    std::unique_ptr<QNetworkAccessManager> m_manager;
    QPointer<QNetworkReply> m_reply;
    QTimer *m_timer;
    QByteArray m_body;
    int m_redirects = 0;
    int m_generation = 0; // a new load or cancel makes queued answers stale
    int m_timeoutMs = kDefaultTimeoutMs;
    qint64 m_maximumBytes = kDefaultMaximumBytes;
};
