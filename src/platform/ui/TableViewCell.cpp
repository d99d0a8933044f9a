/*
 * Implements the table row: labels and an image view made on first use inside the content view,
 * background and selected-background views held in slots, an accessory mark or accessory view, and
 * the selection look. `layoutSubviews` is where every frame is set, and each setter that changes
 * what is shown calls it, so frames follow the cell's state. Selection switches the selected
 * background's visibility, the labels' highlight and the mark's colour, and the cell paints a
 * gradient only when no selected background view stands in for it. A left press and release
 * becomes `tapped`, or `editRequested` for a leftward drag; a right-click also gives
 * `editRequested`.
 */
#include "platform/ui/TableViewCell.h"

#include "platform/ui/Font.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/Label.h"
#include "platform/ui/SubviewSlot.h"

#include <QContextMenuEvent>
#include <QLinearGradient>
#include <QMouseEvent>
#include <QPainter>

namespace {
// Room kept at the right for the mark; an accessory view instead gets its own width plus
// kAccessoryMargin on each side.
const int kAccessoryWidth = 30;
const int kAccessoryMargin = 10;

// The accessory type's mark, drawn in a view of its own above the background views (a cell with a
// background view would otherwise cover a mark it painted itself).
class AccessoryMarkView : public View {
public:
    explicit AccessoryMarkView(TableViewCell *cell) : View(cell), m_cell(cell)
    {
        setObjectName(QStringLiteral("TableViewCell.accessoryMark"));
        setUserInteractionEnabled(false);
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        // White when the selection shows, to stand out on the selection gradient the way the
        // highlighted labels do.
        const bool white = m_cell->isSelected() && m_cell->selectionStyle() != TableViewCell::SelectionStyleNone;
        const qreal cy = height() / 2.0;
        if (m_cell->accessoryType() == TableViewCell::AccessoryDisclosureIndicator) {
            const qreal cx = width() - 18;
            painter.setPen(QPen(white ? QColor(Qt::white) : QColor(128, 128, 128), 3, Qt::SolidLine, Qt::SquareCap, Qt::MiterJoin));
            painter.drawPolyline(QPolygonF({QPointF(cx - 4, cy - 5), QPointF(cx + 1, cy), QPointF(cx - 4, cy + 5)}));
        } else if (m_cell->accessoryType() == TableViewCell::AccessoryCheckmark) {
            const qreal cx = width() - 20;
            painter.setPen(QPen(white ? QColor(Qt::white) : QColor(50, 79, 133), 3, Qt::SolidLine, Qt::RoundCap));
            painter.drawPolyline(QPolygonF({QPointF(cx - 6, cy), QPointF(cx - 2, cy + 5), QPointF(cx + 7, cy - 7)}));
        }
    }

private:
    TableViewCell *m_cell;
};
}

TableViewCell::TableViewCell(const QString &reuseIdentifier, QWidget *parent)
    : View(QRect(0, 0, 320, 44), parent), m_reuseIdentifier(reuseIdentifier), m_contentView(new View(this))
{
    setObjectName(QStringLiteral("TableViewCell"));
    m_contentView->setObjectName(QStringLiteral("TableViewCell.content"));
    setBackgroundColor(Qt::white);
    layoutSubviews();
}

void TableViewCell::setBackgroundView(View *view)
{
    // Stops when replaceSubviewInSlot answers false; otherwise the view is in the slot and needs
    // its place and frame.
    if (!replaceSubviewInSlot(this, m_backgroundView, view))
        return;
    // Lowered below every other subview, the content view included, so it never covers the row's
    // content.
    if (view)
        view->lower();
    layoutSubviews();
}

void TableViewCell::setSelectedBackgroundView(View *view)
{
    if (!replaceSubviewInSlot(this, m_selectedBackgroundView, view))
        return;
    if (view) {
        // Above the lowered background view but under the content view, and shown only if the cell
        // is already selected.
        view->stackUnder(m_contentView);
        view->setVisible(m_selected);
    }
    layoutSubviews();
}

Label *TableViewCell::textLabel()
{
    if (!m_textLabel) {
        m_textLabel = new Label(m_contentView);
        m_textLabel->setFont(Font::boldSystemFont(18));
        m_textLabel->setHighlightedTextColor(Qt::white);
        // A label made while the cell is selected starts highlighted, so it matches what
        // setSelected gave the others.
        m_textLabel->setHighlighted(m_selected && m_selectionStyle != SelectionStyleNone);
        m_textLabel->show();
        layoutSubviews();
    }
    return m_textLabel;
}

Label *TableViewCell::detailTextLabel()
{
    if (!m_detailTextLabel) {
        m_detailTextLabel = new Label(m_contentView);
        m_detailTextLabel->setFont(Font::systemFont(14));
        m_detailTextLabel->setTextColor(QColor(128, 128, 128));
        m_detailTextLabel->setHighlightedTextColor(Qt::white);
        m_detailTextLabel->setHighlighted(m_selected && m_selectionStyle != SelectionStyleNone);
        m_detailTextLabel->show();
        layoutSubviews();
    }
    return m_detailTextLabel;
}

ImageView *TableViewCell::imageView()
{
    if (!m_imageView) {
        m_imageView = new ImageView(m_contentView);
        m_imageView->setContentMode(ImageView::Center);
        m_imageView->show();
        layoutSubviews();
    }
    return m_imageView;
}

void TableViewCell::setSelected(bool selected)
{
    setSelected(selected, false);
}

void TableViewCell::setSelected(bool selected, bool animated)
{
    Q_UNUSED(animated)
    m_selected = selected;
    // A selected cell with SelectionStyleNone keeps its plain look: no selected background and no
    // highlighted labels.
    const bool shown = selected && m_selectionStyle != SelectionStyleNone;
    if (m_selectedBackgroundView)
        m_selectedBackgroundView->setVisible(shown);
    for (Label *label : {m_textLabel, m_detailTextLabel}) {
        if (label)
            label->setHighlighted(shown);
    }
    // The mark's colour depends on selection (see AccessoryMarkView), so it must repaint too.
    if (m_accessoryMarkView)
        m_accessoryMarkView->update();
    update();
}

void TableViewCell::setHighlighted(bool highlighted, bool animated)
{
    Q_UNUSED(animated)
    m_highlighted = highlighted;
}

void TableViewCell::setEditing(bool editing, bool animated)
{
    Q_UNUSED(animated)
    if (m_editing == editing)
        return;
    m_editing = editing;
    layoutSubviews();
}

QRect TableViewCell::deleteButtonFrame(const QSize &cellSize)
{
    constexpr int kWidth = 64;
    constexpr int kHeight = 30;
    constexpr int kRightMargin = 13;
    // For a 320 by 44 cell: x = 320 - 13 - 64 = 243, y = (44 - 30) / 2 = 7, a 64 by 30 button.
    return QRect(cellSize.width() - kRightMargin - kWidth, (cellSize.height() - kHeight) / 2, kWidth, kHeight);
}

void TableViewCell::setSelectionStyle(int style)
{
    m_selectionStyle = style;
    update();
}

void TableViewCell::setAccessoryType(int type)
{
    m_accessoryType = type;
    // The mark view is made once and kept; when the type goes back to AccessoryNone,
    // layoutSubviews hides it.
    if (type != AccessoryNone && !m_accessoryMarkView)
        m_accessoryMarkView = new AccessoryMarkView(this);
    layoutSubviews();
    update();
}

void TableViewCell::setAccessoryView(View *view)
{
    if (!replaceSubviewInSlot(this, m_accessoryView, view))
        return;
    layoutSubviews();
    update();
}

void TableViewCell::layoutSubviews()
{
    const QRect bounds = rect();
    if (m_backgroundView)
        m_backgroundView->setFrame(bounds);
    if (m_selectedBackgroundView)
        m_selectedBackgroundView->setFrame(bounds);
    const QRect area = contentRectForBounds(bounds);
    // A 51-wide accessory view reserves 51 + 2 * 10 = 71 pixels and replaces the mark's 30.
    int accessory = m_accessoryType == AccessoryNone ? 0 : kAccessoryWidth;
    if (m_accessoryView) {
        const QSize size = m_accessoryView->size();
        accessory = size.width() + 2 * kAccessoryMargin;
        // area.right() + 1 is the exclusive right edge: in a 320-wide area a 51-wide view stands
        // at 320 - 10 - 51 = 259.
        m_accessoryView->setFrame(QRect(area.right() + 1 - kAccessoryMargin - size.width(),
                                        area.top() + (area.height() - size.height()) / 2, size.width(), size.height()));
        m_accessoryView->raise();
    }
    int contentWidth = qMax(0, area.width() - accessory);
    if (m_editing)
        contentWidth = qBound(0, deleteButtonFrame(bounds.size()).left() - area.left(), contentWidth);
    m_contentView->setFrame(QRect(area.left(), area.top(), contentWidth, area.height()));
    if (m_accessoryMarkView) {
        m_accessoryMarkView->setFrame(QRect(area.right() + 1 - kAccessoryWidth, area.top(), kAccessoryWidth, area.height()));
        // An accessory view takes the mark's place, so the mark shows only without one and with a
        // type set.
        m_accessoryMarkView->setVisible(!m_accessoryView && m_accessoryType != AccessoryNone);
        m_accessoryMarkView->raise();
        m_accessoryMarkView->update();
    }
    const int h = area.height();
    int x = 10;
    if (m_imageView && !m_imageView->image().isNull()) {
        // The image column is the image width plus 10, at most the row height: a 24-wide image in
        // a 44-high row gives 34, and the text then starts at x = 44.
        const int side = qMin(h, int(m_imageView->image().size().width()) + 10);
        m_imageView->setFrame(QRect(x - 5, 0, side, h));
        x += side;
    }
    // The labels take what the content view has left after x and a right margin of 10.
    const int w = qMax(0, m_contentView->width() - x - 10);
    const bool detail = m_detailTextLabel && !m_detailTextLabel->text().isEmpty();
    // Only a non-empty detail text makes the two labels share the height; otherwise the title
    // fills the band.
    if (detail && m_textLabel) {
        stackTitleAndSubtitle(m_textLabel, m_detailTextLabel, QRect(x, 0, w, h));
        return;
    }
    if (m_textLabel)
        m_textLabel->setFrame(QRect(x, 0, w, h));
    if (m_detailTextLabel)
        m_detailTextLabel->setFrame(QRect(x, h / 2, w, h / 2 - 4));
}

void TableViewCell::stackTitleAndSubtitle(Label *title, Label *subtitle, const QRect &band)
{
    // With a 44-high band, a title needing 22 and a subtitle needing 17: top = (44 - 39) / 2 = 2,
    // title from 2 to 24, subtitle from 24 to 41.
    const int titleHeight = qMin(band.height(), title->sizeThatFits(band.size()).height());
    const int subtitleHeight = qMin(band.height() - titleHeight, subtitle->sizeThatFits(band.size()).height());
    const int top = band.top() + (band.height() - titleHeight - subtitleHeight) / 2;
    title->setFrame(QRect(band.left(), top, band.width(), titleHeight));
    subtitle->setFrame(QRect(band.left(), top + titleHeight, band.width(), subtitleHeight));
}

void TableViewCell::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    // A background view, when set, covers the whole cell, so the cell's own background is skipped.
    if (!m_backgroundView)
        drawBackground(painter);
    // The gradient is the default selected look, painted only when no selected background view
    // replaces it.
    if (m_selected && !m_selectedBackgroundView && m_selectionStyle != SelectionStyleNone) {
        QLinearGradient gradient(0, 0, 0, height());
        if (m_selectionStyle == SelectionStyleGray) {
            gradient.setColorAt(0, QColor(190, 190, 190));
            gradient.setColorAt(1, QColor(150, 150, 150));
        } else {
            gradient.setColorAt(0, QColor(5, 140, 245));
            gradient.setColorAt(1, QColor(1, 93, 230));
        }
        painter.fillRect(rect(), gradient);
    }
}

void TableViewCell::mousePressEvent(QMouseEvent *event)
{
    // The press point is kept for every button so the release can measure the drag; accepting
    // keeps the release coming to this cell.
    m_pressPoint = event->position().toPoint();
    event->accept();
    if (event->button() == Qt::LeftButton)
        setHighlighted(true, false);
}

void TableViewCell::mouseReleaseEvent(QMouseEvent *event)
{
    // The delta is taken before the button check but only used for a left release.
    const QPoint delta = event->position().toPoint() - m_pressPoint;
    if (event->button() != Qt::LeftButton)
        return;
    if (m_highlighted)
        setHighlighted(false, true);
    // A release more than 30 pixels left of the press and within 20 vertically is a swipe: press
    // at (200, 20), release at (150, 25) gives (-50, 5), and no tap follows.
    if (delta.x() < -30 && qAbs(delta.y()) < 20) {
        Q_EMIT editRequested(); // a leftward swipe
        return;
    }
    // A tap needs the release inside the cell and a movement under 10 in Manhattan distance.
    if (rect().contains(event->position().toPoint()) && delta.manhattanLength() < 10)
        Q_EMIT tapped();
}

void TableViewCell::contextMenuEvent(QContextMenuEvent *event)
{
    // Accepting the event keeps it from reaching the parents, so a right-click only asks to edit
    // this row.
    event->accept();
    Q_EMIT editRequested();
}
