#pragma once
// "Forgot password": an e-mail field and "Reset Password", enabled only while the field holds a
// valid address. Resetting asks the server to mail the person instructions; an alert tells how it
// went, and the screen stays open until Cancel.
//
// Shown in its own navigation controller. Main thread only; the screen owns its views; server
// answers that come after the screen is gone are dropped.
#include "platform/ui/BarButtonItem.h"
#include "platform/ui/Button.h"
#include "platform/ui/Label.h"
#include "platform/ui/TextField.h"
#include "platform/ui/TextFieldDelegate.h"
#include "platform/ui/ViewController.h"

#include <QPointer>

#include <memory>

class KDNetworkEngine;

class KDForgotPasswordViewController : public ViewController, private TextFieldDelegate {
    Q_OBJECT
    Q_PROPERTY(Label *headerLabel READ headerLabel)
    Q_PROPERTY(Label *descriptionLabel READ descriptionLabel)
    Q_PROPERTY(Button *resetPasswordButton READ resetPasswordButton)

public:
    explicit KDForgotPasswordViewController(QObject *parent = nullptr);

    // The server client asked (the shared one unless set).
    void setNetworkEngine(std::shared_ptr<KDNetworkEngine> engine) { m_networkEngine = std::move(engine); }

    // ---- Actions ----
    void resetPasswordButtonPressed();
    void cancelButtonPressed();

    Label *headerLabel() const { return m_headerLabel; }
    Label *descriptionLabel() const { return m_descriptionLabel; }
    Button *resetPasswordButton() const { return m_resetPasswordButton; }
    TextField *emailTextField() const { return m_emailTextField; }
    BarButtonItem *cancelButton() const { return m_cancelButton; }

protected:
    void loadView() override;
    void viewDidLoad() override;
    void viewDidAppear(bool animated) override;
    void viewDidLayoutSubviews() override;

private:
    bool textFieldShouldChangeCharactersInRange(TextField *textField, const TextRange &range, const QString &replacement) override;
    bool textFieldShouldReturn(TextField *textField) override;
    void resetPassword(const QString &email);

    QPointer<Label> m_headerLabel;
    QPointer<Label> m_descriptionLabel;
    QPointer<Button> m_resetPasswordButton;
    QPointer<TextField> m_emailTextField;
    QPointer<BarButtonItem> m_cancelButton;
    std::shared_ptr<KDNetworkEngine> m_networkEngine;
};
