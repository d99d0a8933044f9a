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
};
