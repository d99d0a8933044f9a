#pragma once
// A picker: side-by-side turning columns ("components") of rows, each with one selected row shown
// in the band across the middle. Columns, rows, titles, widths and row heights come from the data
// source and delegate (neither owned) and are read again by `reloadAllComponents` /
// `reloadComponent`; a selection beyond a column's new rows moves to its last row.
//
// The user turns a column with the mouse wheel (one row per notch), by dragging it up or down, or
// by clicking a row above or below the band; each row change made by the user tells the delegate's
// did-select. `selectRow` from code tells nothing. Only the rows in sight are drawn, so a column may
// hold any number of rows. Main thread only.
#include "platform/ui/PickerViewDataSource.h"
#include "platform/ui/PickerViewDelegate.h"
#include "platform/ui/View.h"
#include "platform/ui/WeakDelegate.h"

#include <QFont>
#include <QList>

class PickerView : public View {
    Q_OBJECT
    Q_PROPERTY(QFont font READ font WRITE setFont)
    Q_PROPERTY(QColor textColor READ textColor WRITE setTextColor)
    Q_PROPERTY(bool showsSelectionIndicator READ showsSelectionIndicator WRITE setShowsSelectionIndicator)

public:
    static constexpr int kDefaultHeight = 216;
    static constexpr int kDefaultRowHeight = 44;

    explicit PickerView(QWidget *parent = nullptr);
    PickerView(const QRect &frame, QWidget *parent);

    PickerViewDataSource *dataSource() const { return m_dataSource.get(); }
    void setDataSource(PickerViewDataSource *dataSource);
    PickerViewDelegate *delegate() const { return m_delegate.get(); }
    void setDelegate(PickerViewDelegate *delegate);

    QFont font() const { return m_font; }
    void setFont(const QFont &font);
    QColor textColor() const { return m_textColor; }
    void setTextColor(const QColor &color);
    bool showsSelectionIndicator() const { return m_showsIndicator; }
    void setShowsSelectionIndicator(bool shows);

    Q_INVOKABLE void reloadAllComponents();
    Q_INVOKABLE void reloadComponent(int component);
    int numberOfComponents() const { return int(m_columns.size()); }
    int numberOfRowsInComponent(int component) const;
    // -1 when the column has no rows (or does not exist).
    int selectedRowInComponent(int component) const;
    Q_INVOKABLE void selectRow(int row, int component, bool animated);

    // Where a column lies (points, in the picker); tests turn the column there.
    QRect rectForComponent(int component) const;
    // The title drawn for a row ("" when the delegate gives none).
    QString titleForRow(int row, int component);

protected:
    void paintEvent(QPaintEvent *event) override;
    void wheelEvent(QWheelEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void layoutSubviews() override;

private:
    struct Column {
        int rows = 0;
        int selected = -1;
        int rowHeight = kDefaultRowHeight;
        int width = 0;
        int x = 0;
    };

    void init();
    void loadColumn(int component);
    void placeColumns();
    int componentAt(const QPoint &point) const;
    // Moves the column to `row` (bounded) because the user turned it; tells the delegate on a change.
    void turnTo(int component, int row);

    WeakDelegate<PickerViewDataSource> m_dataSource;
    WeakDelegate<PickerViewDelegate> m_delegate;
    QList<Column> m_columns;
    QFont m_font;
    QColor m_textColor = Qt::black;
    bool m_showsIndicator = true;
    bool m_loaded = false;
    int m_dragComponent = -1;
    int m_dragStartY = 0;
    int m_dragStartRow = 0;
    bool m_dragged = false;
    int m_wheelRemainder = 0;
};
