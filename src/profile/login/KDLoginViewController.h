#pragma once
// The e-mail login screen: a Facebook login button, "OR", the e-mail and password fields, an error
// line and "Forgot your password?". While a field is edited the fields move up 80 points and the
// Facebook button and the "OR" line fade out; the password field's return key, or a touch beside
// the fields, brings them down again. `validateInput` checks the address and a password of at least
// six characters and shows what is wrong. In relogin form a band at the top says why the person has
// to log in again.
//
// The flow reads the two fields when it logs in. Main thread only; the screen owns its views, the
// delegate is not owned.
#include "database/KDDatabaseUser.h"
#include "platform/ui/Button.h"
#include "platform/ui/Label.h"
#include "platform/ui/TextField.h"
#include "platform/ui/TextFieldDelegate.h"
#include "platform/ui/View.h"
#include "platform/ui/ViewController.h"
#include "platform/ui/WeakDelegate.h"
#include "profile/login/KDLoginViewControllerDelegate.h"

#include <QColor>
#include <QPointer>

class KDLoginViewController : public ViewController, private TextFieldDelegate {
    Q_OBJECT
    Q_PROPERTY(QColor textColor READ textColor WRITE setTextColor)
    Q_PROPERTY(QColor forgotPasswordTextColor READ forgotPasswordTextColor WRITE setForgotPasswordTextColor)
    Q_PROPERTY(QColor forgotPasswordShadowColor READ forgotPasswordShadowColor WRITE setForgotPasswordShadowColor)
    Q_PROPERTY(Label *borderLabel READ borderLabel)
    Q_PROPERTY(Label *errorLabel READ errorLabel)

public:
    // How far the fields move up while one is edited.
    static constexpr int kMoveUpDistance = 80;
    static const QString kFacebookButtonImageName; // "login_button_facebook.png"

    explicit KDLoginViewController(const KDDatabaseUser::Ptr &user, QObject *parent = nullptr);

    KDLoginViewControllerDelegate *delegate() const { return m_delegate.get(); }
    void setDelegate(KDLoginViewControllerDelegate *delegate) { m_delegate.set(delegate); }
    KDDatabaseUser::Ptr user() const { return m_user; }

    QColor textColor() const { return m_textColor; }
    void setTextColor(const QColor &color);
    QColor forgotPasswordTextColor() const { return m_forgotPasswordTextColor; }
    void setForgotPasswordTextColor(const QColor &color) { m_forgotPasswordTextColor = color; }
    QColor forgotPasswordShadowColor() const { return m_forgotPasswordShadowColor; }
    void setForgotPasswordShadowColor(const QColor &color) { m_forgotPasswordShadowColor = color; }

    bool isRelogin() const { return m_isRelogin; }
    // Puts the screen into relogin form (the band slides in once the view is there).
    void setIsRelogin(bool relogin);

    // Checks the fields and shows the first problem; YES when both are usable.
    bool validateInput();
    // Shows the text in the error line (an empty text hides it).
    void showErrorMessage(const QString &message);

    // ---- Actions ----
    void loginWithFacebook();
    void forgotPasswordButtonPressed();
    // A touch beside the fields: editing ends, the fields move down.
    void backgroundTouched();

    // ---- Views ----
    Button *facebookButton() const { return m_facebookButton; }
    Label *borderLabel() const { return m_borderLabel; }
    Label *emailLabel() const { return m_emailLabel; }
    TextField *emailTextField() const { return m_emailTextField; }
    Label *passwordLabel() const { return m_passwordLabel; }
    TextField *passwordTextField() const { return m_passwordTextField; }
    Label *reloginInfoLabel() const { return m_reloginInfoLabel; }
    View *reloginBackgroundView() const { return m_reloginBackgroundView; }
    Label *errorLabel() const { return m_errorLabel; }
    Button *forgotPasswordButton() const { return m_forgotPasswordButton; }
    View *containerView() const { return m_containerView; }
    bool isContentUp() const { return m_contentUp; }

protected:
    void loadView() override;
    void viewDidLoad() override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void textFieldDidBeginEditing(TextField *textField) override;
    bool textFieldShouldReturn(TextField *textField) override;
    void moveLoginContentUp();
    void moveLoginContentDown();
    void showReloginInformation();
    void setTexts();

    QPointer<Button> m_facebookButton;
    QPointer<Label> m_borderLabel;
    QPointer<Label> m_emailLabel;
    QPointer<TextField> m_emailTextField;
    QPointer<Label> m_passwordLabel;
    QPointer<TextField> m_passwordTextField;
    QPointer<Label> m_reloginInfoLabel;
    QPointer<View> m_reloginBackgroundView;
    QPointer<Label> m_errorLabel;
    QPointer<Button> m_forgotPasswordButton;
    QColor m_textColor;
    QColor m_forgotPasswordTextColor = Qt::black;
    QColor m_forgotPasswordShadowColor = Qt::white;
    QRect m_emailLabelFrameUp, m_emailLabelFrameDown;
    QRect m_emailTextFieldFrameUp, m_emailTextFieldFrameDown;
    QRect m_passwordLabelFrameUp, m_passwordLabelFrameDown;
    QRect m_passwordTextFieldFrameUp, m_passwordTextFieldFrameDown;
    QPointer<View> m_containerView;
    WeakDelegate<KDLoginViewControllerDelegate> m_delegate;
    KDDatabaseUser::Ptr m_user;
    bool m_isRelogin = false;
    bool m_contentUp = false;
};
