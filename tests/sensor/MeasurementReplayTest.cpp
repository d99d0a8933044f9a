// MeasurementReplay (the core of pulsory-measure): the bundled recordings measured through the camera
// manager, listener, decoder and store as fast as the pipeline allows, with the rate near the
// reference and the record saved; a time-out and a recording without a result in recording time.
#include "database/store/KDPersistentStore.h"
#include "sensor/replay/MeasurementReplay.h"
#include "StoredMeasurements.h"
#include "support/TestEnvironment.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QRegularExpression>
#include <QTemporaryDir>

#include <cmath>
#include <numbers>

namespace {

QString recording(const char *name)
{
    return QDir(QStringLiteral(KD_SOURCE_BUNDLE_DIR)).filePath(QStringLiteral("recordings/%1.csv").arg(QLatin1String(name)));
}

struct Bundled {
    const char *name;
    int referenceBpm; // what the decoder measures on the recording
};

void PrintTo(const Bundled &bundled, std::ostream *out)
{
    *out << bundled.name;
}

class BundledRecording : public testing::TestWithParam<Bundled> {};

TEST_P(BundledRecording, FinishesNearTheReferenceAndSavesTheRecord)
{
    TestEnvironment env;
    const QString path = QDir(env.dataDirectory()).filePath(KDPersistentStore::kStoreFileName);
    std::shared_ptr<KDPersistentStore> store;
    ASSERT_TRUE(KDPersistentStore::open(path, &store).ok());

    MeasurementReplay::Options options;
    options.file = recording(GetParam().name);
    options.store = store;
    QStringList lines;
    options.report = [&](const QString &line) { lines << line; };
    const MeasurementReplay::Result result = MeasurementReplay::run(options);

    ASSERT_EQ(result.outcome, MeasurementReplay::Outcome::Finished) << result.error.toStdString();
    EXPECT_TRUE(result.error.isEmpty()) << result.error.toStdString();
    EXPECT_NEAR(result.bpm, GetParam().referenceBpm, 2);
    EXPECT_GT(result.secondsToResult, 10.0);
    EXPECT_LT(result.secondsToResult, 31.0);
    EXPECT_GT(result.frames, 200);
    EXPECT_LT(result.frames, result.recordingFrames);
    EXPECT_TRUE(lines.contains(QStringLiteral("finger on")));
    EXPECT_FALSE(lines.filter(QRegularExpression(QStringLiteral("^progress [1-9]\\d%$"))).isEmpty());
    EXPECT_FALSE(lines.filter(QRegularExpression(QStringLiteral("^heart rate \\d+ bpm$"))).isEmpty());

    // The record the decoder had made: the rate, the duration in recording time, saved in the file.
    ASSERT_TRUE(result.record);
    EXPECT_EQ(result.record->heartRateValue(), result.bpm);
    EXPECT_NEAR(result.record->measurementDuration().value_or(0.0), result.secondsToResult, 1e-6);
    EXPECT_TRUE(result.record->date().isValid());
    const QString objectId = result.record->objectId();

    // The same file gives the same result, frame for frame.
    const MeasurementReplay::Result again = MeasurementReplay::run({options.file, false, nullptr, {}});
    EXPECT_EQ(again.outcome, MeasurementReplay::Outcome::Finished);
    EXPECT_EQ(again.bpm, result.bpm);
    EXPECT_EQ(again.frames, result.frames);
    EXPECT_DOUBLE_EQ(again.secondsToResult, result.secondsToResult);
    EXPECT_FALSE(again.record);

    // A restart finds the record in the store file.
    const QList<KDDatabaseHeartRateMeasurement::Ptr> saved = measurementsInStoreFile(path);
    ASSERT_EQ(saved.size(), 1);
    EXPECT_EQ(saved.first()->objectId(), objectId);
    EXPECT_EQ(saved.first()->heartRateValue(), result.bpm);
    EXPECT_FALSE(saved.first()->measurementType().has_value());
}

INSTANTIATE_TEST_SUITE_P(Recordings, BundledRecording,
                         testing::Values(Bundled{"subject_02", 81}, Bundled{"subject_17", 63}, Bundled{"subject_18", 65}),
                         [](const testing::TestParamInfo<Bundled> &info) { return std::string(info.param.name); });

TEST(MeasurementReplay, MeasuresAVideoFile)
{
    // 25 s of a lit fingertip filmed at 30 frames a second, its luma pulsing at 72 beats a minute:
    // a small uncompressed YUV4MPEG2 file, full range, Cb 86 and Cr 200.
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("fingertip.y4m"));
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write("YUV4MPEG2 W64 H48 F30:1 Ip A1:1 C420jpeg XCOLORRANGE=FULL\n");
    for (int i = 0; i < 750; ++i) {
        const double luma = 70.0 + 3.0 * std::sin(2.0 * std::numbers::pi * 1.2 * i / 30.0);
        file.write("FRAME\n");
        file.write(QByteArray(64 * 48, static_cast<char>(std::lround(luma))));
        file.write(QByteArray(32 * 24, static_cast<char>(86)));
        file.write(QByteArray(32 * 24, static_cast<char>(200)));
    }
    file.close();

    const MeasurementReplay::Result result = MeasurementReplay::run({path, false, nullptr, {}});
    ASSERT_EQ(result.outcome, MeasurementReplay::Outcome::Finished) << result.error.toStdString();
    EXPECT_NEAR(result.bpm, 72, 1);
    EXPECT_GT(result.secondsToResult, 10.0);
    EXPECT_LT(result.frames, 750);
}

TEST(MeasurementReplay, FailuresCountInRecordingTime)
{
    QTemporaryDir dir;
    const auto write = [&](const QString &name, const QByteArray &body) {
        const QString path = dir.filePath(name);
        QFile file(path);
        EXPECT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(body);
        return path;
    };
    // A fingertip without a pulse for 40 s, and a pulsing one for only 5 s (30 frames a second).
    QByteArray still = "time,R,G,B\n";
    QByteArray shortPulse = "time,R,G,B\n";
    for (int i = 0; i < 1200; ++i) {
        const QByteArray time = QByteArray::number(500 + i * 100 / 3);
        still += time + ",230.0,0.0,0.0\n";
        if (i < 150)
            shortPulse += time + "," + QByteArray::number(230.0 + 2.0 * std::sin(i * 2.0 * std::numbers::pi / 25.0)) + ",0.0,0.0\n";
    }

    struct Case {
        QString path;
        MeasurementReplay::Outcome outcome;
        double secondsToResult;
    };
    const Case cases[] = {
        // The time-out comes with the first frame more than 30 s after the finger was placed.
        {write(QStringLiteral("still.csv"), still), MeasurementReplay::Outcome::TimedOut, 30.033},
        {write(QStringLiteral("short.csv"), shortPulse), MeasurementReplay::Outcome::EndedWithoutResult, 4.966},
        {write(QStringLiteral("notes.txt"), "nothing to see\n"), MeasurementReplay::Outcome::Unreadable, 0.0},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.path.toStdString());
        const MeasurementReplay::Result result = MeasurementReplay::run({c.path, false, nullptr, {}});
        EXPECT_EQ(result.outcome, c.outcome);
        EXPECT_FALSE(result.finished());
        EXPECT_EQ(result.bpm, 0);
        EXPECT_NEAR(result.secondsToResult, c.secondsToResult, 0.002);
        EXPECT_FALSE(result.record);
        EXPECT_EQ(result.error.isEmpty(), c.outcome != MeasurementReplay::Outcome::Unreadable);
    }
}

} // namespace
