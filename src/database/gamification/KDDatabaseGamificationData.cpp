/*
 * Implements the achievement item record on top of KDDatabaseRecord: each getter reads one
 * attribute of the wrapped managed object by its entity attribute name and converts the QVariant
 * to the typed result, and each setter writes it back without saving. String and date setters turn
 * a null QString or an invalid QDateTime into an invalid QVariant, so the attribute is nil rather
 * than holding an empty or invalid value. Values are not held by pointer: each value record
 * carries this item's object key in its "gamificationData" attribute, which values() queries and
 * setValues() rewrites. The image helpers map a state code to one of the four base URLs and append
 * a device suffix.
 */
#include "database/gamification/KDDatabaseGamificationData.h"

#include <unordered_set>

// Hands the base class the entity description from coreDataClassForPersistentObject(), so a
// wrapped object and a newly inserted one both use the gamification data entity.
KDDatabaseGamificationData::KDDatabaseGamificationData(KDManagedObjectPtr object)
    : KDDatabaseRecord(std::move(object), &coreDataClassForPersistentObject())
{
}

// Looks the entity up by its schema name in the current schema on every call and answers it by
// reference.
const KDEntityDescription &KDDatabaseGamificationData::coreDataClassForPersistentObject()
{
    return *KDStoreSchema::current().entityNamed(KDStoreSchema::kGamificationData);
}

// Numeric getters read a nil attribute as 0, because toInt, toLongLong and toFloat give 0 for an
// invalid QVariant; nil and a stored 0 therefore read the same.
int KDDatabaseGamificationData::entityType() const { return attributeValue(QStringLiteral("entityType")).toInt(); }
void KDDatabaseGamificationData::setEntityType(int value) { setAttributeValue(QStringLiteral("entityType"), value); }

qint64 KDDatabaseGamificationData::entityId() const { return attributeValue(QStringLiteral("entityId")).toLongLong(); }
void KDDatabaseGamificationData::setEntityId(qint64 value) { setAttributeValue(QStringLiteral("entityId"), value); }

int KDDatabaseGamificationData::resourceType() const { return attributeValue(QStringLiteral("resourceType")).toInt(); }
void KDDatabaseGamificationData::setResourceType(int value) { setAttributeValue(QStringLiteral("resourceType"), value); }

qint64 KDDatabaseGamificationData::resourceId() const { return attributeValue(QStringLiteral("resourceId")).toLongLong(); }
void KDDatabaseGamificationData::setResourceId(qint64 value) { setAttributeValue(QStringLiteral("resourceId"), value); }

// An attribute that is nil reads as an invalid QDateTime, the same value the setter below turns
// back into nil.
QDateTime KDDatabaseGamificationData::resourceTimestamp() const { return attributeValue(QStringLiteral("resourceTimestamp")).toDateTime(); }
// An invalid date is stored as an invalid QVariant, so the attribute is truly nil and a predicate
// comparing it with nil (IS NULL) matches it.
void KDDatabaseGamificationData::setResourceTimestamp(const QDateTime &value) { setAttributeValue(QStringLiteral("resourceTimestamp"), value.isValid() ? QVariant(value) : QVariant()); }

int KDDatabaseGamificationData::resourceVersion() const { return attributeValue(QStringLiteral("resourceVersion")).toInt(); }
void KDDatabaseGamificationData::setResourceVersion(int value) { setAttributeValue(QStringLiteral("resourceVersion"), value); }

QDateTime KDDatabaseGamificationData::resourceVersionCreated() const { return attributeValue(QStringLiteral("resourceVersionCreated")).toDateTime(); }
void KDDatabaseGamificationData::setResourceVersionCreated(const QDateTime &value) { setAttributeValue(QStringLiteral("resourceVersionCreated"), value.isValid() ? QVariant(value) : QVariant()); }

// A nil attribute reads back as a null QString, since toString on an invalid QVariant gives one.
QString KDDatabaseGamificationData::contentName() const { return attributeValue(QStringLiteral("contentName")).toString(); }
// Only a null string becomes nil; an empty but non-null string is stored as a value, so "" and nil
// stay distinct.
void KDDatabaseGamificationData::setContentName(const QString &value) { setAttributeValue(QStringLiteral("contentName"), value.isNull() ? QVariant() : QVariant(value)); }

QString KDDatabaseGamificationData::categoryName() const { return attributeValue(QStringLiteral("categoryName")).toString(); }
void KDDatabaseGamificationData::setCategoryName(const QString &value) { setAttributeValue(QStringLiteral("categoryName"), value.isNull() ? QVariant() : QVariant(value)); }

QString KDDatabaseGamificationData::appPlatform() const { return attributeValue(QStringLiteral("appPlatform")).toString(); }
void KDDatabaseGamificationData::setAppPlatform(const QString &value) { setAttributeValue(QStringLiteral("appPlatform"), value.isNull() ? QVariant() : QVariant(value)); }

QString KDDatabaseGamificationData::appBranch() const { return attributeValue(QStringLiteral("appBranch")).toString(); }
void KDDatabaseGamificationData::setAppBranch(const QString &value) { setAttributeValue(QStringLiteral("appBranch"), value.isNull() ? QVariant() : QVariant(value)); }

QString KDDatabaseGamificationData::appFeatureSet() const { return attributeValue(QStringLiteral("appFeatureSet")).toString(); }
void KDDatabaseGamificationData::setAppFeatureSet(const QString &value) { setAttributeValue(QStringLiteral("appFeatureSet"), value.isNull() ? QVariant() : QVariant(value)); }

QString KDDatabaseGamificationData::subscriptionType() const { return attributeValue(QStringLiteral("subscriptionType")).toString(); }
void KDDatabaseGamificationData::setSubscriptionType(const QString &value) { setAttributeValue(QStringLiteral("subscriptionType"), value.isNull() ? QVariant() : QVariant(value)); }

int KDDatabaseGamificationData::sortOrder() const { return attributeValue(QStringLiteral("sortOrder")).toInt(); }
void KDDatabaseGamificationData::setSortOrder(int value) { setAttributeValue(QStringLiteral("sortOrder"), value); }

int KDDatabaseGamificationData::groupType() const { return attributeValue(QStringLiteral("groupType")).toInt(); }
void KDDatabaseGamificationData::setGroupType(int value) { setAttributeValue(QStringLiteral("groupType"), value); }

QString KDDatabaseGamificationData::groupName() const { return attributeValue(QStringLiteral("groupName")).toString(); }
void KDDatabaseGamificationData::setGroupName(const QString &value) { setAttributeValue(QStringLiteral("groupName"), value.isNull() ? QVariant() : QVariant(value)); }

int KDDatabaseGamificationData::groupPriority() const { return attributeValue(QStringLiteral("groupPriority")).toInt(); }
void KDDatabaseGamificationData::setGroupPriority(int value) { setAttributeValue(QStringLiteral("groupPriority"), value); }

QString KDDatabaseGamificationData::title() const { return attributeValue(QStringLiteral("title")).toString(); }
void KDDatabaseGamificationData::setTitle(const QString &value) { setAttributeValue(QStringLiteral("title"), value.isNull() ? QVariant() : QVariant(value)); }

QString KDDatabaseGamificationData::descriptionFulfilled() const { return attributeValue(QStringLiteral("descriptionFulfilled")).toString(); }
void KDDatabaseGamificationData::setDescriptionFulfilled(const QString &value) { setAttributeValue(QStringLiteral("descriptionFulfilled"), value.isNull() ? QVariant() : QVariant(value)); }

QString KDDatabaseGamificationData::descriptionNonFulfilled() const { return attributeValue(QStringLiteral("descriptionNonFulfilled")).toString(); }
void KDDatabaseGamificationData::setDescriptionNonFulfilled(const QString &value) { setAttributeValue(QStringLiteral("descriptionNonFulfilled"), value.isNull() ? QVariant() : QVariant(value)); }

QString KDDatabaseGamificationData::imageBaseUrlAwarded() const { return attributeValue(QStringLiteral("imageBaseUrlAwarded")).toString(); }
void KDDatabaseGamificationData::setImageBaseUrlAwarded(const QString &value) { setAttributeValue(QStringLiteral("imageBaseUrlAwarded"), value.isNull() ? QVariant() : QVariant(value)); }

QString KDDatabaseGamificationData::imageBaseUrlVisible() const { return attributeValue(QStringLiteral("imageBaseUrlVisible")).toString(); }
void KDDatabaseGamificationData::setImageBaseUrlVisible(const QString &value) { setAttributeValue(QStringLiteral("imageBaseUrlVisible"), value.isNull() ? QVariant() : QVariant(value)); }

QString KDDatabaseGamificationData::imageBaseUrlSecret() const { return attributeValue(QStringLiteral("imageBaseUrlSecret")).toString(); }
void KDDatabaseGamificationData::setImageBaseUrlSecret(const QString &value) { setAttributeValue(QStringLiteral("imageBaseUrlSecret"), value.isNull() ? QVariant() : QVariant(value)); }

QString KDDatabaseGamificationData::imageBaseUrlHidden() const { return attributeValue(QStringLiteral("imageBaseUrlHidden")).toString(); }
void KDDatabaseGamificationData::setImageBaseUrlHidden(const QString &value) { setAttributeValue(QStringLiteral("imageBaseUrlHidden"), value.isNull() ? QVariant() : QVariant(value)); }

// Holds the state code that imageBaseUrlForState and the current-state URL helpers in the header
// consume.
int KDDatabaseGamificationData::currentState() const { return attributeValue(QStringLiteral("currentState")).toInt(); }
void KDDatabaseGamificationData::setCurrentState(int value) { setAttributeValue(QStringLiteral("currentState"), value); }

// A nil attribute reads as false.
bool KDDatabaseGamificationData::fulfilled() const { return attributeValue(QStringLiteral("fulfilled")).toBool(); }
void KDDatabaseGamificationData::setFulfilled(bool value) { setAttributeValue(QStringLiteral("fulfilled"), value); }

float KDDatabaseGamificationData::fulfilledPercentage() const { return attributeValue(QStringLiteral("fulfilledPercentage")).toFloat(); }
void KDDatabaseGamificationData::setFulfilledPercentage(float value) { setAttributeValue(QStringLiteral("fulfilledPercentage"), value); }

QDateTime KDDatabaseGamificationData::stateReachedAwarded() const { return attributeValue(QStringLiteral("stateReachedAwarded")).toDateTime(); }
void KDDatabaseGamificationData::setStateReachedAwarded(const QDateTime &value) { setAttributeValue(QStringLiteral("stateReachedAwarded"), value.isValid() ? QVariant(value) : QVariant()); }

QDateTime KDDatabaseGamificationData::stateReachedVisible() const { return attributeValue(QStringLiteral("stateReachedVisible")).toDateTime(); }
void KDDatabaseGamificationData::setStateReachedVisible(const QDateTime &value) { setAttributeValue(QStringLiteral("stateReachedVisible"), value.isValid() ? QVariant(value) : QVariant()); }

QDateTime KDDatabaseGamificationData::stateReachedSecret() const { return attributeValue(QStringLiteral("stateReachedSecret")).toDateTime(); }
void KDDatabaseGamificationData::setStateReachedSecret(const QDateTime &value) { setAttributeValue(QStringLiteral("stateReachedSecret"), value.isValid() ? QVariant(value) : QVariant()); }

QDateTime KDDatabaseGamificationData::stateReachedHidden() const { return attributeValue(QStringLiteral("stateReachedHidden")).toDateTime(); }
void KDDatabaseGamificationData::setStateReachedHidden(const QDateTime &value) { setAttributeValue(QStringLiteral("stateReachedHidden"), value.isValid() ? QVariant(value) : QVariant()); }

int KDDatabaseGamificationData::relatedResourceType() const { return attributeValue(QStringLiteral("relatedResourceType")).toInt(); }
void KDDatabaseGamificationData::setRelatedResourceType(int value) { setAttributeValue(QStringLiteral("relatedResourceType"), value); }

qint64 KDDatabaseGamificationData::relatedResourceId() const { return attributeValue(QStringLiteral("relatedResourceId")).toLongLong(); }
void KDDatabaseGamificationData::setRelatedResourceId(qint64 value) { setAttributeValue(QStringLiteral("relatedResourceId"), value); }

// Answers the value records whose "gamificationData" attribute equals this item's object key; an
// unwrapped record answers an empty list without fetching.
QList<KDDatabaseGamificationDataValue::Ptr> KDDatabaseGamificationData::values() const
{
    KDManagedObjectPtr item = coreDataObject();
    if (!item)
        return {};
    KDFetchRequest request;
    request.entity = &KDDatabaseGamificationDataValue::coreDataClassForPersistentObject();
    // The relation is matched by the key's plain value, the same value setValues stamps on each
    // attached value.
    request.predicate = KDPredicate::comparison(QStringLiteral("gamificationData"), KDPredicate::Operator::Equal, item->objectKey().key);
    QList<KDManagedObjectPtr> objects;
    item->managedObjectContext()->executeFetchRequest(request, &objects); // a failure reads as no values (logged)
    return KDDatabaseGamificationDataValue::managedObjectsWithCoreDataObjects(objects);
}

// Works in three passes over the given list: collect the keys to keep, delete held values outside
// that set, then stamp this item's key on every given value. For example, with A and B held and B
// and C given, A is deleted, B stays and C is attached. An empty list deletes every held value; no
// save happens here.
void KDDatabaseGamificationData::setValues(const QList<KDDatabaseGamificationDataValue::Ptr> &values)
{
    KDManagedObjectPtr item = coreDataObject();
    if (!item)
        return;
    // The values it holds and is given again stay; only the others are deleted.
    std::unordered_set<KDObjectKey> kept;
    // Null entries and records with no managed object are skipped here and in the last pass, so
    // they are neither kept nor attached.
    for (const auto &value : values) {
        if (value && value->coreDataObject())
            kept.insert(value->coreDataObject()->objectKey());
    }
    // Fetched before the attach pass, so this list holds only what the item had on entry; values
    // being newly attached are never candidates for deletion.
    for (const auto &held : this->values()) {
        if (!kept.count(held->coreDataObject()->objectKey()))
            held->deleteEntity();
    }
    // Attaching rewrites the value's "gamificationData" attribute, which also moves a value away
    // from any other item it was attached to; a value listed twice is simply stamped twice.
    for (const auto &value : values) {
        if (value && value->coreDataObject())
            value->coreDataObject()->setValueForKey(QStringLiteral("gamificationData"), item->objectKey().key);
    }
}

// Codes 0 (none) and any code outside 1 to 4 fall to the default and give a null string, which the
// URL helpers below pass through unchanged.
QString KDDatabaseGamificationData::imageBaseUrlForState(int state) const
{
    switch (state) {
    case 1: return imageBaseUrlHidden();
    case 2: return imageBaseUrlSecret();
    case 3: return imageBaseUrlVisible();
    case 4: return imageBaseUrlAwarded();
    default: return QString();
    }
}

QString KDDatabaseGamificationData::iPhoneImageUrlForState(int state) const
{
    const QString base = imageBaseUrlForState(state);
    return base.isNull() ? QString() : base + QStringLiteral("_iphone@2x.jpg");
}

QString KDDatabaseGamificationData::iPadImageUrlForState(int state) const
{
    const QString base = imageBaseUrlForState(state);
    return base.isNull() ? QString() : base + QStringLiteral("_ipad@2x.jpg");
}
