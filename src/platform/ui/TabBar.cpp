/*
 * Holds its items as QPointers, so a deleted item leaves an empty slot instead of a dangling
 * pointer; each item's changed signal repaints the bar. The width is split into equal slots by
 * integer division, and a release inside a slot goes through tapItem to emit itemTapped.
 * paintEvent draws the background image or a built-in gradient, then for each item the selection
 * plate, the image (tinted, or as it is for finished images), the title and a red badge.
 */
#include "platform/ui/TabBar.h"

#include "platform/ui/Drawing.h"
#include "platform/ui/Font.h"
#include "platform/ui/TabBarItem.h"

#include <QLinearGradient>
#include <QMouseEvent>
#include <QPainter>

namespace {
// An image drawn in one colour through its own alpha (the phone's tinted tab images).
QPixmap tinted(const Image &image, const QColor &color)
{
    // Drawn at the image's size and device pixel ratio, so the tinted copy stays sharp on
    // high-density screens.
    Drawing drawing(image.size(), image.pixmap().devicePixelRatio());
    QPainter &painter = drawing.painter();
    painter.drawPixmap(0, 0, image.pixmap());
    // SourceIn keeps the image's alpha and replaces its colours with `color`, so only the shape is
    // left.
    painter.setCompositionMode(QPainter::CompositionMode_SourceIn);
    painter.fillRect(QRectF(QPointF(0, 0), image.size()), color);
    return drawing.pixmap();
}
}

TabBar::TabBar(QWidget *parent)
    : View(parent)
{
    setObjectName(QStringLiteral("TabBar"));
}

void TabBar::setItems(const QList<TabBarItem *> &items)
{
    // Old items no longer repaint the bar; the null check skips items that have already been
    // deleted.
    for (const auto &item : m_items) {
        if (item)
            disconnect(item, nullptr, this, nullptr);
    }
    m_items.clear();
    for (TabBarItem *item : items) {
        m_items << item;
        // qOverload<> picks the argument-less update() among its overloads.
        connect(item, &TabBarItem::changed, this, qOverload<>(&TabBar::update));
    }
    update();
}

QList<TabBarItem *> TabBar::items() const
{
    QList<TabBarItem *> list;
    // An item deleted since setItems shows up here as a null pointer.
    for (const auto &item : m_items)
        list << item.data();
    return list;
}

void TabBar::setSelectedIndex(int index)
{
    // No range check: an index outside the items simply marks no slot as selected when painting.
    m_selected = index;
    update();
}

void TabBar::setBackgroundImage(const Image &image)
{
    m_background = image;
    update();
}

void TabBar::setSelectionIndicatorImage(const Image &image)
{
    m_indicator = image;
    update();
}

void TabBar::setShowsSelectionIndicator(bool shows)
{
    m_showsIndicator = shows;
    update();
}

void TabBar::setSelectedImageTintColor(const QColor &color)
{
    m_tint = color;
    update();
}

QRect TabBar::itemRect(int index) const
{
    // qMax avoids a division by zero when there are no items. With width 320 and 3 items the edges
    // are 0, 106, 213 and 320, so the slots are 106, 107 and 107 wide and together fill the bar
    // exactly.
    const int count = qMax(1, int(m_items.size()));
    const int x0 = width() * index / count;
    const int x1 = width() * (index + 1) / count;
    return QRect(x0, 0, x1 - x0, height());
}

void TabBar::tapItem(int index)
{
    // Indexes outside the items are ignored.
    if (index >= 0 && index < m_items.size())
        Q_EMIT itemTapped(index);
}

void TabBar::mouseReleaseEvent(QMouseEvent *event)
{
    // Only the release position decides; there is no tracking of where the press began, and any
    // mouse button counts.
    for (int i = 0; i < m_items.size(); ++i) {
        if (itemRect(i).contains(event->position().toPoint())) {
            tapItem(i);
            return;
        }
    }
}

void TabBar::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    if (!m_background.isNull()) {
        m_background.draw(painter, rect());
    } else {
        QLinearGradient gradient(0, 0, 0, height());
        gradient.setColorAt(0, QColor(60, 60, 60));
        // Two stops a hundredth apart give a sharp step at the middle, splitting the bar into a
        // lighter upper half and a darker lower half.
        gradient.setColorAt(0.5, QColor(25, 25, 25));
        gradient.setColorAt(0.51, QColor(8, 8, 8));
        gradient.setColorAt(1, QColor(0, 0, 0));
        painter.fillRect(rect(), gradient);
    }
    for (int i = 0; i < m_items.size(); ++i) {
        TabBarItem *item = m_items[i];
        // A deleted item still occupies its slot, which is left empty.
        if (!item)
            continue;
        const bool selected = i == m_selected;
        const QRect slot = itemRect(i);
        if (selected && m_showsIndicator) {
            // The plate sits 3 points in from the slot's sides and 2 from its top and bottom.
            const QRectF plate = QRectF(slot).adjusted(3, 2, -3, -2);
            if (!m_indicator.isNull()) {
                m_indicator.draw(painter, plate);
            } else {
                painter.setPen(Qt::NoPen);
                painter.setBrush(QColor(255, 255, 255, 36));
                painter.drawRoundedRect(plate, 4, 4);
            }
        }
        const Image image = selected ? item->selectedImage() : item->image();
        const bool hasTitle = !item->title().isEmpty();
        if (!image.isNull()) {
            QSizeF size = image.size();
            // Only plain images taller than 30 points are scaled down, keeping their proportions:
            // 60 x 40 becomes 30 x 20. A wide, short image keeps its size, and finished images are
            // never scaled.
            if (size.height() > 30 && !item->hasFinishedImages())
                size.scale(QSizeF(30, 30), Qt::KeepAspectRatio);
            QRectF box(QPointF(0, 0), size);
            // With a title the image is centred 20 points from the top, leaving room for the title
            // below; without one it is centred in the slot.
            box.moveCenter(QPointF(slot.center().x() + 0.5, hasTitle ? 20 : slot.center().y() + 0.5));
            if (item->hasFinishedImages())
                image.draw(painter, box);
            else
                painter.drawPixmap(box, tinted(image, selected ? m_tint : QColor(146, 146, 146)), QRectF());
        }
        if (hasTitle) {
            painter.setFont(Font::boldSystemFont(10));
            painter.setPen(selected ? QColor(Qt::white) : QColor(146, 146, 146));
            // The title sits in a 13-point strip that starts 15 points above the bottom edge.
            painter.drawText(QRect(slot.x(), height() - 15, slot.width(), 13), Qt::AlignHCenter | Qt::AlignVCenter,
                             item->title());
        }
        if (!item->badgeValue().isEmpty()) {
            // Starts 6 points right of the slot centre. The width is 8 points plus 7 per
            // character, at least 18: "3" gives 18, "123" gives 29.
            const QRectF badge(slot.center().x() + 6, 2, qMax(18.0, 8.0 + 7.0 * item->badgeValue().size()), 18);
            painter.setPen(QPen(Qt::white, 1.5));
            painter.setBrush(QColor(220, 30, 30));
            painter.drawRoundedRect(badge, 9, 9);
            painter.setFont(Font::boldSystemFont(11));
            painter.drawText(badge, Qt::AlignCenter, item->badgeValue());
        }
    }
}
