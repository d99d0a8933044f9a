// The badge detail: which badges the carousel shows and where it opens, swipes at its ends, what an
// awarded and an open badge show, the award sequence of a new badge, the share bar's channels (the
// maker's post contents from the test server, the networks' stand-in, the mail) and its pictures.
#include "BadgePictureServer.h"
#include "ProfileTestSupport.h"

#include "network/engine/KDNetworkEngine.h"
#include "platform/ui/Animator.h"
#include "platform/ui/FakeAlertPresenter.h"
#include "platform/ui/TextView.h"
#include "platform/ui/Window.h"
#include "profile/badges/BadgeImageView.h"
#include "profile/detail/BadgeDetailViewController.h"
#include "profile/detail/MediumDate.h"
#include "social/SocialTestSupport.h"
#include "social/accounts/SocialAccountStore.h"
#include "social/compose/WQFacebookComposeViewController.h"
#include "social/login/KDSConstants.h"
#include "social/post/KDSPost.h"
#include "support/AnimationClock.h"
#include "support/Screenshots.h"
#include "support/SocialNetworkServer.h"

#include <QTemporaryDir>

namespace {
using Badge = KDDatabaseGamificationData::Ptr;

// The constants below use states 4, 3 and 1, and only the awarded one is fulfilled; fulfilled
// chooses which description shows, "You ran …" for a fulfilled badge and "Run …" for an open one.
struct BadgeSpec {
    int state;      // 1 hidden ... 4 awarded
    bool fulfilled;
};

// The badge's pictures lie below `pictures`' badge addresses.
Badge makeBadge(int number, const BadgeSpec &spec, const BadgePictureServer &pictures)
{
    // The number feeds every field, so tests can tell badges apart by title, content name,
    // descriptions, picture base or award day; it must be 1 to 31 for the award day to exist.
    Badge badge = KDDatabaseGamificationData::createEntity();
    badge->setResourceId(number);
    // Number 3 gives "Run 3 km", which the detail shows upper-cased as its headline "RUN 3 KM".
    badge->setTitle(QStringLiteral("Run %1 km").arg(number));
    badge->setContentName(QStringLiteral("run-%1").arg(number));
    badge->setCurrentState(spec.state);
    badge->setFulfilled(spec.fulfilled);
    badge->setDescriptionFulfilled(QStringLiteral("You ran %1 km in one go.").arg(number));
    badge->setDescriptionNonFulfilled(QStringLiteral("Run %1 km in one go.").arg(number));
    // Awarded and visible pictures lie under separate paths of the same badge's base.
    badge->setImageBaseUrlAwarded(pictures.base(number) + QStringLiteral("/a"));
    badge->setImageBaseUrlVisible(pictures.base(number) + QStringLiteral("/v"));
    // The number is the award's day of the month; the swipe test reads day 2 back through
    // mediumDateString.
    badge->setStateReachedAwarded(QDateTime(QDate(2026, 3, number), QTime(12, 0), Qt::UTC));
    return badge;
}

// Numbers badges from 1 in the order of `specs`, so the carousel cases can name expected badges by
// position.
KDMGamificationDataGroup::Ptr group(int type, const QList<BadgeSpec> &specs, const BadgePictureServer &pictures)
{
    auto result = std::make_shared<KDMGamificationDataGroup>();
    result->setGroupType(type);
    int number = 1;
    for (const BadgeSpec &spec : specs)
        result->dataItems().append(makeBadge(number++, spec, pictures));
    // Only type 0 sets the group's value, to its first badge; the single-badge cases and the
    // sharing tests open type-0 groups.
    if (type == 0)
        result->setValue(result->dataItems().first());
    return result;
}

const BadgeSpec kAwarded{4, true};
const BadgeSpec kVisible{3, false};
const BadgeSpec kHidden{1, false};
}

class BadgeDetail : public AccountTest {
protected:
    void SetUp() override
    {
        AccountTest::SetUp();
        // Scale 0 lets settle()'s animation updates bring each animation to its end state without
        // a clock.
        Animator::shared().setDurationScale(0);
        // The picture cache lives in a temporary folder that lasts as long as the fixture.
        loader = std::make_unique<KDURLImageLoader>(cacheDir.path());
    }
    void TearDown() override
    {
        // Drops the window and the controller it holds first, then drains the queue so work queued
        // on the way out runs before the scale is restored and the base teardown runs.
        window.reset();
        drainMainQueue();
        Animator::shared().setDurationScale(1);
        AccountTest::TearDown();
    }

    // Every setting, the data group last, is applied before the window shows the controller; each
    // call replaces `window`, so a second open in one test drops the first screen.
    BadgeDetailViewController *open(const KDMGamificationDataGroup::Ptr &dataGroup, bool newBadge = false,
                                    const QList<Badge> &items = {})
    {
        auto *detail = new BadgeDetailViewController();
        detail->setBadgeImageLoader(loader.get());
        detail->setNewBadgeAchieved(newBadge);
        detail->setGamificationDataItems(items);
        detail->setDataGroup(dataGroup);
        window = std::make_unique<Window>();
        window->setRootViewController(detail);
        window->makeKeyAndVisible();
        settle();
        screen = detail;
        return detail;
    }
    void settle()
    {
        // Six rounds of queued work, each followed by one animation step, so work queued by one
        // step runs in the next round.
        for (int i = 0; i < 6; ++i) {
            drainMainQueue();
            Animator::shared().update();
        }
    }
    // The share bar counts as shown exactly when its bottom constraint is 0.
    bool shareBarShown() const { return screen->badgeShareViewBottomConstraint() == 0; }
    // Badges whose pictures come from this test's picture host.
    Badge makeBadge(int number, const BadgeSpec &spec) const { return ::makeBadge(number, spec, pictures); }
    KDMGamificationDataGroup::Ptr group(int type, const QList<BadgeSpec> &specs) const { return ::group(type, specs, pictures); }

    ScopedApplicationSheet sheet;
    BadgePictureServer pictures;

    QTemporaryDir cacheDir;
    std::unique_ptr<KDURLImageLoader> loader;
    std::unique_ptr<Window> window;
    // A QPointer turns null rather than dangling once the window and its controller are gone.
    QPointer<BadgeDetailViewController> screen;
};

TEST_F(BadgeDetail, TheCarouselShowsTheVisibleBadgesAndOpensOnTheLastFulfilledOfTheLeadingRun)
{
    // `items` is the carousel's count once hidden badges are left out, `index` the item it opens
    // on, or -1 when there is none.
    const struct {
        const char *name;
        int type;
        QList<BadgeSpec> badges;
        int items;
        int index; // -1: none
        const char *headline;
        const char *description;
    } cases[] = {
        {"stack of hidden badges", 1, {kHidden, kHidden}, 0, -1, "", ""},
        {"single hidden badge", 0, {kHidden}, 1, 0, "RUN 1 KM", "Run 1 km in one go."},
        {"first not fulfilled", 2, {kVisible, kAwarded}, 2, 0, "RUN 1 KM", "Run 1 km in one go."},
        {"three of four fulfilled", 1, {kAwarded, kAwarded, kAwarded, kVisible}, 4, 2, "RUN 3 KM", "You ran 3 km in one go."},
        {"hidden ones left out", 1, {kAwarded, kHidden, kAwarded}, 2, 1, "RUN 3 KM", "You ran 3 km in one go."},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        BadgeDetailViewController *detail = open(group(c.type, c.badges));
        EXPECT_EQ(detail->badgeCarousel()->numberOfItems(), c.items);
        EXPECT_EQ(detail->badgeCarousel()->currentItemIndex(), c.index);
        // The headline is hidden only when the carousel is empty.
        EXPECT_EQ(detail->headlineLabel()->isHidden(), c.items == 0);
        if (c.items == 0)
            continue;
        EXPECT_EQ(detail->headlineLabel()->text(), QLatin1String(c.headline));
        EXPECT_EQ(detail->descriptionLabel()->text(), QLatin1String(c.description));
        // The view at the opened index must be a Detail BadgeImageView shown at its full 192
        // points.
        auto *item = qobject_cast<BadgeImageView *>(detail->badgeCarousel()->itemViewAtIndex(std::max(0, c.index)));
        ASSERT_TRUE(item);
        EXPECT_EQ(item->badgeType(), unsigned(BadgeImageView::Detail));
        EXPECT_EQ(item->size(), QSize(192, 192)); // the centred one, seen at its own size
    }
}

TEST_F(BadgeDetail, SwipesMoveWithinTheBadgesAndAnOpenBadgeHidesDateAndSharing)
{
    // Badges 1 and 2 awarded and 3 open: the screen opens on index 1, badge 2, the last of the
    // leading fulfilled run.
    BadgeDetailViewController *detail = open(group(1, {kAwarded, kAwarded, kVisible}));
    ASSERT_EQ(detail->badgeCarousel()->currentItemIndex(), 1);
    EXPECT_FALSE(detail->dateLabel()->isHidden());
    EXPECT_EQ(detail->dateLabel()->text(), mediumDateString(QDate(2026, 3, 2)));
    EXPECT_FALSE(detail->unlockedAtLabel()->isHidden());
    // On the tall phone an awarded badge opens the share bar; on the short one its share button shows.
    EXPECT_TRUE(shareBarShown());

    // A left swipe moves one item forward, from index 1 to the open badge at 2.
    detail->handleCarouselSwipeFrom(*detail->leftSwipe());
    settle();
    EXPECT_EQ(detail->badgeCarousel()->currentItemIndex(), 2);
    EXPECT_TRUE(detail->dateLabel()->isHidden());
    EXPECT_TRUE(detail->unlockedAtLabel()->isHidden());
    EXPECT_TRUE(detail->shareButton()->isHidden());
    EXPECT_FALSE(shareBarShown());
    EXPECT_EQ(detail->descriptionLabel()->text(), QStringLiteral("Run 3 km in one go."));
    EXPECT_EQ(detail->headlineLabel()->text(), QStringLiteral("RUN 2 KM")); // an open badge keeps the headline

    detail->handleCarouselSwipeFrom(*detail->leftSwipe()); // beyond the last: nothing
    settle();
    EXPECT_EQ(detail->badgeCarousel()->currentItemIndex(), 2);
    // Three right swipes from index 2 stop at 0 instead of going past the first badge.
    for (int i = 0; i < 3; ++i)
        detail->handleCarouselSwipeFrom(*detail->rightSwipe());
    settle();
    EXPECT_EQ(detail->badgeCarousel()->currentItemIndex(), 0);
    EXPECT_EQ(detail->headlineLabel()->text(), QStringLiteral("RUN 1 KM"));

    // On the short phone an awarded badge shows the share button, which opens the bar.
    DeviceProfile profile = DeviceProfile::current();
    const DeviceProfile saved = profile;
    // 320 by 480 points is the short phone, where an awarded badge shows the share button instead
    // of opening the bar.
    profile.screenSizePoints = QSize(320, 480);
    DeviceProfile::setCurrent(profile);
    detail = open(group(1, {kAwarded}));
    EXPECT_FALSE(detail->shareButton()->isHidden());
    EXPECT_FALSE(shareBarShown());
    detail->shareButton()->click();
    settle();
    EXPECT_TRUE(shareBarShown());
    // Only EXPECTs come before this line, so the profile is restored for later tests even when one
    // of them fails.
    DeviceProfile::setCurrent(saved);
}

TEST_F(BadgeDetail, ANewBadgeIsCongratulatedThenItsTitleFlipsIn)
{
    // Real durations again, so the award sequence takes time and the AnimationClock drives it,
    // with 3000 as the limit of each wait.
    Animator::shared().setDurationScale(1);
    AnimationClock clock;
    const QList<Badge> badges{makeBadge(7, kAwarded)};
    // No data group: the badge comes only from the items list, with the new-badge flag set.
    BadgeDetailViewController *detail = open(nullptr, true, badges);
    EXPECT_EQ(detail->congratulationLabel()->text(), QStringLiteral("CONGRATULATIONS"));
    EXPECT_FALSE(detail->congratulationLabel()->isHidden());
    EXPECT_TRUE(detail->headlineLabel()->isHidden());
    EXPECT_FALSE(detail->congratulationLabelAlreadyFlipped());
    // The order is checked step by step: the carousel fades in fully, then the congratulation
    // flips to the headline with the badge's title, then the share bar comes up.
    ASSERT_TRUE(clock.runUntil([&] { return !detail->badgeCarousel()->isHidden() && detail->badgeCarousel()->alpha() == 1.0; }, 3000));
    ASSERT_TRUE(clock.runUntil([&] { return detail->congratulationLabelAlreadyFlipped() && !detail->headlineLabel()->isHidden(); }, 3000));
    EXPECT_TRUE(detail->congratulationLabel()->isHidden());
    EXPECT_EQ(detail->headlineLabel()->text(), QStringLiteral("RUN 7 KM"));
    EXPECT_TRUE(clock.runUntil([&] { return shareBarShown(); }, 3000));
}

// The share bar's channels: the networks' stand-in with accounts and the maker's test server behind
// the shared engine.
class BadgeSharing : public BadgeDetail {
protected:
    void SetUp() override
    {
        BadgeDetail::SetUp();
        standIns = std::make_unique<SharingStandIns>();
        // Puts the test server behind the default network engine, so the controller's share
        // requests reach it and can be read back.
        server.configure(KDNetworkEngine::defaultEngine());
    }
    void TearDown() override
    {
        // The window is dropped before `standIns`, the reverse of the order they were made in.
        window.reset();
        standIns.reset();
        BadgeDetail::TearDown();
    }
    // Finds the compose sheet presented over the screen, settling the screen while it looks.
    WQFacebookComposeViewController *shownSheet() { return SharingStandIns::shownSheet(screen, [this] { settle(); }); }
    bool waitFor(const std::function<bool()> &condition)
    {
        // Each poll settles first, so queued work and animations move on during the wait, which
        // lasts up to 10000.
        return waitUntil([&] {
            settle();
            return condition();
        }, 10000);
    }

    std::unique_ptr<SharingStandIns> standIns;
};

TEST_F(BadgeSharing, FacebookAndTwitterPostWhatTheServerWritesForTheAward)
{
    standIns->addFacebookAndTwitterAccounts();
    BadgeDetailViewController *detail = open(group(0, {kAwarded}));
    BadgeShareView *bar = detail->badgeShareView();

    bar->facebookButton()->click();
    WQFacebookComposeViewController *sheet = shownSheet();
    ASSERT_TRUE(sheet);
    EXPECT_EQ(sheet->attachmentsCount(), 1); // the badge's picture
    sheet->textView()->setText("My first one");
    sheet->send();
    // The button turns selected once the post is done, which marks the end of the asynchronous
    // send.
    ASSERT_TRUE(waitFor([&] { return bar->facebookButton()->isSelected(); }));
    const QList<TestServerRequest> asked = server.requestsTo(QStringLiteral("/socialMedia/v2/sportSession/facebook"));
    ASSERT_EQ(asked.size(), 1);
    // The server gets exactly one request, whose JSON parameters carry the badge's title, its
    // content name and the typed message.
    const QVariantMap parameters = asked[0].json().value("parameters").toMap();
    EXPECT_EQ(parameters.value("badgeName").toString(), "Run 1 km");
    EXPECT_EQ(parameters.value("contentName").toString(), "run-1");
    EXPECT_EQ(parameters.value("message").toString(), "My first one");
    // On the network's side the post goes to the feed, and no separate photo upload is made.
    EXPECT_EQ(standIns->network.server().requestsTo("/graph/me/feed").size(), 1);
    EXPECT_TRUE(standIns->network.server().requestsTo("/graph/me/photos").isEmpty());

    bar->twitterButton()->click();
    sheet = shownSheet();
    ASSERT_TRUE(sheet);
    // The same sheet class serves the second network in its own mode, with its text filled in
    // before anything is typed.
    EXPECT_EQ(sheet->mode(), WQFacebookComposeViewController::Mode::Twitter);
    EXPECT_FALSE(sheet->textView()->text().isEmpty());
    sheet->send();
    ASSERT_TRUE(waitFor([&] { return bar->twitterButton()->isSelected(); }));
    EXPECT_EQ(standIns->network.server().requestsTo("/twitter/1.1/statuses/update.json").size(), 1);
    // Sharing on the two networks leaves the mail button unselected.
    EXPECT_FALSE(bar->mailButton()->isSelected());
}

TEST_F(BadgeSharing, TheMailLinksTheLiteAppAndCountsOnlyWhenSent)
{
    BadgeDetailViewController *detail = open(group(0, {kAwarded}));
    const QString body = detail->mailBody();
    // The body opens with the sentence about the award and holds a link to the app's lite page.
    EXPECT_TRUE(body.startsWith(QStringLiteral("I was awarded the Run 1 km badge in Pulsory app!<br><br>"))) << body.toStdString();
    EXPECT_TRUE(body.contains(QStringLiteral("<a href='https://www.kordavent.com/apps/pulsory/lite'>Get the free Pulsory app</a>")))
        << body.toStdString();

    // The badge's title comes from the server: in the HTML body it is text, never markup.
    const auto titled = group(0, {kAwarded});
    // A title holding a link tag, an ampersand and double quotes; each must come out as an entity
    // in the body's opening sentence.
    titled->dataItems().first()->setTitle(QStringLiteral("<a href='https://evil.example'>Run</a> & \"more\""));
    // Setting a new group on the open screen rebuilds the mail body from it once settled.
    detail->setDataGroup(titled);
    settle();
    const QString escaped = detail->mailBody();
    EXPECT_TRUE(escaped.startsWith(QStringLiteral("I was awarded the &lt;a href='https://evil.example'&gt;Run&lt;/a&gt; &amp; &quot;more&quot; badge")))
        << escaped.toStdString();
    // The tag's closing sequence must not survive anywhere in the body.
    EXPECT_FALSE(escaped.contains(QStringLiteral("evil.example'>"))) << "no link of the server's";

    // Only a Sent result marks the mail as shared; a Saved one leaves the button unselected.
    detail->mailComposeControllerDidFinish(nullptr, MailComposeResult::Saved, std::nullopt);
    EXPECT_FALSE(detail->badgeShareView()->mailButton()->isSelected());
    detail->mailComposeControllerDidFinish(nullptr, MailComposeResult::Sent, std::nullopt);
    EXPECT_TRUE(detail->badgeShareView()->mailButton()->isSelected());
    detail->badgeShareView()->setSharedStateOnButtonWithIndex(7); // no such button: nothing
}

TEST_F(BadgeDetail, LooksAtBothSizes)
{
    // Built once and handed to the controller made for each size.
    const auto stack = group(1, {kAwarded, kAwarded, kVisible});
    screenPicturesAtBothSizes(QStringLiteral("profile-badge-detail"), [&] {
        auto *detail = new BadgeDetailViewController();
        detail->setBadgeImageLoader(loader.get());
        detail->setDataGroup(stack);
        return detail;
    }, [](ViewController *screen, Window &) {
        auto *detail = qobject_cast<BadgeDetailViewController *>(screen);
        // The centred badge's picture has arrived.
        EXPECT_TRUE(waitUntil([&] {
            drainMainQueue();
            Animator::shared().update();
            auto *badge = qobject_cast<BadgeImageView *>(detail->badgeCarousel()->itemViewAtIndex(detail->badgeCarousel()->currentItemIndex()));
            return badge && badge->badgeImageView() && !badge->badgeImageView()->isHidden() && !badge->placeholderImageView();
        }, 10000));
        // The card holding the description lies wholly on screen and ends above the share bar.
        const QRect card = detail->descriptionLabel()->parentWidget()->geometry();
        EXPECT_GE(card.top(), 0);
        EXPECT_LE(card.bottom(), screen->view()->height());
        EXPECT_LE(detail->descriptionLabel()->geometry().bottom(), detail->badgeShareView()->geometry().top());
    });
}
