/*
 * Tests for the cross-promotion screen, built through makeScreen with its source flags set before
 * the first layout. Each test reads the shared RecordedEvents log and the addresses caught by the
 * fixture's ScopedURLOpener, clearing or counting them first so that only the action under test is
 * measured. The tests cover a download button's event and address, the alert shown when an address
 * fails to open, the close button's call to its delegate, and the opened event for each source.
 * They also check the layout on both screen heights and the title and logo shift on a short screen
 * shown as a tab.
 */
#include "app/views/crosspromo/CrosspromoViewController.h"

#include "ViewTestSupport.h"
#include "support/Screenshots.h"
#include "platform/ui/Window.h"
#include "app/views/crosspromo/CrosspromoViewControllerDelegate.h"
#include "platform/DeviceProfile.h"
#include "platform/ui/Button.h"
#include "platform/ui/Label.h"
#include "platform/ui/View.h"
#include "support/TestEnvironment.h"

#include <gtest/gtest.h>

namespace {
// Records each controller that reports it closed, in order, so a test can check the close button
// reports once and names the right screen.
class Presenter : public QObject, public CrosspromoViewControllerDelegate {
public:
    void crosspromoViewControllerClosed(CrosspromoViewController &controller) override { closed << &controller; }
    QList<CrosspromoViewController *> closed;
};

// Sets both flags before giving the view its 320×568 frame and forcing a layout pass, so the
// geometry and constraints the tests read are the laid-out ones.
std::unique_ptr<CrosspromoViewController> makeScreen(bool afterSession, bool fromTabBar = false)
{
    auto screen = std::make_unique<CrosspromoViewController>();
    screen->setAfterSession(afterSession);
    screen->setFromTabBar(fromTabBar);
    screen->view()->setFrame(QRect(0, 0, 320, 568));
    screen->view()->layoutIfNeeded();
    return screen;
}

// Returns the first button carrying the tag, or nullptr when none does; every caller asserts
// non-null before clicking.
Button *buttonWithTag(const QList<Button *> &buttons, int tag)
{
    for (Button *button : buttons) {
        if (button->tag() == tag)
            return button;
    }
    return nullptr;
}

// Every opened address must end with this query; the expected addresses below are given bare and
// have it appended.
const QString kUtm = "?utm_source=pulsory_pro&utm_medium=iphone&utm_campaign=cross_promo_v1";
}

// ScopedURLOpener records each address the screen asks to open, and setAnswer(false) makes the
// opening fail; the style sheet and environment are held for the whole test.
class CrosspromoViewControllerTest : public ::testing::Test {
protected:
    TestEnvironment environment;
    ScopedApplicationStyleSheet sheet;
    ScopedURLOpener urls;
};

TEST_F(CrosspromoViewControllerTest, EveryButtonOpensItsApplicationsPage)
{
    // Opened after a session, so every click event below carries the AfterSession prefix.
    auto screen = makeScreen(true);
    struct Case {
        bool top;
        int tag;
        QString event;
        QString url;
    };
    const Case cases[] = {
        {true, 1, "CrossPromo.AfterSession.Clicked(kordaventPRO)", "https://www.kordavent.com/apps/iphone/kordavent/pro"},
        {true, 2, "CrossPromo.AfterSession.Clicked(vantacorPRO)", "https://www.kordavent.com/apps/iphone/vantacor/pro"},
        {false, 11, "CrossPromo.AfterSession.Clicked(quendalPRO)", "https://www.kordavent.com/apps/iphone/quendal/pro"},
        {false, 12, "CrossPromo.AfterSession.Clicked(morveskPRO)", "https://www.kordavent.com/apps/iphone/morvesk/pro"},
        {false, 21, "CrossPromo.AfterSession.Clicked(pelurinPRO)", "https://www.kordavent.com/apps/iphone/pelurin/pro"},
        {false, 22, "CrossPromo.AfterSession.Clicked(zorbattPRO)", "https://www.kordavent.com/apps/iphone/zorbatt/pro"},
    };
    // The log is cleared and the address count taken before each click, so one click must add
    // exactly one event and exactly one address, e.g. tag 12 adds one entry to the list of opened
    // addresses.
    for (const Case &c : cases) {
        RecordedEvents::shared().clear();
        const int before = int(urls.opener->openedUrls().size());
        Button *button = buttonWithTag(c.top ? screen->topButtons() : screen->bottomButtons(), c.tag);
        ASSERT_NE(button, nullptr) << c.tag;
        button->click();
        EXPECT_EQ(RecordedEvents::shared().events(), QStringList{c.event}) << c.tag;
        ASSERT_EQ(urls.opener->openedUrls().size(), before + 1) << c.tag;
        EXPECT_EQ(urls.opener->openedUrls().back().toString(), c.url + kUtm) << c.tag;
    }
}

TEST_F(CrosspromoViewControllerTest, APageNothingTakesIsToldInTheWindow)
{
    ScopedAlertPresenter shown;
    auto screen = makeScreen(false);
    // With the opener answering false, the click must show exactly one alert whose message is the
    // fixed text, a line break, then the full address with its query.
    urls.opener->setAnswer(false);
    Button *button = buttonWithTag(screen->bottomButtons(), 12);
    ASSERT_NE(button, nullptr);
    button->click();
    ASSERT_EQ(shown.alerts->shownAlerts().size(), 1);
    EXPECT_EQ(shown.alerts->shownAlerts().first().message,
              "The address could not be opened.\nhttps://www.kordavent.com/apps/iphone/morvesk/pro" + kUtm);
}

TEST_F(CrosspromoViewControllerTest, UnknownTagsAndSources)
{
    auto screen = makeScreen(false);
    RecordedEvents::shared().clear();
    Button stray(nullptr, Button::Custom);
    stray.setTag(99);
    screen->bottomDownloadButtonPressed(&stray); // a bottom button with another tag does nothing
    EXPECT_TRUE(urls.opener->openedUrls().isEmpty());
    EXPECT_TRUE(RecordedEvents::shared().events().isEmpty());
    screen->topDownloadButtonPressed(&stray);    // a top button with another tag is the second application
    EXPECT_EQ(RecordedEvents::shared().events(), QStringList{"CrossPromo.Settings.Clicked(vantacorPRO)"});

    // The prefix follows the source: after a session, from the tab bar, otherwise settings.
    EXPECT_EQ(makeScreen(true)->analyticsClickedMessageForApp("quendalPRO"), "CrossPromo.AfterSession.Clicked(quendalPRO)");
    EXPECT_EQ(makeScreen(false, true)->analyticsClickedMessageForApp("x"), "CrossPromo.Tabbar.Clicked(x)");
    EXPECT_EQ(makeScreen(false)->analyticsClickedMessageForApp("x"), "CrossPromo.Settings.Clicked(x)");
}

TEST_F(CrosspromoViewControllerTest, TextsImagesAndTheCloseButton)
{
    auto screen = makeScreen(true);
    EXPECT_EQ(screen->topTitleLabel()->text(), "Get our premium apps now!");
    EXPECT_FALSE(screen->bottomTitleLabel()->text().isEmpty());
    EXPECT_EQ(screen->topButtons().size(), 2);
    EXPECT_EQ(screen->bottomButtons().size(), 4);
    for (Button *button : screen->topButtons() + screen->bottomButtons()) {
        EXPECT_EQ(button->title(), "Download");
        const Image background = button->backgroundImageForState(Button::Normal);
        EXPECT_FALSE(background.isNull());
        EXPECT_EQ(background.capInsets(), QMarginsF(5, 5, 5, 5));
    }
    EXPECT_FALSE(screen->closeButton()->isHidden());
    EXPECT_TRUE(makeScreen(false, true)->closeButton()->isHidden());

    Presenter presenter;
    screen->setDelegate(&presenter);
    screen->closeButton()->click();
    ASSERT_EQ(presenter.closed.size(), 1);
    EXPECT_EQ(presenter.closed[0], screen.get());
}

TEST_F(CrosspromoViewControllerTest, OpenedEventBySource)
{
    struct Case {
        bool afterSession;
        bool fromTabBar;
        QString event;
    };
    // afterSession wins over fromTabBar: both true still gives the AfterSession event.
    const Case cases[] = {{true, false, "CrossPromo.AfterSession.Opened"},
                          {true, true, "CrossPromo.AfterSession.Opened"},
                          {false, true, "CrossPromo.Tabbar.Opened"},
                          {false, false, "CrossPromo.Settings.Opened"}};
    for (const Case &c : cases) {
        auto screen = makeScreen(c.afterSession, c.fromTabBar);
        RecordedEvents::shared().clear();
        // The opened event is sent by the appearance transition, not by building the screen, which
        // is why the log is cleared only after makeScreen.
        screen->beginAppearanceTransition(true, false);
        screen->endAppearanceTransition();
        EXPECT_EQ(RecordedEvents::shared().events(), QStringList{c.event});
    }
}

TEST_F(CrosspromoViewControllerTest, EveryRowFitsOnBothScreens)
{
    for (const bool fromTabBar : {false, true}) {
        screenPicturesAtBothSizes(
            fromTabBar ? QStringLiteral("crosspromo-tab") : QStringLiteral("crosspromo"),
            [fromTabBar] {
                // A fresh controller for each screen size; a tab screen is never marked as after a
                // session here.
                auto *screen = new CrosspromoViewController();
                screen->setAfterSession(!fromTabBar);
                screen->setFromTabBar(fromTabBar);
                return screen;
            },
            [](ViewController *controller, Window &window) {
                auto *screen = static_cast<CrosspromoViewController *>(controller);
                const QRect area = screen->view()->rect();
                EXPECT_EQ(screen->view()->height(), window.contentView()->height());
                EXPECT_LE(screen->contentHeight(), area.height()) << "screen " << window.height();
                // Only direct, visible children are checked against the view's own rectangle, so a
                // hidden close button on the tab screen does not count.
                for (View *child : screen->view()->findChildren<View *>(QString(), Qt::FindDirectChildrenOnly)) {
                    if (!child->isHidden()) {
                        EXPECT_TRUE(area.contains(child->geometry()))
                            << child->metaObject()->className() << " on the " << window.height() << "-point screen";
                    }
                }
                // No download button may overlap the close button, hidden or not.
                for (Button *button : screen->topButtons() + screen->bottomButtons())
                    EXPECT_FALSE(button->geometry().intersects(screen->closeButton()->geometry()));
            });
    }
}

TEST_F(CrosspromoViewControllerTest, ShortScreenAsATabMovesTheTitlesUp)
{
    // The profile is restored at the end; the checks use EXPECT, so a failure still reaches the
    // restore.
    const DeviceProfile saved = DeviceProfile::current();
    const int tallTitle = makeScreen(false, true)->topTitleTopConstraint();
    const int tallLogo = makeScreen(false, true)->logoBottomConstraint();
    DeviceProfile profile = saved;
    profile.screenSizePoints = QSize(320, 480);
    DeviceProfile::setCurrent(profile);
    // On a 480-point-tall screen shown as a tab, the title sits 20 points higher and the logo's
    // bottom constraint shrinks by 15.
    EXPECT_EQ(makeScreen(false, true)->topTitleTopConstraint(), tallTitle - 20);
    EXPECT_EQ(makeScreen(false, true)->logoBottomConstraint(), tallLogo - 15);
    EXPECT_EQ(makeScreen(false, false)->topTitleTopConstraint(), tallTitle); // not as a tab: unchanged
    DeviceProfile::setCurrent(saved);
}
