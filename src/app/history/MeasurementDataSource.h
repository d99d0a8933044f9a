#pragma once
// The history's table: a user's live measurements, newest first, in one section per calendar month
// (the local time zone's), newest month first. Row 0 of a section is its summary row (month, count,
// average; HeartRateMeasurementSectionHeader, 30 points); rows 1..n are its measurements (the card
// cell, 62 points), row r showing the section's measurement r - 1. The table has no section headers
// of its own.
//
// A swipe on a measurement row deletes it softly: the record is marked deleted (what the download
// of the synchronisation sends to the server) and saved, the delegate is told, the row fades out,
// and an emptied section fades out with its summary row; the delegate hears when none is left.
//
// Main thread only. The data source holds its measurements strongly and its delegate weakly; the
// table does not own it (the history does, and replaces it on every reload).
#include "app/history/MeasurementDataSourceDelegate.h"
#include "database/KDDatabaseHeartRateMeasurement.h"
#include "database/KDDatabaseUser.h"
#include "platform/LifetimeGuard.h"
#include "platform/ui/TableView.h"
#include "platform/ui/TableViewDataSource.h"
#include "platform/ui/WeakDelegate.h"

#include <QList>

#include <memory>

class View;

class MeasurementDataSource : public TableViewDataSource {
public:
    using Measurement = KDDatabaseHeartRateMeasurement;
    using Section = QList<Measurement::Ptr>;

    static constexpr int kSummaryRowHeight = 30;
    static constexpr int kMeasurementRowHeight = 62;

    // The row prototypes, each registered with the table under its reuse identifier.
    static TableView::CellFactory cellNib();
    static QString cellReuseIdentifier();           // "HeartRateMeasurementCell"
    static TableView::CellFactory sectionNib();
    static QString sectionHeaderReuseIdentifier();  // "HeartRateMeasurementSectionHeader"
    // Registers both with the table.
    static void registerNibsWithTableView(TableView *tableView);

    // The user's live measurements of the type (0: every type), sorted by date, newest first, then
    // as `dataSourceOfMeasurements`. Null without a user or when none matches.
    static std::unique_ptr<MeasurementDataSource> dataSourceOfAllMeasurementsFilteredByType(int type, const KDDatabaseUser::Ptr &user,
                                                                                            bool monthlySeperated);
    // The measurements of the type (0: all) in the order given (newest first), a new section
    // wherever a measurement lies in another calendar month than the one before it; without
    // `monthlySeperated` one section of all of them. Null when none passes the type test.
    static std::unique_ptr<MeasurementDataSource> dataSourceOfMeasurements(const QList<Measurement::Ptr> &measurements, int type,
                                                                           bool monthlySeperated);

    // The measurement of a row >= 1; null for a summary row or a row that does not exist.
    Measurement::Ptr measurementAtIndexPath(const IndexPath &indexPath) const;
    // The number of sections: zero exactly when there is nothing to show.
    int numberOfMeasurements() const { return int(m_source.size()); }
    // Every measurement of every section, newest first.
    QList<Measurement::Ptr> allMeasurements() const;
    // The first (newest) `count` of them.
    QList<Measurement::Ptr> newestMeasurements(int count) const;
    const QList<Section> &source() const { return m_source; }

    MeasurementDataSourceDelegate *delegate() const { return m_delegate.get(); }
    void setDelegate(MeasurementDataSourceDelegate *delegate) { m_delegate.set(delegate); }

    // ---- Table ----
    int numberOfSectionsInTableView(TableView *tableView) override;
    int tableViewNumberOfRowsInSection(TableView *tableView, int section) override;
    TableViewCell *tableViewCellForRowAtIndexPath(TableView *tableView, const IndexPath &indexPath) override;
    bool tableViewCanEditRowAtIndexPath(TableView *tableView, const IndexPath &indexPath) override;
    void tableViewCommitEditingStyle(TableView *tableView, EditingStyle style, const IndexPath &indexPath) override;

    // ---- Layout (the history forwards these from the table's delegate) ----
    int tableViewHeightForRowAtIndexPath(TableView *tableView, const IndexPath &indexPath) const;
    int tableViewHeightForHeaderInSection(TableView *tableView, int section) const;
    View *tableViewViewForHeaderInSection(TableView *tableView, int section) const;

private:
    explicit MeasurementDataSource(QList<Section> source) : m_source(std::move(source)) {}

    QList<Section> m_source;
    WeakDelegate<MeasurementDataSourceDelegate> m_delegate;
    LifetimeGuard m_lifetime;
};
