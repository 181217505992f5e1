// The console of the mixer page (both areas, every strip bound) over the in-process memory
// server without a device. Recall: a full scene loaded into the server, every change through
// to its control, and the whole console drawn again (target: under 50 ms); counters p50_ms and
// p99_ms. Meters: one batch of the device's meter values handed to the eight meters as the
// receive thread does, their events delivered and the changed meters repainted; counters
// per batch in microseconds.
#include <benchmark/benchmark.h>

#include "app/mixer/MeterController.h"
#include "app/mixer/testsupport/OfflineConsole.h"
#include "bench/Percentiles.h"
#include "bench/QtBenchMain.h"
#include "memapi/model/ParamAddress.h"

#include <QApplication>
#include <QPixmap>

#include <chrono>
#include <cstdint>
#include <vector>

namespace {

using namespace qb::app;
namespace mem = qb::mem;
using Clock = std::chrono::steady_clock;

std::vector<std::uint8_t> currentScene(IQBMemAPI* api)
{
    std::uint8_t* blob = nullptr;
    std::uint32_t size = 0;
    if (FAILED(api->getCurrentScene(&blob, &size, false)))
        return {};
    std::vector<std::uint8_t> bytes(blob, blob + size);
    CoTaskMemFree(blob);
    return bytes;
}

// A scene in which every console control differs from the other scene's.
std::vector<std::uint8_t> sceneWith(IQBMemAPI* api, int level, int pan, int on)
{
    for (std::uint16_t c = 0; c < 4; ++c) {
        api->setValue(mem::ChSendMixBus1Level, c, level + c, 0, 0, true);
        api->setValue(mem::ChSendMixBus1Pan, c, pan, 0, 0, true);
        api->setValue(mem::ChSendMixBus1Onf, c, on, 0, 0, true);
        api->setValue(mem::ChSendFxBusLevel, c, level / 2 + c, 0, 0, true);
        api->setValue(mem::ChPhaseOnf, c, on, 0, 0, true);
    }
    api->setValue(mem::DawSendMixBus1Level, 0, level, 0, 0, true);
    api->setValue(mem::DawSendMixBus1Bal, 0, pan, 0, 0, true);
    api->setValue(mem::MasterMixBus1Level, 0, level, 0, 0, true);
    api->setValue(mem::MasterMixBus1Bal, 0, pan, 0, 0, true);
    api->setValue(mem::FxRevTime, 0, level / 2, 0, 0, true);
    api->setValue(mem::FxRevBus1Level, 0, level, 0, 0, true);
    return currentScene(api);
}

void BM_SceneRecallRedrawn(benchmark::State& state)
{
    qb::test::OfflineConsole console;
    IQBMemAPI* api = console.api();
    const std::vector<std::uint8_t> scenes[2] = { sceneWith(api, 40, -12, 0), sceneWith(api, 110, 9, 1) };
    QApplication::processEvents();
    std::vector<double> ms;
    int which = 0;
    for (auto _ : state) {
        const auto start = Clock::now();
        api->setCurrentScene(scenes[which].data(), std::uint32_t(scenes[which].size()), 0);
        QApplication::processEvents();
        const QPixmap drawn = console.inner().grab();
        benchmark::DoNotOptimize(drawn.cacheKey());
        ms.push_back(std::chrono::duration<double, std::milli>(Clock::now() - start).count());
        which ^= 1;
    }
    state.SetItemsProcessed(state.iterations());
    qb::bench::reportPercentiles(state, ms, "ms");
}
BENCHMARK(BM_SceneRecallRedrawn)->Unit(benchmark::kMillisecond);

void BM_MeterBatchToWidgets(benchmark::State& state)
{
    qb::test::OfflineConsole console;
    const QList<MeterController*> meters = console.inner().findChildren<MeterController*>();
    // Two batches of the device's 40 values whose levels light different segment counts.
    std::vector<std::int32_t> batches[2] = { std::vector<std::int32_t>(40), std::vector<std::int32_t>(40) };
    for (int i = 0; i < 40; ++i) {
        batches[0][i] = 4000 + 97 * i;
        batches[1][i] = 6500 + 41 * i;
    }
    std::vector<double> us;
    int which = 0;
    for (auto _ : state) {
        const auto start = Clock::now();
        for (MeterController* meter : meters)
            meter->onMeterValues(batches[which].data(), std::uint32_t(batches[which].size()));
        QApplication::processEvents();
        us.push_back(std::chrono::duration<double, std::micro>(Clock::now() - start).count());
        which ^= 1;
    }
    state.SetItemsProcessed(state.iterations());
    state.counters["meters"] = double(meters.size());
    qb::bench::reportPercentiles(state, us, "us");
}
BENCHMARK(BM_MeterBatchToWidgets)->Unit(benchmark::kMicrosecond);

} // namespace

int main(int argc, char** argv)
{
    return qb::bench::runWidgetBenchmarks(argc, argv);
}
