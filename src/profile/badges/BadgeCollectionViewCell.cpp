/*
 * Builds the fixed 92 x 118 cell: three 76-point badge views, each 4 points further right and 3
 * points higher than the one below, so their edges show as steps; a 32-point small badge at the
 * lower right; and a two-line title from y 88. Only the bottom badge starts visible, and
 * prepareForReuse returns the cell to that state.
 */
#include "profile/badges/BadgeCollectionViewCell.h"

#include "platform/ui/Font.h"

const QString BadgeCollectionViewCell::kReuseIdentifier = QStringLiteral("BadgeCollectionViewCellIdentifer");

BadgeCollectionViewCell::BadgeCollectionViewCell(QWidget *parent)
    : CollectionViewCell(parent)
{
    // The cell's frame is set before its subviews are placed in the content view.
    setFrame(QRect(0, 0, kWidth, kHeight));
    View *content = contentView();
    // Made from the bottom up, so each lies above the one before.
    m_bottomBadgeImageView = new BadgeImageView(QUrl(), content);
    m_bottomBadgeImageView->setFrame(QRect(4, 8, 76, 76));
    m_middleBadgeImageView = new BadgeImageView(QUrl(), content);
    m_middleBadgeImageView->setFrame(QRect(8, 5, 76, 76));
    m_topBadgeImageView = new BadgeImageView(QUrl(), content);
    m_topBadgeImageView->setFrame(QRect(12, 2, 76, 76));
    m_nextBadgeImageView = new BadgeImageView(QUrl(), content);
    m_nextBadgeImageView->setFrame(QRect(58, 54, 32, 32));
    m_nextBadgeImageView->setBadgeType(BadgeImageView::Small);

    // The title spans the full width, with 30 points of height for two lines of 13-point text.
    m_titleLabel = new Label(QRect(0, 88, kWidth, 30), content);
    m_titleLabel->setFont(Font::named(QStringLiteral("ChaletComprime-CologneSixty"), 13));
    m_titleLabel->setTextAlignment(Qt::AlignHCenter | Qt::AlignTop);
    m_titleLabel->setNumberOfLines(2);
    m_titleLabel->setTextColor(QColor(0x42, 0x49, 0x4d));

    m_topBadgeImageView->setHidden(true);
    m_middleBadgeImageView->setHidden(true);
    m_nextBadgeImageView->setHidden(true);
}

void BadgeCollectionViewCell::prepareForReuse()
{
    // The base class resets first, then this cell's own views.
    CollectionViewCell::prepareForReuse();
    m_topBadgeImageView->setHidden(true);
    m_middleBadgeImageView->setHidden(true);
    m_nextBadgeImageView->setHidden(true);
    m_nextBadgeImageView->resetBadge();
    m_middleBadgeImageView->resetBadge();
    m_topBadgeImageView->resetBadge();
    // The bottom badge stays visible but is reset like the others.
    m_bottomBadgeImageView->resetBadge();
}
