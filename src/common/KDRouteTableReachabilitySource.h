#pragma once
// Reachability from the kernel's routing tables (/proc/net/route and /proc/net/ipv6_route) and the
// interfaces in /sys/class/net, watched through a route netlink socket.
//
// Targets: the general internet route (a default route over an interface that is up), the local
// link (an interface other than loopback and the mobile network that is up and has a directly
// connected route; Ethernet counts as Wi-Fi) and one address (the longest matching route). A route
// over a mobile-broadband interface adds the WWAN flag; a route without a gateway adds is-direct.
// The file locations can be replaced (tests). Used from the thread that made it.
#include "common/KDReachabilitySource.h"

#include <QHostAddress>
#include <QString>

#include <memory>

class QSocketNotifier;

class KDRouteTableReachabilitySource : public KDReachabilitySource {
public:
    enum class Target { Internet, LocalLink, Address };

    struct Locations {
        QString ipv4RouteTable = QStringLiteral("/proc/net/route");
        QString ipv6RouteTable = QStringLiteral("/proc/net/ipv6_route");
        QString interfaces = QStringLiteral("/sys/class/net");
    };

    explicit KDRouteTableReachabilitySource(Target target, QHostAddress address = QHostAddress());
    KDRouteTableReachabilitySource(Target target, QHostAddress address, Locations locations);
    ~KDRouteTableReachabilitySource() override;

    std::optional<quint32> flags() const override;
    bool startWatching(std::function<void()> changed) override;
    void stopWatching() override;

private:
    struct Route;
    struct Interface;
    bool readRoutes(std::vector<Route> &routes) const;
    Interface interfaceNamed(const QString &name) const;
    void onNetlinkReadable();

    Target m_target;
    QHostAddress m_address;
    Locations m_locations;
    int m_netlinkSocket = -1;
    std::unique_ptr<QSocketNotifier> m_notifier;
    std::function<void()> m_changed;
    std::optional<quint32> m_lastFlags;
};
