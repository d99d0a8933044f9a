/*
 * Builds the dark share bar: a localized caption, then three image buttons placed from the right
 * edge leftwards. Each button's press calls its member handler, which reaches the delegate only
 * while one is set. A button can be marked selected by its index, using the exported index
 * constants.
 */
#include "profile/detail/BadgeShareView.h"

#include "common/KDLocalization.h"
#include "platform/ui/Font.h"

// These values are positions in the button array of setSharedStateOnButtonWithIndex.
const int KDMBadgeShareViewIndexFacebookButton = 0;
const int KDMBadgeShareViewIndexTwitterButton = 1;
const int KDMBadgeShareViewIndexMailButton = 2;

namespace {
constexpr int kButtonSize = 40;
constexpr int kButtonGap = 8;
constexpr int kMargin = 14;
}

BadgeShareView::BadgeShareView(QWidget *parent)
    : View(parent)
{
    setBackgroundColor(QColor(0x42, 0x49, 0x4d));
    m_shareITLabel = new Label(this);
    m_shareITLabel->setText(KDLocalization::sharedLocalization().localizedStringWithKey(QStringLiteral("SHARE IT"), QString()));
    m_shareITLabel->setTextColor(Qt::white);
    m_shareITLabel->setFont(Font::named(QStringLiteral("ChaletComprime-CologneSixty"), 22));
    m_facebookButton = makeButton(QStringLiteral("share_facebook"), &BadgeShareView::shareFacebookButtonClicked);
    m_twitterButton = makeButton(QStringLiteral("share_twitter"), &BadgeShareView::shareTwitterButtonClicked);
    m_mailButton = makeButton(QStringLiteral("share_mail"), &BadgeShareView::shareMailButtonClicked);
}

Button *BadgeShareView::makeButton(const QString &imageName, void (BadgeShareView::*action)())
{
    auto *button = new Button(this);
    button->setImage(Image::named(imageName), Button::Normal);
    // This image shows once the button is marked shared.
    button->setImage(Image::named(imageName + QStringLiteral("_selected")), Button::Selected);
    // The member pointer lets the three buttons share this one builder.
    button->addAction([this, action] { (this->*action)(); });
    return button;
}

void BadgeShareView::layoutSubviews()
{
    View::layoutSubviews();
    // For a bar of width 320 and height 60 the buttons sit at y 10: mail at x 266, Twitter at 218
    // and Facebook at 170.
    const int y = (height() - kButtonSize) / 2;
    int x = width() - kMargin - kButtonSize;
    for (Button *button : {m_mailButton.data(), m_twitterButton.data(), m_facebookButton.data()}) {
        button->setFrame(QRect(x, y, kButtonSize, kButtonSize));
        x -= kButtonSize + kButtonGap;
    }
    // In that example x ends at 122, so the caption runs from 14 to 162, one gap short of
    // Facebook. On a narrow bar max keeps the width non-negative.
    m_shareITLabel->setFrame(QRect(kMargin, 0, std::max(0, x + kButtonSize - kMargin), height()));
}

void BadgeShareView::shareFacebookButtonClicked()
{
    // A press with no delegate set does nothing.
    if (BadgeShareViewDelegate *delegate = m_delegate.get())
        delegate->badgeShareViewDidFacebookButtonClicked(this);
}

void BadgeShareView::shareTwitterButtonClicked()
{
    if (BadgeShareViewDelegate *delegate = m_delegate.get())
        delegate->badgeShareViewDidTwitterButtonClicked(this);
}

void BadgeShareView::shareMailButtonClicked()
{
    if (BadgeShareViewDelegate *delegate = m_delegate.get())
        delegate->badgeShareViewDidMailButtonClicked(this);
}

void BadgeShareView::setSharedStateOnButtonWithIndex(int index)
{
    Button *buttons[] = {m_facebookButton, m_twitterButton, m_mailButton};
    // Indexes outside 0 to 2 are ignored, and nothing here clears a selection.
    if (index >= 0 && index < 3)
        buttons[index]->setSelected(true);
}
