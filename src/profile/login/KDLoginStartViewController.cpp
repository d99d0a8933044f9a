/*
 * Builds the start screen and forwards its four choices to the register delegate. loadView creates
 * empty views: the title picture, three full-width places for the large buttons, two separator
 * lines, the remind-later button and its spinner. viewDidLoad fills each place with a large button
 * made from the images already handed over, sets texts and colours, then applies the style sheet.
 * viewDidLayoutSubviews stacks everything up from the bottom edge. The button images must be set
 * before the view loads, since they are read only then.
 */
#include "profile/login/KDLoginStartViewController.h"

#include "common/KDLocalization.h"
#include "platform/LifetimeGuard.h"
#include "platform/MainQueue.h"
#include "platform/ui/Font.h"
#include "profile/login/TermsOfServiceViewController.h"
#include "profile/views/AccountScreenView.h"
#include "stylesheet/KDStyleSheet.h"

namespace {
// Layout sizes: the remind-later button is centred horizontally and sits kBottomMargin above the
// bottom edge, with the large buttons kGapAboveLaterButton above it.
constexpr int kLaterButtonWidth = 200;
constexpr int kLaterButtonHeight = 36;
constexpr int kBottomMargin = 24;
constexpr int kGapAboveLaterButton = 16;
}

KDLoginStartViewController::KDLoginStartViewController(const KDDatabaseUser::Ptr &user, QObject *parent)
    : ViewController(parent), m_user(user)
{
}

void KDLoginStartViewController::loadView()
{
    // The screen's layout: the title picture, three places for the large buttons with a line
    // between them, the remind-later button and its spinner.
    View *root = accountScreenView();
    // The places take the root's width at load time; viewDidLayoutSubviews later resets every
    // frame with the current width.
    const int width = root->width();
    m_titleImageView = new ImageView(root);
    m_titleImageView->setContentMode(ImageView::Center);
    m_registerFacebookButton = new View(QRect(0, 0, width, kLargeButtonHeight), root);
    m_registerEmailButton = new View(QRect(0, 0, width, kLargeButtonHeight), root);
    m_loginButton = new View(QRect(0, 0, width, kLargeButtonHeight), root);
    m_separator1 = new View(root);
    m_separator2 = new View(root);
    // Both lines are half-transparent white; whether they show is decided by the stored flag
    // applied in viewDidLoad.
    for (View *line : {m_separator1.data(), m_separator2.data()})
        line->setBackgroundColor(QColor(255, 255, 255, 120));
    m_ltButton = new Button(root, Button::Custom);
    m_activityIndicator = new ActivityIndicatorView(ActivityIndicatorView::Gray, root);
    setView(root);
}

void KDLoginStartViewController::viewDidLoad()
{
    // No colour was handed over (an invalid QColor), so black is used.
    if (!m_textColor.isValid())
        m_textColor = Qt::black;
    view()->setBackgroundColor(Qt::transparent);

    m_fbButton = makeLargeButton(m_registerFacebookButton, m_images.facebookIconImage,
                                 &KDLoginStartViewController::registerFacebookButtonClicked);
    m_emailButton = makeLargeButton(m_registerEmailButton, m_images.emailIconImage,
                                    &KDLoginStartViewController::registerEmailButtonClicked);
    m_lgButton = makeLargeButton(m_loginButton, m_images.loginIconImage, &KDLoginStartViewController::loginButtonButtonClicked);
    // The faces carry white text; the other two take the flow's button text colour when it gave
    // one (dark grey would not read on the face that the Facebook button's white text needs).
    m_fbButton->setTextColor(Qt::white);
    // Example: with no button text colour given, the email and login buttons get dark grey text.
    const QColor otherText = m_buttonTextColor.isValid() ? m_buttonTextColor : QColor(Qt::darkGray);
    m_emailButton->setTextColor(otherText);
    m_lgButton->setTextColor(otherText);
    // Re-applies the stored flag now that the separators exist; a call before load could only
    // store it.
    setHideLinesBetweenBigButtons(m_hideLinesBetweenBigButtons);

    m_fbButton->titleLabel()->setText(KDLocalizedString(QStringLiteral("Sign up with Facebook")));
    m_emailButton->titleLabel()->setText(KDLocalizedString(QStringLiteral("Sign up with Email")));
    m_lgButton->titleLabel()->setText(KDLocalizedString(QStringLiteral("I have an Account")));
    const QString later = KDLocalizedString(QStringLiteral("Remind Me Later"));
    m_ltButton->setTitle(later, Button::Normal);
    m_ltButton->setTitle(later, Button::Highlighted);
    m_ltButton->setBackgroundImage(m_images.smallButtonBackgroundImageNormal, Button::Normal);
    m_ltButton->setBackgroundImage(m_images.smallButtonBackgroundImagePressed, Button::Highlighted);
    m_ltButton->setImage(m_images.laterIconImage, Button::Normal);
    m_ltButton->addAction([this] { laterButtonClicked(); });

    // The style runs after the defaults above, so what it sets replaces them, but colours already
    // copied onto the large buttons are not read again.
    const std::shared_ptr<KDStyleSheet> sheet = KDStyleSheet::globalStyleSheet();
    sheet->styleElementWithStyles(this, QStringLiteral("KDLoginStartViewController"));
    sheet->styleElementWithStyles(m_ltButton, QStringLiteral("KDLoginStartViewController.ltButton"));
}

KDLargeButton *KDLoginStartViewController::makeLargeButton(View *place, const Image &icon,
                                                           void (KDLoginStartViewController::*action)())
{
    // Each button fills its place; the lambda calls the given member through the
    // pointer-to-member, so one helper serves all three choices.
    auto *button = new KDLargeButton(place->bounds(), m_images.bigButtonBackgroundImageNormal,
                                     m_images.bigButtonBackgroundImagePressed, icon, false, [this, action] { (this->*action)(); });
    button->setTextFont(Font::boldSystemFont(15));
    place->setBackgroundColor(Qt::transparent);
    place->addSubview(button);
    return button;
}

void KDLoginStartViewController::viewDidLayoutSubviews()
{
    const QRect bounds = view()->bounds();
    const int width = bounds.width();
    // Example for a 480-high view: laterY = 480 - 24 - 36 = 420.
    const int laterY = bounds.height() - kBottomMargin - kLaterButtonHeight;
    m_ltButton->setFrame(QRect((width - kLaterButtonWidth) / 2, laterY, kLaterButtonWidth, kLaterButtonHeight));
    const QSize spinner = m_activityIndicator->sizeThatFits(QSize());
    // The spinner sits just right of the remind-later button, centred on its height.
    m_activityIndicator->setFrame(QRect(m_ltButton->frame().right() + 8, laterY + (kLaterButtonHeight - spinner.height()) / 2,
                                        spinner.width(), spinner.height()));
    // Continuing the example: 420 - 16 - 3 * 68 = 200. The places then start at 200, 268 and 336.
    const int buttonsTop = laterY - kGapAboveLaterButton - 3 * kLargeButtonHeight;
    int y = buttonsTop;
    for (View *place : {m_registerFacebookButton.data(), m_registerEmailButton.data(), m_loginButton.data()}) {
        place->setFrame(QRect(0, y, width, kLargeButtonHeight));
        y += kLargeButtonHeight;
    }
    const QRect face = KDLargeButton::kFaceFrame;
    // The lines fall on the borders between places, at 268 and 336 in the example, and span only
    // the button face's width.
    m_separator1->setFrame(QRect(face.x(), buttonsTop + kLargeButtonHeight, face.width(), 1));
    m_separator2->setFrame(QRect(face.x(), buttonsTop + 2 * kLargeButtonHeight, face.width(), 1));
    // The title picture in the middle of the space above the buttons.
    const QSize title = m_titleImageView->image().size().toSize();
    // The title is centred in the space above the buttons. In the example, a 60-high picture gets
    // y = (200 - 60) / 2 = 70; std::max keeps y at 0 when the picture is taller than that space.
    m_titleImageView->setFrame(QRect((width - title.width()) / 2, std::max(0, (buttonsTop - title.height()) / 2),
                                     title.width(), title.height()));
}

ImageView *KDLoginStartViewController::titleImageView()
{
    // Loads the view first, so a caller can set the picture before the screen is shown; layout
    // reads the picture's size.
    loadViewIfNeeded();
    return m_titleImageView;
}

void KDLoginStartViewController::setHideLinesBetweenBigButtons(bool hide)
{
    m_hideLinesBetweenBigButtons = hide;
    // The separators are null until loadView, so a call before then only stores the flag.
    if (m_separator1)
        m_separator1->setHidden(hide);
    if (m_separator2)
        m_separator2->setHidden(hide);
}

void KDLoginStartViewController::registerFacebookButtonClicked()
{
    // The delegate is held weakly; if it is gone, the tap does nothing.
    if (KDLoginStartViewControllerDelegate *delegate = m_registerDelegate.get())
        delegate->startFacebookRegisterProcess();
}

void KDLoginStartViewController::registerEmailButtonClicked()
{
    if (KDLoginStartViewControllerDelegate *delegate = m_registerDelegate.get())
        delegate->startEmailRegisterProcess();
}

void KDLoginStartViewController::loginButtonButtonClicked()
{
    if (KDLoginStartViewControllerDelegate *delegate = m_registerDelegate.get())
        delegate->startLoginProcess();
}

void KDLoginStartViewController::laterButtonClicked()
{
    // The flow hears of it on a later turn, after this tap has been handled.
    MainQueue::async(bindToLifetime(this, [this] {
        if (KDLoginStartViewControllerDelegate *delegate = m_registerDelegate.get())
            delegate->laterButtonWasClicked();
    }));
    // The spinner starts in this turn, before the delegate hears of the tap.
    if (TermsOfServiceViewController::acceptedTermsOfService())
        m_activityIndicator->startAnimating();
}
