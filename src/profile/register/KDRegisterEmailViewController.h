#pragma once
// Registration step: e-mail address, password and the password again. Leaving the address field
// asks the server whether the address is registered (a small spinner in the field while it asks);
// when the answer comes the step presses Next by itself, so a Next that waited for it goes on. The
// step goes on only with equal passwords of at least six characters and a valid address the server
// does not know; a failed lookup counts as a free address (the registration then reports a taken
// one). The password and repeat fields raise the content 43 points while edited; the content rests
// low enough that the raised address label stays below the flow's header band.
//
// Main thread only.
#include "platform/ui/ActivityIndicatorView.h"
#include "platform/ui/TextFieldDelegate.h"
#include "profile/register/KDRegisterViewController.h"

#include <QPointer>

class KDRegisterEmailViewController : public KDRegisterViewController, private TextFieldDelegate {
    Q_OBJECT
    Q_PROPERTY(Label *errorLabel READ errorLabel)

public:
    static constexpr int kRaiseDistance = 43;
    static constexpr int kMinimumPasswordLength = 6;

    KDRegisterEmailViewController(const KDDatabaseUser::Ptr &user, int loginModuleType, QObject *parent = nullptr);

    bool canGoNext() override;

    Label *emailLabel() const { return m_emailLabel; }
    TextField *emailTextField() const { return m_emailTextField; }
    Label *passwordLabel() const { return m_passwordLabel; }
    TextField *passwordTextField() const { return m_passwordTextField; }
    Label *repeatPasswordLabel() const { return m_repeatPasswordLabel; }
    TextField *repeatPasswordTextField() const { return m_repeatPasswordTextField; }
    Label *errorLabel() const { return m_errorLabel; }
    View *contentView() const { return m_contentView; }
    bool contentViewIsUp() const { return m_contentViewIsUp; }
    bool emailExists() const { return m_emailExists; }
    bool checkedEmailAddress() const { return m_checkedEmailAddress; }
    // A touch beside the fields: all three end editing, the content comes down.
    void backgroundTouched();

protected:
    void viewDidLoad() override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void textFieldDidBeginEditing(TextField *textField) override;
    void textFieldDidEndEditing(TextField *textField) override;
    bool textFieldShouldReturn(TextField *textField) override;
    void moveContentUp();
    void moveContentDown();
    void checkEmailAddress();
    void showError(const QString &message);

    QPointer<Label> m_emailLabel;
    QPointer<TextField> m_emailTextField;
    QPointer<Label> m_passwordLabel;
    QPointer<TextField> m_passwordTextField;
    QPointer<Label> m_repeatPasswordLabel;
    QPointer<TextField> m_repeatPasswordTextField;
    QPointer<Label> m_errorLabel;
    QPointer<View> m_contentView;
    bool m_contentViewIsUp = false;
    bool m_emailExists = false;
    bool m_checkedEmailAddress = false;
    int m_lookup = 0; // the newest lookup: an older answer is not taken for the address now shown
};
