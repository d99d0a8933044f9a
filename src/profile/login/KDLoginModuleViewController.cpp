/*
 * Runs the sign-in and sign-up flow: by m_loginModuleType it starts on a start screen, a login
 * screen or a list of register steps, all pushed on a navigation stack that sits behind a header
 * band with a step progress view and a Back/Next bar. Next and Back route through nextStep and
 * previousStep, which keep m_currentViewControllerIndex, the stack and the progress view in step.
 * Steps, login, Facebook reads and registration all write into the one working m_user, and
 * m_requestUnderWay blocks a second send while a request is out. viewDidLoad builds the views and
 * queues showFlow; results go to m_loginDelegate.
 */
#include "profile/login/KDLoginModuleViewController.h"

#include "common/KDEventLog.h"
#include "common/KDLocalization.h"
#include "common/ZTKActivityIndicator.h"
#include "network/account/KDNCheckUserCredentialsSuccessResponse.h"
#include "network/account/KDNLoginSuccessResponse.h"
#include "network/account/KDNRegisterSuccessResponse.h"
#include "network/account/KDNetworkUserPersistentUser.h"
#include "network/engine/KDNErrorResponse.h"
#include "network/engine/KDNetworkEngine.h"
#include "platform/ConsoleLog.h"
#include "platform/Format.h"
#include "platform/LifetimeGuard.h"
#include "platform/MainQueue.h"
#include "platform/NotificationCenter.h"
#include "platform/ui/AlertPresenter.h"
#include "platform/ui/Animator.h"
#include "platform/ui/Application.h"
#include "platform/ui/Font.h"
#include "profile/login/KDForgotPasswordViewController.h"
#include "profile/login/KDLoginStartViewController.h"
#include "profile/login/KDLoginViewController.h"
#include "profile/login/KDUINavigationController.h"
#include "profile/login/TermsOfServiceViewController.h"
#include "profile/register/KDRegisterEmailViewController.h"
#include "profile/register/KDRegisterHeightViewController.h"
#include "profile/register/KDRegisterNameViewController.h"
#include "profile/register/KDRegisterUserCalcViewController.h"
#include "profile/register/KDRegisterUserInfoViewController.h"
#include "profile/views/AccountScreenView.h"
#include "profile/views/KDStepProgressView.h"
#include "social/login/KDSAccount.h"
#include "social/login/KDSLogin.h"
#include "social/post/KDSReply.h"
#include "social/request/SocialNetworkSettings.h"
#include "social/request/SocialRequest.h"
#include "stylesheet/KDStyleSheet.h"

#include <QDate>
#include <QLocale>
#include <QTimeZone>

namespace {
// The full sign-up order, five steps, so Next on index 4 registers. Used for e-mail sign-up when
// no custom list is set, and always for Facebook sign-up.
QList<KDRegisterStepFactory> registrationSteps()
{
    return {registerStep<KDRegisterEmailViewController>(), registerStep<KDRegisterNameViewController>(),
            registerStep<KDRegisterUserInfoViewController>(), registerStep<KDRegisterUserCalcViewController>(),
            registerStep<KDRegisterHeightViewController>()};
}

// The sign-up steps without the e-mail step; used to edit a profile, where Next on the last step
// reads Save and hands the user to the delegate instead of registering.
QList<KDRegisterStepFactory> userDataSteps()
{
    return {registerStep<KDRegisterNameViewController>(), registerStep<KDRegisterUserInfoViewController>(),
            registerStep<KDRegisterUserCalcViewController>(), registerStep<KDRegisterHeightViewController>()};
}

// Event parameter for the finished sign-up: "Facebook" only for a non-null user that is a Facebook
// user; a null user counts as "Normal".
QVariantMap registerTypeParameter(const KDDatabaseUser::Ptr &user)
{
    return {{QStringLiteral("RegisterType"), user && user->isFacebookUser() ? QStringLiteral("Facebook") : QStringLiteral("Normal")}};
}

QPointer<ZTKActivityIndicator> hud()
{
    return ZTKActivityIndicator::currentIndicator();
}
} // namespace

// m_user starts as the default transient user; every step, login and registration below reads and
// writes this one object.
KDLoginModuleViewController::KDLoginModuleViewController(QObject *parent)
    : ViewController(parent), m_user(KDDatabaseUser::defaultTransientUser())
{
}

KDLoginModuleViewController::~KDLoginModuleViewController() = default;

// The injected engine when one was set, else the default one; m_networkEngine itself is also
// handed to every step and to the forgot-password screen, so they all talk to the same server
// client.
KDNetworkEngine &KDLoginModuleViewController::engine() const
{
    return m_networkEngine ? *m_networkEngine : KDNetworkEngine::defaultEngine();
}

// ---- Set-up -------------------------------------------------------------------------------------

void KDLoginModuleViewController::loadView()
{
    // The flow's own parts: the Back/Next bar with its two buttons and items.
    // Made for the screen below the status bar; the window gives it that size.
    View *root = accountScreenView();
    // The root stays see-through; the background image added in viewDidLoad gives the flow its
    // look.
    root->setBackgroundColor(Qt::transparent);
    m_buttonBarView = new View(root);
    m_previousButton = new Button(m_buttonBarView, Button::Custom);
    m_nextButton = new Button(m_buttonBarView, Button::Custom);
    // Both bar buttons share font and title colors; a disabled title uses white at alpha 110 of
    // 255, so a disabled Next looks dimmed.
    for (Button *button : {m_previousButton.data(), m_nextButton.data()}) {
        button->setFont(Font::boldSystemFont(14));
        button->setTitleColor(Qt::white, Button::Normal);
        button->setTitleColor(QColor(255, 255, 255, 110), Button::Disabled);
    }
    // The bar items carry the actions and pass themselves as sender; in nextStep the sender is
    // then no register step, so the check against the shown step lets it through.
    m_prevBarButton = new BarButtonItem(QString(), BarButtonItem::Bordered, [this] { previousStep(m_prevBarButton); }, this);
    m_nextBarButton = new BarButtonItem(QString(), BarButtonItem::Bordered, [this] { nextStep(m_nextBarButton); }, this);
    // The buttons show their items.
    const auto mirror = [](BarButtonItem *item, Button *button) {
        connect(item, &BarButtonItem::changed, button, [item, button] {
            button->setTitle(item->title(), Button::Normal);
            button->setEnabled(item->isEnabled());
        });
        button->addAction([item] { item->trigger(); });
    };
    mirror(m_prevBarButton, m_previousButton);
    mirror(m_nextBarButton, m_nextButton);
    setView(root);
}

// Frames for the header band and bar, shown and hidden. The band sits at y -20, and its hidden
// frame lies a full band height higher, ending at -20. The bar shows at the bottom and hides just
// below it: with a height of 548 and a bar height of 44 it lies at y 504 shown and y 548 hidden.
void KDLoginModuleViewController::computeFrames()
{
    // The screen below the status bar: the header band's picture lies right at its top.
    const int width = view()->width();
    const int height = view()->height();
    m_registerHeaderViewFrameVisible = QRect(0, -20, width, kHeaderHeight);
    m_registerHeaderViewFrameHidden = QRect(0, -20 - kHeaderHeight, width, kHeaderHeight);
    m_buttonBarViewFrameVisible = QRect(0, height - kBarHeight, width, kBarHeight);
    m_buttonBarViewFrameHidden = QRect(0, height, width, kBarHeight);
}

void KDLoginModuleViewController::viewDidLoad()
{
    // Runs before any of the image and color fields below are read.
    KDStyleSheet::globalStyleSheet()->styleElementWithStyles(this, QStringLiteral("KDLoginModuleViewController"));
    const QSize screen = view()->size();
    computeFrames();

    ViewController *root = nullptr;
    // Index -1 means no register step is shown, so shownStep returns null until a step list
    // starts.
    if (m_loginModuleType == TypeStart) {
        m_currentViewControllerIndex = -1;
        // The start screen gets the images, colors and title image before its own view loads,
        // since its view is built from them.
        auto *start = new KDLoginStartViewController(m_user);
        start->setRegisterDelegate(this);
        // Everything the start screen's view is built from comes before the view loads.
        start->setButtonImages({m_bigButtonBackgroundImageNormal, m_bigButtonBackgroundImagePressed,
                                m_smallButtonBackgroundImageNormal, m_smallButtonBackgroundImagePressed, m_facebookIconImage,
                                m_emailIconImage, m_loginIconImage, m_laterIconImage});
        start->setTextColor(m_textColor);
        start->setButtonTextColor(m_buttonTextColor);
        start->titleImageView()->setImage(m_titleImage);
        m_startViewController = start;
        m_loginModuleStage = StageStart;
        root = start;
    } else if (m_loginModuleType >= TypeEditProfile && m_loginModuleType <= TypeCustom) {
        m_currentViewControllerIndex = 0;
        root = new ViewController();
        root->view()->setBackgroundColor(Qt::transparent);
    }
    // The stack's own navigation bar stays hidden; the flow's Back/Next bar takes its place.
    m_navController = new KDUINavigationController(root, this);
    m_navController->setNavigationBarHidden(true);
    m_navController->view()->setBackgroundColor(Qt::transparent);

    // Fills the view, resizes with it and sits behind every other subview.
    m_backgroundImageView = new ImageView(view());
    m_backgroundImageView->setImage(m_backgroundImage);
    m_backgroundImageView->setFrame(QRect(QPoint(0, 0), screen));
    m_backgroundImageView->setAutoresizingMask(View::FlexibleSize);
    view()->sendSubviewToBack(m_backgroundImageView);

    // Band and bar start in their hidden frames; the header bar picture at y 20 inside the band
    // lands at screen y 0 once the band slides to y -20.
    m_registerHeaderView = new View(m_registerHeaderViewFrameHidden, view());
    m_registerHeaderView->setBackgroundColor(Qt::transparent);
    auto *headerBar = new ImageView(m_registerHeaderView);
    headerBar->setImage(m_headerBarImage);
    headerBar->setFrame(QRect(0, 20, screen.width(), 21));
    m_buttonBarView->setFrame(m_buttonBarViewFrameHidden);
    m_buttonBarView->setHidden(true);
    // Keeps the bar above the background and header band.
    m_buttonBarView->raise();

    for (Button *button : {m_previousButton.data(), m_nextButton.data()}) {
        button->setBackgroundImage(m_buttonBarButtonBackgroundImageNormal, Button::Normal);
        button->setBackgroundImage(m_buttonBarButtonBackgroundImagePressed, Button::Highlighted);
        button->setBackgroundImage(m_buttonBarButtonBackgroundImagePressed, Button::Selected);
    }

    // showFlow waits for the main queue, so it runs after viewDidLoad has returned and the views
    // above exist.
    MainQueue::async(bindToLifetime(this, [this] { showFlow(); }));
    // When the app comes back to the foreground Next is enabled again, unless a request is still
    // out; the QPointer guard skips the call once this controller is gone.
    m_foregroundObserver = NotificationCenter::defaultCenter().addObserver(
        Application::WillEnterForegroundNotification, [guard = QPointer<QObject>(this), this](const Notification &) {
            if (guard && !m_requestUnderWay)
                setNextEnabled(true);
        });
    // Sets the first Back/Next titles.
    updateButtonBar();
}

void KDLoginModuleViewController::viewDidLayoutSubviews()
{
    // Frames follow the current size; band and bar take the frame their shown flag asks for,
    // without animation.
    computeFrames();
    const int width = view()->width();
    if (m_navController && m_navController->isViewLoaded())
        m_navController->view()->setFrame(view()->bounds());
    m_registerHeaderView->setFrame(m_headerShown ? m_registerHeaderViewFrameVisible : m_registerHeaderViewFrameHidden);
    m_buttonBarView->setFrame(m_barShown ? m_buttonBarViewFrameVisible : m_buttonBarViewFrameHidden);
    // Buttons are 110 by 32, centred in the bar's height; Next is right-aligned, so on a 320-wide
    // view it starts at x 200.
    constexpr int kButtonWidth = 110;
    constexpr int kButtonHeight = 32;
    const int y = (kBarHeight - kButtonHeight) / 2;
    m_previousButton->setFrame(QRect(10, y, kButtonWidth, kButtonHeight));
    m_nextButton->setFrame(QRect(width - 10 - kButtonWidth, y, kButtonWidth, kButtonHeight));
}

void KDLoginModuleViewController::showFlow()
{
    // Start presents the stack with the start screen; edit profile presents itself in
    // startUserDataProcess; relogin pushes the login screen and marks it as a relogin; custom
    // starts the custom list. The delegate hears of every type after the switch.
    switch (m_loginModuleType) {
    case TypeStart:
        KDEventLog::sharedLog().logEvent(QStringLiteral("Login.NormalLogin"));
        presentStack(false);
        break;
    case TypeEditProfile:
        startUserDataProcess();
        break;
    case TypeNone:
        break;
    case TypeRelogin:
        startLoginProcess();
        m_loginViewController->setIsRelogin(true);
        presentStack(false);
        break;
    case TypeCustom:
        startCustomProcess();
        presentStack(false);
        break;
    default:
        break;
    }
    if (m_loginDelegate)
        m_loginDelegate->loginModuleViewControllerDidShowWithLoginModuleType(this, m_loginModuleType);
}

// The argument is ignored, and the stack is added at most once while m_stackShown holds. Sending
// the stack back and then the background back leaves the order background, stack, header band,
// bar. The appearance calls are made only when this controller is visible.
void KDLoginModuleViewController::presentStack(bool)
{
    // The stack is shown inside the flow, between the background and the header band and bar.
    if (m_stackShown || !m_navController)
        return;
    m_stackShown = true;
    addChildViewController(m_navController);
    View *stack = m_navController->view();
    view()->addSubview(stack);
    stack->setFrame(view()->bounds());
    stack->setAutoresizingMask(View::FlexibleSize);
    view()->sendSubviewToBack(stack);
    view()->sendSubviewToBack(m_backgroundImageView);
    m_navController->didMoveToParentViewController(this);
    if (isVisible()) {
        m_navController->beginAppearanceTransition(true, false);
        m_navController->endAppearanceTransition();
    }
}

// The child controller stays attached; only its view is hidden and the flag cleared.
void KDLoginModuleViewController::hideNavigationController()
{
    if (!m_stackShown || !m_navController)
        return;
    m_stackShown = false;
    if (isVisible()) {
        m_navController->beginAppearanceTransition(false, false);
        m_navController->endAppearanceTransition();
    }
    m_navController->view()->setHidden(true);
}

// ---- Bar --------------------------------------------------------------------------------------

void KDLoginModuleViewController::updateButtonBar()
{
    // Relogin wins over everything, then the login stage, then the last step. With five steps,
    // index 4 gives Register, or Save when editing a profile. On the start screen index -1 and an
    // empty list also meet the last-step test, while the bar is still hidden.
    QString back = KDLocalizedString("Back");
    QString next = KDLocalizedString("Next");
    if (m_loginModuleType == TypeRelogin) {
        back = KDLocalizedString("Logout");
        next = KDLocalizedString("Login");
    } else if (m_loginModuleStage == StageLogin) {
        next = KDLocalizedString("Login");
    } else if (m_currentViewControllerIndex + 1 == m_registerViewControllers.size()) {
        next = m_loginModuleType == TypeEditProfile ? KDLocalizedString("Save") : KDLocalizedString("Register");
    }
    // formatOr pads Back with four spaces on its left and Next with four on its right, with the
    // bare word as its fallback.
    m_prevBarButton->setTitle(Format::formatOr(QStringLiteral("    %@"), {back}, back));
    m_nextBarButton->setTitle(Format::formatOr(QStringLiteral("%@    "), {next}, next));
}

void KDLoginModuleViewController::setNextEnabled(bool enabled)
{
    m_nextBarButton->setEnabled(enabled);
}

void KDLoginModuleViewController::showRegisterHeaderView(bool show)
{
    // The flag is set before the animation, so a layout pass while it runs already uses the new
    // frame.
    m_headerShown = show;
    const QRect target = show ? m_registerHeaderViewFrameVisible : m_registerHeaderViewFrameHidden;
    Animator::animate(kMoveDuration, [this, target] { m_registerHeaderView->setFrame(target); });
}

void KDLoginModuleViewController::showButtonBarView(bool show)
{
    m_barShown = show;
    // Unhidden before it slides in; hiding only slides it below the bottom edge and leaves it
    // unhidden.
    if (show)
        m_buttonBarView->setHidden(false);
    const QRect target = show ? m_buttonBarViewFrameVisible : m_buttonBarViewFrameHidden;
    Animator::animate(kMoveDuration, [this, target] { m_buttonBarView->setFrame(target); });
}

// ---- Step lists -------------------------------------------------------------------------------

QList<KDRegisterViewController *> KDLoginModuleViewController::registerViewControllers() const
{
    // A step that was already deleted shows up as a null entry.
    QList<KDRegisterViewController *> steps;
    for (const QPointer<KDRegisterViewController> &step : m_registerViewControllers)
        steps.append(step.data());
    return steps;
}

KDRegisterViewController *KDLoginModuleViewController::shownStep() const
{
    // Null when no step is shown, as with index -1 on the start screen or after the list was
    // dropped.
    if (m_currentViewControllerIndex < 0 || m_currentViewControllerIndex >= m_registerViewControllers.size())
        return nullptr;
    return m_registerViewControllers.at(m_currentViewControllerIndex);
}

void KDLoginModuleViewController::startupProcessWithSpecifiedViewControllers(const QList<KDRegisterStepFactory> &steps)
{
    // A second start replaces the earlier steps and progress view rather than adding to them.
    dropStepList();
    for (const KDRegisterStepFactory &make : steps) {
        // Each factory builds its step for the working user and the module type; parenting to this
        // keeps the step alive after it is popped, for Back and Next to push it again.
        KDRegisterViewController *step = make(m_user, m_loginModuleType);
        step->setParent(this); // kept while in the list, also when popped
        step->setTextColor(m_textColor);
        step->setRegisterDelegate(this);
        step->setMainUIColor(m_mainUIColor);
        step->setNetworkEngine(m_networkEngine);
        m_registerViewControllers.append(step);
    }
    // Only the last step shows the terms-of-service info.
    if (m_showTermsOfServiceAtLastStep && !m_registerViewControllers.isEmpty())
        m_registerViewControllers.last()->setShowTermsOfServiceInfoView(true);
    m_currentViewControllerIndex = 0;
    updateButtonBar();

    const int width = view()->width();
    // One progress mark per step, inset 20 on each side inside the header band.
    m_stepProgressView = new KDStepProgressView(QRect(20, 48, width - 40, 25), int(m_registerViewControllers.size()),
                                                m_stepProgressViewStepImageNormal, m_stepProgressViewStepImageHighlighted,
                                                m_registerHeaderView);
    m_stepProgressView->progressView()->setTintColor(m_stepProgressViewTint);
    m_stepProgressView->setStepLabelsActiveColor(m_stepLabelsActiveColor);
    m_stepProgressView->setStepLabelsInactiveColor(m_stepLabelsInactiveColor);
    m_stepProgressView->setActiveStepIndex(0);
    m_stepProgressView->setHidden(m_stepProgressViewHidden);
    m_stepProgressView->show();

    showRegisterHeaderView(true);
    showButtonBarView(true);
    // With an empty list nothing is pushed; index 0 then finds no step, and Next does nothing.
    if (!m_registerViewControllers.isEmpty())
        m_navController->pushViewController(m_registerViewControllers.first(), true);
}

// deleteLater rather than delete, since steps may still be on the stack or in a transition; steps
// already gone are skipped.
void KDLoginModuleViewController::dropStepList()
{
    for (const QPointer<KDRegisterViewController> &step : std::as_const(m_registerViewControllers)) {
        if (step)
            step->deleteLater();
    }
    m_registerViewControllers.clear();
    if (m_stepProgressView)
        m_stepProgressView->deleteLater();
    m_stepProgressView = nullptr;
}

void KDLoginModuleViewController::startEmailRegisterProcess()
{
    KDEventLog::sharedLog().logEvent(QStringLiteral("Register.Email"));
    // The account is made with an address and a password: a token of an earlier Facebook try in
    // this flow is not its credential (registered with it, it would end when the token does).
    m_user->setFacebookAccessToken(QString());
    setNextEnabled(true);
    m_loginModuleStage = StageEmailSignUp;
    // A custom step list, when set, replaces the default one for e-mail sign-up.
    startupProcessWithSpecifiedViewControllers(m_customRegisterViewControllers.isEmpty() ? registrationSteps()
                                                                                        : m_customRegisterViewControllers);
}

void KDLoginModuleViewController::showRegisterViewControllersAfterFacebookLogin()
{
    KDEventLog::sharedLog().logEvent(QStringLiteral("Register.Facebook"));
    m_loginModuleStage = StageFacebookSignUp;
    // Facebook sign-up always uses the default list, even when a custom one is set.
    startupProcessWithSpecifiedViewControllers(registrationSteps());
}

void KDLoginModuleViewController::startUserDataProcess()
{
    setNextEnabled(true);
    m_loginModuleStage = StageUserData;
    presentStack(false);
    // Presents the stack itself before pushing, since showFlow does not present it for this type.
    startupProcessWithSpecifiedViewControllers(userDataSteps());
}

void KDLoginModuleViewController::startCustomProcess()
{
    // Unlike the other starts, this one sets no stage and leaves Next's enabled state as it is.
    startupProcessWithSpecifiedViewControllers(m_customRegisterViewControllers);
}

void KDLoginModuleViewController::startLoginProcess()
{
    setNextEnabled(true);
    // In this stage Next logs in and reads Login, and Back returns to the start screen.
    m_loginModuleStage = StageLogin;
    auto *login = new KDLoginViewController(m_user);
    login->setDelegate(this);
    login->setTextColor(m_textColor);
    m_loginViewController = login;
    m_navController->pushViewController(login, true);
    updateButtonBar();
    showButtonBarView(true);
}

// ---- Next and Back ----------------------------------------------------------------------------

void KDLoginModuleViewController::nextStep(QObject *sender)
{
    // A login or registration is under way: nothing is sent twice.
    if (m_requestUnderWay)
        return;
    // The login stage only sends once the login screen's own checks pass.
    if (m_loginModuleStage == StageLogin) {
        if (m_loginViewController && m_loginViewController->validateInput())
            loginWithEmail();
        return;
    }
    KDRegisterViewController *step = shownStep();
    if (!step)
        return;
    // A step that is not on screen (a late answer of its own) does not move the flow.
    if (auto *sendingStep = qobject_cast<KDRegisterViewController *>(sender); sendingStep && sendingStep != step)
        return;
    // The shown step decides whether its input allows going on.
    if (!step->canGoNext())
        return;
    // On the last step editing a profile hands the user back, any other flow registers. Otherwise,
    // at index 3 of 5, step 4 is pushed, the progress moves to 4 and Next turns to Register.
    if (m_currentViewControllerIndex + 1 == m_registerViewControllers.size()) {
        if (m_loginModuleType == TypeEditProfile)
            didFinishWithUser(m_user);
        else
            requestRegister();
        return;
    }
    ++m_currentViewControllerIndex;
    m_navController->pushViewController(m_registerViewControllers.at(m_currentViewControllerIndex), true);
    m_stepProgressView->setActiveStepIndex(m_currentViewControllerIndex);
    updateButtonBar();
}

void KDLoginModuleViewController::previousStep(QObject *)
{
    // In a relogin Back reads Logout and asks the delegate to log the user out.
    if (m_loginModuleType == TypeRelogin) {
        if (m_loginDelegate)
            m_loginDelegate->loginModuleViewControllerLogoutUser(this);
        return;
    }
    if (m_loginModuleStage == StageLogin) {
        m_navController->popViewControllerAnimated(true);
        showButtonBarView(false);
        m_loginModuleStage = StageStart;
        return;
    }
    // Back on the first step of an edit or custom flow ends it with a null user.
    if (m_currentViewControllerIndex == 0 && (m_loginModuleType == TypeEditProfile || m_loginModuleType == TypeCustom)) {
        didFinishWithUser(nullptr);
        return;
    }
    // Nothing to go back from on the start screen.
    if (m_currentViewControllerIndex < 0)
        return;
    // Popped steps stay the flow's while they are in its list.
    m_navController->popViewControllerAnimated(true);
    // Read before the index drops: Back on the first sign-up step returns to the start screen.
    const bool leavesSignUp = m_currentViewControllerIndex == 0
        && (m_loginModuleStage == StageEmailSignUp || m_loginModuleStage == StageFacebookSignUp);
    --m_currentViewControllerIndex;
    if (m_stepProgressView)
        m_stepProgressView->setActiveStepIndex(m_currentViewControllerIndex);
    if (leavesSignUp) {
        // Leaving sign-up throws the step list away and hides band and bar; index ends at -1, as
        // on the start screen.
        dropStepList();
        showRegisterHeaderView(false);
        showButtonBarView(false);
        m_loginModuleStage = StageStart;
    }
    updateButtonBar();
}

void KDLoginModuleViewController::didFinishWithUser(const KDDatabaseUser::Ptr &user)
{
    // A null user ends the flow without an account, as with Cancel or Remind Later.
    if (m_loginDelegate)
        m_loginDelegate->loginModuleViewControllerDidFinishWithUser(this, user);
}

// ---- E-mail login -----------------------------------------------------------------------------

void KDLoginModuleViewController::loginWithEmail()
{
    // Set before the request so a second Next is ignored and the button shows disabled.
    m_requestUnderWay = true;
    setNextEnabled(false);
    hud()->displayActivity(KDLocalizedString("Logging in..."));
    m_user->setEmail(m_loginViewController->emailTextField()->text());
    m_user->setPassword(m_loginViewController->passwordTextField()->text());
    // The account is the one of this address and password: a token of an earlier Facebook try in
    // this flow is not its credential.
    m_user->setFacebookAccessToken(QString());
    engine().loginUser(
        KDNetworkUserPersistentUser::networkUserFromPersistentUser(*m_user),
        bindToLifetime(this, [this](const std::shared_ptr<KDNLoginSuccessResponse> &response) {
            // A null response gives global id 0. The delegate hears of the user here, but the flow
            // is not finished, and Next stays disabled.
            m_requestUnderWay = false;
            hud()->hide();
            m_user->setGlobalId(response ? response->globalUserId() : 0);
            if (m_loginDelegate)
                m_loginDelegate->userChangedTo(m_user);
        }),
        bindToLifetime(this, [this](const std::shared_ptr<KDNErrorResponse> &error) {
            m_requestUnderWay = false;
            hud()->hide();
            // Only status 402 gets the wrong e-mail or password text; any other failure shows the
            // title with an empty message.
            setNextEnabled(true);
            showLoginAlert(KDLocalizedString("Login failed"),
                           error && error->httpStatusCode() == 402 ? KDLocalizedString("Incorrect email or password.") : QString());
        }));
}

void KDLoginModuleViewController::showLoginAlert(const QString &title, const QString &message)
{
    AlertPresenter::present(Alert::alert(title, message, KDLocalizedString("OK")));
}

// A missing or false "success" entry counts as failure and re-enables Next with the error text.
void KDLoginModuleViewController::loginFinished(const QVariantMap &result)
{
    hud()->hide();
    if (result.value(QStringLiteral("success")).toBool()) {
        TermsOfServiceViewController::saveUserAcceptedTermsOfSerivce(true);
        didFinishWithUser(m_user);
        return;
    }
    setNextEnabled(true);
    if (m_loginViewController)
        m_loginViewController->showErrorMessage(KDLocalizedString("Incorrect email or password."));
}

// ---- Facebook ---------------------------------------------------------------------------------

void KDLoginModuleViewController::requestFacebookAccountAndCallBlock(AccountBlock block)
{
    // The account store answers on its own thread; the working user is written on the main queue.
    auto answer = bindToLifetime(this, [this, block](std::shared_ptr<KDSAccount> account) {
        // The token is stored on the working user before the block runs; the block gets null when
        // there is no Facebook login or it did not succeed.
        if (account)
            m_user->setFacebookAccessToken(account->oauthToken());
        block(account);
    });
    std::shared_ptr<KDSLogin> login = KDSLogin::loginToSocialCommunityWithType(KDSSocialCommunityTypeFacebook);
    // Without a login object the null answer still comes through the main queue, so callers see
    // the same order either way.
    if (!login) {
        MainQueue::async([answer]() mutable { answer(nullptr); });
        return;
    }
    login->loginWithCompletionHandler([answer](KDSCompletionStatus status, std::shared_ptr<KDSAccount> account,
                                               std::optional<KDNError>) mutable {
        std::shared_ptr<KDSAccount> granted = status == KDSCompletionStatusSucceeded ? account : nullptr;
        MainQueue::async([answer, granted]() mutable { answer(granted); });
    });
}

void KDLoginModuleViewController::showFacebookCheckAccountAlert()
{
    // The alert is shown only when a Facebook login object can be made.
    if (std::shared_ptr<KDSLogin> login = KDSLogin::loginToSocialCommunityWithType(KDSSocialCommunityTypeFacebook))
        AlertPresenter::present(login->alertViewWhenAuthenticationFailed());
}

void KDLoginModuleViewController::loginWithFacebookButtonClicked()
{
    loginWithFacebook();
}

void KDLoginModuleViewController::loginWithFacebook()
{
    hud()->displayActivity(KDLocalizedString("Logging in..."));
    // With a Facebook user the server login runs at once; otherwise the account is fetched first,
    // its token stored on m_user, and this method runs again.
    if (m_user->isFacebookUser()) {
        engine().loginUserWithFacebookAccessToken(
            KDNetworkUserPersistentUser::networkUserFromPersistentUser(*m_user),
            bindToLifetime(this, [this](const std::shared_ptr<KDNLoginSuccessResponse> &response) {
                hud()->hide();
                m_user->setGlobalId(response ? response->globalUserId() : 0);
                if (m_loginDelegate)
                    m_loginDelegate->userChangedTo(m_user);
            }),
            bindToLifetime(this, [](const std::shared_ptr<KDNErrorResponse> &) { hud()->displayError(KDLocalizedString("Login failed.")); }));
        return;
    }
    // A missing account just hides the activity indicator.
    requestFacebookAccountAndCallBlock([this](std::shared_ptr<KDSAccount> account) {
        if (!account) {
            hud()->hide();
            return;
        }
        // An account without a token would ask again and again: the person is sent to the account.
        if (account->oauthToken().isEmpty()) {
            hud()->hide();
            showFacebookCheckAccountAlert();
            return;
        }
        loginWithFacebook();
    });
}

void KDLoginModuleViewController::startFacebookRegisterProcess()
{
    facebookSignUp(false);
}

// renewed is false on the first try and true after one credential renewal; it stops a second
// renewal.
void KDLoginModuleViewController::facebookSignUp(bool renewed)
{
    setNextEnabled(true);
    hud()->displayActivity(KDLocalizedString("Connecting to Facebook"));
    requestFacebookAccountAndCallBlock([this, renewed](std::shared_ptr<KDSAccount> account) {
        if (!account) {
            hud()->hide();
            return;
        }
        if (account->oauthToken().isEmpty()) {
            KDEventLog::sharedLog().logEvent(QStringLiteral("Debug.Facebook.NoAuthToken"));
            hud()->hide();
            showFacebookCheckAccountAlert();
            return;
        }
        // Asks the Graph API for the person's own profile with the granted account.
        SocialRequest request(SocialAccountType::Facebook, SocialRequest::Method::GET,
                              SocialNetworkSettings::urlByAppendingPath(SocialNetworkSettings::graphBaseURL(), QStringLiteral("/me")));
        request.setAccount(account->account(), account->accountStore());
        auto answer = bindToLifetime(this, [this, account, renewed](const SocialRequest::Response &response) {
            if (response.error) {
                hud()->displayError(response.error->localizedDescription());
                return;
            }
            readFacebookProfile(account, renewed, response.data, response.statusCode);
        });
        // The reply arrives off the main thread and is moved to the main queue before the working
        // user is touched.
        request.performRequestWithHandler([answer](const SocialRequest::Response &response) mutable {
            MainQueue::async([answer, response]() mutable { answer(response); });
        });
    });
}

void KDLoginModuleViewController::readFacebookProfile(const std::shared_ptr<KDSAccount> &account, bool renewed,
                                                      const QByteArray &data, int)
{
    // Unparsable data gives an empty map, which fails the id check below.
    const std::optional<QVariant> json = KDSReply::parseJson(data);
    const QVariantMap reply = json ? json->toMap() : QVariantMap();
    // Error 190 with subcode 460, or one already renewed, sends the person to the account; other
    // 190 errors renew once and retry. First try refused, renew, second try refused again: renewed
    // is now true, so the alert is shown.
    if (KDSReply::graphErrorCode(reply) == 190) {
        const int subcode = reply.value(QStringLiteral("error")).toMap().value(QStringLiteral("error_subcode")).toInt();
        // The person must look at the account; a token still refused after one renewal as well.
        if (subcode == 460 || renewed) {
            hud()->hide();
            showFacebookCheckAccountAlert();
            return;
        }
        auto again = bindToLifetime(this, [this] { facebookSignUp(true); });
        // The renewal's outcome is not read; the retry itself shows whether it worked.
        KDSLogin::renewCredentialsOfAccount(account, [again](KDSCompletionStatus, std::shared_ptr<KDSAccount>,
                                                             std::optional<KDNError>) mutable {
            MainQueue::async([again]() mutable { again(); });
        });
        return;
    }
    const QString facebookId = reply.value(QStringLiteral("id")).toString();
    // An error entry or an empty id makes the reply unusable. The status code parameter is not
    // read.
    if (reply.contains(QStringLiteral("error")) || facebookId.isEmpty()) {
        ConsoleLog::log(QStringLiteral("Facebook sign-up: the profile reply is unusable (%1)").arg(KDSReply::shortDescription(0, data)));
        hud()->displayError(KDLocalizedString("Login failed."));
        return;
    }
    // Missing keys give empty strings; any gender other than "male" is stored as not male.
    m_user->setEmail(reply.value(QStringLiteral("email")).toString());
    m_user->setFirstname(reply.value(QStringLiteral("first_name")).toString());
    m_user->setLastname(reply.value(QStringLiteral("last_name")).toString());
    m_user->setGenderIsMale(reply.value(QStringLiteral("gender")).toString() == QLatin1String("male"));
    if (reply.contains(QStringLiteral("birthday"))) {
        // Parsed as month, day, four-digit year in the C locale, at midnight UTC; an unparsable
        // date clears the birthday.
        const QDate birthday = QLocale::c().toDate(reply.value(QStringLiteral("birthday")).toString(), QStringLiteral("MM/dd/yyyy"));
        m_user->setBirthday(birthday.isValid() ? QDateTime(birthday, QTime(0, 0), Qt::UTC) : QDateTime());
    }
    engine().checkIfFacebookUserIdExists(
        facebookId,
        bindToLifetime(this, [this](const std::shared_ptr<KDNCheckUserCredentialsSuccessResponse> &response) {
            // A known Facebook id logs in; an unknown one starts Facebook sign-up with the profile
            // already on the user.
            if (response && response->credentialExists()) {
                loginWithFacebook();
                return;
            }
            hud()->hide();
            showRegisterViewControllersAfterFacebookLogin();
        }),
        bindToLifetime(this, [](const std::shared_ptr<KDNErrorResponse> &) { hud()->displayError(KDLocalizedString("No Connection")); }));
}

// ---- Registration -----------------------------------------------------------------------------

void KDLoginModuleViewController::requestRegister()
{
    // Blocks a second Next until an answer comes.
    m_requestUnderWay = true;
    setNextEnabled(false);
    // Only e-mail sign-up clears the token; Facebook sign-up keeps it.
    if (m_loginModuleStage == StageEmailSignUp)
        m_user->setFacebookAccessToken(QString()); // a Facebook answer that came in meanwhile is not this account's
    KDEventLog::sharedLog().logEventWithParameters(QStringLiteral("Register.Step.Done"), registerTypeParameter(m_user));
    hud()->displayActivity(KDLocalizedString("Logging in..."));
    engine().registerUser(
        KDNetworkUserPersistentUser::networkUserFromPersistentUser(*m_user),
        bindToLifetime(this, [this](const std::shared_ptr<KDNRegisterSuccessResponse> &response) {
            m_requestUnderWay = false;
            hud()->hide();
            // A null response gives global id 0; terms count as accepted once registered.
            m_user->setGlobalId(response ? quint64(response->globalUserId()) : 0);
            TermsOfServiceViewController::saveUserAcceptedTermsOfSerivce(true);
            // The session module takes the first report and lets go of the flow before the second.
            if (m_loginDelegate)
                m_loginDelegate->userChangedTo(m_user);
            didFinishWithUser(m_user);
        }),
        bindToLifetime(this, [this](const std::shared_ptr<KDNErrorResponse> &error) {
            m_requestUnderWay = false;
            hud()->hide();
            QString message;
            // Status 460 means the address is taken: the flow goes back to the e-mail step, and
            // the alert says why.
            if (error && error->httpStatusCode() == 460) {
                message = KDLocalizedString("A user with this email address already exists.");
                switchToEmailViewController();
            }
            showLoginAlert(KDLocalizedString("Register User failed"), message);
            // Re-enabled after either failure, so the person can change the data and try again.
            setNextEnabled(true);
        }));
}

void KDLoginModuleViewController::switchToEmailViewController()
{
    // Back to the first step: the steps above it leave the stack in one move.
    if (m_currentViewControllerIndex > 0 && !m_registerViewControllers.isEmpty())
        m_navController->popToViewController(m_registerViewControllers.first(), true);
    // Index, titles and progress all point at the first step, also when it was already shown.
    m_currentViewControllerIndex = 0;
    updateButtonBar();
    if (m_stepProgressView)
        m_stepProgressView->setActiveStepIndex(0);
}

// ---- Remind later and forgotten password --------------------------------------------------------

void KDLoginModuleViewController::laterButtonWasClicked()
{
    KDEventLog::sharedLog().logEvent(QStringLiteral("Login.RemindMeLater"));
    // With terms already accepted the flow ends without a user; otherwise they are shown with an
    // Accept button first.
    if (TermsOfServiceViewController::acceptedTermsOfService()) {
        didFinishWithUser(nullptr);
        return;
    }
    auto *terms = new TermsOfServiceViewController();
    terms->setShouldDisplayAcceptButton(true);
    terms->setDelegate(this);
    terms->setMainUIColor(m_mainUIColor);
    presentViewController(new KDUINavigationController(terms), true);
}

void KDLoginModuleViewController::termsOfServiceViewControllerDidFinishWithAccept(TermsOfServiceViewController *controller, bool accepted)
{
    // The flow ends only on accept, after the terms screen has closed; declining just closes it.
    controller->dismissViewControllerAnimated(true, bindToLifetime(this, [this, accepted] {
        if (accepted)
            didFinishWithUser(nullptr);
    }));
}

void KDLoginModuleViewController::forgotPasswordButtonPressed(QObject *)
{
    // The forgot-password screen uses the same engine, in its own white navigation controller.
    auto *forgot = new KDForgotPasswordViewController();
    forgot->setNetworkEngine(m_networkEngine);
    auto *navigation = new KDUINavigationController(forgot);
    navigation->view()->setBackgroundColor(Qt::white);
    presentViewController(navigation, true);
}
