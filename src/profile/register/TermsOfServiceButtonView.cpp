/*
 * Keeps a strip as wide as the screen and as tall as the terms picture, with a titled terms button
 * covering all of it and a small info button at its left edge. Both buttons lead to one handler,
 * which logs the event and, while the step that holds the view still exists, presents the terms
 * screen in a navigation controller. The view is that screen's delegate, so the screen's finish
 * report comes back here.
 */
#include "profile/register/TermsOfServiceButtonView.h"

#include "common/KDEventLog.h"
#include "common/KDLocalization.h"
#include "platform/DeviceProfile.h"
#include "platform/ui/Font.h"
#include "platform/ui/Image.h"
#include "profile/login/KDUINavigationController.h"
#include "profile/login/TermsOfServiceViewController.h"

#include <cmath>

const QString TermsOfServiceButtonView::kImageName = QStringLiteral("button_terms.png");
const QString TermsOfServiceButtonView::kInfoImageName = QStringLiteral("button_info_light.png");

TermsOfServiceButtonView::TermsOfServiceButtonView(const QColor &mainUIColor, ViewController *containerVC, QWidget *parent)
    : View(parent), m_mainUIColor(mainUIColor), m_containerVC(containerVC)
{
    const Image image = Image::named(kImageName);
    // The height is rounded up so that a fractional picture height is not clipped: a picture 37.5
    // points tall gives a 38-point frame.
    const QRect frame(0, 0, DeviceProfile::current().screenSizePoints.width(), int(std::ceil(image.size().height())));
    setFrame(frame);
    setBackgroundColor(Qt::transparent);

    m_termsButton = new Button(this, Button::Custom);
    m_termsButton->setObjectName(QStringLiteral("TermsOfServiceButtonView.termsButton"));
    // The terms button takes the whole frame. Its flexible width makes it follow the strip when
    // the parent resizes it.
    m_termsButton->setFrame(frame);
    m_termsButton->setBackgroundImage(image, Button::Normal);
    m_termsButton->setTitle(KDLocalizedString(QStringLiteral("By pressing register you agree to our terms of service.")), Button::Normal);
    m_termsButton->setFont(Font::systemFont(10));
    m_termsButton->setTitleColor(Qt::white, Button::Normal);
    m_termsButton->setAutoresizingMask(View::FlexibleWidth);
    // The text keeps clear of the info button at the left.
    m_termsButton->setContentEdgeInsets(QMargins(26, 0, 4, 0));

    const Image info = Image::named(kInfoImageName);
    m_infoButton = new Button(this, Button::Custom);
    m_infoButton->setObjectName(QStringLiteral("TermsOfServiceButtonView.infoButton"));
    m_infoButton->setImage(info, Button::Normal);
    // The info button sits at (3, 3) at its picture's own size, inside the 26-point left inset
    // kept free of the title.
    m_infoButton->setFrame(QRect(QPoint(3, 3), info.size().toSize()));

    m_termsButton->addAction([this] { openTerms(); });
    m_infoButton->addAction([this] { openTerms(); });
}

void TermsOfServiceButtonView::openTerms()
{
    KDEventLog::sharedLog().logEvent(QStringLiteral("Register.Terms.Opened"));
    // The event is logged before this check, so it is logged even when nothing opens. The QPointer
    // reads null once the holding step is deleted, and then nothing is presented.
    if (!m_containerVC)
        return;
    auto *terms = new TermsOfServiceViewController();
    terms->setShouldDisplayAcceptButton(false);
    terms->setDelegate(this);
    terms->setMainUIColor(m_mainUIColor);
    m_containerVC->presentViewController(new KDUINavigationController(terms), true);
}

// The accepted flag is ignored, because the accept button is hidden; the screen is only dismissed.
void TermsOfServiceButtonView::termsOfServiceViewControllerDidFinishWithAccept(TermsOfServiceViewController *controller, bool)
{
    controller->dismissViewControllerAnimated(true);
}
