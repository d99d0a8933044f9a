/*
 * Runs the reminder settings screen. viewDidLoad registers the one-row table, adds a background
 * and a time picker to the table, and reads the stored switch state and time. The switch and
 * picker handlers write m_remindMeSwitchState and m_currentDate back to the user defaults,
 * schedule the reminder while it is on, and tell the delegate. m_timePickerConstraint is the
 * picker's offset from the table's bottom, and slidePicker animates layoutViews to apply it. The
 * picker starts hidden and slides in on viewDidAppear if the stored state is on.
 */
#include "app/views/settings/RemindMeViewController.h"

#include "app/notifications/LocalNotificationManager.h"
#include "app/views/settings/RemindMeSwitchCell.h"
#include "app/views/settings/RemindMeViewControllerDelegate.h"
#include "common/KDEventLog.h"
#include "common/KDLocalization.h"
#include "platform/Clock.h"
#include "platform/UserDefaults.h"
#include "platform/ui/Animator.h"
#include "platform/ui/DatePicker.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/Label.h"
#include "platform/ui/Switch.h"
#include "platform/ui/TableView.h"
#include "stylesheet/KDStyleSheet.h"

const QString RemindMeViewController::kStoryboardIdentifier = QStringLiteral("RemindMeViewController");
const QString RemindMeViewController::kRemindMeEnabledKey = QStringLiteral("remindMeEnabled");
const QString RemindMeViewController::kRemindMeDateKey = QStringLiteral("remindMeDate");
const QString RemindMeViewController::kChangedEvent = QStringLiteral("Settings.RemindMe.Changed");
const QString RemindMeViewController::kBackgroundImageName = QStringLiteral("background.png");
const QString RemindMeViewController::kRowObject = QStringLiteral("remindContent");

namespace {
constexpr int kRowHeight = 38;
const QString kEnabledParameter = QStringLiteral("enabled");
const QString kRemindMeTitle = QStringLiteral("Remind Me");
const QString kReminderIconName = QStringLiteral("icn_settings_reminder");

}

RemindMeViewController::RemindMeViewController(QObject *parent)
    : KDUTableBaseViewController(parent)
{
}

void RemindMeViewController::viewDidLoad()
{
    KDUTableBaseViewController::viewDidLoad();
    TableView *table = tableView();
    // Every content row is a RemindMeSwitchCell, built by this factory under the content-cell
    // identifier.
    table->registerCellFactory(kContentCellIdentifier, [] { return new RemindMeSwitchCell(kContentCellIdentifier); });

    m_backgroundImageView = new ImageView(Image::named(kBackgroundImageName), nullptr);
    m_backgroundImageView->setObjectName(QStringLiteral("RemindMeViewController.backgroundImageView"));
    m_backgroundImageView->setUserInteractionEnabled(false);
    table->addSubview(m_backgroundImageView);
    // Sits behind the table's rows and lets clicks pass through.
    table->sendSubviewToBack(m_backgroundImageView);

    // One expanded section holding one row object, so the table shows exactly the switch row.
    expandedSections() = {0};
    objects() = {{kRowObject}};
    setUseCollapsibleHeader(false);
    setShouldShowHeaderCell(false);

    const UserDefaults &defaults = UserDefaults::standard();
    m_remindMeSwitchState = defaults.boolForKey(kRemindMeEnabledKey);
    const QDateTime stored = defaults.dateForKey(kRemindMeDateKey);
    // A missing or invalid stored date falls back to now; a stored one is shown in local time.
    m_currentDate = stored.isValid() ? stored.toLocalTime() : Clock::shared().now();

    m_timePicker = new DatePicker();
    m_timePicker->setObjectName(QStringLiteral("RemindMeViewController.timePicker"));
    m_timePicker->setDatePickerMode(DatePicker::ModeTime);
    m_timePicker->setDate(m_currentDate);
    connect(m_timePicker, &DatePicker::valueChanged, this, &RemindMeViewController::onDatePickerValueChanged);
    table->addSubview(m_timePicker);

    const std::shared_ptr<KDStyleSheet> sheet = KDStyleSheet::globalStyleSheet();
    sheet->styleElementWithStyles(table, QStringLiteral("RemindMeViewController"));
    sheet->styleElementWithStyles(m_timePicker, QStringLiteral("RemindMeViewController.timePicker"));

    setTitle(KDLocalizedString(kRemindMeTitle));
    // This first layout uses the hidden constraint, so the picker starts below the table's bottom.
    layoutViews();
}

void RemindMeViewController::viewDidLayoutSubviews()
{
    layoutViews();
}

void RemindMeViewController::layoutViews()
{
    if (!m_timePicker)
        return;
    const QRect bounds = tableView()->bounds();
    m_backgroundImageView->setFrame(bounds);
    const int pickerHeight = m_timePicker->sizeThatFits(bounds.size()).height();
    // For example, 480-point bounds and a 216-point picker: shown (0) puts its top at 264, flush
    // with the bottom; hidden (-216) puts it at 480, just out of view.
    m_timePicker->setFrame(QRect(0, bounds.height() - pickerHeight - m_timePickerConstraint, bounds.width(), pickerHeight));
}

void RemindMeViewController::viewDidAppear(bool animated)
{
    KDUTableBaseViewController::viewDidAppear(animated);
    slidePicker(m_remindMeSwitchState);
}

void RemindMeViewController::slidePicker(bool shown)
{
    m_timePickerConstraint = shown ? kPickerShownConstant : kPickerHiddenConstant;
    // Running layoutViews inside the animation block lets the animator move the picker's frame
    // over 0.3 s.
    Animator::animate(kPickerAnimationDuration, [this] { layoutViews(); });
}

int RemindMeViewController::numberOfSectionsInTableView(TableView *)
{
    // One section per row object, and objects() holds one.
    return int(objects().size());
}

int RemindMeViewController::tableViewHeightForRowAtIndexPath(TableView *, const IndexPath &)
{
    return kRowHeight;
}

void RemindMeViewController::setupContentCell(KDUTableBaseCell *baseCell, const IndexPath &)
{
    auto *cell = qobject_cast<RemindMeSwitchCell *>(baseCell);
    if (!cell)
        return;
    // Kept so the switch handler can read the switch. Qt::UniqueConnection stops a reused cell
    // from being connected twice.
    m_switchCell = cell;
    cell->remindMeSwitch()->setOn(m_remindMeSwitchState);
    connect(cell->remindMeSwitch(), &Switch::valueChanged, this, &RemindMeViewController::onReminderSwichValueChanged,
            Qt::UniqueConnection);
    cell->setSelectionStyle(TableViewCell::SelectionStyleNone);
    cell->remindLabel()->setText(KDLocalizedString(kRemindMeTitle));
    cell->settingImageView()->setImage(Image::named(kReminderIconName));
}

void RemindMeViewController::storeState()
{
    UserDefaults &defaults = UserDefaults::standard();
    defaults.setValue(kRemindMeEnabledKey, m_remindMeSwitchState);
    defaults.setValue(kRemindMeDateKey, m_currentDate);
}

void RemindMeViewController::onReminderSwichValueChanged()
{
    // Counts as off if the cell is gone.
    m_remindMeSwitchState = m_switchCell && m_switchCell->remindMeSwitch()->isOn();
    if (m_remindMeSwitchState) {
        // Switching on always resets the time to 08:00 today, replacing any earlier choice.
        m_currentDate = QDateTime(Clock::shared().now().toLocalTime().date(), QTime(8, 0));
        if (m_timePicker)
            m_timePicker->setDate(m_currentDate);
    } else {
        // Switching off removes the scheduled reminder, while the stored time is kept.
        LocalNotificationManager::removeRemindMeNotification();
    }
    // Stored in both cases; the reminder is scheduled only while the switch is on.
    storeState();
    if (m_remindMeSwitchState)
        LocalNotificationManager::startSchedulingRemindMeNotifcationOnDate(m_currentDate);
    UserDefaults::standard().synchronize();
    KDEventLog::sharedLog().logEventWithParameters(
        kChangedEvent, {{kEnabledParameter, m_remindMeSwitchState ? QStringLiteral("YES") : QStringLiteral("NO")}});
    slidePicker(m_remindMeSwitchState);
    if (RemindMeViewControllerDelegate *d = delegate())
        d->remindMeViewConrollerDataChanged(*this);
}

void RemindMeViewController::onDatePickerValueChanged()
{
    if (!m_timePicker)
        return;
    // The picker's full date-time is kept, of which the user sets only the time of day in time
    // mode.
    m_currentDate = m_timePicker->date();
    storeState();
    // While the reminder is off, the new time is only stored.
    if (m_remindMeSwitchState)
        LocalNotificationManager::startSchedulingRemindMeNotifcationOnDate(m_currentDate);
    UserDefaults::standard().synchronize();
    if (RemindMeViewControllerDelegate *d = delegate())
        d->remindMeViewConrollerDataChanged(*this);
}
