/*
 * Wraps a frameless QLineEdit in a View and routes what the line edit does through the field. Each
 * proposed text passes the TextFieldChangeGate validator, which calls acceptChange: the proposal
 * is compared with m_acceptedText through TextRange::changeBetween and offered to the delegate, so
 * a refused edit never becomes the line edit's text. The line edit's focus events feed an
 * EditingSession, whose hooks ask should-begin and should-end and run editingStarted or
 * editingEnded. The border style, background image and side views decide the inset rectangle that
 * placeSideViews gives the line edit.
 */
#include "platform/ui/TextField.h"

#include "platform/ui/Font.h"
#include "platform/ui/TextFieldDelegate.h"

#include <QFocusEvent>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPainter>
#include <QValidator>

#include <algorithm>

namespace {
// The rounded-rect border insets only the left and right sides by this; line and bezel borders
// inset all four sides by kLineInset.
const int kRoundedInset = 7;
const int kLineInset = 2;
}

// The Qt line edit inside a field: no frame or background of its own; focus changes go to the field.
class TextFieldLineEdit : public QLineEdit {
public:
    TextFieldLineEdit(TextField *field) : QLineEdit(field), m_field(field) { setFrame(false); }
    // The field is going away: focus changes while it dies tell nobody.
    void detach() { m_field = nullptr; }

protected:
    void keyPressEvent(QKeyEvent *event) override
    {
        // Secure text never leaves the field: no copy, and no cut (which would only delete).
        if (echoMode() != Normal && (event->matches(QKeySequence::Cut) || event->matches(QKeySequence::Copy))) {
            // The key is marked handled and not passed to QLineEdit, so it does nothing; any echo
            // mode other than Normal counts as secure here.
            event->accept();
            return;
        }
        QLineEdit::keyPressEvent(event);
    }
    // The base handler runs first so Qt finishes the focus change before the session reacts;
    // m_field is null once the field's destructor has called detach.
    void focusInEvent(QFocusEvent *event) override
    {
        QLineEdit::focusInEvent(event);
        if (m_field)
            m_field->m_session->focusTaken();
    }
    void focusOutEvent(QFocusEvent *event) override
    {
        QLineEdit::focusOutEvent(event);
        if (m_field)
            m_field->m_session->focusLost(event->reason());
    }
    // Tab and Shift+Tab stay among the screen's fields (nothing else on a screen takes the keyboard).
    bool focusNextPrevChild(bool next) override
    {
        // Always answers true so Qt never moves the focus itself, even when no neighbour took the
        // editing.
        if (m_field)
            m_field->moveToNeighbourField(next);
        return true;
    }

private:
    TextField *m_field;
};

// Offers every change of the line edit's text to the field before it is kept.
class TextFieldChangeGate : public QValidator {
public:
    // Parented to the field, so it is deleted with it; answering Invalid makes QLineEdit drop the
    // edit.
    TextFieldChangeGate(TextField *field) : QValidator(field), m_field(field) {}
    State validate(QString &input, int &) const override { return m_field->acceptChange(input) ? Acceptable : Invalid; }

private:
    TextField *m_field;
};

TextField::TextField(QWidget *parent)
    : View(parent)
{
    init();
}

TextField::TextField(const QRect &frame, QWidget *parent)
    : View(frame, parent)
{
    init();
}

// The line edit is destroyed by QWidget only after this body and the members, m_session among
// them, are gone; detach keeps its focus-out from reaching the dead session, and the disconnect
// stops its signals from running this field's lambdas.
TextField::~TextField()
{
    m_edit->detach();
    m_edit->disconnect(this);
}

// The line edit must exist before the validator, connections and session that use it; palette and
// layout come last. setFocusProxy sends focus given to the field on to the line edit.
void TextField::init()
{
    setObjectName(QStringLiteral("TextField"));
    m_edit = new TextFieldLineEdit(this);
    m_edit->setValidator(new TextFieldChangeGate(this));
    // Only a click (or code) starts editing: nothing takes the keyboard when the window opens.
    m_edit->setFocusPolicy(Qt::ClickFocus);
    m_edit->setFont(Font::systemFont(17));
    m_edit->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    m_edit->show();
    // textChanged fires for accepted user edits and for setText alike, so m_acceptedText follows
    // the kept text; textEdited fires only for user edits, so code changes never emit
    // editingChanged.
    connect(m_edit, &QLineEdit::textChanged, this, [this](const QString &text) { m_acceptedText = text; });
    connect(m_edit, &QLineEdit::textEdited, this, [this] { textEdited(); });
    connect(m_edit, &QLineEdit::returnPressed, this, [this] { returnPressed(); });
    setFocusProxy(m_edit);
    m_session = std::make_unique<EditingSession>(
        m_edit, EditingSession::Hooks{[this] {
                                          TextFieldDelegate *delegate = m_delegate.get();
                                          return !delegate || delegate->textFieldShouldBeginEditing(this);
                                      },
                                      [this] { editingStarted(); },
                                      [this] {
                                          TextFieldDelegate *delegate = m_delegate.get();
                                          return !delegate || delegate->textFieldShouldEndEditing(this);
                                      },
                                      [this] { editingEnded(); }});
    applyPalette();
    layoutSubviews();
}

QLineEdit *TextField::lineEdit() const
{
    return m_edit;
}

QString TextField::text() const
{
    // While the delegate is asked about a change, the line edit already holds the proposal.
    return m_acceptedText;
}

void TextField::setText(const QString &text)
{
    // m_settingText lets acceptChange pass the text without asking the delegate; reading the text
    // back keeps m_acceptedText equal to what the line edit holds.
    m_settingText = true;
    m_edit->setText(text);
    m_settingText = false;
    m_acceptedText = m_edit->text();
}

QString TextField::placeholder() const
{
    return m_edit->placeholderText();
}

void TextField::setPlaceholder(const QString &placeholder)
{
    m_edit->setPlaceholderText(placeholder);
}

QFont TextField::font() const
{
    return m_edit->font();
}

void TextField::setFont(const QFont &font)
{
    m_edit->setFont(font);
}

void TextField::setTextColor(const QColor &color)
{
    m_textColor = color;
    applyPalette();
}

void TextField::setPlaceholderColor(const QColor &color)
{
    m_placeholderColor = color;
    applyPalette();
}

void TextField::applyPalette()
{
    applyTextInputPalette(m_edit, m_textColor, m_placeholderColor);
}

void TextField::setTextAlignment(int alignment)
{
    // Only horizontal bits are kept and vertical centring is always added: Qt::AlignRight |
    // Qt::AlignTop is stored as Qt::AlignRight.
    m_alignment = alignment & Qt::AlignHorizontal_Mask;
    m_edit->setAlignment(Qt::Alignment(m_alignment) | Qt::AlignVCenter);
}

void TextField::setBorderStyle(int style)
{
    m_borderStyle = style;
    // The border inset changes the text rectangle, so the line edit is laid out again.
    layoutSubviews();
    update();
}

void TextField::setBackground(const Image &image)
{
    m_background = image;
    update();
}

void TextField::setSecureTextEntry(bool secure)
{
    m_secure = secure;
    m_edit->setEchoMode(secure ? QLineEdit::Password : QLineEdit::Normal);
    // Reapplied because the input hints depend on m_secure as well as the type.
    setKeyboardType(m_keyboardType);
}

void TextField::setKeyboardType(int type)
{
    m_keyboardType = type;
    // A number pad asks for digits only, an email keyboard for email characters, any other type
    // for no hints; secure entry adds hidden, sensitive and no-prediction hints.
    Qt::InputMethodHints hints = Qt::ImhNone;
    if (type == KeyboardTypeNumberPad)
        hints |= Qt::ImhDigitsOnly;
    else if (type == KeyboardTypeEmailAddress)
        hints |= Qt::ImhEmailCharactersOnly;
    if (m_secure)
        hints |= Qt::ImhHiddenText | Qt::ImhSensitiveData | Qt::ImhNoPredictiveText;
    m_edit->setInputMethodHints(hints);
}

void TextField::setLeftView(View *view)
{
    // Setting the current view again returns early so it is not deleted; otherwise the previous
    // view is deleted, and null just removes it.
    if (view == m_leftView)
        return;
    delete m_leftView;
    m_leftView = view;
    if (view)
        addSubview(view);
    placeSideViews();
}

void TextField::setLeftViewMode(int mode)
{
    m_leftViewMode = mode;
    placeSideViews();
}

void TextField::setRightView(View *view)
{
    if (view == m_rightView)
        return;
    delete m_rightView;
    m_rightView = view;
    if (view)
        addSubview(view);
    placeSideViews();
}

void TextField::setRightViewMode(int mode)
{
    m_rightViewMode = mode;
    placeSideViews();
}

bool TextField::sideViewShown(int mode) const
{
    // Any other value, ViewModeNever included, hides the view.
    switch (mode) {
    case ViewModeAlways: return true;
    case ViewModeWhileEditing: return isEditing();
    case ViewModeUnlessEditing: return !isEditing();
    default: return false;
    }
}

int TextField::borderInset() const
{
    if (!m_background.isNull())
        return 0;
    if (m_borderStyle == BorderStyleRoundedRect)
        return kRoundedInset;
    return (m_borderStyle == BorderStyleLine || m_borderStyle == BorderStyleBezel) ? kLineInset : 0;
}

void TextField::placeSideViews()
{
    // Side views are inset only horizontally and centred on the full height: height 31 and a
    // 20-high view give y 5. right() is inclusive, hence the +1: width 200 with inset 7 gives
    // right() 192, so a 20-wide right view starts at x 173.
    const QRect bounds = rect().adjusted(borderInset(), 0, -borderInset(), 0);
    if (m_leftView) {
        const QSize size = m_leftView->size();
        m_leftView->setFrame(QRect(bounds.left(), (bounds.height() - size.height()) / 2, size.width(), size.height()));
        m_leftView->setHidden(!sideViewShown(m_leftViewMode));
    }
    if (m_rightView) {
        const QSize size = m_rightView->size();
        m_rightView->setFrame(QRect(bounds.right() + 1 - size.width(), (bounds.height() - size.height()) / 2,
                                    size.width(), size.height()));
        m_rightView->setHidden(!sideViewShown(m_rightViewMode));
    }
    // m_edit is null until init creates it; the line edit takes the editing rectangle, so an
    // override of editingRectForBounds moves it.
    if (m_edit)
        m_edit->setGeometry(editingRectForBounds(rect()));
}

QRect TextField::textRectForBounds(const QRect &bounds) const
{
    const int inset = borderInset();
    // Example: bounds 200×31, rounded rect, a shown 20-wide left view: left 7 + 20 = 27, right 199
    // − 7 = 192, top 0, bottom 30.
    QRect rect = bounds.adjusted(inset, m_borderStyle == BorderStyleRoundedRect ? 0 : inset, -inset,
                                 m_borderStyle == BorderStyleRoundedRect ? 0 : -inset);
    if (m_leftView && sideViewShown(m_leftViewMode))
        rect.setLeft(rect.left() + m_leftView->width());
    if (m_rightView && sideViewShown(m_rightViewMode))
        rect.setRight(rect.right() - m_rightView->width());
    return rect;
}

QRect TextField::editingRectForBounds(const QRect &bounds) const
{
    return textRectForBounds(bounds);
}

void TextField::layoutSubviews()
{
    placeSideViews();
}

void TextField::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    drawBackground(painter);
    if (!m_background.isNull()) {
        m_background.draw(painter, QRectF(rect()));
        return;
    }
    painter.setRenderHint(QPainter::Antialiasing);
    // The half-point inset puts a 1-point pen on pixel centres, keeping the border inside the
    // widget; only bezel and rounded rect fill white.
    const QRectF box = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
    switch (m_borderStyle) {
    case BorderStyleLine:
        painter.setPen(QPen(Qt::black, 1));
        painter.drawRect(box);
        break;
    case BorderStyleBezel:
        painter.setPen(QPen(QColor(128, 128, 128), 1));
        painter.setBrush(Qt::white);
        painter.drawRect(box);
        break;
    case BorderStyleRoundedRect:
        painter.setPen(QPen(QColor(191, 191, 191), 1));
        painter.setBrush(Qt::white);
        painter.drawRoundedRect(box, 6, 6);
        break;
    default:
        break;
    }
}

bool TextField::acceptChange(const QString &proposed)
{
    // Code changes and a proposal equal to the kept text pass without asking, as does every change
    // when there is no delegate.
    if (m_settingText || proposed == m_acceptedText)
        return true;
    TextFieldDelegate *delegate = m_delegate.get();
    if (!delegate)
        return true;
    QString replacement;
    // Example: kept "cat", proposed "cart": common prefix "ca", common suffix "t", so range {2, 0}
    // with replacement "r", an insertion at 2.
    const TextRange range = TextRange::changeBetween(m_acceptedText, proposed, &replacement);
    return delegate->textFieldShouldChangeCharactersInRange(this, range, replacement);
}

void TextField::textEdited()
{
    Q_EMIT editingChanged();
}

void TextField::returnPressed()
{
    if (TextFieldDelegate *delegate = m_delegate.get())
        delegate->textFieldShouldReturn(this);
}

bool TextField::becomeFirstResponder()
{
    return m_session->begin();
}

bool TextField::resignFirstResponder()
{
    return m_session->resign();
}

bool TextField::moveToNeighbourField(bool forward)
{
    // The screen: the root view of the nearest view controller around the field.
    QWidget *screen = parentWidget();
    // The walk stops at the first View with a view controller, or at the window when none is
    // found.
    while (screen && !(qobject_cast<View *>(screen) && static_cast<View *>(screen)->viewController())
           && !screen->isWindow())
        screen = screen->parentWidget();
    if (!screen)
        return false;
    QList<TextField *> fields;
    for (TextField *field : screen->findChildren<TextField *>()) {
        // This field is always kept, even hidden or disabled, so indexOf finds its place in the
        // order.
        if (field == this || (field->isVisible() && field->isEnabled() && field->isUserInteractionEnabled()))
            fields << field;
    }
    const auto place = [screen](const TextField *field) { return field->mapTo(screen, QPoint(0, 0)); };
    // Sorted by top-left corner in screen coordinates, row first; fields at the same point keep
    // findChildren's order.
    std::stable_sort(fields.begin(), fields.end(), [&](const TextField *a, const TextField *b) {
        const QPoint pa = place(a);
        const QPoint pb = place(b);
        return pa.y() != pb.y() ? pa.y() < pb.y() : pa.x() < pb.x();
    });
    const qsizetype count = fields.size();
    const qsizetype here = fields.indexOf(this);
    // Steps 1 to count − 1 visit every other field once, wrapping round, never this one; backward
    // uses count − step to stay non-negative. With three fields and here 0, forward tries 1 then
    // 2, backward 2 then 1. Fields refusing becomeFirstResponder are passed over.
    for (qsizetype step = 1; step < count; ++step) {
        TextField *next = fields[(here + (forward ? step : count - step)) % count];
        if (next->becomeFirstResponder())
            return true;
    }
    return false;
}

void TextField::endEditingWithoutAsking()
{
    m_session->endWithoutAsking();
}

void TextField::editingStarted()
{
    // Side views are placed first so while-editing views switch before the delegate and listeners
    // are told.
    placeSideViews();
    if (TextFieldDelegate *delegate = m_delegate.get())
        delegate->textFieldDidBeginEditing(this);
    Q_EMIT editingDidBegin();
}

void TextField::editingEnded()
{
    placeSideViews();
    if (TextFieldDelegate *delegate = m_delegate.get())
        delegate->textFieldDidEndEditing(this);
    Q_EMIT editingDidEnd();
}

SecureTextField::SecureTextField(QWidget *parent)
    : TextField(parent)
{
    setObjectName(QStringLiteral("SecureTextField"));
    // Set after the base init, so both the echo mode and the secure input hints apply.
    setSecureTextEntry(true);
}

SecureTextField::SecureTextField(const QRect &frame, QWidget *parent)
    : TextField(frame, parent)
{
    setObjectName(QStringLiteral("SecureTextField"));
    setSecureTextEntry(true);
}
