// Pictures of every screen of the account flow at both phone sizes, for a person to look at
// (KD_SCREENSHOT_DIR), with the checks that nothing runs off the screen or under the bar.
#include "LoginFlowFixture.h"

#include "profile/login/KDForgotPasswordViewController.h"
#include "profile/login/TermsOfServiceViewController.h"
#include "profile/register/KDRegisterEmailViewController.h"
#include "profile/register/KDRegisterHeightViewController.h"
#include "profile/register/TermsOfServiceButtonView.h"
#include "support/Screenshots.h"

namespace {
// The lowest point of the visible widgets below `root`, in root coordinates.
int lowestVisibleEdge(QWidget *root, QString *which)
{
    int lowest = 0;
    for (QWidget *child : root->findChildren<QWidget *>()) {
        if (!child->isVisibleTo(root) || child->width() == 0)
            continue;
        const int edge = child->mapTo(root, QPoint(0, child->height())).y();
        if (edge > lowest) {
            lowest = edge;
            *which = QString::fromLatin1(child->metaObject()->className()) + QLatin1Char(' ') + child->objectName();
        }
    }
    return lowest;
}
}

// The terms banner is one button across the screen with the info button over its left end; the
// banner's title keeps clear of it (its content starts past the info button). The email step
// raises its whole form above the keyboard, so the form's top band moves above the screen.
const PictureAllowances kRegisterLayout =
    PictureAllowances()
        .overlap(QStringLiteral("TermsOfServiceButtonView.termsButton"), QStringLiteral("TermsOfServiceButtonView.infoButton"),
                 QStringLiteral("the info button lies over the banner's left end"))
        .outside(QStringLiteral("KDRegisterEmailViewController.contentView"), QStringLiteral("the form is raised above the keyboard"));

TEST_F(LoginFlowTest, PicturesOfEveryScreenAtBothSizes)
{
    struct Shot {
        const char *name;
        std::function<void()> reach; // from the start screen
    };
    const Shot shots[] = {
        {"account-start", [] {}},
        {"account-login", [&] { flow->startLoginProcess(); }},
        {"account-login-error", [&] {
             flow->startLoginProcess();
             settle();
             flow->loginViewController()->emailTextField()->setText(QStringLiteral("ann@example"));
             flow->loginViewController()->passwordTextField()->setText(QStringLiteral("secret1"));
             flow->loginViewController()->validateInput();
         }},
        {"account-forgot-password", [&] {
             flow->startLoginProcess();
             settle();
             flow->forgotPasswordButtonPressed(nullptr);
         }},
        {"account-terms-accept", [&] { flow->laterButtonWasClicked(); }},
        {"account-step1-email", [&] {
             flow->startEmailRegisterProcess();
             settle();
             auto *step = static_cast<KDRegisterEmailViewController *>(flow->registerViewControllers().first());
             step->emailTextField()->setText(QStringLiteral("ann@example.org"));
             step->passwordTextField()->setText(QStringLiteral("secret1"));
             step->repeatPasswordTextField()->setText(QStringLiteral("secret2"));
             step->canGoNext();
         }},
        {"account-step2-name", [&] {
             flow->startEmailRegisterProcess();
             settle();
             ASSERT_TRUE(passStep());
         }},
        {"account-step3-gender-birthday", [&] {
             flow->startEmailRegisterProcess();
             settle();
             for (int i = 0; i < 2; ++i)
                 ASSERT_TRUE(passStep());
         }},
        {"account-step4-weight", [&] {
             flow->startEmailRegisterProcess();
             settle();
             for (int i = 0; i < 3; ++i)
                 ASSERT_TRUE(passStep());
         }},
        {"account-step5-height", [&] {
             flow->startEmailRegisterProcess();
             settle();
             for (int i = 0; i < 4; ++i)
                 ASSERT_TRUE(passStep());
         }},
        {"account-terms-from-step", [&] {
             flow->startEmailRegisterProcess();
             settle();
             for (int i = 0; i < 4; ++i)
                 ASSERT_TRUE(passStep());
             auto *height = flow->registerViewControllers().last();
             height->view()->findChild<TermsOfServiceButtonView *>()->termsButton()->click();
         }},
    };
    for (const Shot &shot : shots) {
        SCOPED_TRACE(shot.name);
        screenshotsAtBothSizes(QString::fromLatin1(shot.name), [&](const QSize &screen) {
            openFlow();
            shot.reach();
            settle();
            // Nothing of the flow's own screens runs below the window.
            QString which;
            EXPECT_LE(lowestVisibleEdge(window->contentView(), &which), screen.height() - 20) << which.toStdString();
            Picture picture = checkedPicture(*window, kRegisterLayout);
            window.reset();
            settle();
            return picture;
        });
    }
}

TEST_F(LoginFlowTest, TheRaisedEmailStepStaysBelowTheStepHeader)
{
    screenshotsAtBothSizes(QStringLiteral("account-step1-email-raised"), [&](const QSize &) {
        openFlow();
        flow->startEmailRegisterProcess();
        settle();
        auto *step = static_cast<KDRegisterEmailViewController *>(flow->registerViewControllers().first());
        step->emailTextField()->setText(QStringLiteral("ann@example.org"));
        step->passwordTextField()->becomeFirstResponder();
        settle();
        EXPECT_TRUE(step->contentViewIsUp());
        // Every label and field of the raised form lies below the header band, none under it.
        const int headerBottom = flow->registerHeaderView()->frame().bottom();
        for (QWidget *control : std::initializer_list<QWidget *>{step->emailLabel(), step->emailTextField(), step->passwordLabel(),
                                                                  step->passwordTextField(), step->repeatPasswordLabel(),
                                                                  step->repeatPasswordTextField()}) {
            EXPECT_GT(control->mapTo(flow->view(), QPoint(0, 0)).y(), headerBottom) << control->metaObject()->className();
        }
        Picture picture = checkedPicture(*window, kRegisterLayout);
        window.reset();
        settle();
        return picture;
    });
}
