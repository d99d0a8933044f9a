// The reply parser against QJsonDocument: the same tree for valid bodies, nothing for broken ones.
#include "network/engine/KDNJsonParser.h"

#include <QJsonDocument>
#include <QJsonObject>

#include <gtest/gtest.h>

namespace {
// Type and value, all the way down.
void expectSameTree(const QVariant &ours, const QVariant &theirs, const QString &where)
{
    // Types are compared first, so an integer where QJsonDocument gives a double fails here,
    // before any value comparison. An ASSERT in this void helper returns only from this call.
    ASSERT_EQ(ours.typeId(), theirs.typeId()) << where.toStdString() << ": " << ours.typeName() << " vs " << theirs.typeName();
    if (ours.typeId() == QMetaType::QVariantMap) {
        const QVariantMap a = ours.toMap();
        const QVariantMap b = theirs.toMap();
        // QVariantMap keys come sorted, so a missing or extra member fails here before values are
        // walked.
        ASSERT_EQ(a.keys(), b.keys()) << where.toStdString();
        for (auto it = a.cbegin(); it != a.cend(); ++it)
            expectSameTree(it.value(), b.value(it.key()), where + QLatin1Char('.') + it.key());
    } else if (ours.typeId() == QMetaType::QVariantList) {
        const QVariantList a = ours.toList();
        const QVariantList b = theirs.toList();
        ASSERT_EQ(a.size(), b.size()) << where.toStdString();
        for (qsizetype i = 0; i < a.size(); ++i)
            expectSameTree(a[i], b[i], where + QStringLiteral("[%1]").arg(i));
    } else {
        EXPECT_EQ(ours, theirs) << where.toStdString();
    }
}
}

TEST(KDNJsonParser, GivesTheTreeQJsonDocumentGives)
{
    // The numbers sit at the edges of double and 64-bit integer range: -0, 2^53+1, the lowest
    // int64, 2^64 and 1e300. The parser must give the same type and value as QJsonDocument for
    // each, and resolve the duplicate key the same way.
    const char *bodies[] = {
        R"({})",
        R"(  {"a": 1, "b": -0, "c": 5.0, "d": 1e2, "e": 0.25, "f": -1.5e-3, "g": 9007199254740993,
             "h": -9223372036854775808, "i": 18446744073709551616, "j": 1e300})",
        R"({"t": true, "f": false, "n": null, "s": "plain", "empty": "", "list": [], "map": {}})",
        R"({"escapes": "q\" b\\ s\/ \b\f\n\r\t \u00e9 \u20AC \ud83d\ude00", "utf8": "Zürich € 😀"})",
        R"({"nested": [1, [2, [3, {"deep": [null, true, "x"]}]]], "objects": [{"id": 1, "v": "a"}, {"id": 2, "v": "b"}]})",
        R"({"dup": 1, "dup": 2})",
        "{\"a\"\t:\r\n[ 1 ,2 ] }\n",
    };
    for (const char *body : bodies) {
        SCOPED_TRACE(body);
        QString error;
        const std::optional<QVariantMap> ours = KDNJsonParser::parseObject(QByteArray(body), &error);
        ASSERT_TRUE(ours.has_value()) << error.toStdString();
        QJsonParseError parseError;
        const QJsonDocument document = QJsonDocument::fromJson(QByteArray(body), &parseError);
        ASSERT_EQ(parseError.error, QJsonParseError::NoError);
        // QJsonDocument's tree is the reference. "$" names the root in failure messages.
        expectSameTree(QVariant(*ours), QVariant(document.object().toVariantMap()), QStringLiteral("$"));
    }
}

TEST(KDNJsonParser, RefusesWhatIsNoJsonObject)
{
    // 2000 nested arrays inside an object must be refused, unlike the nesting at the limit below.
    std::string deep(2000, '[');
    deep = "{\"a\":" + deep + std::string(2000, ']') + "}";
    // Covers truncation, trailing data, bad numbers including 1e400, bad escapes, a raw newline
    // inside a string, invalid UTF-8, and values that are not objects.
    const std::string bodies[] = {
        "", "   ", "[1, 2]", "\"text\"", "42", "{", "{\"a\": 1", "{\"a\" 1}", "{\"a\": 1,}", "{a: 1}", "{\"a\": 01}",
        "{\"a\": .5}", "{\"a\": 1.}", "{\"a\": -}", "{\"a\": 1e400}", "{\"a\": tru}", "{\"a\": nul}", "{\"a\": \"x\"} x",
        "{\"a\": \"\\x\"}", "{\"a\": \"\\u12\"}", "{\"a\": \"line\nbreak\"}", "{\"a\": \"\xff\"}", "{\"a\": \"\xc3\"}",
        "{\"a\": \"open}", deep,
    };
    for (const std::string &body : bodies) {
        SCOPED_TRACE(body.substr(0, 40));
        QString error;
        EXPECT_FALSE(KDNJsonParser::parseObject(QByteArray::fromStdString(body), &error).has_value());
        // Each refusal also fills in the error text.
        EXPECT_FALSE(error.isEmpty());
    }
    // Nesting up to the limit is fine.
    std::string limit = "{\"a\":" + std::string(KDNJsonParser::kMaximumDepth - 1, '[') + std::string(KDNJsonParser::kMaximumDepth - 1, ']') + "}";
    EXPECT_TRUE(KDNJsonParser::parseObject(QByteArray::fromStdString(limit)).has_value());
}

TEST(KDNJsonParser, RepeatedNamesShareOneString)
{
    const std::optional<QVariantMap> parsed = KDNJsonParser::parseObject(R"({"list": [{"name": 1}, {"name": 2}]})");
    ASSERT_TRUE(parsed.has_value());
    const QVariantList list = parsed->value(QStringLiteral("list")).toList();
    const QString first = list[0].toMap().firstKey();
    const QString second = list[1].toMap().firstKey();
    EXPECT_EQ(first, QStringLiteral("name"));
    // The same data pointer shows that the parser reuses one QString for the key "name" in both
    // objects.
    EXPECT_EQ(first.constData(), second.constData());
}
