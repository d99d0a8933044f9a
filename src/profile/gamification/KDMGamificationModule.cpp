/*
 * Carries out the achievement module declared in the header: loading the user's stored badges and
 * records into keyed collections, synchronising them with the server, and posting the
 * notifications around each round. Control enters through the sync call, the load call, a
 * handed-in reply or a foreground notification, and each path passes through
 * ensureLocalDataAreLoadedForCurrentUser before data are written. Every reply path ends in
 * handleNetworkGamificationDataSuccessResponse, which merges items into the store, and then
 * syncGamificationDataFinished. That last step clears the two sync flags and notifies on a later
 * main-queue turn. Work is queued through m_lifetime so nothing runs after the module is gone.
 */
#include "profile/gamification/KDMGamificationModule.h"

#include "common/KDHelper.h"
#include "common/NotificationHelpers.h"
#include "network/engine/KDNErrorResponse.h"
#include "network/engine/KDNetworkEngine.h"
#include "network/gamification/KDNetworkGamificationDataSuccessResponse.h"
#include "platform/Clock.h"
#include "platform/ConsoleLog.h"
#include "platform/MainQueue.h"
#include "platform/ui/Application.h"
#include "profile/gamification/KDNetworkGamificationDataDatabase.h"

#include <mutex>

const QString kNotifyGamificationSyncForCurrentUserWillStart = QStringLiteral("kNotifyGamificationSyncForCurrentUserWillStart");
const QString kNotifyGamificationSyncForCurrentUserFinished = QStringLiteral("kNotifyGamificationSyncForCurrentUserFinished");
const QString kNotifyGamificationSyncForCurrentUserFailed = QStringLiteral("kNotifyGamificationSyncForCurrentUserFailed");
const QString kNotifyGamificationDataChanged = QStringLiteral("kNotifyGamificationDataChanged");

namespace {
const QString kImageCachePath = QStringLiteral("gamification");
// Order of the picture states checked for changed addresses on each known badge; the values match
// stateForString's codes.
const int kStates[] = {4, 3, 2, 1}; // awarded, visible, secret, hidden

QString contentBaseUrlForState(const KDNetworkGamificationDataContent &content, int state)
{
    switch (state) {
    case 1:
        return content.imageBaseUrlHidden;
    case 2:
        return content.imageBaseUrlSecret;
    case 3:
        return content.imageBaseUrlVisible;
    case 4:
        return content.imageBaseUrlAwarded;
    default:
        return QString();
    }
}
}

const KDMGamificationModule::Ptr &KDMGamificationModule::defaultModule()
{
    // A function-local static is made exactly once, even when the first calls race.
    static const Ptr module = std::make_shared<KDMGamificationModule>();
    return module;
}

KDMGamificationModule::KDMGamificationModule()
    : m_imageLoader(KDURLImageLoader::withRelativeCachePath(kImageCachePath))
{
    // Starts with null collections and the epoch as last finish, so the first foreground entry
    // with a server user always resynchronises.
    clearCurrentData();
    registerNotifications();
}

KDMGamificationModule::~KDMGamificationModule() = default;

void KDMGamificationModule::registerNotifications()
{
    // Without background support no foreground notification is observed, so no timed resync
    // happens.
    if (!KDHelper::isBackgroundSupported())
        return;
    m_foregroundObserver = NotificationCenter::defaultCenter().addObserver(
        Application::WillEnterForegroundNotification, m_lifetime.bind([this](const Notification &) { applicationWillEnterForeground(); }));
}

void KDMGamificationModule::clearCurrentData()
{
    m_badgeCategories.reset();
    m_allBadges.reset();
    m_records.reset();
    m_localDataLoaded = false;
    // The epoch makes the 12-hour foreground check pass on the next foreground entry after any
    // user change.
    m_lastTimeGamificationSyncFinished = QDateTime::fromMSecsSinceEpoch(0, Qt::UTC);
}

void KDMGamificationModule::resetCurrentData()
{
    m_badgeCategories = std::make_unique<CategoryArray>();
    m_allBadges = std::make_unique<DataArray>();
    m_records = std::make_unique<DataArray>();
}

bool KDMGamificationModule::currentUserIsLocal() const
{
    // No user at all counts as local, so every guard that uses this also covers logout.
    return !m_currentUser || m_currentUser->isLocal();
}

void KDMGamificationModule::post(const QString &name, const QVariant &userObject)
{
    NotificationHelpers::postNotificationName(name, this, QVariant::fromValue(this), userObject);
}

void KDMGamificationModule::loadLocalGamificationData(std::function<void()> completion)
{
    // Loading runs on a later main-queue turn, and the completion is queued again behind it. Both
    // steps are dropped if the module is gone.
    MainQueue::async(m_lifetime.bind([this, completion = std::move(completion)] {
        ensureLocalDataAreLoadedForCurrentUser();
        if (completion)
            MainQueue::async(m_lifetime.bind(completion));
    }));
}

void KDMGamificationModule::ensureLocalDataAreLoadedForCurrentUser()
{
    // Returns early for a local user, so that user's collections stay null. Once loaded, the data
    // are not reloaded until clearCurrentData resets the flag.
    if (m_localDataLoaded || currentUserIsLocal())
        return;
    resetCurrentData();
    const BadgeList badges = m_currentUser->badges();
    const BadgeList records = m_currentUser->records();
    // Badges are sorted into categories. Records are only keyed by resource id, because they
    // belong to no category.
    rebuildGamificationDataCategoriesAndSortGroupByGroupPriorityWithBadges(badges);
    for (const KDDatabaseGamificationData::Ptr &record : records)
        m_records->setObject(record, record->resourceId());
    m_localDataLoaded = true;
}

void KDMGamificationModule::rebuildGamificationDataCategoriesAndSortGroupByGroupPriorityWithBadges(const BadgeList &badges)
{
    // A reply can arrive before any load, so the collections are made here when still null.
    if (!m_badgeCategories)
        resetCurrentData();
    for (const KDDatabaseGamificationData::Ptr &badge : badges) {
        const QString name = badge->categoryName();
        // Categories are keyed by the badge's category name. A badge with a name not seen before
        // opens a new category under that name.
        KDMGamificationDataCategory::Ptr category = m_badgeCategories->objectForKey(name);
        if (!category) {
            category = std::make_shared<KDMGamificationDataCategory>();
            m_badgeCategories->setObject(category, name);
        }
        category->setName(name);
        category->addGamificationData(badge);
        m_allBadges->setObject(badge, badge->resourceId());
    }
    // Every category is re-sorted and recounted, not only the ones that received badges in this
    // call.
    for (const KDMGamificationDataCategory::Ptr &category : *m_badgeCategories) {
        category->sortDataGroupsByGroupPriorityIfNeeded();
        category->recalculateFulfilledGamificationDataCount();
    }
}

void KDMGamificationModule::syncGamificationDataForCurrentUser()
{
    // One round at a time: a running or already queued round, a missing or local user, or a
    // missing engine makes this a no-op.
    if (m_isSyncing || m_syncQueued || !m_currentUser || !networkEngine() || m_currentUser->isLocal())
        return;
    // Set before queuing, so a second call made before the queued start runs sees it and returns.
    m_syncQueued = true;
    MainQueue::async(m_lifetime.bind([this] { startSyncGamificationData(); }));
}

void KDMGamificationModule::startSyncGamificationData()
{
    // Two separate queued steps. The start notification and the syncing flag come first, and the
    // request is made in a later turn.
    MainQueue::async(m_lifetime.bind([this] {
        post(kNotifyGamificationSyncForCurrentUserWillStart);
        m_isSyncing = true;
    }));
    MainQueue::async(m_lifetime.bind([this] {
        const std::shared_ptr<KDNetworkEngine> engine = networkEngine();
        // The engine is weak and the user may have changed while the steps were queued, so both
        // are checked again here.
        if (!engine || currentUserIsLocal()) {
            // The engine went away, or the user changed to the anonymous one, before the request
            // could be made: the round ends as a failure.
            m_isSyncing = false;
            m_syncQueued = false;
            post(kNotifyGamificationSyncForCurrentUserFailed);
            return;
        }
        ensureLocalDataAreLoadedForCurrentUser();
        // The user's last server time, stored by syncGamificationDataFinished, lets the server
        // send only what changed since then.
        const QDateTime lastUpdatedAt = m_currentUser->lastGamificationDataUpdatedAt();
        engine->syncGamificationDataWithLastUpdatedAt(
            lastUpdatedAt,
            m_lifetime.bind([this](const std::shared_ptr<KDNetworkGamificationDataSuccessResponse> &response) {
                handleNetworkGamificationDataSuccessResponse(response);
            }),
            m_lifetime.bind([this](const std::shared_ptr<KDNErrorResponse> &error) {
                m_isSyncing = false;
                m_syncQueued = false;
                // A null error reads as a failure. A 503 goes down the success path with a reply
                // built from status 0 and no data.
                if (error && error->httpStatusCode() == 503) {
                    handleNetworkGamificationDataSuccessResponse(KDNetworkGamificationDataSuccessResponse::fromReply(0, std::nullopt));
                    return;
                }
                post(kNotifyGamificationSyncForCurrentUserFailed);
            }));
    }));
}

bool KDMGamificationModule::parseAndHandleGamificationDataResponse(const std::shared_ptr<KDNSuccessResponse> &response)
{
    // Any reply without a "gamification" entry is left to its caller and nothing is posted.
    if (currentUserIsLocal() || !response)
        return false;
    const QVariantMap dictionary = response->dictionary();
    if (!dictionary.contains(QStringLiteral("gamification")))
        return false;
    post(kNotifyGamificationSyncForCurrentUserWillStart);
    // Both flags go up as for a queued sync, so a sync call made meanwhile is ignored until this
    // reply's round ends.
    m_isSyncing = true;
    m_syncQueued = true;
    const int status = response->httpStatusCode();
    const QVariantMap gamification = dictionary.value(QStringLiteral("gamification")).toMap();
    // Status and map are captured by value, since the reply object is not kept for the queued
    // step.
    MainQueue::async(m_lifetime.bind([this, status, gamification] {
        ensureLocalDataAreLoadedForCurrentUser();
        handleNetworkGamificationDataSuccessResponse(KDNetworkGamificationDataSuccessResponse::fromReply(status, gamification));
    }));
    return true;
}

bool KDMGamificationModule::invalidateOldImageUrlForGamificationDataIfNeeded(const KDDatabaseGamificationData &data, int state,
                                                                             const QString &newBaseImageUrl)
{
    const QString oldBaseUrl = data.imageBaseUrlForState(state);
    // Nothing is removed when no old address is stored or it is unchanged. A new empty address
    // with an old one present still removes the old pictures.
    if (oldBaseUrl.isEmpty() || oldBaseUrl == newBaseImageUrl)
        return false;
    m_imageLoader->invalidateImageWithURLString(data.iPhoneImageUrlForState(state));
    m_imageLoader->invalidateImageWithURLString(data.iPadImageUrlForState(state));
    return true;
}

void KDMGamificationModule::handleNetworkGamificationDataSuccessResponse(const std::shared_ptr<KDNetworkGamificationDataSuccessResponse> &response)
{
    // Clears both flags so the next sync call can start again.
    if (!response) {
        // A reply handed in whose achievement data could not be read: nothing is applied.
        ConsoleLog::log(QStringLiteral("Achievement data could not be read; nothing applied"));
        m_isSyncing = false;
        m_syncQueued = false;
        post(kNotifyGamificationSyncForCurrentUserFailed);
        return;
    }
    // A 204 means nothing changed. Only the server time is stored, and the finish notification
    // carries no list.
    if (response->httpStatusCode() == 204) {
        syncGamificationDataFinished(response->now(), std::nullopt);
        return;
    }
    if (currentUserIsLocal()) {
        // The user changed to the anonymous one while the request ran: nothing of the reply is
        // bound to it.
        syncGamificationDataFinished(QDateTime(), BadgeList());
        return;
    }
    if (!m_badgeCategories)
        resetCurrentData();

    BadgeList newRecords;
    BadgeList newlyFulfilled;
    for (const KDNetworkGamificationData &item : response->badges()) {
        // The old picture addresses must be compared before writeNetworkDataIntoDatabaseData
        // overwrites them with the new ones.
        KDDatabaseGamificationData::Ptr badge = m_allBadges->objectForKey(item.resourceId);
        if (badge && item.content) {
            for (int state : kStates)
                invalidateOldImageUrlForGamificationDataIfNeeded(*badge, state, contentBaseUrlForState(*item.content, state));
        }
        if (!badge) {
            badge = KDDatabaseGamificationData::createEntity();
            // A record that could not be made is skipped; the rest of the reply is still applied.
            if (!badge)
                continue;
            // The new badge is not keyed yet. Its resource id is written on the next step, before
            // the rebuild keys it.
            newRecords.append(badge);
            m_currentUser->addBadge(badge);
        }
        if (KDNetworkGamificationDataDatabase::writeNetworkDataIntoDatabaseData(item, *badge))
            newlyFulfilled.append(badge);
    }
    // Only new badges are filed into categories here, since known badges are already in one. All
    // categories are re-sorted anyway.
    rebuildGamificationDataCategoriesAndSortGroupByGroupPriorityWithBadges(newRecords);

    for (const KDNetworkGamificationData &item : response->records()) {
        KDDatabaseGamificationData::Ptr record = m_records->objectForKey(item.resourceId);
        if (!record) {
            record = KDDatabaseGamificationData::createEntity();
            if (!record)
                continue;
            // The id is set before the record is keyed, because the write below comes after the
            // keying.
            record->setResourceId(item.resourceId);
            m_records->setObject(record, item.resourceId);
            m_currentUser->addRecord(record);
        }
        KDNetworkGamificationDataDatabase::writeNetworkDataIntoDatabaseData(item, *record);
    }
    syncGamificationDataFinished(response->now(), newlyFulfilled);
}

void KDMGamificationModule::syncGamificationDataFinished(const QDateTime &serverTime, const std::optional<BadgeList> &newBadges)
{
    // The local clock, not the server time, drives the 12-hour foreground check.
    m_lastTimeGamificationSyncFinished = Clock::shared().now();
    // The server time is stored on the user so the next request sends it as its last update time.
    if (serverTime.isValid() && m_currentUser) {
        const KDDatabaseUser::Ptr user = m_currentUser;
        user->performBlockAndWait([&user, &serverTime] {
            user->setLastGamificationDataUpdatedAt(serverTime);
            user->save();
        });
    }
    // Saves through the first held badge, or through the first record when there are no badges.
    // Nothing is saved when both are null or empty.
    if (m_allBadges && !m_allBadges->isEmpty())
        m_allBadges->objectAtIndex(0)->save();
    else if (m_records && !m_records->isEmpty())
        m_records->objectAtIndex(0)->save();

    // The flags are cleared only on a later turn, so a sync call made before then is still
    // refused.
    MainQueue::async(m_lifetime.bind([this, newBadges] {
        m_isSyncing = false;
        m_syncQueued = false;
        if (m_delegate)
            m_delegate->didReceiveNewBadgesAfterSessionUpload(newBadges);
        // With no list (the 204 case) the notification carries an empty QVariant instead of a
        // list.
        post(kNotifyGamificationSyncForCurrentUserFinished, newBadges ? QVariant::fromValue(*newBadges) : QVariant());
    }));
}

void KDMGamificationModule::applicationWillEnterForeground()
{
    if (currentUserIsLocal())
        return;
    // Example: a sync finished 43201 seconds ago is past the 43200-second limit and resyncs, while
    // one 43200 seconds ago does not.
    if (m_lastTimeGamificationSyncFinished.secsTo(Clock::shared().now()) > kForegroundResyncSeconds)
        syncGamificationDataForCurrentUser();
}

void KDMGamificationModule::userChanged(const KDDatabaseUser::Ptr &user)
{
    // Clears first so nothing of the previous user survives. The new user's data load lazily on
    // the next load, sync or reply.
    clearCurrentData();
    m_currentUser = user;
    post(kNotifyGamificationDataChanged);
}

void KDMGamificationModule::meModuleDidLoginUser(KDMeModule *, const KDDatabaseUser::Ptr &user)
{
    userChanged(user);
}

void KDMGamificationModule::meModuleWillRemindUserLaterToLogin(KDMeModule *, const KDDatabaseUser::Ptr &user)
{
    userChanged(user);
}

void KDMGamificationModule::meModuleDidLogoutUser(KDMeModule *, const KDDatabaseUser::Ptr &)
{
    // Logout leaves no user, which currentUserIsLocal treats as local, so the collections stay
    // null.
    userChanged(nullptr);
}
