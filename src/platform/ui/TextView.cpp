/*
 * Wraps a frameless QPlainTextEdit in a View. Changes are checked after the editor has made them:
 * documentChanged compares the editor's text with the snapshot in m_text and asks the delegate,
 * and a refused change is rolled back from m_text and the cursor kept in m_cursor. m_quiet marks
 * the view's own changes so they skip that check. An EditingSession fed by the editor's focus
 * events runs the editing hooks, and keyboard notifications grow the bottom content inset by the
 * part of the view the keyboard covers.
 */
#include "platform/ui/TextView.h"

#include "platform/ui/Font.h"
#include "platform/ui/Keyboard.h"
#include "platform/ui/TextViewDelegate.h"

#include <QFocusEvent>
#include <QPlainTextEdit>
#include <QScrollBar>
#include <QTextBlock>

// The Qt editor inside a text view: no frame or background of its own; focus changes go to the view.
class TextViewEdit : public QPlainTextEdit {
public:
    explicit TextViewEdit(TextView *view) : QPlainTextEdit(view), m_view(view)
    {
        setFrameShape(QFrame::NoFrame);
        setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    }
    void detach() { m_view = nullptr; }
    // setViewportMargins is protected in QAbstractScrollArea, hence this public wrapper.
    void setInsets(const QMargins &margins) { setViewportMargins(margins); }

protected:
    void focusInEvent(QFocusEvent *event) override
    {
        QPlainTextEdit::focusInEvent(event);
        if (m_view)
            m_view->m_session->focusTaken();
    }
    void focusOutEvent(QFocusEvent *event) override
    {
        QPlainTextEdit::focusOutEvent(event);
        if (m_view)
            m_view->m_session->focusLost(event->reason());
    }

private:
    TextView *m_view;
};

TextView::TextView(QWidget *parent)
    : View(parent)
{
    init();
}

TextView::TextView(const QRect &frame, QWidget *parent)
    : View(frame, parent)
{
    init();
}

// The editor outlives m_session during destruction; detach keeps its focus-out from reaching the
// session, and the disconnects keep its signals from running this view's lambdas.
TextView::~TextView()
{
    m_edit->detach();
    m_edit->disconnect(this);
    m_edit->document()->disconnect(this);
}

void TextView::init()
{
    setObjectName(QStringLiteral("TextView"));
    setBackgroundColor(Qt::white);
    m_edit = new TextViewEdit(this);
    m_edit->setFont(Font::systemFont(17));
    // Only a click (or code) starts editing: nothing takes the keyboard when the window opens.
    m_edit->setFocusPolicy(Qt::ClickFocus);
    m_edit->show();
    setFocusProxy(m_edit);
    connect(m_edit, &QPlainTextEdit::textChanged, this, [this] { documentChanged(); });
    // Outside the view's own changes, this records the cursor that a refused change puts back.
    connect(m_edit, &QPlainTextEdit::cursorPositionChanged, this, [this] {
        if (!m_quiet)
            m_cursor = m_edit->textCursor().position();
    });
    m_session = std::make_unique<EditingSession>(
        m_edit, EditingSession::Hooks{[this] {
                                          TextViewDelegate *delegate = m_delegate.get();
                                          // A view that is not editable refuses before the
                                          // delegate is asked.
                                          return m_editable && (!delegate || delegate->textViewShouldBeginEditing(this));
                                      },
                                      [this] {
                                          if (TextViewDelegate *delegate = m_delegate.get())
                                              delegate->textViewDidBeginEditing(this);
                                          Q_EMIT editingDidBegin();
                                      },
                                      [this] {
                                          TextViewDelegate *delegate = m_delegate.get();
                                          return !delegate || delegate->textViewShouldEndEditing(this);
                                      },
                                      [this] {
                                          if (TextViewDelegate *delegate = m_delegate.get())
                                              delegate->textViewDidEndEditing(this);
                                          Q_EMIT editingDidEnd();
                                      }});
    auto &center = NotificationCenter::defaultCenter();
    m_keyboardShow = center.addObserver(Keyboard::WillShowNotification,
                                        [this](const Notification &n) { keyboardChanged(n, true); });
    m_keyboardHide = center.addObserver(Keyboard::WillHideNotification,
                                        [this](const Notification &n) { keyboardChanged(n, false); });
    applyPalette();
    applyInsets();
}

QPlainTextEdit *TextView::editor() const
{
    return m_edit;
}

void TextView::setText(const QString &text)
{
    // m_quiet makes documentChanged ignore this change; the new text and cursor become the
    // snapshot the next user change is compared with.
    m_quiet = true;
    m_edit->setPlainText(text);
    m_quiet = false;
    m_text = m_edit->toPlainText();
    m_cursor = m_edit->textCursor().position();
}

void TextView::documentChanged()
{
    const QString now = m_edit->toPlainText();
    if (m_quiet || now == m_text)
        return;
    QString replacement;
    // Example: "hello" becoming "help" shares prefix "hel" and no suffix, giving range {3, 2} and
    // replacement "p". Without a delegate every change is kept.
    const TextRange range = TextRange::changeBetween(m_text, now, &replacement);
    TextViewDelegate *delegate = m_delegate.get();
    if (delegate && !delegate->textViewShouldChangeTextInRange(this, range, replacement)) {
        // Refused: the old text and cursor come back before anything else sees the change.
        m_quiet = true;
        m_edit->setPlainText(m_text);
        QTextCursor cursor = m_edit->textCursor();
        // Clamped to the old text's length so the restored position always lies inside it.
        cursor.setPosition(qBound(0, m_cursor, int(m_text.size())));
        m_edit->setTextCursor(cursor);
        m_quiet = false;
        return;
    }
    m_text = now;
    m_cursor = m_edit->textCursor().position();
    // The weak delegate is fetched again after the should-change call ran its code.
    if ((delegate = m_delegate.get()))
        delegate->textViewDidChange(this);
    Q_EMIT textChanged();
}

QString TextView::placeholder() const
{
    return m_edit->placeholderText();
}

void TextView::setPlaceholder(const QString &placeholder)
{
    m_edit->setPlaceholderText(placeholder);
}

QFont TextView::font() const
{
    return m_edit->font();
}

void TextView::setFont(const QFont &font)
{
    m_edit->setFont(font);
}

void TextView::setTextColor(const QColor &color)
{
    m_textColor = color;
    applyPalette();
}

void TextView::applyPalette()
{
    applyTextInputPalette(m_edit, m_textColor, QColor(179, 179, 179));
    // The viewport does not fill itself, so the view's white background shows behind the text.
    m_edit->viewport()->setAutoFillBackground(false);
}

void TextView::setTextAlignment(int alignment)
{
    // Only horizontal bits are kept, set as the document's default text option.
    m_alignment = alignment & Qt::AlignHorizontal_Mask;
    QTextOption option = m_edit->document()->defaultTextOption();
    option.setAlignment(Qt::Alignment(m_alignment));
    m_edit->document()->setDefaultTextOption(option);
}

void TextView::setEditable(bool editable)
{
    m_editable = editable;
    m_edit->setReadOnly(!editable);
    // Turning editing off ends a running session without asking should-end; the begin hook then
    // refuses too.
    if (!editable)
        m_session->endWithoutAsking();
}

void TextView::setTextContainerInset(const QMargins &inset)
{
    m_textInset = inset;
    applyInsets();
}

void TextView::applyInsets()
{
    // Both insets add: 8 points of text inset plus 100 under the keyboard give a bottom margin of
    // 108.
    m_edit->setInsets(m_textInset + m_contentInset);
}

bool TextView::becomeFirstResponder()
{
    return m_session->begin();
}

bool TextView::resignFirstResponder()
{
    return m_session->resign();
}

void TextView::endEditingWithoutAsking()
{
    m_session->endWithoutAsking();
}

void TextView::keyboardChanged(const Notification &notification, bool shown)
{
    int covered = 0;
    QWidget *top = window();
    // A view that is its own window gets no keyboard inset.
    if (shown && top && top != this) {
        const QRect keyboard = notification.userInfo.value(Keyboard::FrameEndUserInfoKey).toRect();
        const QRect mine(mapTo(top, QPoint(0, 0)), size());
        // Mapped into window coordinates to compare with the keyboard's end frame. Example: a view
        // at y 300, 400 high, ends at 699; a keyboard top at 480 covers 699 + 1 − 480 = 220. A
        // keyboard below the view clamps to 0.
        covered = qBound(0, mine.bottom() + 1 - keyboard.top(), height());
    }
    if (covered == m_contentInset.bottom())
        return;
    m_contentInset.setBottom(covered);
    applyInsets();
    // After the inset grows, the caret is scrolled into the part still visible.
    if (covered > 0)
        m_edit->ensureCursorVisible();
}

void TextView::layoutSubviews()
{
    // The editor fills the bounds; insets are viewport margins, not geometry.
    m_edit->setGeometry(rect());
}
