#pragma once
// A web page view: HTML shown by a QTextBrowser, fetched by our own page loader (WebPageLoader:
// http and https only, time-out, size limit, redirects offered to the delegate). It runs no scripts:
// script elements are dropped and "javascript:" links do nothing. Pictures and style sheets of a
// page are read only from the local folder of a page given with a local base address (a bundled
// page); a page from the network shows its text without them.
//
// Every load (code, a clicked link, a redirect) first asks the delegate's should-start; a refused
// load does not happen and nothing fails. An approved load tells did-start, then did-finish when the
// page shows, or did-fail with a WebViewError; a newer load or `stopLoading` ends the older one
// silently. A link to another place of the same page only scrolls there. Callbacks never run inside
// the call that started the load. Main thread only.
#include "platform/ui/View.h"
#include "platform/ui/WeakDelegate.h"
#include "platform/ui/WebViewDelegate.h"

#include <QUrl>

class QTextBrowser;
class WebPageBrowser;
class WebPageLoader;

class WebView : public View {
    Q_OBJECT
public:
    explicit WebView(QWidget *parent = nullptr);
    WebView(const QRect &frame, QWidget *parent);
    ~WebView() override;

    WebViewDelegate *delegate() const { return m_delegate.get(); }
    void setDelegate(WebViewDelegate *delegate) { m_delegate.set(delegate); }

    // Loads the page at `url` (http or https; a file inside the current local page's folder).
    void loadRequest(const QUrl &url);
    // Shows `html`; relative links and pictures resolve against `baseURL` (a local folder keeps
    // its pictures readable).
    void loadHTMLString(const QString &html, const QUrl &baseURL);
    void stopLoading();
    bool isLoading() const { return m_loading; }

    // The address of the page shown (after redirects), or of the one loading.
    QUrl url() const { return m_pageUrl; }
    // The page's text as shown (for tests and accessibility).
    QString pageText() const;
    // The QTextBrowser inside (tests click its links).
    QTextBrowser *browser() const;
    WebPageLoader *loader() const { return m_loader; }

protected:
    void layoutSubviews() override;

private:
    friend class WebPageBrowser;
    void init();
    void navigate(const QUrl &url, WebViewDelegate::NavigationType type);
    bool shouldStart(const QUrl &url, WebViewDelegate::NavigationType type);
    void beginLoad();
    void show(const QByteArray &body, const QByteArray &contentType, const QUrl &url, int loadId);
    void showHtml(const QString &html, const QUrl &url);
    void finish(int loadId);
    void failLoad(const WebViewError &error, int loadId);
    bool isInsideLocalRoot(const QUrl &url) const;

    WebPageBrowser *m_browser = nullptr;
    WebPageLoader *m_loader = nullptr;
    WeakDelegate<WebViewDelegate> m_delegate;
    QUrl m_pageUrl;
    QString m_localRoot; // folder of the local page shown, with a trailing slash ("" for none)
    bool m_loading = false;
    int m_loadId = 0;
};
