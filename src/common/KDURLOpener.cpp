/*
 * Keeps one process-wide opener behind a mutex, made on first use as a screen opener that passes
 * valid http or https addresses to UrlOpener; setShared swaps it under the same lock.
 */
#include "common/KDURLOpener.h"

#include "platform/ui/UrlOpener.h"

#include <mutex>

namespace {

// Hands the address to the screen layer's shared opener, which lets only web addresses out.
class ScreenURLOpener : public KDURLOpener {
public:
    bool openURL(const QUrl &url) override
    {
        // The scheme is lowered first, so "HTTPS" passes too; invalid addresses and other schemes
        // answer false without reaching UrlOpener.
        const QString scheme = url.scheme().toLower();
        if (!url.isValid() || (scheme != QLatin1String("http") && scheme != QLatin1String("https")))
            return false;
        return UrlOpener::shared().openURL(url);
    }
};

std::mutex g_mutex;
std::shared_ptr<KDURLOpener> g_shared;

} // namespace

std::shared_ptr<KDURLOpener> KDURLOpener::shared()
{
    std::lock_guard<std::mutex> lock(g_mutex);
    if (!g_shared)
        g_shared = std::make_shared<ScreenURLOpener>();
    return g_shared;
}

std::shared_ptr<KDURLOpener> KDURLOpener::setShared(std::shared_ptr<KDURLOpener> opener)
{
    std::lock_guard<std::mutex> lock(g_mutex);
    std::shared_ptr<KDURLOpener> previous = std::move(g_shared);
    g_shared = std::move(opener);
    return previous;
}
