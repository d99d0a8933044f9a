/*
 * Passes URLs accepted by isAllowed to QDesktopServices and answers its result; others log their
 * scheme and answer false.
 */
#include "platform/ui/DesktopUrlOpener.h"

#include "platform/ConsoleLog.h"

#include <QDesktopServices>

bool DesktopUrlOpener::openURL(const QUrl &url)
{
    if (!isAllowed(url)) {
        ConsoleLog::log(QStringLiteral("Warning: refusing to open a URL with the scheme \"%1\"").arg(url.scheme()));
        return false;
    }
    return QDesktopServices::openUrl(url);
}
