// The history against a real store: calendar-month sections newest first with their count and
// average, the type filter for list and chart through the sliding strip, soft delete by swipe with
// the chart redrawn and the synchronisation of a logged-in user (against the test server), the
// placeholders, a saved measurement, the read-only detail screen, and pictures at both sizes.
#include "app/history/HistoryViewController.h"

#include "ViewTestSupport.h"
#include "app/MainStoryboard.h"
#include "app/detail/MeasureDetailViewController.h"
#include "app/history/HeartRateMeasurementCell.h"
#include "app/history/HeartRateMeasurementSectionHeader.h"
#include "app/history/MeasurementTypeFilterCell.h"
#include "app/views/AttributedLabel.h"
#include "app/views/tabbar/MainTabBarController.h"
#include "common/NotificationHelpers.h"
#include "database/StoreTestFixture.h"
#include "network/account/KDNLoginSuccessResponse.h"
#include "network/engine/KDNetworkEngine.h"
#include "network/heartrate/KDNetworkEngineHeartRateSync.h"
#include "platform/DeviceProfile.h"
#include "platform/ui/CollectionView.h"
#include "platform/ui/Image.h"
#include "platform/ui/Storyboard.h"
#include "platform/ui/Window.h"
#include "support/ScopedTimeZone.h"
#include "support/Screenshots.h"
#include "support/TestServer.h"

#include <QFontMetricsF>
#include <QPointer>
#include <QTest>
#include <QRandomGenerator>

using Measurement = KDDatabaseHeartRateMeasurement;

namespace {

// Builds a local-time date on the hour. The default hour of 9 keeps a measurement well inside its
// calendar day; the month-edge cases pass 23 or 0 explicitly.
QDateTime at(int year, int month, int day, int hour = 9)
{
    return QDateTime(QDate(year, month, day), QTime(hour, 0));
}

// The months of the sections ("May 2013") and their sizes.
QStringList monthsOf(const MeasurementDataSource *source)
{
    // A null source gives an empty list, so a case expecting no sections can compare with {}
    // without a separate null check. Each entry names a section by its first measurement's local
    // month in English, followed by its size. For example, two May 2013 measurements give "May
    // 2013 x2". The local conversion matters because sections follow the local month, not the UTC
    // one.
    QStringList months;
    if (!source)
        return months;
    for (const MeasurementDataSource::Section &section : source->source())
        months << QLocale(QLocale::English).toString(section.first()->date().toLocalTime().date(), "MMM yyyy")
                      + QStringLiteral(" x%1").arg(section.size());
    return months;
}

class HistoryTest : public StoreTest {
protected:
    // Order matters here. The storyboard registry is reset before registration so each test
    // instantiates the main storyboard afresh. The locale is forced to US English so titles,
    // months and "AVG" texts compare against fixed strings. Events are cleared so event checks see
    // only this test. The saved profile is restored in TearDown.
    void SetUp() override
    {
        StoreTest::SetUp();
        Storyboard::resetRegistry();
        MainStoryboard::registerStoryboard();
        DeviceProfile profile = m_savedProfile;
        profile.locale = QLocale(QLocale::English, QLocale::UnitedStates);
        DeviceProfile::setCurrent(profile);
        RecordedEvents::shared().clear();
        user = KDDatabaseUser::createEntity();
        server.configure(*engine);
        engine->setRequestTimeoutMilliseconds(scaledTimeout(5000));
    }
    void TearDown() override
    {
        // The window goes first so its controllers stop using the engine and store. The first
        // drain runs the deletions this queues. Cancelling requests and releasing held server
        // replies lets their callbacks run in the second drain while the store is still open. The
        // user is dropped before the store fixture tears down.
        window.reset();
        drainMainQueue();
        engine->cancelAllRequests();
        server.releaseHeld();
        drainMainQueue();
        Storyboard::resetRegistry();
        DeviceProfile::setCurrent(m_savedProfile);
        user.reset();
        StoreTest::TearDown();
    }

    // Attaches the measurement to the current user and saves it synchronously, so a view opened
    // afterwards reads it from the store. It uses EXPECT rather than ASSERT because gtest's ASSERT
    // macros cannot return a value from a non-void function.
    Measurement::Ptr add(int rate, int type, const QDateTime &date)
    {
        Measurement::Ptr m = Measurement::createEntity();
        m->setHeartRateValue(rate);
        m->setMeasurementType(type);
        m->setDate(date);
        user->addHeartRateMeasurement(m);
        EXPECT_TRUE(m->saveAndWait().ok());
        return m;
    }

    // The application's tab bar on a window with the user given to the history (as the launch does).
    HistoryViewController *open()
    {
        // Instantiates the storyboard's initial controller as the launch does and picks the
        // history tab by its index. Engine and user are set before the window shows the tabs, so
        // the history's first load already has them. The final settle runs queued work and 100 ms
        // of animation.
        auto *tabs = qobject_cast<MainTabBarController *>(Storyboard::storyboardWithName(MainStoryboard::kName)->instantiateInitialViewController());
        history = qobject_cast<HistoryViewController *>(tabs->viewControllers().value(MainTabBarController::getHistoryViewControllerIndex()));
        EXPECT_NE(history, nullptr);
        history->setNetworkEngine(engine);
        history->setCurrentUser(user);
        window = std::make_unique<Window>();
        window->setRootViewController(tabs);
        window->makeKeyAndVisible();
        tabs->setSelectedIndex(MainTabBarController::getHistoryViewControllerIndex());
        settle();
        return history;
    }
    // Animations advance only when the test-controlled clock runs. Each settle therefore first
    // drains queued work and then moves time forward by the given milliseconds.
    void settle(qint64 ms = 100)
    {
        drainMainQueue();
        clock.run(ms);
    }
    // Swipes the row and presses its "Delete".
    void swipeDelete(const IndexPath &path)
    {
        // If no confirmation button appears, the ASSERT ends only this helper. The calling test
        // carries on and its later expectations report the consequences.
        TableView *table = history->tableView();
        table->beginDeleteConfirmation(path);
        ASSERT_NE(table->deleteConfirmationButton(), nullptr);
        table->deleteConfirmationButton()->click();
        drainMainQueue();
    }
    // Counts bars that are not hidden. With thirteen measurements in the filter test the chart
    // shows 10, so the bar count is not simply the number of measurements.
    int visibleBars() const
    {
        int shown = 0;
        for (BenchmarkBarView *bar : history->graphViewController()->barViews())
            shown += bar->isHidden() ? 0 : 1;
        return shown;
    }
    // A server account with the engine logged in; the user becomes its stored record.
    quint64 logIn()
    {
        const quint64 id = server.addUser("ann@example.org", "secret-pw", {{"firstName", "Ann"}});
        KDNetworkUser account;
        account.email = "ann@example.org";
        account.password = "secret-pw";
        engine->setUser(account);
        bool done = false;
        engine->loginUser(*engine->user(), [&](const std::shared_ptr<KDNLoginSuccessResponse> &) { done = true; },
                          [&](const std::shared_ptr<KDNErrorResponse> &) { done = true; });
        EXPECT_TRUE(waitUntil([&] { return done; }, 10000));
        user->setGlobalId(id);
        user->setEmail(account.email);
        EXPECT_TRUE(user->saveAndWait().ok());
        server.clearRequests();
        return id;
    }

    // Fields initialise in declaration order, so the saved profile is captured at construction,
    // before SetUp replaces the current one. history is a QPointer, so it becomes null if the
    // controller dies with the window.
    ScopedApplicationStyleSheet sheet;
    AnimationClock clock;
    DeviceProfile m_savedProfile = DeviceProfile::current();
    TestServer server;
    std::shared_ptr<KDNetworkEngine> engine = KDNetworkEngine::create();
    KDDatabaseUser::Ptr user;
    QPointer<HistoryViewController> history;
    std::unique_ptr<Window> window;
};

// add gives the second date of each case type 3 and the others type 2. "type 2 only" therefore
// drops the April date and leaves the two Mays. Type 0 shows everything, and type 4 matches
// nothing. "given in any order" puts 31 May 23:00 and 1 May 00:00 in May, and 1 and 30 April in
// April.
TEST_F(HistoryTest, SectionsAreCalendarMonthsNewestFirst)
{
    const struct {
        const char *name;
        QList<QDateTime> dates;
        int type;
        QStringList months;
    } cases[] = {
        {"three months", {at(2013, 5, 3), at(2013, 4, 20), at(2012, 5, 2)}, 0, {"May 2013 x1", "Apr 2013 x1", "May 2012 x1"}},
        {"one month a year apart", {at(2013, 5, 3), at(2012, 5, 2)}, 0, {"May 2013 x1", "May 2012 x1"}},
        {"given in any order", {at(2013, 4, 1), at(2013, 5, 31, 23), at(2013, 4, 30, 23), at(2013, 5, 1, 0)}, 0,
         {"May 2013 x2", "Apr 2013 x2"}},
        {"type 2 only", {at(2013, 5, 3), at(2013, 4, 20), at(2012, 5, 2)}, 2, {"May 2013 x1", "May 2012 x1"}},
        {"no match", {at(2013, 5, 3)}, 4, {}},
    };
    for (const auto &c : cases) {
        // A fresh user per case keeps earlier cases' measurements out of this one's sections.
        user = KDDatabaseUser::createEntity();
        for (int i = 0; i < c.dates.size(); ++i)
            add(60 + i, i == 1 ? 3 : 2, c.dates[i]);
        const std::unique_ptr<MeasurementDataSource> source = MeasurementDataSource::dataSourceOfAllMeasurementsFilteredByType(c.type, user, true);
        EXPECT_EQ(monthsOf(source.get()), c.months) << c.name;
        // A filter that matches nothing yields no data source at all, rather than an empty one. A
        // null user behaves the same way, as checked after the loop.
        EXPECT_EQ(source == nullptr, c.months.isEmpty()) << c.name << ": nothing to show is no data source";
        if (!source)
            continue;
        const QList<Measurement::Ptr> all = source->allMeasurements();
        for (int i = 1; i < all.size(); ++i)
            EXPECT_GE(all[i - 1]->date(), all[i]->date()) << c.name << ": newest first";
        // Row 0 of every section is the summary row, so a section lists one row more than it has
        // measurements. Row 1 maps to the section's first measurement, and row 0 maps to no
        // measurement.
        EXPECT_EQ(source->tableViewNumberOfRowsInSection(nullptr, 0), source->source()[0].size() + 1) << "the summary row first";
        EXPECT_EQ(source->measurementAtIndexPath({0, 1}), source->source()[0][0]);
        EXPECT_EQ(source->measurementAtIndexPath({0, 0}), nullptr);
    }
    EXPECT_EQ(MeasurementDataSource::dataSourceOfAllMeasurementsFilteredByType(0, nullptr, true), nullptr);
    // Without monthly sections, one section of all of them.
    const auto single = MeasurementDataSource::dataSourceOfMeasurements({add(70, 1, at(2013, 5, 3)), add(71, 1, at(2012, 1, 1))}, 0, false);
    ASSERT_NE(single, nullptr);
    EXPECT_EQ(single->numberOfMeasurements(), 1);
}

TEST_F(HistoryTest, MonthsFollowTheLocalTimeZoneAcrossItsChanges)
{
    // These dates are built without at() but are still local, so they are taken as Berlin times.
    ScopedTimeZone zone("Europe/Berlin");
    // 00:30 on 1 June in Berlin is still May in UTC: two sections here.
    add(60, 1, QDateTime(QDate(2013, 5, 31), QTime(23, 30)));
    add(61, 1, QDateTime(QDate(2013, 6, 1), QTime(0, 30)));
    EXPECT_EQ(monthsOf(MeasurementDataSource::dataSourceOfAllMeasurementsFilteredByType(0, user, true).get()),
              (QStringList{"Jun 2013 x1", "May 2013 x1"}));

    // A long history around daylight-saving changes and month ends splits exactly where each
    // measurement's own local month changes.
    QList<Measurement::Ptr> many;
    // The fixed seed makes the sequence reproducible. Steps of 1 s to 36 h average about 18 h, so
    // 3000 steps span roughly six years of month ends and daylight-saving changes. Prepending
    // keeps the list newest first, which is the same order the sections run in.
    QRandomGenerator random(7);
    QDateTime date(QDate(2010, 1, 1), QTime(0, 0));
    for (int i = 0; i < 3000; ++i) {
        date = date.addSecs(qint64(random.bounded(1, 36 * 3600)));
        Measurement::Ptr m = Measurement::createEntity();
        m->setDate(date);
        m->setHeartRateValue(60);
        m->setMeasurementType(1);
        many.prepend(m);
    }
    const auto source = MeasurementDataSource::dataSourceOfMeasurements(many, 0, true);
    ASSERT_NE(source, nullptr);
    // A section is expected each time the local first-of-month differs from the previous
    // measurement's. The initial null QDate makes the first measurement always count.
    int expectedSections = 0;
    QDate month;
    for (const Measurement::Ptr &m : many) {
        const QDate local = m->date().toLocalTime().date();
        if (QDate(local.year(), local.month(), 1) != month)
            ++expectedSections;
        month = QDate(local.year(), local.month(), 1);
    }
    EXPECT_EQ(source->numberOfMeasurements(), expectedSections);
    // Every member of a section must share the local month of the section's first member. This
    // checks the split points themselves, not just their count.
    for (const MeasurementDataSource::Section &section : source->source()) {
        const QDate first = section.first()->date().toLocalTime().date();
        for (const Measurement::Ptr &m : section) {
            const QDate local = m->date().toLocalTime().date();
            ASSERT_EQ(QDate(local.year(), local.month(), 1), QDate(first.year(), first.month(), 1)) << m->date().toString().toStdString();
        }
    }
}

TEST_F(HistoryTest, SummaryRowShowsCountMonthAndTruncatedAverage)
{
    // The average is truncated. 60 and 61 give 121 / 2 = 60.5, shown as 60. 60, 61 and 62 give 61.
    const struct {
        QList<int> rates;
        QString number, text;
    } cases[] = {
        {{60, 61, 62}, "3", "May 2013 • AVG 61"},
        {{60, 61}, "2", "May 2013 • AVG 60"},
        {{99}, "1", "May 2013 • AVG 99"},
    };
    for (const auto &c : cases) {
        QList<Measurement::Ptr> section;
        for (int rate : c.rates)
            section << add(rate, 1, at(2013, 5, 20 - int(section.size())));
        HeartRateMeasurementSectionHeader header;
        header.setMeasurementsData(section);
        EXPECT_EQ(header.numberLabel()->text(), c.number);
        EXPECT_EQ(header.dateLabel()->text(), c.text);
        // A corner radius of half the height makes the count label round.
        EXPECT_EQ(header.numberLabel()->cornerRadius(), header.numberLabel()->height() / 2);
    }
}

TEST_F(HistoryTest, TheFilterStripSlidesInAndFiltersListAndChart)
{
    // Odd days get type 1 (61, 63, ..., 71) and even days type 2 (62, 64, ..., 72). With April's
    // 90 of type 2, that gives thirteen measurements and seven of type 2.
    for (int day = 1; day <= 12; ++day)
        add(60 + day, day % 2 ? 1 : 2, at(2013, 5, day));
    add(90, 2, at(2013, 4, 2));
    open();
    EXPECT_EQ(monthsOf(history->dataSource()), (QStringList{"May 2013 x12", "Apr 2013 x1"}));
    EXPECT_EQ(visibleBars(), 10);
    EXPECT_EQ(history->titleNavigationItem()->title(), "History");
    EXPECT_EQ(history->filterBarButton()->title(), "Filter");
    EXPECT_EQ(history->filterBarButton()->backgroundImageForState(Button::Normal).pixmap().toImage(), HeartrateStyleSheet::navBarButtonImageRed().pixmap().toImage());
    EXPECT_TRUE(RecordedEvents::shared().events().contains(HistoryViewController::kOpenedEvent));

    // The strip comes in from the right while the chart leaves to the left.
    const QRect area = history->containerView()->bounds();
    history->filterBarButton()->trigger();
    ASSERT_NE(history->filterViewController(), nullptr);
    EXPECT_TRUE(history->isFilterOpen());
    EXPECT_EQ(history->filterBarButton()->backgroundImageForState(Button::Normal).pixmap().toImage(), HeartrateStyleSheet::navBarButtonImageRedPressed().pixmap().toImage());
    EXPECT_EQ(history->filterViewController()->view()->frame(), area.translated(area.width(), 0));
    clock.run(600);
    EXPECT_EQ(history->filterViewController()->view()->frame(), area);
    EXPECT_EQ(history->graphViewController()->view()->frame(), area.translated(-area.width(), 0));

    // Type 2 ("Rest"): the list and the chart show only it; the strip leaves.
    CollectionView *grid = history->filterViewController()->collectionView();
    // Laying out first makes the cells exist before they are fetched. Item 0 ("All") starts
    // selected because type 0 is the initial filter, and the item index equals the type, so item 2
    // selects type 2.
    grid->layoutIfNeeded();
    EXPECT_TRUE(grid->cellForItemAtIndexPath({0, 0})->isSelected());
    grid->tapItemAtIndexPath({0, 2});
    EXPECT_EQ(history->selectedMeasurementType(), 2);
    EXPECT_FALSE(history->isFilterOpen());
    EXPECT_EQ(history->filterBarButton()->backgroundImageForState(Button::Normal).pixmap().toImage(), HeartrateStyleSheet::navBarButtonImageRed().pixmap().toImage());
    EXPECT_EQ(monthsOf(history->dataSource()), (QStringList{"May 2013 x6", "Apr 2013 x1"}));
    EXPECT_EQ(RecordedEvents::shared().events().last(), HistoryViewController::kFilterChangedEvent);
    // After the strip's exit animation the controller is gone. The chart then shows the seven
    // type-2 bars: 492 / 7 = 70.28, shown as 70.
    clock.run(1600);
    EXPECT_EQ(history->filterViewController(), nullptr) << "removed once out";
    EXPECT_EQ(history->graphViewController()->view()->frame(), area);
    EXPECT_EQ(visibleBars(), 7);
    EXPECT_EQ(history->graphViewController()->averageValueLabel()->text(), "AVG 70") << "(62 + 64 + ... + 72 + 90) / 7, truncated";

    // The same type again: no new list, but the strip closes, the chart redraws and the event is logged.
    const MeasurementDataSource *before = history->dataSource();
    history->filterBarButton()->trigger();
    clock.run(600);
    RecordedEvents::shared().clear();
    history->filterViewController()->collectionView()->tapItemAtIndexPath({0, 2});
    EXPECT_EQ(history->dataSource(), before);
    EXPECT_EQ(RecordedEvents::shared().events(), QStringList{HistoryViewController::kFilterChangedEvent});
    EXPECT_EQ(history->graphViewController()->barViews()[0]->height(), 0) << "the chart starts again";
    clock.run(1600);
    EXPECT_EQ(history->filterViewController(), nullptr);

    // Event names are indexed by type, from 0 to 5.
    const QStringList names{"All", "Custom", "Rest", "Before Sport", "After Sport", "MAX"};
    for (int type = 0; type < 6; ++type)
        EXPECT_EQ(HistoryViewController::filterEventName(type), names[type]);

    // Leaving the screen closes an open strip.
    history->filterBarButton()->trigger();
    clock.run(600);
    history->tabBarController()->setSelectedIndex(MainTabBarController::getMeasureViewControllerIndex());
    EXPECT_FALSE(history->isFilterOpen());
    clock.run(600);
    EXPECT_EQ(history->filterViewController(), nullptr);
}

TEST_F(HistoryTest, SwipeDeletesSoftlyFadesRowsAndSectionsAndRedrawsTheChart)
{
    // may1 is the newest, so it sits in row 1 of section 0, under the May summary row.
    const Measurement::Ptr may1 = add(70, 1, at(2013, 5, 3));
    const Measurement::Ptr may2 = add(80, 1, at(2013, 5, 1));
    const Measurement::Ptr april = add(60, 1, at(2013, 4, 20));
    open();
    EXPECT_EQ(visibleBars(), 3);
    auto summary = [&](int section) {
        auto *header = qobject_cast<HeartRateMeasurementSectionHeader *>(history->tableView()->cellForRowAtIndexPath({section, 0}));
        return header ? header->numberLabel()->text() : QString();
    };

    // The object is marked at once, while the file write is asynchronous, hence the wait. The
    // section keeps its summary row plus one measurement, and one row view fades out.
    swipeDelete({0, 1});
    EXPECT_TRUE(may1->deletedAt().isValid());
    EXPECT_TRUE(waitUntil([&] { return countInFile("KDCoreDataHeartRateMeasurement", "deletedAt IS NOT NULL") == 1; }));
    EXPECT_EQ(countInFile("KDCoreDataHeartRateMeasurement"), 3) << "the record stays, marked";
    EXPECT_EQ(history->tableView()->numberOfRowsInSection(0), 2);
    EXPECT_EQ(history->tableView()->fadingRowViews().size(), 1);
    EXPECT_EQ(summary(0), "1") << "the summary counts what is left";
    // 1500 ms lets the fade and the chart's redraw finish before bars are counted.
    clock.run(1500);
    EXPECT_EQ(visibleBars(), 2) << "the chart follows every delete";
    EXPECT_TRUE(history->tableView()->fadingRowViews().isEmpty());

    // The last of a month takes its section with it.
    swipeDelete({0, 1});
    EXPECT_EQ(monthsOf(history->dataSource()), QStringList{"Apr 2013 x1"});
    EXPECT_EQ(history->tableView()->numberOfSections(), 1);
    EXPECT_EQ(history->tableView()->fadingRowViews().size(), 2) << "the row and its summary row";
    clock.run(1500);
    EXPECT_EQ(visibleBars(), 1);

    // The last of all: the placeholder for the type, the empty chart.
    swipeDelete({0, 1});
    clock.run(1500);
    EXPECT_FALSE(history->noContentView()->isHidden());
    EXPECT_TRUE(history->tableView()->isHidden());
    EXPECT_EQ(history->noMeasurementForFilterImage()->image(), Image::named("icn_nomeasurement_0"));
    EXPECT_FALSE(history->graphViewController()->noContentLabel()->isHidden());
    EXPECT_TRUE(user->heartRateMeasurements().isEmpty());
    // This user has no server id, which is why no request was made.
    EXPECT_EQ(server.requestCount(), 0) << "a user without server account never reaches the server";
    // A summary row cannot be deleted.
    EXPECT_FALSE(history->dataSource() && history->dataSource()->tableViewCanEditRowAtIndexPath(nullptr, {0, 0}));
}

TEST_F(HistoryTest, TheDeleteOfferLeavesTheDateInSightAndEscapeOrAClickElsewhereWithdrawsIt)
{
    // Both measurements fall in May, so they are rows 1 and 2 of section 0.
    add(72, 1, at(2013, 5, 3));
    add(64, 2, at(2013, 5, 1));
    open();
    TableView *table = history->tableView();
    // Each case reopens the offer on row 1 and withdraws it in its own way. The same cell is
    // checked before and after.
    const struct {
        const char *what;
        std::function<void()> withdraw;
    } cases[] = {
        {"Escape", [&] { QTest::keyClick(window.get(), Qt::Key_Escape); }},
        {"a click on the chart", [&] { QTest::mouseClick(history->containerView(), Qt::LeftButton, {}, QPoint(20, 20)); }},
        {"a click on another row", [&] {
             QWidget *row = table->cellForRowAtIndexPath({0, 2});
             QTest::mouseClick(row, Qt::LeftButton, {}, QPoint(60, 30));
         }},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        table->beginDeleteConfirmation({0, 1});
        settle(400);
        auto *cell = qobject_cast<HeartRateMeasurementCell *>(table->cellForRowAtIndexPath({0, 1}));
        ASSERT_NE(cell, nullptr);
        ASSERT_NE(table->deleteConfirmationButton(), nullptr);
        // The button stands beside the card, clear of the date and the type.
        const QRect button = table->deleteConfirmationButton()->geometry();
        // Maps a subview's rectangle into cell coordinates, so it can be compared with the
        // button's geometry, which is also in cell coordinates.
        const auto inCell = [cell](QWidget *w) { return QRect(w->mapTo(cell, QPoint(0, 0)), w->size()); };
        EXPECT_FALSE(button.intersects(inCell(cell->containerView())));
        EXPECT_FALSE(button.intersects(inCell(cell->dateLabel())));
        // The date text must fit its label's width while the offer is open, so it is not cut off.
        EXPECT_LE(QFontMetricsF(cell->dateLabel()->effectiveFont()).horizontalAdvance(cell->dateLabel()->text()),
                  cell->dateLabel()->width());

        c.withdraw();
        settle(400);
        EXPECT_EQ(table->deleteConfirmationButton(), nullptr);
        EXPECT_FALSE(cell->isEditing());
        // After withdrawal the card is back at rest. QRect::right() is inclusive, hence width - 1
        // minus the inset.
        EXPECT_EQ(inCell(cell->containerView()).right(), cell->width() - 1 - HeartRateMeasurementCell::kCardInset);
        EXPECT_EQ(history->presentedViewController(), nullptr) << "withdrawing opens nothing";
        // No withdrawal deletes anything, so both measurements remain.
        EXPECT_EQ(user->heartRateMeasurements().size(), 2);
    }
}

TEST_F(HistoryTest, ALoggedInUserIsSynchronisedOnArrivalAndAfterEveryChange)
{
    // One measurement exists only on the server (3 May) and one only locally (2 April). This
    // exercises both the download and the upload.
    const quint64 id = logIn();
    const qint64 onServer = server.addHeartRateMeasurement(id, QDateTime(QDate(2013, 5, 3), QTime(9, 0)).toMSecsSinceEpoch(),
                                                           {{"heartRate", 64}, {"measurementType", 2}});
    add(70, 1, at(2013, 4, 2)); // only here: uploaded
    open();
    // The download brings the server's measurement into the list; the upload sends the local one.
    ASSERT_TRUE(waitUntil([&] {
        settle(16);
        return history->dataSource() && history->dataSource()->allMeasurements().size() == 2;
    }, 15000));
    EXPECT_EQ(monthsOf(history->dataSource()), (QStringList{"May 2013 x1", "Apr 2013 x1"}));
    EXPECT_TRUE(waitUntil([&] {
        settle(16);
        return server.heartRateMeasurements(id).size() == 2;
    }, 15000));

    // A swipe: the next download tells the server, which drops the measurement.
    const Measurement::Ptr first = history->dataSource()->measurementAtIndexPath({0, 1});
    ASSERT_EQ(first->serverId(), onServer);
    const int before = server.requestCount();
    swipeDelete({0, 1});
    // The wait ends once the server holds no unmarked copy of that id and at least one request has
    // been sent since the swipe.
    EXPECT_TRUE(waitUntil([&] {
        settle(16);
        for (const QVariantMap &m : server.heartRateMeasurements(id)) {
            if (m.value("id").toLongLong() == onServer && !m.value("deletedAt").isValid())
                return false;
        }
        return server.requestCount() > before;
    }, 15000));
    EXPECT_EQ(monthsOf(history->dataSource()), QStringList{"Apr 2013 x1"});
    // The server's answer drops the measurement from the file, and the synchronisation ends before
    // the store closes.
    EXPECT_TRUE(waitUntil([&] {
        settle(16);
        // COUNT(*) yields a single row, so an empty match reads as QVariantList{0}.
        return queryFile(storePath(), QStringLiteral("SELECT COUNT(*) FROM \"KDCoreDataHeartRateMeasurement\" WHERE \"serverId\" = %1")
                                          .arg(onServer))
                   == QVariantList{0}
               && !KDNetworkEngineHeartRateSync::isUploading(*engine) && engine->operationCount() == 0;
    }, 15000));
    settle();
}

TEST_F(HistoryTest, ASavedMeasurementReloadsAndResetsAForeignFilter)
{
    // Each case gives the filter before saving, the saved type, and the filter expected
    // afterwards. A save of the filtered type keeps the filter. A save of another type under
    // filter 2 falls back to 0 ("All"). Filter 0 stays 0.
    add(70, 2, at(2013, 5, 3));
    open();
    history->measurementTypeFilterViewControllerDidSelectMeasurementType(nullptr, 2);
    const struct {
        int filter, saved, after;
    } cases[] = {{2, 2, 2}, {2, 3, 0}, {0, 4, 0}};
    for (const auto &c : cases) {
        history->measurementTypeFilterViewControllerDidSelectMeasurementType(nullptr, c.filter);
        // A June date makes the saved measurement the newest, so it being first proves the list
        // was reloaded.
        const Measurement::Ptr saved = add(75, c.saved, at(2013, 6, 1));
        NotificationHelpers::postNotificationName(MeasureDetailViewControllerDidSaveMeasurement, this, QVariant(),
                                                  QVariant::fromValue(saved));
        EXPECT_EQ(history->selectedMeasurementType(), c.after) << c.filter << " " << c.saved;
        EXPECT_EQ(history->graphViewController()->selectedMeasurementType(), c.after);
        ASSERT_NE(history->dataSource(), nullptr);
        EXPECT_EQ(history->dataSource()->allMeasurements().first()->objectId(), saved->objectId()) << "the list was reloaded";
        // The saved measurement is marked deleted again so it does not appear in the next case's
        // list.
        saved->markAsDeleted();
        ASSERT_TRUE(saved->saveAndWait().ok());
    }
    // The user is not logged in, so neither saves nor reloads reach the server.
    EXPECT_EQ(server.requestCount(), 0);
}

TEST_F(HistoryTest, PlaceholdersForAnEmptyAndAFilteredEmptyHistory)
{
    // With no measurements at all there is no data source. The table is hidden in favour of the
    // type-0 placeholder and the chart's own empty label.
    open();
    EXPECT_EQ(history->dataSource(), nullptr);
    EXPECT_FALSE(history->noContentView()->isHidden());
    EXPECT_TRUE(history->tableView()->isHidden());
    EXPECT_EQ(history->noMeasurementForFilterImage()->image(), Image::named("icn_nomeasurement_0"));
    EXPECT_EQ(history->measureNowButton()->title(), "MEASURE NOW");
    EXPECT_FALSE(history->graphViewController()->noContentLabel()->isHidden());

    // A measurement of another type than the filter's.
    add(66, 1, at(2013, 5, 3));
    // The notification carries no measurement, yet the history still reloads and shows the new
    // type-1 one.
    NotificationHelpers::postNotificationName(MeasureDetailViewControllerDidSaveMeasurement, this, QVariant(), QVariant());
    EXPECT_TRUE(history->noContentView()->isHidden());
    // Filter 5 matches nothing, so the placeholder returns with the image named for type 5.
    history->measurementTypeFilterViewControllerDidSelectMeasurementType(nullptr, 5);
    clock.run(1500);
    EXPECT_FALSE(history->noContentView()->isHidden());
    EXPECT_EQ(history->noMeasurementForFilterImage()->image(), Image::named("icn_nomeasurement_5"));
    EXPECT_FALSE(history->graphViewController()->noContentLabel()->isHidden());

    // "MEASURE NOW" leads to the measure tab.
    history->measureNowButton()->click();
    EXPECT_EQ(history->tabBarController()->selectedIndex(), MainTabBarController::getMeasureViewControllerIndex());
}

TEST_F(HistoryTest, ATappedMeasurementOpensReadOnlyAndASummaryRowDoesNothing)
{
    const Measurement::Ptr m = add(66, 1, at(2013, 5, 3));
    open();
    // Row 0 is the summary row and presents nothing. Row 1 opens the detail for that measurement,
    // read-only, with the history as its delegate.
    history->tableViewDidSelectRowAtIndexPath(history->tableView(), {0, 0});
    EXPECT_EQ(history->presentedViewController(), nullptr);
    history->tableViewDidSelectRowAtIndexPath(history->tableView(), {0, 1});
    settle(1000);
    auto *detail = qobject_cast<MeasureDetailViewController *>(history->presentedViewController());
    ASSERT_NE(detail, nullptr);
    EXPECT_EQ(detail->measurement()->objectId(), m->objectId());
    EXPECT_FALSE(detail->isEditable());
    EXPECT_EQ(detail->delegate(), history.data());
    // Finishing with state 0 dismisses the detail screen, which is why nothing is presented after
    // the settle.
    history->measureDetailViewControllerFinishedWithState(detail, 0);
    settle(1000);
    EXPECT_EQ(history->presentedViewController(), nullptr);
}

// ---- Pictures ----

// The filter strip lays its ruled lines one point right of its left edge at their own width, so
// their last column lies past the screen's right edge, as on the phone.
const PictureAllowances kFilterStripLines = PictureAllowances().outside(
    QStringLiteral("MeasurementTypeFilterViewController.linesView"), QStringLiteral("the strip's lines start one point in"));

TEST_F(HistoryTest, Pictures)
{
    // Types cycle from 1 to 5. The first six go to May, the next five to April and the last two to
    // March. Days step down from 28 by 2 and restart every six, so i = 6 lands on 28 April.
    const int rates[] = {64, 71, 58, 77, 83, 69, 62, 74, 91, 66, 72, 60, 68};
    for (int i = 0; i < 13; ++i)
        add(rates[i], i % 5 + 1, at(2013, i < 6 ? 5 : i < 11 ? 4 : 3, 28 - 2 * (i % 6)));
    // screenshotsAtBothSizes calls the inner function once per screen size. Each call opens a
    // fresh window and destroys it afterwards, so the next size starts clean. The strip-lines
    // allowance lets checkedPicture accept their last column outside the screen.
    auto shoot = [&](const QString &name, const std::function<void()> &setUp) {
        screenshotsAtBothSizes(name, [&](const QSize &screen) {
            open();
            setUp();
            Picture picture = checkedPicture(*window, kFilterStripLines);
            // The list ends above the tab bar; the chart keeps its area.
            const QRect table = history->tableView()->geometry();
            EXPECT_LE(table.bottom(), screen.height()) << name.toStdString();
            // The chart container keeps its fixed height at both screen sizes.
            EXPECT_EQ(history->containerView()->height(), HistoryGraphViewController::kHeight);
            window.reset();
            drainMainQueue();
            return picture;
        });
    };
    shoot("history", [&] { clock.run(1500); });
    shoot("history-delete", [&] {
        clock.run(1500);
        // Row 2 of section 0 is the second May measurement, so the offer is shown beside a row
        // that is not the first.
        history->tableView()->beginDeleteConfirmation({0, 2});
        clock.run(400);
        ASSERT_NE(history->tableView()->deleteConfirmationButton(), nullptr);
    });
    shoot("history-filter", [&] {
        history->filterBarButton()->trigger();
        clock.run(700);
        for (int i = 0; i < 6; ++i) {
            auto *cell = qobject_cast<MeasurementTypeFilterCell *>(history->filterViewController()->collectionView()->cellForItemAtIndexPath({0, i}));
            ASSERT_NE(cell, nullptr);
            // Every button inside the strip (three columns of 107 points lose one point at the right edge).
            const QRect button(cell->mapTo(history->containerView(), QPoint(0, 0)), cell->size());
            const QRect area = history->containerView()->rect();
            // Trimming one point off the right side allows for the point the three columns lose at
            // the right edge.
            EXPECT_TRUE(area.contains(button.adjusted(0, 0, -1, 0))) << i;
        }
    });
    shoot("history-filtered", [&] {
        history->measurementTypeFilterViewControllerDidSelectMeasurementType(nullptr, 2);
        clock.run(1500);
    });
    // Marking every measurement deleted makes the history open empty for the last picture.
    for (const Measurement::Ptr &m : user->heartRateMeasurements()) {
        m->markAsDeleted();
        ASSERT_TRUE(m->saveAndWait().ok());
    }
    shoot("history-empty", [&] {
        clock.run(1500);
        // At both sizes, MEASURE NOW must not cover the placeholder image. Its bottom-left, mapped
        // into the history view, must also lie no lower than the table's bottom.
        const QRect button = history->measureNowButton()->geometry();
        EXPECT_FALSE(button.intersects(history->noMeasurementForFilterImage()->geometry()));
        EXPECT_LE(history->noContentView()->mapTo(history->view(), button.bottomLeft()).y(), history->tableView()->geometry().bottom());
    });
}

} // namespace
