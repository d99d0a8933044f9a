/*
 * Checks the collection view's flow layout, selection and cell reuse against a badge grid that is
 * both its data source and its delegate. makeGrid builds the view with a 90x110 item layout,
 * registers factories for "badge" cells and "header" views, and hands the grid in. The fixture's
 * show() puts the view in a 320x480 frame on a recording screen and lets the first layout load the
 * data. Each test then reads frames, cells and headers back from the view, drives it by clicks or
 * content offsets, and checks what the grid recorded. The last test renders the grid into screen
 * pictures at both sizes.
 */
#include "support/ScreenTestSupport.h"

#include "platform/ui/CollectionReusableView.h"
#include "platform/ui/CollectionView.h"
#include "platform/ui/CollectionViewCell.h"
#include "platform/ui/Label.h"

#include <QTest>

namespace {

// A grid of badges: categories of `perSection` badges under a 38-point header.
class BadgeGrid : public CollectionViewDataSource, public CollectionViewDelegate {
public:
    // Item count per section; its length is the section count, so the default gives one section of
    // five badges (a line of three and a line of two) and one section of two.
    QList<int> perSection{5, 2};
    // Every path the delegate was told was selected, in order, so a refused tap leaves it
    // unchanged.
    QList<IndexPath> selected;
    bool maySelect = true;
    // Counts the view's requests for cells, so a test can tell how many cells were built for what
    // was on screen.
    int cellsAsked = 0;

    int numberOfSectionsInCollectionView(CollectionView *) override { return int(perSection.size()); }
    int collectionViewNumberOfItemsInSection(CollectionView *, int section) override { return perSection[section]; }
    CollectionViewCell *collectionViewCellForItemAtIndexPath(CollectionView *view, const IndexPath &path) override
    {
        ++cellsAsked;
        // The dequeued cell may come back from another path, so its title is set on every call,
        // not only when the factory makes it.
        CollectionViewCell *cell = view->dequeueReusableCellWithReuseIdentifier(QStringLiteral("badge"), path);
        // The only Label in the content view is the title the "badge" factory adds; its text is
        // "section.item", e.g. "39.29" for the last badge of the long grid.
        cell->contentView()->findChild<Label *>()->setText(QStringLiteral("%1.%2").arg(path.section).arg(path.item()));
        return cell;
    }
    CollectionReusableView *collectionViewViewForSupplementaryElementOfKind(CollectionView *view, const QString &kind,
                                                                            const IndexPath &path) override
    {
        CollectionReusableView *header = view->dequeueReusableSupplementaryViewOfKind(kind, QStringLiteral("header"), path);
        // Titles number sections from one, so section 1 reads "CATEGORY 2".
        header->findChild<Label *>()->setText(QStringLiteral("CATEGORY %1").arg(path.section + 1));
        return header;
    }
    // Returned for every section; the horizontal tests change it to turn headers sideways or, at
    // 0x0, to take them out.
    QSize headerSize{320, 38};
    QSize collectionViewReferenceSizeForHeaderInSection(CollectionView *, int) override { return headerSize; }
    // When false the view must neither select the item nor call didSelect.
    bool collectionViewShouldSelectItemAtIndexPath(CollectionView *, const IndexPath &) override { return maySelect; }
    void collectionViewDidSelectItemAtIndexPath(CollectionView *, const IndexPath &path) override { selected << path; }
};

// Builds a grid view in parent with the badge layout and factories and sets grid as both data
// source and delegate; each test keeps grid alive for the view's whole use, on its stack or as a
// static.
CollectionView *makeGrid(BadgeGrid *grid, QWidget *parent)
{
    auto *view = new CollectionView(parent);
    CollectionViewFlowLayout layout;
    layout.itemSize = QSize(90, 110);
    layout.minimumInteritemSpacing = 10;
    layout.minimumLineSpacing = 12;
    // With 10-point side insets a 320-point line leaves 300 points: three 90-point items with
    // 10-point gaps need 290, four would need 390.
    layout.sectionInset = QMargins(10, 8, 10, 8);
    view->setFlowLayout(layout);
    view->setBackgroundColor(QColor(207, 210, 214));
    // Makes a badge only when no reusable one is free: a circle (radius 45 on 90 wide) with its
    // title in the last 20 of the 110 points.
    view->registerCellFactory(QStringLiteral("badge"), [] {
        auto *cell = new CollectionViewCell();
        cell->setBackgroundColor(Qt::white);
        cell->setCornerRadius(45);
        auto *title = new Label(QRect(0, 90, 90, 20), cell->contentView());
        title->setTextAlignment(Qt::AlignHCenter);
        title->setFont(QFont(title->font().family(), 11));
        // Shown behind the content only while the cell is selected, as the tap test checks.
        auto *selection = new View();
        selection->setBackgroundColor(QColor(255, 200, 0, 120));
        cell->setSelectedBackgroundView(selection);
        return cell;
    });
    // The title fills the 38-point header height that the grid returns by default.
    view->registerSupplementaryViewFactory(CollectionView::ElementKindSectionHeader, QStringLiteral("header"), [] {
        auto *header = new CollectionReusableView();
        header->setBackgroundColor(QColor(60, 64, 72));
        auto *title = new Label(QRect(10, 0, 300, 38), header);
        title->setTextColor(Qt::white);
        title->setFont(QFont(title->font().family(), 13, QFont::Bold));
        return header;
    });
    view->setDataSource(grid);
    view->setDelegate(grid);
    return view;
}

class CollectionViewTest : public ScreenTest {
protected:
    // The grid sits in the recording screen's view; settle() lets the window lay out, so the view
    // has asked its data source before the test reads anything.
    CollectionView *show(BadgeGrid *grid)
    {
        auto *screen = new RecordingScreen(QStringLiteral("Me"), nullptr);
        window->setRootViewController(screen);
        CollectionView *view = makeGrid(grid, screen->view());
        view->setFrame(QRect(0, 0, 320, 480));
        window->makeKeyAndVisible();
        settle();
        return view;
    }
};

TEST_F(CollectionViewTest, FlowLayoutFillsLinesUnderEachHeader)
{
    BadgeGrid grid;
    CollectionView *view = show(&grid);
    ASSERT_EQ(view->numberOfSections(), 2); // loaded by its first layout
    EXPECT_EQ(view->frameForHeaderInSection(0), QRect(0, 0, 320, 38));
    // Three of 90 fit in 300 points: a full line spreads them to both insets (spacing 15).
    const struct {
        IndexPath path;
        QRect frame;
    } cases[] = {
        {{0, 0}, QRect(10, 46, 90, 110)},  {{0, 1}, QRect(115, 46, 90, 110)}, {{0, 2}, QRect(220, 46, 90, 110)},
        {{0, 3}, QRect(10, 168, 90, 110)}, {{0, 4}, QRect(115, 168, 90, 110)},
        {{1, 0}, QRect(10, 286 + 38 + 8, 90, 110)},
    };
    // Both the layout's frame and the live cell's geometry are checked. Lines start at 38 + 8 = 46
    // and 46 + 110 + 12 = 168, and the short last line keeps the 15-point spacing (115, not 110).
    for (const auto &c : cases) {
        EXPECT_EQ(view->frameForItemAtIndexPath(c.path), c.frame) << c.path.section << "." << c.path.item();
        ASSERT_NE(view->cellForItemAtIndexPath(c.path), nullptr);
        EXPECT_EQ(view->cellForItemAtIndexPath(c.path)->geometry(), c.frame);
    }
    // Section 0 ends at its second line's bottom, 168 + 110, plus the 8-point bottom inset: 286,
    // where header 1 starts.
    EXPECT_EQ(view->frameForHeaderInSection(1), QRect(0, 286, 320, 38));
    ASSERT_NE(view->headerForSection(1), nullptr);
    EXPECT_EQ(view->headerForSection(1)->findChild<Label *>()->text(), "CATEGORY 2");
    // Section 1 adds its header, top inset, one line and bottom inset: 286 + 38 + 8 + 110 + 8 =
    // 450.
    EXPECT_EQ(view->contentSize().height(), 286 + 38 + 8 + 110 + 8);
}

TEST_F(CollectionViewTest, ATapSelectsTheItemTheDelegateAllows)
{
    BadgeGrid grid;
    CollectionView *view = show(&grid);
    CollectionViewCell *cell = view->cellForItemAtIndexPath({0, 1});
    ASSERT_NE(cell, nullptr);
    // Refused first: the delegate's veto must stop the selection before didSelect is called.
    grid.maySelect = false;
    // (45, 45) is the middle of the badge's circle, inside the 90x110 cell.
    QTest::mouseClick(cell, Qt::LeftButton, {}, QPoint(45, 45));
    EXPECT_TRUE(grid.selected.isEmpty());
    EXPECT_FALSE(cell->isSelected());
    grid.maySelect = true;
    QTest::mouseClick(cell, Qt::LeftButton, {}, QPoint(45, 45));
    EXPECT_EQ(grid.selected, (QList<IndexPath>{{0, 1}}));
    EXPECT_TRUE(cell->isSelected());
    EXPECT_TRUE(cell->selectedBackgroundView()->isVisible());
    // Selecting an item in the other section deselects the first: the view keeps a single
    // selection.
    QTest::mouseClick(view->cellForItemAtIndexPath({1, 0}), Qt::LeftButton, {}, QPoint(45, 45));
    EXPECT_FALSE(cell->isSelected());
    EXPECT_EQ(view->indexPathForSelectedItem(), (IndexPath{1, 0}));
}

TEST_F(CollectionViewTest, ALongGridReusesItsCellsAndHeaders)
{
    BadgeGrid grid;
    grid.perSection = QList<int>(40, 30); // 1200 badges
    CollectionView *view = show(&grid);
    // Taken before any scrolling: only the lines in the first 480 points are built, which must be
    // fewer than 40 cells.
    const int firstScreen = grid.cellsAsked;
    EXPECT_LT(firstScreen, 40);
    // Steps of 300 are shorter than the 480-point frame, so every band of the content comes into
    // view on the way down.
    for (int y = 0; y < view->contentSize().height(); y += 300)
        view->setContentOffset(QPoint(0, y));
    const IndexPath last{39, 29};
    ASSERT_NE(view->cellForItemAtIndexPath(last), nullptr);
    EXPECT_EQ(view->cellForItemAtIndexPath(last)->contentView()->findChild<Label *>()->text(), "39.29");
    // Section 0's header is far above after the scroll, so it must have been taken off rather than
    // kept.
    EXPECT_EQ(view->headerForSection(0), nullptr);
    // Putting header 39 at the top brings the last section's header back, dequeued and retitled.
    view->setContentOffset(view->frameForHeaderInSection(39).topLeft());
    ASSERT_NE(view->headerForSection(39), nullptr);
    EXPECT_EQ(view->headerForSection(39)->findChild<Label *>()->text(), "CATEGORY 40");
    // However far the view scrolls through 1200 items, it holds at most three times the cells of
    // its first screen.
    EXPECT_LE(view->cellCount(), 3 * firstScreen);
    EXPECT_EQ(view->numberOfItemsInSection(39), 30);
}

TEST_F(CollectionViewTest, HorizontalFlowFillsColumnsLeftToRight)
{
    // The strip of six buttons: two rows of 56 in 112 points, columns of 107 without spacing.
    BadgeGrid strip;
    strip.perSection = {6};
    // A 0x0 header takes no space, so the first item starts at the top-left corner.
    strip.headerSize = QSize(0, 0);
    auto *screen = new RecordingScreen(QStringLiteral("Me"), nullptr);
    window->setRootViewController(screen);
    CollectionView *view = makeGrid(&strip, screen->view());
    // setFlowLayout replaces the whole layout makeGrid set, its insets included.
    CollectionViewFlowLayout layout;
    layout.scrollDirection = CollectionViewFlowLayout::ScrollDirection::Horizontal;
    layout.itemSize = QSize(107, 56);
    layout.minimumInteritemSpacing = 0;
    layout.minimumLineSpacing = 0;
    view->setFlowLayout(layout);
    view->setFrame(QRect(0, 0, 320, 112));
    window->makeKeyAndVisible();
    settle();
    const QRect expected[] = {{0, 0, 107, 56}, {0, 56, 107, 56}, {107, 0, 107, 56},
                              {107, 56, 107, 56}, {214, 0, 107, 56}, {214, 56, 107, 56}};
    // Items fill a column top to bottom before the next: two rows of 56 fill the 112-point height,
    // so item i sits in column i / 2, row i % 2.
    for (int i = 0; i < 6; ++i)
        EXPECT_EQ(view->frameForItemAtIndexPath({0, i}), expected[i]) << i;
    // Three columns of 107 are 321 wide, one point more than the 320-point frame, so the strip
    // scrolls.
    EXPECT_EQ(view->contentSize(), QSize(321, 112));
    ASSERT_NE(view->cellForItemAtIndexPath({0, 5}), nullptr);

    // With spacing, insets and headers a horizontal layout is the vertical one turned on its side:
    // widths for heights, x for y.
    BadgeGrid across, down;
    across.perSection = down.perSection = {5, 3};
    across.headerSize = QSize(30, 130);
    down.headerSize = QSize(130, 30);
    CollectionView *sideways = makeGrid(&across, screen->view());
    CollectionView *upright = makeGrid(&down, screen->view());
    CollectionViewFlowLayout side;
    side.scrollDirection = CollectionViewFlowLayout::ScrollDirection::Horizontal;
    side.itemSize = QSize(60, 50);
    side.minimumInteritemSpacing = 6;
    side.minimumLineSpacing = 12;
    // Left, top, right, bottom; up swaps left with top and right with bottom, so each inset meets
    // the same edge once turned.
    side.sectionInset = QMargins(5, 4, 7, 3);
    CollectionViewFlowLayout up = side;
    up.scrollDirection = CollectionViewFlowLayout::ScrollDirection::Vertical;
    // 60x50 becomes 50x60, the item turned on its side.
    up.itemSize = side.itemSize.transposed();
    up.sectionInset = QMargins(4, 5, 3, 7);
    sideways->setFlowLayout(side);
    upright->setFlowLayout(up);
    sideways->setFrame(QRect(0, 0, 400, 130));
    upright->setFrame(QRect(0, 0, 130, 400));
    settle();
    // Swaps x with y and width with height, mapping a frame of the upright grid to where the
    // sideways grid must put it.
    auto turned = [](const QRect &r) { return QRect(r.y(), r.x(), r.height(), r.width()); };
    for (int s = 0; s < 2; ++s) {
        EXPECT_EQ(sideways->frameForHeaderInSection(s), turned(upright->frameForHeaderInSection(s))) << s;
        for (int i = 0; i < across.perSection[s]; ++i)
            EXPECT_EQ(sideways->frameForItemAtIndexPath({s, i}), turned(upright->frameForItemAtIndexPath({s, i}))) << s << "." << i;
    }
    EXPECT_EQ(sideways->contentSize(), upright->contentSize().transposed());
}

TEST(CollectionViewPictures, BadgeGridAtBothSizes)
{
    // Static because the picture factory is a lambda without captures; it can reach the grid only
    // this way, and a static outlives every view built from it.
    static BadgeGrid grid;
    screenPicturesAtBothSizes(QStringLiteral("collection-view"), [] {
        auto *screen = new ViewController();
        CollectionView *view = makeGrid(&grid, screen->view());
        view->setFrame(QRect(QPoint(0, 0), screen->view()->size()));
        // Follows the screen's size, so the grid fills the screen at both picture sizes.
        view->setAutoresizingMask(View::FlexibleSize);
        // Selected before the picture is taken, so the check below finds the selected badge among
        // those on screen.
        view->selectItemAtIndexPath({0, 1}, false);
        return screen;
    }, [](ViewController *screen, Window &) {
        // The grid shows its first items, the selected one among them.
        const QList<IndexPath> shown = screen->view()->findChild<CollectionView *>()->indexPathsForVisibleItems();
        EXPECT_TRUE(shown.contains(IndexPath{0, 0}));
        EXPECT_TRUE(shown.contains(IndexPath{0, 1}));
    });
}

} // namespace
