// bench_tables: opening a table screen — made, given its data, laid out and painted once (the first
// screen a person sees) — for a history of 10,000 rows in 100 sections against one of 100 rows.
// Both run in the same process; the closing line gives their ratio (the large table should open
// within 2 times the small one's time: only the rows on screen are built).
#include "platform/ui/Animator.h"
#include "platform/ui/TableView.h"
#include "platform/ui/TableViewCell.h"
#include "platform/ui/TableViewDataSource.h"
#include "platform/ui/Label.h"
#include "platform/ui/Window.h"

#include <QApplication>
#include <QImage>
#include <QPainter>

#include <benchmark/benchmark.h>

#include <cstdio>
#include <map>

namespace {

class History : public TableViewDataSource {
public:
    History(int sections, int rows) : m_sections(sections), m_rows(rows) {}
    int numberOfSectionsInTableView(TableView *) override { return m_sections; }
    int tableViewNumberOfRowsInSection(TableView *, int) override { return m_rows; }
    QString tableViewTitleForHeaderInSection(TableView *, int section) override
    {
        return QStringLiteral("Month %1 · %2 measurements").arg(section + 1).arg(m_rows);
    }
    TableViewCell *tableViewCellForRowAtIndexPath(TableView *table, const IndexPath &path) override
    {
        TableViewCell *cell = table->dequeueReusableCellWithIdentifier(QStringLiteral("measurement"));
        cell->textLabel()->setText(QStringLiteral("%1 bpm").arg(60 + (path.row * 7 + path.section) % 60));
        cell->detailTextLabel()->setText(QStringLiteral("Day %1, 08:15 · resting").arg(path.row % 28 + 1));
        cell->setAccessoryType(TableViewCell::AccessoryDisclosureIndicator);
        return cell;
    }

private:
    int m_sections;
    int m_rows;
};

// One opening: a table in the window's screen area, loaded by its first layout, painted once.
void openTable(Window &window, History &history, QImage &canvas)
{
    auto *table = new TableView(window.contentView());
    table->registerCellFactory(QStringLiteral("measurement"), [] { return new TableViewCell(); });
    table->setDataSource(&history);
    table->setFrame(window.contentView()->rect());
    table->show();
    QPainter painter(&canvas);
    window.render(&painter);
    painter.end();
    benchmark::DoNotOptimize(table->numberOfSections());
    delete table;
}

void BM_OpenTable(benchmark::State &state)
{
    const int sections = int(state.range(0));
    const int rowsPerSection = int(state.range(1));
    Window window;
    window.show();
    QImage canvas(window.size() * 2, QImage::Format_ARGB32_Premultiplied);
    canvas.setDevicePixelRatio(2);
    History history(sections, rowsPerSection);
    for (auto _ : state)
        openTable(window, history, canvas);
    state.counters["rows"] = double(sections) * rowsPerSection;
}
BENCHMARK(BM_OpenTable)->Args({1, 100})->Args({100, 100})->Unit(benchmark::kMillisecond)->MinTime(1.0);

// Keeps each run's time so that the ratio can be printed at the end.
class RatioReporter : public benchmark::ConsoleReporter {
public:
    std::map<std::string, double> times;
    void ReportRuns(const std::vector<Run> &runs) override
    {
        for (const Run &run : runs) {
            if (run.run_type == Run::RT_Iteration)
                times[run.benchmark_name()] = run.GetAdjustedRealTime();
        }
        ConsoleReporter::ReportRuns(runs);
    }
};

} // namespace

int main(int argc, char **argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    Animator::shared().setDurationScale(0);
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();
    const auto small = reporter.times.find("BM_OpenTable/1/100/min_time:1.000");
    const auto large = reporter.times.find("BM_OpenTable/100/100/min_time:1.000");
    if (small != reporter.times.end() && large != reporter.times.end() && small->second > 0)
        std::printf("10,000 rows in 100 sections open in %.2f times the time of 100 rows\n", large->second / small->second);
    return 0;
}
