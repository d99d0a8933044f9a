// The settings tab in the application's tab bar: the embedded table's sections, rows, heights and
// fills, what each row does and logs (and in which order against its move), the login panel or
// logout button for the current user, the appearance, and pictures of the screen at both sizes.
#include "SettingsTestSupport.h"

#include "app/views/crosspromo/CrosspromoViewController.h"
#include "app/views/settings/RemindMeViewController.h"
#include "app/views/settings/SettingsTableCell.h"
#include "app/views/tour/TourViewController.h"
#include "database/KDDatabaseUser.h"
#include "database/store/KDPersistentStore.h"
#include "platform/ui/Button.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/Label.h"
#include "platform/ui/ScrollView.h"
#include "platform/UserDefaults.h"
#include "social/mail/MailComposeViewController.h"

namespace {
// Stands in for the screen's delegate and records each settings screen that asks for the login, so
// a test can check that one click sends one request carrying the screen itself.
class LoginRequests : public QObject, public SettingsViewControllerDelegate {
public:
    // Appends on every call, so two requests from a single click would show up as a list of two
    // and fail the comparison with a one-element list.
    void settingsViewControllerAsksToShowLogin(SettingsViewController &settings) override { asked << &settings; }
    QList<SettingsViewController *> asked;
};

// Closes a presented screen of the class `Screen` with its own close action; false for another screen.
template <class Screen>
std::function<bool(ViewController *)> closeWith(void (Screen::*close)())
{
    // The member-function pointer is captured by value, so the returned function can outlive
    // closeWith; qobject_cast yields null for a screen of another class, and then no close action
    // runs and false comes back.
    return [close](ViewController *presented) {
        auto *screen = qobject_cast<Screen *>(presented);
        if (screen)
            (screen->*close)();
        return screen != nullptr;
    };
}

// Query suffix shared by the expected rate and shop addresses; each case appends its own campaign
// value after the final '=' sign.
const QString kUtm = QStringLiteral("?utm_source=pulsory_pro&utm_medium=iphone&utm_campaign=");
// The whole HTML body the invite composer must carry, compared exactly, leading space included.
const QString kInviteBody = QStringLiteral(
    " I use Kordavent Pulsory to measure my heart rate with my smartphone camera. And it works great!<br><br>"
    "Give it a try and download the Kordavent Pulsory for yourself today: "
    "<a href='https://www.kordavent.com/apps/pulsory/lite?utm_source=pulsory_pro&utm_medium=iphone&utm_campaign=invite_friends'>"
    "https://www.kordavent.com/apps/pulsory/lite</a>");
}

// Adds a persistent store to the settings tab fixture, made the default before any test body calls
// open().
class SettingsViewControllerTest : public SettingsScreenTest {
protected:
    SettingsViewControllerTest()
    {
        // The store file is opened under the test environment's data directory, and the store
        // pointer comes back through the out parameter.
        const KDDatabaseError error =
            KDPersistentStore::open(environment.dataDirectory() + QStringLiteral("/") + KDPersistentStore::kStoreFileName, &store);
        // On failure the store's own error message is printed, and the test goes on with a null
        // default store.
        EXPECT_TRUE(store) << error.message().toStdString();
        KDPersistentStore::setDefaultStore(store);
    }
    ~SettingsViewControllerTest() override
    {
        // Destroys the window and the screens it holds while the store is still the default; the
        // base destructor's later reset of the now-empty pointer does nothing.
        window.reset();
        KDPersistentStore::setDefaultStore(nullptr);
    }

    // A local user (global id 0) or a logged-in one.
    static KDDatabaseUser::Ptr user(quint64 globalId)
    {
        // Only the global id is set; the login tests treat 0 as a local user and any other id,
        // such as 42 or 4711, as a logged-in one.
        KDDatabaseUser::Ptr u = KDDatabaseUser::createEntity();
        u->setGlobalId(globalId);
        return u;
    }

    SettingsTableCell *cell(int section, int row) const
    {
        // Null for a row the table has no cell for, or for a cell of another class; callers assert
        // on it before use.
        return qobject_cast<SettingsTableCell *>(tableView()->cellForRowAtIndexPath({section, row}));
    }

    std::shared_ptr<KDPersistentStore> store;
};

TEST_F(SettingsViewControllerTest, TableHasTwoSectionsOfRowsWithTheirHeightsAndFills)
{
    // Opens on a 568-point screen, with the settings tab selected and the event log cleared.
    open();
    // Each row's expected rectangle height, cell type, card fill rectangle and whether it shows a
    // disclosure. A Single card starts 6 points down and is 32 tall, ending at the 38-point row's
    // bottom; a Last card of 38 points leaves 3 points of its 41-point row empty below.
    const struct {
        int section, row;
        QString title, icon;
        int height, type;
        QRect fill;
        bool disclosure;
    } rows[] = {
        {0, 0, "Remind Me", "icn_settings_reminder", 38, KDUTableBaseCell::Single, QRect(13, 6, 293, 32), true},
        {1, 0, "Invite Friends", "icn_settings_invite", 44, KDUTableBaseCell::First, QRect(13, 6, 293, 44), false},
        {1, 1, "Invite Friends via Facebook", "icn_settings_facebook", 44, KDUTableBaseCell::Middle, QRect(13, 0, 293, 44), false},
        {1, 2, "Rate us", "icn_settings_rate", 44, KDUTableBaseCell::Middle, QRect(13, 0, 293, 44), false},
        {1, 3, "Kordavent Shop", "icn_settings_shop", 44, KDUTableBaseCell::Middle, QRect(13, 0, 293, 44), false},
        {1, 4, "Show Tour", "icn_settings_tour", 41, KDUTableBaseCell::Last, QRect(13, 0, 293, 38), false},
    };
    // Asserted so that the checks on section 1 below never run against a table with too few
    // sections.
    ASSERT_EQ(tableView()->numberOfSections(), 2);
    EXPECT_EQ(tableView()->numberOfRowsInSection(0), 1);
    EXPECT_EQ(tableView()->numberOfRowsInSection(1), 5) << "no header rows";
    EXPECT_FALSE(table()->shouldShowHeaderCell());
    // Scrolling is off because the rows exactly fill the height the screen gives the table, as
    // checked after the loop.
    EXPECT_FALSE(tableView()->isScrollEnabled());
    for (const auto &r : rows) {
        // Puts the row title into any failure message from this iteration.
        SCOPED_TRACE(r.title.toStdString());
        SettingsTableCell *c = cell(r.section, r.row);
        ASSERT_NE(c, nullptr);
        EXPECT_EQ(tableView()->rectForRowAtIndexPath({r.section, r.row}).height(), r.height);
        EXPECT_EQ(c->settingLabel()->text(), r.title);
        EXPECT_EQ(c->settingImageView()->image().name(), r.icon);
        EXPECT_EQ(c->cellType(), r.type);
        // The fill view and the cell's card colour must both match the shared fill colour.
        EXPECT_EQ(c->backgroundColorView()->geometry(), r.fill);
        EXPECT_EQ(c->backgroundColorView()->backgroundColor(), SettingsTableCell::fillColor());
        EXPECT_EQ(c->cardColor(), SettingsTableCell::fillColor());
        EXPECT_EQ(c->selectionStyle(), TableViewCell::SelectionStyleNone);
        // Only the reminder row shows the disclosure arrow and the time label; every other row
        // hides both.
        EXPECT_EQ(c->disclosureImageView()->isHidden(), !r.disclosure);
        EXPECT_EQ(c->timeLabel()->isHidden(), !r.disclosure);
        // The labels stay inside the card, clear of each other.
        EXPECT_TRUE(c->contentView()->rect().contains(c->settingLabel()->geometry()));
        if (r.disclosure) {
            // The title and time labels sit side by side, so the check runs only on rows where the
            // time label is visible.
            EXPECT_FALSE(c->settingLabel()->geometry().intersects(c->timeLabel()->geometry()));
        }
    }
    // With no reminder stored, the time label reads OFF.
    EXPECT_EQ(cell(0, 0)->timeLabel()->text(), QStringLiteral("OFF"));
    // The table's rows fill its place on the screen exactly.
    EXPECT_EQ(tableView()->contentSize().height(), settings()->tableViewHeightConstraint());
    // An argument pair the cell has no frame for returns nullopt instead of a rectangle.
    EXPECT_EQ(SettingsTableCell::backgroundColorFrame(7, 44), std::nullopt) << "an unknown place leaves the frame alone";
    EXPECT_EQ(settings()->versionLabel()->text(), QStringLiteral("Pulsory Version 1"));

    // A stored reminder shows its time; the row is tapped without being deselected.
    UserDefaults::standard().setValue(RemindMeViewController::kRemindMeEnabledKey, true);
    // Only the time of the stored date reaches the label: 6:45 in the morning shows as 06:45.
    UserDefaults::standard().setValue(RemindMeViewController::kRemindMeDateKey, QDateTime(QDate(2026, 3, 1), QTime(6, 45)));
    // Reloads so the cell is configured again from the defaults just written.
    tableView()->reloadData();
    EXPECT_EQ(cell(0, 0)->timeLabel()->text(), QStringLiteral("06:45"));
}

TEST_F(SettingsViewControllerTest, UserDataRowIsAddedOnceAndRemoved)
{
    open();
    // Called twice on purpose: section 0 must grow from 1 row to 2, not to 3.
    table()->userLoggedIn(true);
    table()->userLoggedIn(true);
    ASSERT_EQ(tableView()->numberOfRowsInSection(0), 2);
    // With the extra row, the reminder row becomes a 44-point first row and the new row a 41-point
    // last one, the same heights as the first and last rows of section 1.
    EXPECT_EQ(tableView()->rectForRowAtIndexPath({0, 0}).height(), 44);
    EXPECT_EQ(tableView()->rectForRowAtIndexPath({0, 1}).height(), 41);
    // The added row has an empty title.
    EXPECT_EQ(cell(0, 1)->settingLabel()->text(), QString());
    // Logging out takes the row away again, leaving only the reminder row.
    table()->userLoggedIn(false);
    EXPECT_EQ(tableView()->numberOfRowsInSection(0), 1);

    // As the delegate of a table listing that row, the screen hides it while nobody is logged in.
    EXPECT_EQ(settings()->tableViewHeightForRowAtIndexPath(nullptr, {0, 1}), 0);
    EXPECT_EQ(settings()->tableViewHeightForRowAtIndexPath(nullptr, {1, 1}), 44);
    // A user with a non-zero global id counts as logged in, so row (0,1) gets its full 44 points.
    settings()->setCurrentUser(user(42));
    EXPECT_EQ(settings()->tableViewHeightForRowAtIndexPath(nullptr, {0, 1}), 44);
}

TEST_F(SettingsViewControllerTest, EachRowDoesItsActionAndLogsItsEvent)
{
    // state: "<settings stack top>|<presented>" when the event was logged.
    const struct {
        // The row to select; the last three cases lie outside the table and are handed straight to
        // the screen.
        IndexPath path;
        // The Tour row logs Clicked while the settings screen is on top with nothing presented,
        // and Opened only once the tour is presented; the reminder row logs after its push.
        QList<QPair<QString, QString>> events; // name, screen state when logged
        QString url;
        QString after;                          // screen state once settled
        // Left empty by every case that presents no composer, and checked empty when none is
        // presented.
        QString mailBody = {};                  // of the presented composer
    } cases[] = {
        {{0, 0}, {{"Settings.RemindMe.Opened", "RemindMeViewController|"}}, {}, "RemindMeViewController|"},
        {{1, 0}, {{"Share.Heartrate.Email.Started", "SettingsViewController|"}}, {}, "SettingsViewController|MailComposeViewController",
         kInviteBody},
        {{1, 2}, {{"Settings.RateMe.Clicked", "SettingsViewController|"}},
         "https://www.kordavent.com/apps/rate/iphone/pulsory/pro" + kUtm + "rate", "SettingsViewController|"},
        {{1, 3}, {{"Settings.Shop.Clicked", "SettingsViewController|"}}, "https://shop.kordavent.com" + kUtm + "settings",
         "SettingsViewController|"},
        {{1, 4}, {{"Settings.Tour.Clicked", "SettingsViewController|"}, {"Settings.Tour.Opened", "SettingsViewController|TourViewController"}},
         {}, "SettingsViewController|TourViewController"},
        {{0, 1}, {}, {}, "SettingsViewController|"},
        {{1, 5}, {}, {}, "SettingsViewController|"},
        {{2, 0}, {}, {}, "SettingsViewController|"},
    };
    // Every case reopens the window, which also clears the events of the previous case.
    for (const auto &c : cases) {
        SCOPED_TRACE(QStringLiteral("row %1 of section %2").arg(c.path.row).arg(c.path.section).toStdString());
        open();
        // The URL opener outlives the cases, so its count is taken before the tap and compared as
        // a difference.
        const qsizetype opened = urls.opener->openedUrls().size();
        // Rows the table has are tapped; row (0,1) while nobody is logged in, row (1,5) and
        // section 2 do not exist and go straight to the selection handler, which must log, open
        // and present nothing.
        if (c.path.section < tableView()->numberOfSections() && c.path.row < tableView()->numberOfRowsInSection(c.path.section))
            tableView()->tapRowAtIndexPath(c.path);
        else
            settings()->settingsTableViewSelectedIndexPath(c.path);
        // Gives pushes, presentations and queued calls 800 ms of the fake clock to finish before
        // the screen state is compared.
        settle();
        QList<QPair<QString, QString>> events;
        for (const SnapshotEvents::Event &event : SnapshotEvents::shared().events())
            events << qMakePair(event.name, event.state);
        EXPECT_EQ(events, c.events);
        // Exactly one more address is opened when the case names a URL, and none otherwise.
        EXPECT_EQ(urls.opener->openedUrls().size(), opened + (c.url.isEmpty() ? 0 : 1));
        if (!c.url.isEmpty()) {
            EXPECT_EQ(urls.opener->openedUrls().last().toString(), c.url);
        }
        EXPECT_EQ(screenState(), c.after);
        // Only the invite row presents a composer; it must be blank-addressed, carry the fixed
        // subject and body, and report back to the settings screen.
        if (auto *composer = qobject_cast<MailComposeViewController *>(tabs->presentedViewController())) {
            const MailMessage mail = composer->message();
            EXPECT_TRUE(mail.to.isEmpty());
            EXPECT_EQ(mail.subject, QStringLiteral("Heart rate measurement with your smartphone camera: It works!"));
            EXPECT_EQ(mail.htmlBody, c.mailBody);
            EXPECT_EQ(composer->mailComposeDelegate(), settings());
        } else {
            EXPECT_TRUE(c.mailBody.isEmpty());
        }
    }
}

TEST_F(SettingsViewControllerTest, ALinkNothingTakesIsToldInTheWindow)
{
    // Records the alerts shown in place of displaying them.
    ScopedAlertPresenter shown;
    open();
    // Runs every row first with the opener reporting success and then with it reporting failure.
    for (bool taken : {true, false}) {
        urls.opener->setAnswer(taken);
        for (const IndexPath &path : {IndexPath{1, 2}, IndexPath{1, 3}}) { // rate us, shop
            SCOPED_TRACE(QStringLiteral("row %1, %2").arg(path.row).arg(taken ? "taken" : "not taken").toStdString());
            // Alerts from earlier iterations remain, so only the difference is checked.
            const qsizetype before = shown.alerts->shownAlerts().size();
            tableView()->tapRowAtIndexPath(path);
            settle();
            if (taken) {
                EXPECT_EQ(shown.alerts->shownAlerts().size(), before);
                continue;
            }
            // Asserted so that the alert read below is the one shown for this tap.
            ASSERT_EQ(shown.alerts->shownAlerts().size(), before + 1);
            const Alert alert = shown.alerts->shownAlerts().last();
            // The message is a fixed line followed by the address that could not be opened, read
            // back from the opener.
            EXPECT_EQ(alert.message, "The address could not be opened.\n" + urls.opener->openedUrls().last().toString());
            EXPECT_EQ(alert.buttons, QStringList{"OK"});
            // Pressing the only button closes the alert and leaves the settings screen on top with
            // nothing presented.
            EXPECT_TRUE(shown.alerts->pressButton(0));
            EXPECT_EQ(screenState(), "SettingsViewController|");
        }
    }
}

TEST_F(SettingsViewControllerTest, ScreensItOpensReportBackToIt)
{
    open();
    // The reminder screen, the tour, the mail composer and the cross-promotion screen report back.
    tableView()->tapRowAtIndexPath({0, 0});
    settle();
    // The reminder screen is pushed onto the settings stack rather than presented.
    auto *remindMe = qobject_cast<RemindMeViewController *>(settingsStack()->topViewController());
    ASSERT_NE(remindMe, nullptr);
    EXPECT_EQ(remindMe->delegate(), settings());
    // Popped without animation, then settled, so the loop below starts from the settings screen.
    settingsStack()->popViewControllerAnimated(false);
    settle();

    // Each presented screen closes through the settings screen; `close` answers whether it was the right one.
    const struct {
        IndexPath row;
        std::function<bool(ViewController *)> close;
    } presented[] = {
        {{1, 4}, closeWith(&TourViewController::closeButtonPressed)},
        {{1, 0}, closeWith(&MailComposeViewController::cancel)},
    };
    for (const auto &p : presented) {
        SCOPED_TRACE(p.row.row);
        tableView()->tapRowAtIndexPath(p.row);
        settle();
        // Fails as well when a screen of another class is presented, because close then returns
        // false.
        EXPECT_TRUE(p.close(tabs->presentedViewController()));
        settle();
        // Closing must leave nothing presented on the tab bar.
        EXPECT_EQ(tabs->presentedViewController(), nullptr);
    }

    // Drops the events of the screens above, so only the cross-promotion sequence is compared.
    SnapshotEvents::shared().clear();
    settings()->crossPromoButton()->click();
    settle();
    auto *crosspromo = qobject_cast<CrosspromoViewController *>(tabs->presentedViewController());
    ASSERT_NE(crosspromo, nullptr);
    // Opened from the settings screen, the cross-promotion screen is not in its after-session
    // mode.
    EXPECT_FALSE(crosspromo->afterSession());
    crosspromo->closedButtonPressed();
    settle();
    EXPECT_EQ(tabs->presentedViewController(), nullptr);
    // Order matters: Settings.Opened comes after Closed, when the settings screen appears again.
    EXPECT_EQ(SnapshotEvents::shared().names(),
              (QStringList{"CrossPromo.Settings.Opened", "CrossPromo.Settings.Closed", "Settings.Opened"}));
}

TEST_F(SettingsViewControllerTest, LoginPanelForTheLocalUserLogoutButtonForALoggedInOne)
{
    SettingsViewController *screen = open();
    LoginRequests requests;
    screen->setDelegate(&requests);
    // Reference heights read once, before any user is set.
    const int start = screen->contentViewStartHeightConstant();
    const int loginStart = screen->loginViewStartHeightConstant();
    const struct {
        const char *name;
        KDDatabaseUser::Ptr user;
        bool loggedIn;
    } cases[] = {{"no user", nullptr, false}, {"local user", user(0), false}, {"logged-in user", user(4711), true},
                 {"local user again", user(0), false}};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        screen->setCurrentUser(c.user);
        settle();
        EXPECT_EQ(screen->userLoggedIn(), c.loggedIn);
        EXPECT_EQ(screen->loginView()->isHidden(), c.loggedIn);
        EXPECT_EQ(screen->logoutButton()->isHidden(), !c.loggedIn);
        EXPECT_EQ(screen->loginViewHeightConstraint(), c.loggedIn ? 0 : loginStart);
        // A logged-in user loses the login panel; any other user loses the logout button's height.
        // With a start of 700 and a 200-point panel, a logged-in user gets 500.
        const int height = c.loggedIn ? start - loginStart : start - screen->logoutButtonHeightConstraint();
        EXPECT_EQ(screen->contentViewHeightConstraint(), height);
        EXPECT_EQ(screen->contentView()->height(), height);
        // The height constraint, the content view and the scroll view's content must all agree.
        EXPECT_EQ(screen->scrollview()->contentSize().height(), height);
        // Top to bottom without overlaps: panel, table, cross-promotion, logout, version.
        QList<QWidget *> column{screen->settingsTableContainer(), screen->crossPromoButton()};
        if (!c.loggedIn)
            column.prepend(screen->loginView());
        else
            column << screen->logoutButton();
        column << screen->versionLabel();
        // QRect::bottom() is top plus height minus one, so two widgets that merely touch still
        // pass.
        for (int i = 1; i < column.size(); ++i)
            EXPECT_GE(column[i]->geometry().top(), column[i - 1]->geometry().bottom()) << i;
        EXPECT_LE(screen->versionLabel()->geometry().bottom(), height);

        requests.asked.clear();
        (c.loggedIn ? screen->logoutButton() : screen->loginButton())->click();
        // Login and logout both reach the delegate through the same request, carrying the screen
        // itself.
        EXPECT_EQ(requests.asked, QList<SettingsViewController *>{screen});
    }
    // Checked once, after the last case.
    EXPECT_EQ(screen->loginHeadlineRedLabel()->text(), QStringLiteral("Login to Kordavent"));
    EXPECT_EQ(screen->loginButton()->title(), QStringLiteral("Login"));
    EXPECT_EQ(screen->logoutButton()->title(), QStringLiteral("Logout"));
    EXPECT_EQ(screen->crossPromoButton()->title(), QStringLiteral("More Kordavent apps"));
    EXPECT_EQ(screen->title(), QStringLiteral("Settings"));
}

TEST_F(SettingsViewControllerTest, EachAppearanceStartsAtTheTopAndIsLogged)
{
    // The 480-point screen is short enough for the page to scroll, which the assertion below
    // confirms.
    SettingsViewController *screen = open(480);
    screen->scrollview()->setContentOffset(QPoint(0, 60));
    ASSERT_EQ(screen->scrollview()->contentOffset(), QPoint(0, 60)) << "the page scrolls on the short screen";
    // Leaving the tab must not log the settings screen's appearance.
    tabs->setSelectedIndex(MainTabBarController::getHistoryViewControllerIndex());
    settle();
    EXPECT_FALSE(SnapshotEvents::shared().names().contains("Settings.Opened")) << "leaving logs nothing of the settings";
    SnapshotEvents::shared().clear();
    tabs->setSelectedIndex(MainTabBarController::getSettingsViewControllerIndex());
    settle();
    // The screen still reports the offset it was left at, while its scroll view is back at the
    // top.
    EXPECT_EQ(screen->contentOffset(), QPoint(0, 60));
    EXPECT_EQ(screen->scrollview()->contentOffset(), QPoint(0, 0));
    // Exactly one appearance event per return to the tab.
    EXPECT_EQ(SnapshotEvents::shared().names(), QStringList{"Settings.Opened"});
}

TEST_F(SettingsViewControllerTest, PicturesOfTheSettingsScreen)
{
    // Four pictures per height and user state, each taken in a freshly opened window.
    for (int height : {568, 480}) {
        for (bool loggedIn : {false, true}) {
            SettingsViewController *screen = open(height);
            // A global id of 0 gives the local user with the login panel; 4711 gives a logged-in
            // one.
            screen->setCurrentUser(user(loggedIn ? 4711 : 0));
            settle();
            const QString name = QStringLiteral("settings-%1").arg(loggedIn ? "logged-in" : "local");
            // Names come out as, for example, settings-logged-in-480.
            savePicture(*window, name + QStringLiteral("-%1").arg(height));
            // And scrolled to the end of the page.
            screen->scrollview()->setContentOffset(QPoint(0, screen->scrollview()->contentSize().height()));
            settle();
            savePicture(*window, name + QStringLiteral("-end-%1").arg(height));
            // At the end of the page the version line is clear of the tab bar and its raised button.
            const QRect version = screen->versionLabel()->geometry().translated(screen->contentView()->mapTo(window.get(), QPoint()));
            // Its bottom must lie above both the tab bar's top edge and the measurement button's.
            EXPECT_LT(version.bottom(), tabs->tabBar()->mapTo(window.get(), QPoint()).y()) << height;
            EXPECT_LT(version.bottom(), tabs->measurementButton()->mapTo(window.get(), QPoint()).y()) << height;
        }
    }
}
