#pragma once
// The profile screen: the logged-in user's avatar (replaceable by a new photo that is uploaded at
// once), name, birthday, four exercise records and the badges, by category, in a grid. Tapping a
// badge opens the badge detail; a category of another of the maker's applications offers to open
// or download it. Achievement data are loaded and synchronised at the first appearance, and again
// at the first appearance after a login or logout; every finished synchronisation and every user
// change of the achievement module reloads records and grid.
//
// Main thread only. The screen owns its views and the open badge detail; the delegate (the session
// module) is not owned. Replies that arrive after the screen is gone are dropped.
#include "common/KDURLImageLoader.h"
#include "database/KDDatabaseUser.h"
#include "platform/LifetimeGuard.h"
#include "platform/NotificationCenter.h"
#include "platform/ui/BarButtonItem.h"
#include "platform/ui/Button.h"
#include "platform/ui/CollectionView.h"
#include "platform/ui/ImagePickerControllerDelegate.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/Label.h"
#include "platform/ui/ViewController.h"
#include "platform/ui/WeakDelegate.h"
#include "profile/badges/BadgeCollectionViewHeaderView.h"
#include "profile/detail/BadgeDetailViewController.h"
#include "profile/session/KDMeModuleUserDelegate.h"

#include <QList>
#include <QPointer>

#include <memory>

class KDMeViewController;
class KDMGamificationModule;
class KDMSettingsViewController;
class KDNetworkEngine;
class BadgeCollectionViewCell;

class KDMeViewControllerDelegate {
public:
    virtual ~KDMeViewControllerDelegate() = default;
    virtual void meViewControllerSettingsButtonPressed(KDMeViewController *controller) = 0;
    virtual void meViewControllerWillDisplaySettingsViewController(KDMeViewController *controller, KDMSettingsViewController *settings)
    {
        Q_UNUSED(controller) Q_UNUSED(settings)
    }
};

class KDMeViewController : public ViewController,
                           public CollectionViewDataSource,
                           public CollectionViewDelegate,
                           public ImagePickerControllerDelegate,
                           public BadgeDetailViewControllerDelegate,
                           public BadgeCollectionViewHeaderViewDelegate {
    Q_OBJECT
public:
    static const QString kStoryboardIdentifier;      // "MeViewController"
    static const QString kDefaultUserImageName;      // "me_user_default_image.png"
    static const QString kDownloadClickedEvent;      // "MeTab.Badges.AppDownload.Clicked"
    static constexpr int kSectionHeaderHeight = 38;
    static constexpr qint64 kFirstRecordId = 20020001;
    static constexpr qint64 kSecondRecordId = 20010001;
    static constexpr qint64 kThirdRecordId = 20040001;
    static constexpr qint64 kFourthRecordId = 20030001;
    // The categories of the maker's other applications: title, icon, bundle identifier, store link.
    struct CategoryInfo {
        QString title;
        QString imageName;
        QString bundleId;
        QString downloadUrl;
    };
    static const QHash<QString, CategoryInfo> &categoryTable();
    static const QHash<QString, int> &categoryRanks();
    static QStringList recordPlaceholders(); // "---", "-––", "––-", "–-–"

    explicit KDMeViewController(QObject *parent = nullptr);
    ~KDMeViewController() override;

    KDDatabaseUser::Ptr user() const { return m_user; }
    void setUser(const KDDatabaseUser::Ptr &user) { m_user = user; }
    KDMeViewControllerDelegate *delegate() const { return m_delegate.get(); }
    void setDelegate(KDMeViewControllerDelegate *delegate) { m_delegate.set(delegate); }
    // The achievement module shown (the shared one unless set) and the engine of the avatar upload
    // (the shared one unless set).
    void setGamificationModule(std::shared_ptr<KDMGamificationModule> module) { m_module = std::move(module); }
    void setNetworkEngine(std::shared_ptr<KDNetworkEngine> engine) { m_engine = std::move(engine); }

    const QList<KDMGamificationDataCategory::Ptr> &badgeCategories() const { return m_badgeCategories; }
    BadgeDetailViewController *badgeDetailViewController() const { return m_badgeDetailViewController; }
    bool shouldLoadLocalGamificationData() const { return m_shouldLoadLocalGamificationData; }

    // --- Views (null until loaded)
    Label *nameLabel() const { return m_nameLabel; }
    Label *birthdayLabel() const { return m_birthdayLabel; }
    View *userImageViewContainer() const { return m_userImageViewContainer; }
    ImageView *userImageView() const { return m_userImageView; }
    CollectionView *badgesCollectionView() const { return m_badgesCollectionView; }
    View *recordsBackgroundView() const { return m_recordsBackgroundView; }
    Label *recordLabel() const { return m_recordLabel; }
    QList<Label *> recordTitleLabels() const;
    QList<Label *> recordValueLabels() const;
    BarButtonItem *settingsButton() const { return m_settingsButton; }

    // --- Steps and actions
    void reloadViewsWithNewDataFromGamificationModule();
    void reloadRecordViewsWithNewDataFromGamificationModule();
    void reloadCollectionViewWithNewDataFromGamificationModule();
    static QString stringForRecordData(const KDDatabaseGamificationDataValue &value);
    void onSettingsButtonPressed();
    void imageButtonClicked();
    void actionSheetDidDismissWithButtonIndex(int buttonIndex);
    bool canOpenAppForCategory(const KDMGamificationDataCategory &category) const;
    void addDefaultSettingsToSettingsViewController(KDMSettingsViewController *settings);
    // The picture chosen for the avatar: shown at once, then uploaded.
    void takeAvatarPicture(const QImage &picture);

    // --- Grid
    int numberOfSectionsInCollectionView(CollectionView *collectionView) override;
    int collectionViewNumberOfItemsInSection(CollectionView *collectionView, int section) override;
    CollectionViewCell *collectionViewCellForItemAtIndexPath(CollectionView *collectionView, const IndexPath &indexPath) override;
    CollectionReusableView *collectionViewViewForSupplementaryElementOfKind(CollectionView *collectionView, const QString &kind,
                                                                            const IndexPath &indexPath) override;
    void collectionViewDidSelectItemAtIndexPath(CollectionView *collectionView, const IndexPath &indexPath) override;
    void downloadButtonTappedInHeaderView(BadgeCollectionViewHeaderView *headerView) override;
    void openButtonTappedInHeaderView(BadgeCollectionViewHeaderView *headerView) override;
    void badgeDetailViewControllerDidFinished(BadgeDetailViewController *controller) override;
    void imagePickerControllerDidFinishPickingMediaWithInfo(ImagePickerController *picker, const QVariantMap &info) override;
    void imagePickerControllerDidCancel(ImagePickerController *picker) override;

    // What the session module registers as this screen's user delegate: it forwards to the screen
    // while the screen lives.
    std::shared_ptr<KDMeModuleUserDelegate> userDelegate();

    // --- User changes (KDMeModuleUserDelegate, through the holder the session module keeps)
    void meModuleDidLoginUser(const KDDatabaseUser::Ptr &user);
    void meModuleDidUpdateUser(const KDDatabaseUser::Ptr &user);
    void meModuleWillRemindUserLaterToLogin(const KDDatabaseUser::Ptr &user);
    void meModuleDidLogoutUser();

protected:
    void viewDidLoad() override;
    void viewDidAppear(bool animated) override;
    void viewDidLayoutSubviews() override;

private:
    void styleUI();
    void initializeUI();
    void layoutUI();
    void localizeUI();
    void registerNotifcations();
    void loadAvatar(const QString &address);
    void cancelAvatarLoad();
    void showAvatar(const QImage &picture);
    void fillMissingDataAndSortBadgeCategories();
    void fillCell(BadgeCollectionViewCell *cell, const KDMGamificationDataGroup &group);
    std::shared_ptr<KDMGamificationModule> module() const;
    std::shared_ptr<KDNetworkEngine> engine() const;
    QUrl pictureUrl(const KDDatabaseGamificationData &badge, int state) const;

    KDDatabaseUser::Ptr m_user;
    WeakDelegate<KDMeViewControllerDelegate> m_delegate;
    std::shared_ptr<KDMGamificationModule> m_module;
    std::shared_ptr<KDNetworkEngine> m_engine;
    QList<KDMGamificationDataCategory::Ptr> m_badgeCategories;
    std::unique_ptr<KDURLImageLoader> m_avatarImageLoader;
    KDURLImageLoaderOperationPtr m_avatarLoad;
    KDURLImageLoader *m_badgeImageLoader = nullptr;
    QPointer<BadgeDetailViewController> m_badgeDetailViewController;
    bool m_startupAnimationAlreadyDone = false;
    bool m_shouldLoadLocalGamificationData = true;
    std::vector<ObserverTokenPtr> m_observers;
    std::shared_ptr<KDMeModuleUserDelegate> m_userDelegate;

    QPointer<Label> m_nameLabel;
    QPointer<Label> m_birthdayLabel;
    QPointer<View> m_userImageViewContainer;
    QPointer<ImageView> m_userImageView;
    QPointer<Button> m_userImageButton;
    QPointer<View> m_userImageBorder; // the container's white border, above the picture
    QPointer<View> m_backgroundView;
    QPointer<CollectionView> m_badgesCollectionView;
    QPointer<BarButtonItem> m_settingsButton;
    QPointer<View> m_recordsBackgroundView;
    QPointer<Label> m_recordLabel;
    QList<QPointer<Label>> m_recordTitleLabels;
    QList<QPointer<Label>> m_recordValueLabels;
    LifetimeGuard m_lifetime;
};
