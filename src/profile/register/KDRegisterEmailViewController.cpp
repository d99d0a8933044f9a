/*
 * Runs the registration step that asks for an email address and a password typed twice.
 * viewDidLoad builds the labels and fields on one full-size content view. That view slides up by
 * kRaiseDistance while a password field is edited, and back down for the email field, a return on
 * the last field or a tap on the background. canGoNext checks the entries in order; for an address
 * not yet looked up, it starts a server lookup whose answer calls sendNextStep. Each lookup
 * carries a number, so only the newest answer is kept.
 */
#include "profile/register/KDRegisterEmailViewController.h"

#include "common/KDHelper.h"
#include "common/KDLocalization.h"
#include "network/account/KDNCheckUserCredentialsSuccessResponse.h"
#include "network/engine/KDNErrorResponse.h"
#include "network/engine/KDNetworkEngine.h"
#include "platform/LifetimeGuard.h"
#include "platform/ui/Animator.h"
#include "profile/register/TermsOfServiceButtonView.h"
#include "stylesheet/KDStyleSheet.h"

#include <QEvent>

namespace {
// Where the content rests: low enough that, raised by kRaiseDistance, the first label still stands
// below the flow's header band (which ends 13 points above kContentTop), 3 points clear of it.
constexpr int kTop = KDRegisterViewController::kContentTop + KDRegisterEmailViewController::kRaiseDistance - 10;
}

KDRegisterEmailViewController::KDRegisterEmailViewController(const KDDatabaseUser::Ptr &user, int loginModuleType, QObject *parent)
    : KDRegisterViewController(user, loginModuleType, parent)
{
}

void KDRegisterEmailViewController::viewDidLoad()
{
    KDRegisterViewController::viewDidLoad();
    logStepEvent(QStringLiteral("Register.Step.EmailPassword"));

    // One view holds every control, so moving the form only means changing this view's frame.
    m_contentView = new View(view()->bounds(), view());
    m_contentView->setObjectName(QStringLiteral("KDRegisterEmailViewController.contentView"));
    m_contentView->setAutoresizingMask(View::FlexibleSize);
    m_contentView->setBackgroundColor(Qt::transparent);
    // Rows are 66 points apart: each label at the row's top, its field 22 below; the error label
    // sits 42 below the last field's top (154 + 42 = 196).
    m_emailLabel = makeLabel(kTop);
    m_emailTextField = makeTextField(kTop + 22);
    m_passwordLabel = makeLabel(kTop + 66);
    m_passwordTextField = makeTextField(kTop + 88, true);
    m_repeatPasswordLabel = makeLabel(kTop + 132);
    m_repeatPasswordTextField = makeTextField(kTop + 154, true);
    m_errorLabel = makeErrorLabel(kTop + 196);
    for (View *control : {static_cast<View *>(m_emailLabel.data()), static_cast<View *>(m_emailTextField.data()),
                          static_cast<View *>(m_passwordLabel.data()), static_cast<View *>(m_passwordTextField.data()),
                          static_cast<View *>(m_repeatPasswordLabel.data()), static_cast<View *>(m_repeatPasswordTextField.data()),
                          static_cast<View *>(m_errorLabel.data())})
        m_contentView->addSubview(control);
    m_emailTextField->setKeyboardType(TextField::KeyboardTypeEmailAddress);
    m_emailTextField->setReturnKeyType(TextField::ReturnKeyNext);
    m_passwordTextField->setReturnKeyType(TextField::ReturnKeyNext);
    m_repeatPasswordTextField->setReturnKeyType(TextField::ReturnKeyNext);
    for (TextField *field : {m_emailTextField.data(), m_passwordTextField.data(), m_repeatPasswordTextField.data()})
        field->setDelegate(this);
    // Presses on the bare background or on the content view reach eventFilter, which closes the
    // keyboard.
    view()->installEventFilter(this);
    m_contentView->installEventFilter(this);

    m_errorLabel->setText(QString());
    m_contentViewIsUp = false;
    // An address already on the user is put in the field for editing.
    if (!m_user->email().isEmpty())
        m_emailTextField->setText(m_user->email());
    if (showTermsOfServiceInfoView()) {
        auto *terms = new TermsOfServiceButtonView(mainUIColor(), this, view());
        // Placed directly above the bottom bar, and kept there when the view's height changes.
        terms->setFrame(QRect(0, view()->height() - kBarHeight - terms->height(), view()->width(), terms->height()));
        terms->setAutoresizingMask(View::FlexibleTopMargin | View::FlexibleWidth);
    }
    KDStyleSheet::globalStyleSheet()->styleElementWithStyles(this, QStringLiteral("KDRegisterEmailViewController"));
    m_emailLabel->setText(KDLocalizedString(QStringLiteral("Email")));
    m_passwordLabel->setText(KDLocalizedString(QStringLiteral("Password")));
    m_repeatPasswordLabel->setText(KDLocalizedString(QStringLiteral("Repeat Password")));
}

void KDRegisterEmailViewController::showError(const QString &message)
{
    m_errorLabel->setText(message);
}

// Checks run in order and stop at the first failure, showing its message: matching passwords,
// length, address form, lookup, then existence. The password is stored on the user before the
// address is checked, while the address is stored only once everything passes.
bool KDRegisterEmailViewController::canGoNext()
{
    const QString password = m_passwordTextField->text();
    if (password != m_repeatPasswordTextField->text()) {
        showError(KDLocalizedString(QStringLiteral("Passwords don't match!")));
        return false;
    }
    if (password.length() < kMinimumPasswordLength) {
        showError(KDLocalizedString(QStringLiteral("Please enter a password with at least 6 characters!")));
        return false;
    }
    m_user->setPassword(password);
    const QString email = m_emailTextField->text();
    if (!KDHelper::isEmailValid(email)) {
        showError(KDLocalizedString(QStringLiteral("Please enter a valid email address!")));
        return false;
    }
    // Without an answer yet, the step waits; the lookup's reply calls sendNextStep.
    if (!m_checkedEmailAddress) {
        checkEmailAddress();
        return false;
    }
    if (m_emailExists) {
        showError(KDLocalizedString(QStringLiteral("A user with this email address already exists.")));
        return false;
    }
    m_user->setEmail(email);
    showError(QString());
    return true;
}

void KDRegisterEmailViewController::checkEmailAddress()
{
    auto *spinner = new ActivityIndicatorView(ActivityIndicatorView::Gray);
    m_emailTextField->setRightView(spinner);
    m_emailTextField->setRightViewMode(TextField::ViewModeAlways);
    spinner->startAnimating();
    // Each lookup gets the next number; if the field ends editing twice, the first reply carries 1
    // while m_lookup is already 2, and it is dropped.
    const int lookup = ++m_lookup;
    auto answered = bindToLifetime(this, [this, lookup](bool exists) {
        if (lookup != m_lookup)
            return; // the address was edited since: its own lookup answers for it
        m_checkedEmailAddress = true;
        m_emailExists = exists;
        sendNextStep();
        // Only the current lookup's answer removes the spinner, which the newer lookup also uses.
        m_emailTextField->setRightView(nullptr);
    });
    networkEngine().checkIfEmailExists(
        m_emailTextField->text(),
        [answered](const std::shared_ptr<KDNCheckUserCredentialsSuccessResponse> &response) mutable {
            answered(response && response->credentialExists());
        },
        [answered](const std::shared_ptr<KDNErrorResponse> &) mutable { answered(false); });
}

void KDRegisterEmailViewController::textFieldDidBeginEditing(TextField *textField)
{
    // The email field lowers the content and either password field raises it.
    if (textField == m_emailTextField)
        moveContentDown();
    else
        moveContentUp();
}

void KDRegisterEmailViewController::textFieldDidEndEditing(TextField *textField)
{
    if (textField != m_emailTextField)
        return;
    // Any end of editing, even with unchanged text, drops the old answer and looks the address up
    // again.
    m_checkedEmailAddress = false;
    m_emailExists = false;
    checkEmailAddress();
}

bool KDRegisterEmailViewController::textFieldShouldReturn(TextField *textField)
{
    const QString password = m_passwordTextField->text();
    const QString repeat = m_repeatPasswordTextField->text();
    if (textField == m_emailTextField) {
        showError(KDHelper::isEmailValid(m_emailTextField->text())
                      ? QString()
                      : KDLocalizedString(QStringLiteral("Please enter a valid email address!")));
        m_passwordTextField->becomeFirstResponder();
    } else if (textField == m_passwordTextField) {
        // A filled password with an empty repeat leaves the current message as it is.
        if (password.isEmpty() && !repeat.isEmpty())
            showError(KDLocalizedString(QStringLiteral("Please enter a password!")));
        else if (password.isEmpty() && repeat.isEmpty())
            showError(QString());
        else if (!password.isEmpty() && !repeat.isEmpty())
            showError(password != repeat ? KDLocalizedString(QStringLiteral("Passwords don't match!")) : QString());
        m_repeatPasswordTextField->becomeFirstResponder();
    } else if (textField == m_repeatPasswordTextField) {
        // On the last field an empty pair is also an error; after the message the form lowers and
        // tries the next step.
        if (password == repeat)
            showError(password.isEmpty() ? KDLocalizedString(QStringLiteral("Please enter a password!")) : QString());
        else
            showError(KDLocalizedString(QStringLiteral("Passwords don't match!")));
        moveContentDown();
        sendNextStep();
    }
    return true;
}

void KDRegisterEmailViewController::backgroundTouched()
{
    for (TextField *field : {m_emailTextField.data(), m_passwordTextField.data(), m_repeatPasswordTextField.data()})
        field->resignFirstResponder();
    moveContentDown();
}

bool KDRegisterEmailViewController::eventFilter(QObject *watched, QEvent *event)
{
    // The type first: the filter also sees the events of views being destroyed, when view() is no
    // longer a View.
    if (event->type() == QEvent::MouseButtonPress && (watched == view() || watched == m_contentView))
        backgroundTouched();
    // Every event still goes on to the base class's filter; none is consumed here.
    return KDRegisterViewController::eventFilter(watched, event);
}

void KDRegisterEmailViewController::moveContentUp()
{
    // Moving between the two password fields starts no second animation.
    if (m_contentViewIsUp)
        return;
    m_contentViewIsUp = true;
    // From where it rests, whatever an unfinished move left.
    const QRect frame(0, -kRaiseDistance, m_contentView->width(), m_contentView->height());
    Animator::animate(0.3, [this, frame] { m_contentView->setFrame(frame); });
}

void KDRegisterEmailViewController::moveContentDown()
{
    if (!m_contentViewIsUp)
        return;
    m_contentViewIsUp = false;
    const QRect frame(0, 0, m_contentView->width(), m_contentView->height());
    Animator::animate(0.3, [this, frame] { m_contentView->setFrame(frame); });
}
