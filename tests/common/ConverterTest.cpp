/*
 * Checks Converter's byte encodings. Fixed-width integers and IEEE floats are written big-endian.
 * Decoders read only the leading bytes they need and give an empty result when the input is too
 * short. Values at the types' extremes survive a round trip.
 */
#include "common/Converter.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace {
// Builds the expected bytes from hex text, so hex("1234") is the two bytes 0x12 0x34.
QByteArray hex(const char *text) { return QByteArray::fromHex(text); }
}

TEST(Converter, EncodesBigEndian)
{
    EXPECT_EQ(Converter::dataForInt8(-2), hex("fe"));
    EXPECT_EQ(Converter::dataForShort(0x1234), hex("1234"));
    EXPECT_EQ(Converter::dataForShort(-32768), hex("8000"));
    EXPECT_EQ(Converter::dataForInt(1), hex("00000001"));
    EXPECT_EQ(Converter::dataForInt(-2), hex("fffffffe"));
    EXPECT_EQ(Converter::dataForLongLong(0x0102030405060708LL), hex("0102030405060708"));
    EXPECT_EQ(Converter::dataForFloat(1.0f), hex("3f800000"));
    EXPECT_EQ(Converter::dataForFloat(-2.5f), hex("c0200000"));
    EXPECT_EQ(Converter::dataForDouble(1.0), hex("3ff0000000000000"));
}

TEST(Converter, DecodesSignedValuesFromTheFirstBytes)
{
    // Trailing bytes are ignored: 80ff decodes as int8 -128 from 0x80 alone, and 7fff00 decodes as
    // short 32767.
    EXPECT_EQ(Converter::int8ForData(hex("80ff")), -128);
    EXPECT_EQ(Converter::shortForData(hex("8000")), -32768);
    EXPECT_EQ(Converter::shortForData(hex("7fff00")), 32767);
    EXPECT_EQ(Converter::intForData(hex("fffffffe")), -2);
    EXPECT_EQ(Converter::longLongForData(hex("ffffffffffffffff")), -1);
    EXPECT_EQ(Converter::floatForData(hex("3f800000")), 1.0f);
    EXPECT_EQ(Converter::doubleForData(hex("c000000000000000")), -2.0);
}

TEST(Converter, RoundTripsExtremes)
{
    for (qint64 v : {std::numeric_limits<qint64>::min(), qint64(-1), qint64(0), std::numeric_limits<qint64>::max()})
        EXPECT_EQ(Converter::longLongForData(Converter::dataForLongLong(v)), v);
    for (qint32 v : {std::numeric_limits<qint32>::min(), 0, std::numeric_limits<qint32>::max()})
        EXPECT_EQ(Converter::intForData(Converter::dataForInt(v)), v);
    for (double v : {0.1, -1e300, std::numeric_limits<double>::denorm_min()})
        EXPECT_EQ(Converter::doubleForData(Converter::dataForDouble(v)), v);
    // NaN never equals itself, so this checks isnan on the decoded value instead of comparing.
    EXPECT_TRUE(std::isnan(*Converter::floatForData(Converter::dataForFloat(std::nanf("")))));
}

TEST(Converter, TooFewBytesAnswerNothing)
{
    // Each input here is one byte short of its type's width, and for int8 the input is empty.
    EXPECT_FALSE(Converter::int8ForData(QByteArray()));
    EXPECT_FALSE(Converter::shortForData(hex("01")));
    EXPECT_FALSE(Converter::intForData(hex("010203")));
    EXPECT_FALSE(Converter::longLongForData(hex("01020304050607")));
    EXPECT_FALSE(Converter::floatForData(hex("3f8000")));
    EXPECT_FALSE(Converter::doubleForData(hex("3ff00000")));
}
