#pragma once
// A one-line text input: text, placeholder, font, colour, alignment, a border style or a background
// image, an optional left and right view (each shown always, while editing, unless editing, or
// never), the kind of keyboard and return key it asks for, and secure entry (the text is drawn as
// dots and cannot be copied). A SecureTextField is a text field with secure entry on.
//
// Editing: a click on the field or `becomeFirstResponder()` asks the delegate's should-begin, then
// the field takes the keyboard focus, tells did-begin and emits `editingDidBegin`; the window posts
// the keyboard notifications (see Keyboard). Every change the user makes is first offered to the
// delegate's should-change-characters (refused changes never reach the text); accepted ones emit
// `editingChanged`. Return asks should-return. `resignFirstResponder()` asks should-end and gives up
// the focus; losing the focus any way ends editing with did-end and `editingDidEnd`. Tab and
// Shift+Tab move the editing to the next or previous field of the same screen, in reading order
// (top to bottom, then left to right), round from the last to the first; a field that cannot edit
// now (hidden, disabled, refused by its delegate) is passed over.
//
// The text sits in `editingRectForBounds(bounds())` (the same rectangle as `textRectForBounds`):
// subclasses override both to inset it. Main thread only; the field owns its left and right views.
#include "platform/ui/EditingSession.h"
#include "platform/ui/Image.h"
#include "platform/ui/TextFieldDelegate.h"
#include "platform/ui/View.h"
#include "platform/ui/WeakDelegate.h"

#include <QFont>

#include <memory>

class QLineEdit;
class TextFieldDelegate;
class TextFieldLineEdit;

class TextField : public View {
    Q_OBJECT
    Q_PROPERTY(QString text READ text WRITE setText)
    Q_PROPERTY(QString placeholder READ placeholder WRITE setPlaceholder)
    Q_PROPERTY(QFont font READ font WRITE setFont)
    Q_PROPERTY(QColor textColor READ textColor WRITE setTextColor)
    Q_PROPERTY(QColor placeholderColor READ placeholderColor WRITE setPlaceholderColor)
    Q_PROPERTY(int textAlignment READ textAlignment WRITE setTextAlignment)
    Q_PROPERTY(int borderStyle READ borderStyle WRITE setBorderStyle)
    Q_PROPERTY(Image background READ background WRITE setBackground)
    Q_PROPERTY(bool secureTextEntry READ isSecureTextEntry WRITE setSecureTextEntry)
    Q_PROPERTY(int keyboardType READ keyboardType WRITE setKeyboardType)
    Q_PROPERTY(int returnKeyType READ returnKeyType WRITE setReturnKeyType)
    Q_PROPERTY(bool enabled READ isEnabled WRITE setEnabled)
    Q_PROPERTY(int leftViewMode READ leftViewMode WRITE setLeftViewMode)
    Q_PROPERTY(int rightViewMode READ rightViewMode WRITE setRightViewMode)

public:
    enum BorderStyle { BorderStyleNone = 0, BorderStyleLine = 1, BorderStyleBezel = 2, BorderStyleRoundedRect = 3 };
    Q_ENUM(BorderStyle)
    enum ViewMode { ViewModeNever = 0, ViewModeWhileEditing = 1, ViewModeUnlessEditing = 2, ViewModeAlways = 3 };
    Q_ENUM(ViewMode)
    enum KeyboardType { KeyboardTypeDefault = 0, KeyboardTypeNumberPad = 4, KeyboardTypeEmailAddress = 7 };
    Q_ENUM(KeyboardType)
    enum ReturnKeyType { ReturnKeyDefault = 0, ReturnKeyGo = 1, ReturnKeyNext = 4, ReturnKeyDone = 9 };
    Q_ENUM(ReturnKeyType)

    explicit TextField(QWidget *parent = nullptr);
    TextField(const QRect &frame, QWidget *parent);
    ~TextField() override;

    TextFieldDelegate *delegate() const { return m_delegate.get(); }
    void setDelegate(TextFieldDelegate *delegate) { m_delegate.set(delegate); }

    QString text() const;
    // Sets the text from code: the delegate is not asked and `editingChanged` is not emitted.
    void setText(const QString &text);
    QString placeholder() const;
    void setPlaceholder(const QString &placeholder);
    QFont font() const;
    void setFont(const QFont &font);
    QColor textColor() const { return m_textColor; }
    void setTextColor(const QColor &color);
    QColor placeholderColor() const { return m_placeholderColor; }
    void setPlaceholderColor(const QColor &color);
    // Qt::AlignLeft (default), Qt::AlignHCenter or Qt::AlignRight.
    int textAlignment() const { return m_alignment; }
    void setTextAlignment(int alignment);
    int borderStyle() const { return m_borderStyle; }
    void setBorderStyle(int style);
    // Drawn stretched over the bounds (use an image with caps); replaces the border style's look.
    Image background() const { return m_background; }
    void setBackground(const Image &image);
    bool isSecureTextEntry() const { return m_secure; }
    void setSecureTextEntry(bool secure);
    int keyboardType() const { return m_keyboardType; }
    void setKeyboardType(int type);
    int returnKeyType() const { return m_returnKeyType; }
    void setReturnKeyType(int type) { m_returnKeyType = type; }

    // The views beside the text (the field owns them; a new one deletes the previous one).
    View *leftView() const { return m_leftView; }
    void setLeftView(View *view);
    int leftViewMode() const { return m_leftViewMode; }
    void setLeftViewMode(int mode);
    View *rightView() const { return m_rightView; }
    void setRightView(View *view);
    int rightViewMode() const { return m_rightViewMode; }
    void setRightViewMode(int mode);

    bool isEditing() const { return m_session && m_session->isEditing(); }
    bool isFirstResponder() const override { return isEditing(); }
    bool becomeFirstResponder();
    bool resignFirstResponder() override;
    // What Tab (`forward`) and Shift+Tab do: the neighbouring field of this screen starts editing.
    // Answers whether one did.
    bool moveToNeighbourField(bool forward);

    // Where the text is drawn and edited; the base insets the bounds for the border and the views.
    virtual QRect textRectForBounds(const QRect &bounds) const;
    virtual QRect editingRectForBounds(const QRect &bounds) const;

    // The Qt line edit inside (tests type into it).
    QLineEdit *lineEdit() const;

Q_SIGNALS:
    void editingDidBegin();
    void editingChanged();
    void editingDidEnd();

protected:
    void layoutSubviews() override;
    void paintEvent(QPaintEvent *event) override;
    void endEditingWithoutAsking() override;

private:
    friend class TextFieldLineEdit;
    friend class TextFieldChangeGate;
    void init();
    bool acceptChange(const QString &proposed);
    void editingStarted();
    void editingEnded();
    void returnPressed();
    void textEdited();
    void applyPalette();
    bool sideViewShown(int mode) const;
    int borderInset() const;
    void placeSideViews();

    TextFieldLineEdit *m_edit = nullptr;
    WeakDelegate<TextFieldDelegate> m_delegate;
    QString m_acceptedText;
    QColor m_textColor = Qt::black;
    QColor m_placeholderColor = QColor(179, 179, 179);
    int m_alignment = Qt::AlignLeft;
    int m_borderStyle = BorderStyleNone;
    Image m_background;
    bool m_secure = false;
    int m_keyboardType = KeyboardTypeDefault;
    int m_returnKeyType = ReturnKeyDefault;
    View *m_leftView = nullptr;
    View *m_rightView = nullptr;
    int m_leftViewMode = ViewModeNever;
    int m_rightViewMode = ViewModeNever;
    bool m_settingText = false;
    std::unique_ptr<EditingSession> m_session;
};

// A text field whose text is drawn as dots and cannot be copied (passwords).
class SecureTextField : public TextField {
    Q_OBJECT
public:
    explicit SecureTextField(QWidget *parent = nullptr);
    SecureTextField(const QRect &frame, QWidget *parent);
};
