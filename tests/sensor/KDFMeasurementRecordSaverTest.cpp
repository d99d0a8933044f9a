// KDFMeasurementRecordSaver: the decoder's record creation writes the rate, duration and date to the
// store file and answers the record; without a store it answers no record, the error and a log line.
#include "database/store/KDPersistentStore.h"
#include "sensor/KDFMeasurementRecordSaver.h"
#include "support/TestEnvironment.h"
#include "StoredMeasurements.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QVariant>

TEST(KDFMeasurementRecordSaver, SavesTheFinishedMeasurementOrAnswersTheError)
{
    const KDFFinishedMeasurement finished{72, 21.5, 1700000000.25};
    struct Case {
        const char *name;
        bool withStore;
    };
    for (const Case c : {Case{"store open", true}, Case{"no store", false}}) {
        SCOPED_TRACE(c.name);
        TestEnvironment env;
        const QString path = QDir(env.dataDirectory()).filePath(KDPersistentStore::kStoreFileName);
        std::shared_ptr<KDPersistentStore> store;
        if (c.withStore) {
            ASSERT_TRUE(KDPersistentStore::open(path, &store).ok());
        }
        std::optional<KDFMeasurementRecordSaver::Outcome> heard;
        const std::any answer = KDFMeasurementRecordSaver::recordCreation(
            store, [&](const KDFMeasurementRecordSaver::Outcome &outcome) { heard = outcome; })(finished);
        ASSERT_TRUE(heard);

        if (!c.withStore) {
            EXPECT_FALSE(answer.has_value());
            EXPECT_FALSE(heard->record);
            EXPECT_EQ(heard->error.code(), KDDatabaseError::StoreClosed);
            EXPECT_TRUE(env.logContains(QStringLiteral("Measurement: not saved")));
            continue;
        }
        EXPECT_TRUE(heard->error.ok());
        const QVariant *variant = std::any_cast<QVariant>(&answer);
        ASSERT_TRUE(variant);
        const auto record = variant->value<KDDatabaseHeartRateMeasurement::Ptr>();
        ASSERT_TRUE(record);
        EXPECT_EQ(record, heard->record);
        const QString objectId = record->objectId();

        // In the file: a new launch reads the same values, and no type was set.
        store.reset();
        const QList<KDDatabaseHeartRateMeasurement::Ptr> saved = measurementsInStoreFile(path);
        ASSERT_EQ(saved.size(), 1);
        EXPECT_EQ(saved.first()->objectId(), objectId);
        EXPECT_EQ(saved.first()->heartRateValue(), 72);
        EXPECT_DOUBLE_EQ(saved.first()->measurementDuration().value_or(0.0), 21.5);
        EXPECT_EQ(saved.first()->date().toMSecsSinceEpoch(), 1700000000250);
        EXPECT_FALSE(saved.first()->measurementType().has_value());
    }
}
