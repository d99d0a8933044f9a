/*
 * Builds the e-mail login screen in code and drives it through the callbacks of its two text
 * fields. loadView creates every view at a fixed frame, wires the buttons and installs the
 * background event filter. viewDidLoad then records each field's resting and raised frames,
 * applies colours and stylesheet styles and sets the localized texts, so it must follow loadView.
 * Editing a field raises the fields and fades the controls above them; returning from the password
 * field or pressing the background lowers them again. Validation writes to the single error line,
 * and only a valid return from the password field reaches the delegate's nextStep.
 */
#include "profile/login/KDLoginViewController.h"

#include "common/KDHelper.h"
#include "common/KDLocalization.h"
#include "platform/Format.h"
#include "platform/ui/Animator.h"
#include "platform/ui/Font.h"
#include "profile/views/AccountScreenView.h"
#include "stylesheet/KDStyleSheet.h"

#include <QEvent>
#include <QMouseEvent>

const QString KDLoginViewController::kFacebookButtonImageName = QStringLiteral("login_button_facebook.png");

namespace {
const QString kStyle = QStringLiteral("KDLoginViewController");
constexpr int kMinimumPasswordLength = 6;
constexpr int kFieldX = 40;
constexpr int kFieldWidth = 240;
constexpr int kLabelHeight = 20;
constexpr int kFieldHeight = 34;
constexpr int kReloginBandHeight = 64;
}

KDLoginViewController::KDLoginViewController(const KDDatabaseUser::Ptr &user, QObject *parent)
    : ViewController(parent), m_user(user)
{
    // This runs before loadView, so the labels are still null here. viewDidLoad styles the
    // controller again once they exist.
    KDStyleSheet::globalStyleSheet()->styleElementWithStyles(this, kStyle);
}

void KDLoginViewController::setTextColor(const QColor &color)
{
    m_textColor = color;
    // The labels are null until loadView. The colour stays in m_textColor, and viewDidLoad applies
    // it to them later.
    if (m_emailLabel)
        m_emailLabel->setTextColor(color);
    if (m_passwordLabel)
        m_passwordLabel->setTextColor(color);
}

void KDLoginViewController::loadView()
{
    // The layout: everything lies in the container, below the place of the relogin band.
    View *root = accountScreenView();
    // The container fills the root and resizes with it. A press on it counts as a background touch
    // through eventFilter.
    m_containerView = new View(root);
    m_containerView->setAutoresizingMask(View::FlexibleSize);
    m_containerView->setBackgroundColor(Qt::transparent);
    View *container = m_containerView;
    container->setFrame(root->bounds());

    m_facebookButton = new Button(container, Button::Custom);
    m_facebookButton->setFrame(QRect(kFieldX, 72, kFieldWidth, 44));
    m_borderLabel = new Label(QRect(20, 124, 280, kLabelHeight), container);
    m_emailLabel = new Label(QRect(kFieldX, 150, kFieldWidth, kLabelHeight), container);
    m_emailTextField = new TextField(QRect(kFieldX, 172, kFieldWidth, kFieldHeight), container);
    m_passwordLabel = new Label(QRect(kFieldX, 214, kFieldWidth, kLabelHeight), container);
    m_passwordTextField = new SecureTextField(QRect(kFieldX, 236, kFieldWidth, kFieldHeight), container);
    m_errorLabel = new Label(QRect(20, 276, 280, 34), container);
    m_forgotPasswordButton = new Button(container, Button::Custom);
    m_forgotPasswordButton->setFrame(QRect(60, 312, 200, 30));

    // The band is a child of root, not of the container, so it lies over the container's top 64
    // points. It stays hidden until showReloginInformation.
    m_reloginBackgroundView = new View(QRect(0, 0, 320, kReloginBandHeight), root);
    m_reloginBackgroundView->setAutoresizingMask(View::FlexibleWidth);
    m_reloginInfoLabel = new Label(QRect(10, 0, 300, kReloginBandHeight), m_reloginBackgroundView);
    m_reloginInfoLabel->setNumberOfLines(0);
    m_reloginInfoLabel->setTextAlignment(Qt::AlignHCenter);
    m_reloginInfoLabel->setAdjustsFontSizeToFitWidth(true);
    // Three lines fit the band (the default size needs four and runs out of it).
    m_reloginInfoLabel->setFont(Font::systemFont(13));
    m_reloginBackgroundView->setHidden(true);

    // Cap insets of 22 on the left and right keep the image's rounded ends unstretched while the
    // button is drawn 240 wide.
    m_facebookButton->setBackgroundImage(Image::named(kFacebookButtonImageName).resizableImageWithCapInsets(QMarginsF(22, 0, 22, 0)),
                                         Button::Normal);
    m_facebookButton->setFont(Font::boldSystemFont(15));
    m_facebookButton->setTitleColor(Qt::white, Button::Normal);
    m_borderLabel->setTextAlignment(Qt::AlignHCenter);
    m_borderLabel->setFont(Font::systemFont(12));
    for (TextField *field : {m_emailTextField.data(), m_passwordTextField.data()}) {
        field->setBorderStyle(TextField::BorderStyleRoundedRect);
        field->setFont(Font::systemFont(15));
        // With this controller as delegate of both fields, textFieldDidBeginEditing and
        // textFieldShouldReturn get called.
        field->setDelegate(this);
    }
    m_emailTextField->setKeyboardType(TextField::KeyboardTypeEmailAddress);
    m_emailTextField->setReturnKeyType(TextField::ReturnKeyNext);
    m_passwordTextField->setReturnKeyType(TextField::ReturnKeyGo);
    for (Label *label : {m_emailLabel.data(), m_passwordLabel.data()})
        label->setFont(Font::boldSystemFont(14));
    m_errorLabel->setNumberOfLines(2);
    m_errorLabel->setTextAlignment(Qt::AlignHCenter);
    m_errorLabel->setFont(Font::boldSystemFont(13));
    m_forgotPasswordButton->setFont(Font::systemFont(13));

    m_facebookButton->addAction([this] { loginWithFacebook(); });
    m_forgotPasswordButton->addAction([this] { forgotPasswordButtonPressed(); });
    // Both filters feed eventFilter, which turns a mouse press on root or the container into
    // backgroundTouched.
    root->installEventFilter(this);
    m_containerView->installEventFilter(this);
    setView(root);
}

void KDLoginViewController::viewDidLoad()
{
    view()->setBackgroundColor(Qt::transparent);
    // The error line starts empty and hidden. showErrorMessage later sets its text and visibility
    // together.
    m_errorLabel->setText(QString());
    m_errorLabel->setHidden(true);
    m_emailLabel->setTextColor(m_textColor);
    m_passwordLabel->setTextColor(m_textColor);
    m_forgotPasswordButton->setTitleColor(m_forgotPasswordTextColor, Button::Normal);
    m_forgotPasswordButton->setTitleShadowColor(m_forgotPasswordShadowColor, Button::Normal);
    m_forgotPasswordButton->setTitleShadowColor(m_forgotPasswordTextColor, Button::Highlighted);

    // The frames set in loadView are taken as the resting (down) frames, so this must run before
    // any field is raised. Each raised frame is 80 points higher: the e-mail field goes from y 172
    // to 92, over the Facebook button's 72–116, which is why that button fades.
    m_emailLabelFrameDown = m_emailLabel->frame();
    m_emailTextFieldFrameDown = m_emailTextField->frame();
    m_passwordLabelFrameDown = m_passwordLabel->frame();
    m_passwordTextFieldFrameDown = m_passwordTextField->frame();
    m_emailLabelFrameUp = m_emailLabelFrameDown.translated(0, -kMoveUpDistance);
    m_emailTextFieldFrameUp = m_emailTextFieldFrameDown.translated(0, -kMoveUpDistance);
    m_passwordLabelFrameUp = m_passwordLabelFrameDown.translated(0, -kMoveUpDistance);
    m_passwordTextFieldFrameUp = m_passwordTextFieldFrameDown.translated(0, -kMoveUpDistance);

    // A setIsRelogin(true) made before the view loaded takes effect here.
    if (m_isRelogin)
        showReloginInformation();
    const std::shared_ptr<KDStyleSheet> sheet = KDStyleSheet::globalStyleSheet();
    sheet->styleElementWithStyles(this, kStyle);
    sheet->styleElementWithStyles(m_borderLabel, kStyle + QStringLiteral(".borderLabel"));
    sheet->styleElementWithStyles(m_errorLabel, kStyle + QStringLiteral(".errorLabel"));
    setTexts();
}

void KDLoginViewController::setTexts()
{
    const QString email = KDLocalizedString(QStringLiteral("Email"));
    const QString password = KDLocalizedString(QStringLiteral("Password"));
    m_emailLabel->setText(email);
    m_emailTextField->setAccessibleName(email);
    m_passwordLabel->setText(password);
    m_passwordTextField->setAccessibleName(password);
    m_borderLabel->setText(Format::formatOr(QStringLiteral("________________  %@  ________________"),
                                            {KDLocalizedString(QStringLiteral("or")).toUpper()}, QString()));
    m_forgotPasswordButton->setTitle(KDLocalizedString(QStringLiteral("Forgot your password?")), Button::Normal);
    m_facebookButton->setTitle(KDLocalizedString(QStringLiteral("Login with Facebook")), Button::Normal);
    // Only a user marked as a Facebook user gets the Facebook message. A null user gets the
    // password/email one.
    const QString why = m_user && m_user->isFacebookUser()
        ? KDLocalizedString(QStringLiteral("Facebook authentication invalid. Please try to login again."))
        : KDLocalizedString(QStringLiteral("It seems that your password/email has changed. Please login again."));
    m_reloginInfoLabel->setText(Format::formatOr(QStringLiteral("%@\n%@"),
                                                 {why, KDLocalizedString(QStringLiteral("Or logout to use a different account"))},
                                                 QString()));
}

void KDLoginViewController::setIsRelogin(bool relogin)
{
    m_isRelogin = relogin;
    // When the view is not loaded yet, viewDidLoad shows the band instead. Passing false only
    // clears the flag and does not hide a band already shown.
    if (relogin && isViewLoaded())
        showReloginInformation();
}

void KDLoginViewController::showReloginInformation()
{
    m_reloginInfoLabel->setHidden(false);
    m_reloginBackgroundView->setHidden(false);
    m_reloginBackgroundView->raise();
    // An account with an e-mail fills in the field. An empty e-mail leaves whatever the field
    // holds.
    if (m_user && !m_user->email().isEmpty())
        m_emailTextField->setText(m_user->email());
    // The band starts above its place and slides down into it.
    const QRect place = m_reloginBackgroundView->frame();
    // Example: a band at (0, 0, 320, 64) is moved to y = -64, then animated back to y = 0 over 0.4
    // s with ease-out.
    m_reloginBackgroundView->setFrame(place.translated(0, -place.height()));
    Animator::animate(0.4, [this, place] { m_reloginBackgroundView->setFrame(place); }, {},
                      AnimationOptions{0, AnimationCurve::EaseOut});
}

bool KDLoginViewController::validateInput()
{
    // Both checks always run, and the password message is set last, so it replaces the e-mail one.
    // An invalid address with a 3-character password shows the password message and returns false.
    // A valid address with 6 characters hides the line and returns true.
    bool valid = KDHelper::isEmailValid(m_emailTextField->text());
    showErrorMessage(valid ? QString() : KDLocalizedString(QStringLiteral("Please enter a valid email address!")));
    // length() counts UTF-16 code units, so a character outside the Basic Multilingual Plane
    // counts as two.
    if (m_passwordTextField->text().length() < kMinimumPasswordLength) {
        showErrorMessage(KDLocalizedString(QStringLiteral("Password must be at least 6 letters!")));
        return false;
    }
    return valid;
}

void KDLoginViewController::showErrorMessage(const QString &message)
{
    m_errorLabel->setText(message);
    m_errorLabel->setHidden(message.isEmpty());
}

void KDLoginViewController::loginWithFacebook()
{
    // With no delegate set, the press has no effect.
    if (KDLoginViewControllerDelegate *delegate = m_delegate.get())
        delegate->loginWithFacebookButtonClicked();
}

void KDLoginViewController::forgotPasswordButtonPressed()
{
    if (KDLoginViewControllerDelegate *delegate = m_delegate.get())
        delegate->forgotPasswordButtonPressed(this);
}

void KDLoginViewController::textFieldDidBeginEditing(TextField *)
{
    moveLoginContentUp();
}

bool KDLoginViewController::textFieldShouldReturn(TextField *textField)
{
    if (textField == m_emailTextField) {
        // An invalid address is reported, but focus still moves on to the password field.
        if (!KDHelper::isEmailValid(m_emailTextField->text()))
            showErrorMessage(KDLocalizedString(QStringLiteral("Please enter a valid email address!")));
        m_passwordTextField->becomeFirstResponder();
    } else if (textField == m_passwordTextField) {
        // The fields come down before validation, whether or not the input turns out valid.
        moveLoginContentDown();
        if (validateInput()) {
            if (KDLoginViewControllerDelegate *delegate = m_delegate.get())
                delegate->nextStep(this);
        }
    }
    // Returns true for every field, including one that is neither of the two.
    return true;
}

void KDLoginViewController::backgroundTouched()
{
    // Both fields resign because either one may be the one being edited.
    m_emailTextField->resignFirstResponder();
    m_passwordTextField->resignFirstResponder();
    moveLoginContentDown();
}

bool KDLoginViewController::eventFilter(QObject *watched, QEvent *event)
{
    // The type first: the filter also sees the events of views being destroyed, when view() is no
    // longer a View.
    if (event->type() == QEvent::MouseButtonPress && (watched == view() || watched == m_containerView))
        backgroundTouched();
    return ViewController::eventFilter(watched, event);
}

void KDLoginViewController::moveLoginContentUp()
{
    // The flag changes at once, before the 0.3 s animation ends, so isContentUp reports the target
    // state.
    m_contentUp = true;
    Animator::animate(0.3, [this] {
        m_emailLabel->setFrame(m_emailLabelFrameUp);
        m_emailTextField->setFrame(m_emailTextFieldFrameUp);
        m_passwordLabel->setFrame(m_passwordLabelFrameUp);
        m_passwordTextField->setFrame(m_passwordTextFieldFrameUp);
        // Alpha 0 hides the Facebook button and the "or" line, which the raised e-mail field would
        // otherwise overlap.
        m_facebookButton->setAlpha(0);
        m_borderLabel->setAlpha(0);
    });
}

void KDLoginViewController::moveLoginContentDown()
{
    m_contentUp = false;
    Animator::animate(0.3, [this] {
        m_emailLabel->setFrame(m_emailLabelFrameDown);
        m_emailTextField->setFrame(m_emailTextFieldFrameDown);
        m_passwordLabel->setFrame(m_passwordLabelFrameDown);
        m_passwordTextField->setFrame(m_passwordTextFieldFrameDown);
        m_facebookButton->setAlpha(1);
        m_borderLabel->setAlpha(1);
    });
}
