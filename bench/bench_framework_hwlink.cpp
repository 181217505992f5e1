// The hardware link's hot paths over the toy's device-linked storage and a fake memory server:
// the component's process call publishing three reported meters (audio thread), one device
// meter message into the meter slots and one device change into the controller's queue
// (server thread, with the server's lock held: these delay every client of the server), and
// the controller's timer tick that turns seven queued changes into host edits (main thread).
// Items are calls (changes for the tick); compare ns per item.
#include <benchmark/benchmark.h>

#include <thread>
#include <vector>

#include "framework/testsupport/ToyEffect.h"
#include "framework/testsupport/ToyLinkedStorage.h"
#include "framework/vst3/ODQVst3ControllerWrapper.h"
#include "framework/vst3/ODQVst3EffectWrapper.h"
#include "framework/vst3/OVst3ControllerWrapper.h"
#include "framework/vst3/testsupport/PluginPair.h"
#include "testhost/ProcessData.h"
#include "testhost/testsupport/DeviceLinkHost.h"

namespace {

using namespace Kolvarden;
using namespace Kolvarden::Vst;

// The device addresses the toy maps, with values inside the fake's ranges.
constexpr uint16 kAddresses[] = { 28, 29, 30, 33, 39, 40, 41 };

// The toy's device-linked configuration and a device-link host with a fake server.
struct LinkedHost {
    LinkedHost()
    {
        toyConfig() = ToyConfig {};
        toyConfig().linked = true;
        toyConfig().meterCount = 3;
    }
    qb::test::DeviceLinkHost host;
};

// The hardware-linked pair on it, connected.
struct Linked : LinkedHost, qb::test::PluginPair<ODQVst3EffectWrapper, ODQVst3ControllerWrapper> {
    Linked()
        : PluginPair(host.context())
    {
    }
};

std::vector<int32_t> meterMessage(int32_t level)
{
    std::vector<int32_t> values(40, 0);
    for (uint16_t place : kToyDeviceMeters)
        if (place < values.size())
            values[place] = level;
    return values;
}

void BM_LinkedProcessPublishesMeters(benchmark::State& state)
{
    Linked link;
    const std::vector<int32_t> values = meterMessage(4096);
    link.component->onMeters(reinterpret_cast<const uint32_t*>(values.data()), int32_t(values.size()));
    auto out = qb::testhost::make<qb::testhost::ParameterChanges>(4, 4);
    ProcessData data {};
    data.numSamples = 256;
    data.outputParameterChanges = out.get();
    for (auto _ : state) {
        out->clear();
        link.component->process(data);
    }
    state.SetItemsProcessed(int64_t(state.iterations()));
}
BENCHMARK(BM_LinkedProcessPublishesMeters);

void BM_MeterMessageIntoSlots(benchmark::State& state)
{
    Linked link;
    std::vector<int32_t> values = meterMessage(0);
    int32_t level = 0;
    for (auto _ : state) {
        values[kToyDeviceMeters[0]] = level++ & 8191;
        link.component->onMeters(reinterpret_cast<const uint32_t*>(values.data()), int32_t(values.size()));
    }
    state.SetItemsProcessed(int64_t(state.iterations()));
}
BENCHMARK(BM_MeterMessageIntoSlots);

void BM_DeviceChangeOnAServerThread(benchmark::State& state)
{
    // Made on a thread of its own, so this thread plays the server's: changes are queued.
    std::unique_ptr<Linked> link;
    std::thread([&] { link = std::make_unique<Linked>(); }).join();
    int32_t value = 0;
    size_t next = 0;
    for (auto _ : state) {
        link->controller->onMemoryChanged(kAddresses[next], 0, value & 1, u"text");
        next = next + 1 == std::size(kAddresses) ? 0 : next + 1;
        ++value;
    }
    state.SetItemsProcessed(int64_t(state.iterations()));
    std::thread([&] { link.reset(); }).join();
}
BENCHMARK(BM_DeviceChangeOnAServerThread);

void BM_TickTurnsQueuedChangesIntoEdits(benchmark::State& state)
{
    std::unique_ptr<Linked> link;
    std::thread([&] { link = std::make_unique<Linked>(); }).join();
    int32_t round = 0;
    for (auto _ : state) {
        state.PauseTiming();
        // From a thread that is not the controller's: the changes wait for its tick.
        for (uint16 address : kAddresses)
            link->controller->onMemoryChanged(address, 0, (round + address) & 1, nullptr);
        ++round;
        state.ResumeTiming();
        link->host.advance(OVst3ControllerWrapper::kTimerPeriodMs);
    }
    state.SetItemsProcessed(int64_t(state.iterations()) * int64_t(std::size(kAddresses)));
    std::thread([&] { link.reset(); }).join();
}
BENCHMARK(BM_TickTurnsQueuedChangesIntoEdits);

} // namespace

BENCHMARK_MAIN();
