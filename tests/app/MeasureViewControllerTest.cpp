// The measure screen in the application's tab bar, driven through the real sensor (listener, decoder,
// frame analysis) by recorded and generated frames on a fake clock: the whole measurement from the
// finger to the stored, bound record and the result, a finger lift, a time-out that opens the tour,
// late reports that change nothing, the camera running only while the tab is in front and no alert
// or sheet covers it, the card following an account switch, and measuring again after a failed
// invitation login. Saves PNGs of the measuring screen at both phone sizes.
#include "app/measure/MeasureViewController.h"

#include "ReplayCamera.h"
#include "ViewTestSupport.h"
#include "app/MainStoryboard.h"
#include "app/notifications/AppStatistics.h"
#include "app/detail/MeasureDetailViewController.h"
#include "app/history/HeartRateMeasurementCell.h"
#include "app/views/AttributedLabel.h"
#include "app/views/crosspromo/CrosspromoViewController.h"
#include "app/views/tabbar/MainTabBarController.h"
#include "app/views/tour/TourViewController.h"
#include "database/KDDatabaseHeartRateMeasurement.h"
#include "database/KDDatabaseUser.h"
#include "common/KDAlertPresenter.h"
#include "database/store/KDPersistentStore.h"
#include "network/heartrate/KDHeartRateUploadHold.h"
#include "platform/DeviceProfile.h"
#include "platform/MainQueue.h"
#include "platform/NotificationCenter.h"
#include "platform/camera/SyntheticCaptureDevice.h"
#include "platform/UserDefaults.h"
#include "platform/ui/AlertPresenter.h"
#include "platform/ui/Application.h"
#include "platform/ui/FakeAlertPresenter.h"
#include "platform/ui/Label.h"
#include "platform/ui/NavigationController.h"
#include "platform/ui/Storyboard.h"
#include "platform/ui/Window.h"
#include "sensor/KDFHeartrateCameraSensorListener.h"
#include "sensor/KDFInlineWorkQueue.h"
#include "sensor/KDFMeasurementRecordSaver.h"
#include "stylesheet/KDStyleSheet.h"
#include "social/SocialTestSupport.h"
#include "social/invite/KDSInviteFriendsPickerViewController.h"
#include "social/login/KDSLogin.h"
#include "support/Screenshots.h"
#include "support/TestEnvironment.h"

#include <gtest/gtest.h>

#include <QDir>

namespace {
const QString kPlaceFinger = QStringLiteral("Lightly place finger on camera lens and flash");
const QString kInProgress = QStringLiteral("Measurement in progress");
const QString kDetecting = QStringLiteral("Detecting heart rate");

int countOf(const QStringList &events, const QString &name)
{
    return int(events.count(name));
}

// Records the alerts (the rating prompt's) and answers them when told.
class RecordingAlerts : public KDAlertPresenter {
public:
    void showAlert(const QString &title, const QString &, const QStringList &, DismissHandler onDismiss) override
    {
        titles << title;
        m_open = std::move(onDismiss);
    }
    int count() const { return int(titles.size()); }
    void answer(int button)
    {
        if (auto handler = std::exchange(m_open, nullptr))
            handler(button);
    }
    QStringList titles;

private:
    DismissHandler m_open;
};
}

class MeasureViewControllerTest : public ::testing::Test {
protected:
    MeasureViewControllerTest()
    {
        Storyboard::resetRegistry();
        MainStoryboard::registerStoryboard();
        KDStyleSheet::setGlobalStyleSheet(KDStyleSheet::styleSheetWithContentsOfFile(QStringLiteral("heartrate")));
        // A back camera with a torch: the screen shows the texts for a device with a flash.
        CaptureDevice::setProvider([] {
            return std::vector<std::shared_ptr<CaptureDevice>>{
                std::make_shared<SyntheticCaptureDevice>([](int, VideoFrame &) { return false; })};
        });
        const QString path = QDir(environment.dataDirectory()).filePath(KDPersistentStore::kStoreFileName);
        EXPECT_TRUE(KDPersistentStore::open(path, &store).ok());
        KDPersistentStore::setDefaultStore(store);
        user = KDDatabaseUser::defaultUser();
        EXPECT_TRUE(user->saveAndWait().ok());
        MeasureViewController::setSensorListenerFactory([this] {
            KDFHeartRateDecoderEnvironment decoder;
            decoder.operationQueue = std::make_unique<KDFInlineWorkQueue>();
            decoder.postToMainQueue = [](std::function<void()> call) { MainQueue::async(std::move(call)); };
            decoder.monotonicSeconds = [this] { return monotonic; };
            decoder.createMeasurementRecord = KDFMeasurementRecordSaver::recordCreation(store);
            auto source = std::make_unique<ReplayCamera>();
            camera = source.get();
            return std::make_unique<KDFHeartrateCameraSensorListener>(std::move(source), std::move(decoder));
        });
        RecordedEvents::shared().clear();
    }

    ~MeasureViewControllerTest() override
    {
        window.reset();
        drainMainQueue();
        MeasureViewController::setSensorListenerFactory(nullptr);
        KDPersistentStore::setDefaultStore(nullptr);
        CaptureDevice::setProvider(nullptr);
        KDStyleSheet::setGlobalStyleSheet(previousSheet);
        DeviceProfile::setCurrent(savedProfile);
        Storyboard::resetRegistry();
    }

    // The application's window on a phone of `height` points, on the measure tab.
    MeasureViewController *open(int height = 568)
    {
        window.reset();
        DeviceProfile profile = savedProfile;
        profile.screenSizePoints = QSize(320, height);
        DeviceProfile::setCurrent(profile);
        window = std::make_unique<Window>();
        tabs = qobject_cast<MainTabBarController *>(Storyboard::storyboardWithName(MainStoryboard::kName)->instantiateInitialViewController());
        auto *navigation = qobject_cast<NavigationController *>(tabs->viewControllers().at(MainTabBarController::getMeasureViewControllerIndex()));
        screen = qobject_cast<MeasureViewController *>(navigation->viewControllers().value(0));
        screen->setCurrentUser(user);
        window->setRootViewController(tabs);
        window->makeKeyAndVisible();
        settle();
        return screen;
    }

    void settle()
    {
        for (int i = 0; i < 3; ++i)
            animations.advance(0);
    }

    // Hands the frames to the camera at their own pace on the fake clock until `done` holds or the
    // frames run out; answers the index of the next frame.
    size_t play(const std::vector<ReplayFrame> &frames, const std::function<bool()> &done = {}, size_t from = 0)
    {
        size_t i = from;
        for (; i < frames.size(); ++i) {
            if (done && done())
                break;
            const double previous = i > 0 ? frames[i - 1].milliseconds : frames[i].milliseconds;
            animations.advance(qint64(std::llround(frames[i].milliseconds - previous)));
            monotonic = 100.0 + frames[i].milliseconds / 1000.0;
            writer.writeSampledSums(buffer, frames[i].lumaSum, frames[i].chromaSum);
            camera->deliver(buffer, KDFTime::make(std::int64_t(std::llround(frames[i].milliseconds)), 1000));
            drainMainQueue();
        }
        return i;
    }

    // The listener posting `name` with `object`, as a late report would arrive.
    void post(const QString &name, const QVariant &object = QVariant())
    {
        NotificationCenter::defaultCenter().post(name, screen->listener(), object);
    }

    bool midMeasurement() const
    {
        return screen->graphView()->count() == screen->graphView()->capacity() && screen->circularProgressView()->progress() > 0.75f
               && screen->heartRateValueLabel()->text() != QStringLiteral("000");
    }

    TestEnvironment environment;
    AnimationClock animations;
    Application application;
    const DeviceProfile savedProfile = DeviceProfile::current();
    const std::shared_ptr<KDStyleSheet> previousSheet = KDStyleSheet::globalStyleSheet();
    std::shared_ptr<KDPersistentStore> store;
    KDDatabaseUser::Ptr user;
    double monotonic = 100.0;
    ReplayCamera *camera = nullptr;
    KDFMemoryPixelBuffer buffer = FrameGenerator(1).makeBuffer();
    FrameGenerator writer{2};
    std::unique_ptr<Window> window;
    MainTabBarController *tabs = nullptr;
    MeasureViewController *screen = nullptr;
};

TEST_F(MeasureViewControllerTest, AWholeMeasurementFromTheFingerToTheStoredRecord)
{
    const QStringList recordings = bundledRecordings();
    ASSERT_FALSE(recordings.isEmpty());
    QString error;
    const ColourTrace trace = ColourTrace::readCsv(recordings.first(), &error);
    ASSERT_FALSE(trace.samples.empty()) << error.toStdString();
    const std::vector<ReplayFrame> frames = framesFromTrace(trace);

    for (const QSize &size : phoneScreenSizes()) {
        SCOPED_TRACE(size.height());
        RecordedEvents::shared().clear();
        open(size.height());
        // In front of everything: the camera runs, the screen stays lit, the idle look shows.
        EXPECT_TRUE(camera->isRunning());
        EXPECT_TRUE(screen->isMeasuring());
        EXPECT_TRUE(application.isIdleTimerDisabled());
        EXPECT_EQ(RecordedEvents::shared().events(), QStringList{MeasureViewController::kOpenedEvent});
        EXPECT_EQ(screen->infoLabel()->text(), kPlaceFinger);
        EXPECT_EQ(screen->heartRateValueLabel()->text(), QStringLiteral("000"));
        EXPECT_EQ(screen->heartImageView()->image().name(), MeasureViewController::kGreyHeartImageName);
        // Instructions until the user has a measurement.
        EXPECT_EQ(screen->howToMeasureLabel()->isHidden(), !user->heartRateMeasurements().isEmpty());

        // Mid-measurement: the graph full of the pulse, the circle filling, the heart beating with
        // its sound and the rate shown.
        const size_t next = play(frames, [this] { return midMeasurement(); });
        ASSERT_TRUE(midMeasurement());
        EXPECT_TRUE(screen->fingerOn());
        EXPECT_EQ(screen->infoLabel()->text(), kInProgress);
        EXPECT_EQ(screen->heartImageView()->image().name(), MeasureViewController::kHeartImageName);
        EXPECT_GT(screen->beatPlayer()->playCount(), 3);
        EXPECT_TRUE(screen->circularProgressView()->isFilling());
        const int shown = screen->heartRateValueLabel()->text().toInt();
        EXPECT_GE(shown, 40);
        EXPECT_LE(shown, 180);
        savePicture(*window, QStringLiteral("measure_measuring-%1").arg(size.height()));

        // The finish: the circle completes, the record is stored, counted and bound to the user.
        const quint64 completedBefore = AppStatistics::completedMeasurementsCount();
        play(frames, [this] { return !screen->isMeasuring(); }, next);
        ASSERT_FALSE(screen->isMeasuring());
        ASSERT_NE(screen->currentMeasurement(), nullptr);
        EXPECT_FALSE(camera->isRunning());
        EXPECT_EQ(AppStatistics::completedMeasurementsCount(), completedBefore + 1);
        EXPECT_EQ(countOf(RecordedEvents::shared().events(), MeasureViewController::kCompletedEvent), 1);
        EXPECT_FLOAT_EQ(screen->circularProgressView()->quality().value_or(0), 1.0f);
        const QList<KDDatabaseHeartRateMeasurement::Ptr> stored = KDDatabaseHeartRateMeasurement::findAll();
        ASSERT_EQ(stored.size(), size == phoneScreenSizes().first() ? 1 : 2);
        const auto record = screen->currentMeasurement();
        EXPECT_NEAR(record->heartRateValue().value_or(0), shown, 15);
        // Bound and written: a store of its own on the file finds the record among the user's.
        std::shared_ptr<KDPersistentStore> reopened;
        ASSERT_TRUE(KDPersistentStore::open(store->filePath(), &reopened).ok());
        KDPersistentStore::setDefaultStore(reopened);
        const KDDatabaseUser::Ptr owner = KDDatabaseUser::defaultUser();
        ASSERT_NE(owner, nullptr);
        EXPECT_EQ(owner->objectId(), user->objectId());
        EXPECT_EQ(owner->heartRateMeasurements().size(), stored.size());
        KDPersistentStore::setDefaultStore(store);

        // Reports that arrive after the finish change nothing.
        post(KDFHeartrateCameraSensorListenerDidUpdateFingerPosition, false);
        post(KDFHeartrateCameraSensorListenerDidFailMeasurement);
        drainMainQueue();
        EXPECT_FALSE(screen->circularProgressView()->isCancelling());
        EXPECT_EQ(countOf(RecordedEvents::shared().events(), MeasureViewController::kCompletedEvent), 1);
        ASSERT_TRUE(animations.runUntil([this] { return screen->circularProgressView()->progress() >= 1.0f; }, 20000, 33));
    }
}

TEST_F(MeasureViewControllerTest, LiftingTheFingerEmptiesTheCircleOnceAndRepeatsChangeNothing)
{
    open();
    const std::vector<ReplayFrame> frames = framesFromSegments({openLens(1.0), fingertip(4.0), openLens(2.0)});
    const size_t lifted = play(frames, [this] { return screen->fingerOn() && screen->graphView()->count() > 60; });
    ASSERT_TRUE(screen->fingerOn());
    EXPECT_EQ(screen->infoLabel()->text().isEmpty(), false);
    EXPECT_NE(screen->infoLabel()->text(), kPlaceFinger);
    EXPECT_TRUE(screen->infoLabel()->text() == kDetecting || screen->infoLabel()->text() == kInProgress);

    // The finger leaves for the rest of the stream: every open frame reports it.
    size_t at = play(frames, [this] { return !screen->fingerOn(); }, lifted);
    ASSERT_FALSE(screen->fingerOn());
    EXPECT_EQ(screen->infoLabel()->text(), kPlaceFinger);
    EXPECT_EQ(screen->graphView()->count(), 0);
    EXPECT_EQ(screen->heartRateValueLabel()->text(), QStringLiteral("000"));
    EXPECT_EQ(screen->heartImageView()->image().name(), MeasureViewController::kGreyHeartImageName);
    ASSERT_TRUE(screen->circularProgressView()->isCancelling());
    EXPECT_DOUBLE_EQ(screen->circularProgressView()->cancelAnimationDuration().value_or(0), CircularProgressView::kCancelDuration);

    // More frames without a finger: the empting runs on undisturbed and ends in 0.4 s.
    const qint64 started = animations.now();
    play(frames, [&] { return animations.now() - started >= 500; }, at);
    EXPECT_FALSE(screen->circularProgressView()->isCancelling());
    EXPECT_FLOAT_EQ(screen->circularProgressView()->progress(), 0.0f);
    EXPECT_DOUBLE_EQ(screen->heartImageView()->alpha(), MeasureViewController::kFingerOffHeartAlpha);
    EXPECT_TRUE(screen->isMeasuring());
    EXPECT_TRUE(camera->isRunning());
}

TEST_F(MeasureViewControllerTest, ATimeOutOpensTheTourOnceAndItsCloseMeasuresAgain)
{
    open();
    // A fingertip without any pulse, for longer than the time-out.
    FrameGenerator::Segment still = fingertip(33.0);
    still.amplitude = 0.0;
    still.noise = 0.0;
    const std::vector<ReplayFrame> frames = framesFromSegments({openLens(0.5), still});
    play(frames, [this] { return !screen->isMeasuring(); });
    ASSERT_FALSE(screen->isMeasuring());
    EXPECT_EQ(screen->currentMeasurement(), nullptr);
    EXPECT_FALSE(camera->isRunning());
    EXPECT_TRUE(screen->circularProgressView()->isCancelling());
    EXPECT_EQ(countOf(RecordedEvents::shared().events(), MeasureViewController::kCompletedEvent), 1);
    settle();
    animations.run(600);
    auto *tour = qobject_cast<TourViewController *>(tabs->presentedViewController());
    ASSERT_NE(tour, nullptr);
    EXPECT_TRUE(tour->shouldShowFirstPageOnly());
    // Covered by the tour: the camera and the lit screen are off.
    EXPECT_FALSE(application.isIdleTimerDisabled());

    // A second failure report of the same measurement neither logs nor opens the tour again.
    post(KDFHeartrateCameraSensorListenerDidFailMeasurement);
    drainMainQueue();
    EXPECT_EQ(countOf(RecordedEvents::shared().events(), MeasureViewController::kCompletedEvent), 1);
    EXPECT_EQ(tabs->presentedViewController(), tour);
    EXPECT_FALSE(environment.logContains(QStringLiteral("already presenting")));

    // Closing the tour brings the screen back, measuring.
    screen->tourCloseButtonPressed(*tour);
    animations.run(600);
    EXPECT_EQ(tabs->presentedViewController(), nullptr);
    EXPECT_TRUE(screen->isMeasuring());
    EXPECT_TRUE(camera->isRunning());
    EXPECT_TRUE(application.isIdleTimerDisabled());
    EXPECT_EQ(screen->infoLabel()->text(), kPlaceFinger);
}

TEST_F(MeasureViewControllerTest, TheCameraRunsOnlyWhileTheTabIsSelectedAndTopMost)
{
    open();
    ASSERT_TRUE(camera->isRunning());

    struct Step {
        const char *what;
        std::function<void()> act;
        bool running;
    };
    ViewController *cover = nullptr;
    const std::vector<Step> steps = {
        {"another tab", [&] { tabs->setSelectedIndex(MainTabBarController::getHistoryViewControllerIndex()); }, false},
        {"back to the measure tab", [&] { tabs->setSelectedIndex(MainTabBarController::getMeasureViewControllerIndex()); }, true},
        {"a screen presented over the tab bar",
         [&] {
             cover = new ViewController();
             tabs->presentViewController(cover, true);
         },
         false},
        {"the screen dismissed", [&] { tabs->dismissViewControllerAnimated(true); }, true},
        {"the settings tab", [&] { tabs->setSelectedIndex(MainTabBarController::getSettingsViewControllerIndex()); }, false},
    };
    for (const Step &step : steps) {
        SCOPED_TRACE(step.what);
        step.act();
        animations.run(600);
        EXPECT_EQ(camera->isRunning(), step.running);
        EXPECT_EQ(screen->isMeasuring(), step.running);
        EXPECT_EQ(application.isIdleTimerDisabled(), step.running);
    }
    // Each start logs the opening: the first appearance, the return to the tab and the dismissal.
    EXPECT_EQ(countOf(RecordedEvents::shared().events(), MeasureViewController::kOpenedEvent), 3);
}

TEST_F(MeasureViewControllerTest, NothingIsMeasuredWhileAnAlertOrASheetCoversTheTab)
{
    auto sheets = std::make_shared<FakeAlertPresenter>();
    const std::shared_ptr<AlertPresenter> previous = AlertPresenter::setShared(sheets);
    const std::vector<ReplayFrame> frames = generatedFrames();
    const auto showSheet = [this] {
        AlertPresenter::present(Alert::actionSheet(QStringLiteral("1 heart rate measurements are currently not bound to any user."),
                                                   QStringLiteral("Ignore"), QStringLiteral("Take ownership")),
                                tabs->view());
    };
    struct Case {
        const char *name;
        std::function<void()> cover;
    };
    const Case cases[] = {
        {"a sheet opens over the measuring tab", showSheet},
        {"the tab comes into view under a sheet",
         [&] {
             tabs->setSelectedIndex(MainTabBarController::getHistoryViewControllerIndex());
             animations.run(600);
             showSheet();
             tabs->setSelectedIndex(MainTabBarController::getMeasureViewControllerIndex());
         }},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        open();
        ASSERT_TRUE(camera->isRunning());
        c.cover();
        animations.run(600);
        EXPECT_FALSE(camera->isRunning());
        EXPECT_FALSE(screen->isMeasuring());
        EXPECT_FALSE(application.isIdleTimerDisabled());
        // A whole measurement's frames pass behind the sheet: nothing is measured, stored or shown.
        play(frames);
        EXPECT_EQ(screen->currentMeasurement(), nullptr);
        EXPECT_TRUE(KDDatabaseHeartRateMeasurement::findAll().isEmpty());
        EXPECT_EQ(tabs->presentedViewController(), nullptr);

        // The sheet answered: the tab measures again, from the idle look.
        ASSERT_TRUE(sheets->pressButtonWithTitle(QStringLiteral("Ignore")));
        EXPECT_TRUE(camera->isRunning());
        EXPECT_TRUE(screen->isMeasuring());
        EXPECT_TRUE(application.isIdleTimerDisabled());
        EXPECT_EQ(screen->infoLabel()->text(), kPlaceFinger);
    }
    // And what it measures now is a measurement.
    play(frames, [this] { return !screen->isMeasuring(); });
    EXPECT_NE(screen->currentMeasurement(), nullptr);
    AlertPresenter::setShared(previous);
}

TEST_F(MeasureViewControllerTest, TheCardShowsTheNewUsersNewestMeasurementAtOnce)
{
    const auto measured = [](const KDDatabaseUser::Ptr &owner, int bpm) {
        const KDDatabaseHeartRateMeasurement::Ptr m = KDDatabaseHeartRateMeasurement::createEntity();
        m->setHeartRateValue(bpm);
        m->setDate(QDateTime(QDate(2013, 5, 3), QTime(8, 5)));
        owner->addHeartRateMeasurement(m);
        EXPECT_TRUE(m->saveAndWait().ok());
    };
    measured(user, 64);
    const KDDatabaseUser::Ptr other = KDDatabaseUser::createEntity();
    other->setGlobalId(77);
    measured(other, 91);
    const KDDatabaseUser::Ptr newcomer = KDDatabaseUser::createEntity();
    newcomer->setGlobalId(78);
    ASSERT_TRUE(newcomer->saveAndWait().ok());

    open();
    ASSERT_NE(screen->lastMeasurementCell(), nullptr);
    EXPECT_EQ(screen->lastMeasurementCell()->heartRateLabel()->text(), QStringLiteral("064"));
    // Another account logs in while the tab is in front: its own measurement, not the one before.
    screen->setCurrentUser(other);
    ASSERT_NE(screen->lastMeasurementCell(), nullptr);
    EXPECT_EQ(screen->lastMeasurementCell()->heartRateLabel()->text(), QStringLiteral("091"));
    EXPECT_TRUE(screen->lastMeasurementCell()->isVisibleTo(window.get()));
    // An account without measurements: no card, the instructions instead.
    screen->setCurrentUser(newcomer);
    EXPECT_EQ(screen->lastMeasurementCell(), nullptr);
    EXPECT_TRUE(screen->lastMeasurementCellContainer()->isHidden());
    EXPECT_TRUE(screen->lastMeasurementCellHeadline()->isHidden());
    EXPECT_FALSE(screen->howToMeasureLabel()->isHidden());
}

// ---- The result screen and what follows it --------------------------------------------------

class MeasureFlowTest : public MeasureViewControllerTest {
protected:
    MeasureFlowTest() { m_previousAlerts = KDAlertPresenter::setShared(alerts); }
    ~MeasureFlowTest() override { KDAlertPresenter::setShared(m_previousAlerts); }

    // A measurement of `bpm` as the decoder finishes it: the record saved, the finish reported; the
    // circle completes and the result screen opens.
    MeasureDetailViewController *finishMeasurement(int bpm = 64)
    {
        const KDFFinishedMeasurement finished{bpm, 14.0, double(QDateTime::currentSecsSinceEpoch())};
        const KDFMeasurementRecordSaver::Outcome saved = KDFMeasurementRecordSaver::save(finished, store);
        EXPECT_NE(saved.record, nullptr);
        post(KDFHeartrateCameraSensorListenerDidFinishMeasurement, QVariant::fromValue(saved.record));
        animations.runUntil([this] { return qobject_cast<MeasureDetailViewController *>(tabs->presentedViewController()) != nullptr; },
                            20000, 33);
        animations.run(600);
        return qobject_cast<MeasureDetailViewController *>(tabs->presentedViewController());
    }

    // The result screen closed with Save (or Discard) and the dismissal run to its end.
    void close(MeasureDetailViewController *detail, bool save)
    {
        ASSERT_NE(detail, nullptr);
        if (save)
            detail->onSaveClicked(detail->saveButtonItem());
        else
            detail->onDiscardClicked(detail->discardButtonItem());
        animations.run(800);
    }

    std::shared_ptr<RecordingAlerts> alerts = std::make_shared<RecordingAlerts>();

private:
    std::shared_ptr<KDAlertPresenter> m_previousAlerts;
};

TEST_F(MeasureFlowTest, TheResultScreenShowsTheBoundRecordAndTheCardFollowsOnTheNextAppearance)
{
    open();
    EXPECT_EQ(screen->lastMeasurementCell(), nullptr);
    MeasureDetailViewController *detail = finishMeasurement(64);
    ASSERT_NE(detail, nullptr);
    EXPECT_EQ(screen->measureDetailViewController(), detail);
    EXPECT_EQ(detail->measurement()->objectId(), screen->currentMeasurement()->objectId());
    EXPECT_EQ(detail->currentUser(), user);
    EXPECT_TRUE(detail->isEditable());
    EXPECT_EQ(detail->delegate(), screen);
    // Covered by the result screen: the camera is off.
    EXPECT_FALSE(camera->isRunning());
    EXPECT_FALSE(application.isIdleTimerDisabled());
    // A discard: the record goes, the screen measures again at once and shows no card.
    close(detail, false);
    EXPECT_EQ(tabs->presentedViewController(), nullptr);
    EXPECT_EQ(tabs->selectedIndex(), MainTabBarController::getMeasureViewControllerIndex());
    EXPECT_TRUE(camera->isRunning());
    EXPECT_TRUE(user->heartRateMeasurements().isEmpty());
    EXPECT_FALSE(screen->howToMeasureLabel()->isHidden());
    EXPECT_EQ(AppStatistics::uploadCount(), 0u);

    // A save: counted, the sensor stays off, the history tab follows; back on the measure tab the
    // card shows the measurement and the sensor runs again.
    close(finishMeasurement(71), true);
    EXPECT_EQ(AppStatistics::uploadCount(), 1u);
    EXPECT_EQ(tabs->selectedIndex(), MainTabBarController::getHistoryViewControllerIndex());
    EXPECT_FALSE(camera->isRunning());
    tabs->setSelectedIndex(MainTabBarController::getMeasureViewControllerIndex());
    animations.run(600);
    EXPECT_TRUE(camera->isRunning());
    ASSERT_NE(screen->lastMeasurementCell(), nullptr);
    EXPECT_EQ(screen->lastMeasurementCell()->heartRateLabel()->text(), QStringLiteral("071"));
    EXPECT_FALSE(screen->lastMeasurementCellHeadline()->isHidden());
    EXPECT_TRUE(screen->howToMeasureLabel()->isHidden());
    screenshot(*window, QStringLiteral("measure_with_card_568"));

    // The result screen over the tab bar, settled (the figure counted up, the share bar in), at both sizes.
    for (const QSize &size : phoneScreenSizes()) {
        open(size.height());
        MeasureDetailViewController *result = finishMeasurement(71);
        animations.run(3000);
        savePicture(*window, QStringLiteral("measure_result-%1").arg(size.height()));
        close(result, false);
    }
}

TEST_F(MeasureFlowTest, TheSequenceAfterTheResultFollowsTheSaveCount)
{
    enum class Next { CrossPromotion, History, Stay };
    struct Case {
        quint64 savesBefore;
        bool save;
        bool crossPromoAllowed;
        Next next;
    };
    const Case cases[] = {
        {2, true, true, Next::CrossPromotion},  // the 3rd save
        {3, true, true, Next::History},         // the 4th
        {7, true, true, Next::CrossPromotion},  // the 8th
        {12, true, true, Next::CrossPromotion}, // the 13th
        {13, true, true, Next::History},
        {2, true, false, Next::History},        // the server's setting says no
        {3, false, true, Next::Stay},           // a discard never
        {0, true, true, Next::History},         // the first save of a user outside the social network
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(testing::Message() << c.savesBefore << (c.save ? " save" : " discard") << " allowed " << c.crossPromoAllowed);
        environment.defaults().setValue(AppStatistics::kAppUploadCounterKey, c.savesBefore);
        environment.defaults().setValue(QStringLiteral("enableCrossPromoScreen"), c.crossPromoAllowed);
        RecordedEvents::shared().clear();
        open();
        close(finishMeasurement(), c.save);
        EXPECT_EQ(AppStatistics::uploadCount(), c.savesBefore + (c.save ? 1 : 0));
        auto *crosspromo = qobject_cast<CrosspromoViewController *>(tabs->presentedViewController());
        EXPECT_EQ(crosspromo != nullptr, c.next == Next::CrossPromotion);
        EXPECT_EQ(tabs->selectedIndex(), c.next == Next::History ? MainTabBarController::getHistoryViewControllerIndex()
                                                                 : MainTabBarController::getMeasureViewControllerIndex());
        if (crosspromo) {
            EXPECT_TRUE(crosspromo->afterSession());
            screen->crosspromoViewControllerClosed(*crosspromo);
            animations.run(600);
            EXPECT_EQ(tabs->presentedViewController(), nullptr);
            EXPECT_EQ(tabs->selectedIndex(), MainTabBarController::getHistoryViewControllerIndex());
            EXPECT_EQ(countOf(RecordedEvents::shared().events(), MeasureViewController::kCrossPromoClosedEvent), 1);
        }
        // Measuring again only after a discard (the sensor stays off after a save until the tab is shown again).
        EXPECT_EQ(camera->isRunning(), !c.save);
    }
}

TEST_F(MeasureFlowTest, TheRatingPromptComesAtTheSecondSaveAndAfterADeclineEveryTwelfth)
{
    // Without the cross-promotion screen every save ends with the prompt's event.
    environment.defaults().setValue(QStringLiteral("enableCrossPromoScreen"), false);
    open();
    QList<int> shownAt;
    for (int save = 1; save <= 25; ++save) {
        const int before = alerts->count();
        tabs->setSelectedIndex(MainTabBarController::getMeasureViewControllerIndex());
        animations.run(300);
        close(finishMeasurement(), true);
        ASSERT_EQ(tabs->selectedIndex(), MainTabBarController::getHistoryViewControllerIndex()) << save;
        if (alerts->count() > before) {
            shownAt << save;
            EXPECT_EQ(alerts->titles.last(),
                      QStringLiteral("Rate ") + Bundle::main().objectForInfoDictionaryKey(QStringLiteral("CFBundleDisplayName")).toString());
            alerts->answer(0); // "No, Thanks"
        }
    }
    EXPECT_EQ(shownAt, (QList<int>{2, 13, 25}));
}

TEST_F(MeasureFlowTest, AfterTheFirstSaveASocialNetworkUserIsInvitedInsteadOfTheHistory)
{
    SocialNetworkServer network;
    network.install();
    KDSLogin::setDefaultOptions({{KDSLoginOptionFacebookAppIdKey, SocialNetworkServer::kAppId},
                                 {KDSLoginOptionFacebookPermissionsKey, QStringList{QStringLiteral("email")}},
                                 {KDSLoginOptionFacebookAudienceKey, KDSLoginOptionFacebookAudienceOnlyMe}},
                                KDSSocialCommunityTypeFacebook);
    auto prompter = std::make_shared<ScriptedPrompter>();
    const std::shared_ptr<SocialAccessPrompter> previousPrompter = SocialAccessPrompter::setShared(prompter);
    network.addFacebookToken(QStringLiteral("ann-token"));
    SocialAccountStore::create()->addAccount(SocialAccountType::Facebook, QStringLiteral("ann"), {QStringLiteral("ann-token"), QString()});
    user->setFacebookAccessToken(QStringLiteral("ann-token"));
    ASSERT_TRUE(user->saveAndWait().ok());

    open();
    close(finishMeasurement(), true);
    ASSERT_TRUE(waitUntil([&] {
        animations.advance(16);
        return qobject_cast<KDSInviteFriendsPickerViewController *>(tabs->presentedViewController()) != nullptr;
    }));
    auto *picker = qobject_cast<KDSInviteFriendsPickerViewController *>(tabs->presentedViewController());
    EXPECT_EQ(picker->title(), QStringLiteral("Invite friends"));
    // Neither the rating prompt's event nor the history tab.
    EXPECT_EQ(tabs->selectedIndex(), MainTabBarController::getMeasureViewControllerIndex());
    EXPECT_EQ(alerts->count(), 0);
    window.reset();
    drainMainQueue();
    SocialAccessPrompter::setShared(previousPrompter);
}

TEST_F(MeasureFlowTest, TheResultScreensMeasurementIsLeftOutOfUploadsUntilTheScreenEnds)
{
    open();
    for (const bool save : {true, false}) {
        SCOPED_TRACE(save ? "saved" : "discarded");
        tabs->setSelectedIndex(MainTabBarController::getMeasureViewControllerIndex());
        animations.run(600);
        MeasureDetailViewController *detail = finishMeasurement(70);
        ASSERT_NE(detail, nullptr);
        const QString id = screen->currentMeasurement()->objectId();
        // Bound to the user, and held back while its type, feeling and note are being chosen.
        EXPECT_TRUE(KDHeartRateUploadHold::isHeld(id));
        close(detail, save);
        EXPECT_FALSE(KDHeartRateUploadHold::isHeld(id));
    }
}

TEST_F(MeasureFlowTest, AFailedInvitationLoginMeasuresAgainOnceNothingCoversTheTab)
{
    auto shownAlerts = std::make_shared<FakeAlertPresenter>();
    const std::shared_ptr<AlertPresenter> previousAlerts = AlertPresenter::setShared(shownAlerts);
    auto prompter = std::make_shared<ScriptedPrompter>();
    const std::shared_ptr<SocialAccessPrompter> previousPrompter = SocialAccessPrompter::setShared(prompter);
    user->setFacebookAccessToken(QStringLiteral("ann-token"));
    ASSERT_TRUE(user->saveAndWait().ok());
    struct Case {
        const char *name;
        bool withAccount;
        bool granted;
        bool withAppId;
        QString alertTitle; // empty: the login fails without an alert
    };
    const Case cases[] = {
        {"no account on the desktop", false, true, true, QStringLiteral("No Facebook Account")},
        {"access refused", true, false, true, QStringLiteral("Access denied")},
        {"no application id", true, true, false, QString()},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        environment.defaults().setValue(AppStatistics::kAppUploadCounterKey, 0);
        QVariantMap options{{KDSLoginOptionFacebookPermissionsKey, QStringList{QStringLiteral("email")}},
                            {KDSLoginOptionFacebookAudienceKey, KDSLoginOptionFacebookAudienceOnlyMe}};
        if (c.withAppId)
            options.insert(KDSLoginOptionFacebookAppIdKey, QStringLiteral("862140937518264"));
        KDSLogin::setDefaultOptions(options, KDSSocialCommunityTypeFacebook);
        const std::shared_ptr<SocialAccountStore> accounts = SocialAccountStore::create();
        for (const SocialAccount &account : accounts->accountsWithAccountType(SocialAccountType::Facebook))
            accounts->removeAccount(account);
        if (c.withAccount)
            accounts->addAccount(SocialAccountType::Facebook, QStringLiteral("ann"), {QStringLiteral("ann-token"), QString()});
        prompter->grants = c.granted;

        open();
        close(finishMeasurement(), true);
        // The first save of a social network's user: the invitation's login, not the history tab.
        EXPECT_EQ(tabs->selectedIndex(), MainTabBarController::getMeasureViewControllerIndex());
        if (!c.alertTitle.isEmpty()) {
            ASSERT_TRUE(waitUntil([&] {
                animations.advance(16);
                return shownAlerts->openCount() == 1;
            }));
            EXPECT_EQ(shownAlerts->lastOpenAlert()->title, c.alertTitle);
            animations.run(300);
            EXPECT_FALSE(camera->isRunning()) << "not behind the login's alert";
            ASSERT_TRUE(shownAlerts->pressButton(0));
        }
        EXPECT_TRUE(waitUntil([&] {
            animations.advance(16);
            return camera->isRunning();
        })) << "measuring again";
        EXPECT_TRUE(screen->isMeasuring());
        EXPECT_EQ(tabs->presentedViewController(), nullptr);
    }
    window.reset();
    drainMainQueue();
    SocialAccessPrompter::setShared(previousPrompter);
    AlertPresenter::setShared(previousAlerts);
}
