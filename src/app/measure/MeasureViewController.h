#pragma once
// The measure screen, the centre tab: the user lays a fingertip on the camera and watches the pulse
// graph scroll, the progress circle fill, the heart beat with its sound and the rate appear; a
// finished measurement opens the result screen, and when that closes the after-measurement sequence
// runs (the cross-promotion screen now and then, the friend invitation for a new user of the social
// network, otherwise the rating prompt and the history tab). A measurement that times out opens the
// first page of the tour as help.
//
// The sensor runs exactly while the screen is in front: it starts when the screen has appeared and
// the tab bar itself is the top-most screen (nothing presented over it), and stops when the screen
// disappears (another tab, a presented screen). An alert or an action sheet covers the tab too: the
// sensor stops when one opens and starts again once the last is answered, and a start asked for
// while one is open waits for that (the idle look shows behind the alert meanwhile). After a saved result the sensor stays off until the screen comes
// into view again later, or until the friend invitation's login has failed while the tab is in
// front; after a discarded one it starts again at once. While it runs the idle timer is off, which
// holds the desktop's screen saver off.
//
// Sensor reports are handled only while a measurement runs: after its finish or failure nothing
// more is taken until the next start (the circle is neither held at 98 % nor emptied by a late
// report, and a second failure neither logs nor opens the tour again). A finger lift empties the
// circle, clears the graph and shows 000 once; further frames without a finger change nothing.
// The finished record is bound to the current user and written to the store before the result
// screen reads it; from then until the result screen has ended, the synchronisation leaves it out
// of its uploads (its type, feeling and note go up with it, a discarded one never goes up).
//
// Main thread only. The screen owns its views, the sensor listener (made once, when the view loads),
// the beat sound and the rating prompt; it holds the current user and the last measurement. Delayed
// animations, sensor observers and the social login's answer are bound to the screen's lifetime.
#include "app/detail/MeasureDetailViewController.h"
#include "app/history/HeartRateMeasurementCell.h"
#include "app/measure/PulsingHeartView.h"
#include "app/views/AttributedLabel.h"
#include "app/views/crosspromo/CrosspromoViewControllerDelegate.h"
#include "app/views/measure/CircularProgressView.h"
#include "app/views/measure/KDLiveGraphView.h"
#include "app/views/tour/TourViewControllerDelegate.h"
#include "database/KDDatabaseHeartRateMeasurement.h"
#include "database/KDDatabaseUser.h"
#include "network/heartrate/KDHeartRateUploadHold.h"
#include "platform/LifetimeGuard.h"
#include "platform/NotificationCenter.h"
#include "platform/ui/Label.h"
#include "platform/ui/SoundEffect.h"
#include "platform/ui/View.h"
#include "platform/ui/ViewController.h"

#include <QPointer>
#include <QString>

#include <functional>
#include <memory>
#include <optional>
#include <vector>

class KDFHeartrateCameraSensorListener;
class KDKudomat;
class Storyboard;

class MeasureViewController : public ViewController,
                              public TourViewControllerDelegate,
                              public CrosspromoViewControllerDelegate,
                              public MeasureDetailViewControllerDelegate {
    Q_OBJECT
public:
    static const QString kStoryboardIdentifier;               // "MeasureViewController"
    static const QString kMeasureDetailViewSegue;             // "MeasureDetailViewSegue"
    static const QString kTourViewControllerSegue;            // "TourViewControllerSegue"
    static const QString kMeasureCrosspromoViewControllerSegue; // "MeasureCrosspromoViewControllerSegue"
    static const QString kRateIdentifier;                     // "rate-app-after-measurement"
    static const QString kOpenedEvent;                        // "Measure.Opened"
    static const QString kCompletedEvent;                     // "MeasureCompleted"
    static const QString kCrossPromoClosedEvent;              // "CrossPromo.AfterSession.Closed"
    static const QString kHeartImageName;                     // "heart_big.png"
    static const QString kGreyHeartImageName;                 // "heart_big_grey.png"
    static const QString kLogoImageName;                      // "logo_navbar.png"
    static const QString kBeatSoundName;                      // "beat" (a WAV of the bundle's "sounds")
    static constexpr int kGraphCapacity = 125;
    static constexpr float kGraphLineWidth = 1.5f;
    static constexpr qreal kFigureFontSize = 50;
    static constexpr double kHeartFadeDuration = 0.25;
    static constexpr qreal kFingerOffHeartAlpha = 0.5;
    static constexpr double kFigureFadeDuration = 0.25;
    // The beat: the heart swells, shrinks a little below its size and settles.
    static constexpr qreal kBeatScales[3] = {1.25, 0.9, 1.0};
    static constexpr double kBeatDurations[3] = {0.25, 0.15, 0.1};

    // The scene and the screen's segues (result, tour and cross-promotion screens, modal) in the
    // application's storyboard, whose other scenes they lead to.
    static void registerScenes(Storyboard &storyboard);

    // What makes the screen's sensor listener (tests); null: the camera layer's back camera, with
    // finished measurements saved in the default store.
    using SensorListenerFactory = std::function<std::unique_ptr<KDFHeartrateCameraSensorListener>()>;
    static void setSensorListenerFactory(SensorListenerFactory factory);

    explicit MeasureViewController(QObject *parent = nullptr);
    ~MeasureViewController() override;

    KDDatabaseUser::Ptr currentUser() const { return m_currentUser; }
    // Also handed to the open result screen; the card shows the user's newest measurement at once.
    void setCurrentUser(const KDDatabaseUser::Ptr &user);
    // The record of the last finished measurement.
    KDDatabaseHeartRateMeasurement::Ptr currentMeasurement() const { return m_currentMeasurement; }

    // Start and stop the sensor (the application's life cycle calls them too). A start shows the
    // idle look and takes reports again (behind an open alert it waits until the alert is answered);
    // a stop keeps what the screen shows.
    void startHeartrateDetection();
    void stopHeartrateDetection();
    // Between a start and the next stop, finish or failure.
    bool isMeasuring() const { return m_measuring; }

    // ---- What the presented screens tell ----
    // The result screen ended (0 saved, 1 discarded): it is dismissed, then the after-measurement
    // sequence runs.
    void measureDetailViewControllerFinishedWithState(MeasureDetailViewController *controller, int state) override;
    void tourCloseButtonPressed(TourViewController &tour) override;
    void crosspromoViewControllerClosed(CrosspromoViewController &controller) override;

    // Logs in to the social network and offers the friend invitation with the sharing texts. No
    // control of the screen calls it.
    void dummyButton();

    // ---- State ----
    KDFHeartrateCameraSensorListener *listener() const { return m_listener.get(); }
    KDKudomat *kudomat() const { return m_kudomat.get(); }
    SoundEffect *beatPlayer() const { return m_beatPlayer; }
    QString placeFingerText() const { return m_placeFingerText; }
    bool afterMeasurementDetail() const { return m_afterMeasurementDetail; }
    bool disableLightAfterMeasurement() const { return m_disableLightAfterMeasurement; }
    // Whether the screen shows the finger on the lens (the last finger report of this measurement).
    bool fingerOn() const { return m_fingerOn; }

    // ---- Views ----
    Label *infoLabel() const { return m_infoLabel; }
    AttributedLabel *heartRateValueLabel() const { return m_heartRateValueLabel; }
    Label *bpmLabel() const { return m_bpmLabel; }
    Label *howToMeasureLabel() const { return m_howToMeasureLabel; }
    PulsingHeartView *heartImageView() const { return m_heartImageView; }
    KDLiveGraphView *graphView() const { return m_graphView; }
    CircularProgressView *circularProgressView() const { return m_circularProgressView; }
    View *lastMeasurementCellContainer() const { return m_lastMeasurementCellContainer; }
    Label *lastMeasurementCellHeadline() const { return m_lastMeasurementCellHeadline; }
    // The newest measurement's card (none before the user's first measurement).
    HeartRateMeasurementCell *lastMeasurementCell() const { return m_lastMeasurementCell; }
    // The open result screen.
    MeasureDetailViewController *measureDetailViewController() const { return m_measureDetailViewController; }

    // ---- Layout constants (points), set for the screen's height when the view loads ----
    int liveGraphViewToCircleConstraint() const { return m_liveGraphViewToCircle; }
    int circularViewTopSpaceConstraint() const { return m_circularViewTopSpace; }
    int lastMeasurementCellContainerToBottomConstraint() const { return m_lastMeasurementCellContainerToBottom; }
    int lastMeasurementHeadlineToBottomConstraint() const { return m_lastMeasurementHeadlineToBottom; }

protected:
    void viewDidLoad() override;
    void viewWillAppear(bool animated) override;
    void viewDidAppear(bool animated) override;
    void viewWillDisappear(bool animated) override;
    void viewDidLayoutSubviews() override;
    void prepareForSegue(StoryboardSegue &segue, QObject *sender) override;

private:
    void setupRatingPrompt();
    void setupViews();
    void applyStyle();
    void localizeUI();
    void layoutViews();
    void registerObservers();
    void showNewestMeasurement();
    void setIdleTimerDisabled(bool disabled);
    // Appeared, with the tab bar top-most (no screen presented over it).
    bool isInFront() const;
    void openAlertsChanged();
    void showStyledFigure(int value);
    void showIdleLook();
    void fadeHeartTo(const QString &imageName, qreal alpha);
    void beatHeart(int step);

    // Sensor reports.
    void didUpdateSignal(const Notification &notification);
    void didDetectHeartBeat();
    void didUpdateHeartRate(const Notification &notification);
    void didUpdateFingerPosition(const Notification &notification);
    void didUpdateQuality(const Notification &notification);
    void didFinishMeasurement(const Notification &notification);
    void didFailMeasurement();
    void didSaveMeasurement();

    // After the result screen: the branch for state 0 (saved) or 1 (discarded).
    void runAfterMeasurementSequence(int state);
    void offerFriendInvitation(const QString &title, const QString &message);

    KDDatabaseUser::Ptr m_currentUser;
    KDDatabaseHeartRateMeasurement::Ptr m_currentMeasurement;
    KDHeartRateUploadHold m_uploadHold; // the current measurement's, while its result screen is due or open
    std::unique_ptr<KDFHeartrateCameraSensorListener> m_listener;
    QPointer<SoundEffect> m_beatPlayer;
    std::unique_ptr<KDKudomat> m_kudomat;
    QString m_placeFingerText;
    bool m_afterMeasurementDetail = false;
    bool m_disableLightAfterMeasurement = false;
    bool m_measuring = false;
    // A start waits for the alert that covers the tab to be answered.
    bool m_startWhenUncovered = false;
    // Set by a finish or failure (and before the first start): reports are not taken until the next start.
    bool m_reportsEnded = true;
    bool m_fingerOn = false;
    // Whether this screen holds the idle timer off (from a start until the screen disappears).
    bool m_idleTimerDisabled = false;
    std::vector<ObserverTokenPtr> m_observers;

    int m_liveGraphViewToCircle = 40;
    int m_circularViewTopSpace = 20;
    int m_lastMeasurementCellContainerToBottom = -10;
    int m_lastMeasurementHeadlineToBottom = 73;

    QPointer<Label> m_infoLabel;
    QPointer<AttributedLabel> m_heartRateValueLabel;
    QPointer<Label> m_bpmLabel;
    QPointer<Label> m_howToMeasureLabel;
    QPointer<PulsingHeartView> m_heartImageView;
    QPointer<KDLiveGraphView> m_graphView;
    QPointer<View> m_circleTrack;
    QPointer<CircularProgressView> m_circularProgressView;
    QPointer<View> m_circleFace;
    QPointer<View> m_lastMeasurementCellContainer;
    QPointer<Label> m_lastMeasurementCellHeadline;
    QPointer<HeartRateMeasurementCell> m_lastMeasurementCell;
    QPointer<MeasureDetailViewController> m_measureDetailViewController;
    // Observes saves of the result screen (here or in the history) for as long as the screen lives.
    ObserverTokenPtr m_saveObserver;
    ObserverTokenPtr m_alertObserver;

    // Last: invalidated first, so no social answer reaches a screen that is going away.
    LifetimeGuard m_lifetime;
};
