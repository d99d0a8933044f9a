// Numbers at the edges of what an attribute holds: a value the attribute cannot hold is refused and
// the attribute keeps what it had (never wrapped, cut or made undefined), and every value that is
// stored reads the same before a save, after it and after a restart.
#include "StoreTestFixture.h"


#include <cmath>
#include <limits>

namespace {

// One row of the table: an attribute of an entity is first set to `before`, then `given` is
// written, and `refused` picks the error code expected. `expected` is compared with reads made
// straight away, after the save and after a restart.
struct Case {
    const char *name;
    QString entity;
    QString attribute;
    QVariant before;   // what the attribute holds first
    QVariant given;    // what is then written
    bool refused;
    QVariant expected; // what it reads afterwards (before and after the save)
};

// QVariant comparison treats NaN as unequal to itself, so when both sides are doubles and `a` is
// NaN, any NaN in `b` matches. Otherwise this is plain QVariant equality.
bool sameValue(const QVariant &a, const QVariant &b)
{
    if (a.typeId() == QMetaType::Double && b.typeId() == QMetaType::Double && std::isnan(a.toDouble()))
        return std::isnan(b.toDouble());
    return a == b;
}

} // namespace

TEST_F(StoreTest, ValuesAnAttributeCannotHoldAreRefusedAndStoredValuesReadTheSameAfterASave)
{
    // The case names give the attribute kinds: the measurement entity supplies 32- and 64-bit
    // integers and doubles, the user entity supplies an unsigned 64-bit integer and a
    // single-precision real, and the gamification entity supplies a 16-bit integer.
    const QString measurement = KDStoreSchema::kHeartRateMeasurement;
    const QString user = KDStoreSchema::kUser;
    const QString item = KDStoreSchema::kGamificationData;
    const double inf = std::numeric_limits<double>::infinity();
    const double nan = std::numeric_limits<double>::quiet_NaN();
    // The table mixes edges that are refused with values just inside them. 2147483647 is the
    // 32-bit maximum, and 71.9 reads 71 because the fraction is dropped rather than rounded.
    // 2^60+1 has no exact double, so it shows the value is not sent through a double. 2^64-1 is
    // refused by signed serverId but stored in unsigned globalId. 16-bit takes -32768 but not
    // 40000, and single precision refuses 1e308.
    const QList<Case> cases = {
        {"32-bit given 5e9 as a real", measurement, QStringLiteral("heartRateValue"), 70, 5e9, true, 70},
        {"32-bit given 5e9 as an integer", measurement, QStringLiteral("heartRateValue"), 70, qint64(5000000000), true, 70},
        {"32-bit given 5e9 as a text", measurement, QStringLiteral("heartRateValue"), 70, QStringLiteral("5000000000"), true, 70},
        {"32-bit given its largest value", measurement, QStringLiteral("heartRateValue"), 70, 2147483647, false, 2147483647},
        {"32-bit given a fraction", measurement, QStringLiteral("heartRateValue"), 70, 71.9, false, 71},
        {"64-bit given 1e308", measurement, QStringLiteral("clientLocalId"), qint64(5), 1e308, true, qint64(5)},
        {"64-bit given infinity", measurement, QStringLiteral("serverId"), qint64(5), -inf, true, qint64(5)},
        {"64-bit given 2^64-1", measurement, QStringLiteral("serverId"), qint64(5), std::numeric_limits<quint64>::max(), true, qint64(5)},
        {"64-bit given 2^60+1", measurement, QStringLiteral("serverId"), qint64(5), (qint64(1) << 60) + 1, false, (qint64(1) << 60) + 1},
        {"unsigned 64-bit given 2^64-1", user, QStringLiteral("globalId"), quint64(1), std::numeric_limits<quint64>::max(), false,
         std::numeric_limits<quint64>::max()},
        {"16-bit given 40000", item, QStringLiteral("entityType"), 1, 40000, true, 1},
        {"16-bit given -32768", item, QStringLiteral("entityType"), 1, -32768, false, -32768},
        {"double given NaN", measurement, QStringLiteral("temperature"), 36.6, nan, true, 36.6},
        {"double given infinity", measurement, QStringLiteral("temperature"), 36.6, inf, false, inf},
        {"single given 1e308", user, QStringLiteral("weight"), 75.0f, 1e308, true, 75.0f},
        {"integer given a text that is no number", measurement, QStringLiteral("feelingId"), 3, QStringLiteral("many"), true, 3},
    };

    // The objects stay alive until after the save so that the same in-memory objects can be read
    // again once they are saved.
    std::vector<KDManagedObjectPtr> objects;
    for (const Case &c : cases) {
        KDManagedObjectPtr object = store->mainContext()->insertNewObject(*KDStoreSchema::current().entityNamed(c.entity));
        // ASSERT returns from the whole test, because a case whose starting value cannot be set
        // has nothing meaningful left to check.
        ASSERT_TRUE(object->setValueForKey(c.attribute, c.before).ok()) << c.name;
        const KDDatabaseError error = object->setValueForKey(c.attribute, c.given);
        // A refused write must report InvalidValue, and any write that is accepted must report
        // None.
        EXPECT_EQ(error.code(), c.refused ? KDDatabaseError::InvalidValue : KDDatabaseError::None) << c.name;
        // This read happens before any save, so it checks the context's own value, including the
        // value that stays after a refused write.
        EXPECT_TRUE(sameValue(object->valueForKey(c.attribute), c.expected))
            << c.name << ": " << object->valueForKey(c.attribute).toString().toStdString();
        objects.push_back(object);
    }
    // This only checks that some refused write logged this text. It does not check which case did.
    EXPECT_TRUE(env.logContains(QStringLiteral("keeps its value")));
    // A single save covers every case's object. ASSERT is used because all reads after this point
    // depend on the save.
    ASSERT_TRUE(store->mainContext()->saveNestedAndWait().ok());
    std::vector<KDObjectKey> keys;
    for (size_t i = 0; i < objects.size(); ++i) {
        // Index i matches for `objects` and `cases` because each case pushes exactly one object,
        // in order, or else ends the test.
        EXPECT_TRUE(sameValue(objects[i]->valueForKey(cases[int(i)].attribute), cases[int(i)].expected)) << cases[int(i)].name;
        keys.push_back(objects[i]->objectKey());
    }
    // The references to objects of the old context are dropped before `restart` replaces the
    // store.
    objects.clear();
    restart();
    for (size_t i = 0; i < keys.size(); ++i) {
        // Fetched by key from the newly opened store, so the value comes from the file and not
        // from an object still in memory.
        KDManagedObjectPtr again = store->mainContext()->existingObjectWithKey(keys[i]);
        ASSERT_TRUE(again) << cases[int(i)].name;
        const QVariant read = again->valueForKey(cases[int(i)].attribute);
        EXPECT_TRUE(sameValue(read, cases[int(i)].expected)) << cases[int(i)].name << ": " << read.toString().toStdString();
    }
}
