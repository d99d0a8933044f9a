#pragma once
// Registration step: first and last name, both required (trimmed of spaces and tabs). The last
// name is checked and stored before the first. Main thread only.
#include "platform/ui/TextFieldDelegate.h"
#include "profile/register/KDRegisterViewController.h"

#include <QPointer>

class KDRegisterNameViewController : public KDRegisterViewController, private TextFieldDelegate {
    Q_OBJECT
    Q_PROPERTY(Label *errorLabel READ errorLabel)

public:
    KDRegisterNameViewController(const KDDatabaseUser::Ptr &user, int loginModuleType, QObject *parent = nullptr);

    bool canGoNext() override;

    Label *firstNameLabel() const { return m_firstNameLabel; }
    TextField *firstNameTextField() const { return m_firstNameTextField; }
    Label *lastNameLabel() const { return m_lastNameLabel; }
    TextField *lastNameTextField() const { return m_lastNameTextField; }
    Label *errorLabel() const { return m_errorLabel; }

    // Spaces and tabs off both ends.
    static QString trimmed(const QString &text);

protected:
    void viewDidLoad() override;

private:
    bool textFieldShouldReturn(TextField *textField) override;

    QPointer<Label> m_firstNameLabel;
    QPointer<TextField> m_firstNameTextField;
    QPointer<Label> m_lastNameLabel;
    QPointer<TextField> m_lastNameTextField;
    QPointer<Label> m_errorLabel;
};
