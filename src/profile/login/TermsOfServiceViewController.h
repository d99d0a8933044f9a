#pragma once
// The terms of service: the product web site's terms page for this application (its base address is
// the setting "web.siteURL", the path "/in-app/iphone/<bundle identifier with _ for .>/terms") in a
// web view that runs no scripts, or the bundled page "termsOfService.html" when the internet is out
// of reach or the site's page cannot be loaded. In accept mode an "Accept Terms of Service" button
// lies under the page and the bar's left item is Cancel; otherwise the page fills the screen and the
// left item is Done. The screen also keeps whether the terms were accepted (the user default
// "acceptedTermsOfService"): Accept records YES, Cancel in accept mode records NO.
//
// Shown in its own navigation controller. Main thread only; the delegate is not owned.
#include "platform/ui/ActivityIndicatorView.h"
#include "platform/ui/BarButtonItem.h"
#include "platform/ui/Button.h"
#include "platform/ui/ViewController.h"
#include "platform/ui/WeakDelegate.h"
#include "platform/ui/WebView.h"
#include "platform/ui/WebViewDelegate.h"
#include "profile/login/TermsOfServiceViewControllerDelegate.h"

#include <QColor>
#include <QPointer>
#include <QUrl>

class InternetReachabilityModule;

class TermsOfServiceViewController : public ViewController, private WebViewDelegate {
    Q_OBJECT
    Q_PROPERTY(QColor mainUIColor READ mainUIColor WRITE setMainUIColor)
    Q_PROPERTY(WebView *webview READ webview)
    Q_PROPERTY(Button *acceptButton READ acceptButton)

public:
    static const QString kAcceptedTermsOfServiceKey; // "acceptedTermsOfService"
    static const QString kSiteURLSetting;            // "web.siteURL"
    static const QString kTermsPathFormat;           // "/in-app/iphone/%@/terms"
    static const QString kAcceptButtonImageName;     // "button_accept_dark.png"

    explicit TermsOfServiceViewController(QObject *parent = nullptr);
    ~TermsOfServiceViewController() override;

    static bool acceptedTermsOfService();
    static void saveUserAcceptedTermsOfSerivce(bool accepted);
    // The site's terms page for this application.
    static QUrl termsPageURL();

    bool shouldDisplayAcceptButton() const { return m_shouldDisplayAcceptButton; }
    void setShouldDisplayAcceptButton(bool display) { m_shouldDisplayAcceptButton = display; }
    QColor mainUIColor() const { return m_mainUIColor; }
    void setMainUIColor(const QColor &color) { m_mainUIColor = color; }
    TermsOfServiceViewControllerDelegate *delegate() const { return m_delegate.get(); }
    void setDelegate(TermsOfServiceViewControllerDelegate *delegate) { m_delegate.set(delegate); }
    // Where reachability is read (the shared module unless set; tests).
    void setReachability(InternetReachabilityModule *reachability) { m_reachability = reachability; }

    // ---- Actions ----
    void acceptButtonPressed();
    void cancelButtonPressed();

    WebView *webview() const { return m_webview; }
    Button *acceptButton() const { return m_acceptButton; }
    ActivityIndicatorView *activityIndicator() const { return m_activityIndicator; }
    BarButtonItem *leftBarButtonItem() const { return m_leftBarButtonItem; }

protected:
    void viewDidLoad() override;
    void viewWillAppear(bool animated) override;
    void viewDidLayoutSubviews() override;
    void viewDidDisappear(bool animated) override;

private:
    bool webViewShouldStartLoadWithRequest(WebView *webView, const QUrl &url, NavigationType type) override;
    void webViewDidFinishLoad(WebView *webView) override;
    void webViewDidFailLoadWithError(WebView *webView, const WebViewError &error) override;
    void startLoading();
    void showBundledPage();
    void placeAcceptButton();

    QPointer<WebView> m_webview;
    bool m_shouldDisplayAcceptButton = false;
    QPointer<Button> m_acceptButton;
    QPointer<ActivityIndicatorView> m_activityIndicator;
    QPointer<BarButtonItem> m_leftBarButtonItem;
    QColor m_mainUIColor;
    WeakDelegate<TermsOfServiceViewControllerDelegate> m_delegate;
    InternetReachabilityModule *m_reachability = nullptr;
    bool m_showingBundledPage = false;
};
