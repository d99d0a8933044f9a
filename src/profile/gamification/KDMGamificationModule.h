#pragma once
// The current user's badges and exercise records, held in memory sorted into badge categories and
// display groups, and kept in step with the server's achievement synchronisation.
//
// One shared module (`defaultModule()`); the session module's entry point gives it its user, engine
// and delegate and registers it as a user delegate. A user change (login, remind-later, logout)
// clears what it holds and posts kNotifyGamificationDataChanged; the stored data are loaded lazily
// by the next load, synchronisation or handed-in reply. A local user (no server account) never
// loads or synchronises: the collections stay null.
//
// A synchronisation posts kNotifyGamificationSyncForCurrentUserWillStart, sends the user's last
// server time, writes every badge and record of the reply into the store (new ones bound to the
// user), re-sorts the categories, stores the reply's server time on the user, saves, and then, on
// the main queue, tells the delegate and posts kNotifyGamificationSyncForCurrentUserFinished with
// the newly fulfilled badges under "userObject" (no user info after a 204 reply: nothing new; an
// empty list after a 503 reply, which counts as an empty synchronisation). Any other failure posts
// kNotifyGamificationSyncForCurrentUserFailed and changes nothing. A badge whose picture address
// changed has its old pictures removed from the image loader. Back in the foreground more than 12
// hours after the last finished synchronisation (always after a user change), it synchronises.
// Every notification's sender and object is the module.
//
// Main thread only: its internal queue is the main queue, the engine answers there, and store
// records are made and saved in the main thread's context. Queued steps are bound to the module's
// lifetime. The module owns its image loader (which outlives user changes); the engine and the
// delegate are not owned.
#include "common/KDKeyedMutableArray.h"
#include "common/KDURLImageLoader.h"
#include "database/KDDatabaseUser.h"
#include "platform/LifetimeGuard.h"
#include "platform/NotificationCenter.h"
#include "platform/ui/WeakDelegate.h"
#include "profile/gamification/KDMGamificationDataCategory.h"
#include "profile/gamification/KDMGamificationModuleDelegate.h"
#include "profile/session/KDMeModuleUserDelegate.h"

#include <QDateTime>
#include <QList>
#include <QString>

#include <atomic>
#include <functional>
#include <memory>
#include <optional>

class KDNetworkEngine;
class KDNetworkGamificationDataSuccessResponse;
class KDNSuccessResponse;

extern const QString kNotifyGamificationSyncForCurrentUserWillStart;
extern const QString kNotifyGamificationSyncForCurrentUserFinished;
extern const QString kNotifyGamificationSyncForCurrentUserFailed;
extern const QString kNotifyGamificationDataChanged;

class KDMGamificationModule : public KDMeModuleUserDelegate {
public:
    using Ptr = std::shared_ptr<KDMGamificationModule>;
    using BadgeList = QList<KDDatabaseGamificationData::Ptr>;
    using CategoryArray = KDKeyedMutableArray<KDMGamificationDataCategory::Ptr>;
    using DataArray = KDKeyedMutableArray<KDDatabaseGamificationData::Ptr, qint64>;

    static constexpr qint64 kForegroundResyncSeconds = 43200;

    // The shared module, made once (thread-safe) on first use.
    static const Ptr &defaultModule();
    // A module of its own (tests); the shared one is made the same way.
    KDMGamificationModule();
    ~KDMGamificationModule() override;
    KDMGamificationModule(const KDMGamificationModule &) = delete;
    KDMGamificationModule &operator=(const KDMGamificationModule &) = delete;

    // The held collections; null until the user's data are loaded.
    const CategoryArray *badgeCategoriesForCurrentUser() const { return m_badgeCategories.get(); }
    const DataArray *recordsForCurrentUser() const { return m_records.get(); }
    const DataArray *allBadges() const { return m_allBadges.get(); }

    void syncGamificationDataForCurrentUser();
    // Makes sure the stored data are loaded (on the internal queue), then calls the completion on
    // the main queue.
    void loadLocalGamificationData(std::function<void()> completion);
    // Takes a reply of any server request that carries achievement data under "gamification" and
    // applies it like a synchronisation reply; NO (nothing done) for a local user, a null reply or a
    // reply without that entry.
    bool parseAndHandleGamificationDataResponse(const std::shared_ptr<KDNSuccessResponse> &response);

    void clearCurrentData();
    void resetCurrentData();

    // --- Steps (public for the entry points and tests)
    void ensureLocalDataAreLoadedForCurrentUser();
    void rebuildGamificationDataCategoriesAndSortGroupByGroupPriorityWithBadges(const BadgeList &badges);
    void startSyncGamificationData();
    void handleNetworkGamificationDataSuccessResponse(const std::shared_ptr<KDNetworkGamificationDataSuccessResponse> &response);
    void syncGamificationDataFinished(const QDateTime &serverTime, const std::optional<BadgeList> &newBadges);
    // Removes the old pictures of a state from the image loader when the stored base URL exists and
    // differs from the new one (also when there is no new one); YES when it did.
    bool invalidateOldImageUrlForGamificationDataIfNeeded(const KDDatabaseGamificationData &data, int state,
                                                          const QString &newBaseImageUrl);
    void applicationWillEnterForeground();

    // --- User delegate
    void meModuleDidLoginUser(KDMeModule *module, const KDDatabaseUser::Ptr &user) override;
    void meModuleWillRemindUserLaterToLogin(KDMeModule *module, const KDDatabaseUser::Ptr &user) override;
    void meModuleDidLogoutUser(KDMeModule *module, const KDDatabaseUser::Ptr &user) override;

    // --- Fields
    QDateTime lastTimeGamificationSyncFinished() const { return m_lastTimeGamificationSyncFinished; }
    bool localDataLoaded() const { return m_localDataLoaded; }
    std::shared_ptr<KDNetworkEngine> networkEngine() const { return m_networkEngine.lock(); }
    void setNetworkEngine(const std::shared_ptr<KDNetworkEngine> &engine) { m_networkEngine = engine; }
    bool isSyncing() const { return m_isSyncing.load(); }
    KDDatabaseUser::Ptr currentUser() const { return m_currentUser; }
    void setCurrentUser(const KDDatabaseUser::Ptr &user) { m_currentUser = user; }
    KDURLImageLoader *imageLoader() const { return m_imageLoader.get(); }
    KDMGamificationModuleDelegate *delegate() const { return m_delegate.get(); }
    void setDelegate(KDMGamificationModuleDelegate *delegate) { m_delegate.set(delegate); }

private:
    void registerNotifications();
    void userChanged(const KDDatabaseUser::Ptr &user);
    void post(const QString &name, const QVariant &userObject = QVariant());
    bool currentUserIsLocal() const;

    std::unique_ptr<CategoryArray> m_badgeCategories;
    std::unique_ptr<DataArray> m_allBadges;
    std::unique_ptr<DataArray> m_records;
    QDateTime m_lastTimeGamificationSyncFinished;
    bool m_localDataLoaded = false;
    std::weak_ptr<KDNetworkEngine> m_networkEngine;
    std::atomic<bool> m_isSyncing{false};
    // Up from the call that queues a synchronisation until it has finished or failed, so a second
    // call before the queued start has run does not queue another.
    bool m_syncQueued = false;
    KDDatabaseUser::Ptr m_currentUser;
    std::unique_ptr<KDURLImageLoader> m_imageLoader;
    WeakDelegate<KDMGamificationModuleDelegate> m_delegate;
    ObserverTokenPtr m_foregroundObserver;
    LifetimeGuard m_lifetime;
};

Q_DECLARE_METATYPE(KDMGamificationModule *)
Q_DECLARE_METATYPE(KDMGamificationModule::BadgeList)
