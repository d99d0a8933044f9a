/*
 * Implements the value record of an achievement item: its two string attributes, "type" and
 * "value", are read from and written to the wrapped managed object through KDDatabaseRecord. A
 * null QString is stored as nil and reads back null, while an empty string is kept as a value.
 */
#include "database/gamification/KDDatabaseGamificationDataValue.h"

KDDatabaseGamificationDataValue::KDDatabaseGamificationDataValue(KDManagedObjectPtr object)
    : KDDatabaseRecord(std::move(object), &coreDataClassForPersistentObject())
{
}

// Resolved by name from the current schema on each call.
const KDEntityDescription &KDDatabaseGamificationDataValue::coreDataClassForPersistentObject()
{
    return *KDStoreSchema::current().entityNamed(KDStoreSchema::kGamificationDataValue);
}

QString KDDatabaseGamificationDataValue::type() const { return attributeValue(QStringLiteral("type")).toString(); }
void KDDatabaseGamificationDataValue::setType(const QString &type)
{
    setAttributeValue(QStringLiteral("type"), type.isNull() ? QVariant() : QVariant(type));
}

QString KDDatabaseGamificationDataValue::value() const { return attributeValue(QStringLiteral("value")).toString(); }
void KDDatabaseGamificationDataValue::setValue(const QString &value)
{
    setAttributeValue(QStringLiteral("value"), value.isNull() ? QVariant() : QVariant(value));
}
