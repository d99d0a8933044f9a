#pragma once
// Whether a route to a target is reachable, and through which kind of network: not reachable (0),
// via Wi-Fi (1; a wired link counts as Wi-Fi) or via the mobile network (2).
//
// The wrapper owns its flag source. On Linux the source is Qt's network information where a
// backend runs, otherwise the kernel's routing tables. Once `startNotifer` has succeeded, each
// change posts kNetworkReachabilityChangedNotification on the default centre, on the thread that
// started it, with the wrapper as sender and object. Used from one thread (main in this system);
// destroying the wrapper stops its notifier.
#include "common/KDReachabilitySource.h"

#include <QHostAddress>
#include <QMetaType>
#include <QString>

#include <memory>

enum KDNetworkStatus : int {
    NotReachable = 0,
    ReachableViaWiFi = 1,
    ReachableViaWWAN = 2,
};

class KDReachability {
public:
    static const QString kNetworkReachabilityChangedNotification; // "kNetworkReachabilityChangedNotification"

    // Null for an empty host name. A name that is an address is the address's route; any other
    // name is resolved asynchronously and is not reachable until it resolves to an address with a
    // route (see KDHostNameReachabilitySource); the answer posts the change notification once the
    // notifier runs.
    static std::unique_ptr<KDReachability> reachabilityWithHostName(const QString &hostName);
    // Null for an address that is neither IPv4 nor IPv6.
    static std::unique_ptr<KDReachability> reachabilityWithAddress(const QHostAddress &address);
    // The general internet route (the address 0.0.0.0).
    static std::unique_ptr<KDReachability> reachabilityForInternetConnection();
    // The local link (the link-local address 169.254.0.0); answers with the local-link rule.
    static std::unique_ptr<KDReachability> reachabilityForLocalWiFi();

    KDReachability(std::unique_ptr<KDReachabilitySource> source, bool localWiFi);
    ~KDReachability();
    KDReachability(const KDReachability &) = delete;
    KDReachability &operator=(const KDReachability &) = delete;

    // Starts posting change notifications; false when the source cannot be watched.
    bool startNotifer();
    void stopNotifer();

    // From the current flags; NotReachable when they cannot be read.
    KDNetworkStatus currentReachabilityStatus() const;
    // The connection-required flag; false when the flags cannot be read.
    bool connectionRequired() const;

    static KDNetworkStatus networkStatusForFlags(quint32 flags);
    static KDNetworkStatus localWiFiStatusForFlags(quint32 flags);

    bool localWiFiRef() const { return m_localWiFi; }
    KDReachabilitySource *source() const { return m_source.get(); }

private:
    std::unique_ptr<KDReachabilitySource> m_source;
    bool m_localWiFi;
    bool m_notifying = false;
};

Q_DECLARE_METATYPE(KDReachability *)
