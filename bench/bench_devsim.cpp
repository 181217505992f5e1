// The simulated device as the upper layers meet it: a parameter change written on one port
// and echoed to another through the real driver module, and the dumps the device builds.
#include "com/testsupport/StubUnknown.h"
#include "devsim/DeviceMemory.h"
#include "devsim/DeviceSimulator.h"
#include "devsim/DumpBlob.h"
#include "devsim/SysExCodec.h"
#include "testsupport/TempDir.h"
#include "usbdriver/WireSocket.h"
#include "usbdriver/testsupport/DriverModule.h"

#include <benchmark/benchmark.h>

#include "bench/Once.h"
#include "bench/Percentiles.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdlib>
#include <vector>

namespace {

using namespace qb;

// Counts deliveries; the benchmark thread spins on the count.
class EchoCounter final : public qb::test::StubUnknown<IUsbBulkPortObserver> {
public:
    // Counts only receive events. Any other event is accepted with S_OK and leaves the count
    // alone, so it cannot end the benchmark's wait early.
    HRESULT notify(uint32_t, uint32_t event, uintptr_t, void*) override
    {
        if (event == kUsbEventReceived)
            ++count;
        return S_OK;
    }
    std::atomic<long> count { 0 };
};

struct Port {
    IUsbBulk* driver = nullptr;
    IUsbBulkDev* dev = nullptr;
    IUsbBulkPort* port = nullptr;
    // Stops at the first step that fails. The pointers not reached stay null, and the destructor
    // releases just what was obtained.
    bool open()
    {
        driver = test::createDriver();
        return driver && SUCCEEDED(driver->getDevice(0, &dev)) && SUCCEEDED(dev->getPort(0, &port));
    }
    // Releases in the reverse of the order in which open() obtained them: port, device, driver.
    ~Port()
    {
        for (IUnknown* p :
            { static_cast<IUnknown*>(port), static_cast<IUnknown*>(dev), static_cast<IUnknown*>(driver) })
            if (p)
                p->Release();
    }
};

void BM_ChangeEchoedToAnotherPort(benchmark::State& state)
{
    test::TempDir dir("benchdev");
    const std::string socket = dir.file("dev.sock");
    ::setenv("QB318_USBDRIVER_MODULE", QB318_BENCH_USBDRIVER, 1);
    std::string error;
    if (!test::prepareDriverModule(dir.file("registry"), socket, error)) {
        state.SkipWithError(error.c_str());
        return;
    }
    devsim::SimulatorOptions options;
    options.socketPath = socket;
    devsim::DeviceSimulator sim(options);
    // Declared after the simulator, so both ports are released before it is destroyed.
    Port writer, listener;
    EchoCounter echoes;
    if (!sim.start(error) || !writer.open() || !listener.open()
        || FAILED(listener.port->setObserver(kUsbPortObserveReceive, &echoes))) {
        state.SkipWithError("no device");
        return;
    }
    std::vector<double> micros;
    std::int32_t level = 0;
    for (auto _ : state) {
        // The level runs from 0 to 127 and wraps, so call 128 sends 0 again and each message
        // differs from the one before it.
        auto message = devsim::parameterChangeMessage(10, 0, level++ % 128);
        // Read before the write: an echo can arrive before write() returns, and a count taken
        // afterwards would already include it, leaving the loop below waiting for another.
        const long before = echoes.count;
        const auto start = std::chrono::steady_clock::now();
        writer.port->write(kUsbWriteSync, std::uint32_t(message.size()), message.data(), nullptr);
        // Spins rather than sleeps, so that no wake-up delay is added to the measured time.
        while (echoes.count == before)
            ;
        micros.push_back(
            std::chrono::duration<double, std::micro>(std::chrono::steady_clock::now() - start).count());
    }
    // The counter is declared after the ports and so destroyed before them; the listener must let
    // go of it first.
    listener.port->setObserver(kUsbObserverRemove, &echoes);
    qb::bench::reportPercentiles(state, micros, "us");
}
BENCHMARK(BM_ChangeEchoedToAnotherPort)->Iterations(qb::bench::iterations(2000))->UseRealTime();

void BM_AllDumpMessage(benchmark::State& state)
{
    // Built once, outside the timed loop: a pass pays for the dump and its message, not for
    // setting up the memory.
    devsim::DeviceMemory memory;
    std::size_t bytes = 0;
    for (auto _ : state) {
        const auto message = devsim::bulkDumpMessage(devsim::kDumpModeAll, memory.dump(devsim::kDumpModeAll));
        // Sums the real sizes, so the total needs no multiplying by the iterations; an empty
        // result adds 0.
        bytes += message ? message->size() : 0;
        benchmark::DoNotOptimize(message);
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(bytes));
}
BENCHMARK(BM_AllDumpMessage);

} // namespace

BENCHMARK_MAIN();
