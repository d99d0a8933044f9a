/*
 * Runs the profile screen: the user's avatar, name and birthday, a panel of four workout records,
 * and a collection with one section per badge category. viewDidLoad builds and styles the views.
 * viewDidAppear then has the gamification module load its local data while the load flag is set,
 * reloads records and badges, and starts a sync whose notifications reload them again. Session
 * notices arrive through the shared user delegate and replace m_user. Downloads, the photo picker
 * and uploads all end in showAvatar.
 */
#include "profile/me/KDMeViewController.h"

#include "common/KDEventLog.h"
#include "common/KDHelper.h"
#include "common/KDLocalization.h"
#include "network/account/KDNUploadUserAvatarImageSuccessResponse.h"
#include "network/engine/KDNErrorResponse.h"
#include "network/engine/KDNetworkEngine.h"
#include "platform/Bundle.h"
#include "platform/ConsoleLog.h"
#include "platform/DeviceProfile.h"
#include "platform/MainQueue.h"
#include "platform/ui/AlertPresenter.h"
#include "platform/ui/Animator.h"
#include "platform/ui/BarButtonItem.h"
#include "platform/ui/ImageCropView.h"
#include "platform/ui/ImagePickerController.h"
#include "platform/ui/NavigationController.h"
#include "platform/ui/NavigationItem.h"
#include "platform/ui/Storyboard.h"
#include "platform/ui/TableViewCell.h"
#include "platform/ui/UrlOpener.h"
#include "profile/badges/BadgeCollectionViewCell.h"
#include "profile/detail/MediumDate.h"
#include "profile/me/KDMeStoryboard.h"
#include "profile/me/LayerStyle.h"
#include "profile/gamification/KDMGamificationModule.h"
#include "profile/settings/KDMSettingsViewController.h"
#include "profile/settings/KDMSocialSettingsViewController.h"
#include "stylesheet/KDStyleSheet.h"

#include <QBuffer>

#include <algorithm>

const QString KDMeViewController::kStoryboardIdentifier = QStringLiteral("MeViewController");
const QString KDMeViewController::kDefaultUserImageName = QStringLiteral("me_user_default_image.png");
const QString KDMeViewController::kDownloadClickedEvent = QStringLiteral("MeTab.Badges.AppDownload.Clicked");

namespace {
// This is the side of the square avatar box in points; showAvatar fits every picture inside it.
constexpr int kAvatarSide = 80;
// These are the titles of the four record slots, in the order slotForRecord numbers them.
const char *const kRecordTitles[] = {"Push-ups", "Sit-ups", "Squats", "Pull-ups"};

QString upper(const QString &text)
{
    // Upper-cases with the device's locale rather than a fixed one.
    return DeviceProfile::current().locale.toUpper(text);
}

// Maps a record's resource id to one of the four panel slots. It returns -1 so that the caller
// skips records the panel has no place for.
int slotForRecord(qint64 resourceId)
{
    switch (resourceId) {
    case KDMeViewController::kFirstRecordId:
        return 0;
    case KDMeViewController::kSecondRecordId:
        return 1;
    case KDMeViewController::kThirdRecordId:
        return 2;
    case KDMeViewController::kFourthRecordId:
        return 3;
    default:
        return -1;
    }
}

// Forwards the session module's notices to the screen while it lives.
class MeScreenUserDelegate : public KDMeModuleUserDelegate {
public:
    // Holds the screen by QPointer, so notices that arrive after the screen is destroyed are
    // dropped instead of being forwarded.
    explicit MeScreenUserDelegate(KDMeViewController *screen) : m_screen(screen) {}
    void meModuleDidLoginUser(KDMeModule *, const KDDatabaseUser::Ptr &user) override
    {
        if (m_screen)
            m_screen->meModuleDidLoginUser(user);
    }
    void meModuleDidLogoutUser(KDMeModule *, const KDDatabaseUser::Ptr &) override
    {
        if (m_screen)
            m_screen->meModuleDidLogoutUser();
    }
    void meModuleWillRemindUserLaterToLogin(KDMeModule *, const KDDatabaseUser::Ptr &user) override
    {
        if (m_screen)
            m_screen->meModuleWillRemindUserLaterToLogin(user);
    }
    void meModuleDidUpdateUser(KDMeModule *, const KDDatabaseUser::Ptr &user) override
    {
        if (m_screen)
            m_screen->meModuleDidUpdateUser(user);
    }

private:
    QPointer<KDMeViewController> m_screen;
};
}

// Maps a category's name to a localisation key for its title, a header image name, an application
// identifier and a download address. fillMissingDataAndSortBadgeCategories copies these into
// matching categories; names not listed keep what they came with.
const QHash<QString, KDMeViewController::CategoryInfo> &KDMeViewController::categoryTable()
{
    static const QHash<QString, CategoryInfo> table{
        {QStringLiteral("heartrate"), {QStringLiteral("Heart Rate"), QStringLiteral("me_category_heartrate"), QStringLiteral("com.pulsory.heartrate"),
                                       QStringLiteral("https://www.kordavent.com/apps/heartrate")}},
        {QStringLiteral("running"), {QStringLiteral("Running"), QStringLiteral("me_category_running"), QStringLiteral("com.pulsory.running"),
                                     QStringLiteral("https://www.kordavent.com/apps/running")}},
        {QStringLiteral("pushups"), {QStringLiteral("Push-ups"), QStringLiteral("me_category_pushups"), QStringLiteral("com.pulsory.pushups"),
                                     QStringLiteral("https://www.kordavent.com/apps/pushups")}},
        {QStringLiteral("situps"), {QStringLiteral("Sit-ups"), QStringLiteral("me_category_situps"), QStringLiteral("com.pulsory.situps"),
                                    QStringLiteral("https://www.kordavent.com/apps/situps")}},
    };
    return table;
}

// Ranks categories by application identifier, and a lower rank sorts earlier. A category whose
// identifier is missing here compares equal to every other.
const QHash<QString, int> &KDMeViewController::categoryRanks()
{
    static const QHash<QString, int> ranks{{QStringLiteral("com.pulsory.heartrate"), 1},
                                           {QStringLiteral("com.pulsory.running"), 2},
                                           {QStringLiteral("com.pulsory.pushups"), 3},
                                           {QStringLiteral("com.pulsory.situps"), 4}};
    return ranks;
}

// One placeholder per slot, shown until record data arrives and written again at the start of each
// reload.
QStringList KDMeViewController::recordPlaceholders()
{
    return {QStringLiteral("---"), QStringLiteral("-\u2013\u2013"), QStringLiteral("\u2013\u2013-"), QStringLiteral("\u2013-\u2013")};
}

KDMeViewController::KDMeViewController(QObject *parent)
    : ViewController(parent)
{
}

KDMeViewController::~KDMeViewController()
{
    // Invalidated first, so the callbacks bound through m_lifetime (notification observers, upload
    // and save results) are tied to a lifetime that has ended before the members they use are
    // destroyed.
    m_lifetime.invalidate();
}

std::shared_ptr<KDMeModuleUserDelegate> KDMeViewController::userDelegate()
{
    // Made once and then shared, so every caller gets the same delegate object.
    if (!m_userDelegate)
        m_userDelegate = std::make_shared<MeScreenUserDelegate>(this);
    return m_userDelegate;
}

std::shared_ptr<KDMGamificationModule> KDMeViewController::module() const
{
    // Falls back to the default module whenever none was injected, and checks again on each call.
    return m_module ? m_module : KDMGamificationModule::defaultModule();
}

std::shared_ptr<KDNetworkEngine> KDMeViewController::engine() const
{
    return m_engine ? m_engine : KDNetworkEngine::defaultEngine().shared_from_this();
}

QList<Label *> KDMeViewController::recordTitleLabels() const
{
    QList<Label *> labels;
    for (const QPointer<Label> &label : m_recordTitleLabels)
        labels << label.data();
    return labels;
}

QList<Label *> KDMeViewController::recordValueLabels() const
{
    QList<Label *> labels;
    for (const QPointer<Label> &label : m_recordValueLabels)
        labels << label.data();
    return labels;
}

void KDMeViewController::viewDidLoad()
{
    ViewController::viewDidLoad();
    // A text title is set only when the navigation item has no custom title view.
    if (!navigationItem()->titleView())
        setTitle(KDLocalizedString(QStringLiteral("Me")));
    // Clears the categories, so the data source answers with no sections until the first reload
    // refills them.
    m_badgeCategories.clear();

    View *root = view();
    m_userImageViewContainer = new View(root);
    m_userImageView = new ImageView(m_userImageViewContainer);
    m_userImageButton = new Button(m_userImageViewContainer, Button::Custom);
    m_userImageButton->addAction([this] { imageButtonClicked(); });
    m_nameLabel = new Label(root);
    m_birthdayLabel = new Label(root);
    m_recordsBackgroundView = new View(root);
    m_recordLabel = new Label(m_recordsBackgroundView);
    // Creates exactly four pairs. styleUI, viewDidLayoutSubviews, localizeUI and the record reload
    // all index 0 to 3 and rely on this count.
    for (int i = 0; i < 4; ++i) {
        m_recordTitleLabels << new Label(m_recordsBackgroundView);
        m_recordValueLabels << new Label(m_recordsBackgroundView);
    }
    m_badgesCollectionView = new CollectionView(root);
    CollectionViewFlowLayout layout;
    // The item size comes from the badge cell's own constants, so the grid matches what the cell
    // draws.
    layout.itemSize = QSize(BadgeCollectionViewCell::kWidth, BadgeCollectionViewCell::kHeight);
    layout.minimumInteritemSpacing = 8;
    layout.minimumLineSpacing = 6;
    layout.sectionInset = QMargins(10, 8, 10, 8);
    layout.headerReferenceSize = QSize(320, kSectionHeaderHeight);
    m_badgesCollectionView->setFlowLayout(layout);
    m_badgesCollectionView->registerCellFactory(BadgeCollectionViewCell::kReuseIdentifier, [] { return new BadgeCollectionViewCell(); });
    m_badgesCollectionView->registerSupplementaryViewFactory(CollectionView::ElementKindSectionHeader,
                                                             BadgeCollectionViewHeaderView::kReuseIdentifier,
                                                             [] { return new BadgeCollectionViewHeaderView(); });
    m_backgroundView = new View(root);
    m_settingsButton = new BarButtonItem(KDLocalizedString(QStringLiteral("Settings")), BarButtonItem::Bordered,
                                         [this] { onSettingsButtonPressed(); }, this);

    // The order matters. styleUI needs every view to exist, and initializeUI gives the avatar box
    // the size that showAvatar fits into. The badge image loader is set before the collection view
    // gets its data source.
    styleUI();
    initializeUI();
    layoutUI();
    localizeUI();
    // Makes the first viewDidAppear load the local gamification data.
    m_shouldLoadLocalGamificationData = true;
    m_badgeImageLoader = module()->imageLoader();
    m_badgesCollectionView->setDataSource(this);
    m_badgesCollectionView->setDelegate(this);
    registerNotifcations();
}

void KDMeViewController::registerNotifcations()
{
    // The observers listen only to the module in use at this moment. Both notifications reload
    // records and badges.
    const void *sender = module().get();
    for (const QString &name : {kNotifyGamificationSyncForCurrentUserFinished, kNotifyGamificationDataChanged}) {
        m_observers.push_back(NotificationCenter::defaultCenter().addObserver(
            name, sender, m_lifetime.bind([this](const Notification &) { reloadViewsWithNewDataFromGamificationModule(); })));
    }
}

void KDMeViewController::styleUI()
{
    // Colours and fonts are the global sheet's: the screen's view takes "KDMeViewController", each
    // control "KDMeViewController.<outlet>" (the four record values and titles share one each).
    const std::shared_ptr<KDStyleSheet> sheet = KDStyleSheet::globalStyleSheet();
    const QString name = QStringLiteral("KDMeViewController");
    sheet->styleElementWithStyles(view(), name);
    const std::pair<QObject *, const char *> outlets[] = {
        {m_nameLabel, "nameLabel"},
        {m_birthdayLabel, "birthdayLabel"},
        {m_userImageViewContainer, "userImageViewContainer"},
        {m_userImageView, "userImageView"},
        {m_recordLabel, "recordLabel"},
        {m_recordsBackgroundView, "recordsBackgroundView"},
        {m_badgesCollectionView, "badgesCollectionView"},
    };
    for (const auto &[outlet, outletName] : outlets)
        sheet->styleElementWithStyles(outlet, name + QLatin1Char('.') + QLatin1String(outletName));
    for (const QPointer<Label> &label : m_recordValueLabels) {
        sheet->styleElementWithStyles(label, name + QStringLiteral(".recordValueLabel"));
        label->setTextAlignment(Qt::AlignCenter);
    }
    for (const QPointer<Label> &label : m_recordTitleLabels) {
        sheet->styleElementWithStyles(label, name + QStringLiteral(".recordTitleLabel"));
        label->setTextAlignment(Qt::AlignCenter);
    }
    // The border view is kept, so showAvatar can stretch it over the box and raise it above the
    // picture.
    m_userImageBorder = addBorderAbove(m_userImageViewContainer, Qt::white, 4);
    m_userImageView->setContentMode(ImageView::ScaleAspectFit);
    m_userImageView->setCornerRadius(2);
    setLayerShadow(m_userImageView, 0.2, QPointF(0, 3), 1);
    m_recordsBackgroundView->setCornerRadius(2);
    setLayerShadow(m_recordsBackgroundView, 0.4, QPointF(1, 1), 2);
}

void KDMeViewController::initializeUI()
{
    m_backgroundView->setUserInteractionEnabled(false);
    // The avatar loader is created once and reused across logins and updates.
    if (!m_avatarImageLoader)
        m_avatarImageLoader = KDURLImageLoader::withRelativeCachePath(QStringLiteral("User"));
    m_userImageViewContainer->setFrame(QRect(12, 12, kAvatarSide, kAvatarSide));
    // hasAddress is false when there is no user or the user's image address is empty.
    const bool hasAddress = m_user && !m_user->imageURLString().isEmpty();
    // The default picture goes in when nothing is shown yet or there is nothing to download. With
    // an address, the picture already shown stays until the download replaces it.
    if (m_userImageView->image().isNull() || !hasAddress)
        showAvatar(Image::named(kDefaultUserImageName).pixmap().toImage());
    if (hasAddress)
        loadAvatar(m_user->imageURLString());
    m_nameLabel->setText(m_user ? m_user->fullname() : QString());
    m_birthdayLabel->setText(m_user && m_user->birthday().isValid() ? mediumDateString(KDHelper::birthdayDate(m_user->birthday())) : QString());
    navigationItem()->setRightBarButtonItem(m_settingsButton);
}

void KDMeViewController::loadAvatar(const QString &address)
{
    cancelAvatarLoad();
    // Null images are ignored, so a failed download keeps whatever is shown.
    m_avatarLoad = m_avatarImageLoader->loadImageWithURLString(address, bindToLifetime(this, [this](const QImage &image) {
        if (!image.isNull())
            showAvatar(image);
    }));
}

void KDMeViewController::cancelAvatarLoad()
{
    // A cancelled load never calls back, so an older picture cannot replace a newer one.
    if (m_avatarLoad)
        m_avatarLoad->cancel();
    m_avatarLoad.reset();
}

// Fits the picture inside the avatar box and keeps its aspect ratio. A 200x100 picture in the
// 80x80 box gives r = 2.5, a size of 80x40 and an origin of (0, 20). The button and border then
// cover the whole box and are raised above the picture to take taps and frame it. A null picture
// or an empty box sets the image but leaves every frame as it was.
void KDMeViewController::showAvatar(const QImage &picture)
{
    m_userImageView->setImage(Image(QPixmap::fromImage(picture)));
    const QSize box = m_userImageViewContainer->size();
    if (picture.isNull() || box.isEmpty())
        return;
    const QSizeF size = picture.deviceIndependentSize();
    const qreal r = std::max(size.width() / box.width(), size.height() / box.height());
    const QSize fitted(qRound(size.width() / r), qRound(size.height() / r));
    m_userImageView->setFrame(QRect(QPoint((box.width() - fitted.width()) / 2, (box.height() - fitted.height()) / 2), fitted));
    m_userImageButton->setFrame(QRect(QPoint(), box));
    m_userImageButton->raise();
    m_userImageBorder->setFrame(QRect(QPoint(), box));
    m_userImageBorder->raise();
}

void KDMeViewController::layoutUI()
{
    m_backgroundView->raise();
}

void KDMeViewController::viewDidLayoutSubviews()
{
    ViewController::viewDidLayoutSubviews();
    const QRect bounds = view()->bounds();
    m_nameLabel->setFrame(QRect(104, 20, bounds.width() - 116, 30));
    m_birthdayLabel->setFrame(QRect(104, 52, bounds.width() - 116, 20));
    // The panel is the view's width less 12 on each side: a 320-wide view gives a 296-wide panel
    // and 74-wide record slots.
    const int panelWidth = bounds.width() - 24;
    // Before the startup animation the panel is always placed. After it, the panel is placed only
    // while it rests at its home x of 12, so a layout pass during the slide does not move it. A
    // panel at x 0 is put at 12.
    if (!m_startupAnimationAlreadyDone || m_recordsBackgroundView->x() == 12)
        m_recordsBackgroundView->setFrame(QRect(m_recordsBackgroundView->x() ? m_recordsBackgroundView->x() : 12, 104, panelWidth, 78));
    m_recordLabel->setFrame(QRect(10, 2, panelWidth - 20, 18));
    const int slot = panelWidth / 4;
    for (int i = 0; i < 4; ++i) {
        m_recordValueLabels[i]->setFrame(QRect(i * slot, 20, slot, 34));
        m_recordTitleLabels[i]->setFrame(QRect(i * slot, 56, slot, 16));
    }
    m_badgesCollectionView->setFrame(QRect(0, 192, bounds.width(), std::max(0, bounds.height() - 192)));
    m_backgroundView->setFrame(QRect(0, 0, bounds.width(), 0));
}

void KDMeViewController::localizeUI()
{
    for (int i = 0; i < 4; ++i)
        m_recordTitleLabels[i]->setText(upper(KDLocalizedString(QLatin1String(kRecordTitles[i]))));
    m_recordLabel->setText(upper(KDLocalizedString(QStringLiteral("records"))));
    const QStringList placeholders = recordPlaceholders();
    for (int i = 0; i < 4; ++i)
        m_recordValueLabels[i]->setText(placeholders[i]);
}

void KDMeViewController::viewDidAppear(bool animated)
{
    ViewController::viewDidAppear(animated);
    // Runs once per controller. The panel starts one panel width to the right of its home frame
    // and slides back over 0.7 seconds.
    if (!m_startupAnimationAlreadyDone) {
        m_startupAnimationAlreadyDone = true;
        QPointer<View> panel = m_recordsBackgroundView;
        const QRect home = panel->frame();
        panel->setFrame(home.translated(home.width(), 0));
        panel->setHidden(false);
        Animator::animate(0.7, [panel, home] { panel->setFrame(home); }, {}, AnimationOptions{1.0, AnimationCurve::EaseInOut});
    }
    if (m_shouldLoadLocalGamificationData) {
        // The flag is cleared before loading, so later appearances do not load again until a
        // session notice sets it.
        m_shouldLoadLocalGamificationData = false;
        const std::shared_ptr<KDMGamificationModule> gamification = module();
        // The sync starts only after the local data is in and shown. Its results come back through
        // the notifications registered in registerNotifcations.
        gamification->loadLocalGamificationData(bindToLifetime(this, [this, gamification] {
            reloadViewsWithNewDataFromGamificationModule();
            gamification->syncGamificationDataForCurrentUser();
        }));
    }
}

void KDMeViewController::reloadViewsWithNewDataFromGamificationModule()
{
    reloadRecordViewsWithNewDataFromGamificationModule();
    reloadCollectionViewWithNewDataFromGamificationModule();
}

// An empty value or a single space becomes "---". Only values of type "repetitions" show their
// text; any other type gives an empty string.
QString KDMeViewController::stringForRecordData(const KDDatabaseGamificationDataValue &value)
{
    const QString text = value.value();
    if (text.isEmpty() || text == QLatin1String(" "))
        return QStringLiteral("---");
    if (value.type() == QLatin1String("repetitions"))
        return text;
    return QString();
}

void KDMeViewController::reloadRecordViewsWithNewDataFromGamificationModule()
{
    // The placeholders are written first, so any slot without a matching record keeps one. With no
    // records at all, every slot keeps its placeholder.
    const QStringList placeholders = recordPlaceholders();
    for (int i = 0; i < 4; ++i)
        m_recordValueLabels[i]->setText(placeholders[i]);
    const auto *records = module()->recordsForCurrentUser();
    if (!records)
        return;
    for (const KDDatabaseGamificationData::Ptr &record : *records) {
        const int slot = slotForRecord(record->resourceId());
        if (slot < 0)
            continue;
        // Every value of a record is written to the same label, so the record's last value is the
        // one that shows.
        for (const KDDatabaseGamificationDataValue::Ptr &value : record->values())
            m_recordValueLabels[slot]->setText(stringForRecordData(*value));
    }
}

void KDMeViewController::reloadCollectionViewWithNewDataFromGamificationModule()
{
    // Copies the module's categories. An absent or empty list hides the collection and skips both
    // the sort and the reload.
    m_badgeCategories.clear();
    if (const auto *categories = module()->badgeCategoriesForCurrentUser()) {
        for (const KDMGamificationDataCategory::Ptr &category : *categories)
            m_badgeCategories << category;
    }
    if (m_badgeCategories.isEmpty()) {
        m_badgesCollectionView->setHidden(true);
        return;
    }
    m_badgesCollectionView->setHidden(false);
    fillMissingDataAndSortBadgeCategories();
    m_badgesCollectionView->reloadData();
}

void KDMeViewController::fillMissingDataAndSortBadgeCategories()
{
    // A category whose name is not in categoryTable keeps its own title, image and identifiers.
    for (const KDMGamificationDataCategory::Ptr &category : m_badgeCategories) {
        const auto it = categoryTable().find(category->name());
        if (it == categoryTable().end())
            continue;
        category->setTitle(KDLocalizedString(it->title));
        category->setImageUrl(it->imageName);
        category->setAppBundleId(it->bundleId);
        category->setAppDownloadUrl(it->downloadUrl);
    }
    const QString ownBundleId = Bundle::main().bundleIdentifier();
    // Two categories compare equal when either has no rank; otherwise this application's own comes
    // first, then the lower rank. That is no strict ordering (equality does not carry over), so an
    // insertion sort places each category behind the last one it does not come before: every
    // category keeps its place among those it compares equal to, and nothing reads out of range.
    auto before = [&](const KDMGamificationDataCategory::Ptr &a, const KDMGamificationDataCategory::Ptr &b) {
        if (!categoryRanks().contains(a->appBundleId()) || !categoryRanks().contains(b->appBundleId()))
            return false;
        const bool aOwn = ownBundleId.startsWith(a->appBundleId());
        const bool bOwn = ownBundleId.startsWith(b->appBundleId());
        if (aOwn != bOwn)
            return aOwn;
        return categoryRanks().value(a->appBundleId()) < categoryRanks().value(b->appBundleId());
    };
    // Example, where this application's identifier matches none of the categories: [rank 3, rank
    // 1, unranked] becomes [rank 1, rank 3, unranked]. The unranked category never moves, because
    // nothing comes before it or after it.
    for (qsizetype i = 1; i < m_badgeCategories.size(); ++i) {
        qsizetype j = i;
        while (j > 0 && before(m_badgeCategories[j], m_badgeCategories[j - 1])) {
            m_badgeCategories.swapItemsAt(j, j - 1);
            --j;
        }
    }
}

int KDMeViewController::numberOfSectionsInCollectionView(CollectionView *)
{
    // There is one section per category, in sorted order.
    return int(m_badgeCategories.size());
}

int KDMeViewController::collectionViewNumberOfItemsInSection(CollectionView *, int section)
{
    const KDMGamificationDataCategory::Ptr category = m_badgeCategories.value(section);
    // value() gives a null pointer for a section out of range, which counts as zero items.
    return category ? int(category->groupItems().count()) : 0;
}

QUrl KDMeViewController::pictureUrl(const KDDatabaseGamificationData &badge, int state) const
{
    return QUrl(badge.iPhoneImageUrlForState(state));
}

void KDMeViewController::fillCell(BadgeCollectionViewCell *cell, const KDMGamificationDataGroup &group)
{
    // Each badge view gets its address for the given state, the shared loader and a display type,
    // and is made visible.
    auto show = [this](BadgeImageView *view, const KDDatabaseGamificationData &badge, int state, unsigned type) {
        view->setImageURL(pictureUrl(badge, state));
        view->setImageLoader(m_badgeImageLoader);
        view->setBadgeType(type);
        view->setHidden(false);
        view->prepareForDisplay();
    };
    const QList<KDDatabaseGamificationData::Ptr> &items = group.dataItems();
    // A type 0 group shows its single badge in the bottom view, in the badge's current state.
    if (group.groupType() == 0) {
        if (const KDDatabaseGamificationData::Ptr badge = group.value()) {
            show(cell->bottomBadgeImageView(), *badge, badge->currentState(), BadgeImageView::List);
            cell->titleLabel()->setText(upper(badge->title()));
        }
        return;
    }
    if (items.isEmpty())
        return;
    // A series whose first badge is not yet earned shows only that badge, in state 2, titled with
    // its name.
    if (!items.first()->fulfilled()) {
        show(cell->bottomBadgeImageView(), *items.first(), 2, BadgeImageView::List);
        cell->titleLabel()->setText(upper(items.first()->title()));
        return;
    }
    // n counts the fulfilled badges from the start of the series, stopping at the first one that
    // is not fulfilled. The title uses the last of them, and the badge after them shows small as
    // the next one. Five badges with four fulfilled give n = 4, title items[3] and next items[4].
    int n = 0;
    while (n < items.size() && items[n]->fulfilled())
        ++n;
    // n is at least 1 here, because the first item is fulfilled.
    cell->titleLabel()->setText(upper(items[n - 1]->title()));
    if (n < items.size())
        show(cell->nextBadgeImageView(), *items[n], items[n]->currentState(), BadgeImageView::Small);
    else
        cell->nextBadgeImageView()->setHidden(true);
    BadgeImageView *views[] = {cell->bottomBadgeImageView(), cell->middleBadgeImageView(), cell->topBadgeImageView()};
    // Up to the three latest fulfilled badges fill the views from the bottom up. n = 4 shows
    // items[1], items[2] and items[3]; n = 2 shows items[0] in the bottom view and items[1] in the
    // middle one.
    const int shown = std::min(n, 3);
    for (int i = 0; i < shown; ++i) {
        const KDDatabaseGamificationData::Ptr &badge = items[n - shown + i];
        show(views[i], *badge, badge->currentState(), BadgeImageView::List);
    }
}

CollectionViewCell *KDMeViewController::collectionViewCellForItemAtIndexPath(CollectionView *collectionView, const IndexPath &indexPath)
{
    // The cast relies on this identifier being registered to BadgeCollectionViewCell in
    // viewDidLoad.
    auto *cell = static_cast<BadgeCollectionViewCell *>(
        collectionView->dequeueReusableCellWithReuseIdentifier(BadgeCollectionViewCell::kReuseIdentifier, indexPath));
    const KDMGamificationDataCategory::Ptr category = m_badgeCategories.value(indexPath.section);
    // When the category is missing or the item is past the group's count, the cell is returned
    // without being filled.
    if (cell && category && indexPath.item() < int(category->groupItems().count()))
        fillCell(cell, *category->groupItems()[std::size_t(indexPath.item())]);
    return cell;
}

CollectionReusableView *KDMeViewController::collectionViewViewForSupplementaryElementOfKind(CollectionView *collectionView, const QString &kind,
                                                                                          const IndexPath &indexPath)
{
    auto *header = static_cast<BadgeCollectionViewHeaderView *>(
        collectionView->dequeueReusableSupplementaryViewOfKind(kind, BadgeCollectionViewHeaderView::kReuseIdentifier, indexPath));
    const KDMGamificationDataCategory::Ptr category = m_badgeCategories.value(indexPath.section);
    if (!header || !category)
        return header;
    header->setCategory(category);
    header->setDelegate(this);
    // Falls back to the raw category name when no title was filled in.
    header->titleLabel()->setText(category->title().isEmpty() ? category->name() : category->title());
    header->titleImageView()->setImage(Image::named(category->imageUrl()));
    const QString ownBundleId = Bundle::main().bundleIdentifier();
    const bool own = !category->appBundleId().isEmpty() && ownBundleId.startsWith(category->appBundleId());
    // The progress text, e.g. "3/10 Badges" for 3 of 10, is shown for this application's own
    // category, for a category without an application identifier, and once any badge is earned.
    // Otherwise the header offers Open when either edition can be opened, and Download when
    // neither can.
    if (own || category->appBundleId().isEmpty() || category->fulfilledDataCount() > 0) {
        header->setHeaderViewActionType(BadgeCollectionViewHeaderView::Progress);
        header->progressLabel()->setText(QStringLiteral("%1/%2 %3")
                                             .arg(category->fulfilledDataCount())
                                             .arg(category->totalDataCount())
                                             .arg(KDLocalizedString(QStringLiteral("Badges"))));
    } else {
        header->setHeaderViewActionType(canOpenAppForCategory(*category) ? BadgeCollectionViewHeaderView::Open
                                                                          : BadgeCollectionViewHeaderView::Download);
    }
    return header;
}

namespace {
QUrl appUrl(const QString &bundleId, const char *edition)
{
    return QUrl(QStringLiteral("%1.%2://").arg(bundleId, QLatin1String(edition)));
}
}

bool KDMeViewController::canOpenAppForCategory(const KDMGamificationDataCategory &category) const
{
    UrlOpener &opener = UrlOpener::shared();
    return opener.canOpenURL(appUrl(category.appBundleId(), "pro")) || opener.canOpenURL(appUrl(category.appBundleId(), "lite"));
}

void KDMeViewController::openButtonTappedInHeaderView(BadgeCollectionViewHeaderView *headerView)
{
    const KDMGamificationDataCategory::Ptr category = headerView ? headerView->category() : nullptr;
    if (!category)
        return;
    UrlOpener &opener = UrlOpener::shared();
    const QUrl pro = appUrl(category->appBundleId(), "pro");
    // Prefers the pro edition and otherwise opens the lite one.
    opener.openURL(opener.canOpenURL(pro) ? pro : appUrl(category->appBundleId(), "lite"));
}

void KDMeViewController::downloadButtonTappedInHeaderView(BadgeCollectionViewHeaderView *headerView)
{
    const KDMGamificationDataCategory::Ptr category = headerView ? headerView->category() : nullptr;
    if (!category)
        return;
    // The click is logged with the download address before that address is opened.
    KDEventLog::sharedLog().logEventWithParameters(kDownloadClickedEvent, {{QStringLiteral("downloadUrl"), category->appDownloadUrl()}});
    UrlOpener::shared().openURL(QUrl(category->appDownloadUrl()));
}

void KDMeViewController::collectionViewDidSelectItemAtIndexPath(CollectionView *, const IndexPath &indexPath)
{
    const KDMGamificationDataCategory::Ptr category = m_badgeCategories.value(indexPath.section);
    if (!category || indexPath.item() >= int(category->groupItems().count()))
        return;
    // A single detail controller is reused across selections until it is dismissed.
    if (!m_badgeDetailViewController)
        m_badgeDetailViewController = new BadgeDetailViewController();
    m_badgeDetailViewController->setBadgeImageLoader(m_badgeImageLoader);
    m_badgeDetailViewController->setDataGroup(category->groupItems()[std::size_t(indexPath.item())]);
    m_badgeDetailViewController->setDelegate(this);
    presentViewController(m_badgeDetailViewController, true);
}

void KDMeViewController::badgeDetailViewControllerDidFinished(BadgeDetailViewController *)
{
    if (!m_badgeDetailViewController)
        return;
    QPointer<BadgeDetailViewController> detail = m_badgeDetailViewController;
    // The member is cleared before dismissal, so a selection during the animation builds a new
    // controller. The local QPointer lets the completion delete the old one if it still exists.
    m_badgeDetailViewController.clear();
    detail->dismissViewControllerAnimated(true, [detail] {
        if (detail)
            detail->deleteLater();
    });
}

void KDMeViewController::onSettingsButtonPressed()
{
    if (KDMeViewControllerDelegate *delegate = m_delegate.get())
        delegate->meViewControllerSettingsButtonPressed(this);
}

void KDMeViewController::imageButtonClicked()
{
    // Offers the two photo choices and passes the chosen index on.
    // actionSheetDidDismissWithButtonIndex acts only on 0 and 1.
    AlertPresenter::present(Alert::actionSheet(QString(), KDLocalizedString(QStringLiteral("Cancel")), QString(),
                                               {KDLocalizedString(QStringLiteral("Take Photo")), KDLocalizedString(QStringLiteral("Choose Photo"))},
                                               bindToLifetime(this, [this](int index) { actionSheetDidDismissWithButtonIndex(index); })),
                            view());
}

void KDMeViewController::actionSheetDidDismissWithButtonIndex(int buttonIndex)
{
    ImagePickerController::SourceType source;
    if (buttonIndex == 0) {
        // Without a camera the choice only logs and returns, and nothing is presented.
        if (!ImagePickerController::isSourceTypeAvailable(ImagePickerController::SourceType::Camera)) {
            ConsoleLog::log(QStringLiteral("No Camera available"));
            return;
        }
        source = ImagePickerController::SourceType::Camera;
    } else if (buttonIndex == 1) {
        source = ImagePickerController::SourceType::PhotoLibrary;
    } else {
        return;
    }
    auto *picker = new ImagePickerController();
    picker->setSourceType(source);
    // Editing is on, so the result is read from the edited image.
    picker->setAllowsEditing(true);
    picker->setDelegate(this);
    presentViewController(picker, true);
}

void KDMeViewController::imagePickerControllerDidFinishPickingMediaWithInfo(ImagePickerController *picker, const QVariantMap &info)
{
    const QImage edited = info.value(ImagePickerController::EditedImage).value<QImage>();
    if (picker)
        picker->dismissViewControllerAnimated(true);
    // Without an edited image the avatar stays as it was.
    if (!edited.isNull())
        takeAvatarPicture(edited);
}

void KDMeViewController::imagePickerControllerDidCancel(ImagePickerController *picker)
{
    if (picker)
        picker->dismissViewControllerAnimated(true);
}

void KDMeViewController::takeAvatarPicture(const QImage &picture)
{
    // Any running download is cancelled first, so it cannot replace the chosen picture. The
    // picture shows at once even without a user, but it is uploaded only when a user is set.
    cancelAvatarLoad();
    showAvatar(picture);
    if (!m_user)
        return;
    QByteArray jpeg;
    QBuffer buffer(&jpeg);
    buffer.open(QIODevice::WriteOnly);
    // Encodes the picture as JPEG at quality 100.
    picture.save(&buffer, "JPEG", 100);
    // A copy of the user pointer is captured, so the reply updates the user who started the upload
    // even if m_user changes in the meantime.
    const KDDatabaseUser::Ptr user = m_user;
    engine()->uploadUserAvatarImageAsData(
        jpeg, user->globalId(),
        m_lifetime.bind([this, user](const std::shared_ptr<KDNUploadUserAvatarImageSuccessResponse> &reply) {
            // The old address is dropped from the avatar cache before the user takes the new one.
            m_avatarImageLoader->invalidateImageWithURLString(user->imageURLString());
            user->setImageURLString(reply->avatarUrl());
            user->saveInBackgroundWithErrorHandler({}, m_lifetime.bind([this, user] {
                // The avatar is reloaded only if that same user is still the one shown.
                if (m_user == user)
                    loadAvatar(user->imageURLString());
            }));
        }),
        // The new picture stays on screen; the stored address stays the old one. The user is told.
        m_lifetime.bind([this](const std::shared_ptr<KDNErrorResponse> &) {
            AlertPresenter::present(Alert::alert(KDLocalizedString(QStringLiteral("Profile Picture")),
                                                 KDLocalizedString(QStringLiteral("The new picture could not be uploaded. Please try again later.")),
                                                 KDLocalizedString(QStringLiteral("OK"))),
                                    view());
        }));
}

// Adds the default rows: "User Data" and "Social Network Accounts" go to section 0, and five
// button rows go to section 2. The social row pushes the social settings scene from the storyboard
// onto the settings screen's navigation controller. It holds that screen by QPointer and does
// nothing once the screen is gone or has no navigation controller.
void KDMeViewController::addDefaultSettingsToSettingsViewController(KDMSettingsViewController *settings)
{
    if (!settings)
        return;
    auto normal = [](const QString &title) {
        auto row = std::make_shared<KDMTableViewCellPlaceholder>(1, QStringLiteral("normal_cell"));
        row->setTitleText(KDLocalizedString(title));
        row->setAccessoryType(TableViewCell::AccessoryDisclosureIndicator);
        return row;
    };
    settings->addCellPlaceholder(normal(QStringLiteral("User Data")), 0);
    auto social = normal(QStringLiteral("Social Network Accounts"));
    QPointer<KDMSettingsViewController> screen = settings;
    social->setDidSelectBlock([screen](TableView *, const IndexPath &) {
        if (!screen || !screen->navigationController())
            return;
        const std::shared_ptr<Storyboard> board = KDMeStoryboard::storyboard();
        if (ViewController *next = board ? board->instantiateViewControllerWithIdentifier(KDMeStoryboard::kSocialSettingsViewControllerIdentifier)
                                         : nullptr)
            screen->navigationController()->pushViewController(next, true);
    });
    settings->addCellPlaceholder(social, 0);
    for (const char *title : {"Show Tutorial", "Invite Friends", "Rate in the App Store", "Feedback", "About"}) {
        auto row = KDMTableViewCellPlaceholder::buttonCellPlaceholderWithIdentifier(QStringLiteral("button_cell"));
        row->setTitleText(KDLocalizedString(QLatin1String(title)));
        settings->addCellPlaceholder(row, 2);
    }
}

// A login shows the new user and asks for a local data load on the next appearance.
void KDMeViewController::meModuleDidLoginUser(const KDDatabaseUser::Ptr &user)
{
    m_user = user;
    if (isViewLoaded())
        initializeUI();
    m_shouldLoadLocalGamificationData = true;
}

// An update shows the changed user without reloading the gamification data.
void KDMeViewController::meModuleDidUpdateUser(const KDDatabaseUser::Ptr &user)
{
    m_user = user;
    if (isViewLoaded())
        initializeUI();
}

void KDMeViewController::meModuleWillRemindUserLaterToLogin(const KDDatabaseUser::Ptr &user)
{
    m_user = user;
    if (isViewLoaded())
        initializeUI();
    // Reminding the user later clears the flag, so the next appearance skips the local load.
    m_shouldLoadLocalGamificationData = false;
}

void KDMeViewController::meModuleDidLogoutUser()
{
    // A logout only sets the load flag; m_user and the profile on screen stay as they were.
    m_shouldLoadLocalGamificationData = true;
}
