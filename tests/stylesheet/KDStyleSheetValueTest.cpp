// The value grammar: colours, booleans, numbers, enumeration names, nil, variables, images with their
// variants and caps, pattern brushes, and the fitting of values and lists to Qt types.
#include "StyleSheetFixtures.h"
#include "platform/DeviceProfile.h"
#include "platform/ui/Font.h"
#include "stylesheet/KDStyleSheet.h"
#include "stylesheet/KDStyleSheetArgumentHelper.h"
#include "stylesheet/KDStyleSheetArgumentProcessor.h"
#include "support/TestEnvironment.h"

#include <QBrush>
#include <QFont>
#include <QIcon>
#include <QMargins>
#include <QPixmap>

#include <gtest/gtest.h>

namespace {

// Every test loads the "values" sheet on a 320 x 568 point screen at scale 2; the device profile
// is global, so TearDown restores it for the tests that follow.
class KDStyleSheetValues : public ::testing::Test {
protected:
    void SetUp() override
    {
        m_savedProfile = DeviceProfile::current();
        setScreenHeight(568);
        m_sheet = std::make_unique<KDStyleSheet>(QStringLiteral("values"), fixtureBundle());
    }
    void TearDown() override { DeviceProfile::setCurrent(m_savedProfile); }

    // Only the screen size and scale change; the rest of the current profile is kept.
    static void setScreenHeight(int height)
    {
        DeviceProfile profile = DeviceProfile::current();
        profile.screenSizePoints = QSize(320, height);
        profile.screenScale = 2.0;
        DeviceProfile::setCurrent(profile);
    }

    // The reason is always collected but copied out only when the caller asks for it.
    QVariant convert(const QString &text, QString *problem = nullptr)
    {
        QString reason;
        const QVariant value = m_sheet->argumentProcessor()->convertArgumentToObject(text, &reason);
        if (problem)
            *problem = reason;
        return value;
    }

    // Fits a value that is already converted to a Qt type; true means result holds the fitted
    // value.
    bool fit(const QVariant &value, QMetaType type, QVariant *result, QString *problem = nullptr)
    {
        return m_sheet->argumentProcessor()->converter().convertToType(value, type, result, problem);
    }

    TestEnvironment m_environment;
    DeviceProfile m_savedProfile;
    std::unique_ptr<KDStyleSheet> m_sheet;
};

TEST_F(KDStyleSheetValues, TextsConvertByTheFirstRuleThatApplies)
{
    // The meta type is compared too, so "1" must give an int and "5.0" a double. "1,000" takes the
    // comma as a thousands separator, "4294967296" does not fit an int and comes back as
    // qlonglong, and 0xFF000000 is stored as a negative int.
    const struct {
        const char *text;
        QVariant expected;
    } cases[] = {
        {"0xFF8000", QColor(255, 128, 0)},
        {"0XFF8000", QColor(255, 128, 0)},
        {"0x00FF0080", QColor(0, 255, 0, 128)},
        {"0x123", QColor(250, 175, 190)},       // neither 6 nor 8 digits: the fallback pink
        {"0x12345G", QColor(0x01, 0x23, 0x45)}, // the hex value stops at the first non-digit
        {"yes", true},
        {"Y", true},
        {"TRUE", true},
        {"t", true},
        {"no", false},
        {"F", false},
        {"1", 1},
        {"0", 0},
        {"-12", -12},
        {"1.5", 1.5},
        {"5.0", 5.0},
        {".25", 0.25},
        {"1,000", 1000},
        {"4294967296", qlonglong(4294967296LL)},
        {"UIControlStateHighlighted", 1},
        {"NSTextAlignmentCenter", 1},
        {"UIControlStateApplication", 0xFF0000},
        {"UIControlStateReserved", static_cast<int>(0xFF000000u)},
        {"$red", QColor(255, 0, 0)},
        {"$alias", QColor(255, 0, 0)},
        {"$number", 12.5},
    };
    for (const auto &c : cases) {
        QString problem;
        const QVariant value = convert(QString::fromUtf8(c.text), &problem);
        EXPECT_EQ(value.metaType(), c.expected.metaType()) << c.text;
        EXPECT_EQ(value, c.expected) << c.text;
        EXPECT_TRUE(problem.isEmpty()) << c.text << ": " << problem.toStdString();
    }
}

TEST_F(KDStyleSheetValues, TextsThatGiveNoValue)
{
    const struct {
        const char *text;
        // An empty problem means the text gives no value and the reason stays empty.
        const char *problem; // empty: none without a problem
    } cases[] = {
        {"nil", ""},
        {"blue", "\"blue\" is no value"},
        {"12px", "\"12px\" is no value"},
        {"1,00", "\"1,00\" is no value"},
        {"", "\"\" is no value"},
        {"$undefined", "unknown variable \"$undefined\""},
        {"$loopA", "variables refer to each other ($loopA > $loopB > $loopA)"},
        {"$list", "variable \"$list\" holds a list or a map"},
        {"missing.png", "image \"missing.png\" not found"},
        {"pattern(tile.jpg)", "\"pattern(tile.jpg)\" is no value"},
        {"pattern(missing.png)", "pattern: image \"missing.png\" not found"},
        {"1e999999", "\"1e999999\" is no value"},
        {"../images/plain.png", "is no image name"},
    };
    for (const auto &c : cases) {
        QString problem;
        EXPECT_FALSE(convert(QString::fromUtf8(c.text), &problem).isValid()) << c.text;
        // "nil" gives an empty value with no reason; every other case must give one.
        if (*c.problem) {
            EXPECT_TRUE(problem.contains(QString::fromUtf8(c.problem))) << c.text << ": " << problem.toStdString();
        } else {
            EXPECT_TRUE(problem.isEmpty()) << c.text;
        }
    }
}

TEST_F(KDStyleSheetValues, ImagesTakeTheTallScreenVariantAndTheScreenScale)
{
    QImage image = convert(QStringLiteral("backdrop.png")).value<QImage>();
    EXPECT_EQ(image.size(), QSize(32, 48)); // backdrop-568h@2x
    // 32 x 48 pixels at a ratio of 2 make 16 x 24 points.
    EXPECT_EQ(image.devicePixelRatio(), 2.0);
    image = convert(QStringLiteral("plain.png")).value<QImage>(); // no variant: the @2x plain image
    EXPECT_EQ(image.size(), QSize(20, 20));

    setScreenHeight(480);
    image = convert(QStringLiteral("backdrop.png")).value<QImage>();
    // The short-screen file is 16 x 24 pixels; the profile scale is still 2, yet this image comes
    // back at a ratio of 1.
    EXPECT_EQ(image.size(), QSize(16, 24));
    EXPECT_EQ(image.devicePixelRatio(), 1.0);
}

TEST_F(KDStyleSheetValues, CapPrefixesGiveStretchableAndResizableImages)
{
    // button.png is 30 x 20 points. Stretchable (left 5, top 4): the point after each cap stretches.
    QImage image = convert(QStringLiteral("(5 4)button.png")).value<QImage>();
    EXPECT_EQ(image.size(), QSize(30, 20));
    // Margins are left, top, right, bottom: right 30 - 5 - 1 = 24 and bottom 20 - 4 - 1 = 15, so
    // one point in each direction stretches.
    EXPECT_EQ(KDStyleSheetArgumentHelper::capInsetsOfImage(image), QMarginsF(5, 4, 24, 15));
    // Resizable: top, left, bottom, right.
    image = convert(QStringLiteral("  (1 2 3 4) button.png")).value<QImage>();
    // Top 1, left 2, bottom 3, right 4 become QMarginsF(2, 1, 4, 3); spaces before the prefix and
    // after ")" are allowed.
    EXPECT_EQ(KDStyleSheetArgumentHelper::capInsetsOfImage(image), QMarginsF(2, 1, 4, 3));
    // Three numbers, or doubled spaces, are no caps; a "(" without ")" is part of the name.
    for (const char *text : {"(1 2 3)button.png", "(1  2)button.png"}) {
        image = convert(QString::fromUtf8(text)).value<QImage>();
        EXPECT_FALSE(image.isNull()) << text;
        EXPECT_FALSE(KDStyleSheetArgumentHelper::hasCapInsets(image)) << text;
    }
    // Without ")" the whole text is taken as the image name, which does not exist.
    EXPECT_FALSE(convert(QStringLiteral("(1 2button.png")).isValid());
    QString problem;
    image = convert(QStringLiteral("(a b)button.png"), &problem).value<QImage>();
    // Caps that are not numbers still give the image, and a problem is reported with it.
    EXPECT_FALSE(image.isNull());
    EXPECT_TRUE(problem.contains(QStringLiteral("are not numbers"))) << problem.toStdString();
}

TEST_F(KDStyleSheetValues, PatternGivesABrushThatTilesTheImage)
{
    // Spaces around the text are ignored.
    const QVariant value = convert(QStringLiteral(" pattern(tile.png) "));
    ASSERT_EQ(value.typeId(), QMetaType::QBrush);
    const QBrush brush = value.value<QBrush>();
    EXPECT_EQ(brush.style(), Qt::TexturePattern);
    EXPECT_EQ(brush.textureImage().size(), QSize(4, 4));
}

TEST_F(KDStyleSheetValues, ListsFitRectanglesSizesPointsInsetsAndFonts)
{
    // Builds a list of strings, the way a YAML list reaches the converter.
    auto list = [](std::initializer_list<const char *> items) {
        QVariantList values;
        for (const char *item : items)
            values << QString::fromUtf8(item);
        return QVariant(values);
    };
    const struct {
        QVariant value;
        QMetaType type;
        QVariant expected;
    } cases[] = {
        {list({"10", "20", "100", "50.6"}), QMetaType::fromType<QRect>(), QRect(10, 20, 100, 51)},
        {list({"10", "20", "100", "50.5"}), QMetaType::fromType<QRectF>(), QRectF(10, 20, 100, 50.5)},
        {list({"24", "$number"}), QMetaType::fromType<QSizeF>(), QSizeF(24, 12.5)},
        {list({"24", "16"}), QMetaType::fromType<QSize>(), QSize(24, 16)},
        {list({"1.5", "-2"}), QMetaType::fromType<QPointF>(), QPointF(1.5, -2)},
        {list({"3", "4"}), QMetaType::fromType<QPoint>(), QPoint(3, 4)},
        {list({"1", "2", "3", "4"}), QMetaType::fromType<QMargins>(), QVariant::fromValue(QMargins(2, 1, 4, 3))},
        {list({"1", "2", "3", "4.5"}), QMetaType::fromType<QMarginsF>(), QVariant::fromValue(QMarginsF(2, 1, 4.5, 3))},
    };
    for (const auto &c : cases) {
        QVariant result;
        QString problem;
        ASSERT_TRUE(fit(c.value, c.type, &result, &problem)) << c.type.name() << ": " << problem.toStdString();
        EXPECT_EQ(result, c.expected) << c.type.name();
    }

    QVariant font;
    ASSERT_TRUE(fit(list({"Helvetica", "18", "bold", "italic"}), QMetaType::fromType<QFont>(), &font));
    EXPECT_EQ(font.value<QFont>().family(), QStringLiteral("Helvetica"));
    EXPECT_EQ(font.value<QFont>().pixelSize(), 18);
    EXPECT_EQ(font.value<QFont>().weight(), QFont::Bold);
    EXPECT_TRUE(font.value<QFont>().italic());
    // "system" stands for the platform's system font at the given size.
    ASSERT_TRUE(fit(list({"system", "15"}), QMetaType::fromType<QFont>(), &font));
    EXPECT_EQ(font.value<QFont>().family(), Font::systemFont(15).family());

    // Each refusal must come with a reason. A colour text is refused where a number is needed, and
    // a rectangle whose right edge goes beyond the int range is refused though each of its numbers
    // fits.
    const struct {
        QVariant value;
        QMetaType type;
        const char *problem;
    } refused[] = {
        {list({"1", "2", "3"}), QMetaType::fromType<QRect>(), "takes a list of 4 numbers, not 3 items"},
        {list({"1", "two"}), QMetaType::fromType<QSize>(), "\"two\" is no value"},
        {list({"1", "0xFF0000"}), QMetaType::fromType<QSize>(), "\"0xFF0000\" is not a number"},
        {list({"1", "$undefined"}), QMetaType::fromType<QPoint>(), "unknown variable"},
        {list({"0", "0", "99999999", "1"}), QMetaType::fromType<QRect>(), "beyond"},
        {list({"16000000", "0", "16000000", "1"}), QMetaType::fromType<QRect>(), "beyond"},
        {list({"Helvetica", "0"}), QMetaType::fromType<QFont>(), "font size"},
        {list({"Helvetica", "12", "wide"}), QMetaType::fromType<QFont>(), "unknown font trait"},
        {list({"Helvetica"}), QMetaType::fromType<QFont>(), "a font is a list"},
        {QVariant(QVariantList{QVariantList{}, QStringLiteral("1")}), QMetaType::fromType<QSize>(), "a list inside the list"},
        {QVariant(), QMetaType::fromType<QRect>(), "takes a list"},
        {QColor(Qt::red), QMetaType::fromType<QSize>(), "takes a list"},
    };
    for (const auto &c : refused) {
        QVariant result;
        QString problem;
        EXPECT_FALSE(fit(c.value, c.type, &result, &problem)) << c.problem;
        EXPECT_TRUE(problem.contains(QString::fromUtf8(c.problem))) << c.problem << " / " << problem.toStdString();
    }
}

TEST_F(KDStyleSheetValues, ValuesFitTypesOnlyWhereTheyBelong)
{
    const QImage image = convert(QStringLiteral("plain.png")).value<QImage>();
    // A double fits an int by truncation, 7.9 giving 7. An empty value fits a colour, an image or
    // a string as an empty one, but never an int or a bool. A colour fits a brush, but a brush
    // never fits a colour.
    const struct {
        QVariant value;
        QMetaType type;
        bool fits;
        QVariant expected; // checked when valid
    } cases[] = {
        {QVariant(7), QMetaType::fromType<int>(), true, 7},
        {QVariant(7.9), QMetaType::fromType<int>(), true, 7},
        {QVariant(true), QMetaType::fromType<int>(), true, 1},
        {QVariant(2), QMetaType::fromType<bool>(), true, true},
        {QVariant(0), QMetaType::fromType<bool>(), true, false},
        {QVariant(3), QMetaType::fromType<double>(), true, 3.0},
        {QVariant(1e300), QMetaType::fromType<float>(), false, {}},
        {QVariant(qlonglong(4294967296LL)), QMetaType::fromType<int>(), false, {}},
        {QVariant(-1), QMetaType::fromType<uint>(), false, {}},
        {QVariant(1e20), QMetaType::fromType<qlonglong>(), false, {}},
        {QVariant(QColor(Qt::red)), QMetaType::fromType<int>(), false, {}},
        {QVariant(), QMetaType::fromType<int>(), false, {}},
        {QVariant(), QMetaType::fromType<bool>(), false, {}},
        {QVariant(5), QMetaType::fromType<QColor>(), false, {}},
        {QVariant(QColor(Qt::red)), QMetaType::fromType<QColor>(), true, QColor(Qt::red)},
        {QVariant(), QMetaType::fromType<QColor>(), true, QColor()},
        {QVariant(QColor(Qt::red)), QMetaType::fromType<QBrush>(), true, QBrush(QColor(Qt::red))},
        {QVariant(QBrush(Qt::red)), QMetaType::fromType<QColor>(), false, {}},
        {QVariant(image), QMetaType::fromType<QImage>(), true, image},
        {QVariant(), QMetaType::fromType<QImage>(), true, QImage()},
        {QVariant(), QMetaType::fromType<QString>(), true, QString()},
        {QVariant(3), QMetaType::fromType<QString>(), false, {}},
        {QVariant(3), QMetaType::fromType<QVariant>(), true, 3},
        {QVariant(2), QMetaType::fromType<Qt::AlignmentFlag>(), true, QVariant::fromValue(Qt::AlignRight)},
    };
    // The loop uses an index so a failure names its case.
    for (std::size_t i = 0; i < std::size(cases); ++i) {
        const auto &c = cases[i];
        QVariant result;
        EXPECT_EQ(fit(c.value, c.type, &result), c.fits) << "case " << i << " " << c.type.name();
        if (c.fits && c.expected.isValid()) {
            EXPECT_EQ(result, c.expected) << "case " << i << " " << c.type.name();
        }
    }
    QVariant pixmap;
    // The pixmap keeps the image's 20 x 20 pixels.
    ASSERT_TRUE(fit(image, QMetaType::fromType<QPixmap>(), &pixmap));
    EXPECT_EQ(pixmap.value<QPixmap>().size(), QSize(20, 20));
    QVariant icon;
    ASSERT_TRUE(fit(image, QMetaType::fromType<QIcon>(), &icon));
    EXPECT_FALSE(icon.value<QIcon>().isNull());
}

TEST_F(KDStyleSheetValues, VariableReadsAreCachedUntilTheNextLoad)
{
    EXPECT_EQ(m_sheet->objectForVariableName(QStringLiteral("$red")).value<QColor>(), QColor(255, 0, 0));
    // A successful read is cached under its variable name; a failed read is not.
    EXPECT_TRUE(m_sheet->convertedVariablesDict().contains(QStringLiteral("$red")));
    EXPECT_FALSE(m_sheet->convertedVariablesDict().contains(QStringLiteral("$undefined")));

    EXPECT_FALSE(m_sheet->objectForVariableName(QStringLiteral("$undefined")).isValid());
    EXPECT_FALSE(m_sheet->objectForVariableName(QStringLiteral("$undefined")).isValid());
    // Two failed reads still leave one warning.
    EXPECT_EQ(linesContaining(m_environment.logLines(), QStringLiteral("values.yaml: variable \"$undefined\": unknown variable")).size(), 1);

    // Reloading empties the cache, so the next read converts again.
    m_sheet->reload();
    EXPECT_TRUE(m_sheet->convertedVariablesDict().isEmpty());
}

TEST(KDStyleSheetHelper, HexValuesAndSelectors)
{
    // An empty text gives 0, "0x" is optional in either case, more than eight digits saturate at
    // 0xFFFFFFFF, and text with no hex digits gives 0.
    EXPECT_EQ(KDStyleSheetArgumentHelper::hexIntValue(QString()), 0u);
    EXPECT_EQ(KDStyleSheetArgumentHelper::hexIntValue(QStringLiteral("ff")), 0xFFu);
    EXPECT_EQ(KDStyleSheetArgumentHelper::hexIntValue(QStringLiteral("0XaB12")), 0xAB12u);
    EXPECT_EQ(KDStyleSheetArgumentHelper::hexIntValue(QStringLiteral("0x123456789")), 0xFFFFFFFFu);
    EXPECT_EQ(KDStyleSheetArgumentHelper::hexIntValue(QStringLiteral("zz")), 0u);
    // Without "0x" the text is no colour.
    EXPECT_FALSE(KDStyleSheetArgumentHelper::colorFromString(QStringLiteral("FF0000")).isValid());

    // A trailing colon is added only when it is missing.
    EXPECT_EQ(KDStyleSheetArgumentHelper::postProcessSelectorName(QStringLiteral("setFoo")), QStringLiteral("setFoo:"));
    EXPECT_EQ(KDStyleSheetArgumentHelper::postProcessSelectorName(QStringLiteral("setFoo:")), QStringLiteral("setFoo:"));
    EXPECT_EQ(KDStyleSheetArgumentHelper::methodNameOfSelector(QStringLiteral("setTitleColor:forState:")), QStringLiteral("setTitleColor"));
    EXPECT_EQ(KDStyleSheetArgumentHelper::argumentCountOfSelector(QStringLiteral("setTitleColor:forState:")), 2);
    // The count of parts does not depend on a trailing colon.
    EXPECT_EQ(KDStyleSheetArgumentHelper::argumentCountOfSelector(QStringLiteral("setTitleColor:forState")), 2);
}

} // namespace
