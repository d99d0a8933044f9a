/*
 * Stores a category's badges in an array keyed by resource id and files each one into a display
 * group held under a prefixed string key. Sorting reorders badges inside shared groups and then
 * the groups themselves, and writes the group array back in that order. The fulfilled count only
 * changes when the recalculation is called; adding a badge leaves it alone.
 */
#include "profile/gamification/KDMGamificationDataCategory.h"

#include <algorithm>

namespace {
// Groups of a name and single badges live in one keyed array: the prefixes keep a group named like
// a resource id apart from that badge's own group.
QString groupKeyForName(const QString &groupName)
{
    return QStringLiteral("group:") + groupName;
}

QString groupKeyForResourceId(qint64 resourceId)
{
    return QStringLiteral("badge:") + QString::number(resourceId);
}
}

void KDMGamificationDataCategory::addGamificationData(const KDDatabaseGamificationData::Ptr &badge)
{
    if (!badge)
        return;
    const qint64 resourceId = badge->resourceId();
    // Returning before grouping means a repeated id never lands in a group twice.
    if (m_dataArray.containsKey(resourceId))
        return;
    m_dataArray.setObject(badge, resourceId);

    const int groupType = badge->groupType();
    if (groupType == 1 || groupType == 2) {
        const QString key = groupKeyForName(badge->groupName());
        KDMGamificationDataGroup::Ptr group = m_groupItems.objectForKey(key);
        // The first badge of a name fixes the group's type and sortOrder; later badges of that
        // name change neither.
        if (!group) {
            group = std::make_shared<KDMGamificationDataGroup>();
            group->setGroupType(groupType);
            group->setSortOrder(badge->sortOrder());
            group->setKey(key);
        }
        group->dataItems().append(badge);
        m_groupItems.setObject(group, key);
    } else if (groupType == 0) {
        // Each badge of type 0 gets a new group that also holds it as its value.
        auto group = std::make_shared<KDMGamificationDataGroup>();
        group->dataItems().append(badge);
        group->setValue(badge);
        group->setSortOrder(badge->sortOrder());
        group->setKey(groupKeyForResourceId(resourceId));
        m_groupItems.setObject(group, group->key());
    }
}

void KDMGamificationDataCategory::sortDataGroupsByGroupPriorityIfNeeded()
{
    std::vector<KDMGamificationDataGroup::Ptr> groups = m_groupItems.objects();
    for (const KDMGamificationDataGroup::Ptr &group : groups) {
        // Type 0 groups hold a single badge, so there is nothing to sort.
        if (group->groupType() == 0)
            continue;
        QList<KDDatabaseGamificationData::Ptr> &items = group->dataItems();
        std::stable_sort(items.begin(), items.end(), [](const auto &a, const auto &b) {
            return a->groupPriority() < b->groupPriority();
        });
    }
    std::stable_sort(groups.begin(), groups.end(), [](const auto &a, const auto &b) { return a->sortOrder() < b->sortOrder(); });
    // Cleared and refilled so the keyed array holds the groups in sorted order.
    m_groupItems.removeAllObjects();
    for (const KDMGamificationDataGroup::Ptr &group : groups)
        m_groupItems.setObject(group, group->key());
}

void KDMGamificationDataCategory::recalculateFulfilledGamificationDataCount()
{
    // Counts every stored badge, including badges of a group type that belongs to no group.
    m_fulfilledDataCount = int(std::count_if(m_dataArray.begin(), m_dataArray.end(), [](const auto &badge) { return badge->fulfilled(); }));
}
