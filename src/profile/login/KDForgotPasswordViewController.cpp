/*
 * Runs the forgotten-password screen: a header, an explanation, an email field and a reset button
 * laid out in the shared account screen view, plus a cancel button. The reset button is enabled
 * only while the typed text is a valid email, checked on every edit. Reset shows the activity HUD
 * and sends the request through the engine. The HUD is hidden on either answer, and then an alert
 * is shown if the screen still exists.
 */
#include "profile/login/KDForgotPasswordViewController.h"

#include "common/KDHelper.h"
#include "common/KDLocalization.h"
#include "common/ZTKActivityIndicator.h"
#include "network/engine/KDNErrorResponse.h"
#include "network/engine/KDNSuccessResponse.h"
#include "network/engine/KDNetworkEngine.h"
#include "platform/Format.h"
#include "platform/LifetimeGuard.h"
#include "platform/ui/AlertPresenter.h"
#include "platform/ui/Font.h"
#include "platform/ui/NavigationItem.h"
#include "profile/views/AccountScreenView.h"
#include "stylesheet/KDStyleSheet.h"

namespace {
// The alert button of this screen is not translated.
const QString kOk = QStringLiteral("Ok");
// Left and right inset for every control; the content width is the view width minus twice this.
constexpr int kMargin = 20;
}

KDForgotPasswordViewController::KDForgotPasswordViewController(QObject *parent)
    : ViewController(parent)
{
}

void KDForgotPasswordViewController::loadView()
{
    View *root = accountScreenView();
    m_headerLabel = new Label(root);
    m_headerLabel->setFont(Font::boldSystemFont(20));
    m_descriptionLabel = new Label(root);
    m_descriptionLabel->setNumberOfLines(0);
    m_descriptionLabel->setFont(Font::systemFont(14));
    m_emailTextField = new TextField(root);
    m_emailTextField->setBorderStyle(TextField::BorderStyleRoundedRect);
    m_emailTextField->setFont(Font::systemFont(16));
    m_emailTextField->setKeyboardType(TextField::KeyboardTypeEmailAddress);
    m_emailTextField->setReturnKeyType(TextField::ReturnKeyDone);
    m_emailTextField->setDelegate(this);
    m_resetPasswordButton = new Button(root, Button::RoundedRect);
    m_resetPasswordButton->addAction([this] { resetPasswordButtonPressed(); });
    // The cancel item is made here but put into the navigation bar only in viewDidLoad.
    m_cancelButton = new BarButtonItem(BarButtonItem::SystemCancel, [this] { cancelButtonPressed(); });
    setView(root);
}

void KDForgotPasswordViewController::viewDidLoad()
{
    view()->setBackgroundColor(Qt::transparent);
    // Sets the initial button state from whatever the field already holds, since the edit callback
    // only runs on changes.
    m_resetPasswordButton->setEnabled(KDHelper::isEmailValid(m_emailTextField->text()));
    navigationItem()->setLeftBarButtonItem(m_cancelButton);
    m_headerLabel->setText(KDLocalizedString(QStringLiteral("Forgot password")));
    m_descriptionLabel->setText(KDLocalizedString(QStringLiteral("Enter the email address associated with your Kordavent account.")));
    m_resetPasswordButton->setTitle(KDLocalizedString(QStringLiteral("Reset Password")), Button::Normal);
    const std::shared_ptr<KDStyleSheet> sheet = KDStyleSheet::globalStyleSheet();
    sheet->styleElementWithStyles(this, QStringLiteral("KDForgotPasswordViewController"));
    sheet->styleElementWithStyles(m_resetPasswordButton, QStringLiteral("KDForgotPasswordViewController.resetPasswordButton"));
}

void KDForgotPasswordViewController::viewDidLayoutSubviews()
{
    // Example: a 375-wide view gives width 335. A 34-high description puts the field at y 110 and
    // the button at y 162.
    const int width = view()->width() - 2 * kMargin;
    m_headerLabel->setFrame(QRect(kMargin, 24, width, 28));
    // The description wraps to any number of lines, so its height is measured for the current
    // width with at most 200 points offered.
    const int descriptionHeight = m_descriptionLabel->sizeThatFits(QSize(width, 200)).height();
    m_descriptionLabel->setFrame(QRect(kMargin, 60, width, descriptionHeight));
    const int fieldY = 60 + descriptionHeight + 16;
    m_emailTextField->setFrame(QRect(kMargin, fieldY, width, 36));
    m_resetPasswordButton->setFrame(QRect(kMargin, fieldY + 52, width, 44));
}

void KDForgotPasswordViewController::viewDidAppear(bool)
{
    m_emailTextField->becomeFirstResponder();
}

bool KDForgotPasswordViewController::textFieldShouldChangeCharactersInRange(TextField *textField, const TextRange &range,
                                                                            const QString &replacement)
{
    // The field has not applied the edit yet, so the proposed text is built here to judge
    // validity.
    const QString edited = textField->text().replace(range.location, range.length, replacement);
    m_resetPasswordButton->setEnabled(KDHelper::isEmailValid(edited));
    return true;
}

bool KDForgotPasswordViewController::textFieldShouldReturn(TextField *textField)
{
    textField->resignFirstResponder();
    // Return always closes the keyboard, but sends the request only for a valid email.
    if (KDHelper::isEmailValid(textField->text()))
        resetPassword(textField->text());
    return true;
}

void KDForgotPasswordViewController::resetPasswordButtonPressed()
{
    m_emailTextField->resignFirstResponder();
    // No check here, because the button is enabled only while the text is a valid email.
    resetPassword(m_emailTextField->text());
}

void KDForgotPasswordViewController::resetPassword(const QString &email)
{
    ZTKActivityIndicator::currentIndicator()->displayActivity(KDLocalizedString(QStringLiteral("Resetting Password ...")));
    // An engine set on the screen is used first, and the shared engine otherwise.
    KDNetworkEngine &engine = m_networkEngine ? *m_networkEngine : KDNetworkEngine::defaultEngine();
    // The HUD goes in any case; the alert only while the screen is still there.
    auto tell = bindToLifetime(this, [](const QString &message) { AlertPresenter::present(Alert::alert(QString(), message, kOk)); });
    engine.resetPasswordOfUserWithEmail(
        email,
        [tell](const std::shared_ptr<KDNSuccessResponse> &) mutable {
            ZTKActivityIndicator::currentIndicator()->hide();
            tell(KDLocalizedString(QStringLiteral("You will receive an email with instructions on how to reset your password shortly.")));
        },
        [tell](const std::shared_ptr<KDNErrorResponse> &error) mutable {
            ZTKActivityIndicator::currentIndicator()->hide();
            // A missing error object reads as status 0.
            const int status = error ? error->httpStatusCode() : 0;
            // A 402 gets the email-not-found message. Any other status, 0 included, gets the
            // general message with the status in parentheses.
            tell(status == 402 ? KDLocalizedString(QStringLiteral("The entered email was not found. Please enter your email again."))
                               : Format::formatOr(QStringLiteral("%@ (%d)"),
                                                  {KDLocalizedString(QStringLiteral("An error occurred while resetting your password.")), status},
                                                  QString()));
        });
}

void KDForgotPasswordViewController::cancelButtonPressed()
{
    // Only the screen is dismissed; a request already sent still runs and hides the HUD.
    dismissViewControllerAnimated(true);
}
