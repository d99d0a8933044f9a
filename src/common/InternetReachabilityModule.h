#pragma once
// Watches the general internet route and keeps a reachable flag.
//
// Every evaluation (at creation, on each change notification of its own wrapper, and on
// `testInternetReachability`) sets the flag and posts kNotifyInternetReachable or
// kNotifyInternetNotReachable on the default centre with the module as sender and object, also when
// nothing changed. `sharedInternetReachabilityModule()` is made once, on the main thread, and lives
// for the whole process; tests make their own with a wrapper over a fake source. The module owns
// its wrapper. Used on the main thread; `isInternetReachable` may be read from any thread.
#include "common/KDReachability.h"
#include "platform/NotificationCenter.h"

#include <QMetaType>

#include <atomic>
#include <memory>

class InternetReachabilityModule {
public:
    static const QString kNotifyInternetReachable;    // "kNotifyInternetReachable"
    static const QString kNotifyInternetNotReachable; // "kNotifyInternetNotReachable"

    static InternetReachabilityModule &sharedInternetReachabilityModule();

    // Observes reachability changes, starts the wrapper's notifier and evaluates it once.
    explicit InternetReachabilityModule(std::unique_ptr<KDReachability> internetReach);
    ~InternetReachabilityModule();
    InternetReachabilityModule(const InternetReachabilityModule &) = delete;
    InternetReachabilityModule &operator=(const InternetReachabilityModule &) = delete;

    void reachabilityChanged(const Notification &notification);
    // Ignores any wrapper but its own.
    void updateInterfaceWithReachability(const KDReachability *reachability);
    void testInternetReachability();

    bool isInternetReachable() const { return m_isInternetReachable.load(); }
    void setIsInternetReachable(bool reachable) { m_isInternetReachable.store(reachable); }
    KDReachability *internetReach() const { return m_internetReach.get(); }

private:
    std::unique_ptr<KDReachability> m_internetReach;
    ObserverTokenPtr m_observer;
    std::atomic<bool> m_isInternetReachable{false};
};

Q_DECLARE_METATYPE(InternetReachabilityModule *)
