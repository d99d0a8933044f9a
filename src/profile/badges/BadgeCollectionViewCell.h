#pragma once
// A cell of the badge grid: up to three badges piled up (bottom, middle, top: the last fulfilled
// badges of a stack, the newest on top), a small preview of the next badge of the stack at the
// lower right, and the title below. The profile screen fills it; a reused cell hides its upper
// views and voids every picture still loading, so it never shows its old badge. Main thread only.
#include "platform/ui/CollectionViewCell.h"
#include "platform/ui/Label.h"
#include "profile/badges/BadgeImageView.h"

#include <QPointer>

class BadgeCollectionViewCell : public CollectionViewCell {
    Q_OBJECT
public:
    static const QString kReuseIdentifier; // "BadgeCollectionViewCellIdentifer"
    static constexpr int kWidth = 92;
    static constexpr int kHeight = 118;
    static constexpr int kBadgeSide = 76; // the default badge's size: list shadows fit it unscaled

    explicit BadgeCollectionViewCell(QWidget *parent = nullptr);

    Label *titleLabel() const { return m_titleLabel; }
    BadgeImageView *topBadgeImageView() const { return m_topBadgeImageView; }
    BadgeImageView *middleBadgeImageView() const { return m_middleBadgeImageView; }
    BadgeImageView *bottomBadgeImageView() const { return m_bottomBadgeImageView; }
    BadgeImageView *nextBadgeImageView() const { return m_nextBadgeImageView; }

    void prepareForReuse() override;

private:
    QPointer<Label> m_titleLabel;
    QPointer<BadgeImageView> m_topBadgeImageView;
    QPointer<BadgeImageView> m_middleBadgeImageView;
    QPointer<BadgeImageView> m_bottomBadgeImageView;
    QPointer<BadgeImageView> m_nextBadgeImageView;
};
