/*
 * Runs the badge detail card: a white card with a flipping headline, a carousel of badge views, a
 * date row, a description, a share button and a sliding share bar. viewDidLoad builds the views,
 * and initializeUI sets the starting state and calls rebuildContent. rebuildContent fills
 * m_carouselData from the data group or the item list and scrolls to the last badge of the leading
 * fulfilled run. The carousel's scroll-end callback then picks m_currentData and sets the texts,
 * the date and the share controls for it. For a newly achieved badge, viewDidAppear plays the
 * award animation and sound, and m_congratulationLabelAlreadyFlipped records whether the headline
 * has turned to the title.
 */
#include "profile/detail/BadgeDetailViewController.h"

#include "common/KDLocalization.h"
#include "network/engine/KDNErrorResponse.h"
#include "network/engine/KDNetworkEngine.h"
#include "network/postcontent/KDNFacebookPostContentSuccessResponse.h"
#include "network/postcontent/KDNTwitterPostContentSuccessResponse.h"
#include "network/postcontent/KDNetworkBadgeAward.h"
#include "platform/Bundle.h"
#include "platform/ConsoleLog.h"
#include "platform/DeviceProfile.h"
#include "platform/Format.h"
#include "platform/MainQueue.h"
#include "platform/Settings.h"
#include "platform/ui/Animator.h"
#include "platform/ui/Font.h"
#include "profile/badges/BadgeImageView.h"
#include "profile/detail/BadgeHeadlineView.h"
#include "profile/detail/MediumDate.h"
#include "profile/gamification/KDMGamificationModule.h"
#include "social/login/KDSConstants.h"
#include "social/mail/KDSMailHelper.h"
#include "social/post/KDSPost.h"
#include "stylesheet/KDStyleSheet.h"

#include <QLocale>
#include <QSoundEffect>

#include <algorithm>
#include <cmath>

const QString BadgeDetailViewController::kNibName = QStringLiteral("BadgeDetailViewController");
const QString BadgeDetailViewController::kAwardSoundName = QStringLiteral("sounds/award.wav");
// Settings key read by mailBody; the default below applies when the setting is absent.
const QString BadgeDetailViewController::kWebSiteURLKey = QStringLiteral("web.siteURL");
const QString BadgeDetailViewController::kWebSiteURLDefault = QStringLiteral("https://www.kordavent.com");

namespace {
const QString kFontName = QStringLiteral("ChaletComprime-CologneSixty");
// Both the localization key and, when the localized text cannot be formatted, the format itself;
// its four %@ take title, app name, link and short name in that order.
const QString kMailBodyKey = QStringLiteral(
    "I was awarded the %@ badge in %@ app!\n\n<a href='%@'>Get the free %@ app</a> for Android and iOS and earn badges!");
// Only the translators' note passed to the localization lookup.
const QString kMailBodyComment = QStringLiteral(
    "I was awarded the <Badgename> badge in <App name> app!\n\nGet the free <App lite name> app for Android and iOS and earn badges!");
constexpr int kCardMargin = 10;
// Card heights for other phones and for the tall phone; layoutCard caps either at the screen
// height minus the margins.
constexpr int kCardHeight = 460;
constexpr int kTallCardHeight = 548;
constexpr int kCarouselTop = 60;
constexpr int kCarouselHeight = 220;
constexpr int kDateRowTop = 288;
constexpr double kShareBarSeconds = 0.5;
const QColor kTextColour(0x42, 0x49, 0x4d);
const QColor kCongratulationColour(231, 100, 51);

QString upper(const QString &text)
{
    return DeviceProfile::current().locale.toUpper(text);
}
}

BadgeDetailViewController::BadgeDetailViewController(QObject *parent)
    : ViewController(parent)
{
}

BadgeDetailViewController::~BadgeDetailViewController()
{
    m_lifetime.invalidate(); // answers of the social library may arrive on other threads
}

bool BadgeDetailViewController::isTallPhone() const
{
    // Tall means a screen height of 568 points. It selects the taller card and the lower date row,
    // and changes how the share bar and the share button behave.
    return std::abs(DeviceProfile::current().screenSizePoints.height() - 568) < 2.220446049250313e-16;
}

void BadgeDetailViewController::viewDidLoad()
{
    ViewController::viewDidLoad();
    // rebuildContent fills it again at the end of viewDidLoad, through initializeUI.
    m_carouselData.clear();
    // A loader set before the view loads is kept; otherwise the gamification module's loader
    // serves every carousel badge.
    if (!m_badgeImageLoader)
        m_badgeImageLoader = KDMGamificationModule::defaultModule()->imageLoader();

    View *root = view();
    KDStyleSheet::globalStyleSheet()->styleElementWithStyles(root, QStringLiteral("BadgeDetailViewController"));
    m_mainView = new View(root);
    m_mainView->setBackgroundColor(Qt::white);
    m_mainView->setCornerRadius(3);
    m_headlineView = new BadgeHeadlineView(m_mainView);
    // These labels belong to the headline view; the controller keeps pointers only to style and
    // fill them.
    m_headlineLabel = m_headlineView->headlineLabel();
    m_congratulationLabel = m_headlineView->congratulationLabel();
    m_badgeCarousel = new CarouselView(m_mainView);
    m_unlockedAtLabel = new Label(m_mainView);
    m_dateLabel = new Label(m_mainView);
    m_descriptionLabel = new Label(m_mainView);
    m_shareButton = new Button(m_mainView);
    m_closeButton = new Button(m_mainView);
    m_badgeShareView = new BadgeShareView(m_mainView);

    m_headlineLabel->setTextColor(kTextColour);
    m_congratulationLabel->setTextColor(kCongratulationColour);
    m_unlockedAtLabel->setTextAlignment(Qt::AlignRight | Qt::AlignVCenter);
    m_unlockedAtLabel->setFont(Font::systemFont(13));
    m_unlockedAtLabel->setTextColor(QColor(0x88, 0x8e, 0x94));
    m_dateLabel->setFont(Font::boldSystemFont(13));
    m_dateLabel->setTextColor(kTextColour);
    m_descriptionLabel->setFont(Font::systemFont(14));
    m_descriptionLabel->setTextColor(kTextColour);
    m_descriptionLabel->setTextAlignment(Qt::AlignHCenter | Qt::AlignTop);
    m_descriptionLabel->setNumberOfLines(0);
    m_shareButton->setTitle(upper(KDLocalizedString(QStringLiteral("Share"))));
    m_shareButton->setFont(Font::named(kFontName, 18));
    m_shareButton->setTitleColor(Qt::white);
    m_shareButton->setBackgroundImage(Image::named(QStringLiteral("me_download_button.png")).stretchableImageWithLeftCapWidth(10, 10));
    m_shareButton->addAction([this] { shareButtonClicked(); });
    m_closeButton->setTitle(QStringLiteral("\u00d7"));
    m_closeButton->setFont(Font::boldSystemFont(24));
    m_closeButton->setTitleColor(QColor(0x88, 0x8e, 0x94));
    m_closeButton->addAction([this] { buttonToFinishController(); });

    // initializeUI needs every view above to exist.
    initializeUI();
    localizeUI();
}

void BadgeDetailViewController::localizeUI()
{
    m_unlockedAtLabel->setText(KDLocalizedString(QStringLiteral("unlocked on")));
    m_congratulationLabel->setText(upper(KDLocalizedString(QStringLiteral("congratulations"))));
}

void BadgeDetailViewController::initializeUI()
{
    m_headlineView->setLabelFont(Font::named(kFontName, 30));

    // By default the headline has already turned to the title and the carousel shows. A new award
    // instead starts on the congratulation face with the carousel and share button hidden, and
    // waits for viewDidAppear.
    m_congratulationLabelAlreadyFlipped = true;
    m_headlineView->setFlipProgress(1);
    m_headlineView->setHeadlineHidden(false);
    m_badgeCarousel->setHidden(false);
    if (m_newBadgeAchieved) {
        m_headlineView->setFlipProgress(0);
        m_badgeCarousel->setHidden(true);
        m_shareButton->setHidden(true);
        m_congratulationLabelAlreadyFlipped = false;
    }

    // On the tall phone the date row moves down by half of this, 25 points.
    m_dateLabelBottomConstaint = isTallPhone() ? 50 : 0;
    m_mainViewHeightConstraint = isTallPhone() ? kTallCardHeight : kCardHeight;

    m_badgeShareView->setDelegate(this);
    m_badgeCarousel->setDataSource(this);
    m_badgeCarousel->setDelegate(this);
    // Made once: setDataGroup can run initializeUI again and must not add a second pair.
    if (!m_leftSwipe) {
        auto handler = [this](SwipeGestureRecognizer &recognizer) { handleCarouselSwipeFrom(recognizer); };
        m_leftSwipe = new SwipeGestureRecognizer(m_badgeCarousel, SwipeGestureRecognizer::Direction::Left, handler);
        m_rightSwipe = new SwipeGestureRecognizer(m_badgeCarousel, SwipeGestureRecognizer::Direction::Right, handler);
    }
    // Until an awarded badge is in the centre there is nothing to share or date.
    m_shareButton->setHidden(true);
    m_dateLabel->setHidden(true);
    m_unlockedAtLabel->setHidden(true);
    // Off the card; showBadgeShareViewWithDelay slides it to 0.
    m_badgeShareViewBottomConstraint = kShareBarHidden;
    // The card is laid out first so the carousel already has its frame when rebuildContent reloads
    // it.
    layoutCard();
    rebuildContent();
}

void BadgeDetailViewController::rebuildContent()
{
    m_carouselData.clear();
    if (m_dataGroup) {
        // Group types 1 and 2 list their items; any other type shows its single value, and a group
        // with neither shows nothing.
        if (m_dataGroup->groupType() == 1 || m_dataGroup->groupType() == 2)
            addGamificationDataItemsToCarouselData(m_dataGroup->dataItems());
        else if (m_dataGroup->value())
            m_carouselData.append(m_dataGroup->value());
    } else {
        addGamificationDataItemsToCarouselData(m_gamificationDataItems);
    }
    m_badgeCarousel->reloadData();
    // An empty carousel clears the current badge and the description and hides the headline.
    if (m_carouselData.isEmpty()) {
        m_currentData.reset();
        m_headlineView->setHeadlineHidden(true);
        m_descriptionLabel->setText(QString());
        return;
    }
    m_headlineView->setHeadlineHidden(false);
    // Taken before the scroll: with 0 or -1 the texts are filled by calling the scroll-end handler
    // directly, and with 2 the scroll's own end is left to do it.
    const int last = indexOfTheLastFulfilledBadge();
    goToLastFulfilledBadge();
    // A negative index is clamped to 0; value() gives null for an index out of range.
    const int index = std::max(0, m_badgeCarousel->currentItemIndex());
    m_currentData = m_carouselData.value(index);
    if (m_currentData)
        m_headlineLabel->setText(upper(m_currentData->title()));
    // Nothing scrolls when the screen opens on its first badge: show that badge's texts now.
    if (last <= 0)
        carouselDidEndScrollingAnimation(*m_badgeCarousel);
}

void BadgeDetailViewController::setDataGroup(const KDMGamificationDataGroup::Ptr &group)
{
    m_dataGroup = group;
    // Before the view loads, viewDidLoad picks the group up; after, the whole state is reset and
    // rebuilt.
    if (isViewLoaded())
        initializeUI();
}

void BadgeDetailViewController::addGamificationDataItemsToCarouselData(const QList<KDDatabaseGamificationData::Ptr> &items)
{
    for (const KDDatabaseGamificationData::Ptr &item : items) {
        // Null items and items in state 1 stay out of the carousel.
        if (item && item->currentState() != 1)
            m_carouselData.append(item);
    }
}

int BadgeDetailViewController::indexOfTheLastFulfilledBadge() const
{
    int index = -1;
    // Only the unbroken run from the start counts: fulfilled, fulfilled, not, fulfilled gives 1; a
    // first badge not fulfilled gives -1.
    while (index + 1 < m_carouselData.size() && m_carouselData[index + 1]->fulfilled())
        ++index;
    return index;
}

void BadgeDetailViewController::goToLastFulfilledBadge()
{
    const int index = indexOfTheLastFulfilledBadge();
    // -1 leaves the carousel where reloadData put it.
    if (index != -1)
        m_badgeCarousel->scrollToItemAtIndex(index, true);
}

void BadgeDetailViewController::viewDidAppear(bool animated)
{
    ViewController::viewDidAppear(animated);
    // Only while the congratulation still shows, so showing the screen again after the flip does
    // not replay it.
    if (m_newBadgeAchieved && !m_congratulationLabelAlreadyFlipped) {
        doBadgeAwardedAnimation();
        playAwardSound();
    }
}

void BadgeDetailViewController::viewDidLayoutSubviews()
{
    ViewController::viewDidLayoutSubviews();
    layoutCard();
}

void BadgeDetailViewController::layoutCard()
{
    if (!m_mainView)
        return;
    const QRect screen = view()->bounds();
    // The card is capped to fit within the margins and centred: on a 480-point screen, 460 stays
    // 460 and the card sits at y 10.
    const int height = std::min(m_mainViewHeightConstraint, screen.height() - 2 * kCardMargin);
    const int width = screen.width() - 2 * kCardMargin;
    m_mainView->setFrame(QRect(kCardMargin, (screen.height() - height) / 2, width, height));

    m_closeButton->setFrame(QRect(width - 40, 4, 36, 36));
    m_headlineView->setFrame(QRect(40, 10, width - 80, 46));
    m_badgeCarousel->setFrame(QRect(0, kCarouselTop, width, kCarouselHeight));
    const int dateTop = kDateRowTop + m_dateLabelBottomConstaint / 2;
    m_unlockedAtLabel->setFrame(QRect(0, dateTop, width / 2 - 3, 20));
    m_dateLabel->setFrame(QRect(width / 2 + 3, dateTop, width / 2 - 3, 20));
    const int descriptionTop = dateTop + 26;
    const int descriptionBottom = height - BadgeShareView::kHeight - 6;
    // The description fills the space down to just above the share bar, never with a negative
    // height.
    m_descriptionLabel->setFrame(QRect(20, descriptionTop, width - 40, std::max(0, descriptionBottom - descriptionTop)));
    m_shareButton->setFrame(QRect((width - 140) / 2, height - 48, 140, 36));
    // The bar rests flush with the card's bottom and is moved down by
    // m_badgeShareViewBottomConstraint, so 0 shows it and kShareBarHidden pushes it off.
    m_badgeShareView->setFrame(QRect(0, height - BadgeShareView::kHeight + m_badgeShareViewBottomConstraint, width,
                                     BadgeShareView::kHeight));
}

void BadgeDetailViewController::buttonToFinishController()
{
    // With no delegate set, nothing happens.
    if (BadgeDetailViewControllerDelegate *delegate = m_delegate.get())
        delegate->badgeDetailViewControllerDidFinished(this);
}

void BadgeDetailViewController::shareButtonClicked()
{
    showBadgeShareViewWithDelay(0);
}

void BadgeDetailViewController::handleCarouselSwipeFrom(SwipeGestureRecognizer &recognizer)
{
    // Any swipe first turns a congratulation that still shows, even a swipe that cannot move the
    // carousel.
    if (m_newBadgeAchieved && !m_congratulationLabelAlreadyFlipped) {
        flipHeadlineView();
        m_congratulationLabelAlreadyFlipped = true;
    }
    const int index = m_badgeCarousel->currentItemIndex();
    // Left goes to the next item and right to the previous; nothing moves past either end or when
    // there is no current item.
    const int target = recognizer.direction() == SwipeGestureRecognizer::Direction::Left ? index + 1 : index - 1;
    if (index < 0 || target < 0 || target >= m_badgeCarousel->numberOfItems())
        return;
    m_badgeCarousel->scrollToItemAtIndex(target, true);
}

void BadgeDetailViewController::setShareBarConstraint(int value, double delay)
{
    // Stored first so layoutCard keeps the bar at its new place; the target keeps the current
    // frame and moves it only vertically.
    m_badgeShareViewBottomConstraint = value;
    const QRect target = m_badgeShareView->frame().translated(
        0, m_mainView->height() - BadgeShareView::kHeight + value - m_badgeShareView->frame().y());
    QPointer<BadgeShareView> bar = m_badgeShareView;
    Animator::animate(kShareBarSeconds, [bar, target] { bar->setFrame(target); }, {},
                      AnimationOptions{delay, AnimationCurve::EaseInOut});
}

void BadgeDetailViewController::showBadgeShareViewWithDelay(double seconds)
{
    // A bar already at 0 is not animated again.
    if (m_badgeShareViewBottomConstraint == 0)
        return;
    setShareBarConstraint(0, seconds);
}

void BadgeDetailViewController::hideBadgeShareViewWithDelay(double seconds)
{
    setShareBarConstraint(kShareBarHidden, seconds);
}

void BadgeDetailViewController::flipHeadlineView()
{
    // From the congratulation face (0) to the title (1) over 0.8 s.
    m_headlineView->setFlipProgress(0);
    Animator::shared().animateProperties(0.8, {{m_headlineView, "flipProgress", 1.0}});
}

void BadgeDetailViewController::doBadgeAwardedAnimation()
{
    // A chain of m_lifetime-bound completions: scale to 1.2 in 0.5 s, settle to 1.0 in 0.1 s, zoom
    // the carousel in over 0.4 s, then turn the headline and show the bar.
    QPointer<BadgeHeadlineView> headline = m_headlineView;
    QPointer<CarouselView> carousel = m_badgeCarousel;
    const QRect carouselFrame = carousel->frame();
    headline->setCongratulationScale(0.1);
    Animator &animator = Animator::shared();
    animator.animateProperties(
        0.5, {{headline, "congratulationScale", 1.2}},
        m_lifetime.bind([this, headline, carousel, carouselFrame](bool) {
            Animator::shared().animateProperties(
                0.1, {{headline, "congratulationScale", 1.0}},
                m_lifetime.bind([this, carousel, carouselFrame](bool) {
                    // The carousel zooms in from ten times its size, fading in.
                    const QPoint centre = carouselFrame.center();
                    const QSize large = carouselFrame.size() * 10;
                    // Same centre, ten times the size: a 320 × 220 frame starts as 3200 × 2200.
                    carousel->setFrame(QRect(centre - QPoint(large.width() / 2, large.height() / 2), large));
                    carousel->setAlpha(0);
                    carousel->setHidden(false);
                    Animator::animate(
                        0.4,
                        [carousel, carouselFrame] {
                            carousel->setAlpha(1);
                            carousel->setFrame(carouselFrame);
                        },
                        m_lifetime.bind([this](bool) {
                            // False during the 0.8 s wait so that a swipe counts as the turn; the
                            // flip's completion sets it true.
                            m_congratulationLabelAlreadyFlipped = false;
                            // The headline turns to the title 0.8 s later, unless a swipe turned it.
                            Animator::shared().animateProperties(
                                0.8, {{m_headlineView, "flipProgress", 1.0}}, {}, AnimationOptions{0.8, AnimationCurve::EaseInOut},
                                m_lifetime.bind([this] { m_congratulationLabelAlreadyFlipped = true; }));
                            // The bar slides in with the same 0.8 s delay as the flip.
                            showBadgeShareViewWithDelay(0.8);
                        }),
                        AnimationOptions{0, AnimationCurve::EaseOut});
                }),
                AnimationOptions{0, AnimationCurve::Linear});
        }),
        AnimationOptions{0, AnimationCurve::EaseIn});
}

void BadgeDetailViewController::playAwardSound()
{
    const QString path = Bundle::main().pathForResource(kAwardSoundName, QString());
    // Without the sound file the award is silent.
    if (path.isEmpty())
        return;
    // Made once and reused for later awards.
    if (!m_audioPlayer) {
        m_audioPlayer = new QSoundEffect(this);
        m_audioPlayer->setSource(QUrl::fromLocalFile(path));
    }
    m_audioPlayer->play();
}

int BadgeDetailViewController::numberOfItemsInCarousel(CarouselView &)
{
    return int(m_carouselData.size());
}

View *BadgeDetailViewController::carouselViewForItemAtIndex(CarouselView &, int index, View *)
{
    const KDDatabaseGamificationData::Ptr badge = m_carouselData.value(index);
    // A missing item gets an empty URL. A new badge view is made for each request, and the third
    // argument is not used.
    auto *item = BadgeImageView::badgeWithURL(QUrl(badge ? badge->iPhoneImageUrlForCurrentState() : QString()), BadgeImageView::Detail,
                                              m_badgeImageLoader, QRect(0, 0, kItemSide, kItemSide));
    item->setHidden(false);
    // URL, loader, type and frame are all set before prepareForDisplay, as it needs.
    item->prepareForDisplay();
    return item;
}

QVector3D BadgeDetailViewController::carouselItemTransformForOffset(CarouselView &, double offset, const QVector3D &)
{
    // Items sit 1.1 item sides apart and recede up to 300 units: offset 0.5 gives x = 0.55 sides
    // and z = −150; beyond 1 the depth stays −300.
    return QVector3D(float(1.1 * offset * kItemSide), 0.0f, float(-300.0 * std::min(1.0, std::abs(offset))));
}

void BadgeDetailViewController::carouselWillBeginScrollingAnimation(CarouselView &)
{
    // On the tall phone the bar stays while scrolling.
    if (!isTallPhone())
        hideBadgeShareViewWithDelay(kShareBarDelay);
}

void BadgeDetailViewController::carouselDidEndScrollingAnimation(CarouselView &carousel)
{
    if (m_carouselData.isEmpty())
        return;
    // The index is clamped to 0; a null item changes nothing.
    m_currentData = m_carouselData.value(std::max(0, carousel.currentItemIndex()));
    if (!m_currentData)
        return;
    m_descriptionLabel->setHidden(false);
    // State 4 is the awarded state: date, fulfilled description and title show.
    if (m_currentData->currentState() == 4) {
        m_unlockedAtLabel->setHidden(false);
        m_dateLabel->setHidden(false);
        m_descriptionLabel->setText(m_currentData->descriptionFulfilled());
        const QDateTime reached = m_currentData->stateReachedAwarded();
        // Shown in local time; an invalid date leaves the label empty.
        m_dateLabel->setText(reached.isValid() ? mediumDateString(reached.toLocalTime().date()) : QString());
        const QString title = upper(m_currentData->title());
        if (m_headlineLabel->text() != title)
            m_headlineLabel->setText(title);
        // Short phones without a new award use the share button instead of the bar. Otherwise the
        // bar slides in only once the headline has turned.
        if (!isTallPhone() && !m_newBadgeAchieved) {
            m_shareButton->setHidden(false);
            return;
        }
        if (m_congratulationLabelAlreadyFlipped)
            showBadgeShareViewWithDelay(kShareBarDelay);
        return;
    }
    // Any other state hides the date and sharing and shows the text for a badge not yet earned.
    m_dateLabel->setHidden(true);
    m_unlockedAtLabel->setHidden(true);
    m_shareButton->setHidden(true);
    m_descriptionLabel->setText(m_currentData->descriptionNonFulfilled());
    hideBadgeShareViewWithDelay(kShareBarDelay);
}

namespace {
KDNetworkBadgeAward awardFor(const KDDatabaseGamificationData &badge)
{
    // What the network engine needs to build the post content: badge title, content name and the
    // awarded picture base.
    KDNetworkBadgeAward award;
    award.badgeName = badge.title();
    award.contentName = badge.contentName();
    award.pictureBaseUrl = badge.imageBaseUrlAwarded();
    return award;
}
}

void BadgeDetailViewController::badgeShareViewDidFacebookButtonClicked(BadgeShareView *)
{
    if (!m_currentData)
        return;
    const KDNetworkBadgeAward award = awardFor(*m_currentData);
    // No post object for the service means nothing happens.
    const std::shared_ptr<KDSPost> post = KDSPost::postForSocialCommunityWithType(KDSSocialCommunityTypeFacebook);
    if (!post)
        return;
    // The centred badge is drawn with a 20-point white margin and attached.
    if (auto *item = qobject_cast<BadgeImageView *>(m_badgeCarousel->itemViewAtIndex(m_badgeCarousel->currentItemIndex())))
        post->addImage(item->viewAsImageWithOffset(20));
    // Bound to m_lifetime so it does nothing once the controller is gone, and sent to the main
    // queue because the publish answer may come on another thread.
    auto marked = m_lifetime.bind([this] { m_badgeShareView->setSharedStateOnButtonWithIndex(KDMBadgeShareViewIndexFacebookButton); });
    // When the user sends, the message goes to the network engine for post parameters. The post is
    // then published in the background without its image and without this handler.
    post->setPostHandler([award, marked](std::shared_ptr<KDSPost> sent) {
        KDNetworkEngine::defaultEngine().facebookPostContentForFitnessEvent(
            award, sent->message(),
            [sent, marked](const std::shared_ptr<KDNFacebookPostContentSuccessResponse> &content) {
                sent->setRequestParameters(content->parametersDictionary());
                sent->setPostHandler(nullptr);
                sent->removeAllImages();
                sent->publishInBackgroundWithCompletionHandler([marked](KDSCompletionStatus status, std::optional<KDNError>) {
                    if (status == KDSCompletionStatusSucceeded)
                        MainQueue::async(marked);
                });
            },
            [](const std::shared_ptr<KDNErrorResponse> &error) {
                ConsoleLog::log(QStringLiteral("Cant post on Facebook because of:%1").arg(error ? error->description() : QString()));
            });
    });
    // Errors from the dialog are only logged.
    post->publishWithViewController(this, [](KDSCompletionStatus, std::optional<KDNError> error) {
        if (error)
            ConsoleLog::log(QStringLiteral("Cant post on Facebook because of:%1").arg(error->localizedDescription()));
    });
}

void BadgeDetailViewController::badgeShareViewDidTwitterButtonClicked(BadgeShareView *)
{
    if (!m_currentData)
        return;
    // The tweet is made and shown only after the engine answers with its text.
    KDNetworkEngine::defaultEngine().twitterPostContentForFitnessEvent(
        awardFor(*m_currentData),
        m_lifetime.bind([this](const std::shared_ptr<KDNTwitterPostContentSuccessResponse> &content) {
            const std::shared_ptr<KDSPost> tweet = KDSPost::postForSocialCommunityWithType(KDSSocialCommunityTypeTwitter);
            if (!tweet)
                return;
            tweet->setMessage(content->message());
            tweet->publishWithViewController(this, m_lifetime.bind([this](KDSCompletionStatus status, std::optional<KDNError>) {
                // Only a hand-over status marks the button.
                if (status != KDSCompletionStatusHandedOver)
                    return;
                MainQueue::async(m_lifetime.bind(
                    [this] { m_badgeShareView->setSharedStateOnButtonWithIndex(KDMBadgeShareViewIndexTwitterButton); }));
            }));
        }),
        [](const std::shared_ptr<KDNErrorResponse> &error) {
            ConsoleLog::log(error ? error->description() : QStringLiteral("(no reply)"));
        });
}

QString BadgeDetailViewController::mailBody() const
{
    const QString displayName = Bundle::main().objectForInfoDictionaryKey(QStringLiteral("CFBundleDisplayName")).toString();
    QString shortName = displayName;
    // Every " PRO" is dropped from the short name.
    shortName.remove(QStringLiteral(" PRO"));
    const QString site = Settings::shared().string(kWebSiteURLKey, kWebSiteURLDefault);
    // The name goes into the path percent-encoded: a display name may hold spaces.
    const QString segment = QString::fromLatin1(QUrl::toPercentEncoding(shortName.toLower()));
    // A trailing slash on the site is dropped: short name "my app" gives
    // "<site>/apps/my%20app/lite".
    const QString link = (site.endsWith(QLatin1Char('/')) ? site.chopped(1) : site)
                       + Format::formatOr(QStringLiteral("/apps/%@/%@"), {segment, QStringLiteral("lite")}, QString());
    // Uses the localized format. If it cannot be formatted, the key itself is formatted, and
    // failing that the body is empty.
    const QString format = KDLocalization::sharedLocalization().localizedStringWithKey(kMailBodyKey, kMailBodyComment);
    // The texts go into HTML: the server's title and the names are escaped.
    const QVariantList arguments{(m_currentData ? m_currentData->title() : QString()).toHtmlEscaped(), displayName.toHtmlEscaped(),
                                 link.toHtmlEscaped(), shortName.toHtmlEscaped()};
    // An HTML body: its line breaks are written as "<br>".
    QString body = Format::formatOr(format, arguments, Format::formatOr(kMailBodyKey, arguments, QString()));
    return body.replace(QLatin1Char('\n'), QStringLiteral("<br>"));
}

void BadgeDetailViewController::badgeShareViewDidMailButtonClicked(BadgeShareView *)
{
    // The controller both presents the dialog and receives its outcome in
    // mailComposeControllerDidFinish.
    KDSMailHelper::showSendMailDialogWithRecipient(std::nullopt, QString(), mailBody(), this, this);
}

void BadgeDetailViewController::mailComposeControllerDidFinish(MailComposeViewController *controller, MailComposeResult result,
                                                               std::optional<KDNError>)
{
    if (controller)
        controller->dismissViewControllerAnimated(true);
    // Only a sent mail marks the button; any other result just dismisses the dialog.
    if (result == MailComposeResult::Sent)
        m_badgeShareView->setSharedStateOnButtonWithIndex(KDMBadgeShareViewIndexMailButton);
}
