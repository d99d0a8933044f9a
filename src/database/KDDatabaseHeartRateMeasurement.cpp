/*
 * Maps each property of a stored heart-rate measurement onto the managed-object attribute of the
 * same name, through KDDatabaseObject's attributeValue and setAttributeValue. The helpers below
 * turn an absent value into an invalid QVariant on the way in, and an invalid QVariant into
 * std::nullopt on the way out, so clearing a property writes nil rather than zero or an invalid
 * date. Nothing here saves, and markAsDeleted only stamps deletedAt with the shared clock's time.
 */
#include "database/KDDatabaseHeartRateMeasurement.h"

#include "platform/Clock.h"

namespace {

// Registered during static initialisation so KDDatabaseHeartRateMeasurement::Ptr can travel in a
// QVariant; the constructor's void cast references this constant.
const int kMeasurementPtrMetaType = qRegisterMetaType<KDDatabaseHeartRateMeasurement::Ptr>();

// An invalid variant (a nil attribute) gives nullopt. Any other variant goes through value<T>(),
// which yields T's default when the stored type does not convert: a non-numeric string read as int
// gives 0, not nullopt.
template <class T>
std::optional<T> optionalOf(const QVariant &value)
{
    if (!value.isValid())
        return std::nullopt;
    return value.value<T>();
}

// The inverse of optionalOf: nullopt becomes an invalid QVariant, so the attribute is cleared to
// nil and is never stored as 0.
template <class T>
QVariant variantOf(const std::optional<T> &value)
{
    return value ? QVariant::fromValue(*value) : QVariant();
}

// An invalid QDateTime, such as a default-constructed one, is written as nil. The getters then
// read nil back as an invalid QDateTime through toDateTime().
QVariant dateVariant(const QDateTime &date)
{
    return date.isValid() ? QVariant(date) : QVariant();
}

} // namespace

KDDatabaseHeartRateMeasurement::KDDatabaseHeartRateMeasurement(KDManagedObjectPtr object)
    : KDDatabaseRecord(std::move(object), &coreDataClassForPersistentObject())
{
    (void)kMeasurementPtrMetaType;
}

// The entity is looked up by name in whatever schema is current at the time of each call.
const KDEntityDescription &KDDatabaseHeartRateMeasurement::coreDataClassForPersistentObject()
{
    return *KDStoreSchema::current().entityNamed(KDStoreSchema::kHeartRateMeasurement);
}

// Every listed name maps to itself. Predicate translation therefore renames none of them, and
// coreDataAttributeFromAttribute finds them directly on the entity. Unlisted properties such as
// notes or temperature are still found directly when the entity has that attribute.
QHash<QString, QString> KDDatabaseHeartRateMeasurement::propertyMappingDictionary()
{
    QHash<QString, QString> mapping;
    for (const char *name : {"clientLocalId", "date", "heartRateValue", "serverId", "updatedAt", "deletedAt", "userId"})
        mapping.insert(QString::fromLatin1(name), QString::fromLatin1(name));
    return mapping;
}

QDateTime KDDatabaseHeartRateMeasurement::date() const { return attributeValue(QStringLiteral("date")).toDateTime(); }
void KDDatabaseHeartRateMeasurement::setDate(const QDateTime &date) { setAttributeValue(QStringLiteral("date"), dateVariant(date)); }

std::optional<qint64> KDDatabaseHeartRateMeasurement::clientLocalId() const
{
    return optionalOf<qint64>(attributeValue(QStringLiteral("clientLocalId")));
}
void KDDatabaseHeartRateMeasurement::setClientLocalId(std::optional<qint64> clientLocalId)
{
    setAttributeValue(QStringLiteral("clientLocalId"), variantOf(clientLocalId));
}

std::optional<int> KDDatabaseHeartRateMeasurement::heartRateValue() const
{
    return optionalOf<int>(attributeValue(QStringLiteral("heartRateValue")));
}
void KDDatabaseHeartRateMeasurement::setHeartRateValue(std::optional<int> heartRateValue)
{
    setAttributeValue(QStringLiteral("heartRateValue"), variantOf(heartRateValue));
}

std::optional<int> KDDatabaseHeartRateMeasurement::measurementType() const
{
    return optionalOf<int>(attributeValue(QStringLiteral("measurementType")));
}
void KDDatabaseHeartRateMeasurement::setMeasurementType(std::optional<int> measurementType)
{
    setAttributeValue(QStringLiteral("measurementType"), variantOf(measurementType));
}

std::optional<int> KDDatabaseHeartRateMeasurement::feelingId() const
{
    return optionalOf<int>(attributeValue(QStringLiteral("feelingId")));
}
void KDDatabaseHeartRateMeasurement::setFeelingId(std::optional<int> feelingId)
{
    setAttributeValue(QStringLiteral("feelingId"), variantOf(feelingId));
}

QString KDDatabaseHeartRateMeasurement::notes() const { return attributeValue(QStringLiteral("notes")).toString(); }
void KDDatabaseHeartRateMeasurement::setNotes(const QString &notes)
{
    // A null QString writes nil, while an empty but non-null string is stored as an empty string.
    // notes() reads nil back as a null QString.
    setAttributeValue(QStringLiteral("notes"), notes.isNull() ? QVariant() : QVariant(notes));
}

std::optional<double> KDDatabaseHeartRateMeasurement::temperature() const
{
    return optionalOf<double>(attributeValue(QStringLiteral("temperature")));
}
void KDDatabaseHeartRateMeasurement::setTemperature(std::optional<double> temperature)
{
    setAttributeValue(QStringLiteral("temperature"), variantOf(temperature));
}

std::optional<double> KDDatabaseHeartRateMeasurement::measurementDuration() const
{
    return optionalOf<double>(attributeValue(QStringLiteral("measurementDuration")));
}
void KDDatabaseHeartRateMeasurement::setMeasurementDuration(std::optional<double> measurementDuration)
{
    setAttributeValue(QStringLiteral("measurementDuration"), variantOf(measurementDuration));
}

std::optional<qint64> KDDatabaseHeartRateMeasurement::serverId() const
{
    return optionalOf<qint64>(attributeValue(QStringLiteral("serverId")));
}
void KDDatabaseHeartRateMeasurement::setServerId(std::optional<qint64> serverId)
{
    setAttributeValue(QStringLiteral("serverId"), variantOf(serverId));
}

QDateTime KDDatabaseHeartRateMeasurement::updatedAt() const { return attributeValue(QStringLiteral("updatedAt")).toDateTime(); }
void KDDatabaseHeartRateMeasurement::setUpdatedAt(const QDateTime &updatedAt)
{
    setAttributeValue(QStringLiteral("updatedAt"), dateVariant(updatedAt));
}

QDateTime KDDatabaseHeartRateMeasurement::deletedAt() const { return attributeValue(QStringLiteral("deletedAt")).toDateTime(); }
void KDDatabaseHeartRateMeasurement::setDeletedAt(const QDateTime &deletedAt)
{
    setAttributeValue(QStringLiteral("deletedAt"), dateVariant(deletedAt));
}

// This is a soft delete: the row stays, only deletedAt changes, and the change reaches the file
// only when one of the saves runs afterwards.
void KDDatabaseHeartRateMeasurement::markAsDeleted()
{
    setDeletedAt(Clock::shared().now());
}
