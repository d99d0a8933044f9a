#pragma once
// The application's life cycle on a desktop, told through the notification centre as on the phone:
//   "ApplicationDidBecomeActiveNotification"     once at launch (`didFinishLaunching`), and when the
//                                                watched window is shown again;
//   "ApplicationWillResignActiveNotification",
//   "ApplicationDidEnterBackgroundNotification"  when it is minimised, hidden or closed to the tray;
//   "ApplicationWillEnterForegroundNotification" before "did become active" on the way back;
//   "ApplicationWillTerminateNotification"       when it is closed for good.
// A mere change of keyboard focus between windows changes nothing (a restarted camera would reset a
// running measurement). The sender of each notification is the Application.
//
// Also: opening URLs (through the shared UrlOpener), the idle-timer flag that screens set (with a
// ScreenSaverInhibitor installed, switching the idle timer off holds the desktop's screen saver
// off), the icon badge number (kept; a desktop has no icon badge), and the short-screen option.
// One instance per process, made by the application's main (or a test). Main thread only.
#include "platform/ui/ScreenSaverInhibitor.h"

#include <QObject>
#include <QPointer>
#include <QStringList>
#include <QUrl>

class QSystemTrayIcon;
class QWidget;
class Window;

class Application : public QObject {
    Q_OBJECT
public:
    enum class State { Inactive, Active, Background };

    static const QString DidBecomeActiveNotification;
    static const QString WillResignActiveNotification;
    static const QString DidEnterBackgroundNotification;
    static const QString WillEnterForegroundNotification;
    static const QString WillTerminateNotification;

    Application();
    ~Application() override;
    // The instance made last (null when none lives).
    static Application *shared();

    // Reads the command-line options and settings that shape the device: "--short-screen" or the
    // setting "display.shortScreen" make the screen 320 x 480 points. Call before making windows.
    static void applyDeviceOptions(const QStringList &arguments);

    // Follows the window's minimise, hide, show and close from now on.
    void watch(Window *window);
    // Launch is over: the application becomes active (the notification is posted on the main queue,
    // after the caller's own launch work).
    void didFinishLaunching();
    State state() const { return m_state; }

    // Closing the watched window hides it to the system tray when a tray exists and this is on.
    void setClosesToTray(bool closes) { m_closesToTray = closes; }
    bool closesToTray() const { return m_closesToTray; }

    bool openURL(const QUrl &url);

    bool isIdleTimerDisabled() const { return m_idleTimerDisabled; }
    void setIdleTimerDisabled(bool disabled);
    // What the idle-timer flag steers from now on (the application's main installs one on the
    // session bus; none: the flag is only kept). The application owns it.
    void setScreenSaverInhibitor(ScreenSaverInhibitor *inhibitor);
    ScreenSaverInhibitor *screenSaverInhibitor() const { return m_screenSaverInhibitor; }
    int applicationIconBadgeNumber() const { return m_badgeNumber; }
    void setApplicationIconBadgeNumber(int number) { m_badgeNumber = number; }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void enterBackground();
    void enterForeground();
    void terminate();
    bool trayAvailable();

    State m_state = State::Inactive;
    bool m_launched = false;
    bool m_terminated = false;
    bool m_closesToTray = true;
    bool m_idleTimerDisabled = false;
    int m_badgeNumber = 0;
    // The watched Window, held as a QWidget: while ~QWidget hides it, it is no Window any more.
    QPointer<QWidget> m_window;
    QSystemTrayIcon *m_tray = nullptr;
    QPointer<ScreenSaverInhibitor> m_screenSaverInhibitor;
};
