/*
 * Builds the history table's sections from a user's measurements and answers the table's questions
 * about them. Each measurement's date is read once into a millisecond key; the user-level factory
 * stable-sorts the keys newest first, and monthlySections then walks them in that order, opening a
 * section whenever a key leaves the current CalendarMonth, so months group only when the input is
 * already sorted. Index paths map onto m_source with row 0 as each section's summary row and row r
 * as measurement r - 1. A delete marks and saves the record and tells the delegate before it edits
 * m_source and the table, and it skips those edits when the lifetime token shows the object was
 * destroyed meanwhile.
 */
#include "app/history/MeasurementDataSource.h"

// The card cell's header names its views' classes only.
#include "platform/ui/ImageView.h"
#include "platform/ui/Label.h"
#include "app/views/AttributedLabel.h"
#include "app/history/HeartRateMeasurementCell.h"
#include "app/history/HeartRateMeasurementSectionHeader.h"
#include "platform/LifetimeGuard.h"

#include <QDate>
#include <QDateTime>

#include <algorithm>
#include <limits>
#include <utility>
#include <vector>

namespace {

using Measurement = KDDatabaseHeartRateMeasurement;
using Dated = std::pair<qint64, Measurement::Ptr>; // milliseconds since 1970 (UTC), the measurement

// As the smallest qint64, this key sorts undated measurements after all dated ones under the
// descending sort, and CalendarMonth treats it as a month of its own.
constexpr qint64 kNoDate = std::numeric_limits<qint64>::min();

qint64 dateKey(const Measurement &measurement)
{
    const QDateTime date = measurement.date();
    return date.isValid() ? date.toMSecsSinceEpoch() : kNoDate;
}

// The instants of one calendar month of the local time zone: from the start of its first day to the
// start of the next month's first day (each found once, so that a long history is split with two
// conversions per month and none per measurement).
class CalendarMonth {
public:
    // For example, a key on 15 March gives the span from the local start of 1 March up to, but not
    // including, the local start of 1 April.
    explicit CalendarMonth(qint64 ms)
    {
        // An undated key leaves m_dated false, so contains then matches kNoDate and nothing else.
        if (ms == kNoDate)
            return;
        const QDate day = QDateTime::fromMSecsSinceEpoch(ms).date();
        const QDate first(day.year(), day.month(), 1);
        m_from = first.startOfDay().toMSecsSinceEpoch();
        // addMonths(1) on the first day also rolls December over into January of the next year.
        m_to = first.addMonths(1).startOfDay().toMSecsSinceEpoch();
        m_dated = true;
    }
    // Measurements without a date share one section of their own.
    bool contains(qint64 ms) const { return m_dated ? ms != kNoDate && ms >= m_from && ms < m_to : ms == kNoDate; }

private:
    bool m_dated = false;
    qint64 m_from = 0;
    qint64 m_to = 0;
};

// Type 0 accepts everything; a measurement without a type counts as type 0, so only the "all"
// filter shows it.
bool passesType(const Measurement &measurement, int type)
{
    return type == 0 || measurement.measurementType().value_or(0) == type;
}

// The sections of the dated measurements of the type, in the order given; empty when none passes.
QList<MeasurementDataSource::Section> monthlySections(const std::vector<Dated> &measurements, int type)
{
    // The reserve calls here and below are capacity hints only and do not limit the number of
    // sections or rows.
    QList<MeasurementDataSource::Section> source;
    source.reserve(12);
    std::optional<CalendarMonth> month;
    for (const Dated &dated : measurements) {
        // A skipped measurement leaves the current month open, so filtering never splits one month
        // into two sections.
        if (!dated.second || !passesType(*dated.second, type))
            continue;
        // For example, keys on 3 May, 28 April and 2 April give the sections [May] and [April,
        // April]; an unsorted order such as May, April, May would instead give three sections.
        if (!month || !month->contains(dated.first)) {
            month.emplace(dated.first);
            source.append(MeasurementDataSource::Section());
            source.last().reserve(10);
        }
        source.last().append(dated.second);
    }
    return source;
}

} // namespace

TableView::CellFactory MeasurementDataSource::cellNib()
{
    return [] { return new HeartRateMeasurementCell(); };
}

QString MeasurementDataSource::cellReuseIdentifier()
{
    return HeartRateMeasurementCell::kReuseIdentifier;
}

TableView::CellFactory MeasurementDataSource::sectionNib()
{
    return [] { return new HeartRateMeasurementSectionHeader(); };
}

QString MeasurementDataSource::sectionHeaderReuseIdentifier()
{
    return HeartRateMeasurementSectionHeader::kReuseIdentifier;
}

void MeasurementDataSource::registerNibsWithTableView(TableView *tableView)
{
    tableView->registerCellFactory(cellReuseIdentifier(), cellNib());
    tableView->registerCellFactory(sectionHeaderReuseIdentifier(), sectionNib());
}

std::unique_ptr<MeasurementDataSource> MeasurementDataSource::dataSourceOfAllMeasurementsFilteredByType(int type, const KDDatabaseUser::Ptr &user,
                                                                                                       bool monthlySeperated)
{
    // Without a user there is nothing to fetch, and the caller receives null just as when nothing
    // matches.
    if (!user)
        return nullptr;
    const QList<Measurement::Ptr> fetched = user->heartRateMeasurementsFilteredByType(type);
    // Each date is read once; equal dates keep the store's order.
    std::vector<Dated> dated;
    dated.reserve(size_t(fetched.size()));
    for (const Measurement::Ptr &measurement : fetched) {
        if (measurement)
            dated.emplace_back(dateKey(*measurement), measurement);
    }
    std::stable_sort(dated.begin(), dated.end(), [](const Dated &a, const Dated &b) { return a.first > b.first; });
    // The flat path hands the sorted list on, and dataSourceOfMeasurements applies the type test
    // again and builds a single section from it.
    if (!monthlySeperated) {
        QList<Measurement::Ptr> sorted;
        sorted.reserve(qsizetype(dated.size()));
        for (const Dated &entry : dated)
            sorted.append(entry.second);
        return dataSourceOfMeasurements(sorted, type, false);
    }
    QList<Section> source = monthlySections(dated, type);
    // Returning null rather than an empty object lets the caller tell "nothing to show" from a
    // list.
    if (source.isEmpty())
        return nullptr;
    return std::unique_ptr<MeasurementDataSource>(new MeasurementDataSource(std::move(source)));
}

std::unique_ptr<MeasurementDataSource> MeasurementDataSource::dataSourceOfMeasurements(const QList<Measurement::Ptr> &measurements, int type,
                                                                                      bool monthlySeperated)
{
    QList<Section> source;
    if (monthlySeperated) {
        std::vector<Dated> dated;
        dated.reserve(size_t(measurements.size()));
        for (const Measurement::Ptr &measurement : measurements) {
            if (measurement)
                dated.emplace_back(dateKey(*measurement), measurement);
        }
        // This branch keeps the caller's order as given and does not sort it first.
        source = monthlySections(dated, type);
    } else {
        Section all;
        for (const Measurement::Ptr &measurement : measurements) {
            if (measurement && passesType(*measurement, type))
                all.append(measurement);
        }
        if (!all.isEmpty())
            source.append(all);
    }
    if (source.isEmpty())
        return nullptr;
    return std::unique_ptr<MeasurementDataSource>(new MeasurementDataSource(std::move(source)));
}

MeasurementDataSource::Measurement::Ptr MeasurementDataSource::measurementAtIndexPath(const IndexPath &indexPath) const
{
    // Row 0 is the summary row and has no measurement. For example, section 2, row 3 returns
    // m_source[2][2].
    if (indexPath.section < 0 || indexPath.section >= m_source.size() || indexPath.row < 1)
        return nullptr;
    const Section &section = m_source[indexPath.section];
    return indexPath.row - 1 < section.size() ? section[indexPath.row - 1] : nullptr;
}

QList<MeasurementDataSource::Measurement::Ptr> MeasurementDataSource::allMeasurements() const
{
    QList<Measurement::Ptr> all;
    for (const Section &section : m_source)
        all.append(section);
    return all;
}

// Sections are walked in their stored order, so the result is newest first only when they were
// built from a sorted list; a count of 0 or less returns an empty list.
QList<MeasurementDataSource::Measurement::Ptr> MeasurementDataSource::newestMeasurements(int count) const
{
    QList<Measurement::Ptr> newest;
    for (const Section &section : m_source) {
        for (const Measurement::Ptr &measurement : section) {
            if (newest.size() >= count)
                return newest;
            newest.append(measurement);
        }
    }
    return newest;
}

int MeasurementDataSource::numberOfSectionsInTableView(TableView *)
{
    return int(m_source.size());
}

int MeasurementDataSource::tableViewNumberOfRowsInSection(TableView *, int section)
{
    // Each section has one row per measurement plus its summary row, so 4 measurements give 5
    // rows; a section out of range gives 0 rows.
    return section >= 0 && section < m_source.size() ? int(m_source[section].size()) + 1 : 0;
}

TableViewCell *MeasurementDataSource::tableViewCellForRowAtIndexPath(TableView *tableView, const IndexPath &indexPath)
{
    if (indexPath.section < 0 || indexPath.section >= m_source.size())
        return nullptr;
    // The casts below rely on the factories that registerNibsWithTableView registers under these
    // identifiers.
    if (indexPath.row == 0) {
        auto *header = static_cast<HeartRateMeasurementSectionHeader *>(
            tableView->dequeueReusableCellWithIdentifier(sectionHeaderReuseIdentifier()));
        // The summary row receives the whole section, from which it shows the month, count and
        // average.
        if (header)
            header->setMeasurementsData(m_source[indexPath.section]);
        return header;
    }
    auto *cell = static_cast<HeartRateMeasurementCell *>(tableView->dequeueReusableCellWithIdentifier(cellReuseIdentifier()));
    if (cell)
        cell->setHeartRateMeasurement(measurementAtIndexPath(indexPath));
    return cell;
}

bool MeasurementDataSource::tableViewCanEditRowAtIndexPath(TableView *, const IndexPath &indexPath)
{
    // Summary rows cannot be swiped, so a delete always targets a row of 1 or more.
    return indexPath.row != 0;
}

void MeasurementDataSource::tableViewCommitEditingStyle(TableView *tableView, EditingStyle style, const IndexPath &indexPath)
{
    if (style != EditingStyle::Delete)
        return;
    const Measurement::Ptr measurement = measurementAtIndexPath(indexPath);
    if (!measurement)
        return;
    // Soft delete: the record stays, marked, until a download reply removes it.
    measurement->markAsDeleted();
    measurement->save();
    // Should the delegate replace this data source while it is told, the table is left to the
    // reload that replaced it.
    const LifetimeToken alive = m_lifetime.token();
    if (MeasurementDataSourceDelegate *delegate = m_delegate.get())
        delegate->dataSourceDidDeleteMeasurement(this, measurement);
    if (alive.expired())
        return;
    // The row is shifted down by one to skip the summary row, matching measurementAtIndexPath.
    Section &section = m_source[indexPath.section];
    section.removeAt(indexPath.row - 1);
    if (section.isEmpty()) {
        // The section goes with its summary row, the deleted row fading with it.
        m_source.removeAt(indexPath.section);
        tableView->deleteSections({indexPath.section}, TableView::RowAnimation::Fade);
    } else {
        tableView->deleteRowsAtIndexPaths({indexPath}, TableView::RowAnimation::Fade);
    }
    // The delegate hears that the list is empty only after the table has finished its own
    // deletion.
    if (m_source.isEmpty()) {
        if (MeasurementDataSourceDelegate *delegate = m_delegate.get())
            delegate->dataSourcDidDeleteAllMeasurementsForSelectedType(this);
    }
}

int MeasurementDataSource::tableViewHeightForRowAtIndexPath(TableView *, const IndexPath &indexPath) const
{
    return indexPath.row == 0 ? kSummaryRowHeight : kMeasurementRowHeight;
}

int MeasurementDataSource::tableViewHeightForHeaderInSection(TableView *, int) const
{
    // The table shows no headers of its own, because each section's summary is row 0.
    return 0;
}

View *MeasurementDataSource::tableViewViewForHeaderInSection(TableView *, int) const
{
    return nullptr;
}
