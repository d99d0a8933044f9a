#pragma once
// A card of the profile library's collections: a shadowed white card with a hero view (any view the
// caller adds fills it), a title below it and a small badge title in the hero view's top right
// corner. While highlighted a dark overlay covers the card. Nothing in the library shows cards yet.
// Main thread only; the cell owns its views.
#include "platform/ui/CollectionViewCell.h"
#include "platform/ui/Label.h"

#include <QPointer>

class CardCollectionViewCell : public CollectionViewCell {
    Q_OBJECT
public:
    static constexpr int kTitleHeight = 32;

    explicit CardCollectionViewCell(QWidget *parent = nullptr);

    Label *titleLabel() const { return m_titleLabel; }
    Label *badgeTitleLabel() const { return m_badgeTitleLabel; }
    View *heroView() const { return m_heroView; }
    View *highlightOverlay() const { return m_overlay; }

    void setTitle(const QString &title);
    // Sizes the badge title to its text with 4 points of room on each side and 2 above and below,
    // in the hero view's top right corner.
    void setBadgeTitle(const QString &badgeTitle);
    // The view fills the hero view and follows its size; the cell owns it.
    void addHeroView(View *view);
    void setHighlighted(bool highlighted) override;

protected:
    void layoutSubviews() override;

private:
    void placeBadgeTitle();

    QPointer<Label> m_titleLabel;
    QPointer<Label> m_badgeTitleLabel;
    QPointer<View> m_heroView;
    QPointer<View> m_overlay;
};
