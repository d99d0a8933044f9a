/*
 * Builds a card cell: a white, rounded, shadowed content view that holds a hero view above a
 * fixed-height title, plus a badge label that starts hidden. layoutSubviews sizes the hero and
 * title from the content bounds and then places the badge. setBadgeTitle re-places the badge and
 * addHeroView raises it, so it stays above the hero view and anything added to it. Highlighting
 * creates a dark overlay over the content, and unhighlighting deletes it.
 */
#include "profile/me/CardCollectionViewCell.h"

#include "platform/ui/Font.h"
#include "profile/me/LayerStyle.h"

CardCollectionViewCell::CardCollectionViewCell(QWidget *parent)
    : CollectionViewCell(parent)
{
    View *content = contentView();
    content->setBackgroundColor(Qt::white);
    content->setCornerRadius(2);
    setLayerShadow(this, 0.2, QPointF(0, 4), 2);
    m_heroView = new View(content);
    m_heroView->setCornerRadius(2);
    m_titleLabel = new Label(content);
    m_titleLabel->setFont(Font::boldSystemFont(14));
    m_titleLabel->setTextColor(QColor(0x42, 0x49, 0x4d));
    m_badgeTitleLabel = new Label(content);
    m_badgeTitleLabel->setFont(Font::boldSystemFont(11));
    m_badgeTitleLabel->setTextColor(Qt::white);
    m_badgeTitleLabel->setBackgroundColor(QColor(0, 0, 0, qRound(255 * 0.8)));
    m_badgeTitleLabel->setCornerRadius(8);
    m_badgeTitleLabel->setTextAlignment(Qt::AlignCenter);
    m_badgeTitleLabel->setHidden(true);
}

void CardCollectionViewCell::layoutSubviews()
{
    CollectionViewCell::layoutSubviews();
    const QRect bounds = contentView()->bounds();
    // The hero takes all the height above the title, clamped at zero: a 150x180 card gives a
    // 150x148 hero.
    m_heroView->setFrame(QRect(0, 0, bounds.width(), std::max(0, bounds.height() - kTitleHeight)));
    // The title sits right under the hero, inset 8 on each side.
    m_titleLabel->setFrame(QRect(8, m_heroView->height(), std::max(0, bounds.width() - 16), kTitleHeight));
    if (m_overlay)
        m_overlay->setFrame(bounds);
    placeBadgeTitle();
}

void CardCollectionViewCell::setTitle(const QString &title)
{
    m_titleLabel->setText(title);
}

void CardCollectionViewCell::setBadgeTitle(const QString &badgeTitle)
{
    m_badgeTitleLabel->setText(badgeTitle);
    m_badgeTitleLabel->setHidden(badgeTitle.isEmpty());
    placeBadgeTitle();
}

void CardCollectionViewCell::placeBadgeTitle()
{
    // An unbounded size makes the label report the natural size of its text.
    const QSize text = m_badgeTitleLabel->sizeThatFits(QSize(QWIDGETSIZE_MAX, QWIDGETSIZE_MAX));
    const QSize size(text.width() + 8, text.height() + 4);
    const QRect hero = m_heroView->frame();
    // QRect::right() is left + width - 1, hence the + 1: a 150-wide hero at x 0 and a 40-wide
    // badge put the badge at x 110.
    m_badgeTitleLabel->setFrame(QRect(QPoint(hero.right() + 1 - size.width(), hero.top()), size));
    m_badgeTitleLabel->raise();
}

void CardCollectionViewCell::addHeroView(View *view)
{
    if (!view)
        return;
    m_heroView->addSubview(view);
    view->setFrame(m_heroView->bounds());
    view->setAutoresizingMask(View::FlexibleSize);
    m_badgeTitleLabel->raise();
}

void CardCollectionViewCell::setHighlighted(bool highlighted)
{
    CollectionViewCell::setHighlighted(highlighted);
    // The QPointer becomes null after the delete, so the next highlight builds a fresh overlay.
    // Repeating the current state does nothing.
    if (highlighted && !m_overlay) {
        m_overlay = new View(contentView()->bounds(), contentView());
        m_overlay->setBackgroundColor(QColor(0, 0, 0, qRound(255 * 0.6)));
        m_overlay->setCornerRadius(2);
        m_overlay->setUserInteractionEnabled(false);
        m_overlay->show();
        m_overlay->raise();
    } else if (!highlighted && m_overlay) {
        delete m_overlay.data();
    }
}
