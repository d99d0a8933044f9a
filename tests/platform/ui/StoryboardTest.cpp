/*
 * Tests that a registered storyboard builds its scenes, runs an embed segue while the source view
 * loads, and runs push and modal segues only after prepareForSegue, and that unknown segues,
 * scenes and storyboards fail. SetUp registers "Main" afresh for each test, with a navigation
 * controller as the initial scene wrapping the Source scene. launch instantiates that scene,
 * installs it as the window's root and returns its top controller. Source writes each prepare call
 * into the fixture's shared journal and keeps the embedded child, so tests can check the order of
 * steps against the journal.
 */
#include "support/ScreenTestSupport.h"

#include "platform/ui/NavigationController.h"
#include "platform/ui/Storyboard.h"
#include "platform/ui/StoryboardSegue.h"

namespace {

// A recording screen that adds the embed target view and logs each segue it prepares.
class Source : public RecordingScreen {
public:
    using RecordingScreen::RecordingScreen;
    QStringList prepared;
    QObject *lastSender = nullptr;
    QPointer<ViewController> embedded;
    // Set on entry to viewDidLoad, so it shows whether the embed segue already gave a loaded child
    // before the screen finished loading.
    bool embeddedBeforeDidLoad = false;

protected:
    void loadView() override
    {
        RecordingScreen::loadView();
        // The Embed segue names this object as its container; the test expects the child's view to
        // fill it, at (0, 0, 300, 200) in the container's coordinates.
        auto *container = new View(QRect(10, 100, 300, 200), view());
        container->setObjectName(QStringLiteral("tableContainer"));
    }
    void viewDidLoad() override
    {
        // Read before calling the base, so the journal entry for Source.viewDidLoad comes after
        // this check.
        embeddedBeforeDidLoad = !embedded.isNull() && embedded->isViewLoaded();
        RecordingScreen::viewDidLoad();
    }
    void prepareForSegue(StoryboardSegue &segue, QObject *sender) override
    {
        record(QStringLiteral("prepare:") + segue.identifier());
        prepared << segue.identifier();
        lastSender = sender;
        // Only the Embed destination is kept; later push and modal segues leave it alone.
        if (segue.identifier() == QLatin1String("Embed"))
            embedded = segue.destinationViewController();
        // Each segue this screen prepares must name the screen itself as its source.
        EXPECT_EQ(segue.sourceViewController(), this);
    }
};

class StoryboardTest : public ScreenTest {
protected:
    void SetUp() override
    {
        ScreenTest::SetUp();
        // Clears any registry left from earlier tests before Main is registered, so each test sees
        // the same scenes.
        Storyboard::resetRegistry();
        // Scene factories capture the fixture so every screen writes to the one journal; they run
        // when a scene is instantiated, not here.
        Storyboard::registerStoryboard(QStringLiteral("Main"), [this](Storyboard &board) {
            board.addScene(QStringLiteral("Navigation"), [](Storyboard &b) {
                // Source is built through the same storyboard, which is how it gets the storyboard
                // and identifier the first test checks.
                return new NavigationController(b.instantiateViewControllerWithIdentifier(QStringLiteral("Source")));
            });
            board.addScene(QStringLiteral("Source"), [this](Storyboard &) { return new Source(QStringLiteral("Source"), &journal); });
            board.addScene(QStringLiteral("Detail"), [this](Storyboard &) { return new RecordingScreen(QStringLiteral("Detail"), &journal); });
            board.addScene(QStringLiteral("Child"), [this](Storyboard &) { return new RecordingScreen(QStringLiteral("Child"), &journal); });
            board.setInitialScene(QStringLiteral("Navigation"));
            // The container name matches the view Source::loadView creates.
            board.addSegue(QStringLiteral("Source"), QStringLiteral("Embed"), QStringLiteral("Child"),
                           Storyboard::SegueKind::Embed, QStringLiteral("tableContainer"));
            board.addSegue(QStringLiteral("Source"), QStringLiteral("ShowDetail"), QStringLiteral("Detail"),
                           Storyboard::SegueKind::Push);
            board.addSegue(QStringLiteral("Source"), QStringLiteral("PresentDetail"), QStringLiteral("Detail"),
                           Storyboard::SegueKind::Modal);
        });
    }
    void TearDown() override
    {
        // The window and the controllers under it go before the registry is cleared.
        window.reset();
        Storyboard::resetRegistry();
        ScreenTest::TearDown();
    }

    Source *launch()
    {
        auto storyboard = Storyboard::storyboardWithName(QStringLiteral("Main"));
        auto *navigation = qobject_cast<NavigationController *>(storyboard->instantiateInitialViewController());
        window->setRootViewController(navigation);
        window->makeKeyAndVisible();
        // The cast holds because the Navigation scene always wraps a Source.
        return static_cast<Source *>(navigation->topViewController());
    }
};

TEST_F(StoryboardTest, EmbeddingRunsWhileTheViewLoadsBeforeViewDidLoad)
{
    Source *source = launch();
    ASSERT_TRUE(source->embedded);
    EXPECT_TRUE(source->embeddedBeforeDidLoad);
    // Expected order: prepare for the embed, the child loads, and only then does Source finish
    // loading.
    EXPECT_EQ(journal.mid(0, 3), (QStringList{"Source.prepare:Embed", "Child.viewDidLoad", "Source.viewDidLoad"}));
    EXPECT_EQ(source->embedded->parentViewController(), source);
    EXPECT_EQ(source->embedded->view()->parentWidget()->objectName(), QStringLiteral("tableContainer"));
    EXPECT_EQ(source->embedded->view()->geometry(), QRect(0, 0, 300, 200));
    EXPECT_EQ(source->storyboard()->name(), QStringLiteral("Main"));
    EXPECT_EQ(source->storyboardIdentifier(), QStringLiteral("Source"));
    // The embedded child appears and disappears with its parent.
    EXPECT_TRUE(journal.contains(QStringLiteral("Child.viewDidAppear")));
}

// The sender given to performSegue must reach prepareForSegue, and prepare must be logged before
// any move.
TEST_F(StoryboardTest, PushAndModalSeguesPrepareThenMove)
{
    Source *source = launch();
    journal.clear();
    QObject sender;
    EXPECT_TRUE(source->performSegueWithIdentifier(QStringLiteral("ShowDetail"), &sender));
    settle();
    EXPECT_EQ(source->lastSender, &sender);
    EXPECT_EQ(journal.first(), QStringLiteral("Source.prepare:ShowDetail"));
    // Pushing Detail takes Source off screen, and the embedded child goes with it.
    EXPECT_TRUE(journal.contains(QStringLiteral("Child.viewWillDisappear")));
    EXPECT_EQ(source->navigationController()->topViewController()->objectName(), QStringLiteral("Detail"));

    // Back to Source without animation before trying the modal segue.
    source->navigationController()->popViewControllerAnimated(false);
    journal.clear();
    EXPECT_TRUE(source->performSegueWithIdentifier(QStringLiteral("PresentDetail")));
    settle();
    EXPECT_EQ(journal.first(), QStringLiteral("Source.prepare:PresentDetail"));
    ASSERT_TRUE(source->presentedViewController());
    EXPECT_EQ(source->presentedViewController()->objectName(), QStringLiteral("Detail"));
}

TEST_F(StoryboardTest, UnknownSegueOrSceneWarns)
{
    Source *source = launch();
    // An unknown identifier returns false and writes the warning checked next.
    EXPECT_FALSE(source->performSegueWithIdentifier(QStringLiteral("Nope")));
    EXPECT_TRUE(environment.logContains(QStringLiteral("has no segue with identifier \"Nope\"")));
    EXPECT_EQ(source->storyboard()->instantiateViewControllerWithIdentifier(QStringLiteral("Missing")), nullptr);
    EXPECT_EQ(Storyboard::storyboardWithName(QStringLiteral("Other")), nullptr);
    // A screen built without a storyboard has no segues at all, so even a known identifier fails.
    RecordingScreen plain(QStringLiteral("Plain"), nullptr);
    EXPECT_FALSE(plain.performSegueWithIdentifier(QStringLiteral("ShowDetail")));
}

} // namespace
