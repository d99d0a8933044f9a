// Achievement records: image addresses by state, replacing an item's values, badges and records of
// one user, and the per-user synchronisation time.
#include "StoreTestFixture.h"

#include "database/KDDatabaseUser.h"

using Item = KDDatabaseGamificationData;
using Value = KDDatabaseGamificationDataValue;

TEST_F(StoreTest, ImageAddressesFollowTheState)
{
    Item::Ptr badge = Item::createEntity();
    badge->setImageBaseUrlHidden(QStringLiteral("https://img/h"));
    badge->setImageBaseUrlSecret(QStringLiteral("https://img/s"));
    badge->setImageBaseUrlVisible(QStringLiteral("https://img/v"));
    badge->setImageBaseUrlAwarded(QStringLiteral("https://img/a"));
    struct Case {
        int state;
        const char *base;
    };
    // States 1 to 4 map to the hidden, secret, visible and awarded bases. States 0 and 5 fall
    // outside that range and give a null string for the base and for both image addresses.
    for (const Case &c : QList<Case>{{0, nullptr}, {1, "https://img/h"}, {2, "https://img/s"}, {3, "https://img/v"}, {4, "https://img/a"}, {5, nullptr}}) {
        const QString base = c.base ? QString::fromLatin1(c.base) : QString();
        EXPECT_EQ(badge->imageBaseUrlForState(c.state), base) << c.state;
        // Image addresses append a fixed device suffix to the base and stay null when there is no
        // base.
        EXPECT_EQ(badge->iPhoneImageUrlForState(c.state), c.base ? base + QStringLiteral("_iphone@2x.jpg") : QString()) << c.state;
        EXPECT_EQ(badge->iPadImageUrlForState(c.state), c.base ? base + QStringLiteral("_ipad@2x.jpg") : QString()) << c.state;
    }
    badge->setCurrentState(4);
    EXPECT_EQ(badge->iPhoneImageUrlForCurrentState(), QStringLiteral("https://img/a_iphone@2x.jpg"));
    EXPECT_EQ(badge->iPadImageUrlForCurrentState(), QStringLiteral("https://img/a_ipad@2x.jpg"));
    // Group type 2 counts as the milestone group and not as the stack group.
    badge->setGroupType(2);
    EXPECT_TRUE(badge->isInMilestoneGroup());
    EXPECT_FALSE(badge->isInStackGroup());
}

TEST_F(StoreTest, SetValuesReplacesWhatTheItemHeldAndKeepsWhatItIsGivenAgain)
{
    Item::Ptr item = Item::createEntity();
    auto value = [](const char *type, const char *text) {
        Value::Ptr v = Value::createEntity();
        v->setType(QString::fromLatin1(type));
        v->setValue(QString::fromLatin1(text));
        return v;
    };
    // Three values are saved first, so the replacement below starts from stored rows.
    item->setValues({value("repetitions", "12"), value("distance", "5000"), value("time", "60")});
    ASSERT_TRUE(item->saveAndWait().ok());
    EXPECT_EQ(item->values().size(), 3);

    // The new list replaces the old one outright. Types not given again are dropped, a repeated
    // type takes the new object's value, and the order is the order given.
    item->setValues({value("repetitions", "20"), value("pace", "4:30")});
    QStringList types;
    for (const auto &v : item->values())
        types << v->type() + QLatin1Char('=') + v->value();
    EXPECT_EQ(types, (QStringList{QStringLiteral("repetitions=20"), QStringLiteral("pace=4:30")}));
    // Given what it holds, it keeps it; given some of it, it keeps those.
    item->setValues(item->values());
    EXPECT_EQ(item->values().size(), 2);
    ASSERT_TRUE(item->saveAndWait().ok());
    // Of the three value rows saved earlier, only the two still held remain in the store file.
    EXPECT_EQ(countInFile(QStringLiteral("KDMCoreDataGamificationDataValue")), 2);
    // Given the last held value plus a new one, the item drops the first held value and keeps the
    // given one ahead of the new one.
    item->setValues({item->values().last(), value("time", "61")});
    types.clear();
    for (const auto &v : item->values())
        types << v->type() + QLatin1Char('=') + v->value();
    EXPECT_EQ(types, (QStringList{QStringLiteral("pace=4:30"), QStringLiteral("time=61")}));
    // An empty list empties the item, and saving then removes every value row from the file.
    item->setValues({});
    EXPECT_TRUE(item->values().isEmpty());
    ASSERT_TRUE(item->saveAndWait().ok());
    EXPECT_EQ(countInFile(QStringLiteral("KDMCoreDataGamificationDataValue")), 0);
}

TEST_F(StoreTest, BadgesAndRecordsOfOneUserAndTheSyncTime)
{
    KDDatabaseUser::Ptr user = KDDatabaseUser::createEntity();
    KDDatabaseUser::Ptr other = KDDatabaseUser::createEntity();
    auto item = [](int resourceType, qint64 resourceId) {
        Item::Ptr i = Item::createEntity();
        i->setResourceType(resourceType);
        i->setResourceId(resourceId);
        return i;
    };
    // Items added to another user never show in this user's lists, and each list keeps the order
    // of insertion.
    user->addBadge(item(1, 11));
    user->addRecord(item(2, 21));
    user->addBadge(item(1, 12));
    other->addBadge(item(1, 31));
    other->addRecord(item(2, 41));
    QList<qint64> badges, records;
    for (const auto &b : user->badges())
        badges << b->resourceId();
    for (const auto &r : user->records())
        records << r->resourceId();
    EXPECT_EQ(badges, (QList<qint64>{11, 12}));
    EXPECT_EQ(records, (QList<qint64>{21}));

    // A new user has no gamification-aware row and no synchronisation time.
    EXPECT_FALSE(user->getGamificationAwareInfo());
    EXPECT_FALSE(user->lastGamificationDataUpdatedAt().isValid());
    const QDateTime first(QDate(2026, 2, 1), QTime(10, 0));
    user->setLastGamificationDataUpdatedAt(first);
    // Setting the time twice leaves a single row holding the later value, and that value survives
    // a restart of the store.
    user->setLastGamificationDataUpdatedAt(first.addDays(1));
    ASSERT_TRUE(user->saveAndWait().ok());
    EXPECT_EQ(countInFile(QStringLiteral("KDCoreDataUserGamificationAware")), 1);
    restart();
    KDDatabaseUser::Ptr again = KDDatabaseUser::findByObjectId(user->objectId());
    EXPECT_EQ(again->lastGamificationDataUpdatedAt(), first.addDays(1));
    // Setting one user's time leaves another user's unset.
    EXPECT_FALSE(other->lastGamificationDataUpdatedAt().isValid());
}
