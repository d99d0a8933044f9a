/*
 * Base for the registration steps: holds the working user and login module type, supplies each
 * step's view, logs step events tagged with the register type and forwards Next to the flow's
 * delegate. Its helpers build labels, text fields and error labels at a given y, spanning the
 * view's width with shared margins and fonts. Subclasses call its `viewDidLoad` before building
 * labels, since that sets the text colour `makeLabel` uses.
 */
#include "profile/register/KDRegisterViewController.h"

#include "common/KDEventLog.h"
#include "network/engine/KDNetworkEngine.h"
#include "profile/views/AccountScreenView.h"
#include "platform/ui/Font.h"

namespace {
constexpr int kMargin = 30;
constexpr int kLabelHeight = 20;
constexpr int kFieldHeight = 34;
}

KDRegisterViewController::KDRegisterViewController(const KDDatabaseUser::Ptr &user, int loginModuleType, QObject *parent)
    : ViewController(parent), m_user(user), m_loginModuleType(loginModuleType)
{
}

KDNetworkEngine &KDRegisterViewController::networkEngine() const
{
    // An engine set on the controller wins; otherwise the default engine is used.
    return m_networkEngine ? *m_networkEngine : KDNetworkEngine::defaultEngine();
}

QString KDRegisterViewController::registerType() const
{
    // A missing user counts as "Normal".
    return m_user && m_user->isFacebookUser() ? QStringLiteral("Facebook") : QStringLiteral("Normal");
}

void KDRegisterViewController::loadView()
{
    setView(accountScreenView());
}

void KDRegisterViewController::viewDidLoad()
{
    // The text colour falls back to black only when none was set; labels take the colour when they
    // are created.
    if (!m_textColor.isValid())
        m_textColor = Qt::black;
    view()->setBackgroundColor(Qt::transparent);
}

void KDRegisterViewController::logStepEvent(const QString &eventName) const
{
    KDEventLog::sharedLog().logEventWithParameters(eventName, {{QStringLiteral("RegisterType"), registerType()}});
}

void KDRegisterViewController::sendNextStep()
{
    // Without a delegate, Next does nothing.
    if (KDRegisterViewControllerDelegate *delegate = registerDelegate())
        delegate->nextStep(this);
}

Label *KDRegisterViewController::makeLabel(int y)
{
    // The label spans the view's width less a 30-point margin on each side and is 20 points high.
    auto *label = new Label(QRect(kMargin, y, view()->width() - 2 * kMargin, kLabelHeight), view());
    label->setAutoresizingMask(View::FlexibleWidth);
    label->setFont(Font::boldSystemFont(14));
    label->setTextColor(m_textColor);
    return label;
}

TextField *KDRegisterViewController::makeTextField(int y, bool secure)
{
    // `secure` selects a `SecureTextField`.
    TextField *field = secure ? new SecureTextField(view()) : new TextField(view());
    field->setFrame(QRect(kMargin, y, view()->width() - 2 * kMargin, kFieldHeight));
    field->setAutoresizingMask(View::FlexibleWidth);
    field->setBorderStyle(TextField::BorderStyleRoundedRect);
    field->setFont(Font::systemFont(15));
    return field;
}

Label *KDRegisterViewController::makeErrorLabel(int y)
{
    // Error labels use a narrower 20-point margin and two lines in 36 points, and get no text
    // colour here.
    auto *label = new Label(QRect(20, y, view()->width() - 40, 36), view());
    label->setAutoresizingMask(View::FlexibleWidth);
    label->setNumberOfLines(2);
    label->setTextAlignment(Qt::AlignHCenter);
    label->setFont(Font::boldSystemFont(13));
    return label;
}
