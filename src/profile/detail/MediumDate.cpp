/*
 * Formats a valid date in the device locale; an invalid date gives an empty string.
 */
#include "profile/detail/MediumDate.h"

#include "platform/DeviceProfile.h"

QString mediumDateString(const QDate &date)
{
    if (!date.isValid())
        return QString();
    return DeviceProfile::current().locale.toString(date, QStringLiteral("MMM d, yyyy"));
}
