// The layout check every screen picture gets (support/Screenshots.h): each kind of fault is found
// and named, each allowance lifts only what it names, and what is hidden by design is left alone.
#include "platform/ui/Button.h"
#include "platform/ui/Font.h"
#include "platform/ui/Label.h"
#include "platform/ui/ScrollView.h"
#include "platform/ui/View.h"
#include "support/Screenshots.h"

#include <gtest/gtest.h>

#include <functional>

namespace {

// Makes a named label in a 17-point system font, so text widths and line heights in the cases
// below don't hang on the default font; the name is how faults and allowances refer to it.
Label *label(QWidget *parent, const QRect &frame, const QString &text, const QString &name = {})
{
    auto *made = new Label(frame, parent);
    made->setObjectName(name);
    made->setFont(Font::systemFont(17));
    made->setText(text);
    return made;
}

// Makes a named, titled button, named for the same reason.
Button *button(QWidget *parent, const QRect &frame, const QString &title, const QString &name = {})
{
    auto *made = new Button(parent);
    made->setObjectName(name);
    made->setFrame(frame);
    made->setTitle(title);
    return made;
}

// One layout to build in a fresh 320x480 root, the allowances passed to the check, and the faults
// expected from it.
struct Case {
    // Used as the trace, so a failure names its case.
    const char *name;
    std::function<void(View &root)> build;
    // Empty by default: no fault is excused.
    PictureAllowances allowances;
    // Each must appear in one fault; none: no fault at all.
    QStringList expected;
};

} // namespace

TEST(PictureCheck, FindsAndNamesEachKindOfFaultAndHonoursOnlyTheNamedAllowances)
{
    // Wider than 100 points in the 17-point font, so it serves the cut and wrap cases.
    const QString longText = QStringLiteral("A sentence far too long for a label of one hundred points");
    const QList<Case> cases{
        {"a sound layout", [](View &root) {
             label(&root, QRect(10, 10, 200, 30), QStringLiteral("Heart rate"));
             button(&root, QRect(10, 50, 120, 44), QStringLiteral("Measure"));
         }, {}, {}},
        {"a view beyond the window", [](View &root) {
             // 250 + 100 = 350 passes the 320-point width.
             label(&root, QRect(250, 10, 100, 30), QStringLiteral("Hi"), QStringLiteral("wide"));
         }, {}, {QStringLiteral("Label \"wide\" text \"Hi\" at (250,10 100x30) in View: reaches beyond the picture (320x480)")}},
        {"a view beyond the window, allowed", [](View &root) {
             // outside() names the view and a reason; the same layout now yields no fault.
             label(&root, QRect(250, 10, 100, 30), QStringLiteral("Hi"), QStringLiteral("wide"));
         }, PictureAllowances().outside(QStringLiteral("wide"), QStringLiteral("slides in")), {}},
        {"a label too narrow for its line", [&](View &root) {
             label(&root, QRect(10, 10, 100, 30), longText, QStringLiteral("cut"));
         }, {}, {QStringLiteral("Label \"cut\" text \"%1\" at (10,10 100x30) in View: its text is cut: it needs").arg(longText)}},
        {"a label that elides by design", [&](View &root) {
             label(&root, QRect(10, 10, 100, 30), longText, QStringLiteral("cut"));
         }, PictureAllowances().elides(QStringLiteral("cut"), QStringLiteral("a name of any length")), {}},
        {"the allowance of another label lifts nothing", [&](View &root) {
             // The allowance names "other", so the fault of "cut" still stands.
             label(&root, QRect(10, 10, 100, 30), longText, QStringLiteral("cut"));
         }, PictureAllowances().elides(QStringLiteral("other"), QStringLiteral("a name of any length")), {QStringLiteral("its text is cut")}},
        {"a label that shrinks its font to fit", [&](View &root) {
             // Too wide at 17 points, but shrinking down to 6 points lets it fit, so nothing is
             // cut.
             Label *shrinking = label(&root, QRect(10, 10, 100, 30), QStringLiteral("Average 180 bpm"));
             shrinking->setAdjustsFontSizeToFitWidth(true);
             shrinking->setMinimumFontSize(6);
         }, {}, {}},
        {"a label too low for its line", [](View &root) {
             // 8 points is shorter than one line of the 17-point font.
             label(&root, QRect(10, 10, 200, 8), QStringLiteral("Heart rate"), QStringLiteral("flat"));
         }, {}, {QStringLiteral("Label \"flat\" text \"Heart rate\" at (10,10 200x8) in View: its text is cut: it needs")}},
        {"a wrapped label with too few lines", [&](View &root) {
             // Two lines of 100 points can't hold the sentence; the fault says how many lines it
             // needs against the 2 it has.
             label(&root, QRect(10, 10, 100, 100), longText, QStringLiteral("wrapped"))->setNumberOfLines(2);
         }, {}, {QStringLiteral("lines, it has 2")}},
        {"a wrapped label with room enough", [&](View &root) {
             // Zero lines means as many as needed, and 200x200 holds them all.
             label(&root, QRect(10, 10, 200, 200), longText)->setNumberOfLines(0);
         }, {}, {}},
        {"a button too narrow for its title", [](View &root) {
             // 40 points can't hold the title.
             button(&root, QRect(10, 10, 40, 44), QStringLiteral("Share your result"), QStringLiteral("share"));
         }, {}, {QStringLiteral("Button \"share\" text \"Share your result\" at (10,10 40x44) in View: its title is cut")}},
        {"overlapping controls", [](View &root) {
             label(&root, QRect(10, 10, 100, 30), QStringLiteral("Pulse"), QStringLiteral("title"));
             // The label spans 10 to 110 across and 10 to 40 down, the button 100 to 180 and 20 to
             // 64: they share a 10x20 area.
             button(&root, QRect(100, 20, 80, 44), QStringLiteral("Go"), QStringLiteral("go"));
         }, {}, {QStringLiteral("Label \"title\" text \"Pulse\" at (10,10 100x30) in View: overlaps Button \"go\" text \"Go\" at (100,20 80x44)")}},
        {"overlapping controls, allowed, their texts apart", [](View &root) {
             label(&root, QRect(10, 10, 200, 30), QStringLiteral("Pulse"), QStringLiteral("title"));
             // With the overlap allowed, nothing is reported while "Pulse", at the label's left,
             // stays clear of the button from x 150 on.
             button(&root, QRect(150, 10, 60, 30), QStringLiteral("Go"), QStringLiteral("go"));
         }, PictureAllowances().overlap(QStringLiteral("go"), QStringLiteral("title"), QStringLiteral("a bar")), {}},
        {"overlapping controls, allowed, a text running into the other", [](View &root) {
             // Even with the overlap allowed, the longer title reaches into the button that starts
             // at x 60, and that is reported.
             label(&root, QRect(10, 10, 200, 30), QStringLiteral("A longer title here"), QStringLiteral("title"));
             button(&root, QRect(60, 10, 60, 30), QStringLiteral("Go"), QStringLiteral("go"));
         }, PictureAllowances().overlap(QStringLiteral("title"), QStringLiteral("go"), QStringLiteral("a bar")),
         {QStringLiteral("Label \"title\" text \"A longer title here\" at (10,10 200x30) in View: its text runs into Button \"go\"")}},
        {"a label cut off by its parent", [](View &root) {
             auto *box = new View(QRect(10, 10, 60, 60), &root);
             // The 60x60 box cuts the 200-wide label; the fault names the label and the box's
             // frame.
             label(box, QRect(0, 0, 200, 30), QStringLiteral("A title wider than its box"), QStringLiteral("boxed"));
         }, {}, {QStringLiteral("Label \"boxed\""), QStringLiteral("is cut off by an enclosing view (10,10 60x60)")}},
        {"hidden and transparent views are not in the picture", [](View &root) {
             // Hidden, so its reach beyond the window isn't checked.
             label(&root, QRect(250, 10, 100, 30), QStringLiteral("A text that does not fit"))->hide();
             label(&root, QRect(10, 10, 100, 30), QStringLiteral("Pulse"));
             // Fully transparent, so its overlap with the label above is no fault.
             button(&root, QRect(10, 10, 100, 30), QStringLiteral("Over"))->setAlpha(0);
         }, {}, {}},
        {"content scrolled out of sight", [](View &root) {
             auto *scroll = new ScrollView(&root);
             scroll->setFrame(QRect(0, 0, 320, 200));
             scroll->setContentSize(QSize(320, 1000));
             // Half of this label lies below the 200-point scroll frame and the next lies 600
             // points down, past the 480-point root; neither is a fault, as both are only scrolled
             // out of sight.
             label(scroll->contentView(), QRect(10, 150, 200, 100), QStringLiteral("Half under the edge"));
             label(scroll->contentView(), QRect(10, 600, 200, 30), QStringLiteral("Far below"));
         }, {}, {}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // A fresh root for each case, at the 320x480 size the fault messages refer to.
        View root(QRect(0, 0, 320, 480), nullptr);
        c.build(root);
        const QStringList faults = layoutFaults(root, c.allowances);
        // No expected faults means the check must report none.
        if (c.expected.isEmpty()) {
            EXPECT_TRUE(faults.isEmpty()) << faults.join(QLatin1Char('\n')).toStdString();
            continue;
        }
        for (const QString &expected : c.expected) {
            // An expected text need only be contained in some fault, so a case can name just the
            // part that matters.
            const bool found = std::any_of(faults.begin(), faults.end(), [&](const QString &fault) { return fault.contains(expected); });
            EXPECT_TRUE(found) << "expected: " << expected.toStdString() << "\nfound:\n" << faults.join(QLatin1Char('\n')).toStdString();
        }
    }
}
