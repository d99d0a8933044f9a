/*
 * Shows one heart-rate measurement for editing, or for reading when not editable. The screen has a
 * graph, a row of measurement types, a row of feelings, a note field and a share bar. loadView
 * builds the views. The embedding segues fill the graph and share containers and hand them the
 * user and measurement. viewDidLoad fills the rows from the measurement; after that, each row
 * selection and each finished note edit writes straight into the measurement. Keyboard
 * notifications shift the content view to keep the note above the keyboard. Save, Discard or Done
 * ends the screen once, saving or deleting as needed, and reports a state to the delegate.
 */
#include "app/detail/MeasureDetailViewController.h"

#include "app/detail/HRVisualOptionView.h"
#include "app/detail/MeasurementDetailShareViewController.h"
#include "app/detail/MeasurementNoteTextField.h"
#include "app/tools/Tools.h"
#include "app/views/result/HeartRateGraphViewController.h"
#include "common/KDEventLog.h"
#include "common/KDLocalization.h"
#include "common/KDUnitConverter.h"
#include "common/NotificationHelpers.h"
#include "platform/ConsoleLog.h"
#include "platform/DeviceProfile.h"
#include "platform/LifetimeGuard.h"
#include "platform/ui/Animator.h"
#include "platform/ui/BarButtonItem.h"
#include "platform/ui/Keyboard.h"
#include "platform/ui/Label.h"
#include "platform/ui/NavigationBar.h"
#include "platform/ui/NavigationItem.h"
#include "platform/ui/Storyboard.h"
#include "platform/ui/StoryboardSegue.h"
#include "platform/ui/View.h"
#include "stylesheet/KDStyleSheet.h"

#include <QGraphicsDropShadowEffect>

#include <algorithm>

// Posted by onSaveClicked with this controller and the measurement as values, before the delegate
// hears the result.
const QString MeasureDetailViewControllerDidSaveMeasurement = QStringLiteral("MeasureDetailViewControllerDidSaveMeasurement");

const QString MeasureDetailViewController::kStoryboardIdentifier = QStringLiteral("MeasureDetailViewController");
const QString MeasureDetailViewController::kGraphSegueIdentifier = QStringLiteral("InitiateHeartRateGraph");
const QString MeasureDetailViewController::kShareSegueIdentifier = QStringLiteral("InitiateHeartRateShareController");
// These names are set as the containers' object names in loadView and passed as container names to
// the embedding segues in registerScenes.
const QString MeasureDetailViewController::kGraphContainerName = QStringLiteral("MeasureDetailViewController.measureGraphContainer");
const QString MeasureDetailViewController::kShareContainerName = QStringLiteral("MeasureDetailViewController.shareContainerView");
const QString MeasureDetailViewController::kOpenedEvent = QStringLiteral("MeasureDetail.Opened");
const QString MeasureDetailViewController::kMeasurementEvent = QStringLiteral("MeasureDetail.Measurement");

namespace {
const QString kGraphScene = QStringLiteral("HeartRateGraphViewController");
const QString kSavedParameter = QStringLiteral("saved");
constexpr int kSideMargin = 10;
constexpr int kHeaderHeight = 16;
constexpr int kHeaderGap = 4;
constexpr int kNoteHeight = 40;
constexpr int kGraphHeightTall = 124;
constexpr int kGraphHeightShort = 106;
constexpr int kNoteUnderTypeRowGap = 10;
constexpr int kShareShadowRadius = 5;

// Upper-cases with the device profile's locale.
QString upper(const QString &text)
{
    return DeviceProfile::current().locale.toUpper(text);
}

// Replaces %1 in the format with each number, keeping the numbers' order.
QStringList numberedImages(const QString &format, const QList<int> &numbers)
{
    QStringList names;
    for (int n : numbers)
        names << format.arg(n);
    return names;
}
}

// ---- Types and feelings ----

QStringList MeasureDetailViewController::typeNormalImages()
{
    // Position i shows type i + 1, matching the arithmetic in viewDidLoad and
    // applySelectedMeasurementType.
    return numberedImages(QStringLiteral("icn_%1_lightgrey.png"), {1, 2, 3, 4, 5});
}

QStringList MeasureDetailViewController::typeSelectedImages()
{
    return numberedImages(QStringLiteral("icn_%1_darkgrey.png"), {1, 2, 3, 4, 5});
}

QStringList MeasureDetailViewController::feelingNormalImages()
{
    // Pictures in display order; their numbers are not the stored ids, which come from
    // feelingIdForPosition.
    return numberedImages(QStringLiteral("feeling_%1_gray.png"), {0, 4, 1, 2, 3});
}

QStringList MeasureDetailViewController::feelingSelectedImages()
{
    return numberedImages(QStringLiteral("feeling_%1_selected.png"), {0, 4, 1, 2, 3});
}

// Maps a stored id to its row position: 1 → 0, 5 → 1, 3 → 3. No id or a negative one gives −1, and
// so does an id not below kFeelingCount.
int MeasureDetailViewController::feelingPositionForId(std::optional<int> feelingId)
{
    if (!feelingId || *feelingId < 0)
        return -1;
    if (*feelingId == 1)
        return 0;
    if (*feelingId == 5)
        return 1;
    return *feelingId < kFeelingCount ? *feelingId : -1;
}

std::optional<int> MeasureDetailViewController::feelingIdForPosition(int position)
{
    // Positions outside 0 to 4, such as −1 after a clearing tap, store no feeling.
    switch (position) {
    case 0: return 1;
    case 1: return 5;
    case 2:
    case 3:
    case 4: return position;
    default: return std::nullopt;
    }
}

// ---- Storyboard ----

void MeasureDetailViewController::registerScenes(Storyboard &storyboard)
{
    // Each scene gets a factory; the two segues embed the graph and share controllers into this
    // scene's named containers.
    storyboard.addScene(kStoryboardIdentifier, [](Storyboard &) { return new MeasureDetailViewController(); });
    storyboard.addScene(kGraphScene, [](Storyboard &) { return new HeartRateGraphViewController(); });
    storyboard.addScene(MeasurementDetailShareViewController::kStoryboardIdentifier,
                        [](Storyboard &) { return new MeasurementDetailShareViewController(); });
    storyboard.addSegue(kStoryboardIdentifier, kGraphSegueIdentifier, kGraphScene, Storyboard::SegueKind::Embed, kGraphContainerName);
    storyboard.addSegue(kStoryboardIdentifier, kShareSegueIdentifier, MeasurementDetailShareViewController::kStoryboardIdentifier,
                        Storyboard::SegueKind::Embed, kShareContainerName);
}

MeasureDetailViewController::MeasureDetailViewController(QObject *parent) : ViewController(parent)
{
}

MeasureDetailViewController::~MeasureDetailViewController() = default;

void MeasureDetailViewController::setCurrentUser(const KDDatabaseUser::Ptr &user)
{
    m_currentUser = user;
    // Controllers embedded later get the user in prepareForSegue instead.
    if (m_graphController)
        m_graphController->setCurrentUser(user);
    if (m_shareController)
        m_shareController->setCurrentUser(user);
}

void MeasureDetailViewController::prepareForSegue(StoryboardSegue &segue, QObject *sender)
{
    ViewController::prepareForSegue(segue, sender);
    if (segue.identifier() == kGraphSegueIdentifier) {
        // qobject_cast leaves the pointer null for another destination type, and the calls below
        // are then skipped.
        m_graphController = qobject_cast<HeartRateGraphViewController *>(segue.destinationViewController());
        if (m_graphController)
            m_graphController->setCurrentUser(m_currentUser);
    } else if (segue.identifier() == kShareSegueIdentifier) {
        m_shareController = qobject_cast<MeasurementDetailShareViewController *>(segue.destinationViewController());
        if (m_shareController) {
            m_shareController->setCurrentUser(m_currentUser);
            // The measurement may not be set yet; viewDidLoad passes it again.
            m_shareController->setMeasurementToShare(m_measurement);
        }
    }
}

// ---- Loading ----

void MeasureDetailViewController::loadView()
{
    // The containers exist before the embedding segues fill two of them.
    auto *root = new View();
    setView(root);
    m_graphContainer = new View(root);
    m_graphContainer->setObjectName(kGraphContainerName);
    m_contentView = new View(root);
    m_measurementContainer = new View(m_contentView);
    m_feelingContainer = new View(m_contentView);
    m_additionalInfoContainer = new View(m_contentView);
    m_measureLabel = new Label(m_measurementContainer);
    m_measurementTypeOptionView = new HRVisualOptionView(m_measurementContainer);
    m_feelingLabel = new Label(m_feelingContainer);
    m_feelingOptionView = new HRVisualOptionView(m_feelingContainer);
    m_additionalInfoLabel = new Label(m_additionalInfoContainer);
    m_noteTextField = new MeasurementNoteTextField(m_additionalInfoContainer);
    m_shareContainerView = new View(root);
    m_shareContainerView->setObjectName(kShareContainerName);
    m_navigationBar = new NavigationBar(root);
    for (View *container : {m_measurementContainer.data(), m_feelingContainer.data(), m_additionalInfoContainer.data()})
        m_contentView->addSubview(container);
    m_measurementContainer->addSubview(m_measureLabel);
    m_measurementContainer->addSubview(m_measurementTypeOptionView);
    m_feelingContainer->addSubview(m_feelingLabel);
    m_feelingContainer->addSubview(m_feelingOptionView);
    m_additionalInfoContainer->addSubview(m_additionalInfoLabel);
    m_additionalInfoContainer->addSubview(m_noteTextField);
    // Back to front: graph, content (which covers the graph while the keyboard is up), share bar,
    // navigation bar.
    for (View *child : std::initializer_list<View *>{m_graphContainer, m_contentView, m_shareContainerView, m_navigationBar})
        root->addSubview(child);
    // The share bar waits below the screen until the screen has appeared.
    m_shareContainerViewBottom = -(kShareBarHeight + 2 * kShareShadowRadius);
    setupBarButtonItems();
}

void MeasureDetailViewController::setupBarButtonItems()
{
    // Titles stay empty until localizeUI. All three items exist, though at most two are on the bar
    // at once.
    m_saveButtonItem = new BarButtonItem(QString(), BarButtonItem::Done, {}, this);
    m_discardButtonItem = new BarButtonItem(QString(), BarButtonItem::Bordered, {}, this);
    m_doneButtonItem = new BarButtonItem(QString(), BarButtonItem::Done, {}, this);
    // Each action passes its own item as the sender, which onDiscardClicked compares with the
    // discard item.
    BarButtonItem *save = m_saveButtonItem;
    BarButtonItem *discard = m_discardButtonItem;
    BarButtonItem *done = m_doneButtonItem;
    save->setAction([this, save] { onSaveClicked(save); });
    discard->setAction([this, discard] { onDiscardClicked(discard); });
    done->setAction([this, done] { onDoneClicked(done); });
    navigationItem()->setLeftBarButtonItem(discard);
    navigationItem()->setRightBarButtonItem(save);
    // The bar shows this controller's own navigation item.
    m_navigationBar->setItems(navigationItem(), nullptr);
}

void MeasureDetailViewController::viewDidLoad()
{
    ViewController::viewDidLoad();
    applyStyle();
    // Without a measurement, the rows start empty and the note blank.
    const std::optional<int> type = m_measurement ? m_measurement->measurementType() : std::nullopt;
    const std::optional<int> feeling = m_measurement ? m_measurement->feelingId() : std::nullopt;
    const QString notes = m_measurement ? m_measurement->notes() : QString();
    // A snapshot of the stored inputs before any change; onSaveClicked compares against it to
    // decide whether to clear the time of change.
    m_loadedInputs = currentInputs();

    // 1. Types 1..5 with their titles; the chosen type stays chosen on a second tap.
    m_measurementTypeOptionView->setNormalOptionImages(typeNormalImages(), typeSelectedImages(), Tools::measurementTypesTitles());
    m_measurementTypeOptionView->setIsUnselectable(false);
    // Types 1 to 5 select indices 0 to 4. No type gives −1, and an unknown type gives an index
    // past the end; both select nothing.
    m_measurementTypeOptionView->setSelectedIndex(type.value_or(0) - 1);
    m_measurementTypeOptionView->setUserInteractionEnabled(m_editable);

    // 2., 3. Feelings in display order; a second tap on the chosen one clears it.
    m_feelingOptionView->setNormalOptionImages(feelingNormalImages(), feelingSelectedImages());
    const int feelingPosition = feelingPositionForId(feeling);
    // A feeling id with no position leaves the row shown but empty. The row is hidden only when
    // the screen is read-only and no feeling is stored.
    if (feelingPosition >= 0) {
        m_feelingOptionView->setSelectedIndex(feelingPosition);
    } else if ((!feeling || *feeling < 0) && !m_editable) {
        m_feelingLabel->setHidden(true);
        m_feelingOptionView->setHidden(true);
    }
    // Read here because step 5 needs it to place the note.
    const bool feelingRowHidden = m_feelingOptionView->isHidden();

    // 4.
    m_feelingOptionView->setUserInteractionEnabled(m_editable);
    m_noteTextField->setUserInteractionEnabled(m_editable);
    // The delegates are attached only after the first selections, so filling the rows does not
    // write into the measurement; otherwise a missing type would be stored as 1.
    m_measurementTypeOptionView->setDelegate(this);
    m_feelingOptionView->setDelegate(this);

    // 5. The note, right under the type row when the feeling row is hidden.
    if (!notes.isEmpty()) {
        m_noteTextField->setText(notes);
        // Only a non-empty note can move up; an empty note on a read-only screen is hidden
        // instead.
        m_noteFollowsTypeRow = feelingRowHidden;
    } else if (!m_editable) {
        m_additionalInfoLabel->setHidden(true);
        m_noteTextField->setHidden(true);
    }

    // 6. Read-only: only "Done".
    if (!m_editable) {
        navigationItem()->setRightBarButtonItem(m_doneButtonItem);
        navigationItem()->setLeftBarButtonItem(nullptr);
    }

    // 7. The share bar's shadow: black, no offset, radius 5, opaque.
    auto *shadow = new QGraphicsDropShadowEffect(m_shareContainerView);
    shadow->setColor(Qt::black);
    shadow->setOffset(0, 0);
    shadow->setBlurRadius(2 * kShareShadowRadius);
    m_shareContainerView->setGraphicsEffect(shadow);

    // 8.
    if (m_shareController)
        m_shareController->setMeasurementToShare(m_measurement);

    // 9. Title.
    const QDateTime date = m_measurement ? m_measurement->date() : QDateTime();
    // Only a read-only screen with a valid date shows a title.
    setTitle(m_editable || !date.isValid()
                 ? QString()
                 : KDUnitConverter::getShortDateAndTimeStringFromUnixTimestampSeconds(date.toSecsSinceEpoch()));

    localizeUI();
    registerDelegates();
    layoutViews();
}

void MeasureDetailViewController::applyStyle()
{
    // The root view is styled under the controller's name, and each outlet under that name, a dot
    // and the outlet's name.
    const std::shared_ptr<KDStyleSheet> sheet = KDStyleSheet::globalStyleSheet();
    const QString name = QStringLiteral("MeasureDetailViewController");
    sheet->styleElementWithStyles(view(), name);
    const std::pair<QObject *, const char *> outlets[] = {
        {m_navigationBar, "navigationBar"},
        {m_contentView, "contentView"},
        {m_measureLabel, "measureLabel"},
        {m_measurementTypeOptionView, "measurementTypeOptionView"},
        {m_feelingLabel, "feelingLabel"},
        {m_feelingOptionView, "feelingOptionView"},
        {m_additionalInfoLabel, "additionalInfoLabel"},
        {m_noteTextField, "noteTextField"},
        {m_shareContainerView, "shareContainerView"},
    };
    for (const auto &[outlet, outletName] : outlets)
        sheet->styleElementWithStyles(outlet, name + QLatin1Char('.') + QLatin1String(outletName));
}

void MeasureDetailViewController::localizeUI()
{
    m_discardButtonItem->setTitle(KDLocalizedString(QStringLiteral("Discard"), QStringLiteral("Discard")));
    m_saveButtonItem->setTitle(KDLocalizedString(QStringLiteral("Save"), QStringLiteral("Save")));
    m_doneButtonItem->setTitle(KDLocalizedString(QStringLiteral("Done"), QStringLiteral("Done")));
    // The headers are shown upper-cased in the device locale.
    m_measureLabel->setText(upper(KDLocalizedString(
        QStringLiteral("When did you measure?"),
        QStringLiteral("When did you measure your heartrate? after sport, during sport, before sport, resting hr"))));
    m_feelingLabel->setText(upper(KDLocalizedString(QStringLiteral("How did you feel?"),
                                                    QStringLiteral("How did you feel? when measuring your heart rate"))));
    m_additionalInfoLabel->setText(upper(KDLocalizedString(QStringLiteral("Additional Info"), QStringLiteral("Additional Info"))));
    m_noteTextField->setPlaceholder(KDLocalizedString(QStringLiteral("Add a note to this measurement"),
                                                      QStringLiteral("Add a note to this measurement")));
}

void MeasureDetailViewController::registerDelegates()
{
    NotificationCenter &center = NotificationCenter::defaultCenter();
    // The handlers are wrapped with bindToLifetime, and the returned observer tokens are kept in
    // members.
    m_keyboardWillShowObserver = center.addObserver(
        Keyboard::WillShowNotification, bindToLifetime(this, [this](const Notification &n) { keyboardWillShow(n); }));
    m_keyboardWillHideObserver = center.addObserver(
        Keyboard::WillHideNotification, bindToLifetime(this, [this](const Notification &n) { keyboardWillHide(n); }));
    m_noteTextField->setDelegate(this);
    // Starts as not shown, so the first show notification is acted on.
    m_keyboardIsShown = false;
}

// ---- Appearing ----

void MeasureDetailViewController::viewDidAppear(bool animated)
{
    ViewController::viewDidAppear(animated);
    // The graph is drawn for the measurement each time the screen appears.
    if (m_graphController)
        m_graphController->updateGraphForMeasurement(m_measurement);
    // The share bar slides up into place a second after the screen has appeared.
    m_shareContainerViewBottom = 0;
    QPointer<View> shareBar = m_shareContainerView;
    const QRect target = shareBarFrame();
    Animator::Options options;
    options.delay = kShareBarDelay;
    Animator::animate(kShareBarDuration, [&] { shareBar->setFrame(target); }, {}, options);
    // Logged on every appearance.
    KDEventLog::sharedLog().logEvent(kOpenedEvent);
}

// ---- Layout ----

int MeasureDetailViewController::graphHeight() const
{
    return Tools::isIphone5() ? kGraphHeightTall : kGraphHeightShort;
}

QRect MeasureDetailViewController::contentFrame()
{
    const int top = NavigationBar::kHeight + graphHeight();
    // The vertical space shifts the content's top, negatively while the keyboard is up, but not
    // its height. The height stays the distance from below the graph to the bottom, never below 0.
    return QRect(0, top + m_contentViewVerticalSpace, view()->width(), std::max(0, view()->height() - top));
}

QRect MeasureDetailViewController::shareBarFrame()
{
    // The bottom offset lifts the bar: 0 puts it flush with the bottom, and negative values push
    // it below.
    return QRect(0, view()->height() - kShareBarHeight - m_shareContainerViewBottom, view()->width(), kShareBarHeight);
}

void MeasureDetailViewController::viewDidLayoutSubviews()
{
    layoutViews();
}

void MeasureDetailViewController::layoutViews()
{
    // Nothing to lay out before loadView has built the views.
    if (!m_contentView)
        return;
    const int w = view()->width();
    m_navigationBar->setFrame(QRect(0, 0, w, NavigationBar::kHeight));
    m_graphContainer->setFrame(QRect(0, NavigationBar::kHeight, w, graphHeight()));
    // A frame under animation is left alone, so a relayout does not make it jump to its end.
    if (!Animator::shared().isAnimating(m_shareContainerView, "frame"))
        m_shareContainerView->setFrame(shareBarFrame());
    if (!Animator::shared().isAnimating(m_contentView, "frame"))
        m_contentView->setFrame(contentFrame());
    // The embedded controllers' views fill their containers.
    for (View *container : {m_graphContainer.data(), m_shareContainerView.data()}) {
        for (View *child : container->findChildren<View *>(QString(), Qt::FindDirectChildrenOnly))
            child->setFrame(container->bounds());
    }

    // Inside the content view, above the share bar: the three rows with equal gaps.
    const int inner = w - 2 * kSideMargin;
    const int typeRow = m_measurementTypeOptionView->sizeThatFits(QSize(inner, 0)).height();
    const int feelingRow = m_feelingOptionView->sizeThatFits(QSize(inner, 0)).height();
    const int typeHeight = kHeaderHeight + kHeaderGap + typeRow;
    const int feelingHeight = kHeaderHeight + kHeaderGap + feelingRow;
    const int noteHeight = kHeaderHeight + kHeaderGap + kNoteHeight;
    const int available = m_contentView->height() - kShareBarHeight;
    // For example, a 78 px type row gives 98, a 56 px feeling row gives 76 and the note 60. With
    // 274 px available the gap is (274 − 234) / 4 = 10. It never drops below 4, so the rows can
    // run past the available height.
    const int gap = std::max(4, (available - typeHeight - feelingHeight - noteHeight) / 4);

    m_measurementContainer->setFrame(QRect(kSideMargin, gap, inner, typeHeight));
    m_feelingContainer->setFrame(QRect(kSideMargin, m_measurementContainer->frame().bottom() + 1 + gap, inner, feelingHeight));
    // With the feeling row hidden, the note sits 10 px under the type row rather than a full gap
    // below the hidden row.
    const int noteTop = m_noteFollowsTypeRow ? m_measurementContainer->frame().bottom() + 1 + kNoteUnderTypeRowGap
                                             : m_feelingContainer->frame().bottom() + 1 + gap;
    m_additionalInfoContainer->setFrame(QRect(kSideMargin, noteTop, inner, noteHeight));
    // The space below the note, which keyboardWillShow uses to lift the content just enough.
    m_additionInfoContainerBottom = m_contentView->height() - (m_additionalInfoContainer->frame().bottom() + 1);

    m_measureLabel->setFrame(QRect(0, 0, inner, kHeaderHeight));
    m_measurementTypeOptionView->setFrame(QRect(0, kHeaderHeight + kHeaderGap, inner, typeRow));
    m_feelingLabel->setFrame(QRect(0, 0, inner, kHeaderHeight));
    m_feelingOptionView->setFrame(QRect(0, kHeaderHeight + kHeaderGap, inner, feelingRow));
    m_additionalInfoLabel->setFrame(QRect(0, 0, inner, kHeaderHeight));
    m_noteTextField->setFrame(QRect(0, kHeaderHeight + kHeaderGap, inner, kNoteHeight));
}

// ---- Inputs ----

void MeasureDetailViewController::visualOptionViewDidSelectIndex(HRVisualOptionView *optionView, int index)
{
    // Both rows report here; the choice is read back from the row, not from index.
    Q_UNUSED(index)
    if (optionView == m_feelingOptionView)
        applySelectedFeeling();
    else if (optionView == m_measurementTypeOptionView)
        applySelectedMeasurementType();
}

void MeasureDetailViewController::applySelectedMeasurementType()
{
    if (!m_measurement)
        return;
    const int selected = m_measurementTypeOptionView->selectedIndex();
    // No selected type stores type 1.
    m_measurement->setMeasurementType(selected >= 0 ? selected + 1 : 1);
    if (m_graphController) {
        // Redraws without animating the value again.
        m_graphController->setAnimateHeartRateValue(false);
        m_graphController->updateGraphForMeasurement(m_measurement);
    }
}

void MeasureDetailViewController::applySelectedFeeling()
{
    // What the row shows is what is stored: no feeling chosen stores none.
    if (m_measurement)
        m_measurement->setFeelingId(feelingIdForPosition(m_feelingOptionView->selectedIndex()));
}

void MeasureDetailViewController::applyNotes()
{
    if (!m_measurement)
        return;
    const QString text = m_noteTextField->text();
    // An empty field stores a null string.
    m_measurement->setNotes(text.isEmpty() ? QString() : text);
}

bool MeasureDetailViewController::textFieldShouldReturn(TextField *textField)
{
    if (textField)
        textField->resignFirstResponder();
    // Return only hides the keyboard; the note is stored by textFieldDidEndEditing.
    return false;
}

void MeasureDetailViewController::textFieldDidEndEditing(TextField *textField)
{
    Q_UNUSED(textField)
    applyNotes();
}

// ---- Keyboard ----

void MeasureDetailViewController::keyboardWillShow(const Notification &notification)
{
    // Repeated show notifications are ignored while the keyboard is up.
    if (m_keyboardIsShown || !m_contentView)
        return;
    const QRect end = notification.userInfo.value(Keyboard::FrameEndUserInfoKey).toRect();
    const int keyboardHeight = end.isValid() ? end.height() : 0;
    // Moves the content so the note's bottom ends kNoteKeyboardGap above the keyboard. The value
    // is negative (upward) when the keyboard is taller than the space below the note minus the
    // gap. A notification without an end frame counts as height 0.
    m_contentViewVerticalSpace = (m_additionInfoContainerBottom - kNoteKeyboardGap) - keyboardHeight;
    QPointer<View> content = m_contentView;
    const QRect target = contentFrame();
    Animator::animate(kKeyboardAnimationDuration, [&] { content->setFrame(target); });
    m_keyboardIsShown = true;
}

void MeasureDetailViewController::keyboardWillHide(const Notification &notification)
{
    Q_UNUSED(notification)
    if (!m_contentView)
        return;
    // Back to the resting position, whether or not a show was seen.
    m_contentViewVerticalSpace = 0;
    QPointer<View> content = m_contentView;
    const QRect target = contentFrame();
    Animator::animate(kKeyboardAnimationDuration, [&] { content->setFrame(target); });
    m_keyboardIsShown = false;
}

// ---- Ending ----

void MeasureDetailViewController::finish(int state)
{
    // Nothing is reported without a delegate.
    if (MeasureDetailViewControllerDelegate *delegate = m_delegate.get())
        delegate->measureDetailViewControllerFinishedWithState(this, state);
}

bool MeasureDetailViewController::beginEnding()
{
    // The screen ends once: a second click on Save (a double click), or a Save or Discard during the
    // slide-out, finds it ended and does nothing.
    if (m_ended)
        return false;
    m_ended = true;
    return true;
}

void MeasureDetailViewController::onSaveClicked(QObject *sender)
{
    Q_UNUSED(sender)
    if (!beginEnding())
        return;
    // All inputs are written again, so the measurement matches the screen even where no delegate
    // call came.
    applySelectedFeeling();
    applySelectedMeasurementType();
    applyNotes();
    if (m_measurement) {
        // Without a time of change, a changed record the server already has keeps the change here:
        // the download does not overwrite it (and the upload sends only records new to the server).
        if (currentInputs() != m_loadedInputs)
            m_measurement->setUpdatedAt(QDateTime());
        m_measurement->save();
    }
    // Synchronously, on this (the main) thread: every observer has run before the delegate call.
    NotificationHelpers::postNotificationName(MeasureDetailViewControllerDidSaveMeasurement, this,
                                              QVariant::fromValue(static_cast<QObject *>(this)),
                                              QVariant::fromValue(m_measurement));
    // A read-only screen reports StateDone.
    finish(m_editable ? StateSaved : StateDone);
    KDEventLog::sharedLog().logEventWithParameters(kMeasurementEvent, {{kSavedParameter, QStringLiteral("save")}});
}

MeasureDetailViewController::Inputs MeasureDetailViewController::currentInputs() const
{
    if (!m_measurement)
        return {};
    return {m_measurement->measurementType(), m_measurement->feelingId(), m_measurement->notes()};
}

void MeasureDetailViewController::onDiscardClicked(QObject *sender)
{
    if (!beginEnding())
        return;
    // Only the discard item deletes the measurement; any other sender just ends the screen as
    // discarded.
    if (sender && sender == m_discardButtonItem) {
        discardMeasurement();
        KDEventLog::sharedLog().logEventWithParameters(kMeasurementEvent, {{kSavedParameter, QStringLiteral("discard")}});
    }
    finish(StateDiscarded);
}

void MeasureDetailViewController::discardMeasurement()
{
    if (!m_measurement)
        return;
    // Saved at once, so that a discarded measurement does not come back after a restart. One the
    // server already has is marked deleted: the synchronisation then removes it there too.
    KDDatabaseError status;
    // A measurement with a server id is kept and marked deleted. One without is deleted from its
    // context, and one with neither is left as it is.
    if (m_measurement->serverId()) {
        m_measurement->markAsDeleted();
        status = m_measurement->saveAndWait();
    } else if (const KDManagedObjectContextPtr context = m_measurement->managedObjectContext()) {
        m_measurement->deleteEntity();
        status = context->saveNestedAndWait();
    }
    if (!status.ok())
        ConsoleLog::log(QStringLiteral("Warning: the discarded measurement could not be saved: %1").arg(status.message()));
}

void MeasureDetailViewController::onDoneClicked(QObject *sender)
{
    Q_UNUSED(sender)
    if (!beginEnding())
        return;
    // Ends without applying the inputs or saving.
    finish(StateDone);
}
