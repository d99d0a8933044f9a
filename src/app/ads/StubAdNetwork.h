#pragma once
// An ad network without an SDK behind it, standing where a real network's SDK would: every ad it
// places fails to load, on the next turn of the main queue after `start()`, with the reason
// kNoSDKReason. The ad views then move down their fallback chains (the banner ends at the house
// ad, the full-screen ad tells its host that no ads were found). Main thread only.
#include "app/ads/AdNetwork.h"

class StubAdNetwork : public AdNetwork {
public:
    static const QString kNoSDKReason; // "No ad network SDK is available."

    AdNetworkAd *makeAd(const AdRequest &request, AdNetworkDelegate *delegate, QWidget *parent) override;
};
