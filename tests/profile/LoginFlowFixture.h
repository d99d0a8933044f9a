#pragma once
// The login flow in a window over the session module, against the test server (the maker's) and
// the social networks' stand-in, with a recording alert presenter, a scripted access prompter and
// instant animations. The HUD, the alerts and the module's notices are what the tests read.
#include "ProfileTestSupport.h"

#include "common/InternetReachabilityModule.h"
#include "common/ZTKActivityIndicator.h"
#include "platform/Settings.h"
#include "platform/ui/Animator.h"
#include "platform/ui/FakeAlertPresenter.h"
#include "platform/ui/Window.h"
#include "profile/login/KDLoginModuleViewController.h"
#include "profile/register/KDRegisterEmailViewController.h"
#include "profile/register/KDRegisterHeightViewController.h"
#include "profile/register/KDRegisterNameViewController.h"
#include "profile/register/KDRegisterUserCalcViewController.h"
#include "profile/register/KDRegisterUserInfoViewController.h"
#include "social/SocialTestSupport.h"
#include "social/login/KDSLogin.h"
#include "stylesheet/KDStyleSheet.h"

#include <QApplication>
#include <QLineEdit>
#include <QTest>

class LoginFlowTest : public AccountTest {
public:
    void SetUp() override
    {
        AccountTest::SetUp();
        s_hudError.clear();
        network.install();
        // The terms page of the product site comes from the stand-in as well.
        Settings::setShared(std::make_shared<Settings>(Settings::merged(
            Settings::shared().values(), {{QStringLiteral("web"), QVariantMap{{QStringLiteral("siteURL"), network.server().baseURL()}}}})));
        m_previousPrompter = SocialAccessPrompter::setShared(prompter);
        m_previousAlerts = AlertPresenter::setShared(alerts);
        KDSLogin::setDefaultOptions({{KDSLoginOptionFacebookAppIdKey, SocialNetworkServer::kAppId},
                                      {KDSLoginOptionFacebookPermissionsKey, QStringList{QStringLiteral("user_birthday"), QStringLiteral("email")}},
                                      {KDSLoginOptionFacebookAudienceKey, KDSLoginOptionFacebookAudienceOnlyMe}},
                                     KDSSocialCommunityTypeFacebook);
        m_previousSheet = KDStyleSheet::globalStyleSheet();
        KDStyleSheet::setGlobalStyleSheet(KDStyleSheet::styleSheetWithContentsOfFile(QStringLiteral("heartrate")));
        m_previousScale = Animator::shared().durationScale();
        Animator::shared().setDurationScale(0);
        InternetReachabilityModule::sharedInternetReachabilityModule().setIsInternetReachable(false);
        module = makeModule();
        module->addUserDelegate(notices);
        drainMainQueue();
    }

    void TearDown() override
    {
        window.reset();
        module.reset();
        settle();
        Animator::shared().setDurationScale(m_previousScale);
        KDStyleSheet::setGlobalStyleSheet(m_previousSheet);
        SocialAccessPrompter::setShared(m_previousPrompter);
        AlertPresenter::setShared(m_previousAlerts);
        AccountTest::TearDown();
    }

    // The session module's flow as the window's root, settled on its start screen.
    KDLoginModuleViewController *openFlow()
    {
        window = std::make_unique<Window>();
        flow = module->loginViewController();
        window->setRootViewController(flow);
        window->makeKeyAndVisible();
        settle();
        return flow;
    }

    // Runs queued calls and finishes moves (animations are instant).
    static void settle()
    {
        for (int i = 0; i < 3; ++i) {
            drainMainQueue();
            noteHudError();
            Animator::shared().update();
        }
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        drainMainQueue();
    }

    // Waits (the main queue turning) until the condition holds.
    static bool settleUntil(const std::function<bool()> &condition, int timeoutMs = 10000)
    {
        const bool met = waitUntil([&] {
            noteHudError();
            Animator::shared().update();
            return condition();
        }, timeoutMs);
        settle();
        return met;
    }

    // Types into a field as a person does (the field's delegate is asked).
    static void type(TextField *field, const QString &text)
    {
        field->becomeFirstResponder();
        field->lineEdit()->selectAll();
        QTest::keyClicks(field->lineEdit(), text);
    }

    // Keys as a person types them: to the widget with the keyboard focus, else to the window.
    QWidget *keyboardTarget() const { return QApplication::focusWidget() ? QApplication::focusWidget() : window.get(); }
    void typeKeys(const QString &text) const { QTest::keyClicks(keyboardTarget(), text); }
    void pressKey(Qt::Key key, Qt::KeyboardModifiers modifiers = {}) const { QTest::keyClick(keyboardTarget(), key, modifiers); }

    void tapNext()
    {
        flow->nextButton()->click();
        settle();
    }
    void tapBack()
    {
        flow->previousButton()->click();
        settle();
    }

    // Fills the shown registration step with good values and presses Next; answers whether the flow
    // moved on (the e-mail step moves once the server has answered its lookup).
    bool passStep()
    {
        const int index = flow->currentViewControllerIndex();
        KDRegisterViewController *step = flow->registerViewControllers().value(index);
        if (auto *email = qobject_cast<KDRegisterEmailViewController *>(step)) {
            if (email->emailTextField()->text().isEmpty())
                email->emailTextField()->setText(QStringLiteral("new@example.org"));
            email->passwordTextField()->setText(QStringLiteral("secret1"));
            email->repeatPasswordTextField()->setText(QStringLiteral("secret1"));
        } else if (auto *name = qobject_cast<KDRegisterNameViewController *>(step)) {
            name->firstNameTextField()->setText(QStringLiteral("Ann"));
            name->lastNameTextField()->setText(QStringLiteral("Lee"));
        } else if (auto *info = qobject_cast<KDRegisterUserInfoViewController *>(step)) {
            info->birthdayPicker()->setDate(QDateTime(QDate(1990, 5, 17), QTime(12, 0)));
        }
        tapNext();
        return settleUntil([&] { return flow->currentViewControllerIndex() != index; }, 10000);
    }

    // The HUD in a window, without making one when there is none.
    static ZTKActivityIndicator *shownHud()
    {
        for (QWidget *widget : QApplication::allWidgets()) {
            if (auto *hud = qobject_cast<ZTKActivityIndicator *>(widget); hud && hud->parentWidget())
                return hud;
        }
        return nullptr;
    }

    // The HUD's text while it is up, else "".
    static QString hudText()
    {
        ZTKActivityIndicator *hud = shownHud();
        if (!hud || hud->isHidePending() || hud->alpha() <= 0 || !hud->subMessageLabel())
            return QString();
        return hud->subMessageLabel()->text();
    }

    // The text of the last error the HUD showed (an error fades out by itself, at once here, as
    // animations are instant: it is noted whenever the main queue has turned).
    static QString hudError() { return s_hudError; }
    static void noteHudError()
    {
        ZTKActivityIndicator *hud = shownHud();
        if (hud && hud->centerMessageLabel() && hud->centerMessageLabel()->text() == ZTKActivityIndicator::kErrorMark
            && hud->subMessageLabel())
            s_hudError = hud->subMessageLabel()->text();
    }

    // "title / message" of every alert shown so far.
    QStringList alertTexts() const
    {
        QStringList texts;
        for (const Alert &alert : alerts->shownAlerts())
            texts << alert.title + QStringLiteral(" / ") + alert.message;
        return texts;
    }

    // A Facebook account on this machine that the network knows, with its "/me" profile.
    SocialAccount addFacebookAccount(const QString &token, const QVariantMap &profile)
    {
        network.addFacebookToken(token);
        network.setFacebookProfile(token, profile);
        return socialStore->addAccount(SocialAccountType::Facebook, QStringLiteral("Ann on Facebook"), {token, QString()});
    }

    SocialNetworkServer network;
    std::shared_ptr<ScriptedPrompter> prompter = std::make_shared<ScriptedPrompter>();
    std::shared_ptr<FakeAlertPresenter> alerts = std::make_shared<FakeAlertPresenter>();
    std::shared_ptr<SocialAccountStore> socialStore = SocialAccountStore::create();
    std::shared_ptr<RecordingUserDelegate> notices = std::make_shared<RecordingUserDelegate>();
    std::unique_ptr<KDMeModule> module;
    std::unique_ptr<Window> window;
    QPointer<KDLoginModuleViewController> flow;
    inline static QString s_hudError;

private:
    std::shared_ptr<SocialAccessPrompter> m_previousPrompter;
    std::shared_ptr<AlertPresenter> m_previousAlerts;
    std::shared_ptr<KDStyleSheet> m_previousSheet;
    double m_previousScale = 1;
};
