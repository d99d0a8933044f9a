#pragma once
// The app-requests dialog: the network's mobile web page in the screen layer's web view (no
// scripts), loaded from `inviteUrlWithParams` when the view loads. Before each load an "fbconnect"
// redirect is stopped and decides the end: with a result the delegate hears "finished", without
// one (or with an error code) "cancelled"; every other address loads. A failed load tells
// "failed", and so does a dialog address that is not https (it carries the access token; see
// KDSInviteUtility::isSecureDialogURL), which is never loaded. Main thread; the delegate is not
// owned.
#include "platform/ui/ViewController.h"
#include "platform/ui/WeakDelegate.h"
#include "platform/ui/WebViewDelegate.h"
#include "social/invite/KDSInviteDialogDelegate.h"

#include <QVariantMap>

class WebView;

class KDSInviteDialogViewController : public ViewController, public WebViewDelegate {
    Q_OBJECT
public:
    explicit KDSInviteDialogViewController(QObject *parent = nullptr);

    QVariantMap parameters() const { return m_parameters; }
    void setParameters(const QVariantMap &parameters) { m_parameters = parameters; }
    KDSInviteDialogDelegate *delegate() const { return m_delegate.get(); }
    void setDelegate(KDSInviteDialogDelegate *delegate) { m_delegate.set(delegate); }
    WebView *webView() const { return m_webView; }

    // The dialog's address for the parameters.
    QUrl inviteUrlWithParams(const QVariantMap &parameters) const;

    bool webViewShouldStartLoadWithRequest(WebView *webView, const QUrl &url, NavigationType type) override;
    void webViewDidFailLoadWithError(WebView *webView, const WebViewError &error) override;

protected:
    void viewDidLoad() override;
    void viewDidAppear(bool animated) override;
    void viewDidLayoutSubviews() override;

private:
    QVariantMap m_parameters;
    WeakDelegate<KDSInviteDialogDelegate> m_delegate;
    WebView *m_webView = nullptr;
    bool m_refusedAddress = false; // the address was not https: failed once the dialog stands
};
