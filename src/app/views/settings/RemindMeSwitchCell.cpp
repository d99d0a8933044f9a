/*
 * Builds the reminder row: a bold title in the content view, a hidden image view whose frame marks
 * where the card's rim goes, and the switch. layoutSubviews fits the title between the left margin
 * and the switch and centres the switch vertically on the card at its right edge. On its first
 * run, it creates the stretchable rim image under the switch, in the hidden view's frame.
 */
#include "app/views/settings/RemindMeSwitchCell.h"

#include "platform/ui/Font.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/Label.h"
#include "platform/ui/Switch.h"
#include "stylesheet/KDStyleSheet.h"

const QString RemindMeSwitchCell::kOuterImageName = QStringLiteral("table_outer.png");

namespace {
constexpr int kTitleLeft = 44;
constexpr int kSwitchRight = 10;
constexpr QRect kBackgroundViewFrame(0, 0, 320, 50);
// Where the rim lies: over the card's outline, one point outside it.
constexpr QRect kBackgroundImageFrame(10, 3, 300, 35);
}

RemindMeSwitchCell::RemindMeSwitchCell(const QString &reuseIdentifier, QWidget *parent)
    : SettingsTableCell(reuseIdentifier, parent)
{
    setObjectName(QStringLiteral("RemindMeSwitchCell"));
    setSelectionStyle(SelectionStyleNone);
    m_remindLabel = new Label(contentView());
    m_remindLabel->setFont(Font::boldSystemFont(15));
    m_backgroundImageView = new ImageView(this);
    m_backgroundImageView->setFrame(kBackgroundImageFrame);
    m_backgroundImageView->setHidden(true); // marks the rim's place only
    m_remindMeSwitch = new Switch(this);
    KDStyleSheet::globalStyleSheet()->styleElementWithStyles(m_remindLabel, QStringLiteral("RemindMeSwitchCell.remindLabel"));
    KDStyleSheet::globalStyleSheet()->styleElementWithStyles(m_remindMeSwitch, QStringLiteral("RemindMeSwitchCell.remindMeSwitch"));
    // layoutSubviews returns early while m_remindMeSwitch is still null, so the first full layout
    // happens here.
    layoutSubviews();
}

void RemindMeSwitchCell::layoutSubviews()
{
    SettingsTableCell::layoutSubviews();
    if (!m_remindMeSwitch)
        return; // still constructing
    if (View *background = backgroundView())
        background->setFrame(kBackgroundViewFrame);
    const QRect area = contentView()->bounds();
    // The title's width leaves room for the switch and twice its right margin, clamped at 0 for
    // narrow content.
    m_remindLabel->setFrame(QRect(kTitleLeft, 0, qMax(0, area.width() - kTitleLeft - Switch::kWidth - 2 * kSwitchRight), area.height()));
    // The switch sits at the card's right, in the middle of the card.
    const QRect card = cardView()->geometry();
    // card.right() + 1 is the card's exclusive right edge, so the switch ends 10 points inside it.
    // The + 1 in the vertical term rounds the half difference up; for example, a 35-point card and
    // a 31-point switch give (35 - 31 + 1) / 2 = 2.
    m_remindMeSwitch->setFrame(QRect(card.right() + 1 - kSwitchRight - Switch::kWidth,
                                     card.top() + (card.height() - Switch::kHeight + 1) / 2, Switch::kWidth, Switch::kHeight));
    m_remindMeSwitch->raise();
    if (!m_outerImageView) {
        m_outerImageView = new ImageView(Image::named(kOuterImageName).resizableImageWithCapInsets(
                                             QMarginsF(kOuterImageCapInset, kOuterImageCapInset, kOuterImageCapInset, kOuterImageCapInset)),
                                         nullptr);
        m_outerImageView->setObjectName(QStringLiteral("RemindMeSwitchCell.outer"));
        m_outerImageView->setUserInteractionEnabled(false);
        addSubview(m_outerImageView);
        // The rim is added after the switch, so it is moved under it to keep the switch on top.
        m_outerImageView->stackUnder(m_remindMeSwitch);
    }
    m_outerImageView->setFrame(m_backgroundImageView->frame());
}
