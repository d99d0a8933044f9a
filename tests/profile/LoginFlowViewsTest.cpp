// The flow's own views: the large button, the numbered step header and the aligned icon and text.
#include "ProfileTestSupport.h"

#include "platform/ui/Font.h"
#include "platform/ui/Image.h"
#include "profile/views/KDAlignedContentView.h"
#include "profile/views/KDLargeButton.h"
#include "profile/views/KDStepProgressView.h"

#include <QFontMetricsF>
#include <QPixmap>
#include <QTest>

namespace {
// Fills a pixmap of the given size with one colour and wraps it as an Image, so each test can
// build faces that differ only in colour and compare them with operator==.
Image solid(const QSize &size, const QColor &color)
{
    QPixmap pixmap(size);
    pixmap.fill(color);
    return Image(pixmap);
}
}

TEST(KDStepProgressView, MarksSpreadEvenlyAndTheLineRunsToTheActiveMark)
{
    TestEnvironment env;
    const Image normal = solid(QSize(24, 24), Qt::white);
    const Image lit = solid(QSize(24, 24), Qt::magenta);
    // A 280-wide, 25-high header with 5 steps splits into 56-point slots, and each mark is centred
    // in its slot: 56 * k + 28 gives 28, 84, 140, 196 and 252.
    KDStepProgressView header(QRect(20, 48, 280, 25), 5, normal, lit);
    header.setStepLabelsActiveColor(Qt::white);
    header.setStepLabelsInactiveColor(Qt::darkGray);
    QList<int> centres;
    for (ImageView *mark : header.stepImageViews())
        centres << mark->frame().x() + mark->frame().width() / 2;
    EXPECT_EQ(centres, (QList<int>{28, 84, 140, 196, 252}));
    EXPECT_EQ(header.stepImageViews().first()->frame().y(), 1); // 12.5 - 12, rounded
    // The progress line spans the header's full 280 width and is 8 high, so it sits near the
    // middle of the 25-point height.
    EXPECT_EQ(header.progressView()->frame(), QRect(0, 9, 280, 8));
    // Numbers are dark grey until an active step is set.
    EXPECT_EQ(header.stepLabels().last()->textColor(), QColor(Qt::darkGray));
    EXPECT_EQ(header.stepLabels().at(2)->text(), QStringLiteral("3"));

    // Progress is (active + 0.5) / 5, so step 0 gives 0.1, step 2 gives 0.5 and step 4 gives 0.9.
    // Every mark up to and including the active one is lit, so lit is active + 1. Index -1 clears
    // both to zero.
    const struct {
        int active;
        double progress;
        int lit;
    } cases[] = {{0, 0.1, 1}, {1, 0.3, 2}, {2, 0.5, 3}, {3, 0.7, 4}, {4, 0.9, 5}, {-1, 0.0, 0}};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.active);
        // The same header is reused across cases, so each call must also turn off marks lit by the
        // previous case, for example going from step 4 to -1.
        header.setActiveStepIndex(c.active);
        EXPECT_DOUBLE_EQ(header.progressView()->progress(), c.progress);
        int litMarks = 0;
        for (int k = 0; k < 5; ++k) {
            const bool on = header.stepImageViews().at(k)->isHighlighted();
            litMarks += on ? 1 : 0;
            // Each number's colour follows the highlight of its own mark, not its position
            // relative to the active index.
            EXPECT_EQ(header.stepLabels().at(k)->textColor(), on ? QColor(Qt::white) : QColor(Qt::darkGray));
        }
        EXPECT_EQ(litMarks, c.lit);
    }
}

TEST(KDLargeButton, TitleBandsFollowTheSubtitleAndTouchesRestoreTheFace)
{
    TestEnvironment env;
    const Image face = solid(QSize(250, 44), Qt::red);
    const Image pressed = solid(QSize(250, 44), Qt::darkRed);
    int clicks = 0;
    // The plain button passes false and has no subtitle. The subtitled one uses the overload
    // without that flag.
    KDLargeButton plain(QRect(0, 0, 320, 68), face, pressed, Image(), false, [&] { ++clicks; });
    KDLargeButton subtitled(QRect(0, 0, 320, 60), face, pressed, Image(), [&] { ++clicks; });

    // Without a subtitle the title is half as high as the view and centred; with one it takes the band
    // from 0.2 h to 0.6 h and the subtitle lies 2 points below it.
    EXPECT_EQ(plain.titleLabel()->frame(), QRect(80, 17, 217, 34));
    EXPECT_EQ(plain.subTitleLabel(), nullptr);
    // With h = 60 the band runs from 0.2 * 60 = 12 to 0.6 * 60 = 36, so the title is 24 high. The
    // subtitle starts at 36 + 2 = 38. In the plain case, 68 / 2 = 34 high and (68 - 34) / 2 = 17
    // from the top.
    EXPECT_EQ(subtitled.titleLabel()->frame(), QRect(80, 12, 220, 24));
    EXPECT_EQ(subtitled.subTitleLabel()->frame(), QRect(81, 38, 220, 12));
    EXPECT_EQ(plain.backgroundImageView()->frame(), KDLargeButton::kFaceFrame);
    EXPECT_EQ(plain.iconImageView()->frame(), QRect(20, 0, 80, 68));
    // The touch target covers the whole view, so a press anywhere on the button counts.
    EXPECT_EQ(plain.button()->frame(), plain.bounds());

    // Shared text settings reach both labels, subtitle settings only the subtitle.
    subtitled.setTextColor(Qt::blue);
    subtitled.setSubtitleTextColor(Qt::green);
    subtitled.setTextShadowOffset(2);
    EXPECT_EQ(subtitled.titleLabel()->textColor(), QColor(Qt::blue));
    EXPECT_EQ(subtitled.subTitleLabel()->textColor(), QColor(Qt::green));
    // A scalar shadow offset is applied vertically only, giving (0, 2).
    EXPECT_EQ(subtitled.subTitleLabel()->shadowOffset(), QPointF(0, 2));

    // Touch down shows the pressed face; dragging off and lifting restores it and sends nothing.
    plain.show();
    QTest::mousePress(plain.button(), Qt::LeftButton, {}, QPoint(100, 30));
    EXPECT_EQ(plain.backgroundImageView()->image(), pressed);
    // y = 200 is far below the 68-point-high button, which counts as dragging off.
    QTest::mouseMove(plain.button(), QPoint(100, 200));
    EXPECT_EQ(plain.backgroundImageView()->image(), face);
    QTest::mouseRelease(plain.button(), Qt::LeftButton, {}, QPoint(100, 200));
    EXPECT_EQ(clicks, 0);
    // A press released inside sends once.
    QTest::mouseClick(plain.button(), Qt::LeftButton, {}, QPoint(100, 30));
    EXPECT_EQ(clicks, 1);
    // After a completed click the pressed face must not stick.
    EXPECT_EQ(plain.backgroundImageView()->image(), face);
}

TEST(KDAlignedContentView, IconAndTextLieLeftCentredOrRight)
{
    TestEnvironment env;
    const Image icon = solid(QSize(20, 20), Qt::blue);
    // The view starts left-aligned. The loop below then changes the alignment on this same view.
    KDAlignedContentView view(QRect(0, 0, 200, 30), icon, QStringLiteral("Share"), KDAlignedContentView::AlignmentLeft);
    const double textWidth = QFontMetricsF(view.textLabel()->font()).horizontalAdvance(QStringLiteral("Share"));
    // The content is the text advance plus the 20-point icon plus a 2-point gap. That is why the
    // text always starts 22 points right of the icon.
    const int content = int(std::lround(textWidth + 20 + 2));
    const struct {
        int alignment;
        int x;
    } cases[] = {{KDAlignedContentView::AlignmentLeft, 0},
                 {KDAlignedContentView::AlignmentCenter, int(std::lround(100 - (textWidth + 22) / 2))},
                 {KDAlignedContentView::AlignmentRight, int(std::lround(200 - (textWidth + 22)))}};
    for (const auto &c : cases) {
        view.setAlignment(c.alignment);
        EXPECT_EQ(view.iconView()->frame().x(), c.x) << c.alignment;
        EXPECT_EQ(view.textLabel()->frame().x(), c.x + 22) << c.alignment;
        // The public offset helper must agree with the layout for the alignment just set.
        EXPECT_EQ(view.getXOffsetForLabelSize(QSizeF(textWidth, 30)), c.x);
    }
    // The loop ends on right alignment. The span from the icon's left edge to the label's right
    // edge must match the computed content width to within one point of rounding.
    EXPECT_LE(std::abs(view.textLabel()->frame().right() + 1 - view.iconView()->frame().x() - content), 1);
    EXPECT_EQ(view.textLabel()->font().bold(), true);
    EXPECT_EQ(view.textLabel()->textColor(), QColor(Qt::white));
}
