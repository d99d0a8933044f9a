#pragma once
// Reachability from Qt's network information, for the general internet route and the local link,
// where a network-information backend runs; the routing tables answer whenever it cannot tell.
//
// Internet: "online" or "site" reachability is reachable (the mobile network adds the WWAN flag);
// local link: a Wi-Fi or Ethernet medium with any connection is reachable and direct. `create`
// answers null when no backend with reachability loads. Main thread only (the network information
// object lives there); it is shared by every source and never unloaded.
#include "common/KDRouteTableReachabilitySource.h"

#include <QMetaObject>

#include <memory>
#include <vector>

class KDNetworkInformationReachabilitySource : public KDReachabilitySource {
public:
    using Target = KDRouteTableReachabilitySource::Target; // Internet or LocalLink

    static std::unique_ptr<KDNetworkInformationReachabilitySource> create(Target target);
    ~KDNetworkInformationReachabilitySource() override;

    std::optional<quint32> flags() const override;
    bool startWatching(std::function<void()> changed) override;
    void stopWatching() override;

private:
    explicit KDNetworkInformationReachabilitySource(Target target);

    Target m_target;
    KDRouteTableReachabilitySource m_fallback;
    std::vector<QMetaObject::Connection> m_connections;
    bool m_fallbackWatching = false;
};
