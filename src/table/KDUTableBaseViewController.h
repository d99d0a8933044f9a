#pragma once
// A screen that shows `objects` — a list of sections, each a list of row objects — as a table with
// the grouped look of KDUTableBaseCell. With more than one section every section starts with a
// header row (30 points, prototype "headerCell"); content rows (75 points, prototype "contentCell",
// which must make KDUTableBaseCell) get their place type (first, middle, last, single) before the
// subclass fills them in `setupContentCell`. Only the sections listed in `expandedSections` (at
// first [0]) show their content rows; header rows show for every section. With a header row, the
// content row R of a section shows the object at R − 1: the subclass makes that mapping.
//
// The controller is its table's data source and delegate. Its view is a TableView filling the
// screen, made in loadView; the two prototypes are registered with built-in cells that subclasses
// replace with `tableView()->registerCellFactory`. Main thread only.
#include "platform/ui/TableViewDataSource.h"
#include "platform/ui/TableViewDelegate.h"
#include "platform/ui/ViewController.h"

#include <QList>
#include <QPointer>
#include <QVariantList>

class TableView;
class TableViewCell;
class KDUTableBaseCell;

class KDUTableBaseViewController : public ViewController, public TableViewDataSource, public TableViewDelegate {
    Q_OBJECT
public:
    static const QString kHeaderCellIdentifier;  // "headerCell"
    static const QString kContentCellIdentifier; // "contentCell"

    explicit KDUTableBaseViewController(QObject *parent = nullptr);

    // The sections; subclasses change them and call tableView()->reloadData().
    QList<QVariantList> &objects() { return m_objects; }
    const QList<QVariantList> &objects() const { return m_objects; }
    void setObjects(const QList<QVariantList> &objects) { m_objects = objects; }
    QList<int> &expandedSections() { return m_expandedSections; }
    void setExpandedSections(const QList<int> &sections) { m_expandedSections = sections; }
    bool useCollapsibleHeader() const { return m_useCollapsibleHeader; }
    void setUseCollapsibleHeader(bool use) { m_useCollapsibleHeader = use; }
    bool shouldShowHeaderCell() const { return m_shouldShowHeaderCell; }
    void setShouldShowHeaderCell(bool show) { m_shouldShowHeaderCell = show; }

    // The table (loads the view).
    TableView *tableView();

    // Data source and delegate.
    int numberOfSectionsInTableView(TableView *tableView) override;
    int tableViewNumberOfRowsInSection(TableView *tableView, int section) override;
    TableViewCell *tableViewCellForRowAtIndexPath(TableView *tableView, const IndexPath &indexPath) override;
    int tableViewHeightForRowAtIndexPath(TableView *tableView, const IndexPath &indexPath) override;
    std::optional<IndexPath> tableViewWillSelectRowAtIndexPath(TableView *tableView, const IndexPath &indexPath) override;
    void tableViewDidSelectRowAtIndexPath(TableView *tableView, const IndexPath &indexPath) override;

    // The place type of content row `row` in a section of `count` objects.
    static int cellTypeForRow(int row, int count, bool headerShown);

protected:
    void loadView() override;
    // Hooks, empty in the base.
    virtual void setupContentCell(KDUTableBaseCell *cell, const IndexPath &indexPath);
    virtual void setupHeaderCell(TableViewCell *cell, const IndexPath &indexPath);

private:
    QList<QVariantList> m_objects;
    QList<int> m_expandedSections{0};
    bool m_useCollapsibleHeader = true;
    bool m_shouldShowHeaderCell = false;
    QPointer<TableView> m_tableView;
};
