// The packed trace records: golden bytes of one record of every kind (each field as the record
// layout gives it), round trips, the base64 text and what unpacking refuses.
#include "network/trace/KDFTraceConverter.h"
#include "support/TestEnvironment.h"

#include <gtest/gtest.h>

#include <limits>

namespace {

// Spaces are removed first so that golden bytes can be grouped per field: "0001 02" becomes the
// three bytes 00, 01, 02.
QByteArray hex(const char *text)
{
    return QByteArray::fromHex(QByteArray(text).replace(' ', ""));
}

// UTC keeps the dates independent of the machine's time zone.
QDateTime atMilliseconds(qint64 milliseconds)
{
    return QDateTime::fromMSecsSinceEpoch(milliseconds, Qt::UTC);
}

} // namespace

// Each packed trace is a big-endian 4-byte count followed by fixed-size records. A GPS record
// holds 8 time bytes, three 4-byte floats, two accuracy bytes, three more 4-byte fields and two
// 2-byte elevation fields, 38 bytes in all.
TEST(KDFTraceConverter, PacksOneRecordOfEveryKindFieldByField)
{
    KDNetworkLocation gps;
    gps.unixTimestamp = 1700000000123;
    gps.gpsUnixTimestamp = 99; // not packed
    gps.longitude = 13.25f;
    gps.latitude = 52.5f;
    gps.altitude = -2.5f;
    gps.gpsVerticalAccuracy = 12.5f;    // rounded half away from zero
    gps.gpsHorizontalAccuracy = 300.4f; // clamped
    gps.sessionSpeed = 10.0f;           // 36 km/h
    gps.sessionDuration = 65536;
    gps.sessionDistance = 1234.9f;      // cut
    gps.sessionElevationGain = 70000;   // low 16 bits
    gps.sessionElevationLoss = -2;

    // Heart rate 200 fits in one byte (C8). Signal 0.996 times 100 is 99.6, which rounds to 100
    // (64). Distance 12.5 rounds to 13.
    KDNetworkHeartRate heartRate{atMilliseconds(1000), 200, 0.996f, 5000, 12.5f};
    // Cadence 300 keeps its low byte 44 (2C), signal 0.5 becomes 50, and distance -2.5 rounds away
    // from zero to -3 (FFFFFFFD).
    KDNetworkCadence cadence{atMilliseconds(2000), 300, 70000, 0.5f, -1, -2.5f};
    // 10 m/s times 3.6 is 36 km/h, the float 42100000. Source 257 keeps its low byte 1, and
    // distance 99.5 rounds to 100.
    KDNetworkSpeed speed{atMilliseconds(3000), 10, 257, 1.0f, 7, 99.5f};
    // Only the time, the 100.0 float, source 2, duration 8 and distance 10.5 rounded to 11 appear
    // in the golden bytes.
    KDNetworkElevation elevation{atMilliseconds(4000), 100.0f, 2, 77, 8, 10.5f};
    // 42.9 steps and a rate of 170.6 are cut to 42 and 170, 1.5 becomes 1500 ms, and 9.99 is cut
    // to 9; 3.0 appears nowhere in the golden bytes.
    KDNetworkStep step{atMilliseconds(5000), 3.0, 170.6, 42.9, 1.5, 9.99};

    const struct {
        const char *kind;
        QByteArray packed;
        int recordSize;
        QByteArray golden;
    } cases[] = {
        {"GPS", KDFTraceConverter::dataForGPSTrace({gps}), 38,
         // count | time | longitude | latitude | altitude | vert. 13 | horiz. 255 | 36 km/h | duration | 1234 | gain | loss
         hex("00000001 0000018BCFE5687B 41540000 42520000 C0200000 0D FF 42100000 00010000 000004D2 1170 FFFE")},
        {"heart rate", KDFTraceConverter::dataForHeartRateTrace({heartRate}), 18,
         // count | time | 200 | 100 | duration | 13
         hex("00000001 00000000000003E8 C8 64 00001388 0000000D")},
        {"cadence", KDFTraceConverter::dataForCadenceTrace({cadence}), 22,
         // count | time | 300 & 0xFF | revolutions | 50 | -1 | -3
         hex("00000001 00000000000007D0 2C 00011170 32 FFFFFFFF FFFFFFFD")},
        {"speed", KDFTraceConverter::dataForSpeedTrace({speed}), 22,
         // count | time | 36 km/h | 257 & 0xFF | 100 | duration | 100
         hex("00000001 0000000000000BB8 42100000 01 64 00000007 00000064")},
        {"elevation", KDFTraceConverter::dataForElevationTrace({elevation}), 21,
         // count | time | 100.0 | source | duration | 11
         hex("00000001 0000000000000FA0 42C80000 02 00000008 0000000B")},
        {"step", KDFTraceConverter::dataForStepTrace({step}), 22,
         // count | time | 42 steps | 170 per minute | 1500 ms | 9
         hex("00000001 0000000000001388 0000002A 00AA 000005DC 00000009")},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.kind);
        // The four count bytes precede the single record.
        EXPECT_EQ(c.packed.size(), 4 + c.recordSize);
        EXPECT_EQ(c.packed.toHex(' '), c.golden.toHex(' '));
    }
}

TEST(KDFTraceConverter, OutOfRangeValuesSaturateOrKeepTheirLowBits)
{
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const float inf = std::numeric_limits<float>::infinity();
    KDNetworkLocation gps;
    gps.gpsVerticalAccuracy = -3.0f;
    gps.gpsHorizontalAccuracy = nan;
    gps.sessionDistance = 1e20f;
    // 328 keeps its low byte 72 (48), and -0.004 times 100 is -0.4, which rounds to 0.
    KDNetworkHeartRate heartRate{QDateTime(), 256 + 72, -0.004f, 0, -inf};
    // Steps -1e12 saturate to 80000000 and a rate of 1e9 to the 16-bit maximum 7FFF. Duration 1e12
    // seconds saturates to 7FFFFFFF.
    KDNetworkStep step{atMilliseconds(0), 0, 1e9, -1e12, 1e12, nan};

    // GPS: accuracies 0 and 0 (NaN), distance saturated to the 32-bit maximum.
    EXPECT_EQ(KDFTraceConverter::dataForGPSTrace({gps}).mid(24, 2), hex("0000"));
    // Offset 24 is 4 count bytes, 8 time bytes and three 4-byte floats, where both accuracy bytes
    // sit; -3 and NaN each pack as 0. Distance starts at offset 34, and 1e20 saturates to
    // 7FFFFFFF.
    EXPECT_EQ(KDFTraceConverter::dataForGPSTrace({gps}).mid(34, 4), hex("7FFFFFFF"));
    // Heart rate: no date packs 0; 328 keeps 72; -0.4 rounds to 0; -inf saturates.
    EXPECT_EQ(KDFTraceConverter::dataForHeartRateTrace({heartRate}).toHex(' '),
              hex("00000001 0000000000000000 48 00 00000000 80000000").toHex(' '));
    // Step: every integer field saturated, NaN distance 0.
    EXPECT_EQ(KDFTraceConverter::dataForStepTrace({step}).toHex(' '),
              hex("00000001 0000000000000000 80000000 7FFF 7FFFFFFF 00000000").toHex(' '));
}

// Each trace goes through the base64 text and back, so both the byte layer and the text layer are
// checked.
TEST(KDFTraceConverter, UnpacksWhatItPacks)
{
    QList<KDNetworkLocation> gps(2);
    // A negative time survives the 8-byte field.
    gps[0].unixTimestamp = -5;
    gps[0].longitude = 8.5f;
    gps[0].latitude = 47.25f;
    gps[0].altitude = 400.0f;
    gps[0].sessionSpeed = 2.5f;
    gps[0].sessionDuration = 1000;
    gps[0].sessionDistance = 12.0f;
    gps[0].sessionElevationGain = -7;
    // -7 and 32767 both fit the signed 16-bit elevation fields.
    gps[0].sessionElevationLoss = 32767;
    gps[0].gpsVerticalAccuracy = 3.0f;
    // 255 is the largest accuracy one byte holds, so it comes back unchanged.
    gps[0].gpsHorizontalAccuracy = 255.0f;
    gps[1] = gps[0];
    gps[1].unixTimestamp = 1700000000123;
    const auto unpackedGps = KDFTraceConverter::decodeGPSTraces(KDFTraceConverter::base64StringForData(KDFTraceConverter::dataForGPSTrace(gps)));
    ASSERT_TRUE(unpackedGps);
    ASSERT_EQ(unpackedGps->size(), 2);
    for (int i = 0; i < 2; ++i) {
        KDNetworkLocation expected = gps[i];
        EXPECT_NEAR(unpackedGps->at(i).sessionSpeed, 2.5f, 1e-5f); // through km/h and back
        // The speed is copied over before the whole-record comparison, since the km/h round trip
        // may change its last bits.
        expected.sessionSpeed = unpackedGps->at(i).sessionSpeed;
        EXPECT_EQ(unpackedGps->at(i), expected);
    }

    const QList<KDNetworkHeartRate> heartRates{{atMilliseconds(1700000000123), 200, 0.996f, 5000, 12.0f}, {atMilliseconds(-1000), 0, 0.0f, -1, -3.0f}};
    const auto unpackedHeartRates = KDFTraceConverter::decodeHeartrateTraces(
        KDFTraceConverter::base64StringForData(KDFTraceConverter::dataForHeartRateTrace(heartRates)));
    ASSERT_TRUE(unpackedHeartRates);
    ASSERT_EQ(unpackedHeartRates->size(), 2);
    EXPECT_EQ(unpackedHeartRates->at(0).timestamp, atMilliseconds(1700000000123));
    EXPECT_EQ(unpackedHeartRates->at(0).heartRate, 200);
    // 0.996, packed as 100 hundredths, reads back as 1.0.
    EXPECT_FLOAT_EQ(unpackedHeartRates->at(0).signalStrength, 1.0f);
    EXPECT_EQ(unpackedHeartRates->at(0).sessionDuration, 5000);
    EXPECT_EQ(unpackedHeartRates->at(0).sessionDistance, 12.0f);
    // A date before the epoch round-trips as a negative millisecond count.
    EXPECT_EQ(unpackedHeartRates->at(1).timestamp, atMilliseconds(-1000));
    EXPECT_EQ(unpackedHeartRates->at(1).sessionDistance, -3.0f);

    const QList<KDNetworkCadence> cadences{{atMilliseconds(2000), 255, -4, 0.5f, 77, 1000.0f}};
    const auto unpackedCadences = KDFTraceConverter::decodeCadenceTrace(
        KDFTraceConverter::base64StringForData(KDFTraceConverter::dataForCadenceTrace(cadences)));
    ASSERT_TRUE(unpackedCadences);
    ASSERT_EQ(unpackedCadences->size(), 1);
    // 255 is the largest cadence the byte holds, and -4 revolutions survive the 4-byte field.
    EXPECT_EQ(unpackedCadences->at(0).cadence, 255);
    EXPECT_EQ(unpackedCadences->at(0).totalCrankRevolutions, -4);
    EXPECT_FLOAT_EQ(unpackedCadences->at(0).signalStrength, 0.5f);
    EXPECT_EQ(unpackedCadences->at(0).sessionDuration, 77);
    EXPECT_EQ(unpackedCadences->at(0).sessionDistance, 1000.0f);

    // Speeds come back as whole metres per second, cut: 10 m/s travels as 36 km/h and may read back
    // as 9.99... before the cut.
    const QList<KDNetworkSpeed> speeds{{atMilliseconds(3000), 10, 3, 0.25f, 9, 5.0f}, {atMilliseconds(3001), 0, 0, 0.0f, 0, 0.0f}};
    const auto unpackedSpeeds = KDFTraceConverter::decodeSpeedTrace(
        KDFTraceConverter::base64StringForData(KDFTraceConverter::dataForSpeedTrace(speeds)));
    ASSERT_TRUE(unpackedSpeeds);
    ASSERT_EQ(unpackedSpeeds->size(), 2);
    EXPECT_EQ(unpackedSpeeds->at(0).timestamp, atMilliseconds(3000));
    EXPECT_GE(unpackedSpeeds->at(0).speed, 9);
    EXPECT_LE(unpackedSpeeds->at(0).speed, 10);
    // Source 3 and a signal of 0.25 (25 hundredths) survive unchanged.
    EXPECT_EQ(unpackedSpeeds->at(0).sourceType, 3);
    EXPECT_FLOAT_EQ(unpackedSpeeds->at(0).signalStrength, 0.25f);
    EXPECT_EQ(unpackedSpeeds->at(1).speed, 0);
}

// Three bytes become four characters, so 57 bytes fill one 76-character line exactly. A break
// follows every full line, the last one included, but never a shorter final line. 56 bytes give 75
// characters plus '=' and then a break; 58 bytes give a full line, a break and "AA==".
TEST(KDFTraceConverter, Base64TextBreaksLinesAfterEvery76Characters)
{
    const QString line(76, QLatin1Char('A'));
    const struct {
        int bytes;
        QString text;
    } cases[] = {
        {0, QString()},
        {4, QStringLiteral("AAAAAA==")},
        {56, QString(75, QLatin1Char('A')) + QStringLiteral("=\n")},
        {57, line + QLatin1Char('\n')},
        {58, line + QStringLiteral("\nAA==")},
        {114, line + QLatin1Char('\n') + line + QLatin1Char('\n')},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.bytes);
        const QString text = KDFTraceConverter::base64StringForData(QByteArray(c.bytes, '\0'));
        EXPECT_EQ(text, c.text);
        // Only non-empty inputs are decoded back, since the trace decoders refuse empty text.
        if (c.bytes > 0) {
            EXPECT_EQ(KDFTraceConverter::dataForBase64String(text), QByteArray(c.bytes, '\0'));
        }
    }
    // An empty trace is the four bytes of a zero count, and unpacks to an empty trace.
    EXPECT_EQ(KDFTraceConverter::dataForHeartRateTrace({}), hex("00000000"));
    // "AAAAAA==" is the base64 text of those four zero bytes.
    const auto empty = KDFTraceConverter::decodeHeartrateTraces(QStringLiteral("AAAAAA=="));
    ASSERT_TRUE(empty);
    EXPECT_TRUE(empty->isEmpty());
}

TEST(KDFTraceConverter, UnpackingRefusesWhatDoesNotHoldItsRecords)
{
    // One heart-rate record packs to 4 + 18 = 22 bytes.
    const QByteArray oneRecord = KDFTraceConverter::dataForHeartRateTrace({{atMilliseconds(1000), 70, 1.0f, 10, 1.0f}});
    QByteArray twoAnnounced = oneRecord;
    // Byte 3 is the low byte of the big-endian count, so the count becomes 2 while only one record
    // follows.
    twoAnnounced[3] = 2;
    // A negative count unpacks as an empty trace, and bytes past the announced records are
    // ignored.
    const struct {
        const char *name;
        QByteArray data;
        int expectedCount; // -1: refused
    } cases[] = {
        {"nothing", QByteArray(), -1},
        {"three bytes", hex("000000"), -1},
        {"count only", hex("00000000"), 0},
        {"negative count", hex("FFFFFFFF"), 0},
        {"one record", oneRecord, 1},
        {"one record and spare bytes", oneRecord + hex("0102"), 1},
        {"second record missing", twoAnnounced, -1},
        {"record cut short", oneRecord.chopped(1), -1},
        // Refused by the count check before anything is reserved for 2^31 - 1 records.
        {"huge count, ten bytes", hex("7FFFFFFF 010203040506"), -1},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        const auto heartRates = KDFTraceConverter::decodeHeartrateTraceData(c.data);
        const auto gps = KDFTraceConverter::decodeGPSTraceData(c.data);
        const auto cadences = KDFTraceConverter::decodeCadenceTraceData(c.data);
        if (c.expectedCount < 0) {
            EXPECT_FALSE(heartRates);
        } else {
            ASSERT_TRUE(heartRates);
            EXPECT_EQ(heartRates->size(), c.expectedCount);
        }
        // With a count of 2, twoAnnounced leaves 18 bytes after the count, short of the 76 bytes
        // two GPS records need and the 44 bytes two cadence records need.
        if (c.expectedCount <= 0) {
            // Records of the other kinds are larger or smaller: only empty traces unpack as them.
            EXPECT_EQ(bool(gps), c.expectedCount == 0);
            EXPECT_EQ(bool(cadences), c.expectedCount == 0);
        }
    }
}

// "AAAA" decodes to three bytes, one short of a count, and "\n\n" holds no data at all; both are
// refused.
TEST(KDFTraceConverter, Base64TextMayBreakLinesButHoldsNothingElse)
{
    TestEnvironment env; // takes the failed speed traces' console lines
    const struct {
        const char *name;
        QString text;
        bool unpacks;
    } cases[] = {
        {"one line", QStringLiteral("AAAAAA=="), true},
        {"line feeds", QStringLiteral("AAAA\nAA==\n"), true},
        {"CR LF", QStringLiteral("AAAA\r\nAA==\r\n"), true},
        {"empty", QString(), false},
        {"line feeds only", QStringLiteral("\n\n"), false},
        {"three bytes", QStringLiteral("AAAA"), false},
        {"space", QStringLiteral("AAAA AA=="), false},
        {"tab", QStringLiteral("AAAA\tAA=="), false},
        {"outside the alphabet", QStringLiteral("AAAA*A=="), false},
        {"URL-safe alphabet", QStringLiteral("AAAA_w=="), false},
        {"non-ASCII", QStringLiteral("AAAA\u00e9A=="), false},
        {"missing padding", QStringLiteral("AAAAAA"), false},
        {"padding inside", QStringLiteral("AA==AAAA"), false},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        // The silent heart-rate decoder and the logging speed decoder must give the same answer in
        // every case.
        EXPECT_EQ(bool(KDFTraceConverter::decodeHeartrateTraces(c.text)), c.unpacks);
        EXPECT_EQ(bool(KDFTraceConverter::decodeSpeedTrace(c.text)), c.unpacks);
    }
}

TEST(KDFTraceConverter, AFailedSpeedTraceIsLoggedTheOthersFailSilently)
{
    TestEnvironment env;
    // A count of 2 with 30 bytes after it is too short for two heart-rate records (36 bytes), two
    // GPS records (76) or two speed records (44).
    const QByteArray cut = hex("00000002") + QByteArray(30, '\0');
    EXPECT_FALSE(KDFTraceConverter::decodeHeartrateTraceData(cut));
    EXPECT_FALSE(KDFTraceConverter::decodeGPSTraceData(cut));
    // The heart-rate and GPS refusals write no log line.
    EXPECT_TRUE(env.logLines().isEmpty());
    EXPECT_FALSE(KDFTraceConverter::decodeSpeedTraceData(cut));
    ASSERT_EQ(env.logLines().size(), 1);
    // The speed refusal writes exactly one line, which begins with this prefix.
    EXPECT_TRUE(env.logLines().first().startsWith(QStringLiteral("Trace > ERROR decoding Speed trace! --> ")));
}

TEST(KDFTraceConverter, ReadDataStaysInsideTheData)
{
    const QByteArray data = hex("0102030405");
    qint64 position = 1;
    // Reading 3 bytes from position 1 returns 02 03 04 and moves the position to 4, just past the
    // bytes read.
    EXPECT_EQ(KDFTraceConverter::readData(data, position, 3), hex("020304"));
    EXPECT_EQ(position, 4);
    const struct {
        qint64 position;
        qint64 length;
    } refused[] = {{4, 2}, {6, 0}, {-1, 1}, {0, -1}, {1, std::numeric_limits<qint64>::max()}};
    for (const auto &r : refused) {
        qint64 p = r.position;
        EXPECT_FALSE(KDFTraceConverter::readData(data, p, r.length)) << r.position << " " << r.length;
        // A refused read leaves the position where it was.
        EXPECT_EQ(p, r.position);
    }
    position = 5;
    // A zero-length read at position 5, the very end, is allowed and returns empty bytes.
    EXPECT_EQ(KDFTraceConverter::readData(data, position, 0), QByteArray());
}
