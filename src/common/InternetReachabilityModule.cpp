/*
 * Keeps a reachability flag for the internet wrapper it owns and announces each evaluation. The
 * constructor subscribes to the change notification, starts the wrapper's notifier and evaluates
 * once. Each later notification whose object is the module's own wrapper evaluates again, and
 * testInternetReachability does the same on demand. Every evaluation stores the flag atomically
 * and then posts one of two notifications.
 */
#include "common/InternetReachabilityModule.h"

const QString InternetReachabilityModule::kNotifyInternetReachable = QStringLiteral("kNotifyInternetReachable");
const QString InternetReachabilityModule::kNotifyInternetNotReachable = QStringLiteral("kNotifyInternetNotReachable");

InternetReachabilityModule &InternetReachabilityModule::sharedInternetReachabilityModule()
{
    // Lives for the whole process: never destroyed, so its notifier never outlives the event loop.
    static InternetReachabilityModule *instance =
        new InternetReachabilityModule(KDReachability::reachabilityForInternetConnection());
    return *instance;
}

InternetReachabilityModule::InternetReachabilityModule(std::unique_ptr<KDReachability> internetReach)
    : m_internetReach(std::move(internetReach))
{
    // The module subscribes before it starts the notifier, so a change reported right after the
    // start already has a listener.
    m_observer = NotificationCenter::defaultCenter().addObserver(
        KDReachability::kNetworkReachabilityChangedNotification,
        [this](const Notification &notification) { reachabilityChanged(notification); });
    // A module built without a wrapper starts nothing, and its flag stays false.
    if (m_internetReach)
        m_internetReach->startNotifer();
    updateInterfaceWithReachability(m_internetReach.get());
}

InternetReachabilityModule::~InternetReachabilityModule()
{
    m_observer.reset();
    if (m_internetReach)
        m_internetReach->stopNotifer();
}

void InternetReachabilityModule::reachabilityChanged(const Notification &notification)
{
    // A notification whose object is not a KDReachability pointer is ignored, and
    // updateInterfaceWithReachability then filters out other wrappers.
    if (notification.object.metaType() != QMetaType::fromType<KDReachability *>())
        return;
    updateInterfaceWithReachability(notification.object.value<KDReachability *>());
}

void InternetReachabilityModule::updateInterfaceWithReachability(const KDReachability *reachability)
{
    // A null wrapper, or any wrapper other than the owned one, leaves the flag unchanged and posts
    // nothing.
    if (!reachability || reachability != m_internetReach.get())
        return;
    // Any status other than NotReachable counts as reachable.
    const bool reachable = reachability->currentReachabilityStatus() != NotReachable;
    m_isInternetReachable.store(reachable);
    // This is posted after the flag is stored, so observers that read isInternetReachable see the
    // new value. It is posted even when the value has not changed.
    NotificationCenter::defaultCenter().post(reachable ? kNotifyInternetReachable : kNotifyInternetNotReachable,
                                             this, QVariant::fromValue(this));
}

void InternetReachabilityModule::testInternetReachability()
{
    updateInterfaceWithReachability(m_internetReach.get());
}
