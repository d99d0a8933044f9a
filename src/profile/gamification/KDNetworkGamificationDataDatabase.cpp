/*
 * Copies one server achievement item into a stored record and turns the server's words into stored
 * codes through a shared lookup table. The write reports whether this item newly fulfils the
 * record. It turns the item's value list into new value records and replaces the stored list with
 * them.
 */
#include "profile/gamification/KDNetworkGamificationDataDatabase.h"

namespace {
// Linear, exact and case-sensitive lookup. An empty string or an unknown word gives 0. For
// example, "Badge" gives 0, not 1.
int codeForString(const QString &text, std::initializer_list<std::pair<const char *, int>> table)
{
    for (const auto &[word, code] : table) {
        if (text == QLatin1String(word))
            return code;
    }
    return 0;
}
}

int KDNetworkGamificationDataDatabase::entityTypeForString(const QString &text)
{
    return codeForString(text, {{"user", 1}});
}

int KDNetworkGamificationDataDatabase::resourceTypeForString(const QString &text)
{
    return codeForString(text, {{"badge", 1}, {"record", 2}});
}

int KDNetworkGamificationDataDatabase::groupTypeForString(const QString &text)
{
    return codeForString(text, {{"stack", 1}, {"milestone", 2}});
}

int KDNetworkGamificationDataDatabase::stateForString(const QString &text)
{
    return codeForString(text, {{"hidden", 1}, {"secret", 2}, {"visible", 3}, {"awarded", 4}});
}

int KDNetworkGamificationDataDatabase::relatedResourceTypeForString(const QString &text)
{
    return codeForString(text, {{"run_session", 1}});
}

KDDatabaseGamificationDataValue::Ptr KDNetworkGamificationDataDatabase::databaseGamificationDataValue(const KDNetworkGamificationDataValue &value)
{
    // A record that could not be made is returned as null, and the caller skips it.
    KDDatabaseGamificationDataValue::Ptr record = KDDatabaseGamificationDataValue::createEntity();
    if (record) {
        record->setType(value.valueType);
        record->setValue(value.value);
    }
    return record;
}

QList<KDDatabaseGamificationDataValue::Ptr> KDNetworkGamificationDataDatabase::databaseValuesForNetworkValues(
    const QList<KDNetworkGamificationDataValue> &values)
{
    QList<KDDatabaseGamificationDataValue::Ptr> records;
    for (const KDNetworkGamificationDataValue &value : values) {
        // Null records are dropped, so the list can be shorter than the input while keeping its
        // order.
        if (KDDatabaseGamificationDataValue::Ptr record = databaseGamificationDataValue(value))
            records.append(record);
    }
    return records;
}

bool KDNetworkGamificationDataDatabase::writeNetworkDataIntoDatabaseData(const KDNetworkGamificationData &item,
                                                                        KDDatabaseGamificationData &record)
{
    // Must be read before the state part overwrites the fulfilled flag below. Otherwise a badge
    // fulfilled by this item would never count as new.
    const bool newlyFulfilled = !record.fulfilled() && item.state && item.state->fulfilled;

    // Identity fields are written even when the item has no content or state part.
    record.setEntityType(entityTypeForString(item.entityType));
    record.setEntityId(item.entityId);
    record.setResourceType(resourceTypeForString(item.resourceType));
    record.setResourceId(item.resourceId);
    record.setResourceTimestamp(item.resourceTimestamp);
    record.setResourceVersionCreated(item.resourceVersionCreated);

    // With no content part, the stored names, sort fields and picture addresses keep their
    // previous values.
    if (const auto &content = item.content) {
        record.setContentName(content->contentName);
        record.setCategoryName(content->categoryName);
        record.setAppPlatform(content->appPlatform);
        record.setAppBranch(content->appBranch);
        record.setAppFeatureSet(content->appFeatureSet);
        record.setSubscriptionType(content->subscriptionType);
        record.setSortOrder(content->sortOrder);
        record.setGroupType(groupTypeForString(content->groupType));
        record.setGroupName(content->groupName);
        record.setGroupPriority(content->groupPriority);
        record.setTitle(content->title);
        record.setDescriptionFulfilled(content->descriptionFulfilled);
        record.setDescriptionNonFulfilled(content->descriptionNonFulfilled);
        record.setImageBaseUrlAwarded(content->imageBaseUrlAwarded);
        record.setImageBaseUrlVisible(content->imageBaseUrlVisible);
        record.setImageBaseUrlSecret(content->imageBaseUrlSecret);
        record.setImageBaseUrlHidden(content->imageBaseUrlHidden);
    }

    // With no state part, the state, fulfilment and values stay as stored, and the result is
    // false.
    if (const auto &state = item.state) {
        record.setCurrentState(stateForString(state->currentState));
        record.setFulfilled(state->fulfilled);
        record.setFulfilledPercentage(state->fulfilledPercentage);
        record.setStateReachedAwarded(state->stateReachedAwarded);
        record.setStateReachedSecret(state->stateReachedSecret);
        record.setStateReachedVisible(state->stateReachedVisible);
        record.setStateReachedHidden(state->stateReachedHidden);
        record.setValues(databaseValuesForNetworkValues(state->values));
        record.setRelatedResourceType(relatedResourceTypeForString(state->relatedResourceType));
        record.setRelatedResourceId(state->relatedResourceId);
    }
    return newlyFulfilled;
}
