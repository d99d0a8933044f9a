#include "social/accounts/SocialAccountsViewController.h"

#include "platform/ui/Button.h"
#include "platform/ui/Font.h"
#include "platform/ui/Label.h"
#include "platform/ui/NavigationBar.h"
#include "platform/ui/NavigationItem.h"
#include "platform/ui/TableView.h"
#include "platform/ui/TableViewCell.h"
#include "platform/ui/TextField.h"
#include "social/login/KDSTexts.h"

namespace {
const QString kCellIdentifier = QStringLiteral("SocialAccountCell");
constexpr int kMargin = 10;
constexpr int kFieldHeight = 32;
}

SocialAccountsViewController::SocialAccountsViewController(std::shared_ptr<SocialAccountStore> store, QObject *parent)
    : ViewController(parent)
    , m_store(std::move(store))
{
    setTitle(KDSLocalizedString(QStringLiteral("Social Accounts")));
}

void SocialAccountsViewController::viewDidLoad()
{
    View *root = view();
    root->setBackgroundColor(QColor(236, 238, 242));
    m_navigationBar = new NavigationBar(root);
    auto *item = new NavigationItem();
    item->setParent(this);
    item->setTitle(title());
    item->setRightBarButtonItem(new BarButtonItem(BarButtonItem::SystemDone, [this] {
        if (presentingViewController())
            dismissViewControllerAnimated(true);
    }));
    m_navigationBar->setItems(item, nullptr);

    m_tableView = new TableView(root);
    m_tableView->setBackgroundColor(Qt::white);
    m_tableView->registerCellFactory(kCellIdentifier, [] { return new TableViewCell(kCellIdentifier); });
    m_tableView->setDataSource(this);
    m_tableView->setDelegate(this);

    m_formTitle = new Label(root);
    m_formTitle->setText(KDSLocalizedString(QStringLiteral("Add an account")));
    m_formTitle->setFont(Font::boldSystemFont(15));
    m_facebookButton = new Button(root, Button::RoundedRect);
    m_facebookButton->setTitle(QStringLiteral("Facebook"));
    m_facebookButton->addAction([this] { setFormType(SocialAccountType::Facebook); });
    m_twitterButton = new Button(root, Button::RoundedRect);
    m_twitterButton->setTitle(QStringLiteral("Twitter"));
    m_twitterButton->addAction([this] { setFormType(SocialAccountType::Twitter); });

    m_usernameField = new TextField(root);
    m_usernameField->setPlaceholder(KDSLocalizedString(QStringLiteral("User name")));
    m_tokenField = new TextField(root);
    m_tokenField->setPlaceholder(KDSLocalizedString(QStringLiteral("Access token")));
    m_tokenField->setSecureTextEntry(true);
    m_secretField = new TextField(root);
    m_secretField->setPlaceholder(KDSLocalizedString(QStringLiteral("Token secret")));
    m_secretField->setSecureTextEntry(true);
    for (TextField *field : {m_usernameField, m_tokenField, m_secretField}) {
        field->setBorderStyle(TextField::BorderStyleRoundedRect);
        field->setFont(Font::systemFont(15));
    }
    m_addButton = new Button(root, Button::RoundedRect);
    m_addButton->setTitle(KDSLocalizedString(QStringLiteral("Add Account")));
    m_addButton->addAction([this] { addAccountFromForm(); });
    m_messageLabel = new Label(root);
    m_messageLabel->setFont(Font::systemFont(12));
    m_messageLabel->setTextColor(QColor(160, 50, 50));
    m_messageLabel->setNumberOfLines(0);
    for (Button *button : {m_facebookButton, m_twitterButton}) {
        button->setTitleColor(QColor(150, 150, 158), Button::Normal);
        button->setTitleColor(QColor(40, 80, 170), Button::Selected);
    }
    setFormType(m_formType);
}

void SocialAccountsViewController::viewDidLayoutSubviews()
{
    if (!m_navigationBar)
        return;
    const QRect bounds = view()->bounds();
    const int width = bounds.width() - 2 * kMargin;
    m_navigationBar->setFrame(QRect(0, 0, bounds.width(), NavigationBar::kHeight));
    // The form sits at the bottom; the list takes what is left above it.
    const bool twitter = m_formType == SocialAccountType::Twitter;
    const int formHeight = 24 + 8 + kFieldHeight + 8 + (kFieldHeight + 6) * (twitter ? 3 : 2) + kFieldHeight + 4 + 30;
    int y = bounds.height() - formHeight;
    m_tableView->setFrame(QRect(0, NavigationBar::kHeight, bounds.width(), std::max(0, y - NavigationBar::kHeight - 8)));
    m_formTitle->setFrame(QRect(kMargin, y, width, 24));
    y += 24 + 8;
    m_facebookButton->setFrame(QRect(kMargin, y, width / 2 - 4, kFieldHeight));
    m_twitterButton->setFrame(QRect(kMargin + width / 2 + 4, y, width / 2 - 4, kFieldHeight));
    y += kFieldHeight + 8;
    for (TextField *field : {m_usernameField, m_tokenField, m_secretField}) {
        if (field->isHidden())
            continue;
        field->setFrame(QRect(kMargin, y, width, kFieldHeight));
        y += kFieldHeight + 6;
    }
    m_addButton->setFrame(QRect(kMargin, y, width, kFieldHeight));
    m_messageLabel->setFrame(QRect(kMargin, y + kFieldHeight + 4, width, 30));
}

void SocialAccountsViewController::setFormType(SocialAccountType type)
{
    m_formType = type;
    if (!m_facebookButton)
        return;
    m_facebookButton->setSelected(type == SocialAccountType::Facebook);
    m_twitterButton->setSelected(type == SocialAccountType::Twitter);
    m_secretField->setHidden(type != SocialAccountType::Twitter);
    view()->layoutIfNeeded();
    viewDidLayoutSubviews();
}

bool SocialAccountsViewController::addAccountFromForm()
{
    const QString username = m_usernameField->text().trimmed();
    const SocialCredential credential{m_tokenField->text().trimmed(),
                                      m_formType == SocialAccountType::Twitter ? m_secretField->text().trimmed() : QString()};
    if (username.isEmpty() || credential.oauthToken.isEmpty() || (m_formType == SocialAccountType::Twitter && credential.oauthTokenSecret.isEmpty())) {
        m_messageLabel->setText(KDSLocalizedString(QStringLiteral("Fill in every field.")));
        return false;
    }
    if (!m_store->addAccount(m_formType, username, credential).isValid()) {
        m_messageLabel->setText(KDSLocalizedString(QStringLiteral("The account could not be stored.")));
        return false;
    }
    m_messageLabel->setText(QString());
    for (TextField *field : {m_usernameField, m_tokenField, m_secretField})
        field->setText(QString());
    reload();
    return true;
}

void SocialAccountsViewController::reload()
{
    if (m_tableView)
        m_tableView->reloadData();
}

QList<SocialAccount> SocialAccountsViewController::accountsOfSection(int section) const
{
    return m_store->accountsWithAccountType(section == 0 ? SocialAccountType::Facebook : SocialAccountType::Twitter);
}

int SocialAccountsViewController::numberOfSectionsInTableView(TableView *)
{
    return 2;
}

int SocialAccountsViewController::tableViewNumberOfRowsInSection(TableView *, int section)
{
    return int(accountsOfSection(section).size());
}

TableViewCell *SocialAccountsViewController::tableViewCellForRowAtIndexPath(TableView *tableView, const IndexPath &indexPath)
{
    TableViewCell *cell = tableView->dequeueReusableCellWithIdentifier(kCellIdentifier);
    cell->textLabel()->setText(accountsOfSection(indexPath.section).value(indexPath.row).username());
    cell->setSelectionStyle(TableViewCell::SelectionStyleNone);
    return cell;
}

QString SocialAccountsViewController::tableViewTitleForHeaderInSection(TableView *, int section)
{
    return section == 0 ? QStringLiteral("Facebook") : QStringLiteral("Twitter");
}

bool SocialAccountsViewController::tableViewCanEditRowAtIndexPath(TableView *, const IndexPath &)
{
    return true;
}

void SocialAccountsViewController::tableViewCommitEditingStyle(TableView *, EditingStyle style, const IndexPath &indexPath)
{
    if (style != EditingStyle::Delete)
        return;
    const QList<SocialAccount> accounts = accountsOfSection(indexPath.section);
    if (indexPath.row < accounts.size())
        m_store->removeAccount(accounts.at(indexPath.row));
    reload();
}
