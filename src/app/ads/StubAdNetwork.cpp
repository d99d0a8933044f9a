/*
 * Builds each ad as a StubAdNetworkAd; the delegate is never passed on, so no delegate call is
 * made.
 */
#include "app/ads/StubAdNetwork.h"

#include "app/ads/StubAdNetworkAd.h"

const QString StubAdNetwork::kNoSDKReason = QStringLiteral("No ad network SDK is available.");

AdNetworkAd *StubAdNetwork::makeAd(const AdRequest &request, AdNetworkDelegate *, QWidget *parent)
{
    return new StubAdNetworkAd(request, parent);
}
