#pragma once
// One badge category: every badge of one categoryName, in order of addition (`dataArray`, keyed by
// resource id), and the display groups built from them (`groupItems`): badges of a stack or
// milestone join the group of their groupName, every other badge of group type 0 gets a group of
// its own, and a badge of an unknown group type counts in the totals but belongs to no group. The
// title, icon and application fields are filled by the profile screen. Main thread only; shared
// between the achievement module and the screens.
#include "common/KDKeyedMutableArray.h"
#include "profile/gamification/KDMGamificationDataGroup.h"

#include <QString>

#include <memory>

class KDMGamificationDataCategory {
public:
    using Ptr = std::shared_ptr<KDMGamificationDataCategory>;
    using GroupArray = KDKeyedMutableArray<KDMGamificationDataGroup::Ptr>;
    using DataArray = KDKeyedMutableArray<KDDatabaseGamificationData::Ptr, qint64>;

    QString name() const { return m_name; }
    void setName(const QString &name) { m_name = name; }
    QString title() const { return m_title; }
    void setTitle(const QString &title) { m_title = title; }
    QString imageUrl() const { return m_imageUrl; }
    void setImageUrl(const QString &imageUrl) { m_imageUrl = imageUrl; }
    QString appBundleId() const { return m_appBundleId; }
    void setAppBundleId(const QString &appBundleId) { m_appBundleId = appBundleId; }
    QString appDownloadUrl() const { return m_appDownloadUrl; }
    void setAppDownloadUrl(const QString &appDownloadUrl) { m_appDownloadUrl = appDownloadUrl; }
    int fulfilledDataCount() const { return m_fulfilledDataCount; }
    void setFulfilledDataCount(int count) { m_fulfilledDataCount = count; }
    const GroupArray &groupItems() const { return m_groupItems; }
    const DataArray &dataArray() const { return m_dataArray; }

    int totalDataCount() const { return int(m_dataArray.count()); }

    // Adds a badge once (a second badge of the same resource id is ignored) and files it in its group.
    void addGamificationData(const KDDatabaseGamificationData::Ptr &badge);
    // Sorts every stack and milestone by groupPriority, then the groups by sortOrder (both stably:
    // equal values keep the order of addition).
    void sortDataGroupsByGroupPriorityIfNeeded();
    // The number of badges in dataArray that are fulfilled.
    void recalculateFulfilledGamificationDataCount();

private:
    QString m_name;
    QString m_title;
    QString m_imageUrl;
    QString m_appBundleId;
    QString m_appDownloadUrl;
    int m_fulfilledDataCount = 0;
    GroupArray m_groupItems;
    DataArray m_dataArray;
};
