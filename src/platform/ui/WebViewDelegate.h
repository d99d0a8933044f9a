#pragma once
// What a web view asks and tells about its loads. Every call comes on the main thread from the web
// view named in it (never inside the call that started the load); the view does not own its
// delegate.
#include <QString>
#include <QUrl>

class WebView;

// Why a load failed.
struct WebViewError {
    enum Code {
        Unknown = -1,
        BadURL = -1000,
        TimedOut = -1001,
        UnsupportedURL = -1002,
        CannotConnectToHost = -1004,
        TooManyRedirects = -1007,
        ResourceTooLarge = -1103,
    };
    int code = Unknown;
    QString description;
    QUrl url;
};

class WebViewDelegate {
public:
    enum class NavigationType { LinkClicked, Other };

    virtual ~WebViewDelegate() = default;

    // Asked before every load: a page loaded by code, a link the user follows, and every redirect
    // the server answers. False means the load does not happen (and nothing fails).
    virtual bool webViewShouldStartLoadWithRequest(WebView *webView, const QUrl &url, NavigationType type)
    {
        Q_UNUSED(webView) Q_UNUSED(url) Q_UNUSED(type) return true;
    }
    virtual void webViewDidStartLoad(WebView *webView) { Q_UNUSED(webView) }
    virtual void webViewDidFinishLoad(WebView *webView) { Q_UNUSED(webView) }
    virtual void webViewDidFailLoadWithError(WebView *webView, const WebViewError &error)
    {
        Q_UNUSED(webView) Q_UNUSED(error)
    }
};
