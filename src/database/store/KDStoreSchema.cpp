/*
 * Builds the application's one store schema of six entity descriptions, each with its attributes,
 * and hands out a single shared instance through current(). The constructor numbers the entities
 * by position, so the order in makeCurrent fixes each entity's index. attr and keyAttr build
 * attribute descriptions, the latter for attributes that hold another object's key and name the
 * matching attribute on the other side. Lookup by name is a linear search over the entities.
 */
#include "database/store/KDStoreSchema.h"

// These names are also the table names in the store file: KDStoreFileCheck accepts a table only
// when entityNamed finds it, so changing one makes existing files fail as ForeignSchema.
const QString KDStoreSchema::kUser = QStringLiteral("KDCoreDataUser");
const QString KDStoreSchema::kUserAdditionalInfo = QStringLiteral("KDCoreDataUserAdditionalInfo");
const QString KDStoreSchema::kHeartRateMeasurement = QStringLiteral("KDCoreDataHeartRateMeasurement");
const QString KDStoreSchema::kGamificationData = QStringLiteral("KDMCoreDataGamificationData");
const QString KDStoreSchema::kGamificationDataValue = QStringLiteral("KDMCoreDataGamificationDataValue");
const QString KDStoreSchema::kUserGamificationAware = QStringLiteral("KDCoreDataUserGamificationAware");

KDStoreSchema::KDStoreSchema(QVector<KDEntityDescription> entities)
    : m_entities(std::move(entities))
{
    // Example: kUser, added first in makeCurrent, gets index 0 and kUserGamificationAware, added
    // last, gets 5; reordering the entities renumbers them.
    for (int i = 0; i < m_entities.size(); ++i)
        m_entities[i].m_index = i;
}

// Exact, case-sensitive match, nullptr for an unknown name. The pointer refers into m_entities, so
// it is valid while the schema lives, which for current() is the rest of the program.
const KDEntityDescription *KDStoreSchema::entityNamed(const QString &name) const
{
    for (const KDEntityDescription &entity : m_entities) {
        if (entity.name() == name)
            return &entity;
    }
    return nullptr;
}

namespace {

KDAttributeDescription attr(const char *name, KDAttributeType type)
{
    KDAttributeDescription description;
    description.name = QString::fromLatin1(name);
    description.type = type;
    return description;
}

KDAttributeDescription keyAttr(const char *name, const QString &target, const char *inverse)
{
    // The target entity is the one whose key this attribute stores; the inverse names the
    // attribute on that entity that points back.
    KDAttributeDescription description = attr(name, KDAttributeType::ObjectKey);
    description.targetEntity = target;
    description.inverseName = QString::fromLatin1(inverse);
    return description;
}

KDStoreSchema makeCurrent()
{
    using T = KDAttributeType;
    QVector<KDEntityDescription> entities;

    // The third argument pairs with keyAttr: additionalInfo here targets kUserAdditionalInfo with
    // inverse user, and that entity's user attribute targets kUser with inverse additionalInfo, so
    // the two sides name each other; values and gamificationData below do the same.
    entities << KDEntityDescription(KDStoreSchema::kUser,
        {attr("globalId", T::UnsignedInteger64), attr("email", T::String), attr("password", T::String),
         attr("firstName", T::String), attr("lastName", T::String), attr("birthday", T::Date),
         attr("weight", T::Float), attr("heightInCm", T::Float), attr("genderIsMale", T::Boolean),
         attr("usesMetricSystem", T::Boolean), attr("facebookAccessToken", T::String),
         attr("imageURLString", T::String)},
        {{QStringLiteral("additionalInfo"), KDStoreSchema::kUserAdditionalInfo, QStringLiteral("user"), false}},
        {{QStringLiteral("globalId")}});

    entities << KDEntityDescription(KDStoreSchema::kUserAdditionalInfo,
        {attr("stepLength", T::Double), keyAttr("user", KDStoreSchema::kUser, "additionalInfo")},
        {}, {{QStringLiteral("user")}});

    entities << KDEntityDescription(KDStoreSchema::kHeartRateMeasurement,
        {attr("date", T::Date), attr("clientLocalId", T::Integer64), attr("heartRateValue", T::Integer32),
         attr("measurementType", T::Integer32), attr("feelingId", T::Integer32), attr("notes", T::String),
         attr("temperature", T::Double), attr("measurementDuration", T::Double), attr("serverId", T::Integer64),
         attr("updatedAt", T::Date), attr("deletedAt", T::Date), attr("userId", T::String)},
        {}, {{QStringLiteral("userId"), QStringLiteral("deletedAt")}, {QStringLiteral("date")}, {QStringLiteral("serverId")}});

    entities << KDEntityDescription(KDStoreSchema::kGamificationData,
        {attr("entityType", T::Integer16), attr("entityId", T::Integer64), attr("resourceType", T::Integer16),
         attr("resourceId", T::Integer64), attr("resourceTimestamp", T::Date),
         attr("resourceVersion", T::Integer32), attr("resourceVersionCreated", T::Date),
         attr("contentName", T::String), attr("categoryName", T::String), attr("appPlatform", T::String),
         attr("appBranch", T::String), attr("appFeatureSet", T::String), attr("subscriptionType", T::String),
         attr("sortOrder", T::Integer32), attr("groupType", T::Integer16), attr("groupName", T::String),
         attr("groupPriority", T::Integer32), attr("title", T::String),
         attr("descriptionFulfilled", T::String), attr("descriptionNonFulfilled", T::String),
         attr("imageBaseUrlAwarded", T::String), attr("imageBaseUrlVisible", T::String),
         attr("imageBaseUrlSecret", T::String), attr("imageBaseUrlHidden", T::String),
         attr("currentState", T::Integer16), attr("fulfilled", T::Boolean),
         attr("fulfilledPercentage", T::Float), attr("stateReachedAwarded", T::Date),
         attr("stateReachedVisible", T::Date), attr("stateReachedSecret", T::Date),
         attr("stateReachedHidden", T::Date), attr("relatedResourceType", T::Integer16),
         attr("relatedResourceId", T::Integer64), attr("userId", T::String)},
        {{QStringLiteral("values"), KDStoreSchema::kGamificationDataValue, QStringLiteral("gamificationData"), true}},
        {{QStringLiteral("userId"), QStringLiteral("resourceType")}});

    entities << KDEntityDescription(KDStoreSchema::kGamificationDataValue,
        {attr("type", T::String), attr("value", T::String),
         keyAttr("gamificationData", KDStoreSchema::kGamificationData, "values")},
        {}, {{QStringLiteral("gamificationData")}});

    entities << KDEntityDescription(KDStoreSchema::kUserGamificationAware,
        {attr("lastGamificationDataUpdatedAt", T::Date), attr("userId", T::String)},
        {}, {{QStringLiteral("userId")}});

    return KDStoreSchema(std::move(entities));
}

} // namespace

const KDStoreSchema &KDStoreSchema::current()
{
    // A function-local static is built once, on the first call, and C++ makes that initialization
    // thread-safe; it also keeps valid the reference to the schema that KDPersistentStore holds in
    // m_schema.
    static const KDStoreSchema schema = makeCurrent();
    return schema;
}
