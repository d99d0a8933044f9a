#pragma once
// The settings tab as the application shows it: the main storyboard's tab bar in a window on a fake
// clock, with the application's sheet, a fake URL opener, the real notification scheduler with a
// recording presenter, and an event log recorder that notes each event's parameters and what was
// on screen when it was logged (to tell an event before a move from one after it).
#include "ViewTestSupport.h"
#include "app/MainStoryboard.h"
#include "app/views/settings/SettingsTableViewController.h"
#include "app/views/settings/SettingsViewController.h"
#include "app/views/tabbar/MainTabBarController.h"
#include "common/KDEventLog.h"
#include "platform/DeviceProfile.h"
#include "platform/notifications/LocalNotificationScheduler.h"
#include "platform/ui/Animator.h"
#include "platform/ui/NavigationController.h"
#include "platform/ui/Storyboard.h"
#include "platform/ui/TabBar.h"
#include "platform/ui/TableView.h"
#include "platform/ui/Window.h"
#include "stylesheet/KDStyleSheet.h"
#include "support/FakeClock.h"
#include "support/NotificationTestSupport.h"
#include "support/Screenshots.h"
#include "support/TestEnvironment.h"

#include <gtest/gtest.h>

#include <memory>
#include <mutex>

// Every event with its parameters and a note of the screen state taken when it was logged.
class SnapshotEvents : public KDEventLogger {
public:
    struct Event {
        QString name;
        QVariantMap parameters;
        QString state;
    };

    static SnapshotEvents &shared()
    {
        static std::shared_ptr<SnapshotEvents> recorder = [] {
            auto r = std::make_shared<SnapshotEvents>();
            KDEventLog::sharedLog().addLogger(r);
            return r;
        }();
        return *recorder;
    }

    void logEvent(const QString &eventName) override { logEventWithParameters(eventName, {}); }
    void logEventWithParameters(const QString &eventName, const QVariantMap &parameters) override
    {
        const QString state = m_state ? m_state() : QString();
        std::lock_guard<std::mutex> lock(m_mutex);
        m_events.append({eventName, parameters, state});
    }
    QList<Event> events() const
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        return m_events;
    }
    QStringList names() const
    {
        QStringList list;
        for (const Event &event : events())
            list << event.name;
        return list;
    }
    void clear()
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_events.clear();
    }
    // What to note with each event (main thread).
    void setState(std::function<QString()> state) { m_state = std::move(state); }

private:
    mutable std::mutex m_mutex;
    QList<Event> m_events;
    std::function<QString()> m_state;
};

class SettingsScreenTest : public ::testing::Test {
protected:
    SettingsScreenTest()
    {
        clock.setNow(QDateTime(QDate(2026, 3, 10), QTime(9, 0)));
        Animator::shared().setDurationScale(1.0);
        Storyboard::resetRegistry();
        MainStoryboard::registerStoryboard();
        scheduler = std::make_shared<LocalNotificationScheduler>(presenter);
        scheduler->setApplicationActiveTest([] { return false; });
        LocalNotificationScheduler::setShared(scheduler);
        SnapshotEvents::shared().setState([this] { return screenState(); });
    }
    ~SettingsScreenTest() override
    {
        SnapshotEvents::shared().setState({});
        window.reset();
        drainMainQueue();
        LocalNotificationScheduler::setShared(nullptr);
        DeviceProfile::setCurrent(m_savedProfile);
        Storyboard::resetRegistry();
    }

    // The window on a phone of `height` points with the tab bar on the settings tab.
    SettingsViewController *open(int height = 568)
    {
        DeviceProfile profile = m_savedProfile;
        profile.screenSizePoints = QSize(320, height);
        DeviceProfile::setCurrent(profile);
        window = std::make_unique<Window>();
        tabs = qobject_cast<MainTabBarController *>(
            Storyboard::storyboardWithName(MainStoryboard::kName)->instantiateInitialViewController());
        window->setRootViewController(tabs);
        window->makeKeyAndVisible();
        tabs->setSelectedIndex(MainTabBarController::getSettingsViewControllerIndex());
        settle();
        SnapshotEvents::shared().clear();
        return settings();
    }

    NavigationController *settingsStack() const
    {
        return qobject_cast<NavigationController *>(tabs->viewControllers().value(MainTabBarController::getSettingsViewControllerIndex()));
    }
    SettingsViewController *settings() const
    {
        NavigationController *stack = settingsStack();
        return stack ? qobject_cast<SettingsViewController *>(stack->viewControllers().value(0)) : nullptr;
    }
    SettingsTableViewController *table() const { return settings()->settingsTableViewController(); }
    TableView *tableView() const { return table()->tableView(); }

    // Lets animations, moves and queued calls run their course on the fake clock.
    void settle(qint64 milliseconds = 800)
    {
        for (qint64 done = 0; done <= milliseconds; done += 16) {
            clock.advance(16);
            Animator::shared().update();
            drainMainQueue();
        }
    }

    // "<top of the settings stack>|<what the tab bar presents>", by class name.
    QString screenState() const
    {
        if (!tabs)
            return QString();
        NavigationController *stack = settingsStack();
        ViewController *top = stack ? stack->topViewController() : nullptr;
        ViewController *presented = tabs->presentedViewController();
        return QString::fromLatin1(top ? top->metaObject()->className() : "") + QLatin1Char('|')
               + QString::fromLatin1(presented ? presented->metaObject()->className() : "");
    }

    TestEnvironment environment;
    FakeClock clock;
    ScopedClock clockScope{clock};
    ScopedURLOpener urls;
    std::shared_ptr<RecordingNotificationPresenter> presenter = std::make_shared<RecordingNotificationPresenter>();
    std::shared_ptr<LocalNotificationScheduler> scheduler;
    std::unique_ptr<Window> window;
    MainTabBarController *tabs = nullptr;

private:
    ScopedApplicationStyleSheet m_sheet;
    DeviceProfile m_savedProfile = DeviceProfile::current();
};
