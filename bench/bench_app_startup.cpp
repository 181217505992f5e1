// Start-up of the mixer application: from constructing the main window to an interactive
// console (target: under 300 ms). The window is built on the in-process memory server over a
// device side that takes every write, initialised as the program does it (settings file, the
// switcher taking the device), and counted as interactive once the switcher owns the device,
// the connect sequence has opened it, the cover is gone and the window has been drawn.
// Counters p50_ms and p99_ms. Runs in a private folder: the user's settings are not touched.
#include <benchmark/benchmark.h>

#include "app/areas/MaskWidget.h"
#include "app/mixer/testsupport/OfflineConsole.h"
#include "app/shell/AreaManager.h"
#include "app/shell/MainWindow.h"
#include "bench/Once.h"
#include "bench/Percentiles.h"
#include "bench/QtBenchMain.h"
#include "testsupport/IsolatedEnvironment.h"

#include <QApplication>
#include <QPixmap>

#include <chrono>
#include <memory>
#include <vector>

namespace {

using namespace qb::app;
using Clock = std::chrono::steady_clock;

void BM_StartUpToInteractiveConsole(benchmark::State& state)
{
    std::vector<double> ms;
    for (auto _ : state) {
        const auto start = Clock::now();
        auto window = std::make_unique<MainWindow>(qb::test::offlineServerParts());
        window->initialize(QString());
        window->show();
        const auto deadline = start + std::chrono::seconds(30);
        while ((window->isBusy() || window->areaManager()->mask()) && Clock::now() < deadline)
            QApplication::processEvents(QEventLoop::WaitForMoreEvents, 5);
        const QPixmap drawn = window->grab();
        benchmark::DoNotOptimize(drawn.cacheKey());
        ms.push_back(std::chrono::duration<double, std::milli>(Clock::now() - start).count());
        if (window->isBusy()) {
            state.SkipWithError("the console did not become interactive");
            break;
        }
        state.PauseTiming();
        window.reset();
        state.ResumeTiming();
    }
    state.SetItemsProcessed(state.iterations());
    qb::bench::reportPercentiles(state, ms, "ms");
}
BENCHMARK(BM_StartUpToInteractiveConsole)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(qb::bench::iterations(30));

} // namespace

int main(int argc, char** argv)
{
    qb::test::isolateEnvironment();
    return qb::bench::runWidgetBenchmarks(argc, argv);
}
