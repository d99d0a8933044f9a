/*
 * Tracks the application's life-cycle state from the events of one watched window and posts the
 * matching notifications through the default notification centre. The state starts Inactive,
 * becomes Active or Background on the main-queue turn after didFinishLaunching, and then moves
 * between Active and Background through enterBackground and enterForeground. The flags m_launched
 * and m_terminated gate every transition. The event filter maps hide and minimise to Background,
 * show and restore to Active, and close to either hiding into the tray or termination.
 */
#include "platform/ui/Application.h"

#include "platform/DeviceProfile.h"
#include "platform/MainQueue.h"
#include "platform/NotificationCenter.h"
#include "platform/Settings.h"
#include "platform/ui/ScreenSaverInhibitor.h"
#include "platform/ui/UrlOpener.h"
#include "platform/ui/Window.h"

#include <QCloseEvent>
#include <QSystemTrayIcon>
#include <QWindowStateChangeEvent>

const QString Application::DidBecomeActiveNotification = QStringLiteral("ApplicationDidBecomeActiveNotification");
const QString Application::WillResignActiveNotification = QStringLiteral("ApplicationWillResignActiveNotification");
const QString Application::DidEnterBackgroundNotification = QStringLiteral("ApplicationDidEnterBackgroundNotification");
const QString Application::WillEnterForegroundNotification = QStringLiteral("ApplicationWillEnterForegroundNotification");
const QString Application::WillTerminateNotification = QStringLiteral("ApplicationWillTerminateNotification");

namespace {
Application *sharedApplication = nullptr;
}

Application::Application()
{
    Q_ASSERT(MainQueue::isMain());
    // The instance made last wins; the destructor clears the pointer only while it still points
    // here, so destroying an older instance leaves a newer one reachable.
    sharedApplication = this;
}

Application::~Application()
{
    if (sharedApplication == this)
        sharedApplication = nullptr;
    if (m_window)
        m_window->removeEventFilter(this);
}

Application *Application::shared()
{
    return sharedApplication;
}

void Application::applyDeviceOptions(const QStringList &arguments)
{
    // Only the screen size is replaced; every other field of the current profile is kept.
    if (arguments.contains(QStringLiteral("--short-screen")) || Settings::shared().boolean(QStringLiteral("display.shortScreen"))) {
        DeviceProfile profile = DeviceProfile::current();
        profile.screenSizePoints = QSize(320, 480);
        DeviceProfile::setCurrent(profile);
    }
}

void Application::setIdleTimerDisabled(bool disabled)
{
    m_idleTimerDisabled = disabled;
    // Without an inhibitor the flag is only stored; setScreenSaverInhibitor applies it later.
    if (m_screenSaverInhibitor)
        m_screenSaverInhibitor->setInhibited(disabled);
}

void Application::setScreenSaverInhibitor(ScreenSaverInhibitor *inhibitor)
{
    // Passing the inhibitor already installed keeps it rather than deleting it.
    if (m_screenSaverInhibitor && m_screenSaverInhibitor != inhibitor)
        delete m_screenSaverInhibitor;
    m_screenSaverInhibitor = inhibitor;
    if (inhibitor) {
        inhibitor->setParent(this);
        // An inhibitor installed after setIdleTimerDisabled catches up with the stored flag at
        // once.
        inhibitor->setInhibited(m_idleTimerDisabled);
    }
}

void Application::watch(Window *window)
{
    // Only one window is followed at a time, so the previous one stops reporting here.
    if (m_window)
        m_window->removeEventFilter(this);
    m_window = window;
    if (window)
        window->installEventFilter(this);
}

void Application::didFinishLaunching()
{
    // Later calls are ignored, so the launch notification is posted at most once.
    if (m_launched)
        return;
    m_launched = true;
    // The guarded pointer turns the queued block into a no-op if the application is destroyed
    // before the block runs.
    QPointer<Application> self(this);
    MainQueue::async([self] {
        if (!self || self->m_terminated)
            return;
        // A window that is hidden when the block runs gives Background without any notification;
        // its later Show event brings the application to Active through enterForeground.
        if (self->m_window && !self->m_window->isVisible()) {
            self->m_state = State::Background;
            return;
        }
        self->m_state = State::Active;
        NotificationCenter::defaultCenter().post(DidBecomeActiveNotification, self.data());
    });
}

void Application::enterBackground()
{
    // Inactive (before the queued launch block has run) and Background are both ignored.
    // Will-resign is posted while the state is still Active, and did-enter-background after it has
    // changed.
    if (!m_launched || m_state != State::Active)
        return;
    NotificationCenter::defaultCenter().post(WillResignActiveNotification, this);
    m_state = State::Background;
    NotificationCenter::defaultCenter().post(DidEnterBackgroundNotification, this);
}

void Application::enterForeground()
{
    // Once terminated, the application never returns to Active.
    if (!m_launched || m_state != State::Background || m_terminated)
        return;
    NotificationCenter::defaultCenter().post(WillEnterForegroundNotification, this);
    m_state = State::Active;
    NotificationCenter::defaultCenter().post(DidBecomeActiveNotification, this);
}

void Application::terminate()
{
    if (m_terminated)
        return;
    // Observers of an active application receive resign and background before terminate.
    enterBackground();
    m_terminated = true;
    NotificationCenter::defaultCenter().post(WillTerminateNotification, this);
}

bool Application::trayAvailable()
{
    // The tray icon is made once, on the first close to the tray, and is reused afterwards.
    if (m_tray)
        return true;
    if (!QSystemTrayIcon::isSystemTrayAvailable())
        return false;
    m_tray = new QSystemTrayIcon(this);
    // The tooltip takes the window title only at creation and does not follow later changes.
    if (m_window)
        m_tray->setToolTip(m_window->windowTitle());
    connect(m_tray, &QSystemTrayIcon::activated, this, [this] {
        if (m_window) {
            m_window->showNormal();
            m_window->raise();
            m_window->activateWindow();
        }
    });
    m_tray->show();
    return true;
}

bool Application::eventFilter(QObject *watched, QEvent *event)
{
    // Events of any other object pass through unchanged.
    if (watched != m_window)
        return QObject::eventFilter(watched, event);
    switch (event->type()) {
    case QEvent::Hide:
        enterBackground();
        break;
    case QEvent::Show:
        // A window shown while minimised stays in Background.
        if (!m_window->isMinimized())
            enterForeground();
        break;
    case QEvent::WindowStateChange:
        if (m_window->isMinimized())
            enterBackground();
        else if (m_window->isVisible())
            enterForeground();
        break;
    case QEvent::Close:
        // Ignoring the event and returning true keeps the window alive; hiding it then sends Hide,
        // which moves the application to Background.
        if (m_closesToTray && trayAvailable()) {
            event->ignore();
            m_window->hide();
            return true;
        }
        terminate();
        break;
    default:
        break;
    }
    // Handled events are still passed on, so the window processes them as usual.
    return QObject::eventFilter(watched, event);
}

bool Application::openURL(const QUrl &url)
{
    return UrlOpener::shared().openURL(url);
}
