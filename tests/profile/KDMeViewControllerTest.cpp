// The profile screens: the profile screen's user part, records, badge grid (cells, headers, order,
// the other applications' buttons), its loading only after a user change, the avatar change with
// its upload, its default settings rows; the not-logged-in screen; the card cell; pictures at both
// sizes.
#include "BadgePictureServer.h"
#include "ProfileTestSupport.h"

#include "common/KDEventLog.h"
#include "common/KDEventLogger.h"
#include "platform/Bundle.h"
#include "platform/ui/Animator.h"
#include "platform/ui/BarButtonItem.h"
#include "platform/ui/FakeAlertPresenter.h"
#include "platform/ui/FakeUrlOpener.h"
#include "platform/ui/Font.h"
#include "platform/ui/ImageCropView.h"
#include "platform/ui/ImagePickerController.h"
#include "platform/ui/NavigationController.h"
#include "platform/ui/NavigationItem.h"
#include "platform/ui/TableView.h"
#include "platform/ui/TableViewCell.h"
#include "platform/ui/Window.h"
#include "profile/badges/BadgeCollectionViewCell.h"
#include "profile/gamification/KDMGamificationModule.h"
#include "profile/me/KDMNotLoggedInViewController.h"
#include "profile/me/KDMeStoryboard.h"
#include "profile/me/KDMeViewController.h"
#include "profile/settings/KDMSettingsViewController.h"
#include "profile/settings/KDMSocialSettingsViewController.h"
#include "support/BundleImageCheck.h"
#include "support/Screenshots.h"
#include "support/ScopedTimeZone.h"

#include <QBuffer>
#include <QFile>
#include <QTemporaryDir>

namespace {
// Each ProfileScreen test signs in a user, gives a fresh achievement module that user and the
// test's network engine, and swaps in a fake URL opener and a fake alert presenter. Badges and
// records are added to the test server first, using badgeItem and recordItem, so that the first
// sync brings them in. open() then puts a screen in a navigation controller on a window and waits
// for that sync. settle() pumps the main queue and the animator so callbacks and layout have run
// before any check. The last two tests stand alone, checking the default settings rows and the
// bundled pictures.
const QString kSyncPath = QStringLiteral("/users/gamification/sync");

// Builds one badge as the sync endpoint's map. sortOrder reuses the id, so the badges of a group
// are ordered by id. The three state pictures hang off base, for example base + "/a" for awarded.
// fulfilled chooses between the awarded and visible current states.
QVariantMap badgeItem(qint64 id, const QString &category, const QString &groupType, int priority, bool fulfilled, const QString &base)
{
    return {{QStringLiteral("resourceType"), QStringLiteral("badge")},
            {QStringLiteral("resourceId"), id},
            {QStringLiteral("content"),
             QVariantMap{{QStringLiteral("categoryName"), category},
                         {QStringLiteral("groupType"), groupType},
                         {QStringLiteral("groupName"), groupType},
                         {QStringLiteral("groupPriority"), priority},
                         {QStringLiteral("sortOrder"), int(id)},
                         {QStringLiteral("translations"), QVariantMap{{QStringLiteral("title"), QStringLiteral("Badge %1").arg(id)}}},
                         {QStringLiteral("stateAssetBaseUrls"),
                          QVariantMap{{QStringLiteral("awarded"), base + QStringLiteral("/a")},
                                      {QStringLiteral("visible"), base + QStringLiteral("/v")},
                                      {QStringLiteral("secret"), base + QStringLiteral("/s")}}}}},
            {QStringLiteral("state"), QVariantMap{{QStringLiteral("currentState"), fulfilled ? QStringLiteral("awarded") : QStringLiteral("visible")},
                                                  {QStringLiteral("fulfilled"), fulfilled}}}};
}

// A record item with a single typed value. The value stays a string, so a blank " " can be sent to
// see how an empty record is shown.
QVariantMap recordItem(qint64 id, const QString &type, const QString &value)
{
    return {{QStringLiteral("resourceType"), QStringLiteral("record")},
            {QStringLiteral("resourceId"), id},
            {QStringLiteral("state"), QVariantMap{{QStringLiteral("values"), QVariantList{QVariantMap{{QStringLiteral("type"), type},
                                                                                                   {QStringLiteral("value"), value}}}}}}};
}

// Registered once for the process (the event log keeps its loggers).
class EventRecorder : public KDEventLogger {
public:
    // The static initializer runs only on the first call, so the recorder is added to the event
    // log once per process. Later tests reuse it and must clear events themselves, as the
    // other-apps test does.
    static EventRecorder &shared()
    {
        static const std::shared_ptr<EventRecorder> recorder = [] {
            auto made = std::make_shared<EventRecorder>();
            KDEventLog::sharedLog().addLogger(made);
            return made;
        }();
        return *recorder;
    }
    void logEvent(const QString &name) override { events << name; }
    // Only the downloadUrl parameter is kept, appended after the event name, so a check can
    // compare one string per event.
    void logEventWithParameters(const QString &name, const QVariantMap &parameters) override
    {
        events << name + QLatin1Char(' ') + parameters.value("downloadUrl").toString();
    }
    QStringList events;
};

// Keeps each screen whose settings button was pressed, in order, so a test can see which screen
// reached the delegate.
class SettingsPresses : public KDMeViewControllerDelegate {
public:
    void meViewControllerSettingsButtonPressed(KDMeViewController *controller) override { pressed << controller; }
    QList<KDMeViewController *> pressed;
};

// The screen leaves and comes back.
void reappear(ViewController *screen)
{
    // A non-animated disappear and then appear, so the screen gets the callbacks of coming back
    // from another screen without any navigation push.
    screen->beginAppearanceTransition(false, false);
    screen->endAppearanceTransition();
    screen->beginAppearanceTransition(true, false);
    screen->endAppearanceTransition();
}
}

class ProfileScreen : public AccountTest {
protected:
    // The animator's duration scale is set to 0, so every animation ends on the next update. The
    // birthday is stored as UTC midnight before any screen is made.
    void SetUp() override
    {
        AccountTest::SetUp();
        Animator::shared().setDurationScale(0);
        user = signedInUser(&userId);
        user->setFirstname(QStringLiteral("Ann"));
        user->setLastname(QStringLiteral("Lee"));
        user->setBirthday(QDateTime(QDate(1990, 4, 12), QTime(0, 0), Qt::UTC));
        ASSERT_TRUE(user->saveAndWait().ok());
        module = std::make_shared<KDMGamificationModule>();
        module->setNetworkEngine(engine);
        module->setCurrentUser(user);
        // setShared returns the object it replaces; it is kept so that TearDown can restore it.
        previousOpener = UrlOpener::setShared(opener);
        previousAlerts = AlertPresenter::setShared(alerts);
    }
    void TearDown() override
    {
        // The window goes first, taking the screen with it, and the queue is drained. Only then
        // are the shared fakes restored and the module released.
        window.reset();
        drainMainQueue();
        UrlOpener::setShared(previousOpener);
        AlertPresenter::setShared(previousAlerts);
        module.reset();
        Animator::shared().setDurationScale(1);
        AccountTest::TearDown();
    }

    // The screen is not shown yet. The caller owns it until it is handed to a navigation
    // controller.
    KDMeViewController *makeScreen()
    {
        auto *screen = new KDMeViewController();
        screen->setUser(user);
        screen->setGamificationModule(module);
        screen->setNetworkEngine(engine);
        screen->setDelegate(&settingsPresses);
        return screen;
    }
    // The screen in a navigation controller on a window, shown and synchronised.
    KDMeViewController *open()
    {
        KDMeViewController *screen = makeScreen();
        window = std::make_unique<Window>();
        window->setRootViewController(new NavigationController(screen));
        window->makeKeyAndVisible();
        // A finish time after the epoch means at least one sync has ended, and isSyncing being
        // false means none is still running. Together they mark the first load as done.
        EXPECT_TRUE(waitUntil([&] {
            settle();
            return !module->isSyncing() && module->lastTimeGamificationSyncFinished().toMSecsSinceEpoch() > 0;
        }, 10000));
        settle();
        return screen;
    }
    void settle()
    {
        // Several rounds are used because work queued by one drain, or started by an animation
        // step, runs in a later round.
        for (int i = 0; i < 4; ++i) {
            drainMainQueue();
            Animator::shared().update();
        }
    }
    void addBadge(qint64 id, const QString &category, const QString &groupType, int priority, bool fulfilled)
    {
        // pictures.base(id) gives each badge its own address on the local picture server. The grid
        // checks read that address back as its last two path parts.
        addBadgeItem(badgeItem(id, category, groupType, priority, fulfilled, pictures.base(id)));
    }
    void addBadgeItem(const QVariantMap &item) { server.addGamificationItem(userId, QStringLiteral("badges"), item); }

    ScopedApplicationSheet sheet;
    quint64 userId = 0;
    KDDatabaseUser::Ptr user;
    KDMGamificationModule::Ptr module;
    std::shared_ptr<FakeUrlOpener> opener = std::make_shared<FakeUrlOpener>();
    std::shared_ptr<FakeAlertPresenter> alerts = std::make_shared<FakeAlertPresenter>();
    std::shared_ptr<UrlOpener> previousOpener;
    std::shared_ptr<AlertPresenter> previousAlerts;
    std::unique_ptr<Window> window;
    BadgePictureServer pictures;
    SettingsPresses settingsPresses;
};

// One zone west and one east of UTC. Each round drops the window and settles, so the next open()
// builds a new screen under the new zone.
TEST_F(ProfileScreen, TheBirthdayIsTheSameDayWestAndEastOfUtc)
{
    // Kept as the UTC midnight of the day (as the sign-up stores it), shown as that day everywhere.
    for (const QByteArray zone : {"America/Los_Angeles", "Asia/Tokyo"}) {
        ScopedTimeZone timeZone(zone);
        KDMeViewController *screen = open();
        EXPECT_EQ(screen->birthdayLabel()->text(), QStringLiteral("Apr 12, 1990")) << zone.constData();
        window.reset();
        settle();
    }
}

TEST_F(ProfileScreen, ShowsTheUserAndTheRecordsOfTheirSlots)
{
    // The record ids fill the screen's first three slots. Record 99 matches no slot and must not
    // be shown.
    server.addGamificationItem(userId, QStringLiteral("records"), recordItem(KDMeViewController::kFirstRecordId, "repetitions", "42"));
    server.addGamificationItem(userId, QStringLiteral("records"), recordItem(KDMeViewController::kSecondRecordId, "repetitions", " "));
    server.addGamificationItem(userId, QStringLiteral("records"), recordItem(KDMeViewController::kThirdRecordId, "seconds", "90"));
    server.addGamificationItem(userId, QStringLiteral("records"), recordItem(99, "repetitions", "7")); // no slot
    KDMeViewController *screen = open();
    EXPECT_EQ(screen->title(), QStringLiteral("Me"));
    EXPECT_EQ(screen->nameLabel()->text(), QStringLiteral("Ann Lee"));
    EXPECT_EQ(screen->birthdayLabel()->text(), QStringLiteral("Apr 12, 1990"));
    EXPECT_EQ(screen->userImageViewContainer()->size(), QSize(80, 80));
    EXPECT_FALSE(screen->userImageView()->image().isNull()); // the default picture
    // The settings button reaches the delegate; an update of the user rebuilds the user part.
    EXPECT_EQ(screen->navigationItem()->rightBarButtonItem(), screen->settingsButton());
    screen->settingsButton()->trigger();
    EXPECT_EQ(settingsPresses.pressed, QList<KDMeViewController *>{screen});
    user->setFirstname(QStringLiteral("Anna"));
    // The update reaches the screen through its user delegate, and the name label is rebuilt from
    // the changed first name.
    screen->userDelegate()->meModuleDidUpdateUser(nullptr, user);
    EXPECT_EQ(screen->nameLabel()->text(), QStringLiteral("Anna Lee"));
    EXPECT_EQ(screen->recordLabel()->text(), QStringLiteral("RECORDS"));
    QStringList values;
    for (Label *label : screen->recordValueLabels())
        values << label->text();
    // Traced per slot: "42" is shown as it is, the blank repetitions value becomes "---", the
    // seconds record of 90 shows empty, and the fourth slot, which has no record, keeps its
    // placeholder.
    EXPECT_EQ(values, (QStringList{"42", "---", "", KDMeViewController::recordPlaceholders()[3]}));
    EXPECT_TRUE(screen->badgesCollectionView()->isHidden()); // no badge: no grid

    // Coming back without a user change neither loads nor synchronises again; after a login it does.
    const int syncs = server.requestCountTo(kSyncPath);
    reappear(screen);
    settle();
    ASSERT_TRUE(settleEngine());
    EXPECT_EQ(server.requestCountTo(kSyncPath), syncs);
    // Both the screen and the module hear the login. The next appearance then loads and syncs
    // again, which the wait below sees as a higher request count.
    screen->userDelegate()->meModuleDidLoginUser(nullptr, user);
    module->meModuleDidLoginUser(nullptr, user);
    reappear(screen);
    ASSERT_TRUE(waitUntil([&] {
        settle();
        return server.requestCountTo(kSyncPath) > syncs && !module->isSyncing();
    }, 10000));
    // After a remind-later the next appearance loads nothing.
    screen->userDelegate()->meModuleWillRemindUserLaterToLogin(nullptr, user);
    EXPECT_FALSE(screen->shouldLoadLocalGamificationData());
}

TEST_F(ProfileScreen, GridCellsShowTheLastFulfilledBadgesOfAStackAndTheNextOne)
{
    // Category "habits" (not in the table): a stack of five with three fulfilled, a stack all
    // fulfilled, a stack whose first is open and a single badge.
    for (int i = 1; i <= 5; ++i)
        addBadge(100 + i, "habits", "stack", i, i <= 3);
    for (int i = 1; i <= 2; ++i)
        addBadge(200 + i, "habits", "milestone", i, true);
    // Badge 301 shares the "stack" group type but gets a different group name. It therefore forms
    // its own grid item, which is why the grid has four items rather than three.
    addBadgeItem([&] {
        QVariantMap item = badgeItem(301, "habits", "stack", 1, false, pictures.base(301));
        QVariantMap content = item["content"].toMap();
        content["groupName"] = "other";
        item["content"] = content;
        return item;
    }());
    addBadge(401, "habits", "", 0, true);
    KDMeViewController *screen = open();
    CollectionView *grid = screen->badgesCollectionView();
    ASSERT_FALSE(grid->isHidden());
    ASSERT_EQ(grid->numberOfSections(), 1);
    ASSERT_EQ(grid->numberOfItemsInSection(0), 4);

    auto url = [](const BadgeImageView *view) {
        return view->isHidden() ? QStringLiteral("-") : view->imageURL().path().section(QLatin1Char('/'), -2);
    };
    const struct {
        int item;
        const char *title;
        const char *bottom, *middle, *top, *next;
    } cases[] = {
        {0, "BADGE 103", "101/a_iphone@2x.jpg", "102/a_iphone@2x.jpg", "103/a_iphone@2x.jpg", "104/v_iphone@2x.jpg"},
        {1, "BADGE 202", "201/a_iphone@2x.jpg", "202/a_iphone@2x.jpg", "-", "-"},
        {2, "BADGE 301", "301/s_iphone@2x.jpg", "-", "-", "-"},
        {3, "BADGE 401", "401/a_iphone@2x.jpg", "-", "-", "-"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.item);
        auto *cell = qobject_cast<BadgeCollectionViewCell *>(grid->cellForItemAtIndexPath(IndexPath::forItem(c.item, 0)));
        ASSERT_TRUE(cell);
        EXPECT_EQ(cell->titleLabel()->text(), QLatin1String(c.title));
        EXPECT_EQ(url(cell->bottomBadgeImageView()), QLatin1String(c.bottom));
        EXPECT_EQ(url(cell->middleBadgeImageView()), QLatin1String(c.middle));
        EXPECT_EQ(url(cell->topBadgeImageView()), QLatin1String(c.top));
        EXPECT_EQ(url(cell->nextBadgeImageView()), QLatin1String(c.next));
        // Every cell's pictures come through the module's image loader rather than one of their
        // own.
        EXPECT_EQ(cell->bottomBadgeImageView()->imageLoader(), module->imageLoader());
    }

    // A tap opens the group's detail; closing it forgets it.
    grid->tapItemAtIndexPath(IndexPath::forItem(0, 0));
    settle();
    ASSERT_TRUE(screen->badgeDetailViewController());
    // The detail's carousel holds all five badges of the tapped stack, not only the fulfilled
    // ones.
    EXPECT_EQ(screen->badgeDetailViewController()->carouselData().size(), 5);
    screen->badgeDetailViewController()->buttonToFinishController();
    settle();
    EXPECT_FALSE(screen->badgeDetailViewController());
}

TEST_F(ProfileScreen, CategoriesOfOtherAppsOfferThemUntilABadgeIsEarned)
{
    // Categories tied to other applications, each with only an unearned badge, plus one earned
    // habits badge.
    addBadge(11, "running", "", 0, false);
    addBadge(21, "pushups", "", 0, false);
    addBadge(31, "heartrate", "", 0, false);
    addBadge(41, "habits", "", 0, true);
    addBadge(51, "misc", "", 0, false); // no application behind it: progress, never a button to nowhere
    // Only the pushups application's scheme can be opened. Running has no openable scheme, so its
    // header offers a download.
    opener->setOpenableSchemes({QStringLiteral("com.pulsory.pushups.lite")});
    EventRecorder *recorder = &EventRecorder::shared();
    recorder->events.clear();
    KDMeViewController *screen = open();
    CollectionView *grid = screen->badgesCollectionView();
    // This application's category first, the others by rank; a category without a rank keeps its place.
    QStringList order;
    for (const auto &category : screen->badgeCategories())
        order << category->name();
    // Heart rate comes first, then running and pushups by rank. Habits and misc follow in the
    // order they came.
    EXPECT_EQ(order, (QStringList{"heartrate", "running", "pushups", "habits", "misc"}));

    auto header = [&](int section) { return static_cast<BadgeCollectionViewHeaderView *>(grid->headerForSection(section)); };
    grid->resize(grid->width(), 2000); // every header built
    grid->layoutIfNeeded();
    ASSERT_TRUE(header(0) && header(1) && header(2) && header(3) && header(4));
    // Heart rate shows progress, though nothing is earned, as does misc. Running offers a download
    // and pushups an open button.
    EXPECT_EQ(header(0)->headerViewActionType(), int(BadgeCollectionViewHeaderView::Progress));
    EXPECT_EQ(header(0)->progressLabel()->text(), QStringLiteral("0/1 Badges"));
    EXPECT_EQ(header(0)->titleLabel()->text(), QStringLiteral("Heart Rate"));
    EXPECT_EQ(header(1)->headerViewActionType(), int(BadgeCollectionViewHeaderView::Download));
    EXPECT_EQ(header(2)->headerViewActionType(), int(BadgeCollectionViewHeaderView::Open));
    EXPECT_EQ(header(3)->progressLabel()->text(), QStringLiteral("1/1 Badges"));
    EXPECT_EQ(header(4)->headerViewActionType(), int(BadgeCollectionViewHeaderView::Progress));
    EXPECT_EQ(header(4)->progressLabel()->text(), QStringLiteral("0/1 Badges"));
    EXPECT_EQ(header(4)->titleLabel()->text(), QStringLiteral("misc"));

    // The download tap logs the click event with its download address. The list of opened URLs
    // shows that it opens that address too.
    header(1)->downloadButtonTapped();
    EXPECT_EQ(recorder->events, QStringList{"MeTab.Badges.AppDownload.Clicked https://www.kordavent.com/apps/running"});
    // The open tap hands the opener the application's scheme with an empty address, after the
    // earlier download address.
    header(2)->downloadButtonTapped();
    EXPECT_EQ(opener->openedUrls(), (QList<QUrl>{QUrl("https://www.kordavent.com/apps/running"), QUrl("com.pulsory.pushups.lite://")}));

    // Once a badge of the category is earned it shows the progress.
    addBadge(12, "running", "", 0, true);
    // A new sync brings the earned badge. The headers are rebuilt after it ends, so the check
    // polls until the running header changes its action.
    module->syncGamificationDataForCurrentUser();
    ASSERT_TRUE(waitUntil([&] {
        settle();
        return header(1) && header(1)->headerViewActionType() == int(BadgeCollectionViewHeaderView::Progress);
    }, 10000));
    // 1/2 means badge 12 is earned out of running's two badges, 11 and 12.
    EXPECT_EQ(header(1)->progressLabel()->text(), QStringLiteral("1/2 Badges"));
}

TEST_F(ProfileScreen, ANewAvatarShowsAtOnceAndIsUploaded)
{
    KDMeViewController *screen = open();
    // A 200 by 100 picture fitted into the 80-point box is scaled by 0.4, giving 80 by 40.
    QImage picture(200, 100, QImage::Format_RGB32);
    picture.fill(Qt::red);

    // A failed upload keeps the picture on screen and the old address, and says so once.
    server.enqueue("POST", QStringLiteral("/users/%1/avatar").arg(userId), TestServerReply::json(500, {}));
    screen->takeAvatarPicture(picture);
    EXPECT_EQ(screen->userImageView()->size(), QSize(80, 40)); // fitted into the 80-point box
    ASSERT_TRUE(waitUntil([&] { return alerts->shownAlerts().size() == 1; }, 10000));
    EXPECT_TRUE(user->imageURLString().isEmpty());

    screen->takeAvatarPicture(picture);
    ASSERT_TRUE(waitUntil([&] { return !user->imageURLString().isEmpty(); }, 10000));
    // The address given back by the server is stored on the user. The earlier failure left it
    // empty.
    EXPECT_EQ(user->imageURLString(), QStringLiteral("%1/avatars/%2.jpg").arg(server.baseURL()).arg(userId));
    EXPECT_FALSE(server.avatar(userId).isEmpty());
    EXPECT_EQ(alerts->shownAlerts().size(), 1);
    // Once the user is saved, the picture at the new address is asked for.
    ASSERT_TRUE(waitUntil([&] {
        settle();
        return server.requestCountTo(QStringLiteral("/avatars/%1.jpg").arg(userId)) == 1;
    }, 10000));

    // The photo menu: Take Photo, Choose Photo, Cancel. Without a camera "Take Photo" only says so
    // on the console.
    screen->imageButtonClicked();
    ASSERT_TRUE(alerts->lastOpenAlert());
    EXPECT_EQ(alerts->lastOpenAlert()->buttons, (QStringList{"Take Photo", "Choose Photo", "Cancel"}));
    // Only without a camera: the button logs and presents nothing. The menu closes, so it is
    // opened again before "Choose Photo".
    if (!ImagePickerController::isSourceTypeAvailable(ImagePickerController::SourceType::Camera)) {
        env.clearLog();
        ASSERT_TRUE(alerts->pressButtonWithTitle(QStringLiteral("Take Photo")));
        settle();
        EXPECT_TRUE(env.logContains(QStringLiteral("No Camera available")));
        EXPECT_FALSE(screen->presentedViewController());
        screen->imageButtonClicked();
    }
    // "Choose Photo": the photo library with editing; the picture it hands back is shown and
    // uploaded, and the picker goes.
    ASSERT_TRUE(alerts->pressButtonWithTitle(QStringLiteral("Choose Photo")));
    settle();
    auto *picker = qobject_cast<ImagePickerController *>(screen->presentedViewController());
    ASSERT_TRUE(picker);
    EXPECT_TRUE(picker->allowsEditing());
    EXPECT_EQ(picker->sourceType(), ImagePickerController::SourceType::PhotoLibrary);
    ASSERT_TRUE(waitUntil([&] {
        settle();
        return picker->appearState() == ViewController::AppearState::Appeared;
    }, 10000));
    const QString avatarPath = QStringLiteral("/users/%1/avatar").arg(userId);
    const int uploads = server.requestCountTo(avatarPath);
    QImage tall(50, 100, QImage::Format_RGB32);
    tall.fill(Qt::blue);
    // The picker is set to allow editing, so the picture is handed back under the edited-image
    // key.
    screen->imagePickerControllerDidFinishPickingMediaWithInfo(picker, {{ImagePickerController::EditedImage, tall}});
    // A 50 by 100 picture in the 80-point box is scaled by 1.6, giving 40 by 80.
    EXPECT_EQ(screen->userImageView()->size(), QSize(40, 80));
    ASSERT_TRUE(waitUntil([&] {
        settle();
        return !screen->presentedViewController() && server.requestCountTo(avatarPath) == uploads + 1;
    }, 10000));
}

// The screen's colours and fonts are its sheet's: a sheet that gives other ones wins over the
// application's look.
TEST_F(ProfileScreen, TakesItsColoursAndFontsFromTheGlobalSheet)
{
    QTemporaryDir folder;
    ASSERT_TRUE(folder.isValid());
    const QString path = folder.filePath(QStringLiteral("other.yaml"));
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    // Each section names the screen or one of its parts, with the properties set on it.
    file.write("KDMeViewController:\n"
               "  backgroundColor: \"0x102030\"\n"
               "KDMeViewController.nameLabel:\n"
               "  font: [system, 30]\n"
               "  textColor: \"0x405060\"\n"
               "KDMeViewController.recordValueLabel:\n"
               "  textColor: \"0x708090\"\n"
               "KDMeViewController.recordsBackgroundView:\n"
               "  backgroundColor: \"0xA0B0C0\"\n");
    file.close();
    // The sheet is made global before open(), so the screen built there reads it.
    KDStyleSheet::setGlobalStyleSheet(KDStyleSheet::styleSheetWithContentsOfFile(path));

    KDMeViewController *screen = open();
    EXPECT_EQ(screen->view()->backgroundColor(), QColor(0x10, 0x20, 0x30));
    EXPECT_EQ(screen->nameLabel()->textColor(), QColor(0x40, 0x50, 0x60));
    EXPECT_EQ(Font::size(screen->nameLabel()->font()), 30);
    EXPECT_EQ(screen->recordsBackgroundView()->backgroundColor(), QColor(0xA0, 0xB0, 0xC0));
    ASSERT_EQ(screen->recordValueLabels().size(), 4);
    for (Label *value : screen->recordValueLabels())
        EXPECT_EQ(value->textColor(), QColor(0x70, 0x80, 0x90));
}

TEST_F(ProfileScreen, LooksAtBothSizes)
{
    // Heart rate gets a four-badge stack with two fulfilled and two single badges, and running
    // gets one open badge. This gives the screen pictures several kinds of cell and header.
    for (int i = 1; i <= 4; ++i)
        addBadge(100 + i, "heartrate", "stack", i, i <= 2);
    addBadge(201, "heartrate", "", 0, true);
    addBadge(202, "heartrate", "", 0, false);
    addBadge(301, "running", "", 0, false);
    server.addGamificationItem(userId, QStringLiteral("records"), recordItem(KDMeViewController::kFirstRecordId, "repetitions", "42"));
    // The maker tells the module of a login each time it is called, so each size's screen loads
    // and syncs as after a login.
    screenPicturesAtBothSizes(QStringLiteral("profile-me"), [&]() -> ViewController * {
        module->meModuleDidLoginUser(nullptr, user);
        return new NavigationController(makeScreen());
    }, [&](ViewController *shown, Window &) {
        auto *screen = qobject_cast<KDMeViewController *>(qobject_cast<NavigationController *>(shown)->topViewController());
        // Every shown badge picture of the cells on screen has arrived and its placeholder has gone.
        EXPECT_TRUE(waitUntil([&] {
            drainMainQueue();
            Animator::shared().update();
            CollectionView *grid = screen->badgesCollectionView();
            int cells = 0;
            for (int section = 0; section < grid->numberOfSections(); ++section) {
                for (int item = 0; item < grid->numberOfItemsInSection(section); ++item) {
                    auto *cell = qobject_cast<BadgeCollectionViewCell *>(grid->cellForItemAtIndexPath(IndexPath::forItem(item, section)));
                    if (!cell)
                        continue;
                    ++cells;
                    for (BadgeImageView *badge : cell->findChildren<BadgeImageView *>()) {
                        // A visible badge view is not ready while its picture view is missing or
                        // hidden, or while a placeholder is still present.
                        if (!badge->isHidden() && (!badge->badgeImageView() || badge->badgeImageView()->isHidden() || badge->placeholderImageView()))
                            return false;
                    }
                }
            }
            // At least one cell is required, so an empty or not yet laid out grid never counts as
            // ready.
            return cells > 0;
        }, 10000));
        // Extra rounds let fades that were started by the arriving pictures finish before the
        // picture is taken.
        for (int i = 0; i < 6; ++i) {
            drainMainQueue();
            Animator::shared().update();
        }
        // Nothing runs past the screen's right edge; the grid starts below the records.
        EXPECT_LE(screen->recordsBackgroundView()->geometry().right(), screen->view()->width());
        EXPECT_GE(screen->badgesCollectionView()->geometry().top(), screen->recordsBackgroundView()->geometry().bottom());
    });

    screenPicturesAtBothSizes(QStringLiteral("profile-not-logged-in"), [] { return new KDMNotLoggedInViewController(); },
                              [](ViewController *screen, Window &) {
                                  auto *notLoggedIn = qobject_cast<KDMNotLoggedInViewController *>(screen);
                                  EXPECT_LE(notLoggedIn->loginOrSingupButton()->geometry().bottom(), screen->view()->height());
                                  EXPECT_EQ(notLoggedIn->titleLabel()->text(), QStringLiteral("You are not logged in"));
                                  EXPECT_EQ(notLoggedIn->loginOrSingupButton()->title(), QStringLiteral("SETTINGS"));
                              });
}

TEST(ProfileScreenSettings, TheDefaultRowsOfTheProfileScreen)
{
    TestEnvironment env;
    Animator::shared().setDurationScale(0);
    auto *settings = new KDMSettingsViewController();
    // A temporary profile screen is used only to add its default rows. The settings controller
    // keeps them.
    KDMeViewController().addDefaultSettingsToSettingsViewController(settings);
    QStringList rows;
    for (const auto &group : settings->cellPlaceholders()) {
        QStringList titles;
        for (const auto &row : group)
            titles << QStringLiteral("%1:%2:%3").arg(row->titleText(), row->identifier()).arg(row->style());
        rows << titles.join(QStringLiteral(", "));
    }
    EXPECT_EQ(rows, (QStringList{"User Data:normal_cell:1, Social Network Accounts:normal_cell:1", "",
                                 "Show Tutorial:button_cell:0, Invite Friends:button_cell:0, Rate in the App Store:button_cell:0, "
                                 "Feedback:button_cell:0, About:button_cell:0"}));
    EXPECT_EQ(settings->cellPlaceholders()[0][1]->accessoryType(), TableViewCell::AccessoryDisclosureIndicator);

    // "Social Network Accounts" pushes the automatic-posting switches; "User Data" and the button
    // rows do nothing.
    auto *navigation = new NavigationController(settings);
    Window window;
    window.setRootViewController(navigation);
    window.makeKeyAndVisible();
    auto settle = [] {
        for (int i = 0; i < 4; ++i) {
            drainMainQueue();
            Animator::shared().update();
        }
    };
    settle();
    // Taps on "User Data" and on the first button row push nothing, so the navigation stack stays
    // at one screen.
    settings->tableView()->tapRowAtIndexPath(IndexPath::forRow(0, 0));
    settings->tableView()->tapRowAtIndexPath(IndexPath::forRow(0, 2));
    settle();
    EXPECT_EQ(navigation->viewControllers().size(), 1);
    // The first row of the second group is "Social Network Accounts", and it pushes the social
    // settings screen.
    settings->tableView()->tapRowAtIndexPath(IndexPath::forRow(1, 0));
    ASSERT_TRUE(waitUntil([&] {
        settle();
        return !navigation->isTransitioning() && navigation->viewControllers().size() == 2;
    }, 10000));
    EXPECT_TRUE(qobject_cast<KDMSocialSettingsViewController *>(navigation->topViewController()));
    // No fixture exists here, so the animator's normal speed is put back by hand.
    Animator::shared().setDurationScale(1);
}

TEST(ProfileBundleImages, ProfilePicturesAreRenderingsOfTheirDrawings)
{
    // The default user picture, the not-logged-in button's picture and each category's picture
    // from the table are all checked against their drawings.
    QStringList names{KDMeViewController::kDefaultUserImageName, KDMNotLoggedInViewController::kButtonImageName};
    for (const auto &info : KDMeViewController::categoryTable())
        names << info.imageName;
    expectImagesRenderedFromDrawings(Bundle::main().path() + QStringLiteral("/images"), names);
}
