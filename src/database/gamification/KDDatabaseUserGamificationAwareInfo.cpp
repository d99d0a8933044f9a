/*
 * Implements the per-user achievement synchronisation record by reading and writing two attributes
 * of the wrapped managed object through KDDatabaseRecord. An invalid date and a null user id are
 * stored as nil, so a record never given them reads back an invalid QDateTime and a null QString.
 */
#include "database/gamification/KDDatabaseUserGamificationAwareInfo.h"

KDDatabaseUserGamificationAwareInfo::KDDatabaseUserGamificationAwareInfo(KDManagedObjectPtr object)
    : KDDatabaseRecord(std::move(object), &coreDataClassForPersistentObject())
{
}

const KDEntityDescription &KDDatabaseUserGamificationAwareInfo::coreDataClassForPersistentObject()
{
    return *KDStoreSchema::current().entityNamed(KDStoreSchema::kUserGamificationAware);
}

QDateTime KDDatabaseUserGamificationAwareInfo::lastGamificationUpdatedAt() const
{
    return attributeValue(QStringLiteral("lastGamificationDataUpdatedAt")).toDateTime();
}

void KDDatabaseUserGamificationAwareInfo::setLastGamificationUpdatedAt(const QDateTime &date)
{
    setAttributeValue(QStringLiteral("lastGamificationDataUpdatedAt"), date.isValid() ? QVariant(date) : QVariant());
}

// The user id is kept as text, not as a number.
QString KDDatabaseUserGamificationAwareInfo::userId() const { return attributeValue(QStringLiteral("userId")).toString(); }
void KDDatabaseUserGamificationAwareInfo::setUserId(const QString &userId)
{
    setAttributeValue(QStringLiteral("userId"), userId.isNull() ? QVariant() : QVariant(userId));
}
