// Stored user to network user and back.
#include "database/KDDatabaseUser.h"
#include "database/store/KDPersistentStore.h"
#include "network/account/KDDatabaseUserNetworkUser.h"
#include "network/account/KDNetworkUserPersistentUser.h"
#include "support/TestEnvironment.h"

#include <gtest/gtest.h>

class UserConversion : public ::testing::Test {
protected:
    // Opens the store file in the environment's data directory and makes it the default, then
    // creates one user with every field set, so each test starts from a fully filled record. A
    // failed ASSERT here returns from SetUp at once and the test body is not run.
    void SetUp() override
    {
        ASSERT_TRUE(KDPersistentStore::open(environment.dataDirectory() + QStringLiteral("/") + KDPersistentStore::kStoreFileName, &store).ok());
        KDPersistentStore::setDefaultStore(store);
        // The user is created only after the default store is in place, and the ASSERT stops the
        // fixture if no entity comes back.
        stored = KDDatabaseUser::createEntity();
        ASSERT_TRUE(stored);
        stored->setGlobalId(4711);
        stored->setEmail(QStringLiteral("ann@example.org"));
        stored->setPassword(QStringLiteral("pw"));
        stored->setFacebookAccessToken(QStringLiteral("token"));
        stored->setFirstname(QStringLiteral("Ann"));
        stored->setLastname(QStringLiteral("Lee"));
        stored->setBirthday(QDateTime(QDate(1990, 5, 1), QTime(0, 0), Qt::UTC));
        stored->setWeightInKg(61.5f);
        stored->setHeightInCm(170.0f);
        stored->setGenderIsMale(false);
        stored->setUsesMetricSystem(true);
        // An image URL is set here so the first test can show that it is not carried over.
        stored->setImageURLString(QStringLiteral("https://img.example.org/old.jpg"));
    }
    // Releases in the reverse order of SetUp: the user first, then the default store is cleared,
    // then the fixture's own store pointer.
    void TearDown() override
    {
        stored.reset();
        KDPersistentStore::setDefaultStore(nullptr);
        store.reset();
    }

    TestEnvironment environment;
    std::shared_ptr<KDPersistentStore> store;
    KDDatabaseUser::Ptr stored;
};

// Every stored field reaches the network user except the image URL, which comes out empty even
// though the stored user has one.
TEST_F(UserConversion, NetworkUserTakesEverythingButTheAvatar)
{
    const KDNetworkUser user = KDNetworkUserPersistentUser::networkUserFromPersistentUser(*stored);
    EXPECT_EQ(user.globalId, 4711u);
    EXPECT_EQ(user.email, QStringLiteral("ann@example.org"));
    EXPECT_EQ(user.password, QStringLiteral("pw"));
    EXPECT_EQ(user.facebookAccessToken, QStringLiteral("token"));
    EXPECT_EQ(user.firstname, QStringLiteral("Ann"));
    EXPECT_EQ(user.lastname, QStringLiteral("Lee"));
    EXPECT_EQ(user.birthday, QDateTime(QDate(1990, 5, 1), QTime(0, 0), Qt::UTC));
    EXPECT_FLOAT_EQ(user.weightInKg, 61.5f);
    EXPECT_FLOAT_EQ(user.heightInCm, 170.0f);
    EXPECT_FALSE(user.genderIsMale);
    EXPECT_TRUE(user.usesMetricSystem);
    EXPECT_TRUE(user.imageURLString.isEmpty());
}

TEST_F(UserConversion, StoredUserTakesTheNetworkUserAndKeepsAnUnknownUnitSystem)
{
    // Runs once without and once with unitSystemKnown. The metric flag is set back to true at the
    // start of each pass, so both passes start alike.
    for (const bool unitKnown : {false, true}) {
        SCOPED_TRACE(unitKnown ? "unit in the reply" : "no unit in the reply");
        stored->setUsesMetricSystem(true);
        // Fields not set here keep their defaults: no first name, an invalid birthday, no password
        // and no access token. The expectations below show that those defaults overwrite the
        // stored values too.
        KDNetworkUser loaded;
        loaded.globalId = 4711;
        loaded.email = QStringLiteral("ann@example.org");
        loaded.lastname = QStringLiteral("Lee-Smith"); // first name empty: copied as it is
        loaded.heightInCm = 172.0f;
        loaded.weightInKg = 60.0f;
        loaded.genderIsMale = true;
        loaded.imageURLString = QStringLiteral("https://img.example.org/new.jpg");
        loaded.usesMetricSystem = false;
        loaded.unitSystemKnown = unitKnown;
        KDDatabaseUserNetworkUser::updateFromNetworkUser(*stored, loaded);
        EXPECT_EQ(stored->firstname(), QString());
        EXPECT_EQ(stored->lastname(), QStringLiteral("Lee-Smith"));
        EXPECT_FLOAT_EQ(stored->heightInCm(), 172.0f);
        EXPECT_FLOAT_EQ(stored->weightInKg(), 60.0f);
        EXPECT_TRUE(stored->genderIsMale());
        EXPECT_FALSE(stored->birthday().isValid());
        EXPECT_TRUE(stored->password().isEmpty());
        EXPECT_FALSE(stored->isFacebookUser());
        EXPECT_EQ(stored->imageURLString(), QStringLiteral("https://img.example.org/new.jpg"));
        // Only the unit system depends on the flag. When it is unknown, the stored true stays;
        // when it is known, the reply's false is taken. That is why the expected value is the
        // negation of unitKnown.
        EXPECT_EQ(stored->usesMetricSystem(), !unitKnown);
        EXPECT_EQ(stored->globalId(), 4711u);
    }
}
