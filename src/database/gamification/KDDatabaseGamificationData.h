#pragma once
// One achievement item (entity "KDMCoreDataGamificationData"): a badge (resourceType 1) or an
// exercise record (resourceType 2) as the server's achievement synchronisation sends it, with its
// typed values. A getter and a setter per attribute (none saves); the owner is set only through
// KDDatabaseUser::addBadge / addRecord. Code attributes: entityType 1 "user"; groupType 0 none,
// 1 stack, 2 milestone; currentState 1 hidden, 2 secret, 3 visible, 4 awarded, 0 none;
// relatedResourceType 1 "run_session". Dates are answered in UTC. Same thread rules as
// KDDatabaseObject. Only the saves report a failure (KDDatabaseObject).
#include "database/KDDatabaseRecord.h"
#include "database/gamification/KDDatabaseGamificationDataValue.h"

class KDDatabaseGamificationData : public KDDatabaseRecord<KDDatabaseGamificationData> {
public:
    static constexpr const char *kClassName = "KDDatabaseGamificationData";

    // Wraps the object; with null, inserts a new item into the current thread's context.
    explicit KDDatabaseGamificationData(KDManagedObjectPtr object);
    static const KDEntityDescription &coreDataClassForPersistentObject();

    int entityType() const;
    void setEntityType(int value);
    qint64 entityId() const;
    void setEntityId(qint64 value);
    int resourceType() const;
    void setResourceType(int value);
    qint64 resourceId() const;
    void setResourceId(qint64 value);
    QDateTime resourceTimestamp() const;
    void setResourceTimestamp(const QDateTime &value);
    int resourceVersion() const;
    void setResourceVersion(int value);
    QDateTime resourceVersionCreated() const;
    void setResourceVersionCreated(const QDateTime &value);
    QString contentName() const;
    void setContentName(const QString &value);
    QString categoryName() const;
    void setCategoryName(const QString &value);
    QString appPlatform() const;
    void setAppPlatform(const QString &value);
    QString appBranch() const;
    void setAppBranch(const QString &value);
    QString appFeatureSet() const;
    void setAppFeatureSet(const QString &value);
    QString subscriptionType() const;
    void setSubscriptionType(const QString &value);
    int sortOrder() const;
    void setSortOrder(int value);
    int groupType() const;
    void setGroupType(int value);
    QString groupName() const;
    void setGroupName(const QString &value);
    int groupPriority() const;
    void setGroupPriority(int value);
    QString title() const;
    void setTitle(const QString &value);
    QString descriptionFulfilled() const;
    void setDescriptionFulfilled(const QString &value);
    QString descriptionNonFulfilled() const;
    void setDescriptionNonFulfilled(const QString &value);
    QString imageBaseUrlAwarded() const;
    void setImageBaseUrlAwarded(const QString &value);
    QString imageBaseUrlVisible() const;
    void setImageBaseUrlVisible(const QString &value);
    QString imageBaseUrlSecret() const;
    void setImageBaseUrlSecret(const QString &value);
    QString imageBaseUrlHidden() const;
    void setImageBaseUrlHidden(const QString &value);
    int currentState() const;
    void setCurrentState(int value);
    bool fulfilled() const;
    void setFulfilled(bool value);
    float fulfilledPercentage() const;
    void setFulfilledPercentage(float value);
    QDateTime stateReachedAwarded() const;
    void setStateReachedAwarded(const QDateTime &value);
    QDateTime stateReachedVisible() const;
    void setStateReachedVisible(const QDateTime &value);
    QDateTime stateReachedSecret() const;
    void setStateReachedSecret(const QDateTime &value);
    QDateTime stateReachedHidden() const;
    void setStateReachedHidden(const QDateTime &value);
    int relatedResourceType() const;
    void setRelatedResourceType(int value);
    qint64 relatedResourceId() const;
    void setRelatedResourceId(qint64 value);

    KDManagedObjectPtr coreDataStore() const { return coreDataObject(); }

    // The item's values, new records in creation order; empty when it has none.
    QList<KDDatabaseGamificationDataValue::Ptr> values() const;
    // Deletes every value the item holds from the item's context, then attaches the given ones.
    void setValues(const QList<KDDatabaseGamificationDataValue::Ptr> &values);

    bool isInStackGroup() const { return groupType() == 1; }
    bool isInMilestoneGroup() const { return groupType() == 2; }
    // 1 hidden, 2 secret, 3 visible, 4 awarded; a null QString for any other code.
    QString imageBaseUrlForState(int state) const;
    // That base URL followed by "_iphone@2x.jpg" / "_ipad@2x.jpg"; null without base URL.
    QString iPhoneImageUrlForState(int state) const;
    QString iPadImageUrlForState(int state) const;
    QString iPhoneImageUrlForCurrentState() const { return iPhoneImageUrlForState(currentState()); }
    QString iPadImageUrlForCurrentState() const { return iPadImageUrlForState(currentState()); }
};
