#pragma once
// A scrolling multi-line text input (a note): text, font, colour, alignment, a placeholder shown
// while the text is empty, editable or read-only, and the inset between its edges and the text.
//
// Editing works as in TextField: should-begin / did-begin, every user change offered first to
// should-change-text (refused changes are undone before anyone sees them; during the question
// `text()` still answers the old text), did-change after it, should-end / did-end; the signals
// `editingDidBegin`, `textChanged` (user changes) and `editingDidEnd` follow the delegate calls.
//
// Keyboard offsets: while the on-screen keyboard (Keyboard's notifications) covers the bottom of
// the view in its window, `contentInset().bottom()` is the covered height and the text scrolls so
// that the cursor stays above the keyboard; when the keyboard hides, the inset returns to 0.
// Main thread only.
#include "platform/NotificationCenter.h"
#include "platform/ui/EditingSession.h"
#include "platform/ui/TextViewDelegate.h"
#include "platform/ui/View.h"
#include "platform/ui/WeakDelegate.h"

#include <QFont>
#include <QMargins>

#include <memory>

class TextViewDelegate;
class TextViewEdit;
class QPlainTextEdit;

class TextView : public View {
    Q_OBJECT
    Q_PROPERTY(QString text READ text WRITE setText)
    Q_PROPERTY(QString placeholder READ placeholder WRITE setPlaceholder)
    Q_PROPERTY(QFont font READ font WRITE setFont)
    Q_PROPERTY(QColor textColor READ textColor WRITE setTextColor)
    Q_PROPERTY(int textAlignment READ textAlignment WRITE setTextAlignment)
    Q_PROPERTY(bool editable READ isEditable WRITE setEditable)
    Q_PROPERTY(QMargins textContainerInset READ textContainerInset WRITE setTextContainerInset)

public:
    explicit TextView(QWidget *parent = nullptr);
    TextView(const QRect &frame, QWidget *parent);
    ~TextView() override;

    TextViewDelegate *delegate() const { return m_delegate.get(); }
    void setDelegate(TextViewDelegate *delegate) { m_delegate.set(delegate); }

    QString text() const { return m_text; }
    // Sets the text from code (the delegate is not asked).
    void setText(const QString &text);
    QString placeholder() const;
    void setPlaceholder(const QString &placeholder);
    QFont font() const;
    void setFont(const QFont &font);
    QColor textColor() const { return m_textColor; }
    void setTextColor(const QColor &color);
    int textAlignment() const { return m_alignment; }
    void setTextAlignment(int alignment);
    bool isEditable() const { return m_editable; }
    void setEditable(bool editable);
    QMargins textContainerInset() const { return m_textInset; }
    void setTextContainerInset(const QMargins &inset);
    // The keyboard's share of the view (bottom only); see above.
    QMargins contentInset() const { return m_contentInset; }

    bool isEditing() const { return m_session && m_session->isEditing(); }
    bool isFirstResponder() const override { return isEditing(); }
    bool becomeFirstResponder();
    bool resignFirstResponder() override;

    // The Qt editor inside (tests type into it).
    QPlainTextEdit *editor() const;

Q_SIGNALS:
    void editingDidBegin();
    void textChanged();
    void editingDidEnd();

protected:
    void layoutSubviews() override;
    void endEditingWithoutAsking() override;

private:
    friend class TextViewEdit;
    void init();
    void documentChanged();
    void keyboardChanged(const Notification &notification, bool shown);
    void applyInsets();
    void applyPalette();

    TextViewEdit *m_edit = nullptr;
    WeakDelegate<TextViewDelegate> m_delegate;
    QString m_text;
    int m_cursor = 0;
    QColor m_textColor = Qt::black;
    int m_alignment = Qt::AlignLeft;
    bool m_editable = true;
    QMargins m_textInset{5, 8, 5, 8};
    QMargins m_contentInset;
    bool m_quiet = false; // the text is being set by code or restored
    std::unique_ptr<EditingSession> m_session;
    ObserverTokenPtr m_keyboardShow;
    ObserverTokenPtr m_keyboardHide;
};
