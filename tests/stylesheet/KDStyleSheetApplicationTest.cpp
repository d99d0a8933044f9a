// Applying styles: properties, key paths, methods with and without arguments, plain Qt widgets, a
// window's views by name, the global sheet, and one developer warning for each bad case.
#include "StyleSheetFixtures.h"
#include "StyledTestWidget.h"
#include "platform/DeviceProfile.h"
#include "stylesheet/KDDefaultStyleSheet.h"
#include "stylesheet/KDStyleSheet.h"
#include "stylesheet/KDStyleSheetArgumentHelper.h"
#include "support/TestEnvironment.h"

#include <QCoreApplication>
#include <QEvent>
#include <QLabel>
#include <QPointer>
#include <QPalette>
#include <QPushButton>

#include <gtest/gtest.h>

namespace {

class KDStyleSheetApplication : public ::testing::Test {
protected:
    // Sets the device profile before building the sheet and clears the log after loading. That way
    // the load's own lines are gone and warnings() sees only what the test itself causes.
    void SetUp() override
    {
        // Saved so that TearDown can put it back. Later tests in the same process then run on the
        // profile they started with.
        m_savedProfile = DeviceProfile::current();
        DeviceProfile profile = m_savedProfile;
        profile.screenSizePoints = QSize(320, 568);
        profile.screenScale = 2.0;
        DeviceProfile::setCurrent(profile);
        m_sheet = std::make_unique<KDStyleSheet>(QStringLiteral("values"), fixtureBundle());
        m_environment.clearLog();
    }
    // Without this restore, the 320×568, scale-2 profile would stay current for every test that
    // runs afterwards.
    void TearDown() override { DeviceProfile::setCurrent(m_savedProfile); }

    // The engine's lines other than load summaries.
    QStringList warnings() const
    {
        // Keeps only the engine's lines, the ones with the "Style > " prefix, and then drops the
        // "Style > parsed " load summaries. An empty result therefore means no developer warning
        // was logged.
        QStringList lines = linesContaining(m_environment.logLines(), QStringLiteral("Style > "));
        lines.removeIf([](const QString &line) { return line.contains(QStringLiteral("Style > parsed ")); });
        return lines;
    }

    // Members are destroyed in reverse order of declaration. m_parent goes first and deletes every
    // widget the tests parented to it, then the sheet goes, then the environment that captures the
    // log.
    TestEnvironment m_environment;
    DeviceProfile m_savedProfile;
    std::unique_ptr<KDStyleSheet> m_sheet;
    // The tests create widgets with new and this parent as their owner. Deleting m_parent deletes
    // them, so no test deletes a widget itself.
    QWidget m_parent; // never shown: styled children stay hidden whatever a style sets
};

// One style, "Everything", sets a field of every value kind on the widget: colours, font, image,
// rectangle, brush, numbers, bool, size, point, margins and a child's palette. It also calls two
// methods that are not properties.
TEST_F(KDStyleSheetApplication, EveryKindOfValueReachesItsProperty)
{
    // The fixture's m_parent owns this widget and deletes it when the test ends.
    auto *widget = new StyledTestWidget(&m_parent);
    m_sheet->styleElementWithStyles(widget, QStringLiteral("Everything"));

    EXPECT_EQ(widget->m_backgroundColor, QColor(0, 255, 0, 128));
    EXPECT_EQ(widget->m_textColor, QColor(0x33, 0x66, 0x99));
    EXPECT_EQ(widget->font().family(), QStringLiteral("Helvetica"));
    EXPECT_EQ(widget->font().pixelSize(), 18);
    EXPECT_TRUE(widget->font().bold());
    EXPECT_TRUE(widget->font().italic());
    EXPECT_EQ(widget->m_image.size(), QSize(20, 20));
    EXPECT_EQ(widget->m_frame, QRectF(10, 20, 100, 50));
    EXPECT_EQ(widget->m_fill.style(), Qt::TexturePattern);
    EXPECT_DOUBLE_EQ(widget->m_cornerRadius, 12.5);
    EXPECT_EQ(widget->m_count, 7);
    EXPECT_TRUE(widget->m_highlighted);
    EXPECT_EQ(widget->m_iconSize, QSize(24, 16));
    EXPECT_EQ(widget->m_shadowOffset, QPointF(1.5, -2));
    EXPECT_EQ(widget->m_contentInsets, QMargins(2, 1, 4, 3));
    EXPECT_EQ(widget->titleLabel()->palette().color(QPalette::WindowText), QColor(255, 0, 0));
    // Two lists: two calls, with the states' values.
    ASSERT_EQ(widget->titleColorCalls.size(), 2u);
    EXPECT_EQ(widget->titleColorCalls[0].color, QColor(255, 0, 0));
    EXPECT_EQ(widget->titleColorCalls[0].state, 0);
    EXPECT_EQ(widget->titleColorCalls[1].color, QColor(0, 255, 0));
    EXPECT_EQ(widget->titleColorCalls[1].state, 1);
    // Not a property: the one-argument method with the enumeration's value.
    EXPECT_EQ(widget->cornerStyles, std::vector<int>{4});
    // The streamed text puts every unexpected warning into the failure message.
    EXPECT_TRUE(warnings().isEmpty()) << warnings().join(QLatin1Char('\n')).toStdString();
}

// Several style names in one string are applied left to right. A "nil" value resets a property
// that an earlier style set.
TEST_F(KDStyleSheetApplication, StylesApplyInTheOrderNamedAndNilClears)
{
    auto *widget = new StyledTestWidget(&m_parent);
    // Leading, repeated and trailing spaces and a tab are all treated as separators, so the string
    // names just "First" and "Second".
    m_sheet->styleElementWithStyles(widget, QStringLiteral("  First   Second\t"));
    EXPECT_EQ(widget->m_textColor, QColor(0x22, 0x22, 0x22));
    EXPECT_EQ(widget->m_count, 1);

    // "Clearing" comes after "Everything" in the same call. The null image and the invalid text
    // colour show that its nil values undo what "Everything" set a moment before.
    m_sheet->styleElementWithStyles(widget, QStringLiteral("Everything Clearing"));
    EXPECT_TRUE(widget->m_image.isNull());
    EXPECT_FALSE(widget->m_textColor.isValid());

    // Unknown styles and styles without properties do nothing.
    m_sheet->styleElementWithStyles(widget, QStringLiteral("NoSuchStyle NoProperties"));
    // A null element is accepted: no crash and no warning.
    m_sheet->styleElementWithStyles(nullptr, QStringLiteral("Everything"));
    EXPECT_TRUE(warnings().isEmpty()) << warnings().join(QLatin1Char('\n')).toStdString();
}

// Each faulty key of "Bad" gives exactly one warning naming the sheet file, the style and the key.
// The remaining keys still apply, and applying the style again logs nothing new.
TEST_F(KDStyleSheetApplication, BadPropertiesGiveOneWarningEachAndTheRestApplies)
{
    auto *widget = new StyledTestWidget(&m_parent);
    // These values are preset so the test can tell whether a bad value overwrote them or left them
    // alone.
    widget->m_backgroundColor = Qt::yellow;
    widget->m_textColor = Qt::yellow;
    widget->m_count = 3;
    m_sheet->styleElementWithStyles(widget, QStringLiteral("Bad"));
    // If warnings were repeated, this second call would double every line and the exact count
    // check below would fail.
    m_sheet->styleElementWithStyles(widget, QStringLiteral("Bad")); // the same problems are not repeated

    const QString prefix = QStringLiteral("Style > values.yaml: style \"Bad\": ");
    const QStringList expected{
        QStringLiteral("\"textColour\": StyledTestWidget has no property or invokable method of that name"),
        QStringLiteral("\"count\": value \"0xFF0000\" does not fit property \"count\" of StyledTestWidget"),
        QStringLiteral("\"backgroundColor\": unknown variable \"$undefined\""),
        QStringLiteral("\"textColor\": \"blue\" is no value"),
        QStringLiteral("\"frame\": a frame is a list of 4 numbers [x, y, width, height], not a list"),
        QStringLiteral("\"readOnlyColor\": property \"readOnlyColor\" of StyledTestWidget is read-only"),
        QStringLiteral("\"setSecret\": StyledTestWidget has no property or invokable method of that name"),
        // An unquoted YAML key loses its final colon; the selector takes as many arguments all the same.
        QStringLiteral("\"setTitleColor:forState\": call 1 of \"setTitleColor:forState\" has 1 arguments, not 2; skipped"),
        QStringLiteral("\"setTitleColor:forState\": call 2 of \"setTitleColor:forState\" is not a list of arguments; skipped"),
        QStringLiteral("\"setCornerStyle:forMode:\": StyledTestWidget has no invokable method \"setCornerStyle\" with 2 arguments"),
        QStringLiteral("\"setSpacing\": argument 1 of setSpacing(double): QColor does not fit double"),
    };
    // Each expected message has to occur exactly once, and the total has to match. An unexpected
    // extra warning fails the test even when every expected one is present.
    const QStringList lines = warnings();
    for (const QString &warning : expected)
        EXPECT_EQ(linesContaining(lines, prefix + warning).size(), 1) << warning.toStdString() << "\nin:\n" << lines.join(QLatin1Char('\n')).toStdString();
    EXPECT_EQ(lines.size(), expected.size()) << lines.join(QLatin1Char('\n')).toStdString();

    // Nothing was added behind the meta-object's back, no slot was called, and the good value applied.
    EXPECT_TRUE(widget->dynamicPropertyNames().isEmpty());
    // setSecret is named in the style, but it is reported as having no property or invokable
    // method. It must not run, so secret keeps its initial value.
    EXPECT_EQ(widget->secret, 0);
    EXPECT_TRUE(widget->spacings.empty());
    EXPECT_TRUE(widget->titleColorCalls.empty());
    // count keeps the preset 3 because "0xFF0000" does not fit an int. highlighted being true
    // shows that a valid key of "Bad" still applied.
    EXPECT_EQ(widget->m_count, 3);
    EXPECT_TRUE(widget->m_highlighted);
    // A value that converts to none clears a colour, as "nil" would, besides the warning.
    EXPECT_FALSE(widget->m_backgroundColor.isValid());
}

// A style whose body is a scalar is reported when it is first used and is then removed from
// stylesDict. Other styles named in the same call are kept.
TEST_F(KDStyleSheetApplication, BodiesThatAreNotMapsAreReportedAndRemoved)
{
    auto *widget = new StyledTestWidget(&m_parent);
    // The style exists before it is used, so its removal can only come from the
    // styleElementWithStyles call below.
    EXPECT_TRUE(m_sheet->stylesDict().contains(QStringLiteral("NotAMap")));
    m_sheet->styleElementWithStyles(widget, QStringLiteral("NotAMap NoProperties"));
    EXPECT_FALSE(m_sheet->stylesDict().contains(QStringLiteral("NotAMap")));
    EXPECT_TRUE(m_sheet->stylesDict().contains(QStringLiteral("NoProperties")));
    EXPECT_EQ(linesContaining(warnings(), QStringLiteral("style \"NotAMap\": its body is \"just text\", not a map")).size(), 1);
}

// setFrameWithArguments takes four numbers and a key path. On failure it returns false and, when a
// problem string is passed, writes the reason into it.
TEST_F(KDStyleSheetApplication, FrameRuleSetsRectanglesAtKeyPaths)
{
    auto *widget = new StyledTestWidget(&m_parent);
    // Builds the four numbers as text. The 4.5 checks that a fractional part survives into the
    // QRectF.
    auto list = [](double x, double y, double w, double h) {
        return QVariant(QVariantList{QString::number(x), QString::number(y), QString::number(w), QString::number(h)});
    };
    EXPECT_TRUE(m_sheet->setFrameWithArguments(list(1, 2, 3, 4.5), widget, QStringLiteral("frame")));
    EXPECT_EQ(widget->m_frame, QRectF(1, 2, 3, 4.5));
    // A label has no "frame" property: its geometry.
    EXPECT_TRUE(m_sheet->setFrameWithArguments(list(5, 6, 70, 80), widget, QStringLiteral("titleLabel.frame")));
    EXPECT_EQ(widget->titleLabel()->geometry(), QRect(5, 6, 70, 80));
    QString problem;
    // iconSize exists, but it holds a size, so the frame rule refuses it.
    EXPECT_FALSE(m_sheet->setFrameWithArguments(list(1, 2, 3, 4), widget, QStringLiteral("iconSize"), &problem));
    EXPECT_TRUE(problem.contains(QStringLiteral("is no rectangle"))) << problem.toStdString();
    // The path fails at its first part, and the message names that part.
    EXPECT_FALSE(m_sheet->setFrameWithArguments(list(1, 2, 3, 4), widget, QStringLiteral("nothing.frame"), &problem));
    EXPECT_TRUE(problem.contains(QStringLiteral("no object property or child named \"nothing\""))) << problem.toStdString();
}

// Plain Qt widgets are styled with no custom properties involved. The window takes "TestScreen",
// and its children take "TestScreen." followed by their object name.
TEST_F(KDStyleSheetApplication, PlainLabelsButtonsAndAWindowAreStyledByName)
{
    // This test uses a separate "screen" sheet. m_environment still captures its log lines, so
    // warnings() covers it too.
    KDStyleSheet sheet(QStringLiteral("screen"), fixtureBundle());
    // The window is never shown. Its destruction at the end of the test deletes the three children
    // created with new.
    QWidget window;
    auto *title = new QLabel(QStringLiteral("Title"), &window);
    title->setObjectName(QStringLiteral("titleLabel"));
    auto *heart = new QLabel(&window);
    heart->setObjectName(QStringLiteral("heartImage"));
    auto *ok = new QPushButton(QStringLiteral("OK"), &window);
    ok->setObjectName(QStringLiteral("okButton"));

    sheet.styleElementWithStyles(&window, QStringLiteral("TestScreen"));
    // heart is never styled by itself. Its 20×20 pixmap can therefore only arrive through the
    // window's "TestScreen" style.
    sheet.styleElementWithStyles(ok, QStringLiteral("TestScreen.okButton"));
    sheet.styleElementWithStyles(title, QStringLiteral("TestScreen.titleLabel"));

    // The expected geometry equals the screen size that SetUp puts in the device profile.
    EXPECT_EQ(window.geometry(), QRect(0, 0, 320, 568));
    EXPECT_TRUE(window.autoFillBackground());
    EXPECT_EQ(window.palette().color(QPalette::Window), QColor(0xCF, 0xD2, 0xD6));
    EXPECT_EQ(title->palette().color(QPalette::WindowText), QColor(0x46, 0x46, 0x4D));
    EXPECT_EQ(title->font().pixelSize(), 20);
    EXPECT_TRUE(title->font().bold());
    EXPECT_TRUE(title->wordWrap());
    EXPECT_EQ(title->palette().brush(QPalette::Window).style(), Qt::TexturePattern);
    EXPECT_EQ(heart->pixmap().size(), QSize(20, 20));
    EXPECT_EQ(ok->palette().color(QPalette::ButtonText), QColor(Qt::white));
    EXPECT_FALSE(ok->icon().isNull());
    EXPECT_EQ(ok->iconSize(), QSize(16, 16));
    EXPECT_TRUE(ok->isFlat());
    EXPECT_EQ(ok->geometry(), QRect(20, 500, 280, 44));
    EXPECT_TRUE(warnings().isEmpty()) << warnings().join(QLatin1Char('\n')).toStdString();
}

// With no sheet set, globalStyleSheet() returns an empty KDDefaultStyleSheet, and it returns that
// same instance on later calls until a sheet is set.
TEST_F(KDStyleSheetApplication, TheGlobalSheetIsAnEmptyDefaultSheetUntilOneIsSet)
{
    KDStyleSheet::setGlobalStyleSheet(nullptr);
    const std::shared_ptr<KDStyleSheet> empty = KDStyleSheet::globalStyleSheet();
    ASSERT_NE(dynamic_cast<KDDefaultStyleSheet *>(empty.get()), nullptr);
    // Two calls compare equal, so the empty default is created once and kept.
    EXPECT_EQ(KDStyleSheet::globalStyleSheet(), empty);
    EXPECT_TRUE(empty->stylesDict().isEmpty());
    EXPECT_FALSE(dynamic_cast<KDDefaultStyleSheet *>(empty.get())->getMainColor().isValid());
    auto *widget = new StyledTestWidget(&m_parent);
    // The empty sheet has no "Everything" style, so nothing changes and count stays 0.
    empty->styleElementWithStyles(widget, QStringLiteral("Everything"));
    EXPECT_EQ(widget->m_count, 0);

    TemporarySheetBundle temp;
    // The two $ variables feed getMainColor and getMainTintColor. count is given as the text "9"
    // and must be converted to int.
    temp.write(QStringLiteral("app"), "$mainColor: \"0xB90065\"\n$mainTintColor: \"0x6E1F82\"\nApp:\n  count: \"9\"\n");
    auto sheet = std::make_shared<KDDefaultStyleSheet>(QStringLiteral("app"), temp.bundle());
    KDStyleSheet::setGlobalStyleSheet(sheet);
    EXPECT_EQ(sheet->getMainColor(), QColor(0xB9, 0x00, 0x65));
    EXPECT_EQ(sheet->getMainTintColor(), QColor(0x6E, 0x1F, 0x82));
    KDStyleSheet::globalStyleSheet()->styleElementWithStyles(widget, QStringLiteral("App"));
    EXPECT_EQ(widget->m_count, 9);
    // Clears the global sheet again so this sheet does not leak into later tests.
    KDStyleSheet::setGlobalStyleSheet(nullptr);
}

// Keys that name a slot (deleteLater) or a signal (destroyed) must not be invoked. A method the
// style calls may also delete the element in the middle of styling.
TEST_F(KDStyleSheetApplication, SlotsAndSignalsAreNeverCalledAndAMethodMayDestroyTheElement)
{
    TemporarySheetBundle temp;
    temp.write(QStringLiteral("slots"), "Slots:\n  deleteLater: yes\n  destroyed: yes\nGone:\n  setGone: yes\n  zCount: \"5\"\n");
    KDStyleSheet sheet(QStringLiteral("slots"), temp.bundle());
    // The QPointer turns null if the object is destroyed, which makes any deleteLater call
    // visible.
    QPointer<QObject> object = new QObject;
    sheet.styleElementWithStyles(object, QStringLiteral("Slots"));
    // Delivers pending deferred deletions. If deleteLater had been invoked, the object would be
    // gone after this line.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    ASSERT_FALSE(object.isNull());
    // The object survived, so the test has to delete it itself.
    delete object;

    // Properties apply in key order: "setGone" deletes the element, so "zCount" must not be touched.
    QPointer<SelfDeletingObject> gone = new SelfDeletingObject;
    // Once gone is deleted during the call, the engine must stop using the element. Setting zCount
    // would then touch freed memory, which a sanitized build reports.
    sheet.styleElementWithStyles(gone, QStringLiteral("Gone"));
    EXPECT_TRUE(gone.isNull());
}

} // namespace
