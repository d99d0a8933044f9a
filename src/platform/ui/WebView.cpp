/*
 * Shows pages in a child text browser and reports each load to a weak delegate. Every navigation
 * goes through shouldStart (the delegate may veto) and then beginLoad. beginLoad gives the load a
 * new id, sets m_loading and queues didStartLoad. The content then comes from one of three
 * sources: the WebPageLoader for http and https, a queued read for a local file, or a queued
 * failure. All paths end in show or showHtml, then finish or failLoad. Each step checks both the
 * id and m_loading, so only the current load reports, and only once. m_pageUrl and m_localRoot are
 * shared with the browser's resource loading.
 */
#include "platform/ui/WebView.h"

#include "platform/ui/WebPageLoader.h"

#include "platform/LifetimeGuard.h"
#include "platform/MainQueue.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QRegularExpression>
#include <QStringDecoder>
#include <QTextBrowser>
#include <QTextDocument>

namespace {
const int kPageMargin = 8;

// Script elements never reach the document (the browser would show their code as text).
QString withoutScripts(QString html)
{
    // The lazy .*? keeps two scripts from swallowing what lies between them. For example,
    // "<script>a</script><p>x</p><script>b</script>" leaves "<p>x</p>".
    static const QRegularExpression scripts(QStringLiteral("<script\\b[^>]*>.*?</script\\s*>|<script\\b[^>]*/>"),
                                            QRegularExpression::CaseInsensitiveOption
                                                | QRegularExpression::DotMatchesEverythingOption);
    return html.remove(scripts);
}

QString decode(const QByteArray &body, const QByteArray &contentType)
{
    // A Content-Type of text/html; charset="iso-8859-1" yields iso-8859-1. Without a charset, the
    // body itself is sniffed.
    static const QRegularExpression charset(QStringLiteral("charset\\s*=\\s*\"?([A-Za-z0-9_.:-]+)"),
                                            QRegularExpression::CaseInsensitiveOption);
    const QRegularExpressionMatch match = charset.match(QString::fromLatin1(contentType));
    QStringDecoder decoder = match.hasMatch() ? QStringDecoder(match.captured(1).toLatin1().constData())
                                              : QStringDecoder::decoderForHtml(body);
    // An unknown charset name gives an invalid decoder, so UTF-8 is used instead.
    if (!decoder.isValid())
        decoder = QStringDecoder(QStringDecoder::Utf8);
    return decoder.decode(body);
}
}

// The browser inside: links go to the web view; pictures come only from the local page's folder.
class WebPageBrowser : public QTextBrowser {
public:
    explicit WebPageBrowser(WebView *view) : QTextBrowser(view), m_view(view)
    {
        // With link opening off, the browser only emits anchorClicked, and every navigation stays
        // with the web view.
        setOpenLinks(false);
        setOpenExternalLinks(false);
        setFrameShape(QFrame::NoFrame);
        setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    }
    void detach() { m_view = nullptr; }

    QVariant loadResource(int type, const QUrl &name) override
    {
        // After detach, each resource answers empty.
        if (!m_view)
            return QVariant();
        const QUrl url = m_view->m_pageUrl.resolved(name);
        // For a web page or an HTML string without a file base, m_localRoot is empty, so no
        // picture or style sheet loads at all.
        if (!m_view->isInsideLocalRoot(url))
            return QVariant();
        QFile file(url.toLocalFile());
        if (!file.open(QIODevice::ReadOnly))
            return QVariant();
        // Reads are capped at the loader's default limit. Images are decoded, and everything else
        // is read as UTF-8 text.
        const QByteArray bytes = file.read(WebPageLoader::kDefaultMaximumBytes);
        if (type == QTextDocument::ImageResource)
            return QImage::fromData(bytes);
        return QString::fromUtf8(bytes);
    }

private:
    WebView *m_view;
};

WebView::WebView(QWidget *parent)
    : View(parent)
{
    init();
}

WebView::WebView(const QRect &frame, QWidget *parent)
    : View(frame, parent)
{
    init();
}

WebView::~WebView()
{
    // Detaching first stops loadResource from reading this view's members. Cancelling stops reply
    // callbacks from reaching it.
    m_browser->detach();
    m_loader->cancel();
}

void WebView::init()
{
    setObjectName(QStringLiteral("WebView"));
    setBackgroundColor(Qt::white);
    m_browser = new WebPageBrowser(this);
    m_browser->show();
    connect(m_browser, &QTextBrowser::anchorClicked, this,
            [this](const QUrl &link) { navigate(m_pageUrl.resolved(link), WebViewDelegate::NavigationType::LinkClicked); });
    m_loader = new WebPageLoader(this);
    m_loader->shouldFollowRedirect = [this](const QUrl &url) {
        // The delegate sees each redirect as a navigation of type Other. Accepting it moves
        // m_pageUrl so relative links follow the target. Refusing it clears m_loading, so the load
        // ends with neither finish nor failure.
        if (shouldStart(url, WebViewDelegate::NavigationType::Other)) {
            m_pageUrl = url;
            return true;
        }
        m_loading = false;
        return false;
    };
    // Both pass the current id. Older loads are dropped by the loader's own cancellation in
    // beginLoad and stopLoading, and the m_loading check still applies.
    m_loader->finished = [this](const WebPageLoader::Page &page) { show(page.body, page.contentType, page.url, m_loadId); };
    m_loader->failed = [this](const WebViewError &error) { failLoad(error, m_loadId); };
}

QTextBrowser *WebView::browser() const
{
    return m_browser;
}

QString WebView::pageText() const
{
    return m_browser->toPlainText();
}

bool WebView::shouldStart(const QUrl &url, WebViewDelegate::NavigationType type)
{
    WebViewDelegate *delegate = m_delegate.get();
    // With no delegate, every navigation is allowed.
    return !delegate || delegate->webViewShouldStartLoadWithRequest(this, url, type);
}

bool WebView::isInsideLocalRoot(const QUrl &url) const
{
    if (m_localRoot.isEmpty() || !url.isLocalFile())
        return false;
    // Cleaning comes before the prefix test, so with root /data/pages/ a URL for
    // /data/pages/../secret becomes /data/secret and is refused. The trailing slash keeps
    // /data/pages2 outside.
    const QString path = QDir::cleanPath(QFileInfo(url.toLocalFile()).absoluteFilePath());
    return path.startsWith(m_localRoot);
}

void WebView::beginLoad()
{
    m_loader->cancel();
    ++m_loadId;
    m_loading = true;
    const int loadId = m_loadId;
    MainQueue::async(bindToLifetime(this, [this, loadId] {
        // Dropped when a newer load or stopLoading changed the id, or when this load already
        // ended.
        if (loadId != m_loadId || !m_loading)
            return;
        if (WebViewDelegate *delegate = m_delegate.get())
            delegate->webViewDidStartLoad(this);
    }));
}

void WebView::loadRequest(const QUrl &url)
{
    navigate(url, WebViewDelegate::NavigationType::Other);
}

void WebView::navigate(const QUrl &url, WebViewDelegate::NavigationType type)
{
    // javascript URLs are ignored entirely, and the delegate is not asked.
    if (url.scheme().compare(QLatin1String("javascript"), Qt::CaseInsensitive) == 0)
        return;
    // A link that differs only in its fragment just scrolls, with no delegate call or load. The
    // non-empty check keeps a bare #x from matching before any page is shown.
    if (url.hasFragment() && url.adjusted(QUrl::RemoveFragment) == m_pageUrl.adjusted(QUrl::RemoveFragment)
        && !m_pageUrl.isEmpty()) {
        m_browser->scrollToAnchor(url.fragment());
        return;
    }
    if (!shouldStart(url, type))
        return;
    beginLoad();
    m_pageUrl = url;
    const int loadId = m_loadId;
    if (WebPageLoader::isWebURL(url)) {
        m_loader->load(url);
    } else if (isInsideLocalRoot(url)) {
        MainQueue::async(bindToLifetime(this, [this, url, loadId] {
            QFile file(url.toLocalFile());
            if (!file.open(QIODevice::ReadOnly)) {
                failLoad({WebViewError::Unknown, file.errorString(), url}, loadId);
                return;
            }
            // The file is shown as HTML whatever its extension, capped at the default size.
            show(file.read(WebPageLoader::kDefaultMaximumBytes), "text/html", url, loadId);
        }));
    } else {
        MainQueue::async(bindToLifetime(this, [this, url, loadId] {
            failLoad({WebViewError::UnsupportedURL, QStringLiteral("unsupported URL"), url}, loadId);
        }));
    }
}

void WebView::loadHTMLString(const QString &html, const QUrl &baseURL)
{
    // An invalid or empty base becomes about:blank, which is no local file, so the string's
    // pictures never load.
    const QUrl base = baseURL.isValid() && !baseURL.isEmpty() ? baseURL : QUrl(QStringLiteral("about:blank"));
    if (!shouldStart(base, WebViewDelegate::NavigationType::Other))
        return;
    beginLoad();
    const int loadId = m_loadId;
    MainQueue::async(bindToLifetime(this, [this, html, base, loadId] {
        if (loadId != m_loadId || !m_loading)
            return;
        showHtml(html, base);
        finish(loadId);
    }));
}

void WebView::show(const QByteArray &body, const QByteArray &contentType, const QUrl &url, int loadId)
{
    if (loadId != m_loadId || !m_loading)
        return;
    // The main type is trimmed and lowercased, so "Text/HTML; charset=utf-8" gives text/html. An
    // empty type is treated as HTML.
    const QByteArray type = contentType.split(';').first().trimmed().toLower();
    if (type.isEmpty() || type == "text/html" || type == "application/xhtml+xml") {
        showHtml(decode(body, contentType), url);
    } else if (type.startsWith("text/")) {
        m_pageUrl = url;
        m_browser->setPlainText(decode(body, contentType));
        m_browser->document()->setDocumentMargin(kPageMargin);
    } else {
        // Non-text types such as image/png fail rather than show.
        failLoad({WebViewError::UnsupportedURL, QStringLiteral("This page cannot be shown."), url}, loadId);
        return;
    }
    finish(loadId);
}

void WebView::showHtml(const QString &html, const QUrl &url)
{
    m_pageUrl = url;
    m_localRoot.clear();
    if (url.isLocalFile()) {
        const QFileInfo info(url.toLocalFile());
        const QString folder = url.toString().endsWith(QLatin1Char('/')) ? info.absoluteFilePath() : info.absolutePath();
        m_localRoot = QDir::cleanPath(folder) + QLatin1Char('/');
    }
    m_browser->setHtml(withoutScripts(html));
    m_browser->document()->setDocumentMargin(kPageMargin);
    if (url.hasFragment())
        m_browser->scrollToAnchor(url.fragment());
}

void WebView::finish(int loadId)
{
    if (loadId != m_loadId || !m_loading)
        return;
    // Clearing the flag first makes any later finish or failLoad for the same id a no-op.
    m_loading = false;
    if (WebViewDelegate *delegate = m_delegate.get())
        delegate->webViewDidFinishLoad(this);
}

void WebView::failLoad(const WebViewError &error, int loadId)
{
    if (loadId != m_loadId || !m_loading)
        return;
    m_loading = false;
    if (WebViewDelegate *delegate = m_delegate.get())
        delegate->webViewDidFailLoadWithError(this, error);
}

void WebView::stopLoading()
{
    m_loader->cancel();
    m_loading = false;
    // No delegate call follows, and the bump drops any queued start, file or HTML task.
    ++m_loadId;
}

void WebView::layoutSubviews()
{
    // The browser fills the whole view.
    m_browser->setGeometry(rect());
}
