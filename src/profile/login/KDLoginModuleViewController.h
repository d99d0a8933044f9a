#pragma once
// The whole account flow: the start screen with its four choices, e-mail login, login and sign-up
// through the machine's Facebook account, the e-mail registration steps, "Remind Me Later" with
// the terms of service, and the forgot-password screen. The flow fills a working user (a user in a
// never-saving context) step by step, talks to the server client to log in, register and check
// whether an account exists, and reports the outcome to its login delegate (the session module):
// `userChangedTo` after a login or registration, `loginModuleViewControllerDidFinishWithUser` at the
// end of a registration, a saved profile and a remind-later (null), or the logout of the relogin
// form. The flow never dismisses itself; its owner replaces it.
//
// Modes (`loginModuleType`): 0 start screen (the application's), 1 edit profile (name, gender and
// birthday, weight, height), 2 none, 3 relogin (the login screen only), 4 the owner's own steps.
// Stages (`loginModuleStage`): 0 start, 1 e-mail sign-up, 2 Facebook sign-up, 3 login, 4 user data.
//
// The screen is a stack of its own (navigation bar hidden) over the background picture, with the
// header band (header picture and numbered step header) sliding in from the top and the Back/Next
// bar from the bottom while steps are shown. Frames are those of the screen below the status bar.
// Next is refused while a login or registration is under way.
//
// Main thread only. The flow owns its stack, screens and working user; the login delegate is not
// owned. Server replies and social answers that come after the flow is gone are dropped; social
// answers, which come on other threads, touch the working user and the screens on the main queue.
#include "database/KDDatabaseUser.h"
#include "platform/ui/BarButtonItem.h"
#include "platform/ui/Button.h"
#include "platform/ui/Image.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/ViewController.h"
#include "platform/ui/WeakDelegate.h"
#include "profile/login/KDLoginModuleViewControllerDelegate.h"
#include "profile/login/KDLoginStartViewController.h"
#include "profile/login/KDLoginViewController.h"
#include "profile/login/KDUINavigationController.h"
#include "profile/login/KDLoginStartViewControllerDelegate.h"
#include "profile/login/KDLoginViewControllerDelegate.h"
#include "profile/login/TermsOfServiceViewControllerDelegate.h"
#include "profile/register/KDRegisterViewController.h"
#include "profile/register/KDRegisterViewControllerDelegate.h"
#include "profile/views/KDStepProgressView.h"

#include <QColor>
#include <QList>
#include <QPointer>
#include <QVariantMap>

#include <functional>
#include <memory>
#include <optional>

class KDNetworkEngine;
class KDSAccount;
class ObserverToken;

class KDLoginModuleViewController : public ViewController,
                                    public KDLoginStartViewControllerDelegate,
                                    public KDLoginViewControllerDelegate,
                                    public KDRegisterViewControllerDelegate,
                                    public TermsOfServiceViewControllerDelegate {
    Q_OBJECT
    // Appearance, set by the style element "KDLoginModuleViewController".
    Q_PROPERTY(Image headerBarImage MEMBER m_headerBarImage)
    Q_PROPERTY(Image titleImage MEMBER m_titleImage)
    Q_PROPERTY(Image backgroundImage MEMBER m_backgroundImage)
    Q_PROPERTY(Image bigButtonBackgroundImageNormal MEMBER m_bigButtonBackgroundImageNormal)
    Q_PROPERTY(Image bigButtonBackgroundImagePressed MEMBER m_bigButtonBackgroundImagePressed)
    Q_PROPERTY(Image smallButtonBackgroundImageNormal MEMBER m_smallButtonBackgroundImageNormal)
    Q_PROPERTY(Image smallButtonBackgroundImagePressed MEMBER m_smallButtonBackgroundImagePressed)
    Q_PROPERTY(Image facebookIconImage MEMBER m_facebookIconImage)
    Q_PROPERTY(Image emailIconImage MEMBER m_emailIconImage)
    Q_PROPERTY(Image loginIconImage MEMBER m_loginIconImage)
    Q_PROPERTY(Image laterIconImage MEMBER m_laterIconImage)
    Q_PROPERTY(QColor buttonTextColor MEMBER m_buttonTextColor)
    Q_PROPERTY(Image buttonBarButtonBackgroundImageNormal MEMBER m_buttonBarButtonBackgroundImageNormal)
    Q_PROPERTY(Image buttonBarButtonBackgroundImagePressed MEMBER m_buttonBarButtonBackgroundImagePressed)
    Q_PROPERTY(Image stepProgressViewStepImageNormal MEMBER m_stepProgressViewStepImageNormal)
    Q_PROPERTY(Image stepProgressViewStepImageHighlighted MEMBER m_stepProgressViewStepImageHighlighted)
    Q_PROPERTY(QColor stepProgressViewTint MEMBER m_stepProgressViewTint)
    Q_PROPERTY(QColor stepLabelsActiveColor MEMBER m_stepLabelsActiveColor)
    Q_PROPERTY(QColor stepLabelsInactiveColor MEMBER m_stepLabelsInactiveColor)
    Q_PROPERTY(QColor textColor MEMBER m_textColor)
    Q_PROPERTY(QColor mainUIColor MEMBER m_mainUIColor)
    Q_PROPERTY(View *buttonBarView READ buttonBarView)
    Q_PROPERTY(Button *previousButton READ previousButton)
    Q_PROPERTY(Button *nextButton READ nextButton)

public:
    enum LoginModuleType { TypeStart = 0, TypeEditProfile = 1, TypeNone = 2, TypeRelogin = 3, TypeCustom = 4 };
    enum LoginModuleStage { StageStart = 0, StageEmailSignUp = 1, StageFacebookSignUp = 2, StageLogin = 3, StageUserData = 4 };

    static constexpr int kHeaderHeight = 73;
    static constexpr int kBarHeight = 44;
    static constexpr double kMoveDuration = 0.4;

    // Type 0, terms at the last step, a new default working user in a never-saving context.
    explicit KDLoginModuleViewController(QObject *parent = nullptr);
    ~KDLoginModuleViewController() override;

    // ---- Set by the owner before the flow is shown ----
    // The server client (the shared one unless set).
    std::shared_ptr<KDNetworkEngine> networkEngine() const { return m_networkEngine; }
    void setNetworkEngine(std::shared_ptr<KDNetworkEngine> engine) { m_networkEngine = std::move(engine); }
    KDLoginModuleViewControllerDelegate *loginDelegate() const { return m_loginDelegate.get(); }
    void setLoginDelegate(KDLoginModuleViewControllerDelegate *delegate) { m_loginDelegate.set(delegate); }
    // Empty: the default steps.
    QList<KDRegisterStepFactory> customRegisterViewControllers() const { return m_customRegisterViewControllers; }
    void setCustomRegisterViewControllers(const QList<KDRegisterStepFactory> &steps) { m_customRegisterViewControllers = steps; }
    int loginModuleType() const { return m_loginModuleType; }
    void setLoginModuleType(int type) { m_loginModuleType = type; }
    KDDatabaseUser::Ptr user() const { return m_user; }
    void setUser(const KDDatabaseUser::Ptr &user) { m_user = user; }
    bool stepProgressViewHidden() const { return m_stepProgressViewHidden; }
    void setStepProgressViewHidden(bool hidden) { m_stepProgressViewHidden = hidden; }
    bool showTermsOfServiceAtLastStep() const { return m_showTermsOfServiceAtLastStep; }
    void setShowTermsOfServiceAtLastStep(bool show) { m_showTermsOfServiceAtLastStep = show; }
    ViewController *presentedOnViewController() const { return m_presentedOnViewController; }
    void setPresentedOnViewController(ViewController *controller) { m_presentedOnViewController = controller; }

    // Takes the flow's stack off the screen (the owner's choice; no animation).
    void hideNavigationController();

    // ---- Start screen ----
    void startFacebookRegisterProcess() override;
    void startEmailRegisterProcess() override;
    void startLoginProcess() override;
    void laterButtonWasClicked() override;
    // ---- Login screen ----
    void loginWithFacebookButtonClicked() override;
    void forgotPasswordButtonPressed(QObject *sender) override;
    // ---- Steps and bar ----
    void nextStep(QObject *sender) override;
    void previousStep(QObject *sender) override;
    int requestLoginModuleType() override { return m_loginModuleType; }
    // ---- Terms screen of the remind-later choice ----
    void termsOfServiceViewControllerDidFinishWithAccept(TermsOfServiceViewController *controller, bool accepted) override;

    // A login's outcome as a dictionary ({"success": YES}); ends the flow or shows the refusal.
    void loginFinished(const QVariantMap &result);

    // ---- State and views (what the person sees) ----
    int loginModuleStage() const { return m_loginModuleStage; }
    int currentViewControllerIndex() const { return m_currentViewControllerIndex; }
    QList<KDRegisterViewController *> registerViewControllers() const;
    KDUINavigationController *navController() const { return m_navController; }
    KDLoginStartViewController *startViewController() const { return m_startViewController; }
    KDLoginViewController *loginViewController() const { return m_loginViewController; }
    View *registerHeaderView() const { return m_registerHeaderView; }
    KDStepProgressView *stepProgressView() const { return m_stepProgressView; }
    View *buttonBarView() const { return m_buttonBarView; }
    Button *previousButton() const { return m_previousButton; }
    Button *nextButton() const { return m_nextButton; }
    BarButtonItem *prevBarButton() const { return m_prevBarButton; }
    BarButtonItem *nextBarButton() const { return m_nextBarButton; }
    bool isRequestUnderWay() const { return m_requestUnderWay; }
    QRect registerHeaderViewFrameVisible() const { return m_registerHeaderViewFrameVisible; }
    QRect registerHeaderViewFrameHidden() const { return m_registerHeaderViewFrameHidden; }
    QRect buttonBarViewFrameVisible() const { return m_buttonBarViewFrameVisible; }
    QRect buttonBarViewFrameHidden() const { return m_buttonBarViewFrameHidden; }

protected:
    void loadView() override;
    void viewDidLoad() override;
    void viewDidLayoutSubviews() override;

private:
    using AccountBlock = std::function<void(std::shared_ptr<KDSAccount> account)>;

    void computeFrames();
    void showFlow();
    void presentStack(bool animated);
    void updateButtonBar();
    void setNextEnabled(bool enabled);
    void startupProcessWithSpecifiedViewControllers(const QList<KDRegisterStepFactory> &steps);
    KDNetworkEngine &engine() const;
    void startUserDataProcess();
    void showRegisterViewControllersAfterFacebookLogin();
    void startCustomProcess();
    void dropStepList();
    void showRegisterHeaderView(bool show);
    void showButtonBarView(bool show);
    void didFinishWithUser(const KDDatabaseUser::Ptr &user);
    void loginWithEmail();
    void loginWithFacebook();
    void requestFacebookAccountAndCallBlock(AccountBlock block);
    void facebookSignUp(bool renewed);
    void readFacebookProfile(const std::shared_ptr<KDSAccount> &account, bool renewed, const QByteArray &data, int status);
    void showFacebookCheckAccountAlert();
    void requestRegister();
    void switchToEmailViewController();
    void showLoginAlert(const QString &title, const QString &message);
    KDRegisterViewController *shownStep() const;

    // Views
    QPointer<KDUINavigationController> m_navController;
    QPointer<KDLoginStartViewController> m_startViewController;
    QPointer<KDLoginViewController> m_loginViewController;
    QList<QPointer<KDRegisterViewController>> m_registerViewControllers;
    int m_currentViewControllerIndex = -1;
    int m_loginModuleStage = StageStart;
    QPointer<View> m_registerHeaderView;
    QPointer<KDStepProgressView> m_stepProgressView;
    QPointer<View> m_buttonBarView;
    QPointer<Button> m_previousButton;
    QPointer<Button> m_nextButton;
    QPointer<BarButtonItem> m_prevBarButton;
    QPointer<BarButtonItem> m_nextBarButton;
    QPointer<ImageView> m_backgroundImageView;
    QRect m_registerHeaderViewFrameHidden;
    QRect m_registerHeaderViewFrameVisible;
    QRect m_buttonBarViewFrameHidden;
    QRect m_buttonBarViewFrameVisible;
    bool m_headerShown = false;
    bool m_barShown = false;
    bool m_stackShown = false;
    bool m_requestUnderWay = false;

    // Appearance
    Image m_headerBarImage;
    Image m_titleImage;
    Image m_backgroundImage;
    Image m_bigButtonBackgroundImageNormal;
    Image m_bigButtonBackgroundImagePressed;
    Image m_smallButtonBackgroundImageNormal;
    Image m_smallButtonBackgroundImagePressed;
    Image m_facebookIconImage;
    Image m_emailIconImage;
    Image m_loginIconImage;
    Image m_laterIconImage;
    QColor m_buttonTextColor;
    Image m_buttonBarButtonBackgroundImageNormal;
    Image m_buttonBarButtonBackgroundImagePressed;
    Image m_stepProgressViewStepImageNormal;
    Image m_stepProgressViewStepImageHighlighted;
    QColor m_stepProgressViewTint;
    QColor m_stepLabelsActiveColor;
    QColor m_stepLabelsInactiveColor;
    QColor m_textColor;
    QColor m_mainUIColor;

    // Set by the owner
    QList<KDRegisterStepFactory> m_customRegisterViewControllers;
    int m_loginModuleType = TypeStart;
    WeakDelegate<KDLoginModuleViewControllerDelegate> m_loginDelegate;
    KDDatabaseUser::Ptr m_user;
    std::shared_ptr<KDNetworkEngine> m_networkEngine;
    QPointer<ViewController> m_presentedOnViewController;
    bool m_stepProgressViewHidden = false;
    bool m_showTermsOfServiceAtLastStep = true;

    std::unique_ptr<ObserverToken> m_foregroundObserver;
};
