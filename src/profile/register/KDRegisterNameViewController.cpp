/*
 * Builds the name step's labels, fields and error label, fills the fields from the working user
 * and checks both names at Next. Return in the first-name field shows or clears its error and
 * moves to the last-name field. Return in the last-name field does the same and then asks the flow
 * for the next step. `canGoNext` trims both names and writes them to the user in the order last,
 * then first.
 */
#include "profile/register/KDRegisterNameViewController.h"

#include "common/KDLocalization.h"
#include "stylesheet/KDStyleSheet.h"

KDRegisterNameViewController::KDRegisterNameViewController(const KDDatabaseUser::Ptr &user, int loginModuleType, QObject *parent)
    : KDRegisterViewController(user, loginModuleType, parent)
{
}

// Only spaces and tabs count as blank, so newlines and other whitespace stay. Example: "\t Ann "
// gives "Ann"; a string of only blanks gives an empty one.
QString KDRegisterNameViewController::trimmed(const QString &text)
{
    qsizetype start = 0;
    qsizetype end = text.size();
    auto blank = [](QChar c) { return c == QLatin1Char(' ') || c == QLatin1Char('\t'); };
    while (start < end && blank(text.at(start)))
        ++start;
    while (end > start && blank(text.at(end - 1)))
        --end;
    return text.mid(start, end - start);
}

void KDRegisterNameViewController::viewDidLoad()
{
    KDRegisterViewController::viewDidLoad();
    logStepEvent(QStringLiteral("Register.Step.Name"));
    m_firstNameLabel = makeLabel(kContentTop);
    m_firstNameTextField = makeTextField(kContentTop + 22);
    m_lastNameLabel = makeLabel(kContentTop + 66);
    m_lastNameTextField = makeTextField(kContentTop + 88);
    m_errorLabel = makeErrorLabel(kContentTop + 130);
    m_firstNameTextField->setReturnKeyType(TextField::ReturnKeyNext);
    m_lastNameTextField->setReturnKeyType(TextField::ReturnKeyNext);
    m_firstNameTextField->setDelegate(this);
    m_lastNameTextField->setDelegate(this);

    // A user with a first name (an empty one too) shows both names.
    if (!m_user->firstname().isNull()) {
        m_firstNameTextField->setText(m_user->firstname());
        // The last name is filled only together with the first name.
        m_lastNameTextField->setText(m_user->lastname());
    }
    m_errorLabel->setText(QString());
    KDStyleSheet::globalStyleSheet()->styleElementWithStyles(this, QStringLiteral("KDRegisterNameViewController"));
    m_firstNameLabel->setText(KDLocalizedString(QStringLiteral("First Name")));
    m_lastNameLabel->setText(KDLocalizedString(QStringLiteral("Last Name")));
    m_firstNameLabel->setTextColor(textColor());
    m_lastNameLabel->setTextColor(textColor());
}

bool KDRegisterNameViewController::textFieldShouldReturn(TextField *textField)
{
    if (textField == m_firstNameTextField) {
        // These return-key checks use the untrimmed text, so a field of spaces passes here but
        // fails `canGoNext`.
        m_errorLabel->setText(textField->text().isEmpty() ? KDLocalizedString(QStringLiteral("Please enter your first name!")) : QString());
        m_lastNameTextField->becomeFirstResponder();
    } else if (textField == m_lastNameTextField) {
        m_errorLabel->setText(textField->text().isEmpty() ? KDLocalizedString(QStringLiteral("Please enter your last name!")) : QString());
        // The step is sent even when the last name is empty; the error message is set just before.
        sendNextStep();
    }
    return true;
}

bool KDRegisterNameViewController::canGoNext()
{
    const QString lastName = trimmed(m_lastNameTextField->text());
    if (lastName.isEmpty()) {
        m_errorLabel->setText(KDLocalizedString(QStringLiteral("Please enter your last name!")));
        return false;
    }
    // The last name is stored before the first name is checked, so a missing first name still
    // leaves the new last name on the user.
    m_user->setLastname(lastName);
    const QString firstName = trimmed(m_firstNameTextField->text());
    if (firstName.isEmpty()) {
        m_errorLabel->setText(KDLocalizedString(QStringLiteral("Please enter your first name!")));
        return false;
    }
    m_user->setFirstname(firstName);
    m_errorLabel->setText(QString());
    return true;
}
