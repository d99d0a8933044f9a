// The achievement module: synchronisation rounds against the test server, what they store, the
// categories and groups they build, the pictures they invalidate, and when the module synchronises
// by itself.
#include "ProfileTestSupport.h"

#include "common/NotificationHelpers.h"
#include "network/gamification/KDNetworkGamificationDataSuccessResponse.h"
#include "platform/ui/Application.h"
#include "profile/gamification/KDMGamificationModule.h"
#include "profile/gamification/KDNetworkGamificationDataDatabase.h"
#include "support/FakeClock.h"

#include <QFile>

namespace {
const QString kBadgeSyncPath = QStringLiteral("/users/gamification/sync");

// Tests fill this positionally, so the field order is part of each call site. The last two fields
// have defaults, so most specs give only the first seven values.
struct ModuleBadgeSpec {
    qint64 id;
    QString category;
    QString groupType; // "stack", "milestone", "" (single) or another word
    QString groupName;
    int priority;
    int sortOrder;
    bool fulfilled;
    QString state = QStringLiteral("awarded");
    QString awardedUrl = QString();
};

QVariantMap badgeItem(const ModuleBadgeSpec &spec)
{
    const QString base = QStringLiteral("https://img.example.org/%1").arg(spec.id);
    return {{QStringLiteral("entityType"), QStringLiteral("user")},
            {QStringLiteral("resourceType"), QStringLiteral("badge")},
            {QStringLiteral("resourceId"), spec.id},
            {QStringLiteral("content"),
             QVariantMap{{QStringLiteral("categoryName"), spec.category},
                         {QStringLiteral("groupType"), spec.groupType},
                         {QStringLiteral("groupName"), spec.groupName},
                         {QStringLiteral("groupPriority"), spec.priority},
                         {QStringLiteral("sortOrder"), spec.sortOrder},
                         {QStringLiteral("translations"), QVariantMap{{QStringLiteral("title"), QStringLiteral("Badge %1").arg(spec.id)}}},
                         {QStringLiteral("stateAssetBaseUrls"),
                          QVariantMap{{QStringLiteral("awarded"), spec.awardedUrl.isNull() ? base + QStringLiteral("/a") : spec.awardedUrl},
                                      {QStringLiteral("visible"), base + QStringLiteral("/v")},
                                      {QStringLiteral("secret"), base + QStringLiteral("/s")},
                                      {QStringLiteral("hidden"), base + QStringLiteral("/h")}}}}},
            {QStringLiteral("state"),
             QVariantMap{{QStringLiteral("currentState"), spec.state}, {QStringLiteral("fulfilled"), spec.fulfilled}}}};
}

// A "record" item with a single value of type "repetitions". The id is carried through unchanged,
// and the tests only count records and read back the value string.
QVariantMap recordItem(qint64 id, const QString &value)
{
    return {{QStringLiteral("resourceType"), QStringLiteral("record")},
            {QStringLiteral("resourceId"), id},
            {QStringLiteral("content"), QVariantMap{{QStringLiteral("title"), QStringLiteral("Push-ups")}}},
            {QStringLiteral("state"),
             QVariantMap{{QStringLiteral("values"), QVariantList{QVariantMap{{QStringLiteral("type"), QStringLiteral("repetitions")},
                                                                             {QStringLiteral("value"), value}}}}}}};
}

// "<title> [<titles of the group's badges>]" per group, category by category.
QStringList layout(const KDMGamificationModule &module)
{
    // An empty list means the module holds no categories at all. This lets tests compare it
    // against a populated layout.
    QStringList lines;
    if (!module.badgeCategoriesForCurrentUser())
        return lines;
    for (const auto &category : *module.badgeCategoriesForCurrentUser()) {
        QStringList groups;
        for (const auto &group : category->groupItems()) {
            QStringList ids;
            for (const auto &badge : group->dataItems())
                ids << QString::number(badge->resourceId());
            groups << QStringLiteral("%1:%2").arg(group->groupType()).arg(ids.join(QLatin1Char(',')));
        }
        // One line per category: name, fulfilled/total counts, then "groupType:ids" per group. For
        // example, "running 3/3 0:4 2:2 0:1" is three fulfilled of three, a single group holding
        // 4, a milestone group (code 2) holding 2, and a single group holding 1.
        lines << QStringLiteral("%1 %2/%3 %4")
                     .arg(category->name())
                     .arg(category->fulfilledDataCount())
                     .arg(category->totalDataCount())
                     .arg(groups.join(QLatin1Char(' ')));
    }
    return lines;
}
}

// Fixture with a signed-in, saved user and a module wired to the test engine. Every module
// notification is recorded in notices as its name without the "kNotifyGamification" prefix, plus "
// [ids]" when it carries a badge list.
class GamificationModule : public AccountTest {
protected:
    void SetUp() override
    {
        AccountTest::SetUp();
        user = signedInUser(&userId);
        // The user must be stored before the module works with it; later tests restart and look it
        // up by object id.
        ASSERT_TRUE(user->saveAndWait().ok());

        module = std::make_shared<KDMGamificationModule>();
        module->setNetworkEngine(engine);
        module->setCurrentUser(user);
        for (const QString &name : {kNotifyGamificationSyncForCurrentUserWillStart, kNotifyGamificationSyncForCurrentUserFinished,
                                    kNotifyGamificationSyncForCurrentUserFailed, kNotifyGamificationDataChanged}) {
            observers.push_back(NotificationCenter::defaultCenter().addObserver(name, module.get(), [this](const Notification &n) {
                // Strips the prefix, so the name of the data-changed notification becomes
                // "DataChanged", as later expectations compare.
                QString line = n.name.mid(QStringLiteral("kNotifyGamification").size());
                const QVariant badges = NotificationHelpers::userObject(n);
                // An invalid userObject means no list at all, which yields a bare
                // "SyncForCurrentUserFinished". A valid but empty list still adds " []", so the
                // two outcomes stay distinguishable.
                if (badges.isValid()) {
                    QStringList ids;
                    for (const auto &badge : badges.value<KDMGamificationModule::BadgeList>())
                        ids << QString::number(badge->resourceId());
                    line += QStringLiteral(" [%1]").arg(ids.join(QLatin1Char(',')));
                }
                // Each notification must name this module as its object.
                EXPECT_EQ(n.object.value<KDMGamificationModule *>(), module.get());
                notices << line;
            }));
        }
    }

    void TearDown() override
    {
        // Observers go first because their callbacks dereference module. Dropping the module first
        // could let a late notification reach a reset pointer.
        observers.clear();
        module.reset();
        AccountTest::TearDown();
    }

    // One synchronisation, run until its last notice.
    void sync()
    {
        notices.clear();
        module->syncGamificationDataForCurrentUser();
        // Waits until the last notice is no longer the start notice, that is, until Finished or
        // Failed has arrived.
        ASSERT_TRUE(waitUntil([this] { return !notices.isEmpty() && !notices.last().startsWith(QStringLiteral("SyncForCurrentUserWillStart")); }, 10000));
        // Runs work queued behind the final notice, so isSyncing is checked only once the round
        // has fully ended.
        drainMainQueue();
        EXPECT_FALSE(module->isSyncing());
    }

    // Queues the item on the server's "badges" list for this user; the next round sends it.
    void addBadge(const ModuleBadgeSpec &spec) { server.addGamificationItem(userId, QStringLiteral("badges"), badgeItem(spec)); }

    // Set by signedInUser through its out parameter; server items are keyed by it.
    quint64 userId = 0;
    KDDatabaseUser::Ptr user;
    KDMGamificationModule::Ptr module;
    std::vector<ObserverTokenPtr> observers;
    QStringList notices;
};

TEST_F(GamificationModule, SyncRoundsStoreWhatTheServerSendsAndReportTheirOutcome)
{
    addBadge({11, QStringLiteral("running"), QString(), QString(), 0, 2, true});
    // Badge 11 is fulfilled and awarded; badge 12 is unfulfilled and visible. So only 11 may be
    // reported as newly fulfilled.
    addBadge({12, QStringLiteral("running"), QString(), QString(), 0, 1, false, QStringLiteral("visible")});
    server.addGamificationItem(userId, QStringLiteral("records"), recordItem(20020001, QStringLiteral("42")));

    // 200: everything stored and bound to the user; the fulfilled badge is new.
    sync();
    EXPECT_EQ(notices, (QStringList{QStringLiteral("SyncForCurrentUserWillStart"), QStringLiteral("SyncForCurrentUserFinished [11]")}));
    ASSERT_TRUE(module->recordsForCurrentUser());
    ASSERT_EQ(module->recordsForCurrentUser()->count(), 1u);
    const QDateTime firstServerTime = user->lastGamificationDataUpdatedAt();
    EXPECT_TRUE(firstServerTime.isValid());
    // The first round, with nothing stored, sends "0" as lastUpdatedAt.
    EXPECT_EQ(server.requestsTo(kBadgeSyncPath).last().json().value(QStringLiteral("lastUpdatedAt")), QVariant(QStringLiteral("0")));

    // 204: nothing new; the finished notice carries no list and the stored time stays.
    sync();
    EXPECT_EQ(notices, (QStringList{QStringLiteral("SyncForCurrentUserWillStart"), QStringLiteral("SyncForCurrentUserFinished")}));
    // The next round sends the stored server time back as a millisecond string.
    EXPECT_EQ(server.requestsTo(kBadgeSyncPath).last().json().value(QStringLiteral("lastUpdatedAt")),
              QVariant(QString::number(firstServerTime.toMSecsSinceEpoch())));
    EXPECT_EQ(user->lastGamificationDataUpdatedAt(), firstServerTime);

    // 503: an empty synchronisation.
    server.enqueue(QStringLiteral("POST"), kBadgeSyncPath, TestServerReply::json(503, {}));
    sync();
    // A 503 still finishes, but with an empty list rather than none.
    EXPECT_EQ(notices, (QStringList{QStringLiteral("SyncForCurrentUserWillStart"), QStringLiteral("SyncForCurrentUserFinished []")}));

    // 500: a failure that changes nothing, not even the time of the last finished round.
    const QDateTime finishedBefore = module->lastTimeGamificationSyncFinished();
    server.enqueue(QStringLiteral("POST"), kBadgeSyncPath, TestServerReply::json(500, {}));
    sync();
    EXPECT_EQ(notices, (QStringList{QStringLiteral("SyncForCurrentUserWillStart"), QStringLiteral("SyncForCurrentUserFailed")}));
    // A failure leaves the finish time and the stored badges as they were.
    EXPECT_EQ(module->lastTimeGamificationSyncFinished(), finishedBefore);
    EXPECT_EQ(module->allBadges()->count(), 2u);

    // All of it reached the file: a new launch reads the badges, the record and the time.
    ASSERT_TRUE(user->saveAndWait().ok());
    const QString userObjectId = user->objectId();
    // The module is dropped before restart so nothing holds the old store. The assertions then
    // read only what was persisted.
    module.reset();
    restart();
    const KDDatabaseUser::Ptr stored = KDDatabaseUser::findByObjectId(userObjectId);
    ASSERT_TRUE(stored);
    EXPECT_EQ(stored->lastGamificationDataUpdatedAt(), firstServerTime);
    const auto badges = stored->badges();
    ASSERT_EQ(badges.size(), 2);
    EXPECT_EQ(badges[0]->resourceId(), 11);
    EXPECT_TRUE(badges[0]->fulfilled());
    // Stored state codes follow stateForString: 4 is awarded, 3 is visible.
    EXPECT_EQ(badges[0]->currentState(), 4);
    EXPECT_EQ(badges[1]->currentState(), 3);
    // The iPhone address is "<awarded base>/" plus the current state's letter's file name.
    EXPECT_EQ(badges[0]->iPhoneImageUrlForCurrentState(), QStringLiteral("https://img.example.org/11/a_iphone@2x.jpg"));
    const auto records = stored->records();
    ASSERT_EQ(records.size(), 1);
    ASSERT_EQ(records[0]->values().size(), 1);
    EXPECT_EQ(records[0]->values()[0]->value(), QStringLiteral("42"));
}

TEST_F(GamificationModule, CategoriesAndGroupsGrowAcrossRoundsAndOnlyNewFulfilmentsAreReported)
{
    addBadge({3, QStringLiteral("strength"), QStringLiteral("stack"), QStringLiteral("pushups"), 2, 5, false, QStringLiteral("visible")});
    addBadge({1, QStringLiteral("running"), QString(), QString(), 0, 9, true});
    addBadge({2, QStringLiteral("running"), QStringLiteral("milestone"), QStringLiteral("km"), 1, 4, true});
    addBadge({4, QStringLiteral("running"), QStringLiteral("ladder"), QStringLiteral("odd"), 0, 1, true}); // another word: single
    sync();
    // Badge 3 is unfulfilled, so only 1, 2 and 4 are reported. The word "ladder" yields group code
    // 0 and places badge 4 as a single.
    EXPECT_EQ(notices.last(), QStringLiteral("SyncForCurrentUserFinished [1,2,4]"));
    // Within "running" the groups come out as 4, 2, 1, which follows the sortOrders 1, 4, 9.
    EXPECT_EQ(layout(*module), (QStringList{QStringLiteral("strength 0/1 1:3"), QStringLiteral("running 3/3 0:4 2:2 0:1")}));

    // The second round: badge 5 joins the stack before badge 3 (lower priority), badge 3 becomes
    // fulfilled, badge 1 is sent again still fulfilled.
    addBadge({5, QStringLiteral("strength"), QStringLiteral("stack"), QStringLiteral("pushups"), 1, 5, true});
    // Re-sending badge 3 as fulfilled updates the existing badge rather than adding one, so the
    // total later stays at five.
    addBadge({3, QStringLiteral("strength"), QStringLiteral("stack"), QStringLiteral("pushups"), 2, 5, true});
    addBadge({1, QStringLiteral("running"), QString(), QString(), 0, 9, true});
    sync();
    // Badge 5 is new and fulfilled, and 3 changed to fulfilled. Badge 1 was already fulfilled and
    // is not reported again.
    EXPECT_EQ(notices.last(), QStringLiteral("SyncForCurrentUserFinished [5,3]"));
    // Both stack members share sortOrder 5; priority 1 puts 5 before 3.
    EXPECT_EQ(layout(*module), (QStringList{QStringLiteral("strength 2/2 1:5,3"), QStringLiteral("running 3/3 0:4 2:2 0:1")}));
    EXPECT_EQ(module->allBadges()->count(), 5u);
    EXPECT_EQ(user->badges().size(), 5);

    // A new module (a new launch) builds the same from the store alone.
    auto fresh = std::make_shared<KDMGamificationModule>();
    // No network engine is set: loading works from the user's stored badges alone.
    fresh->setCurrentUser(user);
    bool loaded = false;
    fresh->loadLocalGamificationData([&] { loaded = true; });
    // The load completes through its callback, so the test waits for it before comparing.
    ASSERT_TRUE(waitUntil([&] { return loaded; }));
    EXPECT_EQ(layout(*fresh), layout(*module));

    // A stored group code the display does not know: the badge counts but belongs to no group.
    KDMGamificationDataCategory category;
    KDDatabaseGamificationData::Ptr odd = KDDatabaseGamificationData::createEntity();
    odd->setResourceId(77);
    odd->setGroupType(3);
    odd->setFulfilled(true);
    category.addGamificationData(odd);
    // Adding the same object a second time leaves the total at one.
    category.addGamificationData(odd); // added once
    // The fulfilled count is read only after this recalculation.
    category.recalculateFulfilledGamificationDataCount();
    EXPECT_EQ(category.totalDataCount(), 1);
    EXPECT_EQ(category.fulfilledDataCount(), 1);
    EXPECT_TRUE(category.groupItems().isEmpty());
}

TEST_F(GamificationModule, AChangedPictureAddressRemovesOnlyThatStatesOldPictures)
{
    addBadge({7, QStringLiteral("running"), QString(), QString(), 0, 1, true});
    sync();
    const KDDatabaseGamificationData::Ptr badge = module->allBadges()->objectForKey(7);
    ASSERT_TRUE(badge);
    QStringList urls;
    // States 1 to 4 (hidden, secret, visible, awarded) on both device sizes give eight addresses.
    for (int state = 1; state <= 4; ++state)
        urls << badge->iPhoneImageUrlForState(state) << badge->iPadImageUrlForState(state);
    KDURLImageLoader *loader = module->imageLoader();
    for (const QString &url : urls) {
        // Creates an empty file at each cache path, so a removal by the module shows up as a
        // missing file.
        QFile file(loader->imagePathFromURL(QUrl(url)));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    }

    // Only the awarded base changes, to ".../new"; the other three stay the same.
    addBadge({7, QStringLiteral("running"), QString(), QString(), 0, 1, true, QStringLiteral("awarded"), QStringLiteral("https://img.example.org/new")});
    sync();
    QStringList gone;
    for (const QString &url : urls) {
        if (!QFile::exists(loader->imagePathFromURL(QUrl(url))))
            gone << url;
    }
    // Exactly the two awarded pictures are removed; the six files for the unchanged states remain.
    EXPECT_EQ(gone, (QStringList{QStringLiteral("https://img.example.org/7/a_iphone@2x.jpg"),
                                 QStringLiteral("https://img.example.org/7/a_ipad@2x.jpg")}));
    EXPECT_EQ(badge->imageBaseUrlAwarded(), QStringLiteral("https://img.example.org/new"));
}

TEST_F(GamificationModule, SynchronisesBackInTheForegroundAfterTwelveHoursOrAUserChange)
{
    FakeClock clock;
    // Installs the fake clock for this scope, so advance() moves the time the module sees.
    ScopedClock installed(clock);
    sync();
    // The baseline count; every later expectation is relative to it.
    const int afterFirst = server.requestCountTo(kBadgeSyncPath);

    // The hours values are increments: 11, then 2 more, for 13 in total since the first round.
    const struct {
        const char *name;
        qint64 hours;
        bool userChange;
        int requests;
    } cases[] = {
        {"11 hours later", 11, false, 0},
        {"13 hours later", 2, false, 1},
        {"right after a login", 0, true, 1},
    };
    int expected = afterFirst;
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        // Hours are converted to milliseconds: 2 hours gives 7,200,000.
        clock.advance(c.hours * 3600 * 1000);
        if (c.userChange)
            module->meModuleDidLoginUser(nullptr, user);
        // Entering the foreground is the only trigger posted. Each case expects zero or one new
        // request.
        NotificationCenter::defaultCenter().post(Application::WillEnterForegroundNotification);
        expected += c.requests;
        drainMainQueue();
        ASSERT_TRUE(settleEngine());
        ASSERT_TRUE(waitUntil([&] { return !module->isSyncing(); }));
        EXPECT_EQ(server.requestCountTo(kBadgeSyncPath), expected);
    }
}

TEST_F(GamificationModule, OneRoundAtATimeAndNoneForALocalUser)
{
    sync(); // logs the engine in
    // Counting starts after the first round so the login request does not distort it.
    const int before = server.requestCountTo(kBadgeSyncPath);
    notices.clear();

    // Two calls in a row, and a third while the round runs (its request held at the server), send
    // one request.
    server.enqueue(QStringLiteral("POST"), kBadgeSyncPath, TestServerReply::held());
    module->syncGamificationDataForCurrentUser();
    module->syncGamificationDataForCurrentUser();
    // The wait succeeds only if the two back-to-back calls produced one request and the round is
    // still running.
    ASSERT_TRUE(waitUntil([&] { return module->isSyncing() && server.requestCountTo(kBadgeSyncPath) == before + 1; }));
    // A third call during the running round must not add a request either.
    module->syncGamificationDataForCurrentUser();
    server.releaseHeld();
    ASSERT_TRUE(waitUntil([&] { return !notices.isEmpty() && notices.last().startsWith(QStringLiteral("SyncForCurrentUserFinished")); }, 10000));
    drainMainQueue();
    ASSERT_TRUE(settleEngine());
    // All three calls together sent one request.
    EXPECT_EQ(server.requestCountTo(kBadgeSyncPath), before + 1);

    // A local user: nothing is loaded, synchronised or taken from a reply.
    KDDatabaseUser::Ptr local = KDDatabaseUser::createEntity();
    module->meModuleWillRemindUserLaterToLogin(nullptr, local);
    // Switching to the local user posts DataChanged and leaves no categories.
    EXPECT_EQ(notices.last(), QStringLiteral("DataChanged"));
    EXPECT_FALSE(module->badgeCategoriesForCurrentUser());
    module->syncGamificationDataForCurrentUser();
    bool loaded = false;
    module->loadLocalGamificationData([&] { loaded = true; });
    ASSERT_TRUE(waitUntil([&] { return loaded; }));
    EXPECT_FALSE(module->badgeCategoriesForCurrentUser());
    // Even a well-formed gamification reply is refused for a local user.
    EXPECT_FALSE(module->parseAndHandleGamificationDataResponse(
        std::make_shared<KDNSuccessResponse>(200, QVariantMap{{QStringLiteral("gamification"), QVariantMap()}})));
    ASSERT_TRUE(settleEngine());
    // Neither the sync call nor the load sent anything for the local user.
    EXPECT_EQ(server.requestCountTo(kBadgeSyncPath), before + 1);
}

TEST_F(GamificationModule, AnotherRequestsReplyWithAchievementDataIsApplied)
{
    // A null reply, and a reply without a "gamification" key, are both refused.
    EXPECT_FALSE(module->parseAndHandleGamificationDataResponse(nullptr));
    EXPECT_FALSE(module->parseAndHandleGamificationDataResponse(std::make_shared<KDNSuccessResponse>(200, QVariantMap())));

    const QVariantMap gamification{{QStringLiteral("now"), 5000},
                                   {QStringLiteral("badges"), QVariantList{badgeItem({9, QStringLiteral("running"), QString(), QString(), 0, 1, true})}}};
    EXPECT_TRUE(module->parseAndHandleGamificationDataResponse(
        std::make_shared<KDNSuccessResponse>(200, QVariantMap{{QStringLiteral("gamification"), gamification}})));
    // Applying the reply starts a round that is still running when the call returns. Its start and
    // finish notices arrive afterwards.
    EXPECT_TRUE(module->isSyncing());
    ASSERT_TRUE(waitUntil([&] { return notices.size() == 2; }));
    EXPECT_EQ(notices, (QStringList{QStringLiteral("SyncForCurrentUserWillStart"), QStringLiteral("SyncForCurrentUserFinished [9]")}));
    EXPECT_EQ(user->lastGamificationDataUpdatedAt().toMSecsSinceEpoch(), 5000);
    EXPECT_EQ(layout(*module), QStringList{QStringLiteral("running 1/1 0:9")});

    // A logout clears what the module holds.
    module->meModuleDidLogoutUser(nullptr, user);
    EXPECT_EQ(notices.last(), QStringLiteral("DataChanged"));
    EXPECT_FALSE(module->currentUser());
    EXPECT_FALSE(module->allBadges());
    EXPECT_EQ(module->lastTimeGamificationSyncFinished().toMSecsSinceEpoch(), 0);
}

TEST(GamificationCodes, ServerWordsBecomeStoredCodes)
{
    using C = KDNetworkGamificationDataDatabase;
    const struct {
        // Each converter is a static function from a server word to a stored code, so one table
        // can test them all.
        int (*convert)(const QString &);
        const char *word;
        int code;
    } cases[] = {
        {C::entityTypeForString, "user", 1},        {C::entityTypeForString, "team", 0},
        {C::resourceTypeForString, "badge", 1},     {C::resourceTypeForString, "record", 2},
        {C::resourceTypeForString, "Badge", 0},     {C::groupTypeForString, "stack", 1},
        {C::groupTypeForString, "milestone", 2},    {C::groupTypeForString, "", 0},
        {C::stateForString, "hidden", 1},           {C::stateForString, "secret", 2},
        {C::stateForString, "visible", 3},          {C::stateForString, "awarded", 4},
        {C::stateForString, "won", 0},              {C::relatedResourceTypeForString, "run_session", 1},
        {C::relatedResourceTypeForString, "session", 0},
    };
    // Streaming the word into the failure message shows which row failed.
    for (const auto &c : cases)
        EXPECT_EQ(c.convert(QLatin1String(c.word)), c.code) << c.word;
}
