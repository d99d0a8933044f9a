/*
 * Runs the measure tab. A camera sensor listener reports through notifications, and this
 * controller turns those reports into the progress circle, the heart, the figure, the live graph
 * and the hint. A finished measurement goes to the detail screen; afterwards the controller picks
 * the cross-promotion, a friend invitation or the history tab. The listener is made once in
 * viewDidLoad and its notifications are observed anew on each viewDidAppear. Measuring starts only
 * when the tab bar is topmost and no alert is open, and it stops whenever the view disappears.
 * m_reportsEnded drops late reports from a finished or failed run. m_measuring,
 * m_startWhenUncovered and m_idleTimerDisabled track the camera and idle timer across alerts, and
 * m_lifetime and bindToLifetime keep deferred callbacks away from a destroyed screen.
 */
#include "app/measure/MeasureViewController.h"

#include "app/MainStoryboard.h"
#include "app/detail/MeasureDetailViewController.h"
#include "app/history/HeartRateMeasurementCell.h"
#include "app/measure/PulsingHeartView.h"
#include "app/notifications/AppStatistics.h"
#include "app/notifications/LocalNotificationManager.h"
#include "app/settings/HeartrateSettings.h"
#include "app/tools/Tools.h"
#include "app/views/AttributedLabel.h"
#include "app/views/crosspromo/CrosspromoViewController.h"
#include "app/views/measure/CircularProgressView.h"
#include "app/views/measure/KDLiveGraphView.h"
#include "app/views/tabbar/MainTabBarController.h"
#include "app/views/tour/TourViewController.h"
#include "common/KDEventLog.h"
#include "common/KDHelper.h"
#include "common/KDKudomat.h"
#include "common/KDLocalization.h"
#include "common/KDRateViewPresenter.h"
#include "database/store/KDPersistentStore.h"
#include "platform/Bundle.h"
#include "platform/Clock.h"
#include "platform/ConsoleLog.h"
#include "platform/Format.h"
#include "platform/MainQueue.h"
#include "platform/ui/AlertPresenter.h"
#include "platform/ui/Animator.h"
#include "platform/ui/Application.h"
#include "platform/ui/Image.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/Label.h"
#include "platform/ui/NavigationItem.h"
#include "platform/ui/SoundEffect.h"
#include "platform/ui/Storyboard.h"
#include "platform/ui/StoryboardSegue.h"
#include "platform/ui/TabBarController.h"
#include "platform/ui/View.h"
#include "sensor/KDFCameraManager.h"
#include "sensor/KDFHeartrateCameraSensorListener.h"
#include "sensor/KDFMeasurementRecordSaver.h"
#include "sensor/KDFPlatformDecoderEnvironment.h"
#include "social/invite/KDSInviteFriendsPickerViewController.h"
#include "social/login/KDSLogin.h"
#include "stylesheet/KDStyleSheet.h"

#include <QFontMetrics>

#include <algorithm>
#include <utility>

const QString MeasureViewController::kStoryboardIdentifier = QStringLiteral("MeasureViewController");
const QString MeasureViewController::kMeasureDetailViewSegue = QStringLiteral("MeasureDetailViewSegue");
const QString MeasureViewController::kTourViewControllerSegue = QStringLiteral("TourViewControllerSegue");
const QString MeasureViewController::kMeasureCrosspromoViewControllerSegue = QStringLiteral("MeasureCrosspromoViewControllerSegue");
const QString MeasureViewController::kRateIdentifier = QStringLiteral("rate-app-after-measurement");
const QString MeasureViewController::kOpenedEvent = QStringLiteral("Measure.Opened");
const QString MeasureViewController::kCompletedEvent = QStringLiteral("MeasureCompleted");
const QString MeasureViewController::kCrossPromoClosedEvent = QStringLiteral("CrossPromo.AfterSession.Closed");
const QString MeasureViewController::kHeartImageName = QStringLiteral("heart_big.png");
const QString MeasureViewController::kGreyHeartImageName = QStringLiteral("heart_big_grey.png");
const QString MeasureViewController::kLogoImageName = QStringLiteral("logo_navbar.png");
const QString MeasureViewController::kBeatSoundName = QStringLiteral("beat");

namespace {
const QString kSuccessParameter = QStringLiteral("success");
const QString kYes = QStringLiteral("YES");
const QString kNo = QStringLiteral("NO");
const QString kStyleName = QStringLiteral("MeasureViewController");

// Texts the sensor's state shows in the hint line.
const QString kMeasurementInProgress = QStringLiteral("Measurement in progress");
const QString kDetectingHeartRate = QStringLiteral("Detecting heart rate");

// The friend invitation's texts (after a measurement, and for the sharing action).
const QString kInvitationHint = QStringLiteral("Show your friends that it is possible to measure your heart rate with a smartphone");
const QString kSkipTitle = QStringLiteral("Are you sure?");
const QString kSkipMessage =
    QStringLiteral("Your friends might not know that it is so easy to measure your HR. Press 'Continue' to show them the app.");

constexpr int kFacebook = 0;

// Layout (points). The circle is a grey track with the red pie and a white face over its middle,
// which carries the heart and the figure.
constexpr int kTallCircle = 180;
constexpr int kShortCircle = 170;
constexpr int kCircleBaseTop = 10;
constexpr qreal kFaceRatio = 0.81;
constexpr int kHeartBoxWidth = 80;
constexpr int kHeartBoxHeight = 74;
constexpr int kTallGraphHeight = 60;
constexpr int kShortGraphHeight = 44;
constexpr int kMargin = 20;
constexpr int kHintGap = 6;
constexpr int kHintHeight = 34;
constexpr int kHeadlineHeight = 14;
constexpr int kCardHeight = 62;
constexpr int kHeartFigureGap = 4;
constexpr int kFigureUnitGap = 6;
// How far the tab bar's middle button rises above the bar.
constexpr int kRaisedTabOverhang = 10;

// A process-wide slot for the listener factory; empty means viewDidLoad builds the platform camera
// listener. Because it is static, a factory set through setSensorListenerFactory applies to every
// screen whose view loads afterwards.
MeasureViewController::SensorListenerFactory &sensorListenerFactory()
{
    static MeasureViewController::SensorListenerFactory factory;
    return factory;
}

// The camera layer's back camera with the decoder on the platform's queues and clock; a finished
// measurement is saved in the default store.
std::unique_ptr<KDFHeartrateCameraSensorListener> makePlatformSensorListener()
{
    return std::make_unique<KDFHeartrateCameraSensorListener>(
        std::make_unique<KDFCameraManager>(CaptureSession::kPreset352x288, CaptureDevicePosition::Back),
        KDFPlatformDecoderEnvironment::make(KDFMeasurementRecordSaver::recordCreation(KDPersistentStore::defaultStore())));
}

// The localized format filled with the arguments (the key's own text when a translation does not fit).
QString localizedFormat(const QString &key, const QVariantList &arguments)
{
    return Format::formatOr(KDLocalizedString(key), arguments, Format::formatOr(key, arguments, QString()));
}

// A font's size in points, however it was given (the screen layer's fonts are sized in pixels,
// one per point).
qreal fontSize(const QFont &font)
{
    // Qt reports pointSizeF as -1 for a font sized in pixels, so the pixel size is taken instead:
    // a 40-pixel font gives 40.
    return font.pointSizeF() > 0 ? font.pointSizeF() : qreal(font.pixelSize());
}

// The rating prompt's condition: never after the user chose to rate; after a decline at every
// twelfth event from the 13th on; otherwise at the second event.
bool shouldPresentRatingPrompt(bool declined, bool rated, quint64 events)
{
    // A recorded rating outweighs both the decline and the count.
    if (rated)
        return false;
    // After a decline, events 1, 13, 25, ... pass. The events >= 1 test keeps 0 out before the
    // unsigned subtraction.
    if (declined)
        return events >= 1 && (events - 1) % 12 == 0;
    // Without a decline, only the second event passes; every other count returns false.
    return events == 2;
}
}

void MeasureViewController::registerScenes(Storyboard &storyboard)
{
    // The scene factory builds a bare screen. The three segues open their screens modally from it,
    // and each is closed through dismissViewControllerAnimated in the matching delegate callback
    // below.
    storyboard.addScene(kStoryboardIdentifier, [](Storyboard &) { return new MeasureViewController(); });
    storyboard.addSegue(kStoryboardIdentifier, kMeasureDetailViewSegue, MeasureDetailViewController::kStoryboardIdentifier,
                        Storyboard::SegueKind::Modal);
    storyboard.addSegue(kStoryboardIdentifier, kTourViewControllerSegue, TourViewController::kStoryboardIdentifier,
                        Storyboard::SegueKind::Modal);
    storyboard.addSegue(kStoryboardIdentifier, kMeasureCrosspromoViewControllerSegue, MainStoryboard::kCrosspromoViewControllerIdentifier,
                        Storyboard::SegueKind::Modal);
}

void MeasureViewController::setSensorListenerFactory(SensorListenerFactory factory)
{
    // Only screens whose viewDidLoad runs afterwards use the new factory. An empty factory brings
    // back the platform listener.
    sensorListenerFactory() = std::move(factory);
}

MeasureViewController::MeasureViewController(QObject *parent)
    : ViewController(parent)
{
}

MeasureViewController::~MeasureViewController()
{
    // Invalidation comes first, so the login callbacks bound through m_lifetime do nothing once
    // the members they use are gone. Then the observers go, and the idle timer is handed back only
    // if this screen had switched it off.
    m_lifetime.invalidate();
    m_alertObserver.reset();
    m_saveObserver.reset();
    m_observers.clear();
    setIdleTimerDisabled(false);
}

void MeasureViewController::setCurrentUser(const KDDatabaseUser::Ptr &user)
{
    m_currentUser = user;
    // A detail screen opened by this one is given the new user as well.
    if (m_measureDetailViewController)
        m_measureDetailViewController->setCurrentUser(user);
    // The card shows the new user's newest measurement (or none) at once, not another account's
    // until the tab is shown again.
    if (isViewLoaded())
        showNewestMeasurement();
}

// ---- Loading and appearance ---------------------------------------------------------------------

void MeasureViewController::viewDidLoad()
{
    // The order matters: the views have to exist before applyStyle, the figure font and the graph
    // colour, and the spacing below has to be set before layoutViews runs at the end.
    setupRatingPrompt();
    m_placeFingerText = Tools::deviceHasFlash() ? KDLocalizedString(QStringLiteral("Lightly place finger on camera lens and flash"))
                                                : KDLocalizedString(QStringLiteral("Lightly place finger on camera lens"));
    const bool tall = Tools::isIphone5();
    // The spacing on a tall screen: graph 40 points under the circle, circle 20 lower, card ending
    // 10 above the bottom and headline ending 73 above it. A short screen uses 10, 0, 0 and 63.
    m_liveGraphViewToCircle = tall ? 40 : 10;
    m_circularViewTopSpace = tall ? 20 : 0;
    m_lastMeasurementCellContainerToBottom = tall ? -10 : 0;
    m_lastMeasurementHeadlineToBottom = tall ? 73 : 63;

    // Saves count wherever they happen (here or in the history), so this observer lives with the screen.
    m_saveObserver = NotificationCenter::defaultCenter().addObserver(MeasureDetailViewControllerDidSaveMeasurement,
                                                                     [this](const Notification &) { didSaveMeasurement(); });
    // An alert or a sheet covers the tab like a presented screen: the camera waits behind it.
    m_alertObserver = NotificationCenter::defaultCenter().addObserver(AlertPresenter::kOpenAlertsDidChangeNotification,
                                                                      [this](const Notification &) { openAlertsChanged(); });

    const SensorListenerFactory &factory = sensorListenerFactory();
    // A factory that has been set wins over the platform camera. The listener made here serves the
    // screen for its whole life.
    m_listener = factory ? factory() : makePlatformSensorListener();
    m_beatPlayer = SoundEffect::fromBundle(kBeatSoundName, QStringLiteral("wav"), this);

    setupViews();
    applyStyle();
    // Set after applyStyle, so this font replaces whatever the sheet gave the value label.
    m_heartRateValueLabel->setFont(Tools::heartRateFont(kFigureFontSize));
    m_graphView->setCapacity(kGraphCapacity);
    // The graph line takes the hint's colour as the sheet set it, which is why this follows
    // applyStyle.
    m_graphView->setLineColor(m_infoLabel->textColor());
    m_graphView->setLineWidth(kGraphLineWidth);
    auto *logo = new ImageView(Image::named(kLogoImageName), nullptr);
    logo->sizeToFit();
    navigationItem()->setTitleView(logo);
    localizeUI();
    // Puts the hint, cleared graph, zero figure and grey heart in place before the first layout.
    showIdleLook();
    // Laid out at once; viewDidLayoutSubviews repeats the layout on later size changes.
    layoutViews();
}

void MeasureViewController::setupRatingPrompt()
{
    const QString displayName = Bundle::main().objectForInfoDictionaryKey(QStringLiteral("CFBundleDisplayName")).toString();
    auto presenter = std::make_unique<KDRateViewPresenter>(
        localizedFormat(QStringLiteral("Rate %@"), {displayName}),
        localizedFormat(QStringLiteral("If you enjoy using the %@ app, consider rating us 5 stars in the App Store. "), {displayName}),
        KDLocalizedString(QStringLiteral("No, Thanks")), QString(), KDLocalizedString(QStringLiteral("Rate 5 Stars!")));
    m_kudomat = KDKudomat::kudomatWithIdentifier(kRateIdentifier, std::move(presenter));
    m_kudomat->setRateURLString(Tools::rateAppURLString());
    m_kudomat->setResetCancelOnUpdate(true);
    m_kudomat->setResetRemindMeLaterOnUpdate(true);
    m_kudomat->setResetRateOnUpdate(true);
    m_kudomat->setResetEventCountOnUpdate(true);
    // Only the declined, rated and event-count arguments are used; the three dates and the other
    // flag are ignored.
    m_kudomat->setConditionCheckBlock([](const QDateTime &, const QDateTime &, const QDateTime &, bool declined, bool,
                                         bool rated, quint64 events) {
        return shouldPresentRatingPrompt(declined, rated, events);
    });
}

void MeasureViewController::setupViews()
{
    // All views are direct children of the root and stack in creation order: the grey track at the
    // back, the progress pie over it, the white face over the pie, then the heart, figure and unit
    // on the face.
    View *root = view();
    m_circleTrack = new View(root);
    m_circularProgressView = new CircularProgressView(root);
    m_circleFace = new View(root);
    m_heartImageView = new PulsingHeartView(root);
    m_heartRateValueLabel = new AttributedLabel(root);
    m_bpmLabel = new Label(root);
    m_graphView = new KDLiveGraphView(root);
    m_infoLabel = new Label(root);
    m_lastMeasurementCellHeadline = new Label(root);
    m_lastMeasurementCellContainer = new View(root);
    m_howToMeasureLabel = new Label(root);
}

void MeasureViewController::applyStyle()
{
    // Colours and fonts come from the application's sheet; what is set here is the views' own make.
    m_heartImageView->setUserInteractionEnabled(false);
    m_heartRateValueLabel->setTextAlignment(Qt::AlignHCenter);
    m_bpmLabel->setTextAlignment(Qt::AlignHCenter);
    m_infoLabel->setTextAlignment(Qt::AlignHCenter);
    m_infoLabel->setNumberOfLines(2);
    m_howToMeasureLabel->setTextAlignment(Qt::AlignHCenter);
    m_howToMeasureLabel->setNumberOfLines(0);
    m_graphView->setBackgroundColor(Qt::transparent);
    m_lastMeasurementCellContainer->setBackgroundColor(Qt::transparent);
    // The application's sheet styles the screen ("MeasureViewController") and each control
    // ("MeasureViewController.<outlet>").
    const std::shared_ptr<KDStyleSheet> sheet = KDStyleSheet::globalStyleSheet();
    sheet->styleElementWithStyles(view(), kStyleName);
    const std::pair<QObject *, const char *> outlets[] = {
        {m_infoLabel, "infoLabel"},
        {m_heartRateValueLabel, "heartRateValueLabel"},
        {m_bpmLabel, "bpmLabel"},
        {m_howToMeasureLabel, "howToMeasureLabel"},
        {m_heartImageView, "heartImageView"},
        {m_graphView, "graphView"},
        {m_circularProgressView, "circularProgressView"},
        {m_circleTrack, "circleTrack"},
        {m_circleFace, "circleFace"},
        {m_lastMeasurementCellContainer, "lastMeasurementCellContainer"},
        {m_lastMeasurementCellHeadline, "lastMeasurementCellHeadline"},
    };
    for (const auto &[outlet, name] : outlets)
        sheet->styleElementWithStyles(outlet, kStyleName + QLatin1Char('.') + QLatin1String(name));
}

void MeasureViewController::localizeUI()
{
    setTitle(KDLocalizedString(QStringLiteral("Measure")));
    m_infoLabel->setText(m_placeFingerText);
    // The headline and, below, the unit are shown in upper case whatever the translation's case.
    m_lastMeasurementCellHeadline->setText(KDLocalizedString(QStringLiteral("last measurement")).toUpper());
    m_howToMeasureLabel->setText(
        Tools::deviceHasFlash()
            ? KDLocalizedString(QStringLiteral("Lightly place your index finger on the camera lens and flash on the back of your "
                                               "phone. Make sure the lens and flash are fully covered"))
            : KDLocalizedString(QStringLiteral("Lightly place your index finger on the camera lens on the back of your phone. "
                                               "Make sure the lens is fully covered.")));
    m_bpmLabel->setText(KDLocalizedString(QStringLiteral("bpm")).toUpper());
}

void MeasureViewController::viewDidLayoutSubviews()
{
    layoutViews();
}

void MeasureViewController::layoutViews()
{
    // Returns until viewDidLoad has built the views; the graph view stands for all of them.
    if (!m_graphView)
        return;
    const int width = view()->width();
    const int height = view()->height();
    const int cx = width / 2;
    // On a tall screen 320 points wide the circle is 180 across and starts at 10 + 20 = 30, so it
    // spans x 70..249 and y 30..209.
    const int diameter = Tools::isIphone5() ? kTallCircle : kShortCircle;
    const int circleTop = kCircleBaseTop + m_circularViewTopSpace;
    const QRect circle(cx - diameter / 2, circleTop, diameter, diameter);
    m_circleTrack->setFrame(circle);
    m_circleTrack->setCornerRadius(diameter / 2.0);
    m_circularProgressView->setFrame(circle);
    // With a diameter of 180 the face is int(180 * 0.81) = 145, centred on the circle and one
    // point lower, which leaves a grey ring of about 17 points.
    const int face = int(diameter * kFaceRatio);
    m_circleFace->setFrame(QRect(cx - face / 2, circle.center().y() - face / 2 + 1, face, face));
    m_circleFace->setCornerRadius(face / 2.0);

    // Heart, figure and unit stacked and centred in the face: the figure's digits just under the
    // heart's picture, the unit under the digits.
    const QFontMetrics figure(m_heartRateValueLabel->font());
    const QFontMetrics unit(m_bpmLabel->font());
    const int heartHeight = Image::named(kHeartImageName).size().height();
    // The stack's height centres heart, digits and unit as one group. For example, a 60-point
    // heart, digits with a 30-point cap height and a unit with 10 give 60 + 4 + 30 + 6 + 10 = 110,
    // so heartTop sits 55 above the circle's centre.
    const int group = heartHeight + kHeartFigureGap + figure.capHeight() + kFigureUnitGap + unit.capHeight();
    const int heartTop = circle.center().y() - group / 2;
    // The heart's box is 80 x 74 whatever the picture's size, and it is centred on the picture's
    // vertical middle at heartTop + heartHeight / 2.
    m_heartImageView->setFrame(QRect(cx - kHeartBoxWidth / 2, heartTop + heartHeight / 2 - kHeartBoxHeight / 2, kHeartBoxWidth,
                                     kHeartBoxHeight));
    const int digitsTop = heartTop + heartHeight + kHeartFigureGap;
    // Three digits' width plus two points, so any three-digit figure fits in the centred label.
    const int figureWidth = figure.horizontalAdvance(QStringLiteral("000")) + 2;
    // The label's top is raised by ascent minus cap height, so the top of the digits, not the line
    // box, lands on digitsTop.
    m_heartRateValueLabel->setFrame(
        QRect(cx - figureWidth / 2, digitsTop - (figure.ascent() - figure.capHeight()), figureWidth, figure.height()));
    const int unitBaseline = digitsTop + figure.capHeight() + kFigureUnitGap + unit.capHeight();
    const int unitWidth = unit.horizontalAdvance(m_bpmLabel->text()) + 2;
    // unitBaseline is the digits' baseline plus the gap plus the unit's cap height, so the unit's
    // capitals begin kFigureUnitGap under the digits. The frame then starts one ascent above that
    // baseline.
    m_bpmLabel->setFrame(QRect(cx - unitWidth / 2, unitBaseline - unit.ascent(), unitWidth, unit.height()));

    // QRect::bottom is the last row inside the circle, hence the + 1. On a tall screen the graph
    // starts at 209 + 1 + 40 = 250.
    const int graphTop = circle.bottom() + 1 + m_liveGraphViewToCircle;
    const int graphHeight = Tools::isIphone5() ? kTallGraphHeight : kShortGraphHeight;
    m_graphView->setFrame(QRect(kMargin, graphTop, width - 2 * kMargin, graphHeight));
    // The hint sits kHintGap under the graph: on a tall screen at 250 + 60 + 6 = 316, and 34 high.
    m_infoLabel->setFrame(QRect(kMargin, graphTop + graphHeight + kHintGap, width - 2 * kMargin, kHintHeight));

    // The newest measurement's card at the bottom, its headline above it.
    const int cardBottom = height + m_lastMeasurementCellContainerToBottom;
    // The headline ends 73 (tall) or 63 points above the view's bottom, and the card ends 10
    // (tall) or 0 points above it.
    const int headlineBottom = height - m_lastMeasurementHeadlineToBottom;
    m_lastMeasurementCellContainer->setFrame(QRect(0, cardBottom - kCardHeight, width, kCardHeight));
    // The card cell exists only while there is a measurement to show; when it does, it fills the
    // container.
    if (m_lastMeasurementCell)
        m_lastMeasurementCell->setFrame(m_lastMeasurementCellContainer->bounds());
    m_lastMeasurementCellHeadline->setFrame(QRect(kMargin, headlineBottom - kHeadlineHeight, width - 2 * kMargin, kHeadlineHeight));
    // The instructions take the card's place, from below the hint down to above the tab bar's raised
    // middle button (which stands over the bottom edge of the short screen's card).
    const int howToTop = std::min(headlineBottom - kHeadlineHeight, m_infoLabel->frame().bottom() + 1 + kHintGap);
    const int howToBottom = std::min(cardBottom, height - kRaisedTabOverhang);
    m_howToMeasureLabel->setFrame(QRect(kMargin, howToTop, width - 2 * kMargin, howToBottom - howToTop));
}

void MeasureViewController::viewWillAppear(bool animated)
{
    ViewController::viewWillAppear(animated);
    // Each appearance resets the figure to zero and rebuilds the card from the current user's
    // measurements.
    showStyledFigure(0);
    showNewestMeasurement();
}

void MeasureViewController::showNewestMeasurement()
{
    KDDatabaseHeartRateMeasurement::Ptr newest;
    if (m_currentUser) {
        // A linear scan for the latest date. Because of >=, the later one in the list wins among
        // equal dates.
        for (const KDDatabaseHeartRateMeasurement::Ptr &measurement : m_currentUser->heartRateMeasurements()) {
            if (!newest || measurement->date() >= newest->date())
                newest = measurement;
        }
    }
    const bool hasMeasurement = newest != nullptr;
    // The previous card is always deleted; a new one is built only when there is a measurement.
    delete m_lastMeasurementCell;
    if (hasMeasurement) {
        m_lastMeasurementCell = new HeartRateMeasurementCell(m_lastMeasurementCellContainer->bounds(), m_lastMeasurementCellContainer);
        m_lastMeasurementCell->setUserInteractionEnabled(false);
        m_lastMeasurementCell->setHeartRateMeasurement(newest);
        m_lastMeasurementCell->show();
    }
    // The card and headline on one side and the instructions on the other are never shown
    // together.
    m_lastMeasurementCellContainer->setHidden(!hasMeasurement);
    m_lastMeasurementCellHeadline->setHidden(!hasMeasurement);
    m_howToMeasureLabel->setHidden(hasMeasurement);
}

void MeasureViewController::viewDidAppear(bool animated)
{
    ViewController::viewDidAppear(animated);
    // The sensor observers are rebuilt on every appearance; registerObservers first drops the
    // previous set.
    registerObservers();
    // Measuring starts only when the tab bar is the topmost screen, so not while a modal screen is
    // up, and not on the first appearance after a saved measurement.
    if (KDHelper::topMostViewController() == tabBarController() && tabBarController() && !m_disableLightAfterMeasurement) {
        startHeartrateDetection();
        KDEventLog::sharedLog().logEvent(kOpenedEvent);
    }
    // Both after-detail flags last one appearance: they are cleared each time, whether measuring
    // started or not.
    m_afterMeasurementDetail = false;
    m_disableLightAfterMeasurement = false;
}

void MeasureViewController::viewWillDisappear(bool animated)
{
    ViewController::viewWillDisappear(animated);
    // Leaving the tab always stops the camera and hands back the idle timer.
    stopHeartrateDetection();
}

void MeasureViewController::registerObservers()
{
    // Dropping the old observers first means each report reaches one handler only. Every handler
    // listens for the listener as sender.
    m_observers.clear();
    NotificationCenter &center = NotificationCenter::defaultCenter();
    const void *sender = m_listener.get();
    const auto observe = [&](const QString &name, std::function<void(const Notification &)> handler) {
        m_observers.push_back(center.addObserver(name, sender, std::move(handler)));
    };
    observe(KDFHeartrateCameraSensorListenerDidUpdateHeartrateSignal, [this](const Notification &n) { didUpdateSignal(n); });
    observe(KDFHeartrateCameraSensorListenerDidDetectHeartBeat, [this](const Notification &) { didDetectHeartBeat(); });
    observe(KDFHeartrateCameraSensorListenerDidUpdateHeartRate, [this](const Notification &n) { didUpdateHeartRate(n); });
    observe(KDFHeartrateCameraSensorListenerDidUpdateFingerPosition, [this](const Notification &n) { didUpdateFingerPosition(n); });
    observe(KDFHeartrateCameraSensorListenerDidUpdateQuality, [this](const Notification &n) { didUpdateQuality(n); });
    observe(KDFHeartrateCameraSensorListenerDidFinishMeasurement, [this](const Notification &n) { didFinishMeasurement(n); });
    observe(KDFHeartrateCameraSensorListenerDidFailMeasurement, [this](const Notification &) { didFailMeasurement(); });
}

// ---- Sensor ------------------------------------------------------------------------------------

bool MeasureViewController::isInFront() const
{
    // True only when the screen has appeared, is inside a tab bar, and that tab bar is the topmost
    // screen.
    return appearState() == AppearState::Appeared && tabBarController() && KDHelper::topMostViewController() == tabBarController();
}

void MeasureViewController::openAlertsChanged()
{
    // When an alert opens, a running measurement stops and the look resets; the restart is
    // remembered for later. A screen that was not measuring is left as it is.
    if (AlertPresenter::isShowingAlert()) {
        if (m_measuring) {
            stopHeartrateDetection();
            m_startWhenUncovered = true;
            showIdleLook();
        }
        return;
    }
    // std::exchange consumes the flag, so closing the alerts restarts measuring at most once, and
    // only if nothing started meanwhile and the tab is still in front.
    const bool start = std::exchange(m_startWhenUncovered, false);
    if (start && !m_measuring && isInFront())
        startHeartrateDetection();
}

void MeasureViewController::startHeartrateDetection()
{
    // Without a listener neither the flags nor the idle timer change.
    if (!m_listener)
        return;
    // Nothing is measured behind an alert or a sheet (a measurement nobody sees would be stored):
    // the start waits until the last one is answered.
    if (AlertPresenter::isShowingAlert()) {
        m_startWhenUncovered = true;
        showIdleLook();
        return;
    }
    m_startWhenUncovered = false;
    // The sensor starts first; then reports are accepted again and the look stays idle until a
    // finger is reported.
    m_listener->startHeartRateMeasurement();
    m_measuring = true;
    m_reportsEnded = false;
    showIdleLook();
    // The display stays awake while measuring. setIdleTimerDisabled calls the application only on
    // a change.
    setIdleTimerDisabled(true);
}

void MeasureViewController::stopHeartrateDetection()
{
    if (!m_listener)
        return;
    // A stop also forgets a start that was waiting behind an alert, so leaving the tab wins over a
    // later close of the alert.
    m_listener->stopHeartRateMeasurement();
    m_measuring = false;
    m_startWhenUncovered = false;
    setIdleTimerDisabled(false);
}

void MeasureViewController::setIdleTimerDisabled(bool disabled)
{
    // Only what this screen switched off is switched on again.
    if (disabled == m_idleTimerDisabled)
        return;
    m_idleTimerDisabled = disabled;
    if (Application *application = Application::shared())
        application->setIdleTimerDisabled(disabled);
}

void MeasureViewController::showIdleLook()
{
    // Resetting m_fingerOn makes the next finger-on report count as a change in
    // didUpdateFingerPosition.
    m_fingerOn = false;
    m_infoLabel->setText(m_placeFingerText);
    m_circularProgressView->showCancelAnimation();
    m_graphView->clear();
    showStyledFigure(0);
    fadeHeartTo(kGreyHeartImageName, kFingerOffHeartAlpha);
}

void MeasureViewController::showStyledFigure(int value)
{
    // The styled figure is sized from the label's current font. Zero is the idle value.
    m_heartRateValueLabel->setAttributedText(
        Tools::styledAttributedStringWithHeartRateValue(value, float(fontSize(m_heartRateValueLabel->font()))));
}

void MeasureViewController::fadeHeartTo(const QString &imageName, qreal alpha)
{
    m_heartImageView->setImage(Image::named(imageName));
    // The animation holds a QPointer, so it does nothing if the heart view has gone before it
    // runs.
    QPointer<PulsingHeartView> heart = m_heartImageView;
    Animator::animate(kHeartFadeDuration, [heart, alpha] {
        if (heart)
            heart->setAlpha(alpha);
    });
}

void MeasureViewController::didUpdateSignal(const Notification &notification)
{
    // Every report handler below drops its input once m_reportsEnded is set, until the next
    // startHeartrateDetection clears it.
    if (m_reportsEnded)
        return;
    m_graphView->addSignalValue(-float(notification.object.toDouble()));
}

void MeasureViewController::didDetectHeartBeat()
{
    if (m_reportsEnded)
        return;
    m_infoLabel->setText(KDLocalizedString(kMeasurementInProgress));
    fadeHeartTo(kHeartImageName, 1.0);
    // The sound plays on the audio backend's own thread: the beat's swell is not held up.
    if (m_beatPlayer)
        m_beatPlayer->play();
    // Starts the heart's three-step swell at step 0.
    beatHeart(0);
}

void MeasureViewController::beatHeart(int step)
{
    // The steps run 0..2, each using kBeatDurations and kBeatScales at its index and starting the
    // next when it ends.
    if (step >= 3)
        return;
    // A new beat takes the scale over; the older chain then ends unfinished and stops.
    Animator::shared().animateProperties(kBeatDurations[step], {{m_heartImageView, "scale", kBeatScales[step]}},
                                         bindToLifetime(this, [this, step](bool finished) {
                                             // Only a step that ran to the end chains on, and
                                             // bindToLifetime keeps the chain from reaching a
                                             // destroyed screen.
                                             if (finished)
                                                 beatHeart(step + 1);
                                         }));
}

void MeasureViewController::didUpdateHeartRate(const Notification &notification)
{
    if (m_reportsEnded)
        return;
    // The first figure after the label was hidden fades in from alpha 0; later updates only change
    // the text.
    if (m_heartRateValueLabel->isHidden()) {
        m_heartRateValueLabel->setAlpha(0);
        m_heartRateValueLabel->setHidden(false);
        QPointer<AttributedLabel> figure = m_heartRateValueLabel;
        Animator::animate(kFigureFadeDuration, [figure] {
            if (figure)
                figure->setAlpha(1);
        });
    }
    showStyledFigure(notification.object.toInt());
}

void MeasureViewController::didUpdateFingerPosition(const Notification &notification)
{
    if (m_reportsEnded)
        return;
    // The report is true while a finger covers the lens.
    const bool on = notification.object.toBool();
    // Every frame without a finger reports it: only a change is shown.
    if (on == m_fingerOn)
        return;
    m_fingerOn = on;
    if (on) {
        // The beats follow within seconds: their sound is loaded now rather than at the first.
        if (m_beatPlayer)
            m_beatPlayer->prepare();
        m_infoLabel->setText(KDLocalizedString(kDetectingHeartRate));
        fadeHeartTo(kHeartImageName, 1.0);
        m_circularProgressView->showFillAnimation();
        return;
    }
    // A lifted finger gets the same idle look as showIdleLook, apart from m_fingerOn, which was
    // set above.
    m_infoLabel->setText(m_placeFingerText);
    m_circularProgressView->showCancelAnimation();
    m_graphView->clear();
    showStyledFigure(0);
    fadeHeartTo(kGreyHeartImageName, kFingerOffHeartAlpha);
}

void MeasureViewController::didUpdateQuality(const Notification &notification)
{
    if (m_reportsEnded)
        return;
    m_circularProgressView->updateQuality(notification.object.toFloat());
}

void MeasureViewController::didFinishMeasurement(const Notification &notification)
{
    if (m_reportsEnded)
        return;
    // Set first, so a second finish or a failure, and trailing signal, beat and rate reports, are
    // ignored until measuring starts again.
    m_reportsEnded = true;
    m_measuring = false;
    const auto record = notification.object.value<KDDatabaseHeartRateMeasurement::Ptr>();
    // A record that was not stored restarts measuring only while the view is visible. Otherwise
    // viewDidAppear decides later whether to start.
    if (!record) {
        // The store could not keep it (the reason is on the console): nothing to show, measure anew.
        ConsoleLog::log(QStringLiteral("Measure: the finished measurement was not stored; measuring again"));
        if (isVisible())
            startHeartrateDetection();
        return;
    }
    // Kept for prepareForSegue, which hands it to the detail screen.
    m_currentMeasurement = record;
    AppStatistics::incrementCompletedMeasurementsCount();
    KDEventLog::sharedLog().logEventWithParameters(kCompletedEvent, {{kSuccessParameter, kYes}});
    // Bound to the user and written before the result screen or anything else reads it.
    if (m_currentUser) {
        // The hold is taken before the user link is written. It is released in didSaveMeasurement
        // and again in measureDetailViewControllerFinishedWithState.
        m_uploadHold = KDHeartRateUploadHold(*record);
        m_currentUser->addHeartRateMeasurement(record);
        // saveAndWait returns only when the write has finished. A failure is logged, and the
        // result screen still opens.
        if (const KDDatabaseError error = record->saveAndWait(); !error.ok())
            ConsoleLog::log(QStringLiteral("Measure: the measurement's owner could not be stored: %1").arg(error.message()));
    }
    // The pie is filled to full quality before the finish animation. When that animation
    // completes, the detail segue runs and the graph's ease-out stops; until then the graph eases
    // out.
    m_circularProgressView->updateQuality(1.0f);
    m_circularProgressView->showFinishedAnimationWithCompletion(bindToLifetime(this, [this] {
        performSegueWithIdentifier(kMeasureDetailViewSegue);
        m_graphView->stopEaseOut();
    }));
    m_graphView->easeOutUntilStop();
}

void MeasureViewController::didFailMeasurement()
{
    if (m_reportsEnded)
        return;
    // A failure ends reports like a finish does, but opens the tour on its first page (as
    // prepareForSegue sets) instead of a result.
    m_reportsEnded = true;
    m_measuring = false;
    m_circularProgressView->showCancelAnimation();
    KDEventLog::sharedLog().logEventWithParameters(kCompletedEvent, {{kSuccessParameter, kNo}});
    performSegueWithIdentifier(kTourViewControllerSegue);
}

void MeasureViewController::didSaveMeasurement()
{
    // Saved with its type, feeling and note: the upload that this save starts takes it.
    m_uploadHold.release();
    // Reminders are rescheduled from now for the current user, and the upload count that
    // runAfterMeasurementSequence reads goes up by one.
    LocalNotificationManager::rescheduleLocalNotifcationsAfterMeasurementAtDate(Clock::shared().now(), m_currentUser);
    AppStatistics::incrementUploadCounter();
}

// ---- Segues and the screens they open -----------------------------------------------------------

void MeasureViewController::prepareForSegue(StoryboardSegue &segue, QObject *sender)
{
    ViewController::prepareForSegue(segue, sender);
    if (segue.identifier() == kMeasureDetailViewSegue) {
        if (auto *detail = qobject_cast<MeasureDetailViewController *>(segue.destinationViewController())) {
            // Remembered so that setCurrentUser can pass later user changes on to it.
            m_measureDetailViewController = detail;
            detail->setCurrentUser(m_currentUser);
            detail->setEditable(true);
            detail->setDelegate(this);
            detail->setMeasurement(m_currentMeasurement);
        }
    } else if (segue.identifier() == kTourViewControllerSegue) {
        if (auto *tour = qobject_cast<TourViewController *>(segue.destinationViewController())) {
            // A failed measurement shows only the tour's first page, which this screen then closes
            // in tourCloseButtonPressed.
            tour->setShouldShowFirstPageOnly(true);
            tour->setDelegate(this);
        }
    } else if (segue.identifier() == kMeasureCrosspromoViewControllerSegue) {
        if (auto *crosspromo = qobject_cast<CrosspromoViewController *>(segue.destinationViewController())) {
            crosspromo->setAfterSession(true);
            crosspromo->setDelegate(this);
        }
    }
}

void MeasureViewController::tourCloseButtonPressed(TourViewController &)
{
    dismissViewControllerAnimated(true);
}

void MeasureViewController::crosspromoViewControllerClosed(CrosspromoViewController &)
{
    // After the cross-promotion closes, the tab bar switches to history.
    dismissViewControllerAnimated(true);
    KDEventLog::sharedLog().logEvent(kCrossPromoClosedEvent);
    if (TabBarController *tabs = tabBarController())
        tabs->setSelectedIndex(MainTabBarController::getHistoryViewControllerIndex());
}

void MeasureViewController::measureDetailViewControllerFinishedWithState(MeasureDetailViewController *, int state)
{
    m_uploadHold.release();
    // Recorded before the dismissal. viewDidAppear reads m_disableLightAfterMeasurement when the
    // tab comes back and then clears both flags.
    m_afterMeasurementDetail = true;
    // After a save the sensor stays off when the screen comes back; after a discard it starts again.
    m_disableLightAfterMeasurement = state == MeasureDetailViewController::StateSaved;
    // The follow-up runs only after the detail screen is gone, and not at all if this screen is
    // gone by then.
    dismissViewControllerAnimated(true, bindToLifetime(this, [this, state] { runAfterMeasurementSequence(state); }));
}

void MeasureViewController::runAfterMeasurementSequence(int state)
{
    const quint64 uploads = AppStatistics::uploadCount();
    // Due at the third upload and every fifth after it: 3, 8, 13, ... (for 8, (8 - 3) % 5 == 0).
    // The uploads >= 4 test keeps the unsigned subtraction away from counts under 3.
    const bool crossPromoDue = uploads == 3 || (uploads >= 4 && (uploads - 3) % 5 == 0);
    // Only state 0 can lead to the cross-promotion, and only when a freshly made HeartrateSettings
    // has the screen enabled.
    if (crossPromoDue && state == 0 && HeartrateSettings().enableCrossPromoScreen()) {
        performSegueWithIdentifier(kMeasureCrosspromoViewControllerSegue);
        return;
    }
    // Otherwise, up to the first upload, a Facebook user is offered the invitation whatever the
    // state.
    if (uploads <= 1 && m_currentUser && m_currentUser->isFacebookUser()) {
        offerFriendInvitation(KDLocalizedString(QStringLiteral("Invite friends")),
                              KDLocalizedString(QStringLiteral("Measure your hear rate with the camera of your phone!")));
        return;
    }
    // Any other state stops here: no rating event, and the tab stays on measure.
    if (state != 0)
        return;
    // Counts one event for the rating prompt (see shouldPresentRatingPrompt), then moves to the
    // history tab.
    m_kudomat->eventHappended();
    if (TabBarController *tabs = tabBarController())
        tabs->setSelectedIndex(MainTabBarController::getHistoryViewControllerIndex());
}

void MeasureViewController::dummyButton()
{
    // The same invitation path as after a measurement, with a generic title and message.
    offerFriendInvitation(KDLocalizedString(QStringLiteral("Share")), KDLocalizedString(QStringLiteral("message")));
}

void MeasureViewController::offerFriendInvitation(const QString &title, const QString &message)
{
    // A Facebook login with its default options. If none can be made, nothing happens, and the
    // camera is not restarted from this path.
    const std::shared_ptr<KDSLogin> login =
        KDSLogin::loginToSocialCommunityWithType(kFacebook, KDSLogin::defaultOptionsForSocialCommunityWithType(kFacebook));
    if (!login)
        return;
    // The login answers on the account store's thread; the picker is shown from the main queue, and
    // only while the screen still exists.
    auto present = m_lifetime.bind([this, title, message](const std::shared_ptr<KDSAccount> &account) {
        KDSInviteFriendsPickerViewController *picker = KDSInviteFriendsPickerViewController::create(
            title, message, KDLocalizedString(kInvitationHint), KDLocalizedString(kSkipTitle), KDLocalizedString(kSkipMessage), account);
        if (!picker)
            return;
        // Presented from the tab bar when there is one, otherwise from this screen.
        ViewController *presenter = tabBarController() ? static_cast<ViewController *>(tabBarController()) : this;
        presenter->presentViewController(picker, true);
    });
    // A login that does not succeed (access refused, no account, offline) shows nothing of its own
    // here; the camera, off since the result screen, measures again when the tab is in front.
    auto measureAgain = m_lifetime.bind([this] {
        if (!m_measuring && isInFront())
            startHeartrateDetection();
    });
    // Both outcomes hop to the main queue before touching the screen; the error value is ignored.
    login->loginWithCompletionHandler([present, measureAgain](KDSCompletionStatus status, std::shared_ptr<KDSAccount> account,
                                                              std::optional<KDNError>) mutable {
        if (status != KDSCompletionStatusSucceeded) {
            MainQueue::async([measureAgain]() mutable { measureAgain(); });
            return;
        }
        MainQueue::async([present, account]() mutable { present(account); });
    });
}
