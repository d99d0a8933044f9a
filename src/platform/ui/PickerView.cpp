/*
 * Draws side-by-side turning columns and keeps each column's row count, selection, row height,
 * width and x in m_columns. reloadAllComponents reads counts and sizes from the data source and
 * delegate through loadColumn, then placeColumns positions the columns. Layout and painting
 * trigger that load lazily while m_loaded is false. Wheel, drag and click input find the column
 * with componentAt and change its row through turnTo. turnTo is the only caller of the delegate's
 * did-select. paintEvent draws each wheel, the rows near its selection with fading text, and then
 * the selection band.
 */
#include "platform/ui/PickerView.h"

#include "platform/ui/Font.h"

#include <QLinearGradient>
#include <QMouseEvent>
#include <QPainter>
#include <QWheelEvent>

namespace {
const int kSideMargin = 9;
const int kColumnGap = 4;
// Pixels a press may move vertically and still count as a click instead of a drag.
const int kClickSlop = 6;
}

PickerView::PickerView(QWidget *parent)
    : View(QRect(0, 0, 320, kDefaultHeight), parent)
{
    init();
}

PickerView::PickerView(const QRect &frame, QWidget *parent)
    : View(frame, parent)
{
    init();
}

void PickerView::init()
{
    setObjectName(QStringLiteral("PickerView"));
    m_font = Font::boldSystemFont(20);
    setBackgroundColor(QColor(40, 42, 54));
}

void PickerView::setDataSource(PickerViewDataSource *dataSource)
{
    m_dataSource.set(dataSource);
    // Only marks the picker unloaded; the next layout or paint reads the new source.
    m_loaded = false;
    setNeedsLayout();
    update();
}

void PickerView::setDelegate(PickerViewDelegate *delegate)
{
    m_delegate.set(delegate);
    // Widths, row heights and titles come from the delegate, so they are read again on the next
    // layout or paint.
    m_loaded = false;
    update();
}

void PickerView::setFont(const QFont &font)
{
    m_font = font;
    update();
}

void PickerView::setTextColor(const QColor &color)
{
    m_textColor = color;
    update();
}

void PickerView::setShowsSelectionIndicator(bool shows)
{
    m_showsIndicator = shows;
    update();
}

void PickerView::reloadAllComponents()
{
    m_loaded = true;
    PickerViewDataSource *source = m_dataSource.get();
    // A null source or a negative count gives no columns.
    const int count = source ? qMax(0, source->numberOfComponentsInPickerView(this)) : 0;
    // Surviving columns keep their selection; extra ones go from the end and new ones start with
    // no selection.
    while (m_columns.size() > count)
        m_columns.removeLast();
    while (m_columns.size() < count)
        m_columns.append(Column());
    for (int c = 0; c < count; ++c)
        loadColumn(c);
    placeColumns();
    update();
}

void PickerView::reloadComponent(int component)
{
    // A single column cannot be read before the first full load, so the whole picker is loaded
    // instead.
    if (!m_loaded) {
        reloadAllComponents();
        return;
    }
    if (component < 0 || component >= m_columns.size())
        return;
    loadColumn(component);
    placeColumns();
    update();
}

void PickerView::loadColumn(int component)
{
    Column &column = m_columns[component];
    PickerViewDataSource *source = m_dataSource.get();
    column.rows = source ? qMax(0, source->pickerViewNumberOfRowsInComponent(this, component)) : 0;
    PickerViewDelegate *delegate = m_delegate.get();
    const int height = delegate ? delegate->pickerViewRowHeightForComponent(this, component) : 0;
    // A row height of 0 or less falls back to kDefaultRowHeight.
    column.rowHeight = height > 0 ? height : kDefaultRowHeight;
    column.width = delegate ? delegate->pickerViewWidthForComponent(this, component) : 0;
    // A new column (selected -1) with rows selects row 0; a selection of 7 in a column now holding
    // 5 rows becomes 4.
    if (column.rows == 0)
        column.selected = -1;
    else
        column.selected = qBound(0, column.selected, column.rows - 1);
}

void PickerView::placeColumns()
{
    // Given widths stay as they are; columns without one share what is left; all are centred.
    const int available = width() - 2 * kSideMargin - kColumnGap * qMax(0, int(m_columns.size()) - 1);
    int given = 0;
    int open = 0;
    for (const Column &column : std::as_const(m_columns)) {
        if (column.width > 0)
            given += column.width;
        else
            ++open;
    }
    // With one column given 100 and two open, share is (294-100)/2 = 97; if given widths exceed
    // the space, share is 0.
    const int share = open > 0 ? qMax(0, (available - given) / open) : 0;
    int total = kColumnGap * qMax(0, int(m_columns.size()) - 1);
    for (const Column &column : std::as_const(m_columns))
        total += column.width > 0 ? column.width : share;
    // Continuing the example, total is 8+100+97+97 = 302, so the first column starts at
    // (320-302)/2 = 9.
    int x = (width() - total) / 2;
    for (Column &column : m_columns) {
        column.x = x;
        x += (column.width > 0 ? column.width : share) + kColumnGap;
    }
}

int PickerView::numberOfRowsInComponent(int component) const
{
    // Out-of-range components report 0 rows.
    return component >= 0 && component < m_columns.size() ? m_columns[component].rows : 0;
}

int PickerView::selectedRowInComponent(int component) const
{
    return component >= 0 && component < m_columns.size() ? m_columns[component].selected : -1;
}

void PickerView::selectRow(int row, int component, bool animated)
{
    Q_UNUSED(animated)
    if (!m_loaded)
        reloadAllComponents();
    if (component < 0 || component >= m_columns.size() || m_columns[component].rows == 0)
        return;
    // The row is clamped, so 99 in a 5-row column selects row 4.
    m_columns[component].selected = qBound(0, row, m_columns[component].rows - 1);
    update();
}

QRect PickerView::rectForComponent(int component) const
{
    if (component < 0 || component >= m_columns.size())
        return QRect();
    const Column &column = m_columns[component];
    int columnWidth = column.width;
    if (columnWidth <= 0) {
        // A shared column reaches the next one, or mirrors the first column's margin at the end.
        const int end = component + 1 < m_columns.size() ? m_columns[component + 1].x - kColumnGap
                                                         : width() - m_columns.first().x;
        // In the example, the open column at x=113 ends at 214-4 = 210 and is 97 wide; as the last
        // column at x=214 it ends at 320-9 = 311, again 97.
        columnWidth = end - column.x;
    }
    return QRect(column.x, 0, columnWidth, height());
}

QString PickerView::titleForRow(int row, int component)
{
    PickerViewDelegate *delegate = m_delegate.get();
    return delegate ? delegate->pickerViewTitleForRow(this, row, component) : QString();
}

int PickerView::componentAt(const QPoint &point) const
{
    for (int c = 0; c < m_columns.size(); ++c) {
        // The first column containing the point wins; the gaps between columns give -1.
        if (rectForComponent(c).contains(point))
            return c;
    }
    return -1;
}

void PickerView::turnTo(int component, int row)
{
    // Expects a valid component; callers pass one found by componentAt.
    Column &column = m_columns[component];
    if (column.rows == 0)
        return;
    row = qBound(0, row, column.rows - 1);
    // Landing on the selected row again tells the delegate nothing, so a drag within one row stays
    // silent.
    if (row == column.selected)
        return;
    column.selected = row;
    update();
    if (PickerViewDelegate *delegate = m_delegate.get())
        delegate->pickerViewDidSelectRow(this, row, component);
}

void PickerView::layoutSubviews()
{
    // Loads on the first layout once there is a source or delegate to ask.
    if (!m_loaded && (m_dataSource || m_delegate))
        reloadAllComponents();
    placeColumns();
}

void PickerView::wheelEvent(QWheelEvent *event)
{
    const int component = componentAt(event->position().toPoint());
    if (component < 0) {
        event->ignore();
        return;
    }
    // Qt reports 120 per notch; the remainder gathers partial deltas, so three events of 40 make
    // one notch, and -130 gives -1 notch with -10 left over.
    m_wheelRemainder += event->angleDelta().y();
    const int notches = m_wheelRemainder / 120;
    m_wheelRemainder -= notches * 120;
    if (notches != 0)
        turnTo(component, m_columns[component].selected - notches); // wheel away from you: earlier rows
    // Accepted even without a full notch, so the event does not reach the parent.
    event->accept();
}

void PickerView::mousePressEvent(QMouseEvent *event)
{
    // A press outside every column gives -1, and the move and release handlers then ignore the
    // gesture.
    m_dragComponent = componentAt(event->position().toPoint());
    m_dragStartY = event->position().toPoint().y();
    m_dragStartRow = m_dragComponent >= 0 ? m_columns[m_dragComponent].selected : 0;
    m_dragged = false;
    event->accept();
}

void PickerView::mouseMoveEvent(QMouseEvent *event)
{
    if (m_dragComponent < 0 || !(event->buttons() & Qt::LeftButton))
        return;
    const int dy = event->position().toPoint().y() - m_dragStartY;
    // Once past the slop the press stays a drag, even if the pointer comes back.
    if (qAbs(dy) > kClickSlop)
        m_dragged = true;
    if (m_dragged) {
        const int rowHeight = m_columns[m_dragComponent].rowHeight;
        // Rows follow the pointer: with rowHeight 44, start row 5 and dy=+90, round(2.05)=2
        // selects row 3.
        turnTo(m_dragComponent, m_dragStartRow - qRound(double(dy) / rowHeight));
    }
}

void PickerView::mouseReleaseEvent(QMouseEvent *event)
{
    const int component = m_dragComponent;
    // Reset on every release so a later move without a press does nothing.
    m_dragComponent = -1;
    if (component < 0 || m_dragged || event->button() != Qt::LeftButton)
        return;
    // A click on a row above or below the band turns the column to it.
    const Column &column = m_columns[component];
    // Offset in rows from the middle: a height of 216, a click at y=160 and rowHeight 44 give
    // 1.18, which rounds to one row down; a click near the middle rounds to 0 and changes nothing.
    const double offset = (event->position().y() - height() / 2.0) / column.rowHeight;
    turnTo(component, column.selected + int(std::lround(offset)));
}

void PickerView::paintEvent(QPaintEvent *)
{
    // Same lazy load as in layoutSubviews, for a picker painted before it is laid out.
    if (!m_loaded && (m_dataSource || m_delegate))
        reloadAllComponents();
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    drawBackground(painter);
    const int middle = height() / 2;
    for (int c = 0; c < m_columns.size(); ++c) {
        const Column &column = m_columns[c];
        const QRect box = rectForComponent(c).adjusted(0, 10, 0, -10);
        // The wheel: white in the middle, shaded towards top and bottom.
        QLinearGradient wheel(0, box.top(), 0, box.bottom());
        wheel.setColorAt(0, QColor(170, 170, 176));
        wheel.setColorAt(0.3, Qt::white);
        wheel.setColorAt(0.7, Qt::white);
        wheel.setColorAt(1, QColor(170, 170, 176));
        painter.setPen(QPen(QColor(20, 20, 24), 1));
        painter.setBrush(wheel);
        painter.drawRoundedRect(QRectF(box).adjusted(0.5, 0.5, -0.5, -0.5), 3, 3);
        if (column.rows == 0)
            continue;
        painter.save();
        painter.setClipRect(box.adjusted(1, 1, -1, -1));
        painter.setFont(m_font);
        // Rows drawn on each side of the selection: a 196-high box with rowHeight 44 gives 196/88
        // + 1 = 3.
        const int reach = box.height() / (2 * column.rowHeight) + 1;
        for (int r = qMax(0, column.selected - reach); r <= qMin(column.rows - 1, column.selected + reach); ++r) {
            // Centres the selected row on the picker's middle line, with the other rows a row
            // height apart.
            const int y = middle + (r - column.selected) * column.rowHeight - column.rowHeight / 2;
            const QRect rowRect(box.left() + 8, y, box.width() - 16, column.rowHeight);
            const double distance = qAbs(r - column.selected) / double(reach + 1);
            QColor color = m_textColor;
            // With reach 3 the selected row is opaque and a row 3 away gets 1-0.75*0.6 = 0.55; the
            // alpha never drops below 0.25.
            color.setAlphaF(qBound(0.25, 1.0 - distance * 0.6, 1.0));
            painter.setPen(color);
            painter.drawText(rowRect, Qt::AlignCenter, titleForRow(r, c));
        }
        painter.restore();
    }
    if (m_showsIndicator && !m_columns.isEmpty()) {
        // The band takes its height from the first column, whatever the other columns' row heights
        // are.
        const int bandHeight = m_columns.first().rowHeight;
        const QRectF band(kSideMargin - 4, middle - bandHeight / 2.0, width() - 2 * (kSideMargin - 4), bandHeight);
        QLinearGradient glass(0, band.top(), 0, band.bottom());
        glass.setColorAt(0, QColor(230, 234, 246, 110));
        glass.setColorAt(0.5, QColor(160, 170, 210, 90));
        glass.setColorAt(1, QColor(120, 130, 190, 110));
        painter.setPen(QPen(QColor(90, 100, 140, 180), 1));
        painter.setBrush(glass);
        painter.drawRect(band);
    }
}
