/*
 * Keeps one process-wide opener in a function-local static, creating a DesktopUrlOpener on the
 * first `shared()` call that finds none, and checks schemes case-insensitively against http, https
 * and mailto.
 */
#include "platform/ui/UrlOpener.h"

#include "platform/ui/DesktopUrlOpener.h"

namespace {
std::shared_ptr<UrlOpener> &installed()
{
    static std::shared_ptr<UrlOpener> opener;
    return opener;
}
}

UrlOpener &UrlOpener::shared()
{
    if (!installed())
        installed() = std::make_shared<DesktopUrlOpener>();
    return *installed();
}

std::shared_ptr<UrlOpener> UrlOpener::setShared(std::shared_ptr<UrlOpener> opener)
{
    auto previous = installed();
    installed() = std::move(opener);
    return previous;
}

bool UrlOpener::isAllowed(const QUrl &url)
{
    const QString scheme = url.scheme().toLower();
    // An invalid URL fails even when its scheme is allowed.
    return url.isValid() && (scheme == QLatin1String("http") || scheme == QLatin1String("https")
                             || scheme == QLatin1String("mailto"));
}
