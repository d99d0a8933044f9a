/*
 * Reports a load failure after each start, one main-queue turn later, unless a stop comes first.
 */
#include "app/ads/StubAdNetworkAd.h"

#include "app/ads/StubAdNetwork.h"
#include "platform/LifetimeGuard.h"
#include "platform/MainQueue.h"

StubAdNetworkAd::StubAdNetworkAd(const AdRequest &request, QWidget *parent) : AdNetworkAd(request, parent)
{
}

void StubAdNetworkAd::start()
{
    // Cleared first, so a start after a stop reports the failure again.
    m_stopped = false;
    MainQueue::async(bindToLifetime(this, [this] {
        if (!m_stopped)
            Q_EMIT didFailToLoad(StubAdNetwork::kNoSDKReason);
    }));
}

void StubAdNetworkAd::stop()
{
    m_stopped = true;
}
