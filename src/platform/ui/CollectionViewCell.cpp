/*
 * Stacks three full-size views in the cell: the background at the bottom, the selected background
 * directly under the content view, and the content on top. Selection and highlight share one rule
 * for showing the selected background. A press highlights the cell, and a short left-button
 * release inside it emits tapped.
 */
#include "platform/ui/CollectionViewCell.h"

#include "platform/ui/SubviewSlot.h"

#include <QMouseEvent>

CollectionViewCell::CollectionViewCell(QWidget *parent)
    : CollectionReusableView(parent), m_contentView(new View(this))
{
    setObjectName(QStringLiteral("CollectionViewCell"));
    m_contentView->setObjectName(QStringLiteral("CollectionViewCell.content"));
}

void CollectionViewCell::setBackgroundView(View *view)
{
    // Stops at once when the slot helper answers false; otherwise the new view is stacked and the
    // cell relaid out.
    if (!replaceSubviewInSlot(this, m_backgroundView, view))
        return;
    // lower() puts the background beneath every sibling, including the selected background and the
    // content.
    if (view)
        view->lower();
    layoutSubviews();
}

void CollectionViewCell::setSelectedBackgroundView(View *view)
{
    if (!replaceSubviewInSlot(this, m_selectedBackgroundView, view))
        return;
    // Placing it directly under the content keeps it above a lowered background.
    if (view)
        view->stackUnder(m_contentView);
    // Applies the current state, so a view set while the cell is selected shows at once.
    updateSelectedBackground();
    layoutSubviews();
}

void CollectionViewCell::setSelected(bool selected)
{
    m_selected = selected;
    updateSelectedBackground();
}

void CollectionViewCell::setHighlighted(bool highlighted)
{
    m_highlighted = highlighted;
    updateSelectedBackground();
}

void CollectionViewCell::updateSelectedBackground()
{
    if (m_selectedBackgroundView)
        m_selectedBackgroundView->setVisible(m_selected || m_highlighted);
}

void CollectionViewCell::prepareForReuse()
{
    // Clears both flags, so the next item starts with the selected background hidden.
    setSelected(false);
    setHighlighted(false);
}

void CollectionViewCell::layoutSubviews()
{
    for (View *view : {m_backgroundView, m_selectedBackgroundView, m_contentView}) {
        if (view)
            view->setFrame(rect());
    }
}

void CollectionViewCell::mousePressEvent(QMouseEvent *event)
{
    // Kept so the release can measure how far the pointer moved.
    m_pressPoint = event->position().toPoint();
    setHighlighted(true);
    event->accept();
}

void CollectionViewCell::mouseReleaseEvent(QMouseEvent *event)
{
    setHighlighted(false);
    const QPoint at = event->position().toPoint();
    // Press at (5,5) and release at (12,8) gives a Manhattan length of 10, which is no tap;
    // release at (11,8) gives 9, which emits.
    if (event->button() == Qt::LeftButton && rect().contains(at) && (at - m_pressPoint).manhattanLength() < 10)
        Q_EMIT tapped();
}
