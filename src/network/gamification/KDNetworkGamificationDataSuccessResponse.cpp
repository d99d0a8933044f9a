/*
 * Turns the dictionary of an achievement synchronisation reply into the server's time and the
 * badge and record lists. fromReply reads "now" first and refuses the whole reply when it does not
 * fit, then itemsFrom walks each list and builds one item per element through contentFrom and
 * stateFrom, which use the small readers object, text and time. Each item threads a single ok flag
 * through every reader, so a member that does not fit anywhere in the item, nested ones included,
 * drops that item alone and the rest of the list is kept.
 */
#include "network/gamification/KDNetworkGamificationDataSuccessResponse.h"

#include "network/engine/KDNJson.h"
#include "network/engine/KDNReplyValue.h"
#include "platform/ConsoleLog.h"

namespace {
// The object under the key; empty when it is missing, null, no object or empty.
QVariantMap object(const QVariantMap &map, const QString &key)
{
    return KDNJson::map(map, key);
}

QString text(const QVariantMap &map, const char *key)
{
    return KDNReplyValue::string(map.value(QLatin1String(key)));
}

// A time member: invalid when missing; otherwise the server time (1970 for a null).
QDateTime time(const QVariantMap &map, const char *key, bool *ok)
{
    // Presence is checked first so that a missing member stays an invalid time, while a present
    // null goes to the server-time reader and reads as 1970.
    const QString name = QLatin1String(key);
    return map.contains(name) ? KDNReplyValue::serverTime(map.value(name), ok) : QDateTime();
}

std::optional<KDNetworkGamificationDataContent> contentFrom(const QVariantMap &item, bool *ok)
{
    const QVariantMap map = object(item, QStringLiteral("content"));
    // A content object that is missing, null or empty gives no content at all, not a content with
    // empty texts.
    if (map.isEmpty())
        return std::nullopt;
    KDNetworkGamificationDataContent content;
    content.contentName = text(map, "contentName");
    content.categoryName = text(map, "categoryName");
    content.appPlatform = text(map, "appPlatform");
    content.appBranch = text(map, "appBranch");
    content.appFeatureSet = text(map, "appFeatureSet");
    content.subscriptionType = text(map, "subscriptionType");
    // Numbers share the item's ok flag, so a sortOrder or groupPriority that does not fit an int
    // drops the whole item, not only its content.
    content.sortOrder = KDNReplyValue::intValue(map.value(QStringLiteral("sortOrder")), ok);
    content.groupType = text(map, "groupType");
    content.groupName = text(map, "groupName");
    content.groupPriority = KDNReplyValue::intValue(map.value(QStringLiteral("groupPriority")), ok);
    const QVariantMap translations = object(map, QStringLiteral("translations"));
    // Without a translations object the title and both descriptions stay empty strings.
    if (!translations.isEmpty()) {
        content.title = text(translations, "title");
        content.descriptionFulfilled = text(translations, "fulfilledDescription");
        content.descriptionNonFulfilled = text(translations, "nonFulfilledDescription");
    }
    const QVariantMap images = object(map, QStringLiteral("stateAssetBaseUrls"));
    if (!images.isEmpty()) {
        content.imageBaseUrlAwarded = text(images, "awarded");
        content.imageBaseUrlVisible = text(images, "visible");
        content.imageBaseUrlSecret = text(images, "secret");
        content.imageBaseUrlHidden = text(images, "hidden");
    }
    return content;
}

std::optional<KDNetworkGamificationDataState> stateFrom(const QVariantMap &item, bool *ok)
{
    const QVariantMap map = object(item, QStringLiteral("state"));
    if (map.isEmpty())
        return std::nullopt;
    KDNetworkGamificationDataState state;
    state.currentState = text(map, "currentState");
    state.fulfilled = KDNReplyValue::flag(map.value(QStringLiteral("fulfilled")));
    state.fulfilledPercentage = KDNReplyValue::floatValue(map.value(QStringLiteral("fulfilledPercentage")), ok);
    const QVariantMap reached = object(map, QStringLiteral("stateReached"));
    if (!reached.isEmpty()) {
        state.stateReachedAwarded = time(reached, "awarded", ok);
        state.stateReachedVisible = time(reached, "visible", ok);
        state.stateReachedSecret = time(reached, "secret", ok);
        state.stateReachedHidden = time(reached, "hidden", ok);
    }
    // Values are appended in the reply's order; unlike the items, no check here requires an
    // element to be an object.
    for (const QVariant &element : KDNJson::list(map, QStringLiteral("values"))) {
        const QVariantMap entry = KDNJson::mapValue(element);
        KDNetworkGamificationDataValue value;
        value.valueType = text(entry, "type");
        // The value's text: a number gives its decimal text.
        value.value = KDNJson::stringValue(entry.value(QStringLiteral("value")));
        state.values.append(value);
    }
    state.relatedResourceType = text(map, "relatedResourceType");
    // The related id also reports through the item's ok, so an id beyond 64 bits drops the item.
    state.relatedResourceId = KDNReplyValue::longLong(map.value(QStringLiteral("relatedResourceId")), ok);
    return state;
}

QList<KDNetworkGamificationData> itemsFrom(const QVariantMap &reply, const QString &key)
{
    QList<KDNetworkGamificationData> items;
    for (const QVariant &element : KDNJson::list(reply, key)) {
        const QVariantMap map = KDNJson::mapValue(element);
        const std::optional<quint64> resourceId = KDNReplyValue::serverId(map.value(QStringLiteral("resourceId")));
        // ok starts false for an element that is no object or has no positive resourceId; the
        // remaining members are still read, and the item is dropped only at the end.
        bool ok = element.typeId() == QMetaType::QVariantMap && resourceId.has_value();
        KDNetworkGamificationData item;
        item.entityType = text(map, "entityType");
        item.entityId = KDNReplyValue::longLong(map.value(QStringLiteral("entityId")), &ok);
        item.resourceType = text(map, "resourceType");
        // The fallback 0 only reaches items that are dropped below, because a kept item always had
        // a resourceId.
        item.resourceId = qint64(resourceId.value_or(0));
        item.resourceTimestamp = time(map, "resourceTimestamp", &ok);
        item.resourceVersionCreated = time(map, "resourceVersionCreated", &ok);
        item.content = contentFrom(map, &ok);
        item.state = stateFrom(map, &ok);
        // One log line covers every cause, so it does not tell which member was at fault.
        if (!ok) {
            ConsoleLog::log(QStringLiteral("Achievement sync: an item of \"%1\" is skipped: no object with a positive "
                                           "\"resourceId\", or a value that does not fit its field")
                                .arg(key));
            continue;
        }
        items.append(item);
    }
    return items;
}
}

KDNetworkGamificationDataSuccessResponse::KDNetworkGamificationDataSuccessResponse(int httpStatusCode,
                                                                                   std::optional<QVariantMap> responseDictionary)
    : KDNSuccessResponse(httpStatusCode, std::move(responseDictionary))
{
}

std::shared_ptr<KDNetworkGamificationDataSuccessResponse> KDNetworkGamificationDataSuccessResponse::fromReply(
    int httpStatusCode, const std::optional<QVariantMap> &responseDictionary)
{
    std::shared_ptr<KDNetworkGamificationDataSuccessResponse> response(
        new KDNetworkGamificationDataSuccessResponse(httpStatusCode, responseDictionary));
    const QVariantMap reply = response->dictionary();
    // Only the "now" reader can touch ok here: a missing "now" keeps it true and leaves an invalid
    // time, so a reply without one, such as a 204 with nothing new, is still accepted.
    bool ok = true;
    response->m_now = time(reply, "now", &ok);
    if (!ok)
        return nullptr;
    // Badges and records are read separately; a malformed item in one list does not affect the
    // other, and neither list can refuse the response.
    response->m_badges = itemsFrom(reply, QStringLiteral("badges"));
    response->m_records = itemsFrom(reply, QStringLiteral("records"));
    return response;
}
