/*
 * Table-driven cases cover Format::format, Format::formatOr and Format::signature. Each case
 * passes a printf-style format and a QVariantList to format, then compares the optional result
 * with the expected text, or expects no value when the format and arguments do not fit. The
 * signature cases check that two formats compare equal exactly when they take the same kinds and
 * number of arguments, whatever their literal text, argument order or integer length modifier.
 */
#include "platform/Format.h"

#include <gtest/gtest.h>

TEST(Format, FormatsEveryConversion)
{
    struct Case {
        const char *format;
        QVariantList arguments;
        const char *expected;
    };
    // Worked cases: "%.1f" rounds 1.55 to "1.6". "%2$@ %1$@" takes the second argument first, so
    // ("world", "hello") gives "hello world". An argument holding "%%" is copied unchanged,
    // because only the format is scanned. An int 3 is accepted by "%.2f" and gives "3.00".
    const Case cases[] = {
        {"Rate %@", {QStringLiteral("Pulse")}, "Rate Pulse"},
        {"%d bpm", {72}, "72 bpm"},
        {"%i/%u", {-3, 4u}, "-3/4"},
        {"%ld %lld", {qint64(1) << 40, qint64(-7)}, "1099511627776 -7"},
        {"%.1f MB", {1.55}, "1.6 MB"},
        {"%.0f B", {1023.0}, "1023 B"},
        {"%f", {0.5}, "0.500000"},
        {"%03d", {7}, "007"},
        {"100%% %@", {QStringLiteral("sure")}, "100% sure"},
        {"%2$@ %1$@", {QStringLiteral("world"), QStringLiteral("hello")}, "hello world"},
        {"%@", {QStringLiteral("50%% off")}, "50%% off"},
        {"%.2f", {3}, "3.00"},
    };
    for (const Case &c : cases) {
        const auto text = Format::format(QString::fromUtf8(c.format), c.arguments);
        // ASSERT ends the test at the first missing value, so the dereference below never meets an
        // empty optional.
        ASSERT_TRUE(text.has_value()) << c.format;
        EXPECT_EQ(*text, QString::fromUtf8(c.expected)) << c.format;
    }
}

TEST(Format, RefusesFormatsThatDoNotFitTheirArguments)
{
    struct Case {
        const char *format;
        QVariantList arguments;
    };
    // Refused cases: an integer conversion given text or a fractional double, a float conversion
    // given text, position 3 with only two arguments, and a lone '%' at the end with nothing after
    // it.
    const Case cases[] = {
        {"Rate %@ %@", {QStringLiteral("one")}},  // more conversions than arguments
        {"Rate %s", {QStringLiteral("x")}},       // unknown conversion
        {"%n", {1}},
        {"%p", {1}},
        {"%d", {QStringLiteral("12")}},           // integer asked, text given
        {"%d", {1.5}},
        {"%f", {QStringLiteral("1.5")}},
        {"%3$@", {1, 2}},
        {"%1$@ %@", {1, 2}},                       // mixed positional and sequential
        {"trailing %", {}},
    };
    for (const Case &c : cases)
        EXPECT_FALSE(Format::format(QString::fromUtf8(c.format), c.arguments).has_value()) << c.format;
    // formatOr returns its third argument when format yields no value, here because "%d" has no
    // argument to take.
    EXPECT_EQ(Format::formatOr(QStringLiteral("%d"), {}, QStringLiteral("fallback")), QStringLiteral("fallback"));
}

TEST(Format, SignaturesCompareArgumentKinds)
{
    // Literal text and argument order are ignored, length modifiers such as "ll" do not change the
    // kind, while the count and kind of conversions do. An unknown conversion gives no signature.
    // A format with no conversions gives one equal to a default QString rather than none.
    EXPECT_EQ(Format::signature(QStringLiteral("Rate %@ %@")), Format::signature(QStringLiteral("Bewerte %@ und %@")));
    EXPECT_EQ(Format::signature(QStringLiteral("%1$@ %2$d")), Format::signature(QStringLiteral("%2$d then %1$@")));
    EXPECT_EQ(Format::signature(QStringLiteral("%d")), Format::signature(QStringLiteral("%lld")));
    EXPECT_NE(Format::signature(QStringLiteral("Rate %@ %@")), Format::signature(QStringLiteral("Rate %@")));
    EXPECT_NE(Format::signature(QStringLiteral("%@")), Format::signature(QStringLiteral("%d")));
    EXPECT_FALSE(Format::signature(QStringLiteral("Rate %s")).has_value());
    EXPECT_EQ(Format::signature(QStringLiteral("plain")), QString());
}
