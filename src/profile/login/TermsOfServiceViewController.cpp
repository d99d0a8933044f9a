/*
 * Shows the terms page and records the user's answer. viewDidLoad builds the web view, activity
 * indicator, accept button and the left bar item for the chosen mode, then starts loading;
 * viewDidLayoutSubviews and viewWillAppear place the views. Loading goes to the site when it is
 * reachable, and to the bundled page otherwise or after a failed site load; m_showingBundledPage
 * keeps that fallback from starting twice. Each action stores the answer where the mode calls for
 * it and then tells the delegate. viewDidDisappear detaches that delegate along with the web view.
 */
#include "profile/login/TermsOfServiceViewController.h"

#include "common/InternetReachabilityModule.h"
#include "common/KDHelper.h"
#include "common/KDLocalization.h"
#include "platform/Bundle.h"
#include "platform/ConsoleLog.h"
#include "platform/Format.h"
#include "platform/Settings.h"
#include "platform/UserDefaults.h"
#include "platform/ui/NavigationBar.h"
#include "platform/ui/NavigationController.h"
#include "platform/ui/NavigationItem.h"
#include "stylesheet/KDStyleSheet.h"

#include <QDir>
#include <QFile>

const QString TermsOfServiceViewController::kAcceptedTermsOfServiceKey = QStringLiteral("acceptedTermsOfService");
const QString TermsOfServiceViewController::kSiteURLSetting = QStringLiteral("web.siteURL");
const QString TermsOfServiceViewController::kTermsPathFormat = QStringLiteral("/in-app/iphone/%@/terms");
const QString TermsOfServiceViewController::kAcceptButtonImageName = QStringLiteral("button_accept_dark.png");

namespace {
constexpr int kMargin = 10;
constexpr int kAcceptButtonHeight = 44;
}

TermsOfServiceViewController::TermsOfServiceViewController(QObject *parent)
    : ViewController(parent)
{
}

TermsOfServiceViewController::~TermsOfServiceViewController()
{
    // Detaches the web view so that a callback arriving later finds no delegate rather than this
    // destroyed object.
    if (m_webview)
        m_webview->setDelegate(nullptr);
}

bool TermsOfServiceViewController::acceptedTermsOfService()
{
    return UserDefaults::standard().boolForKey(kAcceptedTermsOfServiceKey);
}

void TermsOfServiceViewController::saveUserAcceptedTermsOfSerivce(bool accepted)
{
    UserDefaults::standard().setValue(kAcceptedTermsOfServiceKey, accepted);
}

QUrl TermsOfServiceViewController::termsPageURL()
{
    QString base = Settings::shared().string(kSiteURLSetting);
    // Trailing slashes are stripped so the path's own leading slash is the only one. A base ending
    // in "/" would otherwise give "//in-app".
    while (base.endsWith(QLatin1Char('/')))
        base.chop(1);
    const QString path = Format::formatOr(kTermsPathFormat, {KDHelper::bundleIdentifierInWebsiteFormat()}, QString());
    return QUrl(base + path);
}

void TermsOfServiceViewController::viewDidLoad()
{
    // The colour and the accept mode are read when the view loads; changing them afterwards is not
    // applied to views already built.
    view()->setBackgroundColor(m_mainUIColor);
    if (NavigationController *navigation = navigationController())
        navigation->navigationBar()->setTintColor(m_mainUIColor);
    setTitle(KDLocalizedString(QStringLiteral("Terms of Service")));

    m_webview = new WebView(view());
    m_webview->setDelegate(this);
    m_webview->setBackgroundColor(Qt::white);
    m_activityIndicator = new ActivityIndicatorView(ActivityIndicatorView::Gray, view());
    m_acceptButton = new Button(view(), Button::Custom);
    m_acceptButton->addAction([this] { acceptButtonPressed(); });

    if (m_shouldDisplayAcceptButton) {
        m_leftBarButtonItem = new BarButtonItem(BarButtonItem::SystemCancel, [this] { cancelButtonPressed(); });
        Image background = Image::named(kAcceptButtonImageName).resizableImageWithCapInsets(QMarginsF(33, 22, 7, 22));
        m_acceptButton->setBackgroundImage(background, Button::Normal);
        m_acceptButton->setContentEdgeInsets(QMargins(36, 0, 10, 0));
        m_acceptButton->setTitle(KDLocalizedString(QStringLiteral("Accept Terms of Service")), Button::Normal);
        // The size found here is replaced in layout by the page's width and a height of 44.
        m_acceptButton->sizeToFit();
        m_webview->setCornerRadius(5);
    } else {
        m_leftBarButtonItem = new BarButtonItem(BarButtonItem::SystemDone, [this] { cancelButtonPressed(); });
        m_acceptButton->setHidden(true);
    }
    navigationItem()->setLeftBarButtonItem(m_leftBarButtonItem);
    KDStyleSheet::globalStyleSheet()->styleElementWithStyles(this, QStringLiteral("TermsOfServiewViewController"));
    startLoading();
}

void TermsOfServiceViewController::viewDidLayoutSubviews()
{
    const QRect bounds = view()->bounds();
    // Example with a 320×480 view: the page is at (10, 10), 300 wide and 480 − 30 − 44 − 10 = 396
    // high, so it ends at 406.
    if (m_shouldDisplayAcceptButton)
        m_webview->setFrame(QRect(kMargin, kMargin, bounds.width() - 2 * kMargin,
                                  bounds.height() - 3 * kMargin - kAcceptButtonHeight - kMargin));
    else
        m_webview->setFrame(bounds);
    m_activityIndicator->setCenter(m_webview->frame().center());
    placeAcceptButton();
}

void TermsOfServiceViewController::viewWillAppear(bool)
{
    placeAcceptButton();
}

void TermsOfServiceViewController::placeAcceptButton()
{
    // Before viewDidLoad the button is null, and in Done mode it is hidden, so there is nothing to
    // place.
    if (!m_acceptButton || !m_shouldDisplayAcceptButton)
        return;
    // As wide as the page, centred, under it.
    const int width = m_webview->width();
    const int x = int((view()->width() - width) / 2.0);
    // With the 320×480 view: y = 480 − 10 − 44 − 5 = 421 and x = (320 − 300) / 2 = 10, so the
    // button sits under the page's bottom at 406.
    const int y = view()->height() - kMargin - kAcceptButtonHeight - kMargin / 2;
    m_acceptButton->setFrame(QRect(x, y, width, kAcceptButtonHeight));
}

void TermsOfServiceViewController::startLoading()
{
    m_activityIndicator->setHidden(false);
    m_activityIndicator->startAnimating();
    InternetReachabilityModule &reachability =
        m_reachability ? *m_reachability : InternetReachabilityModule::sharedInternetReachabilityModule();
    if (reachability.isInternetReachable())
        m_webview->loadRequest(termsPageURL());
    else
        showBundledPage();
}

void TermsOfServiceViewController::showBundledPage()
{
    // The flag is set before the file is read, so even a missing page counts as the fallback and a
    // later failure does not retry it.
    m_showingBundledPage = true;
    const QString path = Bundle::main().pathForResource(QStringLiteral("termsOfService"), QStringLiteral("html"));
    QFile file(path);
    if (path.isEmpty() || !file.open(QIODevice::ReadOnly)) {
        ConsoleLog::log(QStringLiteral("Terms of service: the bundled page is missing"));
        return;
    }
    const QString html = QString::fromUtf8(file.readAll());
    // The base URL is the bundle directory with a trailing slash, so relative links in the page
    // resolve to files inside the bundle.
    m_webview->loadHTMLString(html, QUrl::fromLocalFile(QDir(Bundle::main().path()).absolutePath() + QLatin1Char('/')));
}

bool TermsOfServiceViewController::webViewShouldStartLoadWithRequest(WebView *, const QUrl &, NavigationType)
{
    // Every navigation is allowed, including links the user follows.
    return true;
}

void TermsOfServiceViewController::webViewDidFinishLoad(WebView *)
{
    m_activityIndicator->stopAnimating();
    m_activityIndicator->setHidden(true);
}

void TermsOfServiceViewController::webViewDidFailLoadWithError(WebView *, const WebViewError &error)
{
    // The site cannot be reached after all: the terms still show, from the bundle.
    ConsoleLog::log(QStringLiteral("Terms of service: the page did not load (%1); showing the bundled page").arg(error.code));
    // If the bundled page itself fails, nothing further is loaded.
    if (!m_showingBundledPage)
        showBundledPage();
}

void TermsOfServiceViewController::acceptButtonPressed()
{
    // The answer is saved before the delegate is told, so a delegate that reads
    // acceptedTermsOfService already sees true.
    saveUserAcceptedTermsOfSerivce(true);
    if (TermsOfServiceViewControllerDelegate *delegate = m_delegate.get())
        delegate->termsOfServiceViewControllerDidFinishWithAccept(this, true);
}

void TermsOfServiceViewController::cancelButtonPressed()
{
    // In Done mode the stored answer is left untouched.
    if (m_shouldDisplayAcceptButton)
        saveUserAcceptedTermsOfSerivce(false);
    if (TermsOfServiceViewControllerDelegate *delegate = m_delegate.get())
        delegate->termsOfServiceViewControllerDidFinishWithAccept(this, false);
}

void TermsOfServiceViewController::viewDidDisappear(bool)
{
    if (m_webview) {
        m_webview->stopLoading();
        m_webview->setDelegate(nullptr);
    }
    // After this, the actions reach no delegate until setDelegate is called again.
    m_delegate.set(nullptr);
}
