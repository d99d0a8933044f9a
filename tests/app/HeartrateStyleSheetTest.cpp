/*
 * Tests that HeartrateStyleSheet's picture accessors and the code-drawn colours and fonts read the
 * global style sheet. Each test swaps in a sheet, either a small file written on the spot or the
 * application's kSheetName, and sets the previous global sheet back at its end. A parenthesised
 * prefix before a picture's file name gives cap insets, and without one the insets are zero. A
 * variable the sheet lacks yields a null image.
 */
#include "app/tools/HeartrateStyleSheet.h"

#include "app/history/BenchmarkBarView.h"
#include "app/tools/Tools.h"
#include "app/views/measure/CircularProgressLayer.h"
#include "platform/ui/Font.h"
#include "platform/ui/Label.h"
#include "support/TestEnvironment.h"

#include <gtest/gtest.h>

#include <QFile>

TEST(HeartrateStyleSheetImages, NavigationBarImagesComeFromTheGlobalSheetsVariables)
{
    TestEnvironment environment;
    // The sheet file goes into the test environment's data directory and defines only the red and
    // black button variables.
    const QString path = environment.dataDirectory() + "/nav.yaml";
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write("$navBarButtonImageRed: \"(5 5 5 5)download_btn.png\"\n"
               "$navBarButtonImageBlack: \"download_btn.png\"\n");
    file.close();
    // The previous sheet is kept so other tests still see it after the swap.
    const std::shared_ptr<KDStyleSheet> previous = KDStyleSheet::globalStyleSheet();
    KDStyleSheet::setGlobalStyleSheet(std::make_shared<HeartrateStyleSheet>(path));

    const Image red = HeartrateStyleSheet::navBarButtonImageRed();
    EXPECT_FALSE(red.isNull());
    EXPECT_EQ(red.size(), QSizeF(30, 30));
    EXPECT_EQ(red.capInsets(), QMarginsF(5, 5, 5, 5));
    const Image black = HeartrateStyleSheet::navBarButtonImageBlack();
    EXPECT_FALSE(black.isNull());
    EXPECT_EQ(black.capInsets(), QMarginsF());
    EXPECT_TRUE(HeartrateStyleSheet::navBarButtonImageRedPressed().isNull()); // not in the sheet
    // The back-button variable is also missing from this file, so its image is null.
    EXPECT_TRUE(HeartrateStyleSheet::navBarBackButtonImageBlack().isNull());

    KDStyleSheet::setGlobalStyleSheet(previous);
}

TEST(HeartrateStyleSheetImages, TheApplicationsSheetNamesBarButtonPicturesOfTheBundle)
{
    TestEnvironment environment;
    const std::shared_ptr<KDStyleSheet> previous = KDStyleSheet::globalStyleSheet();
    // The bundled sheet is loaded by name through styleSheetWithContentsOfFile.
    KDStyleSheet::setGlobalStyleSheet(KDStyleSheet::styleSheetWithContentsOfFile(HeartrateStyleSheet::kSheetName));
    const struct {
        const char *name;
        Image image;
        QSizeF size;
        QMarginsF caps;
    } cases[] = {
        {"red", HeartrateStyleSheet::navBarButtonImageRed(), {13, 30}, {6, 15, 6, 14}},
        {"red pressed", HeartrateStyleSheet::navBarButtonImageRedPressed(), {13, 30}, {6, 15, 6, 14}},
        {"black", HeartrateStyleSheet::navBarButtonImageBlack(), {13, 30}, {6, 15, 6, 14}},
        {"black back", HeartrateStyleSheet::navBarBackButtonImageBlack(), {21, 30}, {14, 15, 6, 14}},
    };
    for (const auto &c : cases) {
        // The case name tags any failure in the loop.
        SCOPED_TRACE(c.name);
        EXPECT_FALSE(c.image.isNull());
        EXPECT_EQ(c.image.size(), c.size);
        EXPECT_EQ(c.image.capInsets(), c.caps);
    }
    KDStyleSheet::setGlobalStyleSheet(previous);
}

// What screens draw or size in code takes the application's palette; each entry is the look those
// pictures always had, so a variable that is misspelt or missing (an invalid colour, the system
// font) shows here.
TEST(HeartrateStyleSheetPalette, CodeDrawnColoursAndFontsComeFromTheApplicationsSheet)
{
    TestEnvironment environment;
    const std::shared_ptr<KDStyleSheet> previous = KDStyleSheet::globalStyleSheet();
    // This time the sheet is built through HeartrateStyleSheet's own constructor.
    KDStyleSheet::setGlobalStyleSheet(std::make_shared<HeartrateStyleSheet>(HeartrateStyleSheet::kSheetName));
    const struct {
        const char *name;
        QColor colour;
        QColor expected;
    } colours[] = {
        {"history bar", BenchmarkBarView::bucketColor(), QColor(237, 33, 90)},
        {"measuring progress", CircularProgressLayer::fillColor(), QColor(237, 33, 90)},
        {"figure's leading zeros", Tools::heartRateZeroColor(), QColor(194, 194, 194)},
        {"figure's digits", Tools::heartRateDigitColor(), QColor(70, 70, 77)},
    };
    for (const auto &c : colours) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(c.colour, c.expected);
    }
    const QFont figure = Tools::heartRateFont(50);
    // The figure's font at size 50 must be the bundle's font of that name.
    EXPECT_EQ(figure, Font::named(QStringLiteral("HelveticaNeue-Light"), 50));
    // A font of the bundle that a style names is the one code would make by that name.
    Label name;
    // The styles of the named style class are applied to a bare label, and its font must be the
    // one Font::named builds.
    KDStyleSheet::globalStyleSheet()->styleElementWithStyles(&name, QStringLiteral("KDMeViewController.nameLabel"));
    EXPECT_EQ(name.font(), Font::named(QStringLiteral("ChaletComprime-CologneSixty"), 24));
    KDStyleSheet::setGlobalStyleSheet(previous);
}
