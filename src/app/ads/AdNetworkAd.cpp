/*
 * Sits at the request's frame on a clear ground and keeps a copy of the request.
 */
#include "app/ads/AdNetworkAd.h"

AdNetworkAd::AdNetworkAd(const AdRequest &request, QWidget *parent) : View(request.frame, parent), m_request(request)
{
    setBackgroundColor(Qt::transparent);
}
