/*
 * Each setter stores its value and emits changed so the tab bar repaints; setTitle alone skips a
 * value that is unchanged. setImage clears the finished flag, so its image is drawn tinted again.
 */
#include "platform/ui/TabBarItem.h"

TabBarItem::TabBarItem(const QString &title, const Image &image)
    : m_title(title), m_image(image)
{
}

void TabBarItem::setTitle(const QString &title)
{
    if (title == m_title)
        return;
    m_title = title;
    Q_EMIT changed();
}

void TabBarItem::setImage(const Image &image)
{
    m_image = image;
    m_finished = false;
    Q_EMIT changed();
}

void TabBarItem::setFinishedSelectedImage(const Image &selected, const Image &unselected)
{
    m_selectedImage = selected;
    m_image = unselected;
    m_finished = true;
    Q_EMIT changed();
}

void TabBarItem::setBadgeValue(const QString &badge)
{
    m_badge = badge;
    Q_EMIT changed();
}
