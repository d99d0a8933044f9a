/*
 * Holds what the bar shows for one screen and emits changed after each setter so the bar can
 * redraw. take swaps a button slot: it deletes the old item only if this object parents it, adopts
 * a parentless new one and forwards its changed signal.
 */
#include "platform/ui/NavigationItem.h"

#include "platform/ui/BarButtonItem.h"
#include "platform/ui/View.h"

NavigationItem::~NavigationItem()
{
    // Deleted at once here, unlike the deleteLater used when the view is replaced.
    if (m_titleView)
        delete m_titleView.data();
}

void NavigationItem::setTitle(const QString &title)
{
    // An unchanged title emits nothing.
    if (title == m_title)
        return;
    m_title = title;
    Q_EMIT changed();
}

void NavigationItem::setTitleView(View *view)
{
    if (m_titleView == view)
        return;
    if (m_titleView)
        m_titleView->deleteLater();
    m_titleView = view;
    if (view)
        view->removeFromSuperview();
    Q_EMIT changed();
}

void NavigationItem::take(QPointer<BarButtonItem> &slot, BarButtonItem *item)
{
    if (slot == item)
        return;
    // Items parented elsewhere are only dropped from the slot, never deleted.
    if (slot && slot->parent() == this)
        slot->deleteLater();
    slot = item;
    if (item) {
        if (!item->parent())
            item->setParent(this);
        // UniqueConnection keeps a reassigned item from being connected twice.
        connect(item, &BarButtonItem::changed, this, &NavigationItem::changed, Qt::UniqueConnection);
    }
    Q_EMIT changed();
}

void NavigationItem::setLeftBarButtonItem(BarButtonItem *item) { take(m_left, item); }
void NavigationItem::setRightBarButtonItem(BarButtonItem *item) { take(m_right, item); }
void NavigationItem::setBackBarButtonItem(BarButtonItem *item) { take(m_back, item); }

void NavigationItem::setHidesBackButton(bool hides)
{
    // Emits even when the value is unchanged.
    m_hidesBackButton = hides;
    Q_EMIT changed();
}
