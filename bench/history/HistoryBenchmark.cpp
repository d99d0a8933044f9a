// bench_history: the history tab of a user with 10,000 measurements.
//
//   FetchMeasurements  the store's own fetch of the user's 10,000 live measurements (the baseline)
//   OpenHistory        the history screen made, given the user, its month sections built, laid out
//                      and its first screen painted once
//   ScrollHistory      a scroll from the top of the list to its end, a screen at a time; counts the
//                      rows it builds ("rowsBuilt") against the rows in the list ("rows")
//
// The closing line gives OpenHistory / FetchMeasurements in real and in CPU time (it should stay
// within 2: the list is built from the one fetch, and only the rows on screen are made); with
// --benchmark_repetitions=N it compares the medians, which a busy machine disturbs less.
#include "app/MainStoryboard.h"
#include "app/history/HistoryViewController.h"
#include "app/history/MeasurementDataSource.h"
#include "app/tools/HeartrateStyleSheet.h"
#include "database/KDDatabaseHeartRateMeasurement.h"
#include "database/KDDatabaseUser.h"
#include "database/store/KDPersistentStore.h"
#include "platform/ui/Animator.h"
#include "platform/ui/Storyboard.h"
#include "platform/ui/TableView.h"
#include "platform/ui/Window.h"
#include "stylesheet/KDStyleSheet.h"

#include <QApplication>
#include <QImage>
#include <QPainter>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include <cstdio>
#include <map>
#include <string>

namespace {

using Measurement = KDDatabaseHeartRateMeasurement;
constexpr int kRows = 10000;

// A store with one user's 10,000 measurements over about three years, saved, and the user.
struct Fixture {
    Fixture()
    {
        KDPersistentStore::open(dir.filePath(KDPersistentStore::kStoreFileName), &store);
        KDPersistentStore::setDefaultStore(store);
        user = KDDatabaseUser::createEntity();
        const QDateTime start(QDate(2022, 1, 1), QTime(7, 0));
        for (int i = 0; i < kRows; ++i) {
            Measurement::Ptr m = Measurement::createEntity();
            // Dates out of creation order, so that sorting has work to do.
            m->setDate(start.addSecs(qint64((i * 7919) % kRows) * 9000));
            m->setHeartRateValue(50 + i % 60);
            m->setMeasurementType(1 + i % 5);
            m->setMeasurementDuration(10.5);
            user->addHeartRateMeasurement(m);
        }
        user->saveAndWait();
    }
    QTemporaryDir dir;
    std::shared_ptr<KDPersistentStore> store;
    KDDatabaseUser::Ptr user;
};

Fixture &fixture()
{
    static Fixture *shared = new Fixture;
    return *shared;
}

void BM_FetchMeasurements(benchmark::State &state)
{
    Fixture &f = fixture();
    for (auto _ : state) {
        const QList<Measurement::Ptr> measurements = f.user->heartRateMeasurementsFilteredByType(0);
        if (measurements.size() != kRows)
            state.SkipWithError("wrong count");
        benchmark::DoNotOptimize(measurements);
    }
    state.SetItemsProcessed(state.iterations() * kRows);
}
BENCHMARK(BM_FetchMeasurements)->Unit(benchmark::kMillisecond);

// A shown window and a canvas at the phone's scale to paint it on.
struct Screen {
    Screen()
    {
        window.show();
        canvas.setDevicePixelRatio(2);
    }
    Window window;
    QImage canvas{window.size() * 2, QImage::Format_ARGB32_Premultiplied};

    // The history screen as the tab bar makes it, given the user, on the window and painted once.
    HistoryViewController *openHistory(const KDDatabaseUser::Ptr &user)
    {
        auto *history = qobject_cast<HistoryViewController *>(Storyboard::storyboardWithName(MainStoryboard::kName)
                                                                  ->instantiateViewControllerWithIdentifier(HistoryViewController::kStoryboardIdentifier));
        history->setCurrentUser(user);
        window.setRootViewController(history);
        QCoreApplication::processEvents();
        QPainter painter(&canvas);
        window.render(&painter);
        painter.end();
        return history;
    }
    void close(HistoryViewController *history)
    {
        window.setRootViewController(nullptr);
        delete history;
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QCoreApplication::processEvents();
    }
};

void BM_OpenHistory(benchmark::State &state)
{
    Fixture &f = fixture();
    Screen screen;
    for (auto _ : state) {
        HistoryViewController *history = screen.openHistory(f.user);
        if (!history->dataSource() || history->dataSource()->allMeasurements().size() != kRows)
            state.SkipWithError("the list does not hold every measurement");
        state.PauseTiming();
        screen.close(history);
        state.ResumeTiming();
    }
    state.SetItemsProcessed(state.iterations() * kRows);
}
BENCHMARK(BM_OpenHistory)->Unit(benchmark::kMillisecond);

void BM_ScrollHistory(benchmark::State &state)
{
    Fixture &f = fixture();
    Screen screen;
    HistoryViewController *history = screen.openHistory(f.user);
    TableView *table = history->tableView();
    // Every row the table makes from here on is counted.
    int built = 0;
    table->registerCellFactory(MeasurementDataSource::cellReuseIdentifier(), [&built] {
        ++built;
        return MeasurementDataSource::cellNib()();
    });
    table->registerCellFactory(MeasurementDataSource::sectionHeaderReuseIdentifier(), [&built] {
        ++built;
        return MeasurementDataSource::sectionNib()();
    });
    int rows = 0;
    for (int s = 0; s < table->numberOfSections(); ++s)
        rows += table->numberOfRowsInSection(s);
    for (auto _ : state) {
        for (int y = 0; y < table->contentSize().height(); y += table->height())
            table->setContentOffset(QPoint(0, y));
        table->setContentOffset(QPoint(0, 0));
    }
    state.counters["rows"] = rows;
    state.counters["rowsBuilt"] = built;
    screen.close(history);
}
BENCHMARK(BM_ScrollHistory)->Unit(benchmark::kMillisecond)->Iterations(3);

// Keeps each benchmark's real and CPU time per iteration (the median of the repetitions when there
// are several) so that the ratios can be printed at the end.
class RatioReporter : public benchmark::ConsoleReporter {
public:
    struct Times {
        double real = 0;
        double cpu = 0;
    };
    std::map<std::string, Times> times;
    void ReportRuns(const std::vector<Run> &runs) override
    {
        for (const Run &run : runs) {
            if (run.error_occurred || run.iterations <= 0)
                continue;
            const std::string name = run.run_name.function_name;
            const Times each{run.real_accumulated_time / double(run.iterations), run.cpu_accumulated_time / double(run.iterations)};
            if (run.run_type == Run::RT_Aggregate && run.aggregate_name == "median")
                m_median[name] = each;
            else if (run.run_type == Run::RT_Iteration)
                times[name] = each;
        }
        for (const auto &[name, median] : m_median)
            times[name] = median;
        ConsoleReporter::ReportRuns(runs);
    }

private:
    std::map<std::string, Times> m_median;
};

} // namespace

int main(int argc, char **argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    Animator::shared().setDurationScale(0);
    KDStyleSheet::setGlobalStyleSheet(std::make_shared<HeartrateStyleSheet>(HeartrateStyleSheet::kSheetName));
    MainStoryboard::registerStoryboard();
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();
    const auto fetch = reporter.times.find("BM_FetchMeasurements");
    const auto open = reporter.times.find("BM_OpenHistory");
    if (fetch != reporter.times.end() && open != reporter.times.end() && fetch->second.real > 0 && fetch->second.cpu > 0) {
        // Real time includes waiting for a processor on a busy machine; the thread's CPU time does not.
        const double real = open->second.real / fetch->second.real;
        const double cpu = open->second.cpu / fetch->second.cpu;
        std::printf("ratio BM_OpenHistory / BM_FetchMeasurements = %.2f real time, %.2f CPU time (bound 2.0)%s\n", real, cpu,
                    cpu <= 2.0 ? "" : "  OVER THE BOUND");
    }
    return 0;
}
