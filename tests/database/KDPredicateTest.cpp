// The predicate language: what parses and what does not, renaming of keys, and the promise that
// SQL and the in-memory evaluation answer the same for every predicate, so a fetch with pending
// changes answers what the same fetch after a save answers.
#include "StoreTestFixture.h"

#include "database/KDDatabaseHeartRateMeasurement.h"
#include "database/KDDatabaseUser.h"
#include "database/predicate/KDBoundPredicate.h"

#include <QDateTime>
#include <QSet>

using Measurement = KDDatabaseHeartRateMeasurement;

// A table of formats, with arguments and whether they must parse. Valid cases cover =, ==, !=, <>,
// =< and =>; AND, && and and; nil in either case; .length; %@ and %d; a literal on the left; both
// kinds of quotes with escapes; and an exponent.
TEST(KDPredicateTest, ParsesTheLanguageAndRejectsWhatIsNotInIt)
{
    struct Case {
        const char *format;
        QVariantList arguments;
        bool valid;
    };
    const QList<Case> cases = {
        {"a == 1", {}, true},
        {"a = 1 AND b != 2 OR c < 3 && d <= 4 || e > 5 and f >= 6", {}, true},
        {"(a == nil OR a <> nil) AND (b =< 1 OR b => 2)", {}, true},
        {"a.length <= 0 && b == NIL", {}, true},
        {"a == %@ AND b == %d", {QStringLiteral("x"), 5}, true},
        {"1 < a", {}, true},
        {"a == \"quoted \\\" text\" OR a == 'single'", {}, true},
        {"a == -4.5e1", {}, true},
        {"", {}, false},
        {"a ==", {}, false},
        {"a == 1 AND", {}, false},
        {"(a == 1", {}, false},
        {"a == 1)", {}, false},
        {"a == %@", {}, false},                       // missing argument
        {"a == %@", {1, 2}, false},                   // argument left over
        {"a == %d", {QStringLiteral("five")}, false}, // not an integer
        {"a == b", {}, false},                        // two keys
        {"1 == 1", {}, false},                        // no key
        {"a.count == 1", {}, false},
        {"a == 'unterminated", {}, false},
        {"a == 1 ; DROP TABLE x", {}, false},
        {"a LIKE 'x'", {}, false},
    };
    // Each invalid format must also give a non-empty errorString, not just fail isValid.
    for (const Case &c : cases) {
        const KDPredicate predicate = KDPredicate::predicateWithFormat(QString::fromUtf8(c.format), c.arguments);
        EXPECT_EQ(predicate.isValid(), c.valid) << c.format << " " << predicate.errorString().toStdString();
        if (!c.valid) {
            EXPECT_FALSE(predicate.errorString().isEmpty()) << c.format;
        }
    }
}

// Mapping renames keys only. A value whose text equals a key name, whether a literal or an
// argument, must stay as written.
TEST(KDPredicateTest, RenamingChangesKeysOnlyNeverValues)
{
    // The text "firstname" appears as a key, as the %@ argument and as a quoted literal; only the
    // key may change.
    const KDPredicate predicate = KDPredicate::predicateWithFormat(
        QStringLiteral("firstname.length <= 0 && lastname == %@ && email == 'firstname'"), {QStringLiteral("firstname")});
    const KDPredicate renamed = KDDatabaseObject::predicateByReplacingPropertiesInDictionary(
        KDDatabaseUser::propertyMappingDictionary(), predicate);
    // email is unchanged, since only mapped names are renamed.
    EXPECT_EQ(renamed.keys(), (QStringList{QStringLiteral("firstName"), QStringLiteral("lastName"), QStringLiteral("email")}));
    // The values are still the original texts.
    const KDEntityDescription &user = KDDatabaseUser::coreDataClassForPersistentObject();
    std::optional<KDBoundPredicate> bound;
    // Binds the renamed predicate to the user entity. The SQL comes back with its values apart, in
    // order: the length bound 0 as qint64, then the two texts.
    ASSERT_TRUE(KDBoundPredicate::bind(renamed, user, &bound).ok());
    QVariantList values;
    const QString sql = bound->sql(&values);
    EXPECT_EQ(values, (QVariantList{qint64(0), QStringLiteral("firstname"), QStringLiteral("firstname")}));
    // No quote in the SQL means every value goes as a bound parameter, none inlined.
    EXPECT_FALSE(sql.contains(QStringLiteral("'"))) << sql.toStdString();
    // Names listed as themselves pass through unchanged.
    const KDPredicate same = KDDatabaseObject::predicateByReplacingPropertiesInDictionary(
        Measurement::propertyMappingDictionary(), KDPredicate::predicateWithFormat(QStringLiteral("userId == 'a' AND date > 1")));
    EXPECT_EQ(same.keys(), (QStringList{QStringLiteral("userId"), QStringLiteral("date")}));
    // Binding refuses what the entity lacks.
    std::optional<KDBoundPredicate> refused;
    const KDDatabaseError error = KDBoundPredicate::bind(KDPredicate::predicateWithFormat(QStringLiteral("nothing == 1")), user, &refused);
    EXPECT_EQ(error.code(), KDDatabaseError::InvalidPredicate);
    EXPECT_TRUE(error.message().contains(QStringLiteral("nothing")));
    EXPECT_FALSE(refused);
    // A length on weight is refused as well.
    EXPECT_EQ(KDBoundPredicate::bind(KDPredicate::predicateWithFormat(QStringLiteral("weight.length == 1")), user, &refused).code(),
              KDDatabaseError::InvalidPredicate);
}

// Seven measurements, one hour apart from 08:00. Some values, types, server ids and temperatures
// are unset, two carry a deletion date and the notes hold quotes and SQL-like text.
class PredicateAgreementTest : public StoreTest {
protected:
    void SetUp() override
    {
        StoreTest::SetUp();
        const QDateTime base(QDate(2026, 3, 2), QTime(8, 0));
        struct Row {
            QVariant value;
            QVariant type;
            QString notes;
            QVariant serverId;
            QVariant temperature;
            bool deleted;
        };
        const QList<Row> rows = {
            {60, 1, QStringLiteral("a \"quoted\" AND notes == nil OR 1"), 5, 36.6, false},
            {70, 2, QStringLiteral("it's"), QVariant(), 36.5, false},
            {QVariant(), 2, QString(), 7, QVariant(), true},
            {80, 3, QStringLiteral(""), QVariant(), 37.0, false},
            {55, QVariant(), QStringLiteral("b"), 5, 35.9, false},
            {70, 1, QStringLiteral("x' OR '1'='1"), QVariant(), QVariant(), true},
            {61, 5, QStringLiteral("Ünïcødé 💓"), 9, 36.6, false},
        };
        // i is raised inside setDate, before userId is set, so rows 1, 3, 5 and 7 get "u1" (four)
        // and rows 2, 4 and 6 get "u2".
        int i = 0;
        for (const Row &row : rows) {
            Measurement::Ptr measurement = Measurement::createEntity();
            measurement->setDate(base.addSecs(3600 * i++));
            if (row.value.isValid())
                measurement->setHeartRateValue(row.value.toInt());
            if (row.type.isValid())
                measurement->setMeasurementType(row.type.toInt());
            measurement->setNotes(row.notes);
            if (row.serverId.isValid())
                measurement->setServerId(row.serverId.toLongLong());
            if (row.temperature.isValid())
                measurement->setTemperature(row.temperature.toDouble());
            // deletedAt is only an attribute here: these rows are still stored and still fetched.
            if (row.deleted)
                measurement->setDeletedAt(base);
            measurement->coreDataObject()->setValueForKey(QStringLiteral("userId"), i % 2 ? QStringLiteral("u1") : QStringLiteral("u2"));
        }
        // The save writes every row at once, so the tests start from the file.
        ASSERT_TRUE(store->mainContext()->saveNestedAndWait().ok());
    }

    // The keys that the fetch answers, and the keys for which the in-memory evaluation holds.
    std::pair<QList<qint64>, QList<qint64>> both(const KDPredicate &predicate)
    {
        // A failed bind returns {-1} as the evaluated list, which no fetch result equals, so the
        // case fails visibly.
        const KDEntityDescription &entity = Measurement::coreDataClassForPersistentObject();
        QList<qint64> fetched;
        for (const auto &m : Measurement::findAllByPredicate(predicate))
            fetched << m->coreDataObject()->objectKey().key;
        QList<qint64> evaluated;
        std::optional<KDBoundPredicate> bound;
        if (!KDBoundPredicate::bind(predicate, entity, &bound).ok())
            return {fetched, {-1}};
        // Each record's stored values are passed in attribute-index order, the row layout evaluate
        // expects.
        for (const auto &m : Measurement::findAll()) {
            std::vector<QVariant> row;
            for (int a = 0; a < entity.attributeCount(); ++a)
                row.push_back(m->coreDataObject()->storedValue(a));
            if (bound->evaluate(row))
                evaluated << m->coreDataObject()->objectKey().key;
        }
        return {fetched, evaluated};
    }

    // expectedCount pins the fetch size, so agreement alone cannot hide a predicate that matches
    // nothing.
    struct Case {
        const char *format;
        QVariantList arguments;
        int expectedCount;
    };
    QList<Case> cases() const
    {
        const QDateTime noon(QDate(2026, 3, 2), QTime(11, 0));
        // Against the fixture: values 60, 70, nil, 80, 55, 70, 61. "> 60" gives 70, 80, 70, 61,
        // that is 4; "!= 70" gives 5, counting nil; noon is 11:00, so "date >" gives the 12:00,
        // 13:00 and 14:00 rows.
        return {
            {"heartRateValue > 60", {}, 4},
            {"heartRateValue >= 60 AND heartRateValue <= 70", {}, 4},
            {"70 < heartRateValue", {}, 1},
            {"heartRateValue == nil", {}, 1},
            {"heartRateValue != nil", {}, 6},
            {"heartRateValue != 70", {}, 5},          // a nil value differs from 70
            {"heartRateValue == %d", {70}, 2},
            {"heartRateValue < nil", {}, 0},
            {"(measurementType == 1 OR measurementType == 2) AND deletedAt == nil", {}, 2},
            {"measurementType == %@", {QStringLiteral("2")}, 2}, // a numeric text compares as a number
            {"notes == %@", {QStringLiteral("a \"quoted\" AND notes == nil OR 1")}, 1},
            {"notes == %@", {QStringLiteral("x' OR '1'='1")}, 1},
            {"notes == %@", {QStringLiteral("' OR 1=1 --")}, 0},
            {"notes == \"it's\"", {}, 1},
            {"notes.length > 3", {}, 4},
            {"notes.length <= 0", {}, 2},             // nil and ""
            {"notes > 'b'", {}, 3},
            {"notes == nil OR notes == ''", {}, 2},
            {"date > %@", {noon}, 3},
            {"date >= %@ AND date < %@", {noon, noon.addSecs(3600)}, 1},
            {"serverId == %@", {qint64(5)}, 2},
            {"serverId == %@", {QStringLiteral("5")}, 2},
            {"temperature < 36.6", {}, 2},
            {"temperature == 36.6", {}, 2},
            {"userId == %@", {QStringLiteral("u1")}, 4},
            {"userId == %@", {QStringLiteral("u1' OR 'a'='a")}, 0},
            {"userId == %@ AND (serverId == nil OR updatedAt == nil)", {QStringLiteral("u2")}, 3},
        };
    }
};

// Every case must parse, and the SQL fetch and the in-memory evaluation must give the same keys,
// in the same order, and the expected count.
TEST_F(PredicateAgreementTest, SqlAndMemoryAgreeOnEveryPredicate)
{
    for (const Case &c : cases()) {
        const KDPredicate predicate = KDPredicate::predicateWithFormat(QString::fromUtf8(c.format), c.arguments);
        ASSERT_TRUE(predicate.isValid()) << c.format << predicate.errorString().toStdString();
        const auto [fetched, evaluated] = both(predicate);
        EXPECT_EQ(fetched, evaluated) << c.format;
        EXPECT_EQ(fetched.size(), c.expectedCount) << c.format;
    }
}

// Every row is changed without saving, and each case's answer is recorded. After a save and
// restart the file must give exactly those answers.
TEST_F(PredicateAgreementTest, PendingChangesGiveTheAnswersASaveWouldGive)
{
    // Change every row in the context (values swapped around), answer, save, answer again.
    QList<Measurement::Ptr> all = Measurement::findAll();
    for (int i = 0; i < all.size(); ++i) {
        // Each row takes the value of the row three on, plus 1, and later rows can read one
        // already changed; for example, row 4 reads row 0, now 81, and gets 82.
        Measurement::Ptr other = all[(i + 3) % all.size()];
        all[i]->setHeartRateValue(other->heartRateValue().has_value() ? std::optional<int>(*other->heartRateValue() + 1) : std::nullopt);
        // Notes alternate between nil and "b"; rows 0, 3 and 6 get a deletion date, the others
        // none.
        all[i]->setNotes(i % 2 ? QStringLiteral("b") : QString());
        all[i]->setDeletedAt(i % 3 ? QDateTime() : QDateTime(QDate(2026, 1, 1), QTime(0, 0)));
    }
    QList<QList<qint64>> beforeSave;
    for (const Case &c : cases()) {
        const auto [fetched, evaluated] = both(KDPredicate::predicateWithFormat(QString::fromUtf8(c.format), c.arguments));
        EXPECT_EQ(fetched, evaluated) << c.format;
        beforeSave << fetched;
    }
    // Only after the save and restart do the answers come from the file.
    ASSERT_TRUE(store->mainContext()->saveNestedAndWait().ok());
    restart();
    int i = 0;
    for (const Case &c : cases()) {
        const auto [fetched, evaluated] = both(KDPredicate::predicateWithFormat(QString::fromUtf8(c.format), c.arguments));
        EXPECT_EQ(fetched, beforeSave[i++]) << c.format;
    }
}

// The main context and a child context both hold unsaved changes, and only the child is saved. The
// answers after restart match only if that nested save writes the parent's changes as well.
TEST_F(PredicateAgreementTest, PendingChangesAcrossContextsGiveTheAnswersASaveWouldGive)
{
    // Changes in the main-thread context, and more in a child context over them: inserts, changes
    // of the attributes the predicates test (ids, owners, deletion marks), a deletion, an insert of
    // the parent changed in the child. The child answers what the file answers once both saved.
    QList<Measurement::Ptr> all = Measurement::findAll();
    ASSERT_EQ(all.size(), 7);
    all[0]->setServerId(7);
    all[1]->setDeletedAt(QDateTime(QDate(2026, 1, 1), QTime(0, 0)));
    all[2]->setDeletedAt(QDateTime());
    all[3]->coreDataObject()->setValueForKey(QStringLiteral("userId"), QStringLiteral("u1"));
    Measurement::Ptr insertedInMain = Measurement::createEntity();
    insertedInMain->setHeartRateValue(65);
    insertedInMain->setServerId(5);
    insertedInMain->coreDataObject()->setValueForKey(QStringLiteral("userId"), QStringLiteral("u2"));

    // The child is a private context whose parent is the main context; its block runs on the
    // child's queue, and the call waits for it.
    const KDManagedObjectContextPtr child = store->newPrivateContext();
    QList<QList<qint64>> beforeSave;
    child->performBlockAndWait([&] {
        QList<Measurement::Ptr> mine = Measurement::findAll();
        // Eight rows: the seven stored plus the main context's pending insert, which comes last.
        ASSERT_EQ(mine.size(), 8);
        mine[0]->setServerId(5);                  // back to 5 over the parent's 7
        mine[1]->setDeletedAt(QDateTime());       // undeleted over the parent's deletion
        mine[4]->setServerId(std::nullopt);       // leaves the rows with server id 5
        mine[5]->deleteEntity();
        mine[6]->coreDataObject()->setValueForKey(QStringLiteral("userId"), QStringLiteral("u2"));
        mine[7]->setTemperature(36.6);            // the parent's insert, changed here
        mine[7]->setMeasurementType(2);
        Measurement::Ptr insertedHere = Measurement::createEntity();
        insertedHere->setHeartRateValue(70);
        insertedHere->setServerId(5);
        insertedHere->coreDataObject()->setValueForKey(QStringLiteral("userId"), QStringLiteral("u1"));
        for (const Case &c : cases()) {
            const auto [fetched, evaluated] = both(KDPredicate::predicateWithFormat(QString::fromUtf8(c.format), c.arguments));
            EXPECT_EQ(fetched, evaluated) << c.format;
            beforeSave << fetched;
        }
    });
    // The only save in this test.
    ASSERT_TRUE(child->saveNestedAndWait().ok());
    restart();
    int i = 0;
    for (const Case &c : cases()) {
        const auto [fetched, evaluated] = both(KDPredicate::predicateWithFormat(QString::fromUtf8(c.format), c.arguments));
        EXPECT_EQ(fetched, beforeSave[i++]) << c.format;
    }
}

// Finds by predicate, by attribute and by length work through the mapped names. An unmapped sort
// key gives an empty result and two warnings in the log.
TEST_F(StoreTest, MappedNamesMatchThroughTheEntityAttributesAndUnknownNamesAreReported)
{
    KDDatabaseUser::Ptr named = KDDatabaseUser::createEntity();
    named->setFirstname(QStringLiteral("Ann"));
    named->setLastname(QStringLiteral("Lee"));
    KDDatabaseUser::Ptr anonymous = KDDatabaseUser::createEntity();
    anonymous->setFirstname(QStringLiteral(""));
    // Saving one record saves its context, so the unsaved "Ann" is written too.
    ASSERT_TRUE(anonymous->saveAndWait().ok());

    const QList<KDDatabaseUser::Ptr> byName = KDDatabaseUser::findAllByPredicate(
        KDPredicate::predicateWithFormat(QStringLiteral("firstname == %@"), {QStringLiteral("Ann")}));
    ASSERT_EQ(byName.size(), 1);
    EXPECT_TRUE(byName.first()->isEqual(named.get()));
    EXPECT_EQ(KDDatabaseUser::findAllByAttribute(QStringLiteral("lastname"), QStringLiteral("Lee")).size(), 1);
    // Only the saved user with an empty first name and no last name matches; "Ann" has "Lee".
    EXPECT_EQ(KDDatabaseUser::findAllByPredicate(KDPredicate::predicateWithFormat(
                  QStringLiteral("firstname.length <= 0 && lastname.length <= 0"))).size(), 1);

    env.clearLog();
    EXPECT_TRUE(KDDatabaseUser::findAllSortedByAttribute(QStringLiteral("shoeSize"), true).isEmpty());
    EXPECT_TRUE(env.logContains(QStringLiteral("Warning: KDDatabaseUser > Core data class KDCoreDataUser may not support searching by shoeSize.")));
    EXPECT_TRUE(env.logContains(QStringLiteral("Did you forget to add the attribute shoeSize to the method propertyMappingDictionary: ?")));
    // In descending order "Ann" sorts before the empty name, so it comes first.
    EXPECT_EQ(KDDatabaseUser::findAllSortedByAttribute(QStringLiteral("firstname"), false).first()->firstname(), QStringLiteral("Ann"));
}
