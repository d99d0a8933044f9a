/*
 * The settings screen: a scroll view whose content holds a login panel, the embedded settings
 * table, a cross-promo button, a logout button and a version line, all framed by hand in
 * layoutViews. The heights are kept in members. updateLoginStateUIComponents removes either the
 * login panel or the logout button from the content height, depending on whether a non-local user
 * is set, and then lays out again. Table taps arrive in settingsTableViewSelectedIndexPath and
 * become segues, link openings, a mail invite or a Facebook invite. prepareForSegue makes this
 * screen the delegate of each destination, so their callbacks come back here, and registerScenes
 * adds the scenes and segues it uses.
 */
#include "app/views/settings/SettingsViewController.h"

#include "app/MainStoryboard.h"
#include "app/tools/LinkOpener.h"
#include "app/tools/Tools.h"
#include "app/views/crosspromo/CrosspromoViewController.h"
#include "app/views/settings/RemindMeViewController.h"
#include "app/views/settings/SettingsTableViewController.h"
#include "app/views/settings/SettingsViewControllerDelegate.h"
#include "app/views/tour/TourViewController.h"
#include "common/KDEventLog.h"
#include "common/KDLocalization.h"
#include "platform/Bundle.h"
#include "platform/Format.h"
#include "platform/LifetimeGuard.h"
#include "platform/MainQueue.h"
#include "platform/ui/Button.h"
#include "platform/ui/Font.h"
#include "platform/ui/Label.h"
#include "platform/ui/ScrollView.h"
#include "platform/ui/Storyboard.h"
#include "platform/ui/StoryboardSegue.h"
#include "platform/ui/TabBarController.h"
#include "platform/ui/TableView.h"
#include "platform/ui/View.h"
#include "social/invite/KDSInviteFriendsPickerViewController.h"
#include "social/login/KDSLogin.h"
#include "social/mail/KDSMailHelper.h"
#include "stylesheet/KDStyleSheet.h"

const QString SettingsViewController::kEmbedTableSegue = QStringLiteral("InitiateSettingsTableViewController");
const QString SettingsViewController::kRemindMeSegue = QStringLiteral("RemindMeViewControllerSeque");
const QString SettingsViewController::kTourSegue = QStringLiteral("TourViewControllerSegue");
const QString SettingsViewController::kCrosspromoSegue = QStringLiteral("CrosspromoViewControllerSegue");
const QString SettingsViewController::kTableContainerName = QStringLiteral("SettingsViewController.settingsTableContainer");
const QString SettingsViewController::kOpenedEvent = QStringLiteral("Settings.Opened");
const QString SettingsViewController::kRemindMeOpenedEvent = QStringLiteral("Settings.RemindMe.Opened");
const QString SettingsViewController::kMailInviteEvent = QStringLiteral("Share.Heartrate.Email.Started");
const QString SettingsViewController::kFacebookInviteEvent = QStringLiteral("Settings.InviteFacebook.Clicked");
const QString SettingsViewController::kRateEvent = QStringLiteral("Settings.RateMe.Clicked");
const QString SettingsViewController::kShopEvent = QStringLiteral("Settings.Shop.Clicked");
const QString SettingsViewController::kTourEvent = QStringLiteral("Settings.Tour.Clicked");
const QString SettingsViewController::kCrossPromoClosedEvent = QStringLiteral("CrossPromo.Settings.Closed");
const QString SettingsViewController::kRateCampaign = QStringLiteral("rate");
const QString SettingsViewController::kShopCampaign = QStringLiteral("settings");
const QString SettingsViewController::kInviteCampaign = QStringLiteral("invite_friends");
const QString SettingsViewController::kMailSubject =
    QStringLiteral("Heart rate measurement with your smartphone camera: It works!");
const QString SettingsViewController::kMailBodyFormat =
    QStringLiteral(" I use Kordavent Pulsory to measure my heart rate with my smartphone camera. And it works great!\n\n"
                   "Give it a try and download the Kordavent Pulsory for yourself today: %@");
const QString SettingsViewController::kLoginDescription =
    QStringLiteral("Connect to your personal fitness log. Get your personal heart rate zone and longterm charts on "
                   "www.kordavent.com");
const QString SettingsViewController::kProductName = QStringLiteral("Pulsory");
const QString SettingsViewController::kLoginButtonImageName = QStringLiteral("btn_red");
const QString SettingsViewController::kLoginButtonPressedImageName = QStringLiteral("btn_red_pressed");
const QString SettingsViewController::kLogoutButtonImageName = QStringLiteral("btn_grey");
const QString SettingsViewController::kLogoutButtonPressedImageName = QStringLiteral("btn_grey_pressed");

namespace {
// The layout resource's values: the login panel, the embedded table (its rows: 38 + 4 x 44 + 41),
// the two buttons with their gaps, and the version line pinned to the content's bottom.
constexpr int kLoginViewHeight = 150;
constexpr int kTableViewHeight = 255;
constexpr int kButtonHeight = 44;
constexpr int kSectionGap = 6;
constexpr int kVersionHeight = 20;
constexpr int kBottomMargin = 16; // clear of the raised measure button
// 150 + 255 + 6 + 44 + 6 + 44 + 6 + 20 + 16 gives 547, the height with both the login panel and
// the logout button counted.
constexpr int kContentViewHeight =
    kLoginViewHeight + kTableViewHeight + kSectionGap + kButtonHeight + kSectionGap + kButtonHeight + kSectionGap + kVersionHeight + kBottomMargin;
constexpr int kSideMargin = 10;
constexpr int kTextMargin = 15;
constexpr int kSettingsRowHeight = 44;

const QString kLoginTitle = QStringLiteral("Login");
const QString kLoginHeadline = QStringLiteral("Login to Kordavent");
const QString kLogoutTitle = QStringLiteral("Logout");
const QString kSettingsTitle = QStringLiteral("Settings");
const QString kCrossPromoTitle = QStringLiteral("More Kordavent apps");
const QString kVersionFormat = QStringLiteral("%@ Version %@");
const QString kInviteTitle = QStringLiteral("Invite friends");
const QString kInviteMessage = QStringLiteral("Measure your hear rate with the camera of your phone!");
const QString kInviteHint = QStringLiteral("Show your friends that it is possible to measure your heart rate with a smartphone");
const QString kSkipDialogTitle = QStringLiteral("Are you sure?");
const QString kSkipDialogMessage = QStringLiteral(
    "Your friends might not know that it is so easy to measure your HR. Press 'Continue' to show them the app.");

// The cap inset is the same on all four sides, so only the image's middle stretches to the
// button's size.
Image buttonImage(const QString &name)
{
    const double cap = SettingsViewController::kButtonCapInset;
    return Image::named(name).resizableImageWithCapInsets(QMarginsF(cap, cap, cap, cap));
}
}

void SettingsViewController::registerScenes(Storyboard &storyboard)
{
    const QString &scene = MainStoryboard::kSettingsViewControllerIdentifier;
    storyboard.addScene(scene, [](Storyboard &) { return new SettingsViewController(); });
    storyboard.addScene(SettingsTableViewController::kStoryboardIdentifier,
                        [](Storyboard &) { return new SettingsTableViewController(); });
    storyboard.addScene(RemindMeViewController::kStoryboardIdentifier, [](Storyboard &) { return new RemindMeViewController(); });
    // The embed segue targets the view named kTableContainerName, which is why loadView gives
    // m_tableContainer that object name.
    storyboard.addSegue(scene, kEmbedTableSegue, SettingsTableViewController::kStoryboardIdentifier,
                        Storyboard::SegueKind::Embed, kTableContainerName);
    storyboard.addSegue(scene, kRemindMeSegue, RemindMeViewController::kStoryboardIdentifier, Storyboard::SegueKind::Push);
    storyboard.addSegue(scene, kTourSegue, TourViewController::kStoryboardIdentifier, Storyboard::SegueKind::Modal);
    storyboard.addSegue(scene, kCrosspromoSegue, MainStoryboard::kCrosspromoViewControllerIdentifier,
                        Storyboard::SegueKind::Modal);
}

// The heights start at their full values; viewDidLoad copies them into the start heights.
SettingsViewController::SettingsViewController(QObject *parent)
    : ViewController(parent)
    , m_contentViewHeight(kContentViewHeight)
    , m_loginViewHeight(kLoginViewHeight)
    , m_logoutButtonHeight(kButtonHeight)
    , m_tableViewHeight(kTableViewHeight)
{
}

SettingsViewController::~SettingsViewController() = default;

void SettingsViewController::loadView()
{
    // The whole view tree is built in code, each view parented to the one that holds it, and
    // becomes the controller's view at the end.
    auto *root = new View();
    m_scrollview = new ScrollView(root);
    m_scrollview->setObjectName(QStringLiteral("SettingsViewController.scrollview"));
    m_contentView = new View(m_scrollview->contentView());
    m_contentView->setObjectName(QStringLiteral("SettingsViewController.contentView"));

    m_loginView = new View(m_contentView);
    m_loginView->setObjectName(QStringLiteral("SettingsViewController.loginView"));
    m_loginHeadlineRedLabel = new Label(m_loginView);
    m_loginDescriptionLabel = new Label(m_loginView);
    m_loginDescriptionLabel->setNumberOfLines(0);
    m_loginButton = new Button(m_loginView, Button::Custom);

    m_tableContainer = new View(m_contentView);
    m_tableContainer->setObjectName(kTableContainerName);
    m_crossPromoButton = new Button(m_contentView, Button::Custom);
    m_logoutButton = new Button(m_contentView, Button::Custom);
    m_versionLabel = new Label(m_contentView);
    m_versionLabel->setTextAlignment(Qt::AlignHCenter);
    setView(root);
}

void SettingsViewController::viewDidLoad()
{
    ViewController::viewDidLoad();
    // The scroll view fills the screen and the content view spans its width (from the top, without
    // gaps at top and bottom).
    m_contentViewTop = 0;
    m_contentViewBottom = 0;
    setupButtons();
    applyStyle();

    // These start heights are taken before any login-state change. Later heights are always
    // computed from them, so toggling login and logout repeatedly does not keep shrinking the
    // content.
    m_contentViewStartHeight = m_contentViewHeight;
    m_loginViewStartHeight = m_loginViewHeight;
    m_tableViewStartHeight = m_tableViewHeight;
    updateLoginStateUIComponents();
    localizeUI();
}

void SettingsViewController::setupButtons()
{
    m_loginButton->setBackgroundImage(buttonImage(kLoginButtonImageName), Button::Normal);
    m_loginButton->setBackgroundImage(buttonImage(kLoginButtonPressedImageName), Button::Highlighted);
    m_logoutButton->setBackgroundImage(buttonImage(kLogoutButtonImageName), Button::Normal);
    m_logoutButton->setBackgroundImage(buttonImage(kLogoutButtonPressedImageName), Button::Highlighted);
    m_loginButton->addAction([this] { loginPressed(); });
    m_logoutButton->addAction([this] { logoutButtonPressed(); });
    m_crossPromoButton->addAction([this] { crossPromoButtonPressed(); });
}

void SettingsViewController::applyStyle()
{
    m_loginHeadlineRedLabel->setFont(Font::boldSystemFont(17));
    m_loginDescriptionLabel->setFont(Font::systemFont(13));
    m_loginButton->setFont(Font::boldSystemFont(17));
    m_logoutButton->setFont(Font::boldSystemFont(17));
    m_crossPromoButton->setFont(Font::boldSystemFont(15));
    m_versionLabel->setFont(Font::systemFont(12));
    // Colours come from the application's sheet: the screen ("SettingsViewController") and each
    // control ("SettingsViewController.<outlet>").
    const std::shared_ptr<KDStyleSheet> sheet = KDStyleSheet::globalStyleSheet();
    const QString name = QStringLiteral("SettingsViewController");
    sheet->styleElementWithStyles(view(), name);
    const std::pair<QObject *, const char *> outlets[] = {
        {m_loginHeadlineRedLabel, "loginHeadlineRedLabel"},
        {m_loginDescriptionLabel, "loginDescriptionLabel"},
        {m_loginButton, "loginButton"},
        {m_logoutButton, "logoutButton"},
        {m_crossPromoButton, "crossPromoButton"},
        {m_versionLabel, "versionLabel"},
    };
    for (const auto &[outlet, outletName] : outlets)
        sheet->styleElementWithStyles(outlet, name + QLatin1Char('.') + QLatin1String(outletName));
}

void SettingsViewController::localizeUI()
{
    m_loginButton->setTitle(KDLocalizedString(kLoginTitle), Button::Normal);
    m_loginHeadlineRedLabel->setText(KDLocalizedString(kLoginHeadline));
    m_loginDescriptionLabel->setText(KDLocalizedString(kLoginDescription));
    m_logoutButton->setTitle(KDLocalizedString(kLogoutTitle), Button::Normal);
    setTitle(KDLocalizedString(kSettingsTitle));
    m_crossPromoButton->setTitle(KDLocalizedString(kCrossPromoTitle), Button::Normal);
    // The version line is kProductName, then " Version ", then the build from the main bundle's
    // CFBundleVersion. The unlocalized format is passed to Format::formatOr as the alternative to
    // the localized one.
    const QString build = Bundle::main().objectForInfoDictionaryKey(QStringLiteral("CFBundleVersion")).toString();
    m_versionLabel->setText(Format::formatOr(KDLocalizedString(kVersionFormat), {kProductName, build},
                                             Format::formatOr(kVersionFormat, {kProductName, build}, QString())));
}

void SettingsViewController::setCurrentUser(const KDDatabaseUser::Ptr &user)
{
    m_currentUser = user;
    updateLoginStateUIComponents();
}

void SettingsViewController::updateLoginStateUIComponents()
{
    // A null user or a local user counts as logged out. The flag is set even before the view loads
    // so that tableViewHeightForRowAtIndexPath can use it; viewDidLoad calls this again to apply
    // the layout.
    m_userLoggedIn = m_currentUser && !m_currentUser->isLocal();
    if (!isViewLoaded())
        return;
    if (m_userLoggedIn) {
        m_loginView->setHidden(true);
        m_loginViewHeight = 0;
        // Logged in, the content is 547 - 150 = 397 high and the login panel gets 0 height.
        m_contentViewHeight = m_contentViewStartHeight - m_loginViewStartHeight;
        m_logoutButton->setHidden(false);
    } else {
        m_loginView->setHidden(false);
        m_loginViewHeight = m_loginViewStartHeight;
        m_logoutButton->setHidden(true);
        // Logged out, the content is 547 - 44 = 503 high. The hidden logout button still gets a
        // frame in layoutViews.
        m_contentViewHeight = m_contentViewStartHeight - m_logoutButtonHeight;
    }
    layoutViews();
}

void SettingsViewController::viewDidLayoutSubviews()
{
    layoutViews();
}

void SettingsViewController::layoutViews()
{
    // Nothing can be framed before loadView has created the views.
    if (!m_scrollview)
        return;
    const QRect bounds = view()->bounds();
    m_scrollview->setFrame(bounds);
    const int width = bounds.width();
    m_contentView->setFrame(QRect(0, m_contentViewTop, width, m_contentViewHeight));
    // Top and bottom are both 0, so the scrollable size equals the content height.
    m_scrollview->setContentSize(QSize(width, m_contentViewTop + m_contentViewHeight + m_contentViewBottom));

    m_loginView->setFrame(QRect(0, 0, width, m_loginViewHeight));
    m_loginHeadlineRedLabel->setFrame(QRect(kTextMargin, 12, width - 2 * kTextMargin, 22));
    m_loginDescriptionLabel->setFrame(QRect(kTextMargin, 36, width - 2 * kTextMargin, 52));
    // The button is placed from the start height, so it stays at y = 150 - 12 - 44 = 94 inside the
    // panel, which is hidden when logged in.
    m_loginButton->setFrame(QRect(kSideMargin, m_loginViewStartHeight - 12 - kButtonHeight, width - 2 * kSideMargin, kButtonHeight));

    // Everything below the panel moves up with it. When logged in the table is at 0, cross-promo
    // at 261 and logout at 311; when logged out they are at 150, 411 and 461.
    int y = m_loginViewHeight;
    m_tableContainer->setFrame(QRect(0, y, width, m_tableViewHeight));
    y += m_tableViewHeight + kSectionGap;
    m_crossPromoButton->setFrame(QRect(kSideMargin, y, width - 2 * kSideMargin, kButtonHeight));
    y += kButtonHeight + kSectionGap;
    m_logoutButton->setFrame(QRect(kSideMargin, y, width - 2 * kSideMargin, m_logoutButtonHeight));
    // The version line is pinned to the content's bottom: at 397 - 16 - 20 = 361 when logged in,
    // or 467 when logged out.
    m_versionLabel->setFrame(QRect(0, m_contentViewHeight - kBottomMargin - kVersionHeight, width, kVersionHeight));
}

void SettingsViewController::viewWillAppear(bool animated)
{
    ViewController::viewWillAppear(animated);
    // The old offset is saved in m_contentOffset, and the screen is scrolled back to the top each
    // time it appears.
    m_contentOffset = m_scrollview->contentOffset();
    m_scrollview->setContentOffset(QPoint(0, 0));
}

void SettingsViewController::viewDidAppear(bool animated)
{
    ViewController::viewDidAppear(animated);
    KDEventLog::sharedLog().logEvent(kOpenedEvent);
}

// ---- Actions ----

void SettingsViewController::loginPressed()
{
    // With no delegate set, the tap does nothing.
    if (SettingsViewControllerDelegate *d = delegate())
        d->settingsViewControllerAsksToShowLogin(*this);
}

void SettingsViewController::logoutButtonPressed()
{
    if (SettingsViewControllerDelegate *d = delegate())
        d->settingsViewControllerAsksToShowLogin(*this);
}

void SettingsViewController::crossPromoButtonPressed()
{
    // The button is passed as the segue's sender.
    performSegueWithIdentifier(kCrosspromoSegue, m_crossPromoButton);
}

void SettingsViewController::settingsTableViewSelectedIndexPath(const IndexPath &indexPath)
{
    KDEventLog &log = KDEventLog::sharedLog();
    // Only the reminder row in section 0 acts; the user-data row and unknown sections do nothing.
    // Section 1's rows follow the order built in SettingsTableViewController::localizeUI: mail
    // invite, Facebook invite, rate, shop, tour.
    if (indexPath.section == 0 && indexPath.row == 0) {
        performSegueWithIdentifier(kRemindMeSegue);
        log.logEvent(kRemindMeOpenedEvent);
        return;
    }
    if (indexPath.section != 1)
        return;
    switch (indexPath.row) {
    case 0:
        inviteByMail();
        break;
    case 1:
        inviteViaFacebook();
        break;
    case 2:
        log.logEvent(kRateEvent);
        openURL(Tools::rateCurrentAppUrlWithUTMCampaign(kRateCampaign));
        break;
    case 3:
        log.logEvent(kShopEvent);
        openURL(Tools::webShopUrlWithUTMCampaign(kShopCampaign));
        break;
    case 4:
        log.logEvent(kTourEvent);
        performSegueWithIdentifier(kTourSegue);
        break;
    default:
        break;
    }
}

void SettingsViewController::openURL(const QUrl &url)
{
    LinkOpener::open(url, view());
}

QString SettingsViewController::inviteMailSubject()
{
    return KDLocalizedString(kMailSubject);
}

QString SettingsViewController::inviteMailBody()
{
    const QString link = Tools::htmlHyperlinkDownloadLiteAppUrlWithUTMCampaign(kInviteCampaign);
    QString body =
        Format::formatOr(KDLocalizedString(kMailBodyFormat), {link}, Format::formatOr(kMailBodyFormat, {link}, QString()));
    // The body is HTML around the hyperlink, so line breaks become tags; the blank line between
    // the sentences becomes two <br>.
    return body.replace(QStringLiteral("\n"), QStringLiteral("<br>"));
}

void SettingsViewController::inviteByMail()
{
    KDEventLog::sharedLog().logEvent(kMailInviteEvent);
    // There is no recipient, and this controller is passed for both of the last two parameters;
    // mailComposeControllerDidFinish dismisses what is presented.
    KDSMailHelper::showSendMailDialogWithRecipient(std::nullopt, inviteMailSubject(), inviteMailBody(), this, this);
}

void SettingsViewController::inviteViaFacebook()
{
    KDEventLog::sharedLog().logEvent(kFacebookInviteEvent);
    const std::shared_ptr<KDSLogin> login = KDSLogin::loginToSocialCommunityWithType(
        KDSSocialCommunityTypeFacebook, KDSLogin::defaultOptionsForSocialCommunityWithType(KDSSocialCommunityTypeFacebook));
    // When no login object can be made for Facebook, the invite stops silently.
    if (!login)
        return;
    // The picker appears only after a successful login and only when it can be created. It is
    // presented from the tab bar controller if there is one, else from this screen.
    auto onMain = bindToLifetime(this, [this](KDSCompletionStatus status, const std::shared_ptr<KDSAccount> &account) {
        if (status != KDSCompletionStatusSucceeded)
            return;
        auto *picker = KDSInviteFriendsPickerViewController::create(
            KDLocalizedString(kInviteTitle), KDLocalizedString(kInviteMessage), KDLocalizedString(kInviteHint),
            KDLocalizedString(kSkipDialogTitle), KDLocalizedString(kSkipDialogMessage), account);
        if (!picker)
            return;
        ViewController *presenter = tabBarController();
        (presenter ? presenter : this)->presentViewController(picker, true);
    });
    login->loginWithCompletionHandler([onMain](KDSCompletionStatus status, std::shared_ptr<KDSAccount> account,
                                               std::optional<KDNError>) mutable {
        // The completion is moved to the main queue before any view work, and its error argument
        // is dropped.
        MainQueue::async([onMain, status, account]() mutable { onMain(status, account); });
    });
}

// ---- What the screens this one opened tell it ----

void SettingsViewController::remindMeViewConrollerDataChanged(RemindMeViewController &)
{
    // Reloading makes setupContentCell read the reminder text again. Before the embed segue this
    // pointer is null and nothing happens.
    if (m_settingsTableViewController)
        m_settingsTableViewController->tableView()->reloadData();
}

void SettingsViewController::crosspromoViewControllerClosed(CrosspromoViewController &)
{
    dismissViewControllerAnimated(true);
    KDEventLog::sharedLog().logEvent(kCrossPromoClosedEvent);
}

void SettingsViewController::tourCloseButtonPressed(TourViewController &)
{
    dismissViewControllerAnimated(true);
}

void SettingsViewController::mailComposeControllerDidFinish(MailComposeViewController *, MailComposeResult,
                                                            std::optional<KDNError>)
{
    dismissViewControllerAnimated(true);
}

int SettingsViewController::tableViewHeightForRowAtIndexPath(TableView *, const IndexPath &indexPath)
{
    // The user-data row (section 0, row 1) gets 0 height while logged out; every other row is 44.
    if (indexPath.section == 0 && indexPath.row == 1 && !m_userLoggedIn)
        return 0;
    return kSettingsRowHeight;
}

void SettingsViewController::prepareForSegue(StoryboardSegue &segue, QObject *)
{
    const QString identifier = segue.identifier();
    ViewController *destination = segue.destinationViewController();
    if (identifier == kEmbedTableSegue) {
        // A failed cast leaves the pointer null, so later reloads are skipped and no delegate is
        // set.
        m_settingsTableViewController = qobject_cast<SettingsTableViewController *>(destination);
        if (m_settingsTableViewController)
            m_settingsTableViewController->setDelegate(this);
    } else if (identifier == kTourSegue) {
        // Each other destination gets this screen as its delegate, so the tour, reminder and
        // cross-promo callbacks above reach it.
        if (auto *tour = qobject_cast<TourViewController *>(destination))
            tour->setDelegate(this);
    } else if (identifier == kRemindMeSegue) {
        if (auto *remindMe = qobject_cast<RemindMeViewController *>(destination))
            remindMe->setDelegate(this);
    } else if (identifier == kCrosspromoSegue) {
        if (auto *crosspromo = qobject_cast<CrosspromoViewController *>(destination))
            crosspromo->setDelegate(this);
    }
}
