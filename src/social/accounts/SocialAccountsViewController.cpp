/*
 * Runs the social accounts screen: a table with a Facebook section and a Twitter section of user
 * names, a section of remembered application access answers with one switch each, and an
 * add-account form as the table footer. Account rows are read from the store each time the table
 * asks. Access answers are cached in m_accessEntries and refreshed by reload() or after a switch
 * change. Deleting a row, adding from the form and flipping a switch all write through the store
 * and then refresh; failures show in the message label under the form.
 */
#include "social/accounts/SocialAccountsViewController.h"

#include "platform/ConsoleLog.h"
#include "platform/Keychain.h"
#include "platform/ui/BarButtonItem.h"
#include "platform/ui/Button.h"
#include "platform/ui/Font.h"
#include "platform/ui/Label.h"
#include "platform/ui/NavigationBar.h"
#include "platform/ui/NavigationItem.h"
#include "platform/ui/Switch.h"
#include "platform/ui/TableView.h"
#include "platform/ui/TableViewCell.h"
#include "platform/ui/TextField.h"
#include "platform/ui/Window.h"
#include "social/login/KDSTexts.h"

namespace {
const QString kCellIdentifier = QStringLiteral("SocialAccountCell");
const QString kAccessCellIdentifier = QStringLiteral("SocialAccessCell");
// A dynamic property on each access switch that holds the key of the row it currently shows;
// cellForRow sets it, because cells are reused for other rows.
const char *const kAccessKeyProperty = "kd.social.accessKey";
constexpr int kMargin = 10;
constexpr int kFieldHeight = 32;
constexpr int kFieldGap = 6;
// Message label colors: one for problems, one for plain notes.
const QColor kProblemColor(160, 50, 50);
const QColor kNoteColor(90, 90, 100);

// What an access row says under the application's name: the network, and for Facebook the
// permissions and the audience of the posts.
QString accessDetail(const SocialAccountStore::AccessEntry &entry)
{
    QString text = socialAccountTypeDisplayName(entry.accountType);
    if (entry.accountType == SocialAccountType::Facebook) {
        // For example, permissions email and publish give "Facebook: email, publish · " followed
        // by the audience's display name.
        text += QStringLiteral(": ") + entry.options.permissions.join(QStringLiteral(", "));
        text += QStringLiteral(" \u00b7 ") + socialAudienceDisplayName(entry.options.audience);
    }
    return text;
}
}

SocialAccountsViewController::SocialAccountsViewController(std::shared_ptr<SocialAccountStore> store, QObject *parent)
    : ViewController(parent)
    , m_store(std::move(store))
{
    setTitle(KDSLocalizedString(QStringLiteral("Social Accounts")));
}

// Presents a new screen, animated, over the top-most controller and returns it. When there is no
// such controller it logs and returns null.
SocialAccountsViewController *SocialAccountsViewController::showFromTopMostScreen()
{
    ViewController *top = Window::topMostViewController();
    if (!top) {
        ConsoleLog::log(QStringLiteral("Social accounts: no screen to show the accounts over"));
        return nullptr;
    }
    auto *screen = new SocialAccountsViewController();
    top->presentViewController(screen, true);
    return screen;
}

// Dismisses the screen when it was presented. Otherwise closing is left to m_doneHandler, and
// nothing happens when neither applies.
void SocialAccountsViewController::done()
{
    if (presentingViewController())
        dismissViewControllerAnimated(true);
    else if (m_doneHandler)
        m_doneHandler();
}

// Builds the views once; later changes come through reload(), setFormType() and setMessage().
void SocialAccountsViewController::viewDidLoad()
{
    View *root = view();
    root->setBackgroundColor(QColor(236, 238, 242));
    m_navigationBar = new NavigationBar(root);
    auto *item = new NavigationItem();
    item->setParent(this);
    item->setTitle(title());
    item->setRightBarButtonItem(new BarButtonItem(BarButtonItem::SystemDone, [this] { done(); }));
    m_navigationBar->setItems(item, nullptr);

    m_tableView = new TableView(root);
    m_tableView->setBackgroundColor(QColor(236, 238, 242));
    m_tableView->registerCellFactory(kCellIdentifier, [] { return new TableViewCell(kCellIdentifier); });
    // Each access cell owns a Switch as its accessory view. The connection's context is this
    // controller, and the QPointer makes the handler do nothing once the switch is gone.
    m_tableView->registerCellFactory(kAccessCellIdentifier, [this] {
        auto *cell = new TableViewCell(kAccessCellIdentifier);
        cell->textLabel()->setFont(Font::boldSystemFont(15));
        cell->detailTextLabel()->setFont(Font::systemFont(11));
        cell->detailTextLabel()->setNumberOfLines(2);
        auto *toggle = new Switch();
        toggle->resize(Switch::kWidth, Switch::kHeight);
        cell->setAccessoryView(toggle);
        QPointer<Switch> guarded = toggle;
        connect(toggle, &Switch::valueChanged, this, [this, guarded] {
            if (!guarded)
                return;
            // The key is read when the switch is toggled, not captured, because the cell may since
            // show another row.
            const QString key = guarded->property(kAccessKeyProperty).toString();
            // On failure the switch is turned back, so it keeps showing the stored answer.
            if (!m_store->setAccess(key, guarded->isOn())) {
                guarded->setOn(!guarded->isOn());
                setMessage(KDSLocalizedString(QStringLiteral("The change could not be stored.")), true);
                return;
            }
            // Only the cache is refreshed. The table is not reloaded, since the switch already
            // shows the new state.
            m_accessEntries = m_store->accessEntries();
        });
        return cell;
    });
    m_tableView->setDataSource(this);
    m_tableView->setDelegate(this);

    m_formView = new View();
    m_formTitle = new Label(m_formView);
    m_formTitle->setText(KDSLocalizedString(QStringLiteral("Add an account")));
    m_formTitle->setFont(Font::boldSystemFont(15));
    m_facebookButton = new Button(m_formView, Button::RoundedRect);
    m_facebookButton->setTitle(QStringLiteral("Facebook"));
    m_facebookButton->addAction([this] { setFormType(SocialAccountType::Facebook); });
    m_twitterButton = new Button(m_formView, Button::RoundedRect);
    m_twitterButton->setTitle(QStringLiteral("Twitter"));
    m_twitterButton->addAction([this] { setFormType(SocialAccountType::Twitter); });
    // The selected title color marks the network the form is set to.
    for (Button *button : {m_facebookButton, m_twitterButton}) {
        button->setTitleColor(QColor(150, 150, 158), Button::Normal);
        button->setTitleColor(QColor(40, 80, 170), Button::Selected);
    }

    // Makes one rounded text field in the form; secure fields hide what is typed.
    const auto field = [this](const QString &placeholder, bool secure) {
        auto *text = new TextField(m_formView);
        text->setPlaceholder(KDSLocalizedString(placeholder));
        text->setSecureTextEntry(secure);
        text->setBorderStyle(TextField::BorderStyleRoundedRect);
        text->setFont(Font::systemFont(15));
        return text;
    };
    m_usernameField = field(QStringLiteral("User name"), false);
    m_tokenField = field(QStringLiteral("Access token"), true);
    m_secretField = field(QStringLiteral("Token secret"), true);
    m_consumerKeyField = field(QStringLiteral("Consumer key"), false);
    m_consumerSecretField = field(QStringLiteral("Consumer secret"), true);
    m_addButton = new Button(m_formView, Button::RoundedRect);
    m_addButton->setTitle(KDSLocalizedString(QStringLiteral("Add Account")));
    m_addButton->addAction([this] { addAccountFromForm(); });
    m_messageLabel = new Label(m_formView);
    m_messageLabel->setFont(Font::systemFont(12));
    m_messageLabel->setTextColor(kProblemColor);
    m_messageLabel->setNumberOfLines(0);
    // The form is the table's footer, so it scrolls below the three sections.
    m_tableView->setTableFooterView(m_formView);
    // Applies the type that may have been set before the view existed, showing or hiding the
    // Twitter fields and laying out the form; reload() then fills the table.
    setFormType(m_formType);
    reload();
}

QList<TextField *> SocialAccountsViewController::formFields() const
{
    return {m_usernameField, m_tokenField, m_secretField, m_consumerKeyField, m_consumerSecretField};
}

// Returns early until viewDidLoad has created the bar. The table fills the space under the bar,
// with its height clamped at zero.
void SocialAccountsViewController::viewDidLayoutSubviews()
{
    if (!m_navigationBar)
        return;
    const QRect bounds = view()->bounds();
    m_navigationBar->setFrame(QRect(0, 0, bounds.width(), NavigationBar::kHeight));
    m_tableView->setFrame(QRect(0, NavigationBar::kHeight, bounds.width(), std::max(0, bounds.height() - NavigationBar::kHeight)));
    layoutForm();
}

// Stacks the form's views top to bottom and sizes the footer to fit. For a 320-wide table the
// inner width is 300, the title sits at 12, the network buttons at 40 are 146 wide each, and
// fields start at 80, one every 38. Facebook shows two fields, so the add button sits at 156 and,
// with no message, the form is 206 high. Twitter shows five fields, which puts the button at 270
// and makes the form 320 high.
void SocialAccountsViewController::layoutForm()
{
    if (!m_formView || !m_tableView)
        return;
    const int formWidth = m_tableView->width();
    const int width = std::max(0, formWidth - 2 * kMargin);
    int y = 12;
    m_formTitle->setFrame(QRect(kMargin, y, width, 22));
    y += 22 + 6;
    m_facebookButton->setFrame(QRect(kMargin, y, width / 2 - 4, kFieldHeight));
    m_twitterButton->setFrame(QRect(kMargin + width / 2 + 4, y, width / 2 - 4, kFieldHeight));
    y += kFieldHeight + 8;
    for (TextField *field : formFields()) {
        // Hidden Twitter-only fields take no space.
        if (field->isHidden())
            continue;
        field->setFrame(QRect(kMargin, y, width, kFieldHeight));
        y += kFieldHeight + kFieldGap;
    }
    m_addButton->setFrame(QRect(kMargin, y, width, kFieldHeight));
    y += kFieldHeight + 6;
    // An empty message takes no height; otherwise the label is measured at the form width.
    const int messageHeight = m_messageLabel->text().isEmpty() ? 0 : m_messageLabel->sizeThatFits(QSize(width, 200)).height();
    m_messageLabel->setFrame(QRect(kMargin, y, width, messageHeight));
    y += messageHeight + 12;
    // Happens only when the size changed, so a layout that gives the same size does not reload the
    // table again.
    if (m_formView->size() != QSize(formWidth, y)) {
        m_formView->resize(formWidth, y);
        m_tableView->reloadData(); // the table places its footer below the rows, at its height
    }
}

// The type is kept even before the view is loaded, and viewDidLoad applies it. Facebook needs only
// the user name and the token, so the three Twitter-only fields are hidden for it.
void SocialAccountsViewController::setFormType(SocialAccountType type)
{
    m_formType = type;
    if (!m_facebookButton)
        return;
    const bool twitter = type == SocialAccountType::Twitter;
    m_facebookButton->setSelected(!twitter);
    m_twitterButton->setSelected(twitter);
    for (TextField *field : {m_secretField, m_consumerKeyField, m_consumerSecretField})
        field->setHidden(!twitter);
    layoutForm();
}

// Also lays out the form again, since the message height changes the footer height.
void SocialAccountsViewController::setMessage(const QString &text, bool problem)
{
    m_messageLabel->setTextColor(problem ? kProblemColor : kNoteColor);
    m_messageLabel->setText(text);
    layoutForm();
}

// Returns whether an account was added. Input is trimmed. Facebook needs a user name and a token;
// Twitter also needs the token secret and the consumer key and secret. Fields are cleared only on
// success, so a failed attempt keeps what was typed.
bool SocialAccountsViewController::addAccountFromForm()
{
    const bool twitter = m_formType == SocialAccountType::Twitter;
    const QString username = m_usernameField->text().trimmed();
    SocialCredential credential{m_tokenField->text().trimmed()};
    if (twitter) {
        credential.oauthTokenSecret = m_secretField->text().trimmed();
        credential.consumerKey = m_consumerKeyField->text().trimmed();
        credential.consumerSecret = m_consumerSecretField->text().trimmed();
    }
    const bool complete = !username.isEmpty() && !credential.oauthToken.isEmpty()
        && (!twitter || (!credential.oauthTokenSecret.isEmpty() && !credential.consumerKey.isEmpty() && !credential.consumerSecret.isEmpty()));
    if (!complete) {
        setMessage(KDSLocalizedString(QStringLiteral("Fill in every field.")), true);
        return false;
    }
    if (!m_store->addAccount(m_formType, username, credential).isValid()) {
        setMessage(KDSLocalizedString(QStringLiteral("The account could not be stored.")), true);
        return false;
    }
    // On success the message is cleared, or replaced by a plain note when the keychain does not
    // persist.
    for (TextField *field : formFields())
        field->setText(QString());
    // Without a secret service the credentials are in this process's memory alone.
    setMessage(Keychain::shared().isPersistent()
                   ? QString()
                   : KDSLocalizedString(QStringLiteral("No secret service runs: the account's token is kept only until the application ends.")),
               false);
    reload();
    return true;
}

// Refreshes the cached access answers, and the table once it exists; account rows are read from
// the store again as the table asks for them.
void SocialAccountsViewController::reload()
{
    m_accessEntries = m_store->accessEntries();
    if (m_tableView)
        m_tableView->reloadData();
}

// Any section other than Facebook reads Twitter accounts; callers handle the access section before
// calling this.
QList<SocialAccount> SocialAccountsViewController::accountsOfSection(int section) const
{
    return m_store->accountsWithAccountType(section == SectionFacebook ? SocialAccountType::Facebook : SocialAccountType::Twitter);
}

// The three sections are Facebook, Twitter and access; the access header disappears when no
// answers are remembered.
int SocialAccountsViewController::numberOfSectionsInTableView(TableView *)
{
    return 3;
}

int SocialAccountsViewController::tableViewNumberOfRowsInSection(TableView *, int section)
{
    if (section == SectionAccess)
        return int(m_accessEntries.size());
    return int(accountsOfSection(section).size());
}

// value() gives a default entry or account for a row out of range, so a row past a changed list
// shows empty instead of failing.
TableViewCell *SocialAccountsViewController::tableViewCellForRowAtIndexPath(TableView *tableView, const IndexPath &indexPath)
{
    if (indexPath.section == SectionAccess) {
        TableViewCell *cell = tableView->dequeueReusableCellWithIdentifier(kAccessCellIdentifier);
        const SocialAccountStore::AccessEntry entry = m_accessEntries.value(indexPath.row);
        cell->textLabel()->setText(entry.applicationName);
        cell->detailTextLabel()->setText(accessDetail(entry));
        cell->setSelectionStyle(TableViewCell::SelectionStyleNone);
        // Each access cell's switch gets this row's key and answer; both are overwritten whenever
        // the cell is reused.
        if (auto *toggle = qobject_cast<Switch *>(cell->accessoryView())) {
            toggle->setProperty(kAccessKeyProperty, entry.key);
            toggle->setOn(entry.granted);
        }
        return cell;
    }
    TableViewCell *cell = tableView->dequeueReusableCellWithIdentifier(kCellIdentifier);
    cell->textLabel()->setText(accountsOfSection(indexPath.section).value(indexPath.row).username());
    cell->setSelectionStyle(TableViewCell::SelectionStyleNone);
    return cell;
}

QString SocialAccountsViewController::tableViewTitleForHeaderInSection(TableView *, int section)
{
    switch (section) {
    case SectionFacebook:
        return QStringLiteral("Facebook");
    case SectionTwitter:
        return QStringLiteral("Twitter");
    default:
        break;
    }
    // The access section has no header while no answers are remembered.
    return m_accessEntries.isEmpty() ? QString() : KDSLocalizedString(QStringLiteral("Access of Applications"));
}

// Only account rows can be deleted; answers are changed with their switch.
bool SocialAccountsViewController::tableViewCanEditRowAtIndexPath(TableView *, const IndexPath &indexPath)
{
    return indexPath.section != SectionAccess;
}

// The section's accounts are read again and the row is bounds-checked before removal, since the
// store may have changed after the row was drawn. The table reloads whether or not the removal
// worked.
void SocialAccountsViewController::tableViewCommitEditingStyle(TableView *, EditingStyle style, const IndexPath &indexPath)
{
    if (style != EditingStyle::Delete || indexPath.section == SectionAccess)
        return;
    const QList<SocialAccount> accounts = accountsOfSection(indexPath.section);
    if (indexPath.row < accounts.size())
        m_store->removeAccount(accounts.at(indexPath.row));
    reload();
}

// Access rows get a fixed height for their two-line detail; other rows keep the delegate's
// default.
int SocialAccountsViewController::tableViewHeightForRowAtIndexPath(TableView *tableView, const IndexPath &indexPath)
{
    return indexPath.section == SectionAccess ? kAccessRowHeight : TableViewDelegate::tableViewHeightForRowAtIndexPath(tableView, indexPath);
}
