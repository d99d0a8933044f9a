// The history's chart and its type strip: the scale around the ten newest rates, the bars growing
// oldest-left, the average line, the empty chart; the strip's buttons and their looks.
#include "app/history/HistoryGraphViewController.h"

#include "ViewTestSupport.h"
#include "app/history/MeasurementTypeFilterCell.h"
#include "app/history/MeasurementTypeFilterViewController.h"
#include "app/history/MeasurementTypeFilterViewControllerDelegate.h"
#include "database/StoreTestFixture.h"
#include "platform/DeviceProfile.h"
#include "platform/ui/CollectionView.h"
#include "platform/ui/Image.h"
#include "platform/ui/Window.h"
#include "support/Screenshots.h"

#include <QFontMetricsF>
#include <QImage>
#include <QPointer>

#include <algorithm>

using Measurement = KDDatabaseHeartRateMeasurement;

namespace {

// Labels are checked in US English, and each test starts with a fresh user. The chart sits in a
// QPointer so TearDown deletes it only if it was made and still exists.
class HistoryGraphTest : public StoreTest {
protected:
    void SetUp() override
    {
        StoreTest::SetUp();
        DeviceProfile profile = m_savedProfile;
        profile.locale = QLocale(QLocale::English, QLocale::UnitedStates);
        DeviceProfile::setCurrent(profile);
        user = KDDatabaseUser::createEntity();
    }
    void TearDown() override
    {
        // Deleting through data() does nothing when no chart was made. The queue is then drained
        // before the profile and user are dropped.
        delete chart.data();
        drainMainQueue();
        DeviceProfile::setCurrent(m_savedProfile);
        user.reset();
        StoreTest::TearDown();
    }

    // Measurements of the rates, one a day from 1 March 2014 on (the last one newest).
    void addRates(const QList<int> &rates, int type = 1)
    {
        for (int rate : rates) {
            Measurement::Ptr m = Measurement::createEntity();
            m->setHeartRateValue(rate);
            m->setMeasurementType(type);
            // m_added keeps counting across calls, so each later call's measurements are newer
            // than all before.
            m->setDate(QDateTime(QDate(2014, 3, 1).addDays(m_added++), QTime(9, 0)));
            user->addHeartRateMeasurement(m);
        }
    }
    // The chart of the user's measurements, drawn and with every animation run out.
    HistoryGraphViewController *drawn()
    {
        // The first call makes the chart and loads its view. Later calls reselect the current type
        // so the chart redraws from the user's measurements as they stand.
        if (!chart) {
            chart = new HistoryGraphViewController();
            chart->setCurrentUser(user);
            chart->view();
        } else {
            chart->setSelectedMeasurementType(chart->selectedMeasurementType());
        }
        drainMainQueue();
        // 1500 ms covers the bars' growth and the average's sweep after them.
        clock.run(1500);
        return chart;
    }

    ScopedApplicationStyleSheet sheet;
    AnimationClock clock;
    DeviceProfile m_savedProfile = DeviceProfile::current();
    KDDatabaseUser::Ptr user;
    QPointer<HistoryGraphViewController> chart;
    int m_added = 0;
};

TEST_F(HistoryGraphTest, ScaleWidensToWholeTensAroundTheRates)
{
    const struct {
        QList<int> rates;
        int lo, mid, hi, average;
    } cases[] = {
        {{72}, 60, 75, 90, 72},
        {{62, 63, 64, 65, 66, 67, 68, 69, 70, 71}, 50, 70, 90, 66},
        {{15, 8}, 0, 15, 30, 11},   // never below 0
        {{70}, 60, 70, 80, 70},     // a whole ten stays
        {{60, 61}, 50, 65, 80, 60}, // the average is truncated
    };
    for (const auto &c : cases) {
        // 77 is the chart area's height. Here {62..71} gives 50 to 90 with middle 70 and average
        // 665/10, truncated to 66.
        const HistoryGraphViewController::Scale scale = HistoryGraphViewController::scaleForRates(c.rates, 77);
        // Each case is tagged with its first rate.
        EXPECT_EQ(scale.lo, c.lo) << c.rates.first();
        EXPECT_EQ(scale.mid, c.mid) << c.rates.first();
        EXPECT_EQ(scale.hi, c.hi) << c.rates.first();
        EXPECT_EQ(scale.average, c.average) << c.rates.first();
        // k is points per beat, for example 77/30 for 60 to 90.
        EXPECT_DOUBLE_EQ(scale.k, 77.0 / (c.hi - c.lo));
    }
}

TEST_F(HistoryGraphTest, OneMeasurementStandsOnTheScaleWithItsAverageLine)
{
    addRates({72});
    HistoryGraphViewController *c = drawn();
    EXPECT_EQ(c->minBorderValueLabel()->text(), "60");
    EXPECT_EQ(c->midBorderValueLabel()->text(), "75");
    EXPECT_EQ(c->maxBorderValueLabel()->text(), "90");
    EXPECT_EQ(c->infoLabel()->text(), "LAST 10 MEASUREMENTS");
    EXPECT_TRUE(c->noContentLabel()->isHidden());
    const QList<BenchmarkBarView *> bars = c->barViews();
    // There are always ten bar views, and those without a measurement are hidden.
    ASSERT_EQ(bars.size(), 10);
    // 4 + (72 - 60) * 77 / 30 = 34.8: 34 points, standing on the area's bottom (77).
    EXPECT_EQ(bars[0]->frame(), QRect(1, 43, 21, 34));
    EXPECT_DOUBLE_EQ(bars[0]->alpha(), 1.0);
    for (int i = 1; i < 10; ++i)
        EXPECT_TRUE(bars[i]->isHidden()) << i;
    // The average (72) at y = 14 + 77 - 30.8 = 60: the line's middle and the label's centre.
    EXPECT_EQ(c->averageLineImage()->frame(), QRect(0, 55, 320, 11));
    EXPECT_EQ(c->averageValueLabel()->center().y(), 60);
    EXPECT_EQ(c->averageValueLabel()->text(), "AVG 72");
    EXPECT_DOUBLE_EQ(c->averageValueLabel()->alpha(), 1.0);
    // The chart area runs from y 14 to 91, with the middle line near halfway at 52.
    EXPECT_EQ(c->minHelperLineImage()->y(), 91);
    EXPECT_EQ(c->midHelperLineImage()->y(), 52);
    EXPECT_EQ(c->maxHelperLineImage()->y(), 14);
}

TEST_F(HistoryGraphTest, TheAverageFitsInsideThePillAtTheEndOfItsLine)
{
    // Where the line's picture draws its pill: what is opaque above the line itself.
    const QImage line = Image::named(HistoryGraphViewController::kAverageLineImageName).pixmap().toImage();
    ASSERT_FALSE(line.isNull());
    // The scale is image pixels per point of the line's width, used to turn pixel columns into
    // points.
    const double scale = double(line.width()) / HistoryGraphViewController::kAverageLineWidth;
    int pillLeft = line.width();
    int pillRight = -1;
    // Rows above the line's middle (less two) are scanned. Pixels over half opaque mark the pill,
    // and their outer columns are its bounds.
    for (int y = 0; y < line.height() / 2 - 2; ++y) {
        for (int x = 0; x < line.width(); ++x) {
            if (qAlpha(line.pixel(x, y)) > 128) {
                pillLeft = std::min(pillLeft, x);
                pillRight = std::max(pillRight, x);
            }
        }
    }
    // The scan must have found some pill.
    ASSERT_LT(pillLeft, pillRight);
    for (int rate : {72, 100, 199}) {
        SCOPED_TRACE(rate);
        // A fresh user holding only this rate, and a deleted chart, make drawn() build a new chart
        // for it.
        user = KDDatabaseUser::createEntity();
        addRates({rate});
        delete chart.data();
        HistoryGraphViewController *c = drawn();
        Label *label = c->averageValueLabel();
        ASSERT_EQ(label->text(), QStringLiteral("AVG %1").arg(rate));
        // The text, centred in the label, stands clear of the pill's outline (one point on each side).
        const double textWidth = QFontMetricsF(label->effectiveFont()).horizontalAdvance(label->text());
        const double textLeft = label->x() + (label->width() - textWidth) / 2;
        const double pillLeftInView = c->averageLineImage()->x() + pillLeft / scale;
        // pillRight + 1 takes in the right edge of the last opaque column.
        const double pillRightInView = c->averageLineImage()->x() + (pillRight + 1) / scale;
        EXPECT_GE(textLeft, pillLeftInView + 1);
        EXPECT_LE(textLeft + textWidth, pillRightInView - 1);
        EXPECT_GE(label->effectiveFont().pixelSize(), 6) << "still readable";
    }
    // The pictures show the last user, who has the three-digit 199.
    screenPicturesAtBothSizes(QStringLiteral("history-chart-three-digits"), [&] {
        auto *screen = new HistoryGraphViewController();
        screen->setCurrentUser(user);
        return screen;
    }, [&](ViewController *, Window &) { clock.run(1500); });
}

TEST_F(HistoryGraphTest, TheTenNewestAreDrawnOldestOnTheLeft)
{
    // Rates 61..72, 72 the newest: the chart draws 63..72 with 63 leftmost.
    addRates({61, 62, 63, 64, 65, 66, 67, 68, 69, 70, 71, 72});
    HistoryGraphViewController *c = drawn();
    const QList<BenchmarkBarView *> bars = c->barViews();
    for (BenchmarkBarView *bar : bars)
        EXPECT_FALSE(bar->isHidden()) << bar->tag();
    // Scale 50..90, k = 77 / 40: bar 0 (63) is 4 + 13k = 29.0 tall, bar 9 (72) 4 + 22k = 46.3.
    EXPECT_EQ(bars[0]->frame(), QRect(1, 48, 21, 29));
    EXPECT_EQ(bars[9]->frame(), QRect(26 * 9 + 1, 31, 21, 46));
    EXPECT_EQ(c->minBorderValueLabel()->text(), "50");
    EXPECT_EQ(c->averageValueLabel()->text(), "AVG 67");
    EXPECT_EQ(c->infoLabel()->text(), "LAST 10 MEASUREMENTS");

    // Three of another type: bars 3 to 9 hide, and only the type's measurements count.
    addRates({80, 90, 100}, 4);
    c->setSelectedMeasurementType(4);
    drainMainQueue();
    clock.run(1500);
    for (int i = 0; i < 10; ++i)
        EXPECT_EQ(bars[i]->isHidden(), i >= 3) << i;
    EXPECT_EQ(c->averageValueLabel()->text(), "AVG 90");
}

TEST_F(HistoryGraphTest, BarsGrowAfterTheDelayAndTheAverageSweepsInAfterThem)
{
    addRates({72, 80});
    HistoryGraphViewController *c = drawn();
    const QList<Measurement::Ptr> given = user->heartRateMeasurementsFilteredByType(0);
    // The list holds every measurement (type 0) and is handed over with type 1 and kFilterDelay.
    c->setSelectedMeasurementTypeAndMeasurementArray(1, given, HistoryGraphViewController::kFilterDelay);
    BenchmarkBarView *bar = c->barViews()[0];
    EXPECT_EQ(bar->height(), 0) << "collapsed at once";
    EXPECT_EQ(c->averageLineImage()->width(), 0);
    // At 400 ms the bars have not started. By 1100 ms they have grown while the average line is
    // still short, and by 1700 ms it spans all 320 points from x 0.
    clock.run(400);
    EXPECT_EQ(bar->height(), 0) << "still waiting for the delay";
    clock.run(700);
    EXPECT_GT(bar->height(), 4) << "grown";
    EXPECT_LT(c->averageLineImage()->width(), 320) << "the average line comes after the bars";
    clock.run(600);
    EXPECT_EQ(c->averageLineImage()->frame().x(), 0);
    EXPECT_EQ(c->averageLineImage()->width(), 320);
}

TEST_F(HistoryGraphTest, NoMeasurementsShowOnlyTheNoContentLabel)
{
    // No measurements were added.
    HistoryGraphViewController *c = drawn();
    EXPECT_FALSE(c->noContentLabel()->isHidden());
    EXPECT_EQ(c->noContentLabel()->text(), "NO MEASUREMENTS");
    for (View *hidden : std::initializer_list<View *>{c->minBorderValueLabel(), c->midBorderValueLabel(), c->maxBorderValueLabel(),
                                                      c->averageValueLabel(), c->infoLabel(), c->averageLineImage(),
                                                      c->minHelperLineImage(), c->midHelperLineImage(), c->maxHelperLineImage()})
        EXPECT_TRUE(hidden->isHidden()) << hidden->metaObject()->className();
    for (BenchmarkBarView *bar : c->barViews())
        EXPECT_TRUE(bar->isHidden());
    // The background stays on the empty chart.
    EXPECT_EQ(c->backgroundImage()->image(), Image::named(HistoryGraphViewController::kBackgroundImageName));
}

// ---- The type strip ----

class StripDelegate : public MeasurementTypeFilterViewControllerDelegate {
public:
    // Each asked type is recorded, and the answer is allowed. Only allowed types reach the choice
    // callback.
    bool measurementTypeFilterViewControllerShouldSelectMeasurementType(MeasurementTypeFilterViewController *, int type) override
    {
        asked << type;
        return allowed;
    }
    void measurementTypeFilterViewControllerDidSelectMeasurementType(MeasurementTypeFilterViewController *, int type) override
    {
        chosen << type;
    }
    bool allowed = true;
    QList<int> asked, chosen;
};

CollectionViewFlowLayout stripLayout()
{
    // A horizontal strip of 107 by 56 buttons with no spacing.
    CollectionViewFlowLayout layout;
    layout.scrollDirection = CollectionViewFlowLayout::ScrollDirection::Horizontal;
    layout.minimumInteritemSpacing = 0;
    layout.minimumLineSpacing = 0;
    layout.itemSize = QSize(107, 56);
    return layout;
}

TEST_F(HistoryGraphTest, TheStripShowsTheSelectedTypeAndReportsEveryChoice)
{
    StripDelegate delegate;
    auto *strip = new MeasurementTypeFilterViewController(stripLayout());
    strip->setDelegate(&delegate);
    // The type is selected before the view exists and must show once the cells are made.
    strip->setSelectedType(3);
    Window window;
    // The strip is a window's root, so its collection view is laid out in a window.
    window.setRootViewController(strip);
    strip->view()->setFrame(QRect(0, 0, 320, 113));
    strip->view()->layoutIfNeeded();
    CollectionView *grid = strip->collectionView();
    grid->layoutIfNeeded();
    // qobject_cast yields null for a missing cell or another class, which the ASSERT below
    // catches.
    auto cell = [&](int i) { return qobject_cast<MeasurementTypeFilterCell *>(grid->cellForItemAtIndexPath({0, i})); };
    for (int i = 0; i < 6; ++i) {
        ASSERT_NE(cell(i), nullptr) << i;
        EXPECT_EQ(cell(i)->cellType(), i);
        EXPECT_EQ(cell(i)->isSelected(), i == 3) << i;
    }
    EXPECT_EQ(cell(0)->label()->text(), "SHOW ALL");
    EXPECT_EQ(cell(2)->imageView()->image(), Image::named("icn_2_darkgrey.png"));
    // An unselected button has a dark-grey icon, and the selected one has a white icon.
    EXPECT_EQ(cell(3)->imageView()->image(), Image::named("icn_3_white.png"));

    // A touch on a button shows it white until it ends.
    cell(2)->setHighlighted(true);
    EXPECT_EQ(cell(2)->imageView()->image(), Image::named("icn_2_white.png"));
    // An unpressed SHOW ALL keeps the cell's label colour. Pressing turns it white.
    EXPECT_EQ(cell(0)->label()->textColor(), MeasurementTypeFilterCell::labelColor());
    cell(0)->setHighlighted(true);
    EXPECT_EQ(cell(0)->label()->textColor(), QColor(Qt::white));
    cell(2)->setHighlighted(false);
    cell(0)->setHighlighted(false);
    EXPECT_EQ(cell(2)->imageView()->image(), Image::named("icn_2_darkgrey.png"));

    // Choosing the selected type again still reaches the delegate.
    grid->tapItemAtIndexPath({0, 3});
    // Tapping the already selected type is still asked about and reported.
    EXPECT_EQ(delegate.asked, QList<int>{3});
    EXPECT_EQ(delegate.chosen, QList<int>{3});
    EXPECT_TRUE(cell(3)->isSelected());
    // Another type: the old button loses its look.
    grid->tapItemAtIndexPath({0, 5});
    EXPECT_EQ(delegate.chosen, (QList<int>{3, 5}));
    EXPECT_FALSE(cell(3)->isSelected());
    EXPECT_EQ(cell(3)->imageView()->image(), Image::named("icn_3_darkgrey.png"));
    // A refused type is not chosen.
    delegate.allowed = false;
    // The refused type is asked about but not chosen, and type 5 stays selected.
    grid->tapItemAtIndexPath({0, 1});
    EXPECT_EQ(delegate.chosen, (QList<int>{3, 5}));
    EXPECT_EQ(delegate.asked, (QList<int>{3, 5, 1}));
}

} // namespace
