#pragma once
// One outside ad network, reached through its SDK; here a narrow interface (no SDK exists on this
// platform: the application's networks are StubAdNetwork). Main thread only.
#include "app/ads/AdNetworkAd.h"

class AdNetworkDelegate;

class AdNetwork {
public:
    virtual ~AdNetwork() = default;

    // A new ad as the request describes, owned by `parent`, not yet started. The network asks
    // `delegate` its questions while the ad lives; the delegate must outlive the ad.
    virtual AdNetworkAd *makeAd(const AdRequest &request, AdNetworkDelegate *delegate, QWidget *parent) = 0;

    // Whether the network's ads may use the device's location (on until the launch switches it off).
    bool locationServicesEnabled() const { return m_locationServicesEnabled; }
    void setLocationServicesEnabled(bool enabled) { m_locationServicesEnabled = enabled; }

private:
    bool m_locationServicesEnabled = true;
};
