/*
 * Drives TourViewController through its page data, carousel, page dots, labels, gestures, keys,
 * layout, style sheet and delegate. The fixture installs a provider with one synthetic camera,
 * which gives the first page its with-flash text. It also installs the application's style sheet
 * and an AnimationClock, and restores the provider and the DeviceProfile in its destructor.
 * makeTour sets the first-page-only flag before laying the view out at 320 x 568, so the data
 * source and views reflect the flag. After each page turn the tests run the clock, so the carousel
 * settles before they check the index, the dots and the labels.
 */
#include "app/views/tour/TourViewController.h"

#include "ViewTestSupport.h"
#include "platform/ui/Window.h"
#include "support/Screenshots.h"
#include "app/views/PageControl.h"
#include "app/views/tour/TourCarouselView.h"
#include "platform/ui/CarouselView.h"
#include "app/views/tour/TourViewControllerDelegate.h"
#include "platform/DeviceProfile.h"
#include "platform/camera/SyntheticCaptureDevice.h"
#include "platform/ui/Button.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/Label.h"
#include "platform/ui/View.h"
#include "stylesheet/KDStyleSheet.h"
#include "support/TestEnvironment.h"

#include <QApplication>
#include <QFile>
#include <QTest>

#include <gtest/gtest.h>

#include <functional>

namespace {
// First-page text when a flash is found; kMeasureWithoutFlash is used when the provider returns no
// device.
const QString kMeasureWithFlash = "Lightly place your index finger on the camera lens and flash on the back of your phone. "
                                  "Make sure the lens and flash are fully covered. Hold until the measurement is complete.";
const QString kMeasureWithoutFlash = "Lightly place your index finger on the camera lens on the back of your phone. "
                                     "Make sure the lens is fully covered. Hold until the measurement is complete.";

// Records each tour whose close button reached it. The QObject base is what lets the tour see the
// delegate go away, so delegate() becomes null after the Presenter is destroyed.
class Presenter : public QObject, public TourViewControllerDelegate {
public:
    void tourCloseButtonPressed(TourViewController &tour) override { closed << &tour; }
    QList<TourViewController *> closed;
};

class TourViewControllerTest : public ::testing::Test {
protected:
    TourViewControllerTest()
    {
        // Each query gets a fresh list holding one synthetic device, which counts as having a
        // flash.
        CaptureDevice::setProvider([] {
            return std::vector<std::shared_ptr<CaptureDevice>>{
                std::make_shared<SyntheticCaptureDevice>([](int, VideoFrame &) { return false; })};
        });
    }
    // Clears the provider and restores the profile that ShortScreenMovesHeadlineAndCarouselUp
    // changes.
    ~TourViewControllerTest() override
    {
        CaptureDevice::setProvider(nullptr);
        DeviceProfile::setCurrent(m_profile);
    }

    // The flag is set before layout; the test for the failed-measurement tour finds one page, so
    // the data source is built after the flag is set.
    static std::unique_ptr<TourViewController> makeTour(bool firstPageOnly)
    {
        auto tour = std::make_unique<TourViewController>();
        tour->setShouldShowFirstPageOnly(firstPageOnly);
        tour->view()->setFrame(QRect(0, 0, 320, 568));
        // Forces the layout now, so frames and constraints can be read without showing the view.
        tour->view()->layoutIfNeeded();
        return tour;
    }

    TestEnvironment environment;
    ScopedApplicationStyleSheet sheet;
    AnimationClock clock;
    // Copied at construction, before any test changes the current profile.
    DeviceProfile m_profile = DeviceProfile::current();
};
}

TEST_F(TourViewControllerTest, ThreePagesInOrder)
{
    auto tour = makeTour(false);
    // Three pages in a fixed order, each with an image; the carousel and the dots must agree with
    // this count.
    const QList<TourViewData> pages = tour->dataSource();
    ASSERT_EQ(pages.size(), 3);
    EXPECT_EQ(pages[0].title(), "How to Measure");
    EXPECT_EQ(pages[0].descriptionText(), kMeasureWithFlash);
    EXPECT_EQ(pages[1].title(), "History Info");
    EXPECT_EQ(pages[1].descriptionText(), "On the history page you will see your past measurements. Use the filter to "
                                          "analyze the history of your measurement types.");
    EXPECT_EQ(pages[2].title(), "How to Measure Your Resting Heart Rate (HR)");
    EXPECT_TRUE(pages[2].descriptionText().startsWith("Measure your resting HR in the morning 2 minutes after waking up."));
    for (const TourViewData &page : pages)
        EXPECT_FALSE(page.image().isNull());

    EXPECT_EQ(tour->dataCarousel()->numberOfItems(), 3);
    EXPECT_EQ(tour->pageControl()->numberOfPages(), 3);
    EXPECT_FALSE(tour->pageControl()->isHidden());
    // Item views are TourCarouselView; page 1's view shows the same named image as its data.
    auto *item = qobject_cast<TourCarouselView *>(tour->dataCarousel()->itemViewAtIndex(1));
    ASSERT_NE(item, nullptr);
    EXPECT_EQ(item->tourImageView()->image().name(), pages[1].image().name());
    // Before any turn, the title label shows page 0.
    EXPECT_EQ(tour->titleLabel()->text(), "How to Measure");
}

TEST_F(TourViewControllerTest, SwipesTurnThePagesWithinTheirBounds)
{
    auto tour = makeTour(false);
    struct Step {
        SwipeGestureRecognizer::Direction direction;
        int page;
    };
    // A right swipe goes back and a left swipe goes forward. Swipes past either end leave the page
    // unchanged.
    const Step steps[] = {
        {SwipeGestureRecognizer::Direction::Right, 0}, // nothing before the first page
        {SwipeGestureRecognizer::Direction::Left, 1},
        {SwipeGestureRecognizer::Direction::Left, 2},
        {SwipeGestureRecognizer::Direction::Left, 2},  // nothing after the last
        {SwipeGestureRecognizer::Direction::Right, 1},
    };
    for (const Step &step : steps) {
        tour->handleCarouselSwipe(step.direction);
        clock.run(400, 20);
        EXPECT_EQ(tour->dataCarousel()->currentItemIndex(), step.page);
        // Once the turn has finished, the scroll offset sits exactly on the page index.
        EXPECT_DOUBLE_EQ(tour->dataCarousel()->scrollOffset(), step.page);
        EXPECT_EQ(tour->pageControl()->currentPage(), step.page);
        EXPECT_EQ(tour->titleLabel()->text(), tour->dataSource()[step.page].title());
        EXPECT_EQ(tour->descriptionLabel()->text(), tour->dataSource()[step.page].descriptionText());
    }
    // Half way through a turn, at both sizes.
    screenPicturesAtBothSizes(
        QStringLiteral("tour_turning"), [] { return new TourViewController(); },
        [&](ViewController *screen, Window &) {
            static_cast<TourViewController *>(screen)->handleCarouselSwipe(SwipeGestureRecognizer::Direction::Left);
            // Running half the usual 400 stops the clock in the middle of the turn for the
            // pictures.
            clock.run(200, 20);
        });
}

TEST_F(TourViewControllerTest, MouseSwipeOnTheScreenTurnsThePage)
{
    auto tour = makeTour(false);
    tour->view()->show();
    QWidget *target = tour->view();
    // A 130-point leftward move within 100 ms counts as a swipe and turns to page 1.
    QTest::mousePress(target, Qt::LeftButton, {}, QPoint(250, 300));
    clock.advance(100);
    QTest::mouseRelease(target, Qt::LeftButton, {}, QPoint(120, 310));
    clock.run(400, 20);
    EXPECT_EQ(tour->dataCarousel()->currentItemIndex(), 1);
    // Too slow or too short is no swipe.
    QTest::mousePress(target, Qt::LeftButton, {}, QPoint(250, 300));
    // 150 points over 800 ms is too slow for a swipe, and 150 is less than half of the 320-point
    // page, so the page does not turn.
    clock.advance(800);
    QTest::mouseRelease(target, Qt::LeftButton, {}, QPoint(100, 300));
    // A 15-point move with no time between press and release is too short to count.
    QTest::mousePress(target, Qt::LeftButton, {}, QPoint(250, 300));
    QTest::mouseRelease(target, Qt::LeftButton, {}, QPoint(235, 300));
    clock.run(400, 20);
    EXPECT_EQ(tour->dataCarousel()->currentItemIndex(), 1);
}

TEST_F(TourViewControllerTest, ArrowKeysDotsAndASlowDragTurnThePages)
{
    Window window;
    auto *tour = new TourViewController();
    window.setRootViewController(tour);
    // The window and its clock run let the tour appear, and it takes keyboard focus when it does.
    window.makeKeyAndVisible();
    QApplication::setActiveWindow(&window);
    clock.run(100, 20);
    // The tour takes the keyboard when it appears: the arrows reach it without a click first. Keys
    // go where a person's would: to the widget with the keyboard focus, else to the window.
    EXPECT_EQ(QApplication::focusWidget(), tour->view());
    const auto typed = [&window](Qt::Key key) {
        QTest::keyClick(QApplication::focusWidget() ? QApplication::focusWidget() : static_cast<QWidget *>(&window), key);
    };
    PageControl *dots = tour->pageControl();
    const int dotY = dots->height() / 2;
    // Left edge of the centred row of three dots and two gaps.
    const int firstDot = (dots->width() - (3 * int(PageControl::kDotSize) + 2 * int(PageControl::kDotSpacing))) / 2;
    // Each dot lies one dot and one gap further along; the extra 3 lands the click inside the dot,
    // not on its edge.
    const auto dotX = [&](int page) { return firstDot + page * int(PageControl::kDotSize + PageControl::kDotSpacing) + 3; };
    QWidget *screen = tour->view();
    // Press, wait ms on the clock, then release 5 points lower; a 1500 ms drag is slow, so only
    // its distance decides.
    const auto drag = [&](int fromX, int toX, qint64 ms) {
        QTest::mousePress(screen, Qt::LeftButton, {}, QPoint(fromX, 300));
        clock.advance(ms);
        QTest::mouseRelease(screen, Qt::LeftButton, {}, QPoint(toX, 305));
    };
    const struct {
        const char *what;
        std::function<void()> act;
        int page;
    } steps[] = {
        {"right arrow", [&] { typed(Qt::Key_Right); }, 1},
        {"right arrow", [&] { typed(Qt::Key_Right); }, 2},
        {"left arrow", [&] { typed(Qt::Key_Left); }, 1},
        {"first dot", [&] { QTest::mouseClick(dots, Qt::LeftButton, {}, QPoint(dotX(0), dotY)); }, 0},
        {"last dot", [&] { QTest::mouseClick(dots, Qt::LeftButton, {}, QPoint(dotX(2), dotY)); }, 2},
        {"left of the dots", [&] { QTest::mouseClick(dots, Qt::LeftButton, {}, QPoint(10, dotY)); }, 1},
        {"slow drag past half a page", [&] { drag(300, 120, 1500); }, 2},
        {"slow drag short of half a page", [&] { drag(120, 250, 1500); }, 2},
        {"slow drag back past half a page", [&] { drag(40, 230, 1500); }, 1},
    };
    for (const auto &step : steps) {
        step.act();
        clock.run(400, 20);
        EXPECT_EQ(tour->dataCarousel()->currentItemIndex(), step.page) << step.what;
        EXPECT_EQ(dots->currentPage(), step.page) << step.what;
        EXPECT_EQ(tour->titleLabel()->text(), tour->dataSource()[step.page].title()) << step.what;
    }
}

TEST_F(TourViewControllerTest, PagesTurnOnACylinderAndFadeOneAwayFromTheCentre)
{
    auto tour = makeTour(false);
    CarouselView &carousel = *tour->dataCarousel();
    // Three pages of 320: R = max(160, 160 / tan(60 deg)) = 160.
    const QVector3D front = tour->carouselItemTransformForOffset(carousel, 0, QVector3D());
    EXPECT_NEAR(front.x(), 0, 1e-4);
    EXPECT_NEAR(front.z(), 0, 1e-4);
    const QVector3D next = tour->carouselItemTransformForOffset(carousel, 1, QVector3D());
    // Page 1 sits a third of a turn round the cylinder, 120 degrees. x = 160 sin 120 is about
    // 138.6, and z = 160 cos 120 - 160 = -240 puts it behind the front page.
    EXPECT_NEAR(next.x(), 160 * std::sin(2 * M_PI / 3), 1e-3);
    EXPECT_NEAR(next.z(), 160 * std::cos(2 * M_PI / 3) - 160, 1e-3);
    // Alpha is 1 minus the offset's size, floored at 0: 0.25 gives 0.75, and -2 gives 0, not -1.
    EXPECT_DOUBLE_EQ(carousel.alphaForItemWithOffset(0), 1.0);
    EXPECT_DOUBLE_EQ(carousel.alphaForItemWithOffset(0.25), 0.75);
    EXPECT_DOUBLE_EQ(carousel.alphaForItemWithOffset(-0.5), 0.5);
    EXPECT_DOUBLE_EQ(carousel.alphaForItemWithOffset(1.0), 0.0);
    EXPECT_DOUBLE_EQ(carousel.alphaForItemWithOffset(-2.0), 0.0);
    // The page in front fills its 320 x 191; the others are hidden.
    EXPECT_EQ(carousel.itemViewAtIndex(0)->frame(), QRect(0, 0, 320, 191));
    EXPECT_TRUE(carousel.itemViewAtIndex(0)->isVisibleTo(&carousel));
    EXPECT_FALSE(carousel.itemViewAtIndex(1)->isVisibleTo(&carousel));
}

TEST_F(TourViewControllerTest, FirstPageOnlyAfterAFailedMeasurement)
{
    // Empty device list, so the single page uses the without-flash text.
    CaptureDevice::setProvider([] { return std::vector<std::shared_ptr<CaptureDevice>>{}; }); // no flash
    auto tour = makeTour(true);
    ASSERT_EQ(tour->dataSource().size(), 1);
    EXPECT_EQ(tour->dataSource()[0].title(), "No Measurement Result: \n Check Position of your Finger");
    EXPECT_EQ(tour->dataSource()[0].descriptionText(), kMeasureWithoutFlash);
    EXPECT_EQ(tour->dataCarousel()->numberOfItems(), 1);
    // With one page the dots are hidden, and a left swipe stays on page 0.
    EXPECT_TRUE(tour->pageControl()->isHidden());
    EXPECT_EQ(tour->titleLabel()->text(), "No Measurement Result: \n Check Position of your Finger");
    EXPECT_EQ(tour->descriptionLabel()->text(), kMeasureWithoutFlash);
    tour->handleCarouselSwipe(SwipeGestureRecognizer::Direction::Left);
    clock.run(400, 20);
    EXPECT_EQ(tour->dataCarousel()->currentItemIndex(), 0);
}

TEST_F(TourViewControllerTest, EveryPageFitsOnBothScreensAndTheTitleClearsTheCross)
{
    // Failed-measurement tour with its one page, then the normal tour with each of its three
    // pages, each pictured at both screen sizes.
    for (const bool firstPageOnly : {true, false}) {
        for (int page = 0; page < (firstPageOnly ? 1 : 3); ++page) {
            const QString name = firstPageOnly ? QStringLiteral("tour_failed_measurement")
                                               : QStringLiteral("tour_page_%1").arg(page + 1);
            screenPicturesAtBothSizes(
                name,
                [firstPageOnly] {
                    auto *tour = new TourViewController();
                    tour->setShouldShowFirstPageOnly(firstPageOnly);
                    return tour;
                },
                [&](ViewController *screen, Window &window) {
                    auto *tour = static_cast<TourViewController *>(screen);
                    // Turns to the page under test, letting each turn finish before the next.
                    for (int turn = 0; turn < page; ++turn) {
                        tour->handleCarouselSwipe(SwipeGestureRecognizer::Direction::Left);
                        clock.run(400, 20);
                    }
                    const QString where = QStringLiteral("%1 on the %2-point screen").arg(name).arg(window.height());
                    Label *title = tour->titleLabel();
                    EXPECT_FALSE(title->geometry().intersects(tour->closeButton()->geometry())) << where.toStdString();
                    // The text's height at its own width, with a height of 1000 to grow into, must
                    // still fit the label, so the title is not cut off.
                    EXPECT_LE(title->sizeThatFits(QSize(title->width(), 1000)).height(), title->height()) << where.toStdString();
                    EXPECT_LE(tour->descriptionLabel()->geometry().bottom(), tour->view()->height()) << where.toStdString();
                    // The title must end above the carousel's top, so the two never overlap.
                    EXPECT_LE(title->geometry().bottom(), tour->dataCarousel()->geometry().top()) << where.toStdString();
                });
        }
    }
}

// Plain TEST with no fixture: it only reads the bundled images.
TEST(TourPictures, MeasurePictureLiesWholeInsideItsFrame)
{
    // Nothing of the drawing touches the top edge (the finger and the glow used to run past it).
    for (const QString &file : {QStringLiteral("tour_measure.png"), QStringLiteral("tour_measure@2x.png")}) {
        const QImage image(QStringLiteral(KD_SOURCE_BUNDLE_DIR "/images/") + file);
        ASSERT_FALSE(image.isNull()) << file.toStdString();
        for (int x = 0; x < image.width(); ++x)
            ASSERT_LT(qAlpha(image.pixel(x, 0)), 8) << file.toStdString() << " at x " << x;
    }
}

TEST_F(TourViewControllerTest, ShortScreenMovesHeadlineAndCarouselUp)
{
    // Built at the default 568-point height before the profile changes, because the layout reads
    // the profile when the tour is built.
    auto tall = makeTour(false);
    DeviceProfile profile = m_profile;
    profile.screenSizePoints = QSize(320, 480);
    DeviceProfile::setCurrent(profile);
    auto shortTour = makeTour(false);
    EXPECT_EQ(shortTour->headlineLabelTopConstraint(), tall->headlineLabelTopConstraint() - 20);
    EXPECT_EQ(shortTour->carouselTopConstraint(), tall->carouselTopConstraint() - 50);
    // The carousel's frame moves by the same 50 points, so the constraint reaches the layout.
    EXPECT_EQ(shortTour->dataCarousel()->frame().top(), tall->dataCarousel()->frame().top() - 50);
}

TEST_F(TourViewControllerTest, CloseTellsTheDelegateAndAppearingIsLogged)
{
    auto presenter = std::make_unique<Presenter>();
    auto tour = makeTour(false);
    tour->setDelegate(presenter.get());
    tour->closeButton()->click();
    ASSERT_EQ(presenter->closed.size(), 1);
    EXPECT_EQ(presenter->closed[0], tour.get());

    // The second click below must reach no delegate.
    presenter.reset(); // a delegate that went away is not called
    EXPECT_EQ(tour->delegate(), nullptr);
    tour->closeButton()->click();

    // The shared recorder keeps events from earlier tests, so it is cleared before the appearance.
    RecordedEvents::shared().clear();
    tour->beginAppearanceTransition(true, false);
    tour->endAppearanceTransition();
    EXPECT_EQ(RecordedEvents::shared().events(), QStringList{"Settings.Tour.Opened"});
}

TEST_F(TourViewControllerTest, TheApplicationsSheetRestylesTheControls)
{
    const QString path = environment.dataDirectory() + "/tour.yaml";
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    // Defines a colour variable and uses it for the title colour. An alignment of 2 is
    // Qt::AlignRight.
    file.write("$accent: \"0x123456\"\n"
               "TourViewController.titleLabel:\n"
               "  textColor: $accent\n"
               "TourViewController.descriptionLabel:\n"
               "  textAlignment: 2\n");
    file.close();
    // Kept so the global sheet can be put back right after the tour is built.
    const std::shared_ptr<KDStyleSheet> previous = KDStyleSheet::globalStyleSheet();
    KDStyleSheet::setGlobalStyleSheet(KDStyleSheet::styleSheetWithContentsOfFile(path));
    auto tour = makeTour(false);
    // Restored before the checks: the tour keeps the styles it took when built, and a tour built
    // afterwards gets the application's colour again.
    KDStyleSheet::setGlobalStyleSheet(previous);
    EXPECT_EQ(tour->titleLabel()->textColor(), QColor(0x12, 0x34, 0x56));
    EXPECT_EQ(tour->descriptionLabel()->textAlignment(), int(Qt::AlignRight));
    EXPECT_EQ(makeTour(false)->titleLabel()->textColor(), QColor(70, 70, 77)); // the application's sheet otherwise
}
