// The JSON-null convention, numeric texts and server times.
#include "network/engine/KDNJson.h"
#include "network/engine/KDServerTimestamp.h"
#include "network/engine/KDServerTools.h"

#include <QJsonDocument>

#include <gtest/gtest.h>

namespace {
QVariantMap parse(const char *json)
{
    return QJsonDocument::fromJson(json).toVariant().toMap();
}
}

TEST(KDNJson, NullReadsAsEmpty)
{
    const QVariantMap reply = parse(R"({"value": null})");
    const QVariant null = reply.value(QStringLiteral("value"));
    EXPECT_TRUE(KDNJson::isNull(null));
    EXPECT_FALSE(KDNJson::isPresent(reply, QStringLiteral("value")));
    EXPECT_EQ(KDNJson::stringValue(null), QString());
    EXPECT_EQ(KDNJson::stringValue(null).length(), 0);
    EXPECT_EQ(KDNJson::longLongValue(null), 0);
    EXPECT_EQ(KDNJson::doubleValue(null), 0.0);
    EXPECT_FALSE(KDNJson::boolValue(null));
    EXPECT_TRUE(KDNJson::mapValue(null).isEmpty());
    EXPECT_TRUE(KDNJson::listValue(null).isEmpty());
    EXPECT_EQ(KDServerTimestamp::serverTimestampValue(null).toMSecsSinceEpoch(), 0);
}

TEST(KDNJson, NumbersFromJsonNumbersAndTexts)
{
    const QVariantMap reply = parse(R"({"int": 9007199254740993, "double": 1.8, "text": "12abc", "negative": " -7",
                                        "word": "abc", "fraction": "1.80", "yes": "true", "no": "false", "one": 1})");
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
        EXPECT_DOUBLE_EQ(KDNJson::doubleValue(value), c.number);
        EXPECT_EQ(KDNJson::boolValue(value), c.flag);
    }
    EXPECT_TRUE(KDNJson::isIntegral(reply.value(QStringLiteral("int"))));
    EXPECT_FALSE(KDNJson::isIntegral(reply.value(QStringLiteral("double"))));
    EXPECT_FALSE(KDNJson::isIntegral(reply.value(QStringLiteral("text"))));
    EXPECT_EQ(KDNJson::stringValue(reply.value(QStringLiteral("one"))), QStringLiteral("1"));
}

TEST(KDServerTimestamp, OneDayRoundTripsAsStringAndNumber)
{
    const QDateTime secondDay(QDate(1970, 1, 2), QTime(0, 0), Qt::UTC);
    for (const QVariant &value : {QVariant(86400000LL), QVariant(86400000.0), QVariant(QStringLiteral("86400000"))}) {
        SCOPED_TRACE(value.toString().toStdString());
        const QDateTime date = KDServerTimestamp::serverTimestampValue(value);
        EXPECT_EQ(date, secondDay);
        EXPECT_EQ(KDServerTimestamp::serverTimestampString(date), QStringLiteral("86400000"));
    }
    EXPECT_EQ(KDServerTimestamp::serverTimestampValue(QStringLiteral("soon")).toMSecsSinceEpoch(), 0);
    EXPECT_EQ(KDServerTools::stringForTimestamp(secondDay), QStringLiteral("86400000"));
    EXPECT_EQ(KDServerTools::stringForBOOL(true), QStringLiteral("true"));
    EXPECT_EQ(KDServerTools::stringForBOOL(false), QStringLiteral("false"));
}
