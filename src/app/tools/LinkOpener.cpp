/*
 * Hands an address to the shared URL opener. Only when the opener refuses it does this show an
 * untitled alert with a localized reason and the address.
 */
#include "app/tools/LinkOpener.h"

#include "common/KDLocalization.h"
#include "platform/Format.h"
#include "platform/ui/AlertPresenter.h"
#include "platform/ui/UrlOpener.h"

const QString LinkOpener::kNotOpenedMessage = QStringLiteral("The address could not be opened.");
const QString LinkOpener::kOkButtonTitle = QStringLiteral("OK");

bool LinkOpener::open(const QUrl &url, QWidget *parent)
{
    if (UrlOpener::shared().openURL(url))
        return true;
    const QString reason = KDLocalizedString(kNotOpenedMessage);
    const QString address = url.toString();
    // The reason and the address go on two lines, and the reason alone is passed as the fallback
    // text.
    const QString message = Format::formatOr(QStringLiteral("%@\n%@"), {reason, address}, reason);
    AlertPresenter::present(Alert::alert(QString(), message, KDLocalizedString(kOkButtonTitle)), parent);
    return false;
}
