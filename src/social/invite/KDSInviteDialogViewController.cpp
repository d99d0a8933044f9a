/*
 * Runs the invitation dialog in a web view. viewDidLoad builds the address from the parameters and
 * loads it only when it is https; otherwise it marks a refusal, which viewDidAppear reports to the
 * delegate as a failure. Every navigation is classified, and a redirect ends the dialog through
 * the delegate instead of loading.
 */
#include "social/invite/KDSInviteDialogViewController.h"

#include "platform/ConsoleLog.h"
#include "platform/LifetimeGuard.h"
#include "platform/MainQueue.h"
#include "platform/ui/View.h"
#include "platform/ui/WebView.h"
#include "social/invite/KDSInviteUtility.h"

#include <utility>

KDSInviteDialogViewController::KDSInviteDialogViewController(QObject *parent)
    : ViewController(parent)
{
}

QUrl KDSInviteDialogViewController::inviteUrlWithParams(const QVariantMap &parameters) const
{
    return KDSInviteUtility::inviteUrlWithParams(parameters);
}

void KDSInviteDialogViewController::viewDidLoad()
{
    view()->setBackgroundColor(Qt::white);
    m_webView = new WebView(view());
    m_webView->setDelegate(this);
    const QUrl url = inviteUrlWithParams(m_parameters);
    if (!KDSInviteUtility::isSecureDialogURL(url)) {
        // The address carries the access token: it never travels in the clear. The delegate hears
        // of it once the dialog stands (it closes the dialog then).
        ConsoleLog::log(QStringLiteral("Social: the invitation dialog is not opened: %1 is not an https address")
                            .arg(url.toString(QUrl::RemoveQuery | QUrl::RemoveUserInfo)));
        m_refusedAddress = true;
        return;
    }
    m_webView->loadRequest(url);
}

void KDSInviteDialogViewController::viewDidAppear(bool animated)
{
    ViewController::viewDidAppear(animated);
    // The flag is cleared as it is read, so a refusal is reported once even if the view appears
    // again.
    if (!std::exchange(m_refusedAddress, false))
        return;
    // The report is posted to the main queue, bound to the controller's lifetime, so the delegate
    // hears it after viewDidAppear returns. The delegate is read only when the call runs.
    MainQueue::async(bindToLifetime(this, [this] {
        if (KDSInviteDialogDelegate *delegate = m_delegate.get())
            delegate->inviteDialogDidFail(this);
    }));
}

void KDSInviteDialogViewController::viewDidLayoutSubviews()
{
    if (m_webView)
        m_webView->setFrame(view()->bounds());
}

bool KDSInviteDialogViewController::webViewShouldStartLoadWithRequest(WebView *, const QUrl &url, NavigationType)
{
    const KDSInviteUtility::Redirect redirect = KDSInviteUtility::classifyRedirect(url);
    if (redirect == KDSInviteUtility::Redirect::NotARedirect)
        return true;
    if (KDSInviteDialogDelegate *delegate = m_delegate.get()) {
        if (redirect == KDSInviteUtility::Redirect::Finished)
            delegate->inviteDialogDidFinish(this);
        else
            delegate->inviteDialogDidCancel(this);
    }
    // A redirect is never loaded, even when no delegate is set.
    return false;
}

void KDSInviteDialogViewController::webViewDidFailLoadWithError(WebView *, const WebViewError &)
{
    if (KDSInviteDialogDelegate *delegate = m_delegate.get())
        delegate->inviteDialogDidFail(this);
}
