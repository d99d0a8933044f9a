// The JSON-null convention, numeric texts and server times.
#include "network/engine/KDNJson.h"
#include "network/engine/KDNReplyValue.h"
#include "network/engine/KDServerTimestamp.h"
#include "network/engine/KDServerTools.h"

#include <QJsonDocument>

#include <gtest/gtest.h>

namespace {
// Parses a JSON text into a variant map; text that is not a JSON object gives an empty map, so
// every key then reads as an invalid QVariant.
QVariantMap parse(const char *json)
{
    return QJsonDocument::fromJson(json).toVariant().toMap();
}
}

// A JSON null must count as absent, and each typed reader must turn it into its empty value: an
// empty string, 0, 0.0, false, an empty map or list, and epoch 0 for a server time.
TEST(KDNJson, NullReadsAsEmpty)
{
    const QVariantMap reply = parse(R"({"value": null})");
    const QVariant null = reply.value(QStringLiteral("value"));
    EXPECT_TRUE(KDNJson::isNull(null));
    // isPresent is false for a key whose value is null, not only for a key that is missing.
    EXPECT_FALSE(KDNJson::isPresent(reply, QStringLiteral("value")));
    EXPECT_EQ(KDNJson::stringValue(null), QString());
    EXPECT_EQ(KDNJson::stringValue(null).length(), 0);
    EXPECT_EQ(KDNJson::longLongValue(null), 0);
    EXPECT_EQ(KDNJson::doubleValue(null), 0.0);
    EXPECT_FALSE(KDNJson::boolValue(null));
    EXPECT_TRUE(KDNJson::mapValue(null).isEmpty());
    EXPECT_TRUE(KDNJson::listValue(null).isEmpty());
    // A null server time reads as the epoch, 1970-01-01 00:00 UTC, which is a valid date and not
    // an invalid QDateTime.
    EXPECT_EQ(KDServerTimestamp::serverTimestampValue(null).toMSecsSinceEpoch(), 0);
}

TEST(KDNJson, NumbersFromJsonNumbersAndTexts)
{
    // 9007199254740993 is 2^53 + 1, which a double cannot hold exactly, so reading it back as that
    // exact integer shows that a whole JSON number keeps its integer form.
    const QVariantMap reply = parse(R"({"int": 9007199254740993, "double": 1.8, "text": "12abc", "negative": " -7",
                                        "word": "abc", "fraction": "1.80", "yes": "true", "no": "false", "one": 1})");
    // Each row gives the integer, the double and the flag the readers must return. Texts are read
    // from their leading number: "12abc" gives 12 and " -7" gives -7. A fraction is cut toward
    // zero, so 1.8 gives 1. "true" counts only as a flag, and a word with no number reads as 0 and
    // false.
    const struct {
        const char *key;
        qint64 integer;
        double number;
        bool flag;
    } cases[] = {
        {"int", 9007199254740993LL, 9007199254740993.0, true},
        {"double", 1, 1.8, true},
        {"text", 12, 12.0, true},
        {"negative", -7, -7.0, true},
        {"word", 0, 0.0, false},
        {"fraction", 1, 1.8, true},
        {"yes", 0, 0.0, true},
        {"no", 0, 0.0, false},
        {"one", 1, 1.0, true},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.key);
        const QVariant value = reply.value(QString::fromLatin1(c.key));
        EXPECT_EQ(KDNJson::longLongValue(value), c.integer);
        // EXPECT_DOUBLE_EQ allows a few units in the last place, and the literal
        // 9007199254740993.0 already rounds to the nearest double.
        EXPECT_DOUBLE_EQ(KDNJson::doubleValue(value), c.number);
        EXPECT_EQ(KDNJson::boolValue(value), c.flag);
    }
    // isIntegral holds only for a JSON whole number; the text "12abc" is not integral even though
    // longLongValue reads 12 from it.
    EXPECT_TRUE(KDNJson::isIntegral(reply.value(QStringLiteral("int"))));
    EXPECT_FALSE(KDNJson::isIntegral(reply.value(QStringLiteral("double"))));
    EXPECT_FALSE(KDNJson::isIntegral(reply.value(QStringLiteral("text"))));
    // stringValue writes a number as its digits, so 1 becomes "1".
    EXPECT_EQ(KDNJson::stringValue(reply.value(QStringLiteral("one"))), QStringLiteral("1"));
}

// A server time is milliseconds since the epoch in UTC; 86400000 ms is one day, so each form must
// read as 1970-01-02 00:00 UTC.
TEST(KDServerTimestamp, OneDayRoundTripsAsStringAndNumber)
{
    const QDateTime secondDay(QDate(1970, 1, 2), QTime(0, 0), Qt::UTC);
    // The same instant given as an integer, a double and a digit text.
    for (const QVariant &value : {QVariant(86400000LL), QVariant(86400000.0), QVariant(QStringLiteral("86400000"))}) {
        SCOPED_TRACE(value.toString().toStdString());
        const QDateTime date = KDServerTimestamp::serverTimestampValue(value);
        EXPECT_EQ(date, secondDay);
        // For each of the three input forms, writing the time back gives the same digit text.
        EXPECT_EQ(KDServerTimestamp::serverTimestampString(date), QStringLiteral("86400000"));
    }
    // A text that is not a number reads as epoch 0, not as an invalid date.
    EXPECT_EQ(KDServerTimestamp::serverTimestampValue(QStringLiteral("soon")).toMSecsSinceEpoch(), 0);
    EXPECT_EQ(KDServerTools::stringForTimestamp(secondDay), QStringLiteral("86400000"));
    EXPECT_EQ(KDServerTools::stringForBOOL(true), QStringLiteral("true"));
    EXPECT_EQ(KDServerTools::stringForBOOL(false), QStringLiteral("false"));
}

// The checked readers return a number and report through the ok pointer whether it fits their
// range; a value of the wrong type reads as 0 and still reports ok.
TEST(KDNReplyValue, WrongTypesReadEmptyAndOutOfRangeNumbersAreRefused)
{
    // max is 2^63 - 1, text is -2^63 written as a text, huge and longText are beyond 64 bits,
    // bigInt is beyond a 32-bit int, year10000 is the first millisecond of the year 10000, and
    // 1e39 is beyond the float range.
    const QVariantMap reply = parse(R"({"max": 9223372036854775807, "text": "-9223372036854775808", "huge": 1e300,
                                        "longText": "99999999999999999999", "flag": true, "object": {"a": 1}, "null": null,
                                        "fraction": 12.9, "bigInt": 3000000000, "year10000": 253402300800000, "float": 1e39})");
    // integer is what longLong returns; the four flags tell whether longLong, intValue, serverTime
    // and floatValue accept the value. For example, fraction 12.9 gives 12, and longText is
    // refused as an integer but accepted as a float.
    const struct {
        const char *key;
        qint64 integer;
        bool integerOk;
        bool intOk;
        bool timeOk;
        bool floatOk;
    } cases[] = {
        {"max", 9223372036854775807LL, true, false, false, true},
        {"text", std::numeric_limits<qint64>::min(), true, false, false, true},
        {"huge", 0, false, false, false, false},
        {"longText", 0, false, false, false, true},
        {"flag", 0, true, true, true, true},
        {"object", 0, true, true, true, true},
        {"null", 0, true, true, true, true},
        {"missing", 0, true, true, true, true},
        {"fraction", 12, true, true, true, true},
        {"bigInt", 3000000000LL, true, false, true, true},
        {"year10000", 253402300800000LL, true, false, false, true},
        {"float", 0, false, false, false, false},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.key);
        const QVariant value = reply.value(QString::fromLatin1(c.key));
        // Every flag starts true, so each false in the table must come from the reader clearing
        // it.
        bool integerOk = true, intOk = true, timeOk = true, floatOk = true;
        EXPECT_EQ(KDNReplyValue::longLong(value, &integerOk), c.integer);
        EXPECT_EQ(integerOk, c.integerOk);
        KDNReplyValue::intValue(value, &intOk);
        EXPECT_EQ(intOk, c.intOk);
        const QDateTime time = KDNReplyValue::serverTime(value, &timeOk);
        EXPECT_EQ(timeOk, c.timeOk);
        // Even a refused time comes back as a valid date, so a caller must check the flag rather
        // than isValid().
        EXPECT_TRUE(time.isValid());
        KDNReplyValue::floatValue(value, &floatOk);
        EXPECT_EQ(floatOk, c.floatOk);
    }
    // Unlike KDNJson::stringValue, which turned 1 into "1", string gives an empty text for a
    // number.
    EXPECT_EQ(KDNReplyValue::string(QVariant(5)), QString());
    EXPECT_EQ(KDNReplyValue::string(QVariant(QStringLiteral("five"))), QStringLiteral("five"));
    // An object reads as false, while the text "true" reads as true.
    EXPECT_FALSE(KDNReplyValue::flag(reply.value(QStringLiteral("object"))));
    EXPECT_TRUE(KDNReplyValue::flag(QVariant(QStringLiteral("true"))));
}
