/*
 * Tests KDUTableBaseViewController and KDUTableBaseCell through TextTable, a small subclass that
 * shows row objects as text and records which header rows it set up. The tests check row and
 * section counts with and without header rows, the cell type chosen for each row position, the
 * geometry of shadows, edge images and dividers, selection on tap, and the card drawing pixel by
 * pixel. The table loads its rows once the window lays it out, so objects are set before
 * makeKeyAndVisible, and reloadData follows any later change to objects or expanded sections. The
 * last test saves pictures at both screen sizes.
 */
#include "support/ScreenTestSupport.h"

#include "platform/ui/ImageView.h"
#include "platform/ui/Label.h"
#include "platform/ui/TableView.h"
#include "table/KDUTableBaseCell.h"
#include "table/KDUTableBaseViewController.h"

namespace {

// A table screen that shows its row objects as text, the way the application's tables do.
class TextTable : public KDUTableBaseViewController {
public:
    // Every index path passed to setupHeaderCell, in call order, so tests can tell which headers
    // were built and how often.
    QList<IndexPath> headerSetups;

protected:
    void setupContentCell(KDUTableBaseCell *cell, const IndexPath &indexPath) override
    {
        // With a header, row 0 of each section is the header, so content row r shows object r - 1.
        // For example, row 1 of section 0 shows "a0" in the two-section test.
        const int index = shouldShowHeaderCell() ? indexPath.row - 1 : indexPath.row;
        cell->textLabel()->setText(objects()[indexPath.section][index].toString());
    }
    void setupHeaderCell(TableViewCell *cell, const IndexPath &indexPath) override
    {
        headerSetups << indexPath;
        cell->textLabel()->setText(QStringLiteral("Section %1").arg(indexPath.section));
    }
};

class TableBaseTest : public ScreenTest {
protected:
    // The objects are set before the window shows the table, because the table loads its rows by
    // itself on first layout.
    TextTable *show(const QList<QVariantList> &objects)
    {
        auto *table = new TextTable();
        table->setObjects(objects);
        window->setRootViewController(table);
        window->makeKeyAndVisible(); // the table loads its rows by itself when first laid out
        return table;
    }

    static int typeAt(TableView *tableView, int section, int row)
    {
        auto *cell = qobject_cast<KDUTableBaseCell *>(tableView->cellForRowAtIndexPath({section, row}));
        // Returns -1 when the row yields no KDUTableBaseCell, so a mismatch reads as a failed
        // comparison rather than a crash.
        return cell ? cell->cellType() : -1;
    }
};

TEST_F(TableBaseTest, StartsWithFirstSectionExpandedAndCollapsibleHeader)
{
    // This table is never shown, so it checks only the defaults before any objects are loaded.
    TextTable table;
    EXPECT_TRUE(table.objects().isEmpty());
    EXPECT_EQ(table.expandedSections(), QList<int>{0});
    EXPECT_TRUE(table.useCollapsibleHeader());
}

TEST_F(TableBaseTest, OneSectionOfOneObjectIsASingleRowWithoutHeader)
{
    TextTable *table = show({{QStringLiteral("Only")}});
    TableView *tableView = table->tableView();
    EXPECT_FALSE(table->shouldShowHeaderCell());
    ASSERT_EQ(tableView->numberOfRowsInSection(0), 1);
    EXPECT_EQ(typeAt(tableView, 0, 0), KDUTableBaseCell::Single);
    // A lone row is 75 high. Its shadows start at y 6 with height 75 - 9 = 66, the bottom image
    // starts at y 72, and the divider spans y 73 to 75.
    EXPECT_EQ(tableView->rectForRowAtIndexPath({0, 0}).height(), 75);
    auto *cell = qobject_cast<KDUTableBaseCell *>(tableView->cellForRowAtIndexPath({0, 0}));
    EXPECT_EQ(cell->textLabel()->text(), QStringLiteral("Only"));
    ASSERT_TRUE(cell->topImageView());
    ASSERT_TRUE(cell->bottomImageView());
    EXPECT_EQ(cell->leftShadowImageView()->geometry(), QRect(11, 6, 2, 75 - 9));
    EXPECT_EQ(cell->rightShadowImageView()->geometry(), QRect(306, 6, 2, 75 - 9));
    EXPECT_EQ(cell->topImageView()->geometry().topLeft(), QPoint(11, -3));
    EXPECT_EQ(cell->bottomImageView()->geometry().topLeft(), QPoint(11, 72));
    EXPECT_EQ(cell->dividerView()->geometry(), QRect(13, 73, 293, 2));
    EXPECT_FALSE(cell->dividerView()->isHidden());
}

TEST_F(TableBaseTest, ThreeObjectsAreFirstMiddleLastAndTheLastHasNoDivider)
{
    TextTable *table = show({{QStringLiteral("a"), QStringLiteral("b"), QStringLiteral("c")}});
    TableView *tableView = table->tableView();
    EXPECT_EQ(typeAt(tableView, 0, 0), KDUTableBaseCell::First);
    EXPECT_EQ(typeAt(tableView, 0, 1), KDUTableBaseCell::Middle);
    EXPECT_EQ(typeAt(tableView, 0, 2), KDUTableBaseCell::Last);
    // The first row's shadow starts at 6 and ends at 6 + 69 = 75, the middle row's covers all 75,
    // and the last row's stops at 72, where the bottom image begins as in the single-row test.
    const struct {
        int row;
        QRect shadow;
        bool top, bottom, divider;
    } expected[] = {{0, QRect(11, 6, 2, 69), true, false, true},
                    {1, QRect(11, 0, 2, 75), false, false, true},
                    {2, QRect(11, 0, 2, 72), false, true, false}};
    for (const auto &e : expected) {
        SCOPED_TRACE(e.row);
        auto *cell = qobject_cast<KDUTableBaseCell *>(tableView->cellForRowAtIndexPath({0, e.row}));
        EXPECT_EQ(cell->leftShadowImageView()->geometry(), e.shadow);
        EXPECT_EQ(cell->topImageView() != nullptr, e.top);
        EXPECT_EQ(cell->bottomImageView() != nullptr, e.bottom);
        EXPECT_EQ(!cell->dividerView()->isHidden(), e.divider);
    }
    // With a single section there is no header row, so setupHeaderCell is never called.
    EXPECT_EQ(table->headerSetups.size(), 0);
}

TEST_F(TableBaseTest, TwoSectionsShowHeaderRowsAndOnlyExpandedContent)
{
    TextTable *table = show({{QStringLiteral("a0"), QStringLiteral("a1")}, {QStringLiteral("b0"), QStringLiteral("b1")}});
    TableView *tableView = table->tableView();
    EXPECT_TRUE(table->shouldShowHeaderCell());
    ASSERT_EQ(tableView->numberOfSections(), 2);
    EXPECT_EQ(tableView->numberOfRowsInSection(0), 3);
    // Section 1 is collapsed, because only section 0 is expanded by default.
    EXPECT_EQ(tableView->numberOfRowsInSection(1), 1) << "only its header until section 1 is expanded";
    EXPECT_EQ(tableView->rectForRowAtIndexPath({0, 0}).height(), 30);
    EXPECT_EQ(tableView->rectForRowAtIndexPath({0, 1}).height(), 75);
    EXPECT_EQ(typeAt(tableView, 0, 1), KDUTableBaseCell::First);
    EXPECT_EQ(typeAt(tableView, 0, 2), KDUTableBaseCell::Last);
    EXPECT_EQ(tableView->cellForRowAtIndexPath({0, 1})->textLabel()->text(), QStringLiteral("a0"));
    EXPECT_EQ(tableView->cellForRowAtIndexPath({0, 0})->textLabel()->text(), QStringLiteral("Section 0"));
    // Each section's header is set up exactly once, even for the collapsed section.
    EXPECT_EQ(table->headerSetups, (QList<IndexPath>{{0, 0}, {1, 0}}));

    // expandedSections() hands back a list that can be changed in place; the row count changes
    // only after reloadData.
    table->expandedSections() << 1;
    tableView->reloadData();
    EXPECT_EQ(tableView->numberOfRowsInSection(1), 3);
    EXPECT_EQ(tableView->cellForRowAtIndexPath({1, 2})->textLabel()->text(), QStringLiteral("b1"));
    // Both sections now hold one header of 30 and two rows of 75, so 2 * 180 = 360.
    EXPECT_EQ(tableView->contentSize().height(), 2 * (30 + 75 + 75));
}

TEST_F(TableBaseTest, EmptiedObjectsGiveNoSections)
{
    TextTable *table = show({{QStringLiteral("a")}});
    // Clearing through the objects() reference and reloading leaves no sections and no header,
    // rather than one empty section.
    table->objects().clear();
    table->tableView()->reloadData();
    EXPECT_EQ(table->tableView()->numberOfSections(), 0);
    EXPECT_FALSE(table->shouldShowHeaderCell());
}

TEST_F(TableBaseTest, TapSelectsThenDeselectsTheRow)
{
    class SelectionTable : public TextTable {
    public:
        bool selectedDuringTap = false;
        void tableViewDidSelectRowAtIndexPath(TableView *tableView, const IndexPath &indexPath) override
        {
            // Checks that the cell is selected while the callback runs; the base class then
            // deselects it, as the checks after the tap show.
            selectedDuringTap = tableView->cellForRowAtIndexPath(indexPath)->isSelected();
            TextTable::tableViewDidSelectRowAtIndexPath(tableView, indexPath);
        }
    };
    auto *table = new SelectionTable();
    table->setObjects({{QStringLiteral("a"), QStringLiteral("b")}});
    window->setRootViewController(table);
    window->makeKeyAndVisible();
    table->tableView()->reloadData();
    table->tableView()->tapRowAtIndexPath({0, 1});
    EXPECT_TRUE(table->selectedDuringTap);
    EXPECT_FALSE(table->tableView()->cellForRowAtIndexPath({0, 1})->isSelected());
    EXPECT_FALSE(table->tableView()->indexPathForSelectedRow().has_value());
}

TEST_F(TableBaseTest, CellTypeTable)
{
    // The same position expects the same number with or without a header: row 1 of 3 with a header
    // and row 0 of 2 without both expect 1, and a lone object expects 3 whether at row 0 without a
    // header or at row 1 with one.
    const struct {
        int row, count;
        bool header;
        int type;
    } cases[] = {{0, 1, false, 3}, {1, 1, true, 3}, {0, 2, false, 1}, {1, 2, false, 2},
                 {1, 3, true, 1},  {2, 3, true, 0}, {3, 3, true, 2},  {1, 4, false, 0}};
    for (const auto &c : cases) {
        EXPECT_EQ(KDUTableBaseViewController::cellTypeForRow(c.row, c.count, c.header), c.type)
            << "row " << c.row << " of " << c.count << (c.header ? " with header" : "");
    }
}

TEST_F(TableBaseTest, CellsTakeReplacedImages)
{
    KDUTableBaseCell cell;
    cell.setFrame(QRect(0, 0, 320, 44));
    // If the named image is missing, a default drawing is used as the replacement, so the test
    // needs no artwork on disk.
    const Image replacement = Image::named(QStringLiteral("no-such-image")).isNull()
                                  ? KDUTableBaseCell::defaultImage(QStringLiteral("table_top.png"))
                                  : Image();
    cell.setLeftShadowImage(replacement);
    EXPECT_EQ(cell.leftShadowImageView()->image(), replacement);
    // A name given without an extension still yields an image.
    EXPECT_FALSE(KDUTableBaseCell::defaultImage(QStringLiteral("table_bottom")).isNull())
        << "a built-in drawing stands in for missing artwork";
}

// The cell drawn at the phone's scale over the table's grey.
QImage drawn(KDUTableBaseCell &cell)
{
    // The device pixel ratio is 2, so the point (x, y) is the pixel (2x, 2y). The grey fill lets
    // checks tell the card's white from the background.
    QImage image(cell.size() * 2, QImage::Format_ARGB32);
    image.setDevicePixelRatio(2);
    image.fill(QColor(214, 218, 225));
    cell.render(&image);
    return image;
}

TEST_F(TableBaseTest, TheCardIsDrawnWholeWithItsContentInside)
{
    const int h = 75;
    const struct {
        int type;
        bool roundTop, roundBottom;
    } cases[] = {{KDUTableBaseCell::First, true, false},
                 {KDUTableBaseCell::Middle, false, false},
                 {KDUTableBaseCell::Last, false, true},
                 {KDUTableBaseCell::Single, true, true}};
    for (const auto &c : cases) {
        KDUTableBaseCell cell;
        cell.setFrame(QRect(0, 0, 320, h));
        cell.setCellType(c.type);
        cell.textLabel()->setText(QStringLiteral("Remind Me"));
        cell.setAccessoryType(TableViewCell::AccessoryDisclosureIndicator);
        cell.layoutIfNeeded();
        const QImage image = drawn(cell);
        // Filled: the card's colour in its middle and near its edges, never the grey behind it.
        for (const QPoint &at : {QPoint(160, h / 2), QPoint(16, h / 2), QPoint(303, h / 2), QPoint(160, 10)})
            EXPECT_EQ(QColor(image.pixel(at * 2)), QColor(Qt::white)) << "type " << c.type << " at " << at.x() << "," << at.y();
        // Round ends have corners of 7 points: just inside a 3-point corner is still outside the card.
        if (c.roundBottom) {
            // The pixel (30, 2h - 3) is the point (15, h - 1.5), inside the rounded corner's
            // cut-off, so a round bottom leaves it grey and a square bottom (checked 1.5 points
            // higher) keeps it white.
            EXPECT_NE(QColor(image.pixel(30, 2 * h - 3)), QColor(Qt::white)) << "type " << c.type;
        } else {
            EXPECT_EQ(QColor(image.pixel(30, 2 * h - 6)), QColor(Qt::white)) << "type " << c.type;
        }
        if (c.roundTop) {
            EXPECT_NE(QColor(image.pixel(30, 3)), QColor(Qt::white)) << "type " << c.type;
        }
        // The disclosure mark shows above the card (grey on white), at the card's right.
        const QRect card = cell.cardRect();
        // The disclosure tip is tested 30 points in from the card's right edge, plus 13, at the
        // card's vertical middle.
        const QPoint tip(card.right() + 1 - 30 + 12 + 1, card.top() + card.height() / 2);
        EXPECT_NE(QColor(image.pixel(tip * 2)), QColor(Qt::white)) << "type " << c.type;
        // The text and the accessory stay inside the card.
        const QRect text(cell.textLabel()->mapTo(&cell, QPoint(0, 0)), cell.textLabel()->size());
        EXPECT_TRUE(card.contains(text)) << "type " << c.type;
        // The text starts at least 8 points inside the card's left edge.
        EXPECT_GE(text.left(), card.left() + 8);
        EXPECT_TRUE(card.contains(cell.contentView()->geometry())) << "type " << c.type;
    }
    KDUTableBaseCell tinted;
    tinted.setFrame(QRect(0, 0, 320, 44));
    tinted.setCardColor(QColor(237, 240, 245));
    // The pixel (320, 44) is the point (160, 22), the centre of a 320 x 44 cell, which takes the
    // set card colour.
    EXPECT_EQ(QColor(drawn(tinted).pixel(320, 44)), QColor(237, 240, 245));
}

TEST(TableBasePictures, GroupedTableAtBothSizes)
{
    // The first lambda builds the screen and the second checks it after it is shown. Section 1 is
    // expanded so that all four row texts can be found in the window.
    screenPicturesAtBothSizes(QStringLiteral("table-base"), [] {
        auto *table = new TextTable();
        table->setTitle(QStringLiteral("Settings"));
        table->setObjects({{QStringLiteral("Remind Me")},
                           {QStringLiteral("Invite Friends"), QStringLiteral("Rate us"), QStringLiteral("Show Tour")}});
        table->expandedSections() << 1;
        return table;
    }, [](ViewController *, Window &window) {
        // Both sections show their rows.
        const QStringList texts = shownTexts(window);
        for (const char *title : {"Remind Me", "Invite Friends", "Rate us", "Show Tour"})
            EXPECT_TRUE(texts.contains(QString::fromLatin1(title))) << title;
    });
}

} // namespace
