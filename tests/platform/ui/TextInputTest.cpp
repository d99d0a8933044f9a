/*
 * Tests text fields and text views against their delegates and the on-screen keyboard. Each user
 * edit is offered to the delegate as a range and replacement before it lands, and beginning and
 * ending editing follow the delegate's answers. Tab moves through fields by screen position;
 * secure fields hide their text and keep it off the clipboard; side views and overridden bounds
 * rectangles shape a field's layout; and a text view insets itself for the keyboard. The fixture
 * sets a phone profile with an on-screen keyboard, shows an active window with a root screen, and
 * logs keyboard will-show and will-hide notifications; TearDown hides a keyboard still up.
 */
#include "support/ScreenTestSupport.h"

#include "platform/NotificationCenter.h"
#include "platform/ui/ActivityIndicatorView.h"
#include "platform/ui/Keyboard.h"
#include "platform/ui/Label.h"
#include "platform/ui/TextField.h"
#include "platform/ui/TextFieldDelegate.h"
#include "platform/ui/TextView.h"
#include "platform/ui/TextViewDelegate.h"
#include "support/ScopedDeviceProfile.h"

#include <QApplication>
#include <QClipboard>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QTest>

namespace {

// Records every call; answers from its switches. `refuse` refuses changes that insert it.
struct FieldDelegate : TextFieldDelegate {
    // Every callback appends here, in order, so tests compare whole sequences.
    QStringList calls;
    bool mayBegin = true;
    bool mayEnd = true;
    QString refuse;
    // Captured during the change question, showing whether the text was already changed when the
    // delegate was asked.
    QString textSeenWhileAsked;

    bool textFieldShouldBeginEditing(TextField *) override
    {
        calls << "shouldBegin";
        return mayBegin;
    }
    void textFieldDidBeginEditing(TextField *) override { calls << "didBegin"; }
    bool textFieldShouldEndEditing(TextField *) override
    {
        calls << "shouldEnd";
        return mayEnd;
    }
    void textFieldDidEndEditing(TextField *) override { calls << "didEnd"; }
    bool textFieldShouldChangeCharactersInRange(TextField *field, const TextRange &range, const QString &text) override
    {
        calls << QStringLiteral("change %1,%2 \"%3\"").arg(range.location).arg(range.length).arg(text);
        textSeenWhileAsked = field->text();
        // An empty refuse string accepts everything; otherwise any replacement containing it is
        // refused whole, e.g. the paste "a7b" when refuse is "7".
        return refuse.isEmpty() || !text.contains(refuse);
    }
    bool textFieldShouldReturn(TextField *) override
    {
        calls << "return";
        return true;
    }
};

// Logs the note's callbacks and turns a typed return into the end of editing.
struct NoteDelegate : TextViewDelegate {
    QStringList calls;
    QString textSeenWhileAsked;
    bool textViewShouldChangeTextInRange(TextView *view, const TextRange &range, const QString &text) override
    {
        calls << QStringLiteral("change %1,%2 \"%3\"").arg(range.location).arg(range.length).arg(text);
        textSeenWhileAsked = view->text();
        // The note ends editing on return instead of taking a line break.
        if (text == QLatin1String("\n")) {
            // Editing ends from inside the question and the line break is refused, so the text
            // stays as it was.
            view->resignFirstResponder();
            return false;
        }
        return true;
    }
    void textViewDidChange(TextView *) override { calls << "didChange"; }
    void textViewDidBeginEditing(TextView *) override { calls << "didBegin"; }
    void textViewDidEndEditing(TextView *) override { calls << "didEnd"; }
};

class TextInputTest : public ScreenTest {
protected:
    void SetUp() override
    {
        ScreenTest::SetUp();
        screen = new RecordingScreen(QStringLiteral("Form"), nullptr);
        window->setRootViewController(screen);
        window->makeKeyAndVisible();
        // QTest key and mouse events need an active window to reach the focused editor.
        QApplication::setActiveWindow(window.get());
        for (const QString &name : {Keyboard::WillShowNotification, Keyboard::WillHideNotification}) {
            // Each observer captures the fixture and appends the notification name; the tokens are
            // kept so TearDown can release them with tokens.clear().
            tokens.push_back(NotificationCenter::defaultCenter().addObserver(
                name, [this](const Notification &n) { keyboard << n.name; }));
        }
    }
    void TearDown() override
    {
        tokens.clear();
        // Keyboard state is queried through a static call, so a keyboard left up is hidden to keep
        // it from carrying into the next test.
        if (Keyboard::isShown())
            Keyboard::postHide(window->size());
        ScreenTest::TearDown();
    }
    // All fields share the fixture's delegate unless a test replaces it.
    TextField *field(const QRect &frame = QRect(20, 20, 280, 31))
    {
        auto *f = new TextField(frame, screen->view());
        f->setBorderStyle(TextField::BorderStyleRoundedRect);
        f->setDelegate(&delegate);
        return f;
    }
    // Clicks near the left edge at mid-height, inside the editor.
    static void click(QWidget *widget) { QTest::mouseClick(widget, Qt::LeftButton, {}, QPoint(5, widget->height() / 2)); }

    // A phone: a keyboard comes up on the screen for text.
    ScopedDeviceProfile phone{[](DeviceProfile &profile) { profile.onScreenKeyboard = true; }};
    RecordingScreen *screen = nullptr;
    FieldDelegate delegate;
    QStringList keyboard;
    std::vector<ObserverTokenPtr> tokens;
};

TEST_F(TextInputTest, TypingOffersEveryChangeToTheDelegateFirst)
{
    TextField *f = field();
    int changedSignals = 0;
    QObject::connect(f, &TextField::editingChanged, [&] { ++changedSignals; });
    click(f->lineEdit());
    ASSERT_TRUE(f->isEditing());
    EXPECT_EQ(delegate.calls, (QStringList{"shouldBegin", "didBegin"}));
    EXPECT_EQ(keyboard, QStringList{Keyboard::WillShowNotification});

    struct Step {
        std::function<void(QLineEdit *)> act;
        QString asked;
        QString text;
    };
    const Step steps[] = {
        {[](QLineEdit *e) { QTest::keyClicks(e, "ab"); }, "change 1,0 \"b\"", "ab"},
        {[](QLineEdit *e) { QTest::keyClick(e, Qt::Key_Home); QTest::keyClick(e, 'x'); }, "change 0,0 \"x\"", "xab"},
        {[](QLineEdit *e) { QTest::keyClick(e, Qt::Key_Delete); }, "change 1,1 \"\"", "xb"},
        {[](QLineEdit *e) { e->selectAll(); QTest::keyClick(e, 'q'); }, "change 0,2 \"q\"", "q"},
    };
    for (const Step &step : steps) {
        step.act(f->lineEdit());
        EXPECT_EQ(delegate.calls.last(), step.asked);
        EXPECT_EQ(f->text(), step.text);
    }
    // Five edits went through: a, b, x, the delete and q, with one signal each.
    EXPECT_EQ(changedSignals, 5);

    // Refused: the text stays, the delegate saw the text before the change, nothing is signalled.
    delegate.refuse = QStringLiteral("7");
    QTest::keyClick(f->lineEdit(), '7');
    // The cursor sits after "q", so the refused insert is asked at 1,0.
    EXPECT_EQ(delegate.calls.last(), "change 1,0 \"7\"");
    EXPECT_EQ(delegate.textSeenWhileAsked, "q");
    EXPECT_EQ(f->text(), "q");
    QApplication::clipboard()->setText(QStringLiteral("a7b"));
    // The paste contains "7", so it is refused in full, not just the digit.
    f->lineEdit()->paste();
    EXPECT_EQ(f->text(), "q");
    EXPECT_EQ(changedSignals, 5);

    // Code sets the text without asking.
    const int asked = int(delegate.calls.size());
    // Text set from code skips the delegate, so even the refused digit goes in.
    f->setText(QStringLiteral("777"));
    EXPECT_EQ(delegate.calls.size(), asked);
    EXPECT_EQ(f->text(), "777");

    // Return is passed to textFieldShouldReturn.
    QTest::keyClick(f->lineEdit(), Qt::Key_Return);
    EXPECT_EQ(delegate.calls.last(), "return");
}

TEST_F(TextInputTest, BeginAndEndFollowTheDelegateAndTheKeyboardFollowsEditing)
{
    TextField *email = field();
    // The password field has its own delegate, so its calls are logged apart from the email
    // field's.
    TextField *password = new SecureTextField(QRect(20, 60, 280, 31), screen->view());
    FieldDelegate passwordDelegate;
    password->setDelegate(&passwordDelegate);

    delegate.mayBegin = false;
    click(email->lineEdit());
    EXPECT_FALSE(email->isEditing());
    EXPECT_FALSE(email->becomeFirstResponder());
    // The click and the direct call each ask once, and neither begins editing or raises the
    // keyboard.
    EXPECT_EQ(delegate.calls, (QStringList{"shouldBegin", "shouldBegin"}));
    EXPECT_TRUE(keyboard.isEmpty());

    delegate.mayBegin = true;
    delegate.calls.clear();
    ASSERT_TRUE(email->becomeFirstResponder());
    EXPECT_EQ(delegate.calls, (QStringList{"shouldBegin", "didBegin"}));
    EXPECT_EQ(keyboard, QStringList{Keyboard::WillShowNotification});

    // Moving to the next field ends the first one without asking and keeps the keyboard up.
    ASSERT_TRUE(password->becomeFirstResponder());
    EXPECT_FALSE(email->isEditing());
    EXPECT_EQ(delegate.calls.last(), "didEnd");
    EXPECT_EQ(keyboard, QStringList{Keyboard::WillShowNotification});

    // Resigning asks; a refusal keeps editing; a forced end does not ask.
    passwordDelegate.mayEnd = false;
    EXPECT_FALSE(password->resignFirstResponder());
    EXPECT_TRUE(password->isEditing());
    EXPECT_FALSE(screen->view()->endEditing(false));
    EXPECT_TRUE(screen->view()->endEditing(true));
    EXPECT_FALSE(password->isEditing());
    // Three shouldEnd entries are expected, one each for the resign and the two endEditing calls,
    // then didEnd once editing stops.
    EXPECT_EQ(passwordDelegate.calls, (QStringList{"shouldBegin", "didBegin", "shouldEnd", "shouldEnd", "shouldEnd", "didEnd"}));
    // With no field editing any more, the keyboard is told to hide.
    EXPECT_EQ(keyboard.last(), Keyboard::WillHideNotification);
}

TEST_F(TextInputTest, TabMovesThroughTheScreensFieldsInReadingOrder)
{
    // Made out of order: Tab follows the screen, top to bottom, then left to right.
    TextField *last = field(QRect(20, 160, 280, 31));
    TextField *first = field(QRect(20, 20, 130, 31));
    TextField *second = field(QRect(170, 20, 130, 31));
    // A hidden field must be skipped by Tab.
    field(QRect(20, 70, 280, 31))->hide();
    FieldDelegate refusing;
    refusing.mayBegin = false;
    // This field sits between second and last; its delegate refuses to begin, so Tab must pass
    // over it.
    field(QRect(20, 110, 280, 31))->setDelegate(&refusing);

    ASSERT_TRUE(first->becomeFirstResponder());
    QTest::keyClicks(first->lineEdit(), "ann");
    const struct {
        Qt::KeyboardModifiers modifiers;
        TextField *editing;
    } steps[] = {
        {Qt::NoModifier, second}, {Qt::NoModifier, last}, {Qt::NoModifier, first}, // round to the first
        {Qt::ShiftModifier, last}, {Qt::ShiftModifier, second}, {Qt::ShiftModifier, first},
    };
    TextField *editing = first;
    for (const auto &step : steps) {
        // Tab goes to whichever field is editing now, so each step starts from the last step's
        // result.
        QTest::keyClick(editing->lineEdit(), Qt::Key_Tab, step.modifiers);
        EXPECT_TRUE(step.editing->isEditing());
        EXPECT_FALSE(editing->isEditing());
        editing = step.editing;
    }
    EXPECT_EQ(first->text(), "ann") << "Tab types nothing";
    EXPECT_TRUE(refusing.calls.contains("shouldBegin")) << "the refusing field was asked and passed over";
}

TEST_F(TextInputTest, SecureEntryShowsDotsAndKeepsTheTextFromTheClipboard)
{
    auto *password = new SecureTextField(QRect(20, 20, 280, 31), screen->view());
    password->setPlaceholder(QStringLiteral("Password"));
    ASSERT_TRUE(password->becomeFirstResponder());
    QTest::keyClicks(password->lineEdit(), "secret1");
    EXPECT_EQ(password->text(), "secret1");
    // Shown text has one character per typed character, but not the characters themselves.
    EXPECT_EQ(password->lineEdit()->displayText().size(), 7);
    EXPECT_FALSE(password->lineEdit()->displayText().contains(QLatin1String("secret")));
    QApplication::clipboard()->setText(QStringLiteral("before"));
    password->lineEdit()->selectAll();
    QTest::keySequence(password->lineEdit(), QKeySequence::Copy);
    QTest::keySequence(password->lineEdit(), QKeySequence::Cut);
    // Neither copy nor cut replaces the clipboard, and cut leaves the text in place.
    EXPECT_EQ(QApplication::clipboard()->text(), "before");
    EXPECT_EQ(password->text(), "secret1");
}

TEST_F(TextInputTest, SideViewsShowByTheirModeAndNarrowTheText)
{
    TextField *f = field(QRect(20, 20, 280, 31));
    auto *spinner = new ActivityIndicatorView(ActivityIndicatorView::Gray);
    f->setRightView(spinner);
    f->setRightViewMode(TextField::ViewModeAlways);
    auto *hint = new Label(QRect(0, 0, 30, 20), nullptr);
    f->setLeftView(hint);
    f->setLeftViewMode(TextField::ViewModeWhileEditing);
    f->layoutIfNeeded();
    EXPECT_FALSE(spinner->isHidden());
    EXPECT_TRUE(hint->isHidden());
    // A 280-wide field gives a right edge of 272: the spinner ends 7 points inside the border.
    EXPECT_EQ(spinner->geometry().right(), f->width() - 1 - 7); // inside the rounded border
    EXPECT_LE(f->lineEdit()->geometry().right(), spinner->geometry().left());
    f->becomeFirstResponder();
    // The while-editing mode shows the left view only once the field becomes first responder.
    EXPECT_FALSE(hint->isHidden());
    EXPECT_GE(f->lineEdit()->geometry().left(), hint->geometry().right());
}

// A note field whose text sits 10 points inside its edges, as the measurement note has it.
class InsetField : public TextField {
public:
    using TextField::TextField;
    // Both rectangles shrink 10 on each side, so a 300×60 field gives a 280×40 editor at (10, 10).
    QRect textRectForBounds(const QRect &bounds) const override { return bounds.adjusted(10, 10, -10, -10); }
    QRect editingRectForBounds(const QRect &bounds) const override { return bounds.adjusted(10, 10, -10, -10); }
};

TEST_F(TextInputTest, SubclassesPlaceTheTextThroughTheBoundsRectangles)
{
    auto *note = new InsetField(QRect(10, 10, 300, 60), screen->view());
    note->layoutIfNeeded();
    EXPECT_EQ(note->lineEdit()->geometry(), QRect(10, 10, 280, 40));
}

TEST_F(TextInputTest, TextViewAsksBeforeChangesAndMakesRoomForTheKeyboard)
{
    // The note ends 10 points above the bottom of the content view, where the keyboard will cover
    // it.
    const int top = window->contentView()->height() - 100;
    auto *note = new TextView(QRect(10, top, 300, 90), screen->view());
    NoteDelegate noteDelegate;
    note->setDelegate(&noteDelegate);
    ASSERT_TRUE(note->becomeFirstResponder());
    EXPECT_EQ(noteDelegate.calls, QStringList{"didBegin"});

    // The keyboard covers the note's bottom: the covered part becomes the bottom inset.
    const QRect keyboardFrame = Keyboard::shownFrame(window->size());
    const int noteBottomInWindow = note->mapTo(window.get(), QPoint(0, note->height())).y();
    // The inset is how far the note's bottom reaches below the keyboard's top, clamped to 0
    // through the note's height.
    EXPECT_EQ(note->contentInset().bottom(), qBound(0, noteBottomInWindow - keyboardFrame.top(), note->height()));
    EXPECT_GT(note->contentInset().bottom(), 0);

    QTest::keyClicks(note->editor(), "Ran");
    EXPECT_EQ(note->text(), "Ran");
    // Each keystroke is asked about and then reported; entry 0 is didBegin.
    EXPECT_EQ(noteDelegate.calls.mid(1, 2), (QStringList{"change 0,0 \"R\"", "didChange"}));
    // The last question was for "n", asked while the text was still "Ra".
    EXPECT_EQ(noteDelegate.textSeenWhileAsked, "Ra");

    // Return is offered as "\n"; this delegate refuses it and ends editing.
    QTest::keyClick(note->editor(), Qt::Key_Return);
    EXPECT_EQ(note->text(), "Ran");
    EXPECT_EQ(note->editor()->toPlainText(), "Ran");
    EXPECT_FALSE(note->isEditing());
    EXPECT_EQ(noteDelegate.calls.last(), "didEnd");
    // The keyboard inset goes back to 0 once editing ends.
    EXPECT_EQ(note->contentInset().bottom(), 0);

    note->setText(QStringLiteral("Set by code"));
    // Text set from code raises no delegate callback.
    EXPECT_EQ(noteDelegate.calls.last(), "didEnd");
    note->setEditable(false);
    // A note that is not editable refuses to become first responder.
    EXPECT_FALSE(note->becomeFirstResponder());
}

TEST(TextInputPictures, FieldsAndNoteAtBothSizes)
{
    // The first function builds the form to picture; the second checks it after it is shown.
    screenPicturesAtBothSizes(QStringLiteral("text-inputs"), [] {
        auto *form = new ViewController();
        View *root = form->view();
        root->setBackgroundColor(QColor(214, 218, 225));
        auto *email = new TextField(QRect(20, 30, 280, 31), root);
        email->setBorderStyle(TextField::BorderStyleRoundedRect);
        email->setPlaceholder(QStringLiteral("Email"));
        auto *spinner = new ActivityIndicatorView(ActivityIndicatorView::Gray);
        spinner->startAnimating();
        email->setRightView(spinner);
        email->setRightViewMode(TextField::ViewModeAlways);
        auto *password = new SecureTextField(QRect(20, 75, 280, 31), root);
        password->setBorderStyle(TextField::BorderStyleRoundedRect);
        password->setText(QStringLiteral("secret1"));
        auto *name = new TextField(QRect(20, 120, 280, 31), root);
        name->setBorderStyle(TextField::BorderStyleRoundedRect);
        name->setText(QStringLiteral("Jane"));
        auto *note = new TextView(QRect(20, 170, 280, 80), root);
        note->setCornerRadius(6);
        note->setPlaceholder(QStringLiteral("Add a note to this measurement"));
        auto *filled = new TextView(QRect(20, 265, 280, 80), root);
        filled->setCornerRadius(6);
        filled->setText(QStringLiteral("Measured after a short walk up the stairs; felt fine."));
        return form;
    }, [](ViewController *form, Window &) {
        // The spinner turns at the right end of the email field.
        const auto *spinner = form->view()->findChild<ActivityIndicatorView *>();
        ASSERT_TRUE(spinner && spinner->isAnimating());
        const QRect shown(spinner->mapTo(form->view(), QPoint()), spinner->size());
        // The spinner's rectangle in the form must sit inside the email field's frame and in its
        // right half.
        EXPECT_TRUE(QRect(20, 30, 280, 31).contains(shown)) << shown.x() << "," << shown.y();
        EXPECT_GT(shown.left(), 160);
    });
}

} // namespace
