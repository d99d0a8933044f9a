#pragma once
// One display group of a badge category: a single badge (type 0), a stack (1) or a milestone series
// (2). A single group holds its badge as `value` and as the one item; stacks and milestones hold
// their badges in `dataItems`, sorted by groupPriority once their category is sorted. The group
// remembers the key under which its category files it (`key`), so a re-sorted category files it
// under the same key again. Main thread only; shared between its category and the screens.
#include "database/gamification/KDDatabaseGamificationData.h"

#include <QList>
#include <QString>

#include <memory>

class KDMGamificationDataGroup {
public:
    using Ptr = std::shared_ptr<KDMGamificationDataGroup>;

    int groupType() const { return m_groupType; }
    void setGroupType(int groupType) { m_groupType = groupType; }
    QList<KDDatabaseGamificationData::Ptr> &dataItems() { return m_dataItems; }
    const QList<KDDatabaseGamificationData::Ptr> &dataItems() const { return m_dataItems; }
    void setDataItems(const QList<KDDatabaseGamificationData::Ptr> &items) { m_dataItems = items; }
    KDDatabaseGamificationData::Ptr value() const { return m_value; }
    void setValue(const KDDatabaseGamificationData::Ptr &value) { m_value = value; }
    int sortOrder() const { return m_sortOrder; }
    void setSortOrder(int sortOrder) { m_sortOrder = sortOrder; }
    QString key() const { return m_key; }
    void setKey(const QString &key) { m_key = key; }

    // "KDMGamificationDataGroup (<sort order>): Group" (or "No Group" for a single badge).
    QString description() const;

private:
    int m_groupType = 0;
    QList<KDDatabaseGamificationData::Ptr> m_dataItems;
    KDDatabaseGamificationData::Ptr m_value;
    int m_sortOrder = 0;
    QString m_key;
};
