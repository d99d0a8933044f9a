/*
 * Looks up an English key in the "social" table of the "socialResources" bundle through the shared
 * localization.
 */
#include "social/login/KDSTexts.h"

#include "common/KDLocalization.h"

QString KDSLocalizedString(const QString &key)
{
    return KDLocalization::sharedLocalization().localizedStringWithKey(key, QString(), QStringLiteral("social"),
                                                                       QStringLiteral("socialResources"));
}
