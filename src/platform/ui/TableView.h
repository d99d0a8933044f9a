#pragma once
// A table: a scrolling column of rows in sections, asked from its data source and delegate (neither
// owned; each is forgotten when it is a QObject that is destroyed, see WeakDelegate). Cells come from the data source, usually dequeued by identifier from prototypes the owner
// registered (`registerCellFactory`). Section headers are the delegate's views or a plain title
// header.
//
// Only what is on screen exists: at a reload the table asks for the section and row counts and the
// heights of every row, but for cells and headers only in the visible part plus a margin of one
// screen above and below. A cell that scrolls out of that range goes to the reuse pool of its
// identifier (a cell without one is deleted), and `dequeueReusableCellWithIdentifier` hands it out
// again after `prepareForReuse`; so a table of thousands of rows holds about two screens of cells.
// `cellForRowAtIndexPath` answers null for a row that is not built. The data is loaded by the first
// layout when the owner has not called `reloadData` before, as on the phone.
//
// A tap on a row asks the delegate's will-select, selects the row it answers (highlighting the
// cell) and tells did-select. A row the data source may edit offers a "Delete" button after a
// right-click or a leftward drag (the phone's swipe); pressing it commits the deletion through the
// data source, while Escape or a press anywhere else in the window withdraws it. Main thread only; the table owns its cells and headers.
#include "platform/ui/IndexPath.h"
#include "platform/ui/ScrollView.h"
#include "platform/ui/WeakDelegate.h"

#include <QHash>
#include <QList>
#include <QPointer>

#include <functional>
#include <optional>

class Button;
class TableViewCell;
class TableViewDataSource;
class TableViewDelegate;

class TableView : public ScrollView {
    Q_OBJECT
    Q_PROPERTY(int rowHeight READ rowHeight WRITE setRowHeight)

public:
    using CellFactory = std::function<TableViewCell *()>;

    explicit TableView(QWidget *parent = nullptr);
    ~TableView() override;

    TableViewDataSource *dataSource() const { return m_dataSource.get(); }
    // A table not loaded yet loads with the next layout.
    void setDataSource(TableViewDataSource *dataSource);
    TableViewDelegate *delegate() const { return m_delegate.get(); }
    void setDelegate(TableViewDelegate *delegate);

    int rowHeight() const { return m_rowHeight; }
    void setRowHeight(int height) { m_rowHeight = height; }
    // A view under the last section, as wide as the table and as high as it is (the table takes it;
    // the previous one is deleted).
    View *tableFooterView() const { return m_footer; }
    void setTableFooterView(View *view);

    // Prototypes by identifier (the storyboard's prototype cells).
    void registerCellFactory(const QString &identifier, CellFactory factory);
    // A cell from the reuse pool or a new one from the prototype; null for an unknown identifier.
    TableViewCell *dequeueReusableCellWithIdentifier(const QString &identifier);

    enum class RowAnimation { None, Fade };
    static constexpr double kRowAnimationDuration = 0.3;

    void reloadData();
    // Each reloads the table from its data source, which has already dropped the rows or sections.
    // With Fade the rows that go fade out where they were while the rows that stay slide from their
    // old places to their new ones (kRowAnimationDuration); the table's counts are the new ones at once.
    void deleteRowsAtIndexPaths(const QList<IndexPath> &indexPaths, RowAnimation animation = RowAnimation::None);
    void deleteSections(const QList<int> &sections, RowAnimation animation = RowAnimation::None);
    // Pictures of deleted rows still fading out (tests).
    QList<View *> fadingRowViews() const;

    int numberOfSections() const { return int(m_sections.size()); }
    int numberOfRowsInSection(int section) const;
    // The cell shown for the row, or null when the row is not built (off screen).
    TableViewCell *cellForRowAtIndexPath(const IndexPath &indexPath) const;
    std::optional<IndexPath> indexPathForCell(const TableViewCell *cell) const;
    QRect rectForRowAtIndexPath(const IndexPath &indexPath) const;
    // The header shown for the section, or null (none, or off screen).
    View *headerViewForSection(int section) const;
    // The rows built now (on screen and in the margin), in order.
    QList<IndexPath> indexPathsForVisibleRows() const;
    // Every cell the table holds: built rows and the reuse pools (for tests and measurements).
    int cellCount() const;

    std::optional<IndexPath> indexPathForSelectedRow() const { return m_selected; }
    void selectRowAtIndexPath(const IndexPath &indexPath, bool animated, bool scrollToRow = false);
    void deselectRowAtIndexPath(const IndexPath &indexPath, bool animated);
    void scrollToRowAtIndexPath(const IndexPath &indexPath, bool animated);

    // What a tap on the row does (tests call it).
    void tapRowAtIndexPath(const IndexPath &indexPath);
    // Shows the row's "Delete" button when the row may be edited (right-click, swipe).
    void beginDeleteConfirmation(const IndexPath &indexPath);
    Button *deleteConfirmationButton() const { return m_deleteButton; }

protected:
    void layoutSubviews() override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    struct Section {
        View *header = nullptr; // built while in range
        int headerY = 0;
        int headerHeight = 0;
        QList<int> rowY;      // top of each row
        QList<int> rowHeight;
        int bottom = 0;       // end of the section's last row
    };

    void clear();
    void computeLayout();
    void updateVisibleRows();
    void buildRow(const IndexPath &path);
    void recycle(TableViewCell *cell);
    View *makeHeader(int section);
    void dropHeader(Section &section);
    void adoptCell(TableViewCell *cell);
    void endDeleteConfirmation();
    // Reloads; with Fade, what leaves fades out and what stays slides into place. `oldPathOf`
    // answers where a row of the new layout was before (none for a row that is new).
    void reloadAnimated(const QList<IndexPath> &leaving, bool wholeSections, const QList<int> &sections,
                        const std::function<std::optional<IndexPath>(const IndexPath &)> &oldPathOf);

    WeakDelegate<TableViewDataSource> m_dataSource;
    WeakDelegate<TableViewDelegate> m_delegate;
    int m_rowHeight = 44;
    QHash<QString, CellFactory> m_factories;
    QHash<QString, QList<TableViewCell *>> m_reusePool;
    QList<Section> m_sections;
    QHash<IndexPath, TableViewCell *> m_visible;
    bool m_loaded = false;
    bool m_updating = false;
    int m_layoutWidth = -1;
    std::optional<IndexPath> m_selected;
    Button *m_deleteButton = nullptr;
    std::optional<IndexPath> m_deleteRow;
    QList<QPointer<View>> m_fading;
    QPointer<View> m_footer;
};
