/*
 * Runs a modal picker that loads the user's Facebook friends, lets the user choose invitees and
 * hands the choice to the invite dialog. `create` builds it from the "Invite" storyboard and
 * stores the texts and token. `viewDidLoad` builds the views and starts `requestFriends`. That
 * request's reply is parsed off the main thread and passed to `showFriends`, which preselects up
 * to `kMaximumRecipients` rows. `toggle` is the one place that edits `m_recipients`, keeps the
 * visible checkmark in step and relabels the selection button. Continue either opens the dialog or
 * first trims the choice. The dialog's delegate calls decide whether the picker closes.
 */
#include "social/invite/KDSInviteFriendsPickerViewController.h"

#include "common/KDURLImageLoader.h"
#include "common/ZTKActivityIndicator.h"
#include "platform/Format.h"
#include "platform/LifetimeGuard.h"
#include "platform/MainQueue.h"
#include "platform/ui/AlertPresenter.h"
#include "platform/ui/Button.h"
#include "platform/ui/Font.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/Label.h"
#include "platform/ui/NavigationBar.h"
#include "platform/ui/NavigationItem.h"
#include "platform/ui/Storyboard.h"
#include "platform/ui/TableView.h"
#include "social/invite/KDSInviteDialogViewController.h"
#include "social/invite/KDSInviteFriendsPickerCell.h"
#include "social/invite/KDSInviteUtility.h"
#include "social/login/KDSAccount.h"
#include "social/login/KDSLogin.h"
#include "social/login/KDSTexts.h"
#include "social/request/SocialNetworkSettings.h"
#include "social/request/SocialRequest.h"

const QString KDSInviteFriendsPickerViewController::kStoryboardName = QStringLiteral("Invite");
const QString KDSInviteFriendsPickerViewController::kFields = QStringLiteral("id,name,first_name,last_name,picture,devices");

namespace {
const QString kPickerScene = QStringLiteral("KDSInviteFriendsPickerViewController");
const QString kDialogScene = QStringLiteral("KDSInviteDialogViewController");
const QColor kBackgroundColor = QColor::fromRgbF(0.863, 0.878, 0.902);
constexpr int kRowHeight = 52;
constexpr int kSideMargin = 10;
}

void KDSInviteFriendsPickerViewController::registerStoryboard()
{
    // Registration installs a builder for both scenes; the picker is the initial scene, so
    // `instantiateInitialViewController` in `create` yields a picker.
    Storyboard::registerStoryboard(kStoryboardName, [](Storyboard &storyboard) {
        storyboard.addScene(kPickerScene, [](Storyboard &) { return new KDSInviteFriendsPickerViewController(); });
        storyboard.addScene(kDialogScene, [](Storyboard &) { return new KDSInviteDialogViewController(); });
        storyboard.setInitialScene(kPickerScene);
    });
}

KDSInviteFriendsPickerViewController *KDSInviteFriendsPickerViewController::create(const QString &title, const QString &message,
                                                                                   const QString &hint, const QString &skipDialogTitle,
                                                                                   const QString &skipDialogMessage,
                                                                                   const std::shared_ptr<KDSAccount> &account)
{
    registerStoryboard();
    const std::shared_ptr<Storyboard> storyboard = Storyboard::storyboardWithName(kStoryboardName);
    // A missing storyboard or a scene of another class gives null, and the caller gets null with
    // nothing set.
    auto *picker = storyboard ? qobject_cast<KDSInviteFriendsPickerViewController *>(storyboard->instantiateInitialViewController()) : nullptr;
    if (!picker)
        return nullptr;
    picker->setTitle(title);
    picker->m_message = message;
    picker->m_hint = hint;
    picker->m_skipDialogTitle = skipDialogTitle;
    picker->m_skipDialogMessage = skipDialogMessage;
    // Without an account the token stays empty. `dialogParameters` then leaves access_token out of
    // the dialog.
    picker->m_accessToken = account ? account->oauthToken() : QString();
    return picker;
}

KDSInviteFriendsPickerViewController::KDSInviteFriendsPickerViewController(QObject *parent)
    : ViewController(parent)
    , m_imageLoader(KDURLImageLoader::withRelativeCachePath(QStringLiteral("FriendPictures")))
{
}

KDSInviteFriendsPickerViewController::~KDSInviteFriendsPickerViewController() = default;

void KDSInviteFriendsPickerViewController::viewDidLoad()
{
    View *root = view();
    root->setBackgroundColor(kBackgroundColor);

    m_navigationBar = new NavigationBar(root);
    m_navigationItem = new NavigationItem();
    // The item is parented to the picker so that Qt deletes it with the picker; the bar itself is
    // a child of the root view.
    m_navigationItem->setParent(this);
    m_navigationItem->setTitle(KDSLocalizedString(QStringLiteral("Facebook Invite")));
    m_skipButton = new Button(nullptr, Button::RoundedRect);
    m_skipButton->setTitle(KDSLocalizedString(QStringLiteral("Skip")));
    m_skipButton->setFont(Font::boldSystemFont(12));
    m_skipButton->setContentEdgeInsets(QMargins(6, 0, 6, 0));
    m_skipButton->addAction([this] { skipButtonPressed(); });
    m_inviteButton = new Button(nullptr, Button::Custom);
    m_inviteButton->setBackgroundImage(Image::named(QStringLiteral("socialResources.bundle/navbar_btn_green.png"))
                                           .resizableImageWithCapInsets(QMarginsF(10, 10, 10, 10)));
    m_inviteButton->setTitle(KDSLocalizedString(QStringLiteral("Continue")));
    m_inviteButton->setTitleColor(Qt::white);
    m_inviteButton->setFont(Font::boldSystemFont(12));
    m_inviteButton->setContentEdgeInsets(QMargins(8, 0, 8, 0));
    m_inviteButton->addAction([this] { continueButtonPressed(); });
    m_navigationItem->setLeftBarButtonItem(new BarButtonItem(m_skipButton));
    m_navigationItem->setRightBarButtonItem(new BarButtonItem(m_inviteButton));
    // The skip button is on the left and Continue is on the right, each wrapped in a bar button
    // item.
    m_navigationBar->setItems(m_navigationItem, nullptr);

    m_hintLabel = new Label(root);
    // Zero lines lets the hint wrap to as many lines as it needs; `viewDidLayoutSubviews` sizes
    // its height.
    m_hintLabel->setNumberOfLines(0);
    m_hintLabel->setFont(Font::systemFont(14));
    m_hintLabel->setTextColor(QColor(60, 66, 80));
    m_hintLabel->setTextAlignment(Qt::AlignHCenter);
    m_hintLabel->setText(m_hint);

    m_selectionButton = new Button(root, Button::RoundedRect);
    m_selectionButton->setFont(Font::boldSystemFont(14));
    m_selectionButton->addAction([this] { selectionButtonPressed(); });

    m_tableView = new TableView(root);
    m_tableView->setBackgroundColor(Qt::transparent);
    m_tableView->setRowHeight(kRowHeight);
    m_tableView->registerCellFactory(KDSInviteFriendsPickerCell::kReuseIdentifier, [] { return new KDSInviteFriendsPickerCell(); });
    m_tableView->setDataSource(this);
    m_tableView->setDelegate(this);

    // The choice starts empty, so the first `updateSelectionButton` shows "Select all" until
    // `showFriends` preselects rows.
    m_recipients.clear();
    // With no Facebook default options, or no app id among them, `m_appId` is empty and is later
    // left out of the dialog parameters.
    m_appId = KDSLogin::defaultOptionsForSocialCommunityWithType(KDSSocialCommunityTypeFacebook)
                  .value_or(QVariantMap())
                  .value(KDSLoginOptionFacebookAppIdKey)
                  .toString();
    updateSelectionButton();
    requestFriends();
}

void KDSInviteFriendsPickerViewController::viewDidLayoutSubviews()
{
    // Layout can run before `viewDidLoad` has made the subviews; the bar is the marker that they
    // exist.
    if (!m_navigationBar)
        return;
    const QRect bounds = view()->bounds();
    m_navigationBar->setFrame(QRect(0, 0, bounds.width(), NavigationBar::kHeight));
    const int textWidth = bounds.width() - 2 * kSideMargin;
    // An empty hint gets zero height. Otherwise its wrapped height is capped by the 200-pixel
    // fitting box.
    const int hintHeight = m_hint.isEmpty() ? 0 : m_hintLabel->sizeThatFits(QSize(textWidth, 200)).height();
    m_hintLabel->setFrame(QRect(kSideMargin, NavigationBar::kHeight + 8, textWidth, hintHeight));
    // `QRect::bottom()` is top + height − 1, so +1 gives the hint's lower edge. With an empty hint
    // and bar height H, the hint is at H+8 with height 0, the selection button is at H+16 and the
    // table starts at H+56.
    const int selectionTop = m_hintLabel->frame().bottom() + 1 + 8;
    m_selectionButton->setFrame(QRect(kSideMargin, selectionTop, textWidth, 32));
    const int tableTop = selectionTop + 32 + 8;
    m_tableView->setFrame(QRect(0, tableTop, bounds.width(), bounds.height() - tableTop));
}

void KDSInviteFriendsPickerViewController::viewWillDisappear(bool animated)
{
    ViewController::viewWillDisappear(animated);
    // The activity indicator is shared, so a loading message or error still showing is hidden when
    // the picker leaves the screen.
    if (QPointer<ZTKActivityIndicator> hud = ZTKActivityIndicator::currentIndicator())
        hud->hide();
}

void KDSInviteFriendsPickerViewController::requestFriends()
{
    ZTKActivityIndicator::currentIndicator()->displayActivity(KDSLocalizedString(QStringLiteral("Loading Friends...")));
    const SocialRequest request(SocialAccountType::Facebook, SocialRequest::Method::GET,
                                SocialNetworkSettings::urlByAppendingPath(SocialNetworkSettings::graphBaseURL(), KDSFacebookGraphFriendsUrl),
                                {{KDSFacebookAccessTokenKey, m_accessToken}, {KDSFacebookFieldsKey, kFields}});
    m_friendRequestInFlight = true;
    // Runs on the main queue: on failure the HUD turns into an error and the list stays empty; on
    // success the HUD hides and a parsed list is shown in order.
    const auto onMain = [this](std::optional<QList<KDSFacebookFriend>> friends, bool failed) {
        m_friendRequestInFlight = false;
        if (failed) {
            ZTKActivityIndicator::currentIndicator()->displayError(KDSLocalizedString(QStringLiteral("Loading Friends Failed")));
            return;
        }
        ZTKActivityIndicator::currentIndicator()->hide();
        if (friends)
            showFriends(KDSFacebookFriend::orderFacebookFriends(*friends));
    };
    // `bindToLifetime` ties the main-queue call to the picker's lifetime, so the request's thread
    // never touches the picker directly.
    request.performRequestWithHandler([done = bindToLifetime(this, onMain)](const SocialRequest::Response &response) mutable {
        // Parsed here, on the request's thread; only the result goes to the main queue.
        const bool failed = response.error.has_value() || response.statusCode < 200 || response.statusCode > 299;
        const std::optional<QList<KDSFacebookFriend>> friends = failed ? std::nullopt : KDSFacebookFriend::friendsOfGraphReply(response.data);
        MainQueue::async([done, friends, failed]() mutable { done(friends, failed); });
    });
}

void KDSInviteFriendsPickerViewController::showFriends(const QList<KDSFacebookFriend> &friends)
{
    m_friends = friends;
    m_tableView->reloadData();
    // Preselects the first rows in display order. With 40 friends rows 0–24 are chosen; with 10,
    // all ten are.
    for (int row = 0; row < std::min<int>(kMaximumRecipients, int(m_friends.size())); ++row)
        toggle(row);
}

bool KDSInviteFriendsPickerViewController::isChosen(const KDSFacebookFriend &person) const
{
    // Membership uses `KDSFacebookFriend` equality, so the same person is found even if a
    // different copy is held.
    return m_recipients.contains(person);
}

int KDSInviteFriendsPickerViewController::tableViewNumberOfRowsInSection(TableView *, int)
{
    return int(m_friends.size());
}

TableViewCell *KDSInviteFriendsPickerViewController::tableViewCellForRowAtIndexPath(TableView *tableView, const IndexPath &indexPath)
{
    auto *cell = static_cast<KDSInviteFriendsPickerCell *>(tableView->dequeueReusableCellWithIdentifier(KDSInviteFriendsPickerCell::kReuseIdentifier));
    const KDSFacebookFriend &person = m_friends.at(indexPath.row);
    cell->setName(person.name(), person.firstName());
    cell->setChecked(isChosen(person));
    // A reused cell is reset to the placeholder first, so the previous friend's picture never
    // stays on it.
    cell->pictureView()->setImage(Image::named(KDSInviteFriendsPickerCell::kPlaceholderImageName));
    // The object name tags the cell with the friend it shows; the picture callback compares this
    // tag to detect reuse.
    cell->setObjectName(person.identifier());
    // Silhouette pictures and friends without a picture URL keep the placeholder.
    if (!person.picture().isSilhouette() && !person.picture().profileUrl().isEmpty()) {
        // The loader fetches http and https only; a picture that arrives for a reused cell is dropped.
        const QString identifier = person.identifier();
        m_imageLoader->loadImageWithURLString(person.picture().profileUrl(), bindToLifetime(cell, [cell, identifier](const QImage &image) {
                                                  if (!image.isNull() && cell->objectName() == identifier)
                                                      cell->pictureView()->setImage(Image(QPixmap::fromImage(image)));
                                              }));
    }
    return cell;
}

void KDSInviteFriendsPickerViewController::tableViewDidSelectRowAtIndexPath(TableView *tableView, const IndexPath &indexPath)
{
    toggle(indexPath.row);
    tableView->deselectRowAtIndexPath(indexPath, true);
}

void KDSInviteFriendsPickerViewController::toggle(int row)
{
    // Rows outside the list are ignored, which lets `showFriends` and `selectionButtonPressed`
    // call this freely.
    if (row < 0 || row >= m_friends.size())
        return;
    const KDSFacebookFriend &person = m_friends.at(row);
    // Chosen friends are appended in tap order. That order decides which 25 survive when
    // `continueButtonPressed` trims the choice.
    if (isChosen(person))
        m_recipients.removeAll(person);
    else
        m_recipients.append(person);
    // Only a cell the table currently has is updated; any other picks up its checkmark from
    // `isChosen` when it is next built.
    if (auto *cell = static_cast<KDSInviteFriendsPickerCell *>(m_tableView->cellForRowAtIndexPath(IndexPath::forRow(row, 0))))
        cell->setChecked(isChosen(person));
    updateSelectionButton();
}

void KDSInviteFriendsPickerViewController::updateSelectionButton()
{
    // The label names the next action: "Unselect all" as soon as anyone is chosen, and "Select
    // all" only when no one is.
    m_selectionButton->setTitle(KDSLocalizedString(m_recipients.isEmpty() ? QStringLiteral("Select all") : QStringLiteral("Unselect all")));
}

void KDSInviteFriendsPickerViewController::selectionButtonPressed()
{
    // If anyone is chosen, every chosen row is toggled off. Otherwise every row is toggled on,
    // which can choose more than `kMaximumRecipients`.
    const bool anyoneChosen = !m_recipients.isEmpty();
    for (int row = 0; row < m_friends.size(); ++row) {
        if (isChosen(m_friends.at(row)) == anyoneChosen)
            toggle(row);
    }
}

void KDSInviteFriendsPickerViewController::continueButtonPressed()
{
    // With nothing chosen, Continue does nothing.
    if (m_recipients.isEmpty())
        return;
    if (m_recipients.size() <= kMaximumRecipients) {
        openDialog();
        return;
    }
    // Keeps the first 25 friends in the order they were chosen. For example, 30 chosen leaves the
    // first 25 picked, and the table reload clears the other checkmarks.
    m_recipients = m_recipients.mid(0, kMaximumRecipients);
    m_tableView->reloadData();
    updateSelectionButton();
    const QString text = Format::formatOr(
        KDSLocalizedString(QStringLiteral("A maximum of %d friends can be invited at a time. Your selection was shortened to %d friends.")),
        {kMaximumRecipients, kMaximumRecipients}, QString());
    AlertPresenter::present(Alert::alert(KDSLocalizedString(QStringLiteral("Invitation Limit")), text,
                                         KDSLocalizedString(QStringLiteral("Cancel")), {KDSLocalizedString(QStringLiteral("Invite"))},
                                         bindToLifetime(this, [this](int index) {
                                             // Button 1 is "Invite". Calling Continue again now
                                             // finds 25 or fewer and opens the dialog; "Cancel"
                                             // leaves the trimmed choice in place.
                                             if (index == 1)
                                                 continueButtonPressed();
                                         })),
                            view()->window());
}

void KDSInviteFriendsPickerViewController::skipButtonPressed()
{
    AlertPresenter::present(Alert::alert(m_skipDialogTitle, m_skipDialogMessage, KDSLocalizedString(QStringLiteral("Skip")),
                                         {KDSLocalizedString(QStringLiteral("Continue"))}, bindToLifetime(this, [this](int index) {
                                             // Index 0 is the "Skip" button and closes the picker;
                                             // "Continue" keeps it open.
                                             if (index == 0)
                                                 dismissViewControllerAnimated(true);
                                         })),
                            view()->window());
}

QVariantMap KDSInviteFriendsPickerViewController::dialogParameters() const
{
    QVariantMap parameters;
    const auto add = [&](const QString &key, const QString &value) {
        // Empty texts are omitted, so an absent app id, message, title or token never reaches the
        // dialog as an empty value.
        if (!value.isEmpty())
            parameters.insert(key, value);
    };
    add(KDSFacebookAppIdKey, m_appId);
    add(KDSFacebookMessageKey, m_message);
    add(KDSFacebookTitleKey, title());
    add(KDSFacebookAccessTokenKey, m_accessToken);
    QStringList recipients;
    for (const KDSFacebookFriend &person : m_recipients)
        recipients << person.identifier();
    if (!recipients.isEmpty())
        parameters.insert(KDSFacebookRecipientsKey, recipients);
    return parameters;
}

void KDSInviteFriendsPickerViewController::openDialog()
{
    std::shared_ptr<Storyboard> made;
    Storyboard *board = storyboard();
    // A picker made without its storyboard registers one and fetches it here. `made` keeps that
    // storyboard alive while the dialog is instantiated.
    if (!board) {
        registerStoryboard();
        made = Storyboard::storyboardWithName(kStoryboardName);
        board = made.get();
    }
    auto *dialog = qobject_cast<KDSInviteDialogViewController *>(board->instantiateViewControllerWithIdentifier(kDialogScene));
    if (!dialog)
        return;
    dialog->setParameters(dialogParameters());
    // The picker acts as the dialog's delegate, so the three `inviteDialog…` calls below end the
    // dialog's life.
    dialog->setDelegate(this);
    presentViewController(dialog, true);
}

void KDSInviteFriendsPickerViewController::inviteDialogDidFinish(KDSInviteDialogViewController *)
{
    // First the dialog closes without animation. Its completion then closes the picker itself,
    // bound to the picker's lifetime.
    dismissViewControllerAnimated(false, bindToLifetime(this, [this] { dismissViewControllerAnimated(true); }));
}

void KDSInviteFriendsPickerViewController::inviteDialogDidCancel(KDSInviteDialogViewController *)
{
    // Only the dialog is dismissed, which brings the user back to the picker with the choice
    // unchanged.
    dismissViewControllerAnimated(true);
}

void KDSInviteFriendsPickerViewController::inviteDialogDidFail(KDSInviteDialogViewController *)
{
    dismissViewControllerAnimated(true);
    // The alert is shown on the picker's window after the dialog is dismissed, and the picker
    // stays open.
    AlertPresenter::present(Alert::alert(KDSLocalizedString(QStringLiteral("Facebook Invite")),
                                         KDSLocalizedString(QStringLiteral("Loading Facebook invite failed. Check your internet connection or try again later.")),
                                         KDSLocalizedString(QStringLiteral("Okay"))),
                            view()->window());
}
