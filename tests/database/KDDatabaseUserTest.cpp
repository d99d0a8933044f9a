// The user record: its measurement queries against a fixture of live, typed, unsynced,
// soft-deleted and other users' rows, the average, the week window, the anonymous default user,
// the credentials and the derived flags.
#include "StoreTestFixture.h"

#include "database/KDDatabaseUser.h"
#include "platform/Keychain.h"
#include "support/FakeClock.h"

#include <QSet>

using Measurement = KDDatabaseHeartRateMeasurement;

namespace {

// Collects the values as a set so comparisons ignore order; a measurement without a value shows as
// -1.
QSet<int> valuesOf(const QList<Measurement::Ptr> &measurements)
{
    QSet<int> values;
    for (const auto &m : measurements)
        values << m->heartRateValue().value_or(-1);
    return values;
}

} // namespace

// Fixture of eight rows across two users, covering each state the queries tell apart.
class UserQueryTest : public StoreTest {
protected:
    void SetUp() override
    {
        StoreTest::SetUp();
        user = KDDatabaseUser::createEntity();
        other = KDDatabaseUser::createEntity();
        // A shared update time marks a finished upload; rows lacking it or lacking a server id
        // count as unsynced below.
        const QDateTime synced(QDate(2026, 1, 10), QTime(9, 0));
        // value, type, serverId, updatedAt, deleted, owner
        add(user, 61, 1, 101, synced, false);        // live, synced, general
        add(user, 62, 2, 102, synced, false);        // live, synced, resting
        add(user, 63, 2, std::nullopt, {}, false);   // live, never uploaded, resting
        add(user, 64, 3, 104, {}, false);            // server id but no update time
        add(user, 65, 2, std::nullopt, {}, true);    // soft-deleted before its upload
        add(user, 66, 4, 106, synced, true);         // soft-deleted after its upload
        add(other, 71, 2, std::nullopt, {}, false);  // another user's
        add(other, 72, 2, 102, synced, false);       // another user's, same server id as 62
        ASSERT_TRUE(user->saveAndWait().ok());
    }

    void add(const KDDatabaseUser::Ptr &owner, int value, int type, std::optional<qint64> serverId,
             const QDateTime &updatedAt, bool deleted)
    {
        Measurement::Ptr m = Measurement::createEntity();
        m->setHeartRateValue(value);
        m->setMeasurementType(type);
        m->setServerId(serverId);
        m->setUpdatedAt(updatedAt);
        // Dates are offset from a base day by value - 60 days, so each value has its own day: 61
        // lands one day after the base and 71 eleven days after.
        m->setDate(QDateTime(QDate(2026, 1, 5), QTime(8, 0)).addDays(value - 60));
        if (deleted)
            m->setDeletedAt(QDateTime(QDate(2026, 1, 20), QTime(8, 0)));
        owner->addHeartRateMeasurement(m);
    }

    KDDatabaseUser::Ptr user;
    KDDatabaseUser::Ptr other;
};

TEST_F(UserQueryTest, EveryQueryAnswersItsRows)
{
    // Live rows only: the soft-deleted 65 and 66 and the other user's rows are left out.
    EXPECT_EQ(valuesOf(user->heartRateMeasurements()), (QSet<int>{61, 62, 63, 64}));
    // Type 0 applies no type filter and matches the unfiltered list.
    EXPECT_EQ(valuesOf(user->heartRateMeasurementsFilteredByType(0)), (QSet<int>{61, 62, 63, 64}));
    EXPECT_EQ(valuesOf(user->heartRateMeasurementsFilteredByType(2)), (QSet<int>{62, 63}));
    // Only 66 has type 4, and it is soft-deleted, so nothing is returned.
    EXPECT_EQ(valuesOf(user->heartRateMeasurementsFilteredByType(4)), (QSet<int>{}));
    // Unsynced means no server id or no update time, deleted or not: 63, 64 and 65, but not 66,
    // which was uploaded before its deletion.
    EXPECT_EQ(valuesOf(user->unsyncedHeartRateMeasurements()), (QSet<int>{63, 64, 65}));
    // Both soft-deleted rows, uploaded or not.
    EXPECT_EQ(valuesOf(user->markedToBeDeletedHeartRateMeasurements()), (QSet<int>{65, 66}));
    ASSERT_TRUE(user->heartRateMeasurementWithServerId(102));
    // Server id 102 is shared with another user's row; only this user's row is returned.
    EXPECT_EQ(user->heartRateMeasurementWithServerId(102)->heartRateValue(), 62);
    // Lookup by server id also finds a soft-deleted row.
    EXPECT_EQ(user->heartRateMeasurementWithServerId(106)->heartRateValue(), 66);
    EXPECT_FALSE(user->heartRateMeasurementWithServerId(999));
    // Store order: creation order.
    QList<int> ordered;
    for (const auto &m : user->heartRateMeasurements())
        ordered << *m->heartRateValue();
    EXPECT_EQ(ordered, (QList<int>{61, 62, 63, 64}));

    // All users, one calendar day, soft-deleted ones included.
    EXPECT_EQ(valuesOf(KDDatabaseUser::heartRateMeasurementsOfAllUsersForDay(QDateTime(QDate(2026, 1, 10), QTime(23, 59)))),
              (QSet<int>{65}));
    // Both checks match on the calendar day. A time late on 65's day and the midnight opening 71's
    // day each find only that row, whatever its owner or deletion state.
    EXPECT_EQ(valuesOf(KDDatabaseUser::heartRateMeasurementsOfAllUsersForDay(QDateTime(QDate(2026, 1, 16), QTime(0, 0)))),
              (QSet<int>{71}));
}

TEST_F(UserQueryTest, MarkingDeletedMovesAMeasurementBetweenTheListsAtOnce)
{
    FakeClock fake;
    ScopedClock clock(fake);
    // Server id 0 matches nothing; rows without a server id are not found by it.
    Measurement::Ptr unsynced = user->heartRateMeasurementWithServerId(0);
    EXPECT_FALSE(unsynced);
    Measurement::Ptr resting;
    for (const auto &m : user->heartRateMeasurementsFilteredByType(2)) {
        if (m->heartRateValue() == 63)
            resting = m;
    }
    ASSERT_TRUE(resting);
    // Marking as deleted stamps the clock's current time, and the fake clock makes that time exact
    // to compare.
    resting->markAsDeleted();
    EXPECT_EQ(resting->deletedAt(), Clock::shared().now());
    // Without any save, 63 leaves the live and type lists and joins the deleted list.
    EXPECT_EQ(valuesOf(user->heartRateMeasurements()), (QSet<int>{61, 62, 64}));
    EXPECT_EQ(valuesOf(user->heartRateMeasurementsFilteredByType(2)), (QSet<int>{62}));
    EXPECT_EQ(valuesOf(user->markedToBeDeletedHeartRateMeasurements()), (QSet<int>{63, 65, 66}));
    // It stays unsynced because it never had a server id.
    EXPECT_TRUE(valuesOf(user->unsyncedHeartRateMeasurements()).contains(63));
}

TEST_F(UserQueryTest, AverageRestingHeartRateRoundsHalvesUpAndIgnoresOtherTypes)
{
    struct Case {
        QList<int> resting;
        int expected;
    };
    // Traces: 60.5 rounds up to 61, 60.33 rounds down to 60, no resting value gives -1, and a
    // single value gives itself.
    const QList<Case> cases = {{{60, 61}, 61}, {{60, 60, 61}, 60}, {{}, -1}, {{99}, 99}};
    for (const Case &c : cases) {
        KDDatabaseUser::Ptr someone = KDDatabaseUser::createEntity();
        for (int value : c.resting)
            add(someone, value, 2, std::nullopt, {}, false);
        add(someone, 150, 5, std::nullopt, {}, false); // another type never counts
        add(someone, 10, 2, std::nullopt, {}, true);   // nor a deleted resting one
        EXPECT_EQ(someone->averageRestingHeartRate(), c.expected);
    }
    EXPECT_EQ(user->averageRestingHeartRate(), 63); // 62 and 63: 62.5 rounds up
    // A resting row without a value counts as 0 in the sum and as one more row in the count.
    Measurement::Ptr withoutValue = Measurement::createEntity();
    withoutValue->setMeasurementType(2);
    user->addHeartRateMeasurement(withoutValue);
    EXPECT_EQ(user->averageRestingHeartRate(), 42); // (62 + 63 + 0) / 3 = 41.67
}

TEST_F(StoreTest, WeekWindowStartsAtFivePmOnTheLastFridayBefore)
{
    struct Case {
        QDateTime date;
        QDateTime start;
    };
    // The start is 17:00 on the last Friday strictly before the date's day. A Friday goes back
    // seven days, whether at 17:30 or at 08:00, while Saturday to Thursday go back to the Friday
    // just before.
    const QList<Case> cases = {
        {QDateTime(QDate(2026, 1, 16), QTime(17, 30)), QDateTime(QDate(2026, 1, 9), QTime(17, 0))},  // Friday
        {QDateTime(QDate(2026, 1, 17), QTime(9, 0)), QDateTime(QDate(2026, 1, 16), QTime(17, 0))},   // Saturday
        {QDateTime(QDate(2026, 1, 18), QTime(0, 0)), QDateTime(QDate(2026, 1, 16), QTime(17, 0))},   // Sunday
        {QDateTime(QDate(2026, 1, 22), QTime(23, 59)), QDateTime(QDate(2026, 1, 16), QTime(17, 0))}, // Thursday
        {QDateTime(QDate(2026, 1, 16), QTime(8, 0)), QDateTime(QDate(2026, 1, 9), QTime(17, 0))},    // Friday morning
    };
    for (const Case &c : cases)
        EXPECT_EQ(KDDatabaseUser::weekWindowStartForDate(c.date), c.start) << c.date.toString().toStdString();

    KDDatabaseUser::Ptr user = KDDatabaseUser::createEntity();
    const QDateTime start(QDate(2026, 1, 9), QTime(17, 0));
    // Offsets in seconds from the window start: exactly at it, one second after, one hour after
    // but soft-deleted, and one second before.
    for (const auto &[offset, deleted] : QList<std::pair<int, bool>>{{0, false}, {1, false}, {3600, true}, {-1, false}}) {
        Measurement::Ptr m = Measurement::createEntity();
        m->setDate(start.addSecs(offset));
        m->setHeartRateValue(offset);
        if (deleted)
            m->markAsDeleted();
        user->addHeartRateMeasurement(m);
    }
    // This date's window opens at the same start, as the first case above shows.
    const auto inWindow = user->heartRateMeasurementsWithinAWeekContainingDate(QDateTime(QDate(2026, 1, 16), QTime(17, 30)));
    ASSERT_EQ(inWindow.size(), 1); // exactly at the start is outside; soft-deleted ones do not count
    EXPECT_EQ(inWindow.first()->heartRateValue(), 1);
}

TEST_F(StoreTest, DefaultUserIsTheStoredAnonymousUserAndNeverANamedOne)
{
    // With no stored user, a fresh unsaved user with default values is returned.
    KDDatabaseUser::Ptr fresh = KDDatabaseUser::defaultUser();
    ASSERT_TRUE(fresh);
    EXPECT_EQ(fresh->firstname(), QStringLiteral(""));
    EXPECT_FLOAT_EQ(fresh->weightInKg(), 75.0f);
    EXPECT_FLOAT_EQ(fresh->heightInCm(), 180.0f);
    EXPECT_TRUE(fresh->genderIsMale());
    EXPECT_TRUE(fresh->usesMetricSystem());
    EXPECT_EQ(countInFile(QStringLiteral("KDCoreDataUser")), 0); // not saved
    ASSERT_TRUE(fresh->saveAndWait().ok());

    // Users who are not anonymous, created later, are never taken for it.
    for (int i = 0; i < 4; ++i) {
        // Each later user differs from the anonymous default in one field: first name, last name,
        // email or Facebook token. Any one of these keeps it from being chosen.
        KDDatabaseUser::Ptr u = KDDatabaseUser::createEntity();
        u->setDefaultValues();
        if (i == 0)
            u->setFirstname(QStringLiteral("Ann"));
        if (i == 1)
            u->setLastname(QStringLiteral("Lee"));
        if (i == 2)
            u->setEmail(QStringLiteral("a@b.c"));
        if (i == 3)
            u->setFacebookAccessToken(QStringLiteral("token"));
        ASSERT_TRUE(u->saveAndWait().ok());
    }
    restart();
    KDDatabaseUser::Ptr again = KDDatabaseUser::defaultUser();
    ASSERT_TRUE(again);
    // After a restart the same stored anonymous user is found again, and no new one is made: five
    // users in all.
    EXPECT_EQ(again->objectId(), fresh->objectId());
    EXPECT_EQ(KDDatabaseUser::findAll().size(), 5);
}

TEST_F(StoreTest, CredentialsLiveInTheKeychainNeverInTheFile)
{
    KDDatabaseUser::Ptr user = KDDatabaseUser::createEntity();
    user->setPassword(QStringLiteral("s3cret pa55"));
    user->setFacebookAccessToken(QStringLiteral("EAAB-token"));
    EXPECT_TRUE(user->isFacebookUser());
    ASSERT_TRUE(user->saveAndWait().ok());

    // Reads the store file and, when present, its write-ahead log, so a credential held only in
    // the log would still be caught.
    QFile file(storePath());
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    QByteArray bytes = file.readAll();
    QFile wal(storePath() + QStringLiteral("-wal"));
    if (wal.open(QIODevice::ReadOnly))
        bytes += wal.readAll();
    EXPECT_FALSE(bytes.contains("s3cret pa55"));
    EXPECT_FALSE(bytes.contains("EAAB-token"));
    // The password is filed under the user's object id with a #password suffix.
    EXPECT_EQ(Keychain::shared().secret(KDDatabaseUser::kKeychainService, user->objectId() + QStringLiteral("#password")),
              QStringLiteral("s3cret pa55"));

    restart();
    KDDatabaseUser::Ptr found = KDDatabaseUser::findByObjectId(user->objectId());
    EXPECT_EQ(found->password(), QStringLiteral("s3cret pa55"));
    found->setFacebookAccessToken(QString());
    // Clearing the token clears the flag and removes the keychain entry.
    EXPECT_FALSE(found->isFacebookUser());
    EXPECT_FALSE(Keychain::shared().secret(KDDatabaseUser::kKeychainService, user->objectId() + QStringLiteral("#facebookAccessToken")));

    // Deleting the user takes its credentials out of the keychain too.
    found->setFacebookAccessToken(QStringLiteral("EAAB-token"));
    found->deleteEntity();
    ASSERT_TRUE(found->saveAndWait().ok());
    for (const char *item : {"#password", "#facebookAccessToken"})
        EXPECT_FALSE(Keychain::shared().secret(KDDatabaseUser::kKeychainService, user->objectId() + QLatin1String(item))) << item;
    EXPECT_EQ(countInFile(QStringLiteral("KDCoreDataUser")), 0);
}

TEST_F(StoreTest, DerivedFlagsAndUnsupportedMembers)
{
    KDDatabaseUser::Ptr user = KDDatabaseUser::createEntity();
    EXPECT_TRUE(user->isLocal());
    // A value above the signed 64-bit range must come back unchanged after saving, a restart and a
    // lookup by attribute.
    user->setGlobalId(18446744073709551000ull);
    EXPECT_FALSE(user->isLocal());
    ASSERT_TRUE(user->saveAndWait().ok());
    restart();
    KDDatabaseUser::Ptr found = KDDatabaseUser::findByObjectId(user->objectId());
    EXPECT_EQ(found->globalId(), 18446744073709551000ull);
    EXPECT_EQ(KDDatabaseUser::findAllByAttribute(QStringLiteral("globalId"), QVariant::fromValue(18446744073709551000ull)).size(), 1);
    // A global id of zero makes the user local again.
    found->setGlobalId(0);
    EXPECT_TRUE(found->isLocal());

    found->setFirstname(QStringLiteral("Ann"));
    found->setLastname(QStringLiteral("Lee"));
    EXPECT_EQ(found->fullname(), QStringLiteral("Ann Lee"));
    EXPECT_FLOAT_EQ(found->stepLengthInMeter(), 0.0f);
    found->setStepLengthInMeter(0.8f); // no additional-info row: no effect
    EXPECT_FLOAT_EQ(found->stepLengthInMeter(), 0.0f);
    // Inserting an additional-info row linked to the user by its object key is what lets the step
    // length be stored.
    KDManagedObjectPtr info = found->managedObjectContext()->insertNewObject(
        *KDStoreSchema::current().entityNamed(KDStoreSchema::kUserAdditionalInfo));
    info->setValueForKey(QStringLiteral("user"), found->coreDataObject()->objectKey().key);
    found->setStepLengthInMeter(0.8f);
    EXPECT_FLOAT_EQ(found->stepLengthInMeter(), 0.8f);

    // A stored user has no numeric id and derives its flags; the base record has no entity. Asking
    // for them is a programming error that stops the program.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    // Each call aborts with an unrecognized-selector message that names the member; the pattern
    // escapes the brackets.
    EXPECT_DEATH(found->userId(), "-\\[KDDatabaseUser userId\\]: unrecognized selector");
    EXPECT_DEATH(found->setUserId(1), "setUserId:");
    EXPECT_DEATH(found->setIsLocal(true), "setIsLocal:");
    EXPECT_DEATH(found->setIsFacebookUser(true), "setIsFacebookUser:");
    EXPECT_DEATH(KDDatabaseObject::coreDataClassForPersistentObject(), "KDDatabaseObject coreDataClassForPersistentObject");

    Measurement::Ptr m = Measurement::createEntity();
    found->addHeartRateMeasurement(m);
    found->addHeartRateMeasurement(Measurement::createEntity());
    ASSERT_TRUE(found->saveAndWait().ok());
    // Both measurements added here are removed, and none remain in the file once the change is
    // saved.
    found->deleteAllMeasurementsForScreenshotMode();
    ASSERT_TRUE(found->saveAndWait().ok());
    EXPECT_EQ(countInFile(QStringLiteral("KDCoreDataHeartRateMeasurement")), 0);
}
