/*
 * Tests views, the window, the status bar, the device options, image placement and table views.
 * The pure layout helpers, autoresizeAxis and imageRect, are checked against tables of cases.
 * Table tests use small data sources that change their own rows first and then tell the table, so
 * the table's new counts match. Time-dependent behaviour, such as the status bar clock and fading
 * row deletions, runs on a fake clock.
 */
#include "support/ScreenTestSupport.h"

#include "platform/DeviceProfile.h"
#include "platform/ui/Application.h"
#include "platform/ui/Button.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/Label.h"
#include "platform/ui/StatusBar.h"
#include "platform/ui/TableView.h"
#include "platform/ui/TableViewCell.h"
#include "platform/ui/TableViewDataSource.h"
#include "platform/ui/TableViewDelegate.h"

namespace {

// Each case gives the start and length on one axis, the parent's length and the change in the
// parent, which is shared among the flexible parts. First case: margins 80 and 80 each take -88 /
// 2 = -44, giving {36, 160}. In the zero-sized case three flexible parts share 100 equally, and
// integer division gives 33 each, so {33, 33}.
TEST(ViewTest, AutoresizingSharesTheChangeAmongFlexibleParts)
{
    const struct {
        int position, length, parent, delta;
        bool leading, size, trailing;
        std::pair<int, int> expected;
    } cases[] = {
        {80, 160, 320, -88, true, false, true, {36, 160}},  // centred stays centred
        {0, 320, 320, 100, false, true, false, {0, 420}},   // flexible length takes it all
        {10, 100, 320, 50, false, false, true, {10, 100}},  // only the trailing margin grows
        {10, 100, 320, 50, true, false, false, {60, 100}},  // pinned to the far edge
        {0, 0, 0, 100, true, true, true, {33, 33}},         // nothing to share by: equal parts
        {10, 100, 320, 0, true, true, true, {10, 100}},     // no change, no move
    };
    for (const auto &c : cases) {
        // The result is the pair {new position, new length}.
        EXPECT_EQ(View::autoresizeAxis(c.position, c.length, c.parent, c.delta, c.leading, c.size, c.trailing), c.expected)
            << c.position << "+" << c.length << " in " << c.parent << " by " << c.delta;
    }
}

// The window is 320×568 points, with the content view starting below the 20-point status bar. A
// snapshot is taken at a device scale of 2, giving 640×1136 pixels, so pixel (320, 600) lies
// within the root view.
TEST_F(ScreenTest, WindowIsAPortraitPhoneScreenAndSnapshotsAtTheDeviceScale)
{
    EXPECT_EQ(window->size(), QSize(320, 568));
    EXPECT_EQ(window->contentView()->geometry(), QRect(0, 20, 320, 548));
    window->setRootViewController(new RecordingScreen(QStringLiteral("Root"), nullptr));
    window->makeKeyAndVisible();
    const QImage picture = window->snapshot();
    EXPECT_EQ(picture.size(), QSize(640, 1136));
    EXPECT_EQ(QColor(picture.pixel(320, 600)), QColor(Qt::white)) << "the root screen's white view";
}

// Notes the time text the status bar shows each time it paints.
class PaintedTimes : public QObject {
public:
    // Watches the status bar's events without consuming them.
    explicit PaintedTimes(StatusBar *bar) : m_bar(bar) { bar->installEventFilter(this); }
    QStringList times;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        // Records the time text at each paint, so the test sees what was actually drawn.
        if (watched == m_bar && event->type() == QEvent::Paint)
            times << m_bar->timeText();
        // Returning false lets the paint event go on to the bar.
        return false;
    }

private:
    StatusBar *m_bar;
};

// The clock starts a tenth of a second before the minute changes. After it is moved to 12:01, the
// test waits up to 5000 ms for a repaint and expects that repaint to show "12:01".
TEST_F(ScreenTest, StatusBarClockTurnsWithTheMinute)
{
    FakeClock clock(QDateTime(QDate(2026, 1, 15), QTime(12, 0, 59, 900)));
    ScopedClock scope(clock);
    StatusBar bar;
    bar.setFrame(QRect(0, 0, 320, StatusBar::kHeight));
    bar.show();
    drainMainQueue();
    EXPECT_EQ(bar.timeText(), QStringLiteral("12:00"));
    // Installed only after the first paint has been drained, so the first time recorded comes from
    // a paint after the clock change.
    PaintedTimes painted(&bar);
    // A tenth of a second later the minute turns: the bar shows it then, not up to half a minute on.
    clock.setNow(QDateTime(QDate(2026, 1, 15), QTime(12, 1)));
    EXPECT_TRUE(waitUntil([&] { return !painted.times.isEmpty(); }, 5000));
    EXPECT_EQ(painted.times.value(0), QStringLiteral("12:01"));
}

// Options change the process-wide device profile, so the test saves the profile and restores it.
// Without options the screen is 320×568; with --short-screen it is 320×480, and a window made
// afterwards takes that size.
TEST(ApplicationTest, ShortScreenOptionGivesTheSmallPhone)
{
    const DeviceProfile saved = DeviceProfile::current();
    Application::applyDeviceOptions({QStringLiteral("app")});
    EXPECT_EQ(DeviceProfile::current().screenSizePoints, QSize(320, 568));
    Application::applyDeviceOptions({QStringLiteral("app"), QStringLiteral("--short-screen")});
    EXPECT_EQ(DeviceProfile::current().screenSizePoints, QSize(320, 480));
    {
        // Scoped so this window is destroyed before the saved profile is restored.
        Window small;
        EXPECT_EQ(small.size(), QSize(320, 480));
    }
    DeviceProfile::setCurrent(saved);
}

// Places a 20×10 image in 40×40 bounds. ScaleAspectFit scales by 2 to 40×20 and centres it
// vertically at y = 10. Center keeps the size at (10, 15). Top centres horizontally and sits at y
// = 0.
TEST(ImageViewTest, ContentModesPlaceTheImageInTheBounds)
{
    const QSizeF image(20, 10);
    const QRectF bounds(0, 0, 40, 40);
    const struct {
        ImageView::ContentMode mode;
        QRectF rect;
    } cases[] = {
        {ImageView::ScaleToFill, QRectF(0, 0, 40, 40)},
        {ImageView::ScaleAspectFit, QRectF(0, 10, 40, 20)},
        {ImageView::Center, QRectF(10, 15, 20, 10)},
        {ImageView::Top, QRectF(10, 0, 20, 10)},
    };
    for (const auto &c : cases)
        EXPECT_EQ(ImageView::imageRect(image, bounds, c.mode), c.rect) << c.mode;
}

// Three rows, of which row 0 cannot be edited. A delete removes the row from the list before
// telling the table, so the table's new count already matches.
class EditableRows : public TableViewDataSource {
public:
    QStringList rows{QStringLiteral("a"), QStringLiteral("b"), QStringLiteral("c")};
    int tableViewNumberOfRowsInSection(TableView *, int) override { return int(rows.size()); }
    TableViewCell *tableViewCellForRowAtIndexPath(TableView *tableView, const IndexPath &path) override
    {
        // Relies on a cell factory registered under "row" for the table.
        TableViewCell *cell = tableView->dequeueReusableCellWithIdentifier(QStringLiteral("row"));
        cell->textLabel()->setText(rows[path.row]);
        return cell;
    }
    bool tableViewCanEditRowAtIndexPath(TableView *, const IndexPath &path) override { return path.row != 0; }
    void tableViewCommitEditingStyle(TableView *tableView, EditingStyle style, const IndexPath &path) override
    {
        if (style == EditingStyle::Delete) {
            rows.removeAt(path.row);
            tableView->deleteRowsAtIndexPaths({path});
        }
    }
};

// The first load makes three cells. The delete button appears only for an editable row, and its
// commit runs on the next turn of the main queue. The reload after the delete reuses cells, so the
// factory count stays at 3.
TEST_F(ScreenTest, DeleteConfirmationCommitsThroughTheDataSourceAndCellsAreReused)
{
    EditableRows rows;
    TableView table;
    table.setFrame(QRect(0, 0, 320, 400));
    int made = 0;
    table.registerCellFactory(QStringLiteral("row"), [&] {
        ++made;
        return new TableViewCell();
    });
    table.setDataSource(&rows);
    table.reloadData();
    EXPECT_EQ(made, 3);

    table.beginDeleteConfirmation({0, 0});
    EXPECT_EQ(table.deleteConfirmationButton(), nullptr) << "row 0 may not be edited";
    table.beginDeleteConfirmation({0, 1});
    ASSERT_NE(table.deleteConfirmationButton(), nullptr);
    EXPECT_EQ(table.deleteConfirmationButton()->title(), QStringLiteral("Delete"));
    table.deleteConfirmationButton()->click();
    drainMainQueue();
    EXPECT_EQ(rows.rows, (QStringList{"a", "c"}));
    ASSERT_EQ(table.numberOfRowsInSection(0), 2);
    EXPECT_EQ(table.cellForRowAtIndexPath({0, 1})->textLabel()->text(), QStringLiteral("c"));
    EXPECT_EQ(made, 3) << "the reload reused the cells";
}

// A screen that is data source and delegate of a table it does not own, and notes the taps.
class RowsScreen : public QObject, public EditableRows, public TableViewDelegate {
public:
    // Stores only the row index of each tap.
    void tableViewDidSelectRowAtIndexPath(TableView *, const IndexPath &path) override { selected << path.row; }
    QList<int> selected;
};

// The data source and delegate are destroyed between the Delete click and its queued commit. The
// table is expected to have cleared both pointers, so later taps and reloads call neither and the
// table ends with no sections.
TEST_F(ScreenTest, AGoneDataSourceAndDelegateAreNotCalled)
{
    TableView table;
    table.setFrame(QRect(0, 0, 320, 400));
    table.registerCellFactory(QStringLiteral("row"), [] { return new TableViewCell(); });
    auto screen = std::make_unique<RowsScreen>();
    table.setDataSource(screen.get());
    table.setDelegate(screen.get());
    table.reloadData();
    table.tapRowAtIndexPath({0, 2});
    EXPECT_EQ(screen->selected, QList<int>{2});

    // The Delete button's commit waits for the next turn; the screen goes before it comes.
    table.beginDeleteConfirmation({0, 1});
    ASSERT_NE(table.deleteConfirmationButton(), nullptr);
    table.deleteConfirmationButton()->click();
    screen.reset();
    drainMainQueue();
    EXPECT_EQ(table.dataSource(), nullptr);
    EXPECT_EQ(table.delegate(), nullptr);
    table.tapRowAtIndexPath({0, 2});
    table.reloadData();
    EXPECT_EQ(table.numberOfSections(), 0);
}

// Rows in sections with title headers, deleted through the table's animated calls.
class SectionedRows : public TableViewDataSource {
public:
    // Two sections: a, b, c and d. Each section's header title is "S" followed by its index.
    QList<QStringList> sections{{"a", "b", "c"}, {"d"}};
    int numberOfSectionsInTableView(TableView *) override { return int(sections.size()); }
    int tableViewNumberOfRowsInSection(TableView *, int section) override { return int(sections[section].size()); }
    TableViewCell *tableViewCellForRowAtIndexPath(TableView *tableView, const IndexPath &path) override
    {
        TableViewCell *cell = tableView->dequeueReusableCellWithIdentifier(QStringLiteral("row"));
        cell->textLabel()->setText(sections[path.section][path.row]);
        return cell;
    }
    QString tableViewTitleForHeaderInSection(TableView *, int section) override { return QStringLiteral("S%1").arg(section); }
};

// A faded delete leaves a picture of the removed row in its old place, and the remaining rows and
// the footer slide up. Before the delete, section 0 ends at 22 + 3 × 44 = 154, section 1 at 154 +
// 22 + 44 = 220, and the content is 220 + 15 = 235 high.
TEST_F(ScreenTest, FadingDeletesLeaveAPictureWhereTheRowWasAndSlideTheRestIntoPlace)
{
    FakeClockHolder time;
    Animator::shared().setDurationScale(1);
    SectionedRows rows;
    TableView table;
    table.setFrame(QRect(0, 0, 320, 400));
    table.registerCellFactory(QStringLiteral("row"), [] { return new TableViewCell(); });
    table.setDataSource(&rows);
    auto *footer = new View(QRect(0, 0, 10, 15), nullptr);
    table.setTableFooterView(footer);
    table.reloadData();
    // Header 22, rows of 44: section 1 starts at 22 + 3 * 44 = 154; its row ends at 154 + 22 + 44.
    EXPECT_EQ(footer->geometry(), QRect(0, 220, 320, 15)) << "the footer spans the table under the last section";
    EXPECT_EQ(table.contentSize().height(), 235);
    // Runs 30 steps of 16 ms, 480 ms in all, and then drains the queue so the fade and the slide
    // complete.
    auto finish = [&] {
        for (int step = 0; step < 30; ++step) {
            time.advance(16);
            Animator::shared().update();
        }
        drainMainQueue();
    };

    rows.sections[0].removeAt(1);
    table.deleteRowsAtIndexPaths({{0, 1}}, TableView::RowAnimation::Fade);
    EXPECT_EQ(table.numberOfRowsInSection(0), 2) << "the counts are the new ones at once";
    ASSERT_EQ(table.fadingRowViews().size(), 1);
    // Row b was at 22 + 44 = 66.
    EXPECT_EQ(table.fadingRowViews()[0]->geometry(), QRect(0, 66, 320, 44)) << "the picture stays where row b was";
    TableViewCell *c = table.cellForRowAtIndexPath({0, 1});
    ASSERT_NE(c, nullptr);
    EXPECT_EQ(c->textLabel()->text(), "c");
    EXPECT_EQ(c->y(), 110) << "row c starts at its old place";
    // The footer moves at once to its new place: 22 + 2 × 44 + 22 + 44 = 176, while row c starts
    // at its old 110 and animates.
    EXPECT_EQ(footer->y(), 176);
    finish();
    EXPECT_EQ(c->y(), 66) << "and slides up into b's";
    EXPECT_TRUE(table.fadingRowViews().isEmpty()) << "the picture goes once faded";

    // A whole section: its header and rows fade; the footer follows the last section left.
    rows.sections.removeAt(1);
    table.deleteSections({1}, TableView::RowAnimation::Fade);
    EXPECT_EQ(table.numberOfSections(), 1);
    EXPECT_EQ(table.fadingRowViews().size(), 2) << "the row and the header";
    finish();
    EXPECT_TRUE(table.fadingRowViews().isEmpty());
    // With only section 0 left, the footer sits at 22 + 2 × 44 = 110, and the content height is
    // 110 + 15 = 125.
    EXPECT_EQ(footer->y(), 110);
    EXPECT_EQ(table.contentSize().height(), 125);

    // Without animation the table simply reloads.
    rows.sections[0].removeAt(0);
    table.deleteRowsAtIndexPaths({{0, 0}});
    EXPECT_TRUE(table.fadingRowViews().isEmpty());
    // Without animation, row c sits directly under the 22-point header.
    EXPECT_EQ(table.cellForRowAtIndexPath({0, 0})->y(), 22);
}

} // namespace
