#include "social/invite/KDSInviteDialogViewController.h"

#include "platform/ui/View.h"
#include "platform/ui/WebView.h"
#include "social/invite/KDSInviteUtility.h"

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
    m_webView->loadRequest(inviteUrlWithParams(m_parameters));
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
    return false;
}

void KDSInviteDialogViewController::webViewDidFailLoadWithError(WebView *, const WebViewError &)
{
    if (KDSInviteDialogDelegate *delegate = m_delegate.get())
        delegate->inviteDialogDidFail(this);
}
