// The heart-rate synchronisation against the test server: round trip, passes, dropped and failed
// requests, failing store writes, and replies meant for another account.
#include "network/HeartRateSyncFixture.h"

#include "network/engine/KDNErrorResponse.h"
#include "network/heartrate/KDHeartRateUploadHold.h"

namespace {
// One day in milliseconds; the tests space measurements by multiples of it.
const qint64 kDay = 86400000;
// Dates below are built as offsets from this base.
const qint64 kBase = 1735718400000; // 2025-01-01 08:00 UTC

// Builds the measures map the test server keeps for one measurement. Notes are added only when the
// argument is not null, so measures(60, 2) gives two keys and measures(70, 1, "run") gives three.
// An empty but non-null string would still add the key.
QVariantMap measures(int heartRate, int type, const QString &notes = QString())
{
    QVariantMap map{{QStringLiteral("heartRate"), heartRate}, {QStringLiteral("measurementType"), type}};
    if (!notes.isNull())
        map.insert(QStringLiteral("notes"), notes);
    return map;
}
}

// Syncs twice with changes on both sides in between, then a third time to settle, and checks that
// both sides match with five measurements. Trace: the first sync leaves four server measurements
// plus one local one. Then s2 goes, s4 is deleted here, and one server and one kept local
// measurement are added. That leaves s1, s3, the first local one, the new server one and the kept
// local one.
TEST_F(HeartRateSyncTest, RoundTripLeavesBothSidesEqual)
{
    const qint64 s1 = server.addHeartRateMeasurement(serverUserId, kBase, measures(60, 2));
    const qint64 s2 = server.addHeartRateMeasurement(serverUserId, kBase + kDay, measures(70, 1, QStringLiteral("run")));
    const qint64 s3 = server.addHeartRateMeasurement(serverUserId, kBase + 2 * kDay, measures(80, 3));
    const qint64 s4 = server.addHeartRateMeasurement(serverUserId, kBase + 3 * kDay, measures(90, 4));
    addLocal(kBase + 4 * kDay, 65, 2, QStringLiteral("morning"));

    sync();
    // The first request carries no lastUpdatedAt, since no download has happened yet.
    EXPECT_FALSE(server.requestsTo(syncPath()).first().json().contains(QStringLiteral("lastUpdatedAt")));
    EXPECT_EQ(localSide().size(), 5);
    EXPECT_EQ(localSide(), serverSide());
    EXPECT_TRUE(user->unsyncedHeartRateMeasurements().isEmpty());

    // Server side: one changed, one deleted, one new. Local side: two new (one deleted before its
    // upload), one deleted.
    ASSERT_TRUE(server.changeHeartRateMeasurement(serverUserId, s1, measures(99, 5)));
    ASSERT_TRUE(server.deleteHeartRateMeasurement(serverUserId, s2));
    server.addHeartRateMeasurement(serverUserId, kBase + 5 * kDay, measures(55, 2));
    addLocal(kBase + 6 * kDay, 75);
    // This measurement is deleted before any upload, so it has no server id yet.
    addLocal(kBase + 7 * kDay, 85)->markAsDeleted();
    user->heartRateMeasurementWithServerId(s4)->markAsDeleted();
    ASSERT_TRUE(user->saveAndWait().ok());

    // Read before the second sync, whose request must carry exactly this time.
    const QDateTime firstNow = Sync::lastDownloadTime(*user);
    sync();
    // The time is sent as the decimal text of its milliseconds.
    EXPECT_EQ(server.requestsTo(syncPath()).last().json().value(QStringLiteral("lastUpdatedAt")),
              QVariant(QString::number(firstNow.toMSecsSinceEpoch())));
    // Only s4 is listed: the measurement deleted before its upload has no server id to name.
    EXPECT_EQ(server.requestsTo(syncPath()).last().json().value(QStringLiteral("measurementsToBeDeleted")),
              QVariant(QVariantList{QString::number(s4)}));
    // The measurement deleted before its upload went up like any other; the next download
    // removes it on both sides.
    sync();

    EXPECT_EQ(localSide(), serverSide());
    EXPECT_EQ(localSide().size(), 5);
    // serverSide and localSide render each measurement as date|heart rate|type|notes, keyed by
    // server id. An empty last field means no notes.
    EXPECT_EQ(serverSide().value(s1), QStringLiteral("%1|99|5|").arg(kBase));
    EXPECT_EQ(serverSide().value(s3), QStringLiteral("%1|80|3|").arg(kBase + 2 * kDay));
    EXPECT_FALSE(serverSide().contains(s2));
    EXPECT_FALSE(serverSide().contains(s4));
    EXPECT_TRUE(user->markedToBeDeletedHeartRateMeasurements().isEmpty());
    EXPECT_TRUE(user->unsyncedHeartRateMeasurements().isEmpty());
}

// A pass holds the upload, and saves made while it runs are gathered into one further pass rather
// than a pass per call.
TEST_F(HeartRateSyncTest, SavesDuringAPassAreUploadedOnceInTheNextPass)
{
    // Nothing to send: success at once, no request.
    EXPECT_EQ(upload().events, QStringList{QStringLiteral("success")});
    EXPECT_EQ(server.requestCountTo(uploadPath()), 0);

    addLocal(kBase, 61);
    addLocal(kBase + 1000, 62);
    // The held reply keeps the first pass's request open until releaseHeld, which gives the saves
    // below time to land mid-pass.
    server.enqueue(QStringLiteral("POST"), uploadPath(), TestServerReply::held());
    SyncOutcome first, second, third;
    // This pass sends the two measurements saved so far.
    Sync::uploadUnsyncedHeartRateMeasurementsForUser(*engine, user, first.onSuccess(), first.onError());
    ASSERT_TRUE(waitUntil([&] { return server.requestCountTo(uploadPath()) == 1; }));

    // Three saves while the reply is on its way, each followed by an upload call, as after a
    // saved measurement.
    for (int i = 0; i < 3; ++i) {
        addLocal(kBase + 2000 + i, 70 + i);
        // The first iteration uses second and the next two use third. The test expects neither to
        // get any callback; only first hears how the passes ended.
        Sync::uploadUnsyncedHeartRateMeasurementsForUser(*engine, user, (i ? third : second).onSuccess(), (i ? third : second).onError());
    }
    // Still uploading, because the first reply has not come back.
    EXPECT_TRUE(Sync::isUploading(*engine));
    server.releaseHeld();
    // Only first's end is awaited. Afterwards no upload is running and two passes have reached the
    // server.
    ASSERT_TRUE(waitUntil([&] { return first.ended(); }, 15000));
    // Lets work still queued on the main queue run before the outcomes are read.
    drainMainQueue();

    EXPECT_EQ(first.events, QStringList{QStringLiteral("success")});
    EXPECT_TRUE(second.events.isEmpty());
    EXPECT_TRUE(third.events.isEmpty());
    EXPECT_FALSE(Sync::isUploading(*engine));
    const QList<TestServerRequest> passes = server.requestsTo(uploadPath());
    ASSERT_EQ(passes.size(), 2);
    // The first pass took the two early measurements and the second took the three saved during
    // it, so nothing went up twice and the server holds five.
    EXPECT_EQ(passes[0].json().value(QStringLiteral("measureGroups")).toList().size(), 2);
    EXPECT_EQ(passes[1].json().value(QStringLiteral("measureGroups")).toList().size(), 3);
    EXPECT_EQ(server.heartRateMeasurements(serverUserId).size(), 5);
    EXPECT_EQ(localSide(), serverSide());
}

TEST_F(HeartRateSyncTest, ADroppedDownloadLetsTheNextUploadRun)
{
    addLocal(kBase, 61);
    const QString serverURL = engine->serverDomain();
    // Points the engine at a port with nothing behind it, so the download fails while an upload is
    // queued right behind it.
    engine->setServerDomain(QStringLiteral("http://127.0.0.1:%1/webapps/services").arg(TestServer::unusedPort()));
    SyncOutcome downloaded, uploaded;
    Sync::downloadHeartRateMeasurementsOfUser(*engine, user, downloaded.onSuccess(), downloaded.onError());
    Sync::uploadUnsyncedHeartRateMeasurementsForUser(*engine, user, uploaded.onSuccess(), uploaded.onError());
    // Waits until the download has ended and no upload is running, which means the queued upload
    // has ended too.
    ASSERT_TRUE(waitUntil([&] { return downloaded.ended() && !Sync::isUploading(*engine); }, 30000));
    drainMainQueue();
    EXPECT_EQ(downloaded.events, QStringList{QStringLiteral("error")});
    // The upload waited for the download, then failed on its own.
    EXPECT_EQ(uploaded.events, QStringList{QStringLiteral("error")});

    // With the real server back, an upload must run and succeed: the failed download must not have
    // left uploads blocked.
    engine->setServerDomain(serverURL);
    EXPECT_EQ(upload().events, QStringList{QStringLiteral("success")});
    EXPECT_EQ(server.heartRateMeasurements(serverUserId).size(), 1);
}

// Each case scripts the first upload replies; once those are used up, the test server answers
// normally. The upload must end with the expected event and error code after the expected number
// of passes, and must never stay running.
TEST_F(HeartRateSyncTest, UploadPassesEndWithinABoundEvenWhenTheServerMisbehaves)
{
    // Builds a 200 reply whose groups pair each date with the given id, with updatedAt one
    // millisecond after the date.
    const auto groups = [](std::initializer_list<std::pair<qint64, qint64>> dateAndId) {
        QVariantList list;
        for (const auto &[date, id] : dateAndId)
            list.append(QVariantMap{{QStringLiteral("date"), date}, {QStringLiteral("id"), id}, {QStringLiteral("updatedAt"), date + 1}});
        return TestServerReply::json(200, {{QStringLiteral("measureGroups"), list}});
    };
    const struct {
        const char *name;
        QList<qint64> dates;
        QList<TestServerReply> replies; // scripted upload replies, in order; then the server answers
        QStringList events;
        // Zero means no error is expected; only non-zero codes are checked below.
        int errorCode;
        // Upload requests the server received for this case.
        int passes;
        // Measurements counted as synced: all measurements minus the unsynced ones.
        int synced;
    } cases[] = {
        {"omits a group every time", {kBase, kBase + 1}, {groups({{kBase, 7001}}), groups({})}, {QStringLiteral("error")},
         KDNetworkErrorUploadMadeNoProgress, 2, 1},
        {"answers an empty list", {kBase}, {groups({})}, {QStringLiteral("error")}, KDNetworkErrorUploadMadeNoProgress, 1, 0},
        {"answers HTML with 200", {kBase}, {TestServerReply::raw(200, "<html>ok</html>", "text/html")}, {QStringLiteral("error")},
         KDNetworkErrorUnreadableReply, 1, 0},
        {"answers an id beyond 64 bits", {kBase}, {TestServerReply::raw(200, R"({"measureGroups": [{"date": 1735718400000, "id": 1e30}]})", "application/json")},
         {QStringLiteral("error")}, KDNetworkErrorUploadMadeNoProgress, 1, 0},
        // One bad group among good ones: the good ones keep their ids, the next pass sends the rest.
        {"one bad group among good ones", {kBase, kBase + 1, kBase + 2},
         {TestServerReply::raw(200, R"({"measureGroups": [{"date": 1735718400000, "id": "7001", "updatedAt": 1},
                                                          {"date": 1735718400001, "id": -7, "updatedAt": 1},
                                                          {"date": 1735718400002, "id": 7003, "updatedAt": 1}]})", "application/json")},
         {QStringLiteral("success")}, 0, 2, 3},
        // One id for three measurements names none of them; the fourth keeps its own.
        {"one id for three measurements", {kBase, kBase + 1, kBase + 2, kBase + 3},
         {groups({{kBase, 7001}, {kBase + 1, 7001}, {kBase + 2, 7001}, {kBase + 3, 7004}}), groups({})},
         {QStringLiteral("error")}, KDNetworkErrorUploadMadeNoProgress, 2, 1},
        {"two measurements share a millisecond", {kBase, kBase, kBase}, {}, {QStringLiteral("success")}, 0, 1, 3},
    };
    // Trace for "one bad group among good ones": the text id "7001" and 7003 are taken and -7 is
    // refused, so the first pass syncs two. The second pass sends the one left to the real server,
    // giving success, two passes and three synced. In "one id for three measurements", only 7004
    // is kept. The three left go up again, get an empty list, and the case ends with no progress
    // after two passes.
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        // Deletes every measurement left from the previous case and saves, so each case starts
        // empty.
        for (const Measurement::Ptr &m : user->heartRateMeasurements())
            m->deleteEntity();
        ASSERT_TRUE(user->saveAndWait().ok());
        // Clears the request log so the pass count is per case.
        server.clearRequests();
        for (const qint64 date : c.dates)
            addLocal(date, 70);
        for (const TestServerReply &reply : c.replies)
            server.enqueue(QStringLiteral("POST"), uploadPath(), reply);
        const SyncOutcome outcome = upload();
        EXPECT_EQ(outcome.events, c.events);
        if (c.errorCode) {
            ASSERT_TRUE(outcome.error);
            EXPECT_EQ(outcome.error->domain(), KDNetworkErrorDomain);
            EXPECT_EQ(outcome.error->code(), c.errorCode);
        }
        EXPECT_EQ(server.requestCountTo(uploadPath()), c.passes);
        // All measurements minus the unsynced ones must match the case's synced count.
        EXPECT_EQ(user->heartRateMeasurements().size() - user->unsyncedHeartRateMeasurements().size(), c.synced);
        EXPECT_FALSE(Sync::isUploading(*engine));
    }
    // The three of one millisecond got three ids.
    QSet<qint64> ids;
    // The ids come from the last case only, since each case deletes the measurements before it.
    // value_or(0) turns a missing id into 0, which the last check catches.
    for (const Measurement::Ptr &m : user->heartRateMeasurements())
        ids.insert(m->serverId().value_or(0));
    EXPECT_EQ(ids.size(), 3);
    EXPECT_FALSE(ids.contains(0));
}

// A download whose store write fails must not advance the download time. The next download then
// still asks from the old time and brings the measurement that was refused.
TEST_F(HeartRateSyncTest, AFailingStoreWriteKeepsTheLastDownloadTime)
{
    server.addHeartRateMeasurement(serverUserId, kBase, measures(60, 2));
    ASSERT_EQ(download().events, QStringList{QStringLiteral("success")});
    const QDateTime before = Sync::lastDownloadTime(*user);
    ASSERT_TRUE(before.isValid());

    server.addHeartRateMeasurement(serverUserId, kBase + kDay, measures(70, 1));
    // Makes the store refuse new measurements, so the second server measurement cannot be written.
    refuseMeasurementInserts(true);
    const SyncOutcome failed = download();
    ASSERT_EQ(failed.events, QStringList{QStringLiteral("error")});
    EXPECT_EQ(failed.error->code(), KDNetworkErrorStoreNotWritten);
    EXPECT_EQ(Sync::lastDownloadTime(*user), before);
    // The time is read again after restartDefaults and must still be the old one.
    environment.restartDefaults();
    EXPECT_EQ(Sync::lastDownloadTime(*user), before);

    // Once the store takes writes again, the next download brings the measurement.
    refuseMeasurementInserts(false);
    EXPECT_EQ(download().events, QStringList{QStringLiteral("success")});
    // Later than before, since this download's write went through.
    EXPECT_GT(Sync::lastDownloadTime(*user), before);
    EXPECT_EQ(localSide(), serverSide());
}

// Covers two guards. A stored user of another account is refused before any request is sent, and a
// reply that arrives after the engine's account changed is dropped.
TEST_F(HeartRateSyncTest, NothingOfAnotherAccountIsSentOrMerged)
{
    server.addHeartRateMeasurement(serverUserId, kBase, measures(60, 2));
    addLocal(kBase + kDay, 61);

    // The stored user is another account than the engine's: nothing is sent.
    user->setGlobalId(serverUserId + 1);
    // Both download() and upload() run while the list is built, before the loop body, and each
    // must end in an error.
    for (const SyncOutcome &outcome : {download(), upload()}) {
        ASSERT_EQ(outcome.events, QStringList{QStringLiteral("error")});
        EXPECT_EQ(outcome.error->code(), KDNetworkErrorOtherAccount);
    }
    // Neither path reached the server.
    EXPECT_EQ(server.requestCountTo(syncPath()) + server.requestCountTo(uploadPath()), 0);
    user->setGlobalId(serverUserId);

    // The engine's account changes while the download's reply is on its way: it is not merged.
    KDNetworkUser other = *engine->user();
    // A copy of the engine's user with a different account id and email, set while the reply is
    // held.
    other.globalId = serverUserId + 1;
    other.email = QStringLiteral("bob@example.org");
    server.enqueue(QStringLiteral("POST"), syncPath(), TestServerReply::held());
    SyncOutcome outcome;
    Sync::downloadHeartRateMeasurementsOfUser(*engine, user, outcome.onSuccess(), outcome.onError());
    // The download's request is out and its reply held when the account switches.
    ASSERT_TRUE(waitUntil([&] { return server.requestCountTo(syncPath()) == 1; }, 10000));
    engine->setUser(other);
    server.releaseHeld();
    ASSERT_TRUE(waitUntil([&] { return outcome.ended(); }, 10000));
    drainMainQueue();
    EXPECT_EQ(outcome.events, QStringList{QStringLiteral("error")});
    // The engine drops the reply itself (it was sent for the previous account).
    EXPECT_EQ(outcome.error->code(), KDNetworkErrorAccountChanged);
    // Only the local measurement exists; the server's one was not merged.
    EXPECT_EQ(user->heartRateMeasurements().size(), 1);
    // No download has succeeded in this test, so no time was ever stored.
    EXPECT_FALSE(Sync::lastDownloadTime(*user).isValid());
}

// Every value in an upload group goes out as text. Trace: temperature 36.6 becomes "36.600000",
// with six decimals, and duration 12.9 becomes "12", cut rather than rounded. feelingId 0 is sent,
// while -1 and empty notes are left out. The bare measurement has no heart rate or type set, so it
// sends "0" for both.
TEST_F(HeartRateSyncTest, UploadBodyCarriesEachFieldInItsTextForm)
{
    Measurement::Ptr full = addLocal(kBase + 1750, 72, 3, QStringLiteral("after the stairs"));
    full->setFeelingId(0);
    full->setTemperature(36.6);
    full->setMeasurementDuration(12.9);
    // Built by hand rather than with addLocal, so heart rate and type are never set.
    Measurement::Ptr bare = Measurement::createEntity();
    bare->setDate(QDateTime::fromMSecsSinceEpoch(kBase + 5000, Qt::UTC));
    bare->setNotes(QStringLiteral(""));
    bare->setFeelingId(-1);
    user->addHeartRateMeasurement(bare);
    ASSERT_TRUE(user->saveAndWait().ok());

    ASSERT_EQ(upload().events, QStringList{QStringLiteral("success")});
    // groups[0] is expected to be the full measurement and groups[1] the bare one.
    const QVariantList groups = server.requestsTo(uploadPath()).first().json().value(QStringLiteral("measureGroups")).toList();
    ASSERT_EQ(groups.size(), 2);
    // The date, too, is the decimal text of its milliseconds.
    EXPECT_EQ(groups[0].toMap(), (QVariantMap{{QStringLiteral("date"), QString::number(kBase + 1750)},
                                              {QStringLiteral("measures"), QVariantMap{{QStringLiteral("heartRate"), QStringLiteral("72")},
                                                                                       {QStringLiteral("measurementType"), QStringLiteral("3")},
                                                                                       {QStringLiteral("feelingId"), QStringLiteral("0")},
                                                                                       {QStringLiteral("notes"), QStringLiteral("after the stairs")},
                                                                                       {QStringLiteral("temperature"), QStringLiteral("36.600000")},
                                                                                       {QStringLiteral("measurementDuration"), QStringLiteral("12")}}}}));
    EXPECT_EQ(groups[1].toMap(), (QVariantMap{{QStringLiteral("date"), QString::number(kBase + 5000)},
                                              {QStringLiteral("measures"), QVariantMap{{QStringLiteral("heartRate"), QStringLiteral("0")},
                                                                                       {QStringLiteral("measurementType"), QStringLiteral("0")}}}}));
    // The server's ids and times are written back.
    const QList<QVariantMap> stored = server.heartRateMeasurements(serverUserId);
    ASSERT_EQ(stored.size(), 2);
    // The server's first stored record is the full measurement, and its id and update time must be
    // on the local entity.
    EXPECT_EQ(full->serverId(), stored[0].value(QStringLiteral("id")).toLongLong());
    EXPECT_EQ(full->updatedAt().toMSecsSinceEpoch(), stored[0].value(QStringLiteral("updatedAt")).toLongLong());
}

// One download reply holds one group for each merge rule, and each local measurement is set up to
// meet one of them.
TEST_F(HeartRateSyncTest, DownloadRepliesAreMergedByTheirRules)
{
    Measurement::Ptr known = addLocal(kBase, 60, 2, QStringLiteral("kept"));
    // Known to the server and given an update time, so a server change may overwrite it.
    known->setServerId(7001);
    known->setUpdatedAt(QDateTime::fromMSecsSinceEpoch(kBase, Qt::UTC));
    Measurement::Ptr deletedHere = addLocal(kBase + 1, 61);
    deletedHere->markAsDeleted(); // never uploaded: no server id to send
    Measurement::Ptr goneThere = addLocal(kBase + 2, 62);
    goneThere->setServerId(7002);
    goneThere->setUpdatedAt(QDateTime::fromMSecsSinceEpoch(kBase, Qt::UTC));
    Measurement::Ptr editedHere = addLocal(kBase + 3, 63, 1, QStringLiteral("edited here"));
    editedHere->setServerId(7006); // uploaded once, changed since (no update time)
    ASSERT_TRUE(user->saveAndWait().ok());

    // Trace: 7001 is a text id and is taken, and 7002 deletes goneThere. 7003 is unknown and
    // deleted, so nothing is made. 7004 is new, with a heart rate given as text. 7005 has no
    // measures. 7006 meets editedHere, which has no update time.
    server.enqueue(QStringLiteral("POST"), syncPath(), TestServerReply::raw(200, R"({"now": 1735804800000, "measureGroups": [
        {"id": "7001", "updatedAt": 1735718500000, "measures": {"heartRate": 64, "notes": null, "feelingId": 2}, "deletedAt": null},
        {"id": 7002, "deletedAt": 1735718500000},
        {"id": 7003, "deletedAt": 1735718500000, "date": 1735718400000, "measures": {"heartRate": 90}},
        {"id": 7004, "date": 1735718460000, "updatedAt": 1735718470000,
         "measures": {"heartRate": "77", "measurementType": 5, "feelingId": 1, "temperature": 36.5, "notes": "new",
                      "measurementDuration": 11}},
        {"id": 7005, "updatedAt": 1735718480000},
        {"id": 7006, "updatedAt": 1735718490000, "measures": {"heartRate": 99, "notes": "server"}}]})", "application/json"));
    ASSERT_EQ(download().events, QStringList{QStringLiteral("success")});
    // No deletions are sent, because the only deleted measurement has no server id.
    EXPECT_FALSE(server.requestsTo(syncPath()).first().json().contains(QStringLiteral("measurementsToBeDeleted")));
    // The reply's now becomes the last download time.
    EXPECT_EQ(Sync::lastDownloadTime(*user).toMSecsSinceEpoch(), 1735804800000);

    // A known id is updated; a null note or deletion time is no change.
    Measurement::Ptr updated = user->heartRateMeasurementWithServerId(7001);
    ASSERT_TRUE(updated);
    EXPECT_EQ(updated->heartRateValue(), 64);
    EXPECT_EQ(updated->feelingId(), 2);
    // The null note leaves "kept", and measurementType, which is not sent, stays 2.
    EXPECT_EQ(updated->notes(), QStringLiteral("kept"));
    EXPECT_EQ(updated->measurementType(), 2);
    EXPECT_EQ(updated->updatedAt().toMSecsSinceEpoch(), 1735718500000);
    EXPECT_FALSE(updated->deletedAt().isValid());
    // A known id with a deletion time is removed; an unknown one creates nothing.
    EXPECT_FALSE(user->heartRateMeasurementWithServerId(7002));
    EXPECT_FALSE(user->heartRateMeasurementWithServerId(7003));
    // An unknown id without deletion time is created for the user with every value sent.
    Measurement::Ptr created = user->heartRateMeasurementWithServerId(7004);
    ASSERT_TRUE(created);
    EXPECT_EQ(created->date().toMSecsSinceEpoch(), 1735718460000);
    EXPECT_EQ(created->heartRateValue(), 77);
    EXPECT_EQ(created->measurementType(), 5);
    EXPECT_EQ(created->feelingId(), 1);
    EXPECT_FLOAT_EQ(float(created->temperature().value_or(0)), 36.5f);
    EXPECT_EQ(created->notes(), QStringLiteral("new"));
    EXPECT_EQ(created->measurementDuration(), 11.0);
    // A group without measures brings only its id and times.
    Measurement::Ptr bare = user->heartRateMeasurementWithServerId(7005);
    ASSERT_TRUE(bare);
    EXPECT_FALSE(bare->heartRateValue().has_value());
    EXPECT_EQ(bare->updatedAt().toMSecsSinceEpoch(), 1735718480000);
    // A change made here and not yet uploaded keeps its values until its upload.
    EXPECT_EQ(editedHere->heartRateValue(), 63);
    EXPECT_EQ(editedHere->notes(), QStringLiteral("edited here"));
    EXPECT_EQ(user->unsyncedHeartRateMeasurements().size(), 2);
    // The soft-deleted record that was never uploaded stays, to be uploaded and deleted later.
    EXPECT_EQ(user->markedToBeDeletedHeartRateMeasurements().size(), 1);

    // A "now" that is no server time refuses the whole reply.
    server.enqueue(QStringLiteral("POST"), syncPath(), TestServerReply::raw(200, R"({"now": 1e20, "measureGroups": [{"id": 8001}]})", "application/json"));
    // The earlier download time stays and group 8001 is not created; nothing of the refused reply
    // is kept.
    const SyncOutcome refused = download();
    ASSERT_EQ(refused.events, QStringList{QStringLiteral("error")});
    EXPECT_EQ(refused.error->code(), KDNetworkErrorUnreadableReply);
    EXPECT_EQ(Sync::lastDownloadTime(*user).toMSecsSinceEpoch(), 1735804800000);
    EXPECT_FALSE(user->heartRateMeasurementWithServerId(8001));
}

// Each pass sends a reply with a bad group between two good ones. It checks that the good ones and
// the reply's time are still taken and that the bad one leaves nothing.
TEST_F(HeartRateSyncTest, ABadDownloadGroupIsSkippedAndTheOthersAreTaken)
{
    // Each bad group stands between two good ones; the good ones and "now" are taken every time.
    const char *badGroups[] = {
        R"({"date": 1735718400000, "measures": {"heartRate": 70}})",                 // no id
        R"({"id": 0, "measures": {"heartRate": 70}})",                                // no positive id
        R"({"id": -4, "measures": {"heartRate": 70}})",
        R"({"id": 99999999999999999999, "measures": {"heartRate": 70}})",            // beyond 64 bits
        R"({"id": 1e30})",
        R"({"id": "9001x"})",                                                          // no whole number
        R"({"id": 9001, "date": 1e20})",                                               // no server time
        R"({"id": 9001, "updatedAt": "soon"})",
        R"({"id": 9001, "measures": "fast"})",                                         // wrong types
        R"({"id": 9001, "measures": {"notes": 5}})",
        R"({"id": 9001, "measures": {"heartRate": "seventy"}})",
        R"({"id": 9001, "measures": {"measurementType": 3000000000}})",
        R"({"id": 9001, "measures": {"temperature": "warm"}})",
        R"({"id": 9001, "measures": {"heartRate": -5}})",                              // implausible
        R"({"id": 9001, "measures": {"heartRate": 2147483647}})",
        R"({"id": 9001, "measures": {"heartRate": 34}})",
        R"({"id": 9001, "measures": {"heartRate": 221}})",
        R"(7)",
    };
    // Raised by 1000 each pass, so each pass's time is new and its check shows this reply's now
    // was taken.
    qint64 now = 1735804800000;
    for (const char *bad : badGroups) {
        SCOPED_TRACE(bad);
        // Cleared so that the skip message must come from this pass.
        environment.clearLog();
        now += 1000;
        // Every %1 takes now, then %2 takes the bad group. The good groups' heart rates, 35 and
        // 220, sit right at the edges that 34 and 221 in the bad list fall outside, so the
        // accepted range is 35 to 220.
        const QByteArray reply = QStringLiteral(R"({"now": %1, "measureGroups": [
            {"id": 8001, "date": 1735718400000, "updatedAt": %1, "measures": {"heartRate": 35, "notes": "first"}},
            %2,
            {"id": 8002, "date": 1735718460000, "updatedAt": %1, "measures": {"heartRate": 220, "measurementType": 2}}]})")
                                     .arg(now)
                                     .arg(QString::fromUtf8(bad))
                                     .toUtf8();
        server.enqueue(QStringLiteral("POST"), syncPath(), TestServerReply::raw(200, reply, "application/json"));
        ASSERT_EQ(download().events, QStringList{QStringLiteral("success")});
        EXPECT_EQ(Sync::lastDownloadTime(*user).toMSecsSinceEpoch(), now);
        ASSERT_TRUE(user->heartRateMeasurementWithServerId(8001));
        EXPECT_EQ(user->heartRateMeasurementWithServerId(8001)->heartRateValue(), 35);
        ASSERT_TRUE(user->heartRateMeasurementWithServerId(8002));
        EXPECT_EQ(user->heartRateMeasurementWithServerId(8002)->heartRateValue(), 220);
        EXPECT_FALSE(user->heartRateMeasurementWithServerId(9001));
        // Still two, because 8001 and 8002 are updated in place each pass and never duplicated.
        EXPECT_EQ(user->heartRateMeasurements().size(), 2);
        EXPECT_TRUE(environment.logContains(QStringLiteral("a downloaded group is skipped")));
    }
}

// A local edit of a measurement that already has a server id stays local. It is not uploaded
// again, and later downloads do not overwrite it.
TEST_F(HeartRateSyncTest, ALocalEditOfASyncedMeasurementStaysHereAndNoUploadCarriesAnId)
{
    const qint64 fromServer = server.addHeartRateMeasurement(serverUserId, kBase, measures(60, 2, QStringLiteral("server")));
    Measurement::Ptr fromHere = addLocal(kBase + kDay, 70, 1, QStringLiteral("here"));
    // The first sync uploads fromHere and brings the server's measurement down.
    sync();
    ASSERT_EQ(localSide(), serverSide());
    // 0 if fromHere got no id, which would make the lookups below fail.
    const qint64 uploadedId = fromHere->serverId().value_or(0);

    // Both are changed here as the detail screen changes them (the time of change cleared); the
    // server changes one of them too.
    for (const Measurement::Ptr &m : {user->heartRateMeasurementWithServerId(fromServer), fromHere}) {
        m->setNotes(QStringLiteral("edited here"));
        m->setMeasurementType(5);
        // With no update time, the download leaves the edited values alone, as the checks below
        // expect.
        m->setUpdatedAt(QDateTime());
    }
    ASSERT_TRUE(user->saveAndWait().ok());
    ASSERT_TRUE(server.changeHeartRateMeasurement(serverUserId, fromServer, measures(99, 3, QStringLiteral("changed there"))));
    const QMap<qint64, QString> serverBefore = serverSide();
    // Run twice; the checks below must hold after both.
    sync();
    sync();

    // Not sent again: the server keeps its values; the download does not overwrite the edits.
    EXPECT_EQ(server.requestCountTo(uploadPath()), 1);
    // The server still has its own change, since the edit never went up.
    EXPECT_EQ(serverSide(), serverBefore);
    // The server's 99 and type 3 were not taken here; the edit's type 5 and note remain, with the
    // original heart rate 60.
    EXPECT_EQ(localSide().value(fromServer), QStringLiteral("%1|60|5|edited here").arg(kBase));
    EXPECT_EQ(localSide().value(uploadedId), QStringLiteral("%1|70|5|edited here").arg(kBase + kDay));
    // A deletion from the server still removes an edited measurement.
    ASSERT_TRUE(server.deleteHeartRateMeasurement(serverUserId, fromServer));
    sync();
    EXPECT_FALSE(user->heartRateMeasurementWithServerId(fromServer));

    // Every group of every upload is "date" and "measures" and nothing else.
    for (const TestServerRequest &request : server.requestsTo(uploadPath())) {
        // QVariantMap keys come sorted, so the list is exactly date then measures, with no id.
        for (const QVariant &group : request.json().value(QStringLiteral("measureGroups")).toList())
            EXPECT_EQ(group.toMap().keys(), (QStringList{QStringLiteral("date"), QStringLiteral("measures")}));
    }
}

// A measurement removed from the store while its upload is under way is still created on the
// server by that upload, then deleted there by the next sync.
TEST_F(HeartRateSyncTest, AMeasurementDiscardedWhileItsUploadIsUnderWayIsDeletedOnTheServerByTheNextSync)
{
    Measurement::Ptr discarded = addLocal(kBase, 72);
    addLocal(kBase + 1000, 73);
    server.enqueue(QStringLiteral("POST"), uploadPath(), TestServerReply::held());
    SyncOutcome uploaded;
    Sync::uploadUnsyncedHeartRateMeasurementsForUser(*engine, user, uploaded.onSuccess(), uploaded.onError());
    ASSERT_TRUE(waitUntil([&] { return server.requestCountTo(uploadPath()) == 1; }));

    // The result screen discards a measurement without server id: removed from the store at once.
    const KDManagedObjectContextPtr context = discarded->managedObjectContext();
    // Saved through the measurement's own context before the held reply is released, so the
    // upload's reply arrives after it is gone.
    discarded->deleteEntity();
    ASSERT_TRUE(context->saveNestedAndWait().ok());
    server.releaseHeld();
    ASSERT_TRUE(waitUntil([&] { return uploaded.ended(); }, 15000));
    drainMainQueue();
    ASSERT_EQ(uploaded.events, QStringList{QStringLiteral("success")});
    // The upload still created both on the server, while only one is left here.
    ASSERT_EQ(server.heartRateMeasurements(serverUserId).size(), 2);
    EXPECT_EQ(user->heartRateMeasurements().size(), 1);

    // The next synchronisation deletes it on the server; nothing of it is left here or comes back.
    sync();
    // After two syncs the server ends with one measurement, the one still here.
    sync();
    EXPECT_EQ(server.heartRateMeasurements(serverUserId).size(), 1);
    EXPECT_EQ(localSide(), serverSide());
    // No record of the discarded measurement is left in the store, and none came back with a
    // download.
    EXPECT_EQ(Measurement::findAll().size(), 1);
}

// When the server stores an upload but its reply is lost, the next download and upload must leave
// three measurements on each side, not six.
TEST_F(HeartRateSyncTest, ALostUploadReplyLeavesOneCopyHereAndOnTheServer)
{
    for (int i = 0; i < 3; ++i)
        addLocal(kBase + i * 1000, 70 + i);
    // The server stores the upload, then the connection breaks before its reply.
    server.enqueue(QStringLiteral("POST"), uploadPath(), TestServerReply::handledThenReset());
    const SyncOutcome lost = upload();
    ASSERT_EQ(lost.events, QStringList{QStringLiteral("error")});
    ASSERT_EQ(server.heartRateMeasurements(serverUserId).size(), 3);
    // Still unsynced here, since they never got a server id.
    EXPECT_EQ(user->unsyncedHeartRateMeasurements().size(), 3);

    // The history's synchronisation: download and upload queued back to back.
    SyncOutcome downloaded, uploaded;
    // Queued back to back with no wait between them, and both must succeed.
    Sync::downloadHeartRateMeasurementsOfUser(*engine, user, downloaded.onSuccess(), downloaded.onError());
    Sync::uploadUnsyncedHeartRateMeasurementsForUser(*engine, user, uploaded.onSuccess(), uploaded.onError());
    ASSERT_TRUE(waitUntil([&] { return downloaded.ended() && uploaded.ended(); }, 15000));
    drainMainQueue();
    EXPECT_EQ(downloaded.events, QStringList{QStringLiteral("success")});
    EXPECT_EQ(uploaded.events, QStringList{QStringLiteral("success")});
    // One more full sync, after which the counts must still be three.
    sync();

    EXPECT_EQ(server.heartRateMeasurements(serverUserId).size(), 3);
    // Three in the store: the downloaded copies did not add to the three local ones.
    EXPECT_EQ(Measurement::findAll().size(), 3);
    EXPECT_EQ(localSide(), serverSide());
    EXPECT_TRUE(user->unsyncedHeartRateMeasurements().isEmpty());
}

// A measurement under an upload hold is left out of uploads until the hold is released.
TEST_F(HeartRateSyncTest, AHeldMeasurementWaitsForItsHoldToEnd)
{
    Measurement::Ptr held = addLocal(kBase, 72);
    addLocal(kBase + 1000, 73);
    KDHeartRateUploadHold hold(*held);
    ASSERT_EQ(upload().events, QStringList{QStringLiteral("success")});
    // Only the other measurement went up; the held one still has no server id.
    EXPECT_EQ(server.heartRateMeasurements(serverUserId).size(), 1);
    EXPECT_FALSE(held->serverId());

    // Its result screen saves it with a type and note; the upload that follows takes it with them.
    held->setMeasurementType(3);
    held->setNotes(QStringLiteral("after the stairs"));
    ASSERT_TRUE(held->saveAndWait().ok());
    // Released only after the edit is saved, so the next upload carries the type and note.
    hold.release();
    ASSERT_EQ(upload().events, QStringList{QStringLiteral("success")});
    // Looked up by the id the second upload gave it.
    EXPECT_EQ(serverSide().value(held->serverId().value_or(0)), QStringLiteral("%1|72|3|after the stairs").arg(kBase));
    EXPECT_EQ(localSide(), serverSide());
}
