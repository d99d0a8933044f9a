#pragma once
// The reminder screen: one row with the "Remind Me" switch, and below the screen a time picker that
// slides in (0.3 s) while the reminder is on and out while it is off.
//
// Switching on sets the time to 08:00 today, stores it with the state ("remindMeEnabled",
// "remindMeDate" in the standard user defaults), schedules the daily reminder
// (LocalNotificationManager; a time already past today first fires tomorrow), logs
// "Settings.RemindMe.Changed" {"enabled": "YES"} and tells the delegate. Switching off removes the
// reminder and keeps the stored time ({"enabled": "NO"}). Turning the picker stores the time,
// reschedules while the reminder is on and tells the delegate, without an event. The screen reads
// the stored state afresh each time its view loads; with nothing stored the reminder is off and the
// picker shows now.
//
// Main thread only. The screen owns its views; the delegate is not owned.
#include "app/views/settings/RemindMeSwitchCell.h"
#include "app/views/settings/RemindMeViewControllerDelegate.h"
#include "platform/ui/DatePicker.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/WeakDelegate.h"
#include "table/KDUTableBaseViewController.h"

#include <QDateTime>
#include <QPointer>

class RemindMeViewController : public KDUTableBaseViewController {
    Q_OBJECT
public:
    static const QString kStoryboardIdentifier;  // "RemindMeViewController"
    static const QString kRemindMeEnabledKey;    // "remindMeEnabled"
    static const QString kRemindMeDateKey;       // "remindMeDate"
    static const QString kChangedEvent;          // "Settings.RemindMe.Changed"
    static const QString kBackgroundImageName;   // "background.png"
    static const QString kRowObject;             // "remindContent"
    static constexpr int kPickerShownConstant = 0;
    static constexpr int kPickerHiddenConstant = -216;
    static constexpr double kPickerAnimationDuration = 0.3;

    explicit RemindMeViewController(QObject *parent = nullptr);

    RemindMeViewControllerDelegate *delegate() const { return m_delegate.get(); }
    void setDelegate(RemindMeViewControllerDelegate *delegate) { m_delegate.set(delegate); }

    QDateTime currentDate() const { return m_currentDate; }
    bool remindMeSwitchState() const { return m_remindMeSwitchState; }
    RemindMeSwitchCell *switchCell() const { return m_switchCell; }
    DatePicker *timePicker() const { return m_timePicker; }
    ImageView *backgroundImageView() const { return m_backgroundImageView; }
    // The picker's distance below its shown place, as a bottom constraint: 0 shown, -216 hidden.
    int timePickerConstraint() const { return m_timePickerConstraint; }

    // ---- Actions ----
    void onReminderSwichValueChanged();
    void onDatePickerValueChanged();

    int numberOfSectionsInTableView(TableView *tableView) override;
    int tableViewHeightForRowAtIndexPath(TableView *tableView, const IndexPath &indexPath) override;

protected:
    void viewDidLoad() override;
    void viewDidAppear(bool animated) override;
    void viewDidLayoutSubviews() override;
    void setupContentCell(KDUTableBaseCell *cell, const IndexPath &indexPath) override;

private:
    // Sets the constraint and moves the picker there in the 0.3 s layout animation.
    void slidePicker(bool shown);
    void layoutViews();
    void storeState();

    WeakDelegate<RemindMeViewControllerDelegate> m_delegate;
    QDateTime m_currentDate;
    bool m_remindMeSwitchState = false;
    int m_timePickerConstraint = kPickerHiddenConstant;
    QPointer<RemindMeSwitchCell> m_switchCell;
    QPointer<DatePicker> m_timePicker;
    QPointer<ImageView> m_backgroundImageView;
};
