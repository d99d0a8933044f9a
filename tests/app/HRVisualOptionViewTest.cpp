// The row of image options: selection rules (unselectable or not, out of range), what the delegate
// hears, the pictures and titles shown, and the bounce of a tapped picture on a fake clock.
#include "app/detail/HRVisualOptionView.h"

#include "ViewTestSupport.h"
#include "app/detail/MeasureDetailViewController.h"
#include "platform/ui/Button.h"
#include "platform/ui/Image.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/Label.h"
#include "support/TestEnvironment.h"

#include <gtest/gtest.h>

namespace {
class Recorder : public VisualOptionViewDelegate {
public:
    void visualOptionViewDidSelectIndex(HRVisualOptionView *, int index) override { told << index; }
    QList<int> told;
};

class HRVisualOptionViewTest : public ::testing::Test {
protected:
    HRVisualOptionViewTest()
    {
        row.setNormalOptionImages(MeasureDetailViewController::typeNormalImages(), MeasureDetailViewController::typeSelectedImages(),
                                  {"General", "Resting HR", "Before Sport", "After Sport", "Max HR"});
        row.setFrame(QRect(0, 0, 300, row.sizeThatFits(QSize(300, 0)).height()));
        row.setDelegate(&recorder);
    }

    // The picture each option shows: 'S' selected, 'n' normal; and which titles are shown.
    QString pictures() const
    {
        QString shown;
        for (int i = 0; i < row.imageViews().size(); ++i) {
            const QString name = row.imageViews()[i]->image().name();
            shown += name == Image::named(row.selectedOptionImages()[i]).name() ? QLatin1Char('S') : QLatin1Char('n');
        }
        return shown;
    }
    QString titles() const
    {
        QString shown;
        for (Label *label : row.labels())
            shown += label->isHidden() ? QLatin1Char('-') : QLatin1Char('T');
        return shown;
    }

    TestEnvironment environment;
    AnimationClock clock;
    Recorder recorder;
    HRVisualOptionView row;
};
}

TEST_F(HRVisualOptionViewTest, BuildsOneTaggedButtonPictureAndTitlePerOption)
{
    ASSERT_EQ(row.imageButtons().size(), 5);
    ASSERT_EQ(row.imageViews().size(), 5);
    ASSERT_EQ(row.labels().size(), 5);
    EXPECT_EQ(row.selectedIndex(), -1);
    EXPECT_TRUE(row.isUnselectable());
    for (int i = 0; i < 5; ++i) {
        Button *button = row.imageButtons()[i];
        EXPECT_EQ(button->tag(), 1000 + i);
        EXPECT_EQ(row.imageViews()[i]->tag(), 100 + i);
        EXPECT_EQ(row.imageViews()[i]->parentWidget(), button);
        // Equal widths side by side from edge to edge; the picture at its own size in the middle.
        EXPECT_EQ(button->x(), 300 * i / 5);
        EXPECT_EQ(button->width(), 60);
        EXPECT_EQ(row.imageViews()[i]->size(), QSize(32, 32));
        EXPECT_LE((row.imageViews()[i]->geometry().center() - button->rect().center()).manhattanLength(), 1);
        // Titles below their buttons, hidden until chosen.
        EXPECT_EQ(row.labels()[i]->y(), button->geometry().bottom() + 1 + HRVisualOptionView::kTitleGap);
        EXPECT_EQ(row.labels()[i]->geometry().center().x(), button->geometry().center().x());
        EXPECT_TRUE(row.labels()[i]->isHidden());
        EXPECT_EQ(row.labels()[i]->font().bold(), true);
        EXPECT_EQ(row.labels()[i]->font().pixelSize(), 9);
        EXPECT_LE(row.labels()[i]->geometry().bottom(), row.height() - 1);
    }
    EXPECT_EQ(pictures(), "nnnnn");
    EXPECT_TRUE(recorder.told.isEmpty()); // building tells nothing
}

TEST_F(HRVisualOptionViewTest, SelectionRules)
{
    struct Step {
        bool unselectable;
        int index;
        bool tap;
        int selected;    // after the call
        QString shown;   // pictures afterwards
    };
    const Step steps[] = {
        {true, 2, true, 2, "nnSnn"},
        {true, 4, true, 4, "nnnnS"},   // another option: the old one goes back to normal
        {true, 4, true, -1, "nnnnn"},  // a second tap clears an unselectable row
        {true, 7, false, -1, "nnnnn"}, // beyond the options: nothing
        {false, 1, true, 1, "nSnnn"},
        {false, 1, true, 1, "nSnnn"},  // not unselectable: a second tap keeps it
        {false, -1, false, -1, "nnnnn"},
        {false, 5, false, -1, "nnnnn"},
        {false, 0, false, 0, "Snnnn"},
    };
    QList<int> expectedTold;
    for (const Step &s : steps) {
        row.setIsUnselectable(s.unselectable);
        if (s.tap)
            row.imageButtons()[s.index]->click();
        else
            row.setSelectedIndex(s.index);
        expectedTold << s.selected;
        EXPECT_EQ(row.selectedIndex(), s.selected) << s.index;
        EXPECT_EQ(pictures(), s.shown) << s.index;
        // Only the chosen option's title shows.
        QString expectedTitles(5, QLatin1Char('-'));
        if (s.selected >= 0)
            expectedTitles[s.selected] = QLatin1Char('T');
        EXPECT_EQ(titles(), expectedTitles) << s.index;
    }
    EXPECT_EQ(recorder.told, expectedTold); // told on every call, tap or not
}

TEST_F(HRVisualOptionViewTest, OnlyATapBouncesThePicture)
{
    ImageView *picture = row.imageViews()[3];
    const QPoint centre = picture->geometry().center();
    row.setSelectedIndex(3);
    EXPECT_FALSE(row.isBouncing(3));
    row.setSelectedIndex(-1);

    row.imageButtons()[3]->click();
    EXPECT_TRUE(row.isBouncing(3));
    // 1.4 times over 0.15 s, back over 0.15 s, 1.1 times over 0.1 s, back over 0.1 s.
    const struct {
        qint64 at;
        int side;
    } sizes[] = {{150, 45}, {300, 32}, {400, 35}, {500, 32}};
    qint64 now = 0;
    for (const auto &s : sizes) {
        clock.run(s.at - now, 10);
        now = s.at;
        EXPECT_NEAR(picture->width(), s.side, 1) << s.at;
        EXPECT_NEAR(picture->height(), s.side, 1) << s.at;
        EXPECT_NEAR(picture->geometry().center().x(), centre.x(), 1) << s.at;
    }
    clock.run(50, 10);
    EXPECT_FALSE(row.isBouncing(3));
    EXPECT_EQ(row.widthConstraints()[3], 32.0);
    EXPECT_EQ(row.heightConstraints()[3], 32.0);
    EXPECT_EQ(picture->size(), QSize(32, 32));
}

TEST_F(HRVisualOptionViewTest, ABounceOutlivedByNothing)
{
    const int before = Animator::shared().runningCount();
    auto *other = new HRVisualOptionView();
    other->setNormalOptionImages(MeasureDetailViewController::feelingNormalImages(), MeasureDetailViewController::feelingSelectedImages());
    other->setFrame(QRect(0, 0, 300, 52));
    other->imageButtons()[1]->click();
    EXPECT_TRUE(other->isBouncing(1));
    delete other;
    clock.run(600, 20); // the remaining steps find no row and start nothing
    EXPECT_LE(Animator::shared().runningCount(), before);
}
