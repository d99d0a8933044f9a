// The measurement detail screen against a real store: the feeling mapping, what a save and a discard
// write (and what a restart finds), the screen ending once however often it is clicked, the did-save
// notification before the delegate, the type change redrawing the result graphic without counting
// again, the read-only form, the keyboard offsets, the share bar sliding in, and pictures at both
// screen sizes.
#include "app/detail/MeasureDetailViewController.h"

#include "ViewTestSupport.h"
#include "app/MainStoryboard.h"
#include "app/detail/HRVisualOptionView.h"
#include "app/detail/MeasurementDetailShareViewController.h"
#include "app/detail/MeasurementNoteTextField.h"
#include "app/views/AttributedLabel.h"
#include "app/views/result/HeartRateBubbleView.h"
#include "app/views/result/HeartRateGraphViewController.h"
#include "common/NotificationHelpers.h"
#include "database/StoreTestFixture.h"
#include "platform/DeviceProfile.h"
#include "platform/ui/BarButtonItem.h"
#include "platform/ui/Button.h"
#include "platform/ui/Keyboard.h"
#include "platform/ui/Label.h"
#include "platform/ui/NavigationBar.h"
#include "platform/ui/NavigationItem.h"
#include "platform/ui/Storyboard.h"
#include "platform/ui/Window.h"
#include "support/ScopedDeviceProfile.h"
#include "support/Wait.h"

#include <QApplication>
#include <QJsonDocument>
#include <QLineEdit>
#include <QJsonObject>
#include "support/Screenshots.h"

#include <functional>
#include <memory>

using Measurement = KDDatabaseHeartRateMeasurement;

namespace {
// Notes the screen's ending and, in the same list, every did-save notification, in order.
class Presenter : public QObject, public MeasureDetailViewControllerDelegate {
public:
    Presenter()
    {
        // The observer is added when the Presenter is built, so each fixture's Presenter records
        // did-save notifications from the start of its test; the lambda captures this, and
        // m_observer holds the registration token for the Presenter's lifetime.
        m_observer = NotificationCenter::defaultCenter().addObserver(
            MeasureDetailViewControllerDidSaveMeasurement, [this](const Notification &n) {
                // value<Measurement::Ptr>() gives a null pointer when the user object holds
                // something else, and that case is written as "saved type -1". A record without a
                // type is written with type 0.
                const auto saved = NotificationHelpers::userObject(n).value<Measurement::Ptr>();
                // What an observer finds in the record at that moment.
                happened << QStringLiteral("saved type %1").arg(saved ? saved->measurementType().value_or(0) : -1);
                // Only the address is kept, so a test can check that the screen itself posted the
                // notification.
                sender = n.sender;
            });
    }
    // Writes into the same list as the notification handler, so one list comparison shows whether
    // the save was announced before the delegate heard that the screen ended.
    void measureDetailViewControllerFinishedWithState(MeasureDetailViewController *, int state) override
    {
        happened << QStringLiteral("finished %1").arg(state);
    }
    QStringList happened;
    const void *sender = nullptr;

private:
    ObserverTokenPtr m_observer;
};

// Every event with its parameters as JSON (registered once for the process; main thread here).
class EventsWithParameters : public KDEventLogger {
public:
    // The function-local static is built once per process, so the recorder is added to the shared
    // log only once however many tests run; SetUp empties its list instead of registering a new
    // one.
    static std::shared_ptr<EventsWithParameters> shared()
    {
        static std::shared_ptr<EventsWithParameters> recorder = [] {
            auto r = std::make_shared<EventsWithParameters>();
            KDEventLog::sharedLog().addLogger(r);
            return r;
        }();
        return recorder;
    }
    void logEvent(const QString &name) override { events << name; }
    // Parameters are written as compact JSON after a space, so an event named
    // MeasureDetail.Measurement with saved=save becomes the string MeasureDetail.Measurement
    // {"saved":"save"}, which the tests compare against.
    void logEventWithParameters(const QString &name, const QVariantMap &parameters) override
    {
        events << name + QLatin1Char(' ')
                      + QString::fromUtf8(QJsonDocument(QJsonObject::fromVariantMap(parameters)).toJson(QJsonDocument::Compact));
    }
    QStringList events;
};
}

// Each test gets a store from StoreTest, a freshly registered main storyboard, a German locale, a
// new user and a delegate that records what happens; animations advance only when a test drives
// the clock.
class MeasureDetailViewControllerTest : public StoreTest {
protected:
    // The storyboard registry is reset and filled again so each test builds its screens from a
    // fresh registration. The event list is emptied because the recorder outlives single tests.
    void SetUp() override
    {
        StoreTest::SetUp();
        Storyboard::resetRegistry();
        MainStoryboard::registerStoryboard();
        events->events.clear();
        // Only the locale is changed on a copy of the profile, so dates format in German, for
        // example the read-only title "03.05.13 08:05". m_savedProfile was taken when the fixture
        // was built, before this change.
        DeviceProfile profile = m_savedProfile;
        profile.locale = QLocale(QLocale::German, QLocale::Germany);
        DeviceProfile::setCurrent(profile);
        user = KDDatabaseUser::createEntity();
    }
    void TearDown() override
    {
        // The window goes first, then a screen that still exists. The main queue is drained so
        // that work the screen posted still runs before the registry, the profile and the store
        // are reset.
        window.reset();
        // The QPointer is null when a test already deleted the screen or it was destroyed with the
        // window, and deleting null does nothing.
        delete screen.data();
        drainMainQueue();
        Storyboard::resetRegistry();
        DeviceProfile::setCurrent(m_savedProfile);
        user.reset();
        StoreTest::TearDown();
    }

    // Makes an unsaved measurement on the fixture's user with a fixed date of 3 May 2013 at 08:05.
    // Tests that need it stored call saveAndWait themselves.
    Measurement::Ptr add(std::optional<int> rate, std::optional<int> type, std::optional<int> feeling = std::nullopt,
                         const QString &notes = QString())
    {
        // Every field is set, including the empty ones, so an optional passed as nullopt is stored
        // as no value.
        Measurement::Ptr m = Measurement::createEntity();
        m->setHeartRateValue(rate);
        m->setMeasurementType(type);
        m->setFeelingId(feeling);
        m->setNotes(notes);
        m->setDate(QDateTime(QDate(2013, 5, 3), QTime(8, 5)));
        user->addHeartRateMeasurement(m);
        return m;
    }

    // The screen as its presenters make it: through the storyboard, with user, form, delegate and
    // measurement, loaded at the window's size; `shown` puts it on a window (it appears).
    MeasureDetailViewController *open(const Measurement::Ptr &measurement, bool editable, bool shown = false)
    {
        auto board = Storyboard::storyboardWithName(MainStoryboard::kName);
        // The screen is made through the storyboard with the identifier its presenters use, so it
        // gets the outlets and the option rows the storyboard defines.
        screen = qobject_cast<MeasureDetailViewController *>(
            board->instantiateViewControllerWithIdentifier(MeasureDetailViewController::kStoryboardIdentifier));
        EXPECT_NE(screen, nullptr);
        // User, form, delegate and measurement are all set before the view is sized or shown, so
        // the screen builds its form from them.
        screen->setCurrentUser(user);
        screen->setEditable(editable);
        screen->setDelegate(&presenter);
        screen->setMeasurement(measurement);
        if (shown) {
            window = std::make_unique<Window>();
            window->setRootViewController(screen);
            window->makeKeyAndVisible();
            drainMainQueue();
        } else {
            // Without a window the screen never appears; a fixed 320 by 548 frame and one layout
            // pass give its views geometry for the checks.
            screen->view()->setFrame(QRect(0, 0, 320, 548));
            screen->view()->layoutIfNeeded();
        }
        return screen;
    }

    // position is an index into the feeling row's buttons, not a feeling id; see
    // FeelingIdsAndRowPositions for how the two differ.
    void tapFeeling(int position) { screen->feelingOptionView()->imageButtons()[position]->click(); }
    // code is the 1-based measurement type, so tapType(5) clicks button 4, the index the row then
    // reports as selected.
    void tapType(int code) { screen->measurementTypeOptionView()->imageButtons()[code - 1]->click(); }
    // The bubble label's text, which shows the rate as three digits, for example "071" for 71.
    QString figure() const { return screen->heartRateGraphViewController()->bubbleValueLabel()->text(); }

    ScopedApplicationStyleSheet sheet;
    // Drives animations and delayed work by hand: run(total, step) advances total milliseconds in
    // steps, advance(ms) moves on once.
    AnimationClock clock;
    std::shared_ptr<EventsWithParameters> events = EventsWithParameters::shared();
    // Read when the fixture is built, before SetUp changes the locale, so TearDown can put the
    // earlier profile back.
    DeviceProfile m_savedProfile = DeviceProfile::current();
    Presenter presenter;
    KDDatabaseUser::Ptr user;
    // A QPointer becomes null when the screen is destroyed elsewhere, for example together with
    // its window.
    QPointer<MeasureDetailViewController> screen;
    std::unique_ptr<Window> window;
};

// Traced from the tables: ids 0 and 1 both show at position 0, id 5 at position 1, ids 2 to 4 at
// their own positions, and none, -2 and 6 at -1. Going back, position 0 stores 1, so id 0 does not
// survive a round trip.
TEST_F(MeasureDetailViewControllerTest, FeelingIdsAndRowPositions)
{
    const struct {
        std::optional<int> id;
        int position;
    } shown[] = {{std::nullopt, -1}, {-2, -1}, {0, 0}, {1, 0}, {5, 1}, {2, 2}, {3, 3}, {4, 4}, {6, -1}};
    for (const auto &c : shown) {
        // The failure message shows the id, or -99 when there is none.
        EXPECT_EQ(MeasureDetailViewController::feelingPositionForId(c.id), c.position) << c.id.value_or(-99);
        // An editable screen shows it so.
        open(add(70, 1, c.id), true);
        // Each case gets its own editable screen, deleted below before the next one opens; earlier
        // measurements stay on the user but play no part.
        EXPECT_EQ(screen->feelingOptionView()->selectedIndex(), c.position) << c.id.value_or(-99);
        delete screen.data();
    }
    const struct {
        int position;
        std::optional<int> id;
    } stored[] = {{0, 1}, {1, 5}, {2, 2}, {3, 3}, {4, 4}, {-1, std::nullopt}, {5, std::nullopt}};
    for (const auto &c : stored)
        EXPECT_EQ(MeasureDetailViewController::feelingIdForPosition(c.position), c.id) << c.position;

    // A tap writes the id into the measurement at once; the second picture is id 5.
    const Measurement::Ptr m = add(70, std::nullopt);
    open(m, true);
    // Each position is tapped only once, because a second tap on the chosen picture would clear
    // the feeling.
    for (int position : {0, 1, 2, 3, 4}) {
        tapFeeling(position);
        EXPECT_EQ(m->feelingId(), MeasureDetailViewController::feelingIdForPosition(position));
    }
    // The picture names are compared as the row holds them.
    EXPECT_EQ(screen->feelingOptionView()->normalOptionImages()[1], "feeling_4_gray.png");
}

TEST_F(MeasureDetailViewControllerTest, FreshMeasurementSavedUntouchedIsGeneralWithoutFeeling)
{
    const Measurement::Ptr m = add(71, std::nullopt);
    // The record is stored before the screen opens, without a type, as a freshly recorded
    // measurement would be.
    ASSERT_TRUE(m->saveAndWait().ok()); // what the decoder saved
    open(m, true);
    // Nothing is chosen in either row, and an editable screen has an empty title, while the
    // read-only one shows the date.
    EXPECT_EQ(screen->measurementTypeOptionView()->selectedIndex(), -1);
    EXPECT_EQ(screen->feelingOptionView()->selectedIndex(), -1);
    EXPECT_EQ(screen->title(), "");
    EXPECT_EQ(screen->navigationItem()->leftBarButtonItem(), screen->discardButtonItem());
    EXPECT_EQ(screen->navigationItem()->rightBarButtonItem(), screen->saveButtonItem());
    EXPECT_EQ(screen->discardButtonItem()->title(), "Discard");
    EXPECT_EQ(screen->saveButtonItem()->title(), "Save");
    EXPECT_EQ(screen->measureLabel()->text(), "WHEN DID YOU MEASURE?");
    EXPECT_EQ(screen->feelingLabel()->text(), "HOW DID YOU FEEL?");
    EXPECT_EQ(screen->additionalInfoLabel()->text(), "ADDITIONAL INFO");
    EXPECT_EQ(screen->noteTextField()->placeholder(), "Add a note to this measurement");

    // The item is triggered as a click would, not through onSaveClicked, so the button's wiring is
    // tested as well.
    screen->saveButtonItem()->trigger();
    // The observers saw the saved measurement before the delegate heard of the save.
    EXPECT_EQ(presenter.happened, (QStringList{"saved type 1", "finished 0"}));
    EXPECT_EQ(presenter.sender, screen.data());
    EXPECT_EQ(events->events.last(), "MeasureDetail.Measurement {\"saved\":\"save\"}");
    // Polls until the file holds exactly one row with type 1, since the write reaches the file
    // after the call returns.
    EXPECT_TRUE(waitUntil([&] { return countInFile("KDCoreDataHeartRateMeasurement", "measurementType = 1") == 1; }));

    // The screen is gone before the restart, so only what reached the file is found afterwards.
    delete screen.data();
    restart();
    const QList<Measurement::Ptr> all = Measurement::findAll();
    ASSERT_EQ(all.size(), 1);
    EXPECT_EQ(all[0]->measurementType(), 1);
    EXPECT_EQ(all[0]->feelingId(), std::nullopt);
    // add left the note as a null QString, and nothing is written in its place.
    EXPECT_TRUE(all[0]->notes().isEmpty());
}

TEST_F(MeasureDetailViewControllerTest, SaveWritesWhatTheScreenShows)
{
    const Measurement::Ptr m = add(88, 3, 2, QStringLiteral("old note"));
    open(m, true);
    EXPECT_EQ(screen->noteTextField()->text(), "old note");
    // The type changes from 3 to 5; the feeling was 2 at position 2, and the first tap at position
    // 1 chooses id 5.
    tapType(5);
    tapFeeling(1);
    // The second tap on the chosen feeling empties the row, and the record loses its feeling at
    // once.
    tapFeeling(1); // a second tap clears the feeling: none is stored
    EXPECT_EQ(m->feelingId(), std::nullopt);
    tapType(5);    // the type row keeps its choice on a second tap
    EXPECT_EQ(screen->measurementTypeOptionView()->selectedIndex(), 4);
    // Clearing the field before the save checks how an empty note is stored.
    screen->noteTextField()->setText(QString());
    // Called directly with the save item as sender; the outcome expected is the same as a click.
    screen->onSaveClicked(screen->saveButtonItem());
    EXPECT_EQ(presenter.happened, (QStringList{"saved type 5", "finished 0"}));
    EXPECT_TRUE(waitUntil([&] { return countInFile("KDCoreDataHeartRateMeasurement", "measurementType = 5") == 1; }));
    delete screen.data();
    restart();
    const QList<Measurement::Ptr> all = Measurement::findAll();
    ASSERT_EQ(all.size(), 1);
    EXPECT_EQ(all[0]->measurementType(), 5);
    EXPECT_EQ(all[0]->feelingId(), std::nullopt);
    // isNull rather than isEmpty: the emptied field is stored as no note at all, not as an empty
    // string.
    EXPECT_TRUE(all[0]->notes().isNull()); // an empty field stores no note
}

TEST_F(MeasureDetailViewControllerTest, AChangedRecordTheServerHasIsUploadedAgain)
{
    // A server id together with a valid updatedAt is what makes the record count as synced, as the
    // assertion below checks before each case.
    const QDateTime uploaded(QDate(2013, 5, 4), QTime(9, 0), Qt::UTC);
    const struct {
        const char *name;
        std::function<void()> edit;
        bool uploadAgain;
    } cases[] = {
        {"untouched", [] {}, false},
        {"same type tapped", [this] { tapType(2); }, false},
        {"type", [this] { tapType(4); }, true},
        {"feeling cleared", [this] { tapFeeling(3); }, true},
        {"note", [this] { screen->noteTextField()->setText("after the run"); }, true},
    };
    // "same type tapped" taps type 2, the record's own type, and "feeling cleared" taps position
    // 3, where feeling 3 already shows, so the second tap clears it.
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        const Measurement::Ptr m = add(64, 2, 3, QStringLiteral("n"));
        m->setServerId(7);
        m->setUpdatedAt(uploaded);
        ASSERT_TRUE(m->saveAndWait().ok());
        ASSERT_TRUE(user->unsyncedHeartRateMeasurements().isEmpty());
        open(m, true);
        c.edit();
        screen->onSaveClicked(screen->saveButtonItem());
        // A real change clears updatedAt and puts the record back among the unsynced ones; tapping
        // the unchanged type does neither.
        EXPECT_EQ(m->updatedAt().isValid(), !c.uploadAgain);
        EXPECT_EQ(user->unsyncedHeartRateMeasurements().size(), c.uploadAgain ? 1 : 0);
        // Each case removes its record and saves, so the next case starts with no records and the
        // unsynced count covers only its own.
        delete screen.data();
        m->deleteEntity();
        ASSERT_TRUE(KDDatabaseObject::currentContext()->saveNestedAndWait().ok());
    }
}

TEST_F(MeasureDetailViewControllerTest, DiscardDeletesAtOnceAndOnlyFromTheDiscardButton)
{
    struct Case {
        std::optional<qint64> serverId;
        bool fromButton;
        int rowsAfterRestart;
        bool markedDeleted;
    };
    // Rows are counted after a restart, so the file and not the context is checked.
    const Case cases[] = {
        {std::nullopt, true, 0, false},  // gone from the file, also after a restart
        {4711, true, 1, true},           // the server has it: marked, so that the synchronisation removes it
        {std::nullopt, false, 1, false}, // ending with state 1 any other way deletes nothing
    };
    for (const Case &c : cases) {
        const Measurement::Ptr m = add(66, std::nullopt);
        m->setServerId(c.serverId);
        ASSERT_TRUE(m->saveAndWait().ok());
        open(m, true);
        presenter.happened.clear();
        events->events.clear();
        // Passing nullptr as the sender ends the screen with state 1 without it counting as a
        // press of the discard button; only a press deletes and logs.
        screen->onDiscardClicked(c.fromButton ? static_cast<QObject *>(screen->discardButtonItem()) : nullptr);
        EXPECT_EQ(presenter.happened, QStringList{"finished 1"});
        EXPECT_EQ(events->events, c.fromButton ? QStringList{"MeasureDetail.Measurement {\"saved\":\"discard\"}"} : QStringList{});
        delete screen.data();

        restart();
        const QList<Measurement::Ptr> all = Measurement::findAll();
        // The failure message shows the server id, or 0 when there is none.
        ASSERT_EQ(all.size(), c.rowsAfterRestart) << c.serverId.value_or(0);
        if (!all.isEmpty()) {
            // A record the server knows stays in the file with a deletion date instead of being
            // removed.
            EXPECT_EQ(all[0]->deletedAt().isValid(), c.markedDeleted);
        }
        // Whatever is left is deleted and saved, and a new user is made, so each case starts from
        // an empty store as in SetUp.
        for (const Measurement::Ptr &left : all)
            left->deleteEntity();
        ASSERT_TRUE(KDDatabaseObject::currentContext()->saveNestedAndWait().ok());
        user = KDDatabaseUser::createEntity();
    }
}

TEST_F(MeasureDetailViewControllerTest, TheScreenEndsOnceWhateverIsClickedAfter)
{
    struct Case {
        const char *name;
        bool editable;
        QStringList clicks;
        QStringList happened;
        int measurementEvents;
        bool recordKept;
    };
    // After the first click ends the screen, a second click adds no notification, no delegate call
    // and no event; a Save after Discard also keeps the deleted record from coming back. Done on
    // the read-only form logs no measurement event.
    const Case cases[] = {
        {"a double click on Save", true, {"Save", "Save"}, {"saved type 1", "finished 0"}, 1, true},
        {"Discard during the slide-out after Save", true, {"Save", "Discard"}, {"saved type 1", "finished 0"}, 1, true},
        {"Save during the slide-out after Discard", true, {"Discard", "Save"}, {"finished 1"}, 1, false},
        {"a double click on Done", false, {"Done", "Done"}, {"finished 2"}, 0, true},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        const Measurement::Ptr m = add(66, std::nullopt);
        ASSERT_TRUE(m->saveAndWait().ok());
        open(m, c.editable);
        presenter.happened.clear();
        events->events.clear();
        for (const QString &click : c.clicks) {
            // Maps the click name to its item; Done is the read-only form's only item.
            BarButtonItem *item = click == QLatin1String("Save")      ? screen->saveButtonItem()
                                  : click == QLatin1String("Discard") ? screen->discardButtonItem()
                                                                      : screen->doneButtonItem();
            ASSERT_TRUE(item);
            item->trigger();
        }
        EXPECT_EQ(presenter.happened, c.happened);
        // filter keeps every line containing kMeasurementEvent, case-sensitively, so the count
        // covers the event whatever its parameters are.
        EXPECT_EQ(events->events.filter(MeasureDetailViewController::kMeasurementEvent).size(), c.measurementEvents);
        delete screen.data();
        // Pending changes are saved before counting, so a discard's deletion shows in findAll.
        ASSERT_TRUE(KDDatabaseObject::currentContext()->saveNestedAndWait().ok());
        EXPECT_EQ(Measurement::findAll().size(), c.recordKept ? 1 : 0);
        for (const Measurement::Ptr &left : Measurement::findAll())
            left->deleteEntity();
        ASSERT_TRUE(KDDatabaseObject::currentContext()->saveNestedAndWait().ok());
    }
}

TEST_F(MeasureDetailViewControllerTest, TypeChangeRedrawsTheGraphicWithoutCountingAgain)
{
    // One resting measurement of 62 already exists; with m switched to resting there are two, and
    // that count picks the personal range scale below.
    add(62, 2);
    const Measurement::Ptr m = add(71, 1);
    open(m, true, true);
    HeartRateGraphViewController *graph = screen->heartRateGraphViewController();
    ASSERT_NE(graph, nullptr);
    EXPECT_EQ(graph->scale(), HeartRateGraphViewController::Scale::ZoneBar);
    // 1.6 seconds in 50 ms steps let the first count-up finish on the record's value.
    clock.run(1600, 50);
    EXPECT_EQ(figure(), "071");

    // The change redraws the graphic at once on the new scale, with counting off, so the figure
    // stays at 71 and does not start from zero again.
    tapType(2); // two resting measurements now: the personal range
    EXPECT_EQ(m->measurementType(), 2);
    EXPECT_EQ(graph->scale(), HeartRateGraphViewController::Scale::PersonalRange);
    EXPECT_FALSE(graph->animateHeartRateValue());
    EXPECT_FALSE(graph->bubbleView()->isCountingUp());
    EXPECT_EQ(figure(), "071");
    // Even after more time the figure does not move.
    clock.advance(100);
    EXPECT_EQ(figure(), "071");
    // Back to the general type gives the zone bar again, still without counting.
    tapType(1);
    EXPECT_EQ(graph->scale(), HeartRateGraphViewController::Scale::ZoneBar);
    EXPECT_EQ(figure(), "071");

    // Even during the first count, a type change switches the count off and the scale at once.
    delete screen.data();
    // The earlier screen was the window's root, so it is deleted and the window dropped before a
    // new screen is put on a new window.
    window.reset();
    const Measurement::Ptr other = add(90, 1);
    open(other, true, true);
    // 300 ms into the first count-up, the type change stops the count; after 1.5 more seconds the
    // figure shows the full value, 090.
    clock.advance(300);
    tapType(2);
    EXPECT_FALSE(screen->heartRateGraphViewController()->animateHeartRateValue());
    clock.run(1500, 50);
    EXPECT_EQ(figure(), "090");
}

TEST_F(MeasureDetailViewControllerTest, ReadOnlyShowsOnlyWhatThereIsAndEndsWithDone)
{
    struct Case {
        std::optional<int> feeling;
        QString notes;
        bool feelingShown;
        bool noteShown;
        bool noteUnderTypeRow;
    };
    // The feeling row shows whenever an id is stored, even an unknown one; the note shows only
    // when there is text, and moves up under the type row only when the feeling row is hidden.
    const Case cases[] = {
        {3, "after the run", true, true, false},
        {std::nullopt, "after the run", false, true, true},
        {std::nullopt, "", false, false, false},
        {4, "", true, false, false},
        {9, "", true, false, false}, // an unknown id: the row shows, nothing chosen
    };
    for (const Case &c : cases) {
        const Measurement::Ptr m = add(64, 2, c.feeling, c.notes);
        open(m, false);
        // Failure label such as "after the run / 3", with -1 when no feeling is stored.
        const std::string what = c.notes.toStdString() + " / " + std::to_string(c.feeling.value_or(-1));
        EXPECT_EQ(!screen->feelingOptionView()->isHidden(), c.feelingShown) << what;
        EXPECT_EQ(!screen->feelingLabel()->isHidden(), c.feelingShown) << what;
        EXPECT_EQ(!screen->noteTextField()->isHidden(), c.noteShown) << what;
        EXPECT_EQ(!screen->additionalInfoLabel()->isHidden(), c.noteShown) << what;
        EXPECT_EQ(screen->noteFollowsTypeRow(), c.noteUnderTypeRow) << what;
        if (c.noteUnderTypeRow) {
            // QRect::bottom() is the last row, y plus height minus 1, so the +1 gives the first
            // row below the type row, followed by a 10-point gap: a type row at y 200 with height
            // 80 puts the note at 290.
            EXPECT_EQ(screen->additionalInfoContainer()->y(), screen->measurementContainer()->geometry().bottom() + 1 + 10);
        }
        EXPECT_EQ(screen->navigationItem()->rightBarButtonItem(), screen->doneButtonItem()) << what;
        EXPECT_EQ(screen->navigationItem()->leftBarButtonItem(), nullptr) << what;
        EXPECT_EQ(screen->doneButtonItem()->title(), "Done");
        // The fixed date from add, in the German short format set in SetUp.
        EXPECT_EQ(screen->title(), "03.05.13 08:05") << what;
        EXPECT_FALSE(screen->measurementTypeOptionView()->isUserInteractionEnabled());
        EXPECT_FALSE(screen->feelingOptionView()->isUserInteractionEnabled());
        EXPECT_FALSE(screen->noteTextField()->isUserInteractionEnabled());
        // Type 2 shows at index 1, one less than the code.
        EXPECT_EQ(screen->measurementTypeOptionView()->selectedIndex(), 1);

        presenter.happened.clear();
        screen->doneButtonItem()->trigger();
        EXPECT_EQ(presenter.happened, QStringList{"finished 2"});
        // Done changes nothing on the record, even when the stored id is unknown, as with 9.
        EXPECT_EQ(m->feelingId(), c.feeling); // nothing applied
        delete screen.data();
    }
}

TEST_F(MeasureDetailViewControllerTest, NoteMovesAboveTheKeyboardAndBack)
{
    open(add(70, 1), true, true);
    // The note container's bottom distance, read before any keyboard shows; the form's offset is
    // derived from it.
    const int bottom = screen->additionInfoContainerBottomConstraint();
    EXPECT_GT(bottom, 0);
    Keyboard::postShow(window->size());
    EXPECT_TRUE(screen->keyboardIsShown());
    // The offset is the bottom distance less a 10-point margin, less the keyboard height: for
    // example, a distance of 50 and a 216-point keyboard give -176.
    EXPECT_EQ(screen->contentViewVerticalSpaceConstraint(), (bottom - 10) - Keyboard::kHeight);
    clock.run(300, 20);
    // The note's bottom stands 10 points above the keyboard.
    View *note = screen->additionalInfoContainer();
    // QPoint(0, height) is one past the note's last row, mapped into window coordinates, so it
    // lands exactly 10 points above the keyboard's top.
    const QPoint noteBottom = note->mapTo(window.get(), QPoint(0, note->height()));
    EXPECT_EQ(noteBottom.y(), Keyboard::shownFrame(window->size()).top() - 10);
    screenshot(*window, QStringLiteral("measure_detail_keyboard"));

    // A second will-show leaves the offset where it was and does not subtract the keyboard again.
    Keyboard::postShow(window->size()); // a second will-show changes nothing
    EXPECT_EQ(screen->contentViewVerticalSpaceConstraint(), (bottom - 10) - Keyboard::kHeight);
    Keyboard::postHide(window->size());
    EXPECT_FALSE(screen->keyboardIsShown());
    EXPECT_EQ(screen->contentViewVerticalSpaceConstraint(), 0);
    clock.run(300, 20);
    // Once the hide has run, the form sits straight under the navigation bar and the graph
    // container.
    EXPECT_EQ(screen->contentView()->y(), NavigationBar::kHeight + screen->measureGraphContainer()->height());
}

TEST_F(MeasureDetailViewControllerTest, NoteFieldMovesTheFormOnlyForAKeyboardOnTheScreen)
{
    open(add(70, 1), true, true);
    // The window is made active so the note field can take keyboard focus.
    QApplication::setActiveWindow(window.get());
    clock.run(300, 20);
    // The form's position with no keyboard, measured after the appearing has settled; each case
    // must come back to it.
    const int restingY = screen->contentView()->y();
    for (bool phone : {false, true}) {
        SCOPED_TRACE(phone ? "phone" : "desktop");
        // onScreenKeyboard is set for this iteration: false stands for a desktop keyboard, true
        // for a phone's on-screen one.
        ScopedDeviceProfile profile([phone](DeviceProfile &p) { p.onScreenKeyboard = phone; });
        ASSERT_TRUE(screen->noteTextField()->becomeFirstResponder());
        // GTEST_SKIP ends the whole test when the platform gives no focus, because nothing below
        // could be observed.
        if (QApplication::focusWidget() != static_cast<QWidget *>(screen->noteTextField()->lineEdit()))
            GTEST_SKIP() << "the platform gives no keyboard focus";
        clock.run(300, 20);
        // A desktop's own keyboard covers nothing: the form stays where it is.
        EXPECT_EQ(screen->keyboardIsShown(), phone);
        // The form moves up only for the on-screen keyboard.
        EXPECT_EQ(screen->contentView()->y() < restingY, phone);
        screen->noteTextField()->resignFirstResponder();
        clock.run(300, 20);
        // Ending the note brings the form back to its resting place in both cases.
        EXPECT_EQ(screen->contentView()->y(), restingY);
    }
}

TEST_F(MeasureDetailViewControllerTest, ReturnEndsTheNoteAndWritesIt)
{
    const Measurement::Ptr m = add(70, 1);
    open(m, true, true);
    MeasurementNoteTextField *field = screen->noteTextField();
    ASSERT_TRUE(field->becomeFirstResponder());
    field->setText(QStringLiteral("felt fine"));
    // Return gives false, ends editing and writes the text into the record at once, without a
    // save.
    EXPECT_FALSE(screen->textFieldShouldReturn(field));
    EXPECT_FALSE(field->isEditing());
    EXPECT_EQ(m->notes(), "felt fine");
}

TEST_F(MeasureDetailViewControllerTest, ShareBarSlidesInASecondAfterAppearing)
{
    open(add(70, 1), true, true);
    View *bar = screen->shareContainerView();
    const int height = screen->view()->height();
    // The bar waits below the screen's bottom edge until its delayed slide starts.
    EXPECT_GE(bar->y(), height); // below the screen until then
    // Appearing logs the screen's opening exactly once.
    EXPECT_EQ(events->events.count("MeasureDetail.Opened"), 1);
    ASSERT_NE(screen->shareViewController(), nullptr);
    // The share controller's view sits inside the bar and shares the same measurement and user as
    // the screen.
    EXPECT_EQ(screen->shareViewController()->view()->parentWidget(), bar);
    EXPECT_EQ(screen->shareViewController()->measurementToShare(), screen->measurement());
    EXPECT_EQ(screen->shareViewController()->currentUser(), user);
    // Just before one second, 990 ms, the bar has not moved yet.
    clock.run(990, 30);
    EXPECT_GE(bar->y(), height);
    // 560 more ms, 1.55 seconds in all, let the slide finish: the bar's last row is the view's
    // last row and its bottom constraint is 0.
    clock.run(560, 20);
    EXPECT_EQ(bar->geometry().bottom() + 1, height);
    EXPECT_EQ(screen->shareContainerViewBottomConstraint(), 0);
}

// What the history and the measure screen do: present the screen modally and dismiss it in the
// delegate call, here before the share bar's delayed slide has run.
TEST_F(MeasureDetailViewControllerTest, PresentedAndDismissedByItsPresenter)
{
    class Host : public ViewController, public MeasureDetailViewControllerDelegate {
    public:
        // Dismisses from inside the delegate call, as the screen's real presenters do.
        void measureDetailViewControllerFinishedWithState(MeasureDetailViewController *, int s) override
        {
            states << s;
            dismissViewControllerAnimated(true);
        }
        QList<int> states;
    };
    const Measurement::Ptr m = add(70, 2, 3);
    const struct {
        bool editable;
        int state;
    } cases[] = {{false, MeasureDetailViewController::StateDone}, {true, MeasureDetailViewController::StateSaved}};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.editable);
        auto *host = new Host;
        window = std::make_unique<Window>();
        window->setRootViewController(host);
        window->makeKeyAndVisible();
        auto board = Storyboard::storyboardWithName(MainStoryboard::kName);
        screen = qobject_cast<MeasureDetailViewController *>(
            board->instantiateViewControllerWithIdentifier(MeasureDetailViewController::kStoryboardIdentifier));
        screen->setCurrentUser(user);
        screen->setEditable(c.editable);
        screen->setDelegate(host);
        screen->setMeasurement(m);
        // Presented animated; 400 ms let the presentation finish before the checks.
        host->presentViewController(screen, true);
        clock.run(400, 20);
        ASSERT_EQ(host->presentedViewController(), screen.data());
        EXPECT_TRUE(screen->view()->isVisible());
        // The presented screen fills the window's content view.
        EXPECT_EQ(screen->view()->size(), window->contentView()->size());

        (c.editable ? screen->saveButtonItem() : screen->doneButtonItem())->trigger();
        // Exactly one delegate call, with the state of the item clicked.
        EXPECT_EQ(host->states, QList<int>{c.state});
        // 1.6 seconds cover the dismissal and the moment when the share bar's delayed slide would
        // have run on a screen already dismissed.
        clock.run(1600, 20);
        EXPECT_EQ(host->presentedViewController(), nullptr);
        // The screen may already be destroyed, which nulls the QPointer, or just no longer
        // visible.
        EXPECT_TRUE(screen.isNull() || !screen->view()->isVisible());
        // The window is dropped and the queue drained before the next case builds a new host.
        window.reset();
        drainMainQueue();
    }
}

TEST_F(MeasureDetailViewControllerTest, PicturesOfTheEditableAndReadOnlyScreens)
{
    // With these two and the 66 from "resting", three resting measurements exist, so the read-only
    // picture uses the personal range; the general 71 shows on the zone bar.
    add(62, 2);
    add(58, 2);
    const Measurement::Ptr general = add(71, 1);
    const Measurement::Ptr resting = add(66, 2, 5, QStringLiteral("Right after waking up, before coffee"));
    const struct {
        const char *name;
        Measurement::Ptr measurement;
        bool editable;
        HeartRateGraphViewController::Scale scale;
    } pictures[] = {{"measure_detail_editable", general, true, HeartRateGraphViewController::Scale::ZoneBar},
                    {"measure_detail_readonly", resting, false, HeartRateGraphViewController::Scale::PersonalRange}};
    for (const auto &p : pictures) {
        // The first callback builds a fresh screen for each size, and the second runs on it once
        // it is shown in that window.
        screenPicturesAtBothSizes(
            QString::fromLatin1(p.name),
            [&] {
                auto board = Storyboard::storyboardWithName(MainStoryboard::kName);
                auto *detail = qobject_cast<MeasureDetailViewController *>(
                    board->instantiateViewControllerWithIdentifier(MeasureDetailViewController::kStoryboardIdentifier));
                detail->setCurrentUser(user);
                detail->setEditable(p.editable);
                detail->setMeasurement(p.measurement);
                return detail;
            },
            [&](ViewController *controller, Window &shown) {
                auto *detail = static_cast<MeasureDetailViewController *>(controller);
                // The editable picture chooses the first feeling, id 1, and the first type, code
                // 1, so both rows show a choice.
                if (p.editable) {
                    detail->feelingOptionView()->imageButtons()[0]->click();
                    detail->measurementTypeOptionView()->imageButtons()[0]->click();
                }
                // Two seconds let the count-up and the share bar's slide finish before the
                // geometry is checked.
                clock.run(2000, 50);
                EXPECT_EQ(detail->heartRateGraphViewController()->scale(), p.scale);
                const std::string where = std::string(p.name) + " at " + std::to_string(shown.height());
                // Every row lies above the share bar, the share bar on the screen.
                const QRect bar = detail->shareContainerView()->geometry();
                // The share bar ends on the view's last row, so it is fully on the screen.
                EXPECT_EQ(bar.bottom() + 1, detail->view()->height()) << where;
                for (View *container : {detail->measurementContainer(), detail->feelingContainer(), detail->additionalInfoContainer()}) {
                    // The container's origin is mapped into the root view, and a rectangle of its
                    // size is built there, so containers in different parents can be compared.
                    const QRect inRoot(container->mapTo(detail->view(), QPoint(0, 0)), container->size());
                    EXPECT_LE(inRoot.bottom(), bar.top()) << where;
                    EXPECT_GE(inRoot.top(), detail->measureGraphContainer()->geometry().bottom()) << where;
                }
                // The titles of the type row fit under their buttons.
                for (Label *title : detail->measurementTypeOptionView()->labels())
                    EXPECT_LE(title->geometry().bottom(), detail->measurementTypeOptionView()->height() - 1) << where;
            });
    }
}
