/*
 * Builds the screen for a user who is not logged in. viewDidLoad creates a title, a framed default
 * avatar, a wrapping description and a stretchable image button, then fills in their texts through
 * localizeUI. viewDidLayoutSubviews stacks the four views in one column centred in the view's
 * height. A tap on the button is passed to the delegate, but only when one is set.
 */
#include "profile/me/KDMNotLoggedInViewController.h"

#include "common/KDLocalization.h"
#include "platform/DeviceProfile.h"
#include "platform/ui/Font.h"
#include "profile/me/KDMeViewController.h"
#include "profile/me/LayerStyle.h"

const QString KDMNotLoggedInViewController::kStoryboardIdentifier = QStringLiteral("KDMNotLoggedInViewController");
const QString KDMNotLoggedInViewController::kButtonImageName = QStringLiteral("me_button_green.png");

void KDMNotLoggedInViewController::viewDidLoad()
{
    ViewController::viewDidLoad();
    View *root = view();
    root->setBackgroundColor(QColor::fromRgbF(0.812f, 0.824f, 0.839f));
    m_titleLabel = new Label(root);
    m_titleLabel->setFont(Font::named(QStringLiteral("ChaletComprime-CologneSixty"), 30));
    m_titleLabel->setTextColor(QColor::fromRgbF(0.907f, 0.391f, 0.201f));
    m_titleLabel->setShadowColor(Qt::white);
    m_titleLabel->setShadowOffset(QPointF(0, 1));
    m_titleLabel->setTextAlignment(Qt::AlignCenter);
    // Long translations shrink the font instead of being cut off.
    m_titleLabel->setAdjustsFontSizeToFitWidth(true);
    m_userImageView = new ImageView(Image::named(KDMeViewController::kDefaultUserImageName), root);
    m_userImageView->setBackgroundColor(QColor(0x2d, 0x6c, 0xb5));
    m_userImageView->setContentMode(ImageView::ScaleAspectFit);
    addBorderAbove(m_userImageView, Qt::white, 4);
    setLayerShadow(m_userImageView, 0.5, QPointF(0, 6), 4);
    m_descriptionTextView = new Label(root);
    m_descriptionTextView->setTextColor(QColor::fromRgbF(0.259f, 0.286f, 0.302f));
    m_descriptionTextView->setFont(Font::systemFont(15));
    // Zero lines lets the description wrap over as many lines as it needs.
    m_descriptionTextView->setNumberOfLines(0);
    m_descriptionTextView->setTextAlignment(Qt::AlignHCenter | Qt::AlignTop);
    m_loginOrSingupButton = new Button(root);
    // Cap insets of 25 keep the image's corners fixed while its middle stretches to the button's
    // size.
    m_loginOrSingupButton->setBackgroundImage(Image::named(kButtonImageName).resizableImageWithCapInsets(QMarginsF(25, 25, 25, 25)));
    m_loginOrSingupButton->setTitleColor(Qt::white);
    m_loginOrSingupButton->setFont(Font::named(QStringLiteral("ChaletComprime-CologneSixty"), 22));
    m_loginOrSingupButton->addAction([this] { loginOrSignupButtonPressed(); });
    localizeUI();
}

void KDMNotLoggedInViewController::viewDidLayoutSubviews()
{
    ViewController::viewDidLayoutSubviews();
    const QRect bounds = view()->bounds();
    // The column is centred in the screen's height, so the short phone keeps it whole.
    const int column = 40 + 12 + 100 + 16 + 66 + 16 + 50;
    // The column is 300 high, so a 480-high view gives a top of 90. Any view under 320 high clamps
    // to 10, so the title never touches the top edge.
    const int top = std::max(10, (bounds.height() - column) / 2);
    m_titleLabel->setFrame(QRect(20, top, bounds.width() - 40, 40));
    // Each offset adds up the heights and gaps above it: 40 + 12 = 52 for the avatar, 52 + 100 +
    // 16 = 168 for the text, and 168 + 66 + 16 = 250 for the button.
    m_userImageView->setFrame(QRect((bounds.width() - 100) / 2, top + 52, 100, 100));
    m_descriptionTextView->setFrame(QRect(30, top + 168, bounds.width() - 60, 66));
    m_loginOrSingupButton->setFrame(QRect(40, top + 250, bounds.width() - 80, 50));
}

void KDMNotLoggedInViewController::localizeUI()
{
    m_titleLabel->setText(KDLocalizedString(QStringLiteral("You are not logged in")));
    m_descriptionTextView->setText(KDLocalizedString(QStringLiteral("Login or signup to enjoy badges and records for your workouts.")));
    // The button title is upper-cased with the device locale, so the case rules follow the user's
    // language.
    m_loginOrSingupButton->setTitle(DeviceProfile::current().locale.toUpper(KDLocalizedString(QStringLiteral("Settings"))));
}

void KDMNotLoggedInViewController::loginOrSignupButtonPressed()
{
    if (KDMNotLoggedInViewControllerDelegate *delegate = m_delegate.get())
        delegate->notLoggedInViewControllerloginOrSingupButtonPressed(this);
}
