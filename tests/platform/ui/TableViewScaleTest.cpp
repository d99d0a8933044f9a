/*
 * Tests a table at scale: it builds only the rows near the screen, reuses cells while it scrolls,
 * loads its data on first layout when never told to reload, and keeps a selection tied to its
 * index path across reuse. ManyRows is a data source that counts cell requests. CountingCell
 * counts constructions and reuses in static counters that SetUp resets. showTable puts a 320×480
 * table in a new root screen, registers the CountingCell factory under "row", and settles layout
 * before returning.
 */
#include "support/ScreenTestSupport.h"

#include "platform/ui/Label.h"
#include "platform/ui/TableView.h"
#include "platform/ui/TableViewCell.h"
#include "platform/ui/TableViewDataSource.h"
#include "platform/ui/TableViewDelegate.h"

namespace {

// A history of `sections` months of `rows` measurements each; counts the cells it is asked for.
class ManyRows : public TableViewDataSource {
public:
    // Every section has the same number of rows; the counts are fixed for the source's lifetime.
    ManyRows(int sections, int rows) : m_sections(sections), m_rows(rows) {}
    // Counts cell requests, letting tests compare work done with rows shown.
    int asked = 0;
    int numberOfSectionsInTableView(TableView *) override { return m_sections; }
    int tableViewNumberOfRowsInSection(TableView *, int) override { return m_rows; }
    QString tableViewTitleForHeaderInSection(TableView *, int section) override
    {
        // Titles start at 1, so section 0 is "Month 1"; having a title is what gives each section
        // a header.
        return QStringLiteral("Month %1").arg(section + 1);
    }
    TableViewCell *tableViewCellForRowAtIndexPath(TableView *tableView, const IndexPath &path) override
    {
        ++asked;
        // The cell is used without a null check, relying on the "row" factory showTable registers.
        TableViewCell *cell = tableView->dequeueReusableCellWithIdentifier(QStringLiteral("row"));
        // Labels read section.row, so {50, 10} shows "50.10", which the scroll test checks.
        cell->textLabel()->setText(QStringLiteral("%1.%2").arg(path.section).arg(path.row));
        return cell;
    }

private:
    int m_sections;
    int m_rows;
};

class CountingCell : public TableViewCell {
public:
    // Static and shared by every cell, so SetUp must zero these before each test.
    static inline int made = 0;
    static inline int reused = 0;
    CountingCell() { ++made; }
    void prepareForReuse() override
    {
        ++reused;
        TableViewCell::prepareForReuse();
    }
};

class TableScaleTest : public ScreenTest {
protected:
    // Passing reload false leaves loading to the table's first layout.
    TableView *showTable(TableViewDataSource *source, bool reload)
    {
        // No journal is passed, so this screen records nothing.
        auto *screen = new RecordingScreen(QStringLiteral("History"), nullptr);
        window->setRootViewController(screen);
        auto *table = new TableView(screen->view());
        table->setFrame(QRect(0, 0, 320, 480));
        table->registerCellFactory(QStringLiteral("row"), [] { return new CountingCell(); });
        table->setDataSource(source);
        if (reload)
            table->reloadData();
        window->makeKeyAndVisible();
        settle();
        return table;
    }
    void SetUp() override
    {
        ScreenTest::SetUp();
        CountingCell::made = 0;
        CountingCell::reused = 0;
    }
};

TEST_F(TableScaleTest, TenThousandRowsBuildOnlyWhatIsOnScreenAndReuseCellsWhileScrolling)
{
    ManyRows history(100, 100);
    TableView *table = showTable(&history, true);
    // Rows of 44 points under 22-point headers: 100 sections of 4400 + 22 points.
    EXPECT_EQ(table->contentSize().height(), 100 * (22 + 100 * 44));
    EXPECT_EQ(table->numberOfSections(), 100);
    EXPECT_EQ(table->numberOfRowsInSection(99), 100);
    // The screen (480) and one screen below it: 22 + 21 rows reach 960 points.
    const int built = int(table->indexPathsForVisibleRows().size());
    EXPECT_EQ(built, 22);
    // Each visible row was requested exactly once and got a fresh cell; nothing was built ahead.
    EXPECT_EQ(history.asked, built);
    EXPECT_EQ(CountingCell::made, built);
    EXPECT_NE(table->cellForRowAtIndexPath({0, 0}), nullptr);
    // Section 50 starts near 50 × 4422 points, far outside the built range.
    EXPECT_EQ(table->cellForRowAtIndexPath({50, 0}), nullptr);

    // Deep into the list: the far rows come from reused cells; the count of cells stays bounded.
    for (int step = 1; step <= 40; ++step)
        table->setContentOffset(QPoint(0, step * 11000));
    const IndexPath middle{50, 10};
    table->scrollToRowAtIndexPath(middle, false);
    TableViewCell *cell = table->cellForRowAtIndexPath(middle);
    ASSERT_NE(cell, nullptr);
    EXPECT_EQ(cell->textLabel()->text(), "50.10");
    EXPECT_EQ(cell->geometry(), table->rectForRowAtIndexPath(middle));
    EXPECT_TRUE(cell->isVisible());
    // Bound is 1440 / 44 = 32 rows (integer division) plus 6, i.e. 38 cells at most after all that
    // scrolling.
    EXPECT_LE(table->cellCount(), 3 * 480 / 44 + 6);
    // Every cell ever made is still held by the table, so scrolling reused cells and never dropped
    // one.
    EXPECT_EQ(CountingCell::made, table->cellCount());
    EXPECT_GT(CountingCell::reused, 100);
    // Headers follow the rows: section 50's is built, section 0's is gone.
    EXPECT_NE(table->headerViewForSection(50), nullptr);
    EXPECT_EQ(table->headerViewForSection(0), nullptr);
}

TEST_F(TableScaleTest, ATableLoadsItselfWhenFirstLaidOut)
{
    ManyRows months(2, 3);
    TableView *table = showTable(&months, false);
    ASSERT_EQ(table->numberOfSections(), 2);
    ASSERT_NE(table->cellForRowAtIndexPath({1, 2}), nullptr);
    EXPECT_EQ(table->cellForRowAtIndexPath({1, 2})->textLabel()->text(), "1.2");
    // Two 22-point headers and six 44-point rows take 308 points, so all six rows fit and each is
    // asked for once.
    EXPECT_EQ(months.asked, 6);
}

TEST_F(TableScaleTest, SelectionSurvivesScrollingAwayAndBack)
{
    ManyRows history(10, 100);
    TableView *table = showTable(&history, true);
    table->selectRowAtIndexPath({0, 2}, false);
    ASSERT_TRUE(table->cellForRowAtIndexPath({0, 2})->isSelected());
    table->scrollToRowAtIndexPath({5, 0}, false);
    EXPECT_EQ(table->cellForRowAtIndexPath({0, 2}), nullptr);
    // Cells reused for other rows must not carry the selection from row {0, 2}.
    for (const IndexPath &path : table->indexPathsForVisibleRows())
        EXPECT_FALSE(table->cellForRowAtIndexPath(path)->isSelected()) << path.section << "." << path.row;
    table->setContentOffset(QPoint(0, 0));
    ASSERT_NE(table->cellForRowAtIndexPath({0, 2}), nullptr);
    // The selection comes back when row {0, 2} gets a cell again, because it is kept by index
    // path.
    EXPECT_TRUE(table->cellForRowAtIndexPath({0, 2})->isSelected());
    EXPECT_EQ(table->indexPathForSelectedRow(), (IndexPath{0, 2}));
}

} // namespace
