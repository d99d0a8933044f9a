/*
 * Tests the view layer against a fixed phone profile: per-axis autoresizing arithmetic, window
 * size and snapshot scale, the short-screen option, and swipe-to-delete on a table. The table test
 * uses a string-list data source so it can compare the model after deletion with what the table
 * shows, and it counts factory calls to prove that cells are reused.
 */
#include "ScreenTestSupport.h"

#include "platform/DeviceProfile.h"
#include "platform/ui/Application.h"
#include "platform/ui/Button.h"
#include "platform/ui/Label.h"
#include "platform/ui/TableView.h"
#include "platform/ui/TableViewCell.h"
#include "platform/ui/TableViewDataSource.h"

namespace {

TEST(ViewTest, AutoresizingSharesTheChangeAmongFlexibleParts)
{
    // Each case gives one axis of a child (position, length), the parent's length, the parent's
    // change, and which of leading margin, size and trailing margin flex. For example, in the
    // centred case -88 is split over two flexible margins, -44 each, so 80 becomes 36.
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
    // With every length zero there is nothing to weight by, so 100 is split three ways and each
    // part gets 33.
    for (const auto &c : cases) {
        EXPECT_EQ(View::autoresizeAxis(c.position, c.length, c.parent, c.delta, c.leading, c.size, c.trailing), c.expected)
            << c.position << "+" << c.length << " in " << c.parent << " by " << c.delta;
    }
}

TEST_F(ScreenTest, WindowIsAPortraitPhoneScreenAndSnapshotsAtTheDeviceScale)
{
    EXPECT_EQ(window->size(), QSize(320, 568));
    // The top 20 points are excluded, and the content view fills the remaining 548.
    EXPECT_EQ(window->contentView()->geometry(), QRect(0, 20, 320, 548));
    window->setRootViewController(new RecordingScreen(QStringLiteral("Root"), nullptr));
    window->makeKeyAndVisible();
    const QImage picture = window->snapshot();
    // Twice the point size, so snapshots use scale 2, and pixel (320, 600) is point (160, 300)
    // inside the content.
    EXPECT_EQ(picture.size(), QSize(640, 1136));
    EXPECT_EQ(QColor(picture.pixel(320, 600)), QColor(Qt::white)) << "the root screen's white view";
}

TEST(ApplicationTest, ShortScreenOptionGivesTheSmallPhone)
{
    // The profile is global, so it is restored at the end to keep later tests on the default
    // phone.
    const DeviceProfile saved = DeviceProfile::current();
    Application::applyDeviceOptions({QStringLiteral("app")});
    EXPECT_EQ(DeviceProfile::current().screenSizePoints, QSize(320, 568));
    Application::applyDeviceOptions({QStringLiteral("app"), QStringLiteral("--short-screen")});
    EXPECT_EQ(DeviceProfile::current().screenSizePoints, QSize(320, 480));
    {
        // The window is built after the option is applied, so it takes its size from the current
        // profile.
        Window small;
        EXPECT_EQ(small.size(), QSize(320, 480));
    }
    DeviceProfile::setCurrent(saved);
}

class EditableRows : public TableViewDataSource {
public:
    QStringList rows{QStringLiteral("a"), QStringLiteral("b"), QStringLiteral("c")};
    int tableViewNumberOfRowsInSection(TableView *, int) override { return int(rows.size()); }
    TableViewCell *tableViewCellForRowAtIndexPath(TableView *tableView, const IndexPath &path) override
    {
        TableViewCell *cell = tableView->dequeueReusableCellWithIdentifier(QStringLiteral("row"));
        cell->textLabel()->setText(rows[path.row]);
        return cell;
    }
    bool tableViewCanEditRowAtIndexPath(TableView *, const IndexPath &path) override { return path.row != 0; }
    void tableViewCommitEditingStyle(TableView *tableView, EditingStyle style, const IndexPath &path) override
    {
        // The list shrinks before the table is told, so the row count the table reads back already
        // matches.
        if (style == EditingStyle::Delete) {
            rows.removeAt(path.row);
            tableView->deleteRowsAtIndexPaths({path});
        }
    }
};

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
    // All three rows fit in the 400-point frame, so each row gets a new cell.
    EXPECT_EQ(made, 3);

    table.beginDeleteConfirmation({0, 0});
    EXPECT_EQ(table.deleteConfirmationButton(), nullptr) << "row 0 may not be edited";
    table.beginDeleteConfirmation({0, 1});
    ASSERT_NE(table.deleteConfirmationButton(), nullptr);
    EXPECT_EQ(table.deleteConfirmationButton()->title(), QStringLiteral("Delete"));
    table.deleteConfirmationButton()->click();
    // The commit is checked only after queued main-thread work has run.
    drainMainQueue();
    EXPECT_EQ(rows.rows, (QStringList{"a", "c"}));
    ASSERT_EQ(table.numberOfRowsInSection(0), 2);
    EXPECT_EQ(table.cellForRowAtIndexPath({0, 1})->textLabel()->text(), QStringLiteral("c"));
    EXPECT_EQ(made, 3) << "the reload reused the cells";
}

} // namespace
