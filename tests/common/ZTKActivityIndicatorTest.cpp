/*
 * Drives the shared activity HUD on a fake clock, stepping its animations and the main queue by
 * hand so each fade and delay lands at a known time. One indicator is handed out at a time. It
 * joins the key window when it displays, sized and centred there, and fades in. After completed or
 * error it waits, fades out and is deleted, and the next request then gets a fresh, invisible one.
 * Calls must come from the main queue.
 */
#include "support/ScreenTestSupport.h"

#include "common/ZTKActivityIndicator.h"
#include "platform/ui/ActivityIndicatorView.h"
#include "platform/ui/Label.h"

#include <QApplication>
#include <QFontMetrics>

#include <thread>

namespace {

// The HUD on the fake clock: every fade and delay is stepped by the test.
class HudTest : public ScreenTest {
protected:
    void SetUp() override
    {
        ScreenTest::SetUp();
        // A scale of 1 keeps the real animation lengths, so the millisecond steps below line up
        // with the fade and delay times.
        Animator::shared().setDurationScale(1);
        window->setRootViewController(new RecordingScreen(QStringLiteral("Root"), nullptr));
        window->makeKeyAndVisible();
    }
    void TearDown() override
    {
        // The HUD is shared across tests; deleting it here makes the next test start from a fresh
        // one.
        if (auto hud = ZTKActivityIndicator::currentIndicator())
            delete hud.data();
        ScreenTest::TearDown();
    }
    // Moves the clock and lets the animator and the main queue run.
    void step(qint64 milliseconds)
    {
        clock.advance(milliseconds);
        Animator::shared().update();
        drainMainQueue();
        // Runs deletions deferred during this step, so a HUD scheduled for deletion is gone before
        // the next check.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }

    FakeClockHolder clock;
};

TEST_F(HudTest, ActivityShowsSpinnerAndTextCentredInTheWindow)
{
    QPointer<ZTKActivityIndicator> hud = ZTKActivityIndicator::currentIndicator();
    ASSERT_TRUE(hud);
    EXPECT_EQ(hud->parentWidget(), nullptr) << "made invisible, outside the window";
    EXPECT_EQ(hud->alpha(), 0);
    hud->displayActivity(QStringLiteral("Loading"));
    EXPECT_EQ(hud->parentWidget(), window.get());
    // Fits a 320 by 568 window: (320 - 160) / 2 = 80 and (568 - 160) / 2 = 204, as the resize test
    // also shows.
    EXPECT_EQ(hud->geometry(), QRect(80, 204, 160, 160));
    ASSERT_TRUE(hud->spinner());
    EXPECT_TRUE(hud->spinner()->isAnimating());
    EXPECT_EQ(hud->spinner()->geometry(), QRect(62, 62, 37, 37)) << "(160 - 37) / 2 rounded";
    EXPECT_EQ(hud->subMessageLabel()->text(), QStringLiteral("Loading"));
    // The label sits 12 in from each side, so it is 160 - 24 = 136 wide.
    EXPECT_EQ(hud->subMessageLabel()->geometry(), QRect(12, 115, 136, 30));
    EXPECT_EQ(hud->centerMessageLabel(), nullptr);
    EXPECT_FALSE(hud->isUserInteractionEnabled());
    step(150);
    EXPECT_NEAR(hud->alpha(), 0.5, 0.01) << "half way through the 0.3 s fade-in";
    step(150);
    EXPECT_EQ(hud->alpha(), 1);
    EXPECT_EQ(ZTKActivityIndicator::currentIndicator(), hud) << "one shared HUD";
}

TEST_F(HudTest, CompletedAndErrorReplaceTheSpinnerAndHideAfterDelayAndFade)
{
    struct Case {
        const char *name;
        void (ZTKActivityIndicator::*display)(const QString &);
        QString mark;
    };
    // Each case pairs a display method with the mark its centre label must show.
    const Case cases[] = {{"completed", &ZTKActivityIndicator::displayCompleted, QStringLiteral("\u2713")},
                          {"error", &ZTKActivityIndicator::displayError, QStringLiteral("!")}};
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        QPointer<ZTKActivityIndicator> hud = ZTKActivityIndicator::currentIndicator();
        hud->displayActivity(QStringLiteral("Logging in"));
        // Starts part way through the fade-in, so the completed or error call also covers a HUD
        // not yet fully shown.
        step(100);
        (hud.data()->*c.display)(QStringLiteral("Done"));
        EXPECT_EQ(hud->spinner(), nullptr);
        ASSERT_TRUE(hud->centerMessageLabel());
        EXPECT_EQ(hud->centerMessageLabel()->text(), c.mark);
        // The mark's letters show whole in its label, centred where the phone centres it and
        // clear of the text below.
        Label *mark = hud->centerMessageLabel();
        EXPECT_NEAR(mark->geometry().center().y(), 79.5, 1);
        EXPECT_EQ(mark->geometry().left(), 12);
        EXPECT_EQ(mark->width(), 136);
        EXPECT_GT(mark->height(), 50) << "taller than the phone's label, which lets the mark run past its edges";
        EXPECT_LE(mark->geometry().bottom(), hud->subMessageLabel()->geometry().top());
        const QStringList faults = layoutFaults(*hud);
        EXPECT_TRUE(faults.isEmpty()) << faults.join(QLatin1Char('\n')).toStdString();
        for (Label *label : {mark, hud->subMessageLabel()})
            EXPECT_EQ(label->shadowColor(), QColor(0x55, 0x55, 0x55)) << "dark grey shows on the half-black square";
        EXPECT_EQ(hud->subMessageLabel()->text(), QStringLiteral("Done"));
        EXPECT_TRUE(hud->isHidePending());
        step(100);
        EXPECT_EQ(hud->alpha(), 1) << "persist reaches full alpha in 0.1 s";
        step(700);
        EXPECT_EQ(hud->alpha(), 1) << "still up before 0.8 s";
        step(100);
        // The delayed hide fires 0.8 s after full alpha, 0.9 s after the call. The fade-out is
        // part way at 1.1 s and finished by 1.3 s.
        EXPECT_FALSE(hud->isHidePending());
        step(200);
        EXPECT_GT(hud->alpha(), 0);
        EXPECT_LT(hud->alpha(), 1);
        step(200);
        EXPECT_TRUE(hud.isNull()) << "faded out: removed and dropped; the kept pointer is null";
        EXPECT_EQ(window->findChildren<ZTKActivityIndicator *>().size(), 0);
        QPointer<ZTKActivityIndicator> next = ZTKActivityIndicator::currentIndicator();
        EXPECT_TRUE(next);
        EXPECT_EQ(next->alpha(), 0) << "a new, invisible HUD";
    }
}

TEST_F(HudTest, SecondErrorCancelsTheFirstDelayedHide)
{
    QPointer<ZTKActivityIndicator> hud = ZTKActivityIndicator::currentIndicator();
    hud->displayError(QStringLiteral("First"));
    step(600);
    hud->displayError(QStringLiteral("Second"));
    step(400); // 1.0 s after the first call: its hide would have started
    EXPECT_EQ(hud->alpha(), 1);
    step(399);
    EXPECT_EQ(hud->alpha(), 1);
    // At 1.4 s, 0.8 s after the second call, its delayed hide fires; the next 0.4 s covers the
    // fade-out.
    step(1);
    step(400);
    EXPECT_TRUE(hud.isNull());
}

TEST_F(HudTest, ActivityDuringTheFadeOutKeepsTheHud)
{
    QPointer<ZTKActivityIndicator> hud = ZTKActivityIndicator::currentIndicator();
    hud->displayActivity(QStringLiteral("Loading"));
    step(300);
    // The 0.3 s fade-in is complete, so this starts the fade-out from full alpha.
    hud->hide();
    step(200);
    // A new activity 200 ms into the fade-out must cancel it and bring the HUD back to full alpha
    // rather than let it be deleted.
    hud->displayActivity(QStringLiteral("Again"));
    step(400);
    ASSERT_FALSE(hud.isNull());
    EXPECT_EQ(hud->alpha(), 1);
    EXPECT_EQ(hud->parentWidget(), window.get());
    EXPECT_TRUE(hud->spinner()->isAnimating());
    EXPECT_EQ(hud->subMessageLabel()->text(), QStringLiteral("Again"));
}

TEST_F(HudTest, StaysCentredWhenTheWindowIsResized)
{
    QPointer<ZTKActivityIndicator> hud = ZTKActivityIndicator::currentIndicator();
    hud->displayActivity(QStringLiteral("Loading"));
    window->setFixedSize(320, 480);
    // The HUD recentres on every size change: (480 - 160) / 2 = 160, then 204 again for a height
    // of 568.
    EXPECT_EQ(hud->geometry(), QRect(80, 160, 160, 160));
    window->setFixedSize(320, 568);
    EXPECT_EQ(hud->geometry(), QRect(80, 204, 160, 160));
}

TEST_F(HudTest, StaysAboveScreensPresentedAfterIt)
{
    QPointer<ZTKActivityIndicator> hud = ZTKActivityIndicator::currentIndicator();
    hud->displayActivity(QStringLiteral("Loading"));
    // A modal presented after the HUD is shown must not cover it; the HUD stays the window's last,
    // topmost child.
    window->rootViewController()->presentViewController(new RecordingScreen(QStringLiteral("Modal"), nullptr), false);
    const auto children = window->children();
    EXPECT_EQ(children.last(), hud.data());
}

TEST_F(HudTest, RotationFollowsThePhoneRule)
{
    using O = Device::Orientation;
    const struct {
        O orientation;
        qreal degrees;
    } cases[] = {{O::LandscapeRight, -90}, {O::LandscapeLeft, 90}, {O::PortraitUpsideDown, 180}, {O::Portrait, 45},
                 {O::FaceUp, 45}, {O::Unknown, 45}};
    for (const auto &c : cases)
        EXPECT_EQ(ZTKActivityIndicator::rotationForOrientation(c.orientation, 45), c.degrees);
    EXPECT_EQ(ZTKActivityIndicator::currentIndicator()->rotation(), 0) << "upright device: no turn";
}

TEST(HudWithoutWindowTest, NeverBecomesAWindowOfItsOwn)
{
    // Runs without the fixture, so no window exists, and displaying must not turn the HUD into a
    // visible top-level window.
    ASSERT_EQ(Window::firstWindow(), nullptr);
    QPointer<ZTKActivityIndicator> hud = ZTKActivityIndicator::currentIndicator();
    hud->displayActivity(QStringLiteral("Loading"));
    EXPECT_FALSE(hud->isVisible());
    EXPECT_EQ(hud->parentWidget(), nullptr);
    for (QWidget *top : QApplication::topLevelWidgets())
        EXPECT_FALSE(top->isVisible() && top == hud.data());
    delete hud.data();
}

TEST(HudPictures, MarksAndTextAtBothSizes)
{
    const struct {
        const char *name;
        void (ZTKActivityIndicator::*display)(const QString &);
        QString text;
    } states[] = {{"hud-activity", &ZTKActivityIndicator::displayActivity, QStringLiteral("Logging in")},
                  {"hud-completed", &ZTKActivityIndicator::displayCompleted, QStringLiteral("Saved")},
                  {"hud-error", &ZTKActivityIndicator::displayError, QStringLiteral("No connection")}};
    // A zero duration scale makes every animation finish at once, so each picture shows the final
    // state; the earlier scale is restored at the end.
    const double scale = Animator::shared().durationScale();
    Animator::shared().setDurationScale(0);
    for (const auto &state : states) {
        screenshotsAtBothSizes(QString::fromLatin1(state.name), [&](const QSize &) {
            Window window;
            auto *screen = new ViewController();
            window.setRootViewController(screen);
            screen->view()->setBackgroundColor(QColor(236, 238, 242));
            window.makeKeyAndVisible();
            QPointer<ZTKActivityIndicator> hud = ZTKActivityIndicator::currentIndicator();
            (hud.data()->*state.display)(state.text);
            // persist brings the HUD to full alpha; draining the queue and one animator update let
            // that land before the checks.
            hud->persist();
            drainMainQueue();
            Animator::shared().update();
            // The square stands in the window's middle, fully shown, with its text.
            EXPECT_EQ(hud->alpha(), 1);
            EXPECT_EQ(hud->geometry().center(), window.rect().center());
            EXPECT_TRUE(shownTexts(*hud).contains(state.text));
            Picture image = checkedPicture(window);
            // Deleted before the next state, so each picture gets a fresh HUD from
            // currentIndicator.
            delete hud.data();
            return image;
        });
    }
    Animator::shared().setDurationScale(scale);
}

using HudDeathTest = HudTest;

TEST_F(HudDeathTest, CallOffTheMainQueueStops)
{
    // The threadsafe style re-executes the test binary for the death check instead of forking a
    // process that has threads running.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    QPointer<ZTKActivityIndicator> hud = ZTKActivityIndicator::currentIndicator();
    // A display call from a worker thread must end the process with a message about the main
    // queue.
    EXPECT_DEATH(
        {
            std::thread worker([&] { hud->displayActivity(QStringLiteral("x")); });
            worker.join();
        },
        "off the main queue");
}

} // namespace
