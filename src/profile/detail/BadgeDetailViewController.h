#pragma once
// The badge detail: the badges of one display group (a stack, a milestone series or a single
// badge), or a given list of new badges, in a horizontal carousel, with the centred badge's title,
// description and unlock date, and a share bar for an awarded badge (Facebook and Twitter posts
// written by the maker's server, or a mail). Opened for a newly achieved badge it first plays the
// award sequence (congratulation, the carousel zooming in, the award sound) and then flips the
// headline to the badge's title. Hidden badges (state 1) of a group are left out.
//
// Main thread only. The screen owns its views; the delegate is not owned. Answers that arrive after
// the screen is gone (server, social library, mail composer, animations) are dropped.
#include "database/gamification/KDDatabaseGamificationData.h"
#include "platform/LifetimeGuard.h"
#include "platform/ui/Button.h"
#include "platform/ui/CarouselDataSource.h"
#include "platform/ui/CarouselDelegate.h"
#include "platform/ui/CarouselView.h"
#include "platform/ui/Label.h"
#include "platform/ui/SwipeGestureRecognizer.h"
#include "platform/ui/ViewController.h"
#include "platform/ui/WeakDelegate.h"
#include "profile/detail/BadgeShareView.h"
#include "profile/gamification/KDMGamificationDataGroup.h"
#include "social/mail/MailComposeViewController.h"

#include <QList>
#include <QPointer>

#include <memory>

class BadgeDetailViewController;
class BadgeHeadlineView;
class KDURLImageLoader;
class QSoundEffect;

class BadgeDetailViewControllerDelegate {
public:
    virtual ~BadgeDetailViewControllerDelegate() = default;
    virtual void badgeDetailViewControllerDidFinished(BadgeDetailViewController *controller) = 0;
};

class BadgeDetailViewController : public ViewController,
                                  public CarouselDataSource,
                                  public CarouselDelegate,
                                  public BadgeShareViewDelegate,
                                  public MailComposeViewControllerDelegate {
    Q_OBJECT
public:
    static const QString kNibName;          // "BadgeDetailViewController"
    static const QString kAwardSoundName;   // "sounds/award.wav"
    static const QString kWebSiteURLKey;    // "web.siteURL"
    static const QString kWebSiteURLDefault;
    static constexpr int kItemSide = 192;
    static constexpr int kShareBarHidden = 60;
    static constexpr double kShareBarDelay = 0.3;

    explicit BadgeDetailViewController(QObject *parent = nullptr);
    ~BadgeDetailViewController() override;

    KDMGamificationDataGroup::Ptr dataGroup() const { return m_dataGroup; }
    // Rebuilds the screen when its view is loaded.
    void setDataGroup(const KDMGamificationDataGroup::Ptr &group);
    QList<KDDatabaseGamificationData::Ptr> gamificationDataItems() const { return m_gamificationDataItems; }
    void setGamificationDataItems(const QList<KDDatabaseGamificationData::Ptr> &items) { m_gamificationDataItems = items; }
    bool newBadgeAchieved() const { return m_newBadgeAchieved; }
    void setNewBadgeAchieved(bool achieved) { m_newBadgeAchieved = achieved; }
    BadgeDetailViewControllerDelegate *delegate() const { return m_delegate.get(); }
    void setDelegate(BadgeDetailViewControllerDelegate *delegate) { m_delegate.set(delegate); }
    // The picture loader of the carousel's badges (the achievement module's unless set).
    void setBadgeImageLoader(KDURLImageLoader *loader) { m_badgeImageLoader = loader; }

    // --- State
    const QList<KDDatabaseGamificationData::Ptr> &carouselData() const { return m_carouselData; }
    KDDatabaseGamificationData::Ptr currentData() const { return m_currentData; }
    bool congratulationLabelAlreadyFlipped() const { return m_congratulationLabelAlreadyFlipped; }
    // 0 shown, 60 hidden.
    int badgeShareViewBottomConstraint() const { return m_badgeShareViewBottomConstraint; }

    // --- Views (null until loaded)
    CarouselView *badgeCarousel() const { return m_badgeCarousel; }
    Label *headlineLabel() const { return m_headlineLabel; }
    Label *congratulationLabel() const { return m_congratulationLabel; }
    Label *unlockedAtLabel() const { return m_unlockedAtLabel; }
    Label *dateLabel() const { return m_dateLabel; }
    Label *descriptionLabel() const { return m_descriptionLabel; }
    Button *shareButton() const { return m_shareButton; }
    Button *closeButton() const { return m_closeButton; }
    BadgeShareView *badgeShareView() const { return m_badgeShareView; }
    SwipeGestureRecognizer *leftSwipe() const { return m_leftSwipe; }
    SwipeGestureRecognizer *rightSwipe() const { return m_rightSwipe; }

    // --- Actions and steps
    void buttonToFinishController();
    void shareButtonClicked();
    void handleCarouselSwipeFrom(SwipeGestureRecognizer &recognizer);
    void showBadgeShareViewWithDelay(double seconds);
    void hideBadgeShareViewWithDelay(double seconds);
    void flipHeadlineView();
    void goToLastFulfilledBadge();
    int indexOfTheLastFulfilledBadge() const;
    void addGamificationDataItemsToCarouselData(const QList<KDDatabaseGamificationData::Ptr> &items);
    void doBadgeAwardedAnimation();
    void playAwardSound();
    // The mail's HTML body for the current badge.
    QString mailBody() const;

    // --- Carousel
    int numberOfItemsInCarousel(CarouselView &carousel) override;
    View *carouselViewForItemAtIndex(CarouselView &carousel, int index, View *reusingView) override;
    QVector3D carouselItemTransformForOffset(CarouselView &carousel, double offset, const QVector3D &base) override;
    void carouselWillBeginScrollingAnimation(CarouselView &carousel) override;
    void carouselDidEndScrollingAnimation(CarouselView &carousel) override;

    // --- Share bar and mail composer
    void badgeShareViewDidFacebookButtonClicked(BadgeShareView *view) override;
    void badgeShareViewDidTwitterButtonClicked(BadgeShareView *view) override;
    void badgeShareViewDidMailButtonClicked(BadgeShareView *view) override;
    void mailComposeControllerDidFinish(MailComposeViewController *controller, MailComposeResult result,
                                        std::optional<KDNError> error) override;

protected:
    void viewDidLoad() override;
    void viewDidAppear(bool animated) override;
    void viewDidLayoutSubviews() override;

private:
    void initializeUI();
    void localizeUI();
    void rebuildContent();
    void layoutCard();
    bool isTallPhone() const;
    void setShareBarConstraint(int value, double delay);

    KDMGamificationDataGroup::Ptr m_dataGroup;
    QList<KDDatabaseGamificationData::Ptr> m_gamificationDataItems;
    bool m_newBadgeAchieved = false;
    WeakDelegate<BadgeDetailViewControllerDelegate> m_delegate;
    QList<KDDatabaseGamificationData::Ptr> m_carouselData;
    KDDatabaseGamificationData::Ptr m_currentData;
    KDURLImageLoader *m_badgeImageLoader = nullptr;
    QPointer<QSoundEffect> m_audioPlayer;
    bool m_congratulationLabelAlreadyFlipped = true;
    int m_badgeShareViewBottomConstraint = kShareBarHidden;
    int m_dateLabelBottomConstaint = 0;
    int m_mainViewHeightConstraint = 460;

    QPointer<View> m_mainView;
    QPointer<BadgeHeadlineView> m_headlineView;
    QPointer<Label> m_headlineLabel;
    QPointer<Label> m_congratulationLabel;
    QPointer<CarouselView> m_badgeCarousel;
    QPointer<Label> m_unlockedAtLabel;
    QPointer<Label> m_dateLabel;
    QPointer<Label> m_descriptionLabel;
    QPointer<Button> m_shareButton;
    QPointer<Button> m_closeButton;
    QPointer<BadgeShareView> m_badgeShareView;
    QPointer<SwipeGestureRecognizer> m_leftSwipe;
    QPointer<SwipeGestureRecognizer> m_rightSwipe;
    LifetimeGuard m_lifetime;
};
