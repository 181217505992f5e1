// The host extension in the test host, against the real memory server over the simulated
// device.
//  - BM_SetupAndRelease: the driver leaves and comes back, 100 times. Counters: the idle call
//    that sets the device up (first and later, ms), the time until the panes are attached
//    again (ms), and from the 10th to the last cycle, with the host's records of the calls
//    emptied every cycle: the resident set's growth and the allocator's (KiB), and the
//    objects from operator new not deleted (live_objects_growth).
//  - BM_IdleTick / BM_IdleTickHostingEffects: the extension's idle handlers (its own and the
//    hosted effects') called as the host calls them, with nothing pending, without and with the
//    13 hosted effects loaded; allocations per tick on the host's thread after warm-up.
//  - BM_MeterLag: the meters' lag behind the device as a user sees it: from the memory
//    server's receipt of a meter message to the first picture of the hosted strip's editor
//    that differs, the host's idle and the editor's timers running as often as they can (a
//    host's idle period adds to it). Messages come 250 ms apart, so that each change on the
//    screen is the newest message's.
#include <benchmark/benchmark.h>

#include "bench/Once.h"
#include "bench/Percentiles.h"

#include "ExtensionFixture.h"
#include "ExtensionViews.h"
#include "com/com.h"
#include "com/testsupport/StubUnknown.h"
#include "memapi/IQBMemAPI.h"
#include "memapi/model/ParamAddress.h"
#include "testhost/EffectWindow.h"
#include "testsupport/ScopedEnv.h"
#include "testsupport/Wait.h"
#include "testsupport/XvfbServer.h"

#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <malloc.h>
#include <mutex>
#include <new>
#include <string>
#include <vector>

namespace {

// Allocations made on the thread that counts (the host's), while it counts.
thread_local bool t_counting = false;
std::atomic<long> g_allocations { 0 };
// Objects from operator new not yet deleted, on every thread.
std::atomic<long> g_live { 0 };

} // namespace

void* operator new(std::size_t size)
{
    if (t_counting)
        g_allocations.fetch_add(1, std::memory_order_relaxed);
    if (void* p = std::malloc(size ? size : 1)) {
        g_live.fetch_add(1, std::memory_order_relaxed);
        return p;
    }
    throw std::bad_alloc();
}

// The replaced operator new takes its memory from malloc, so free is the matching release
// (the compiler cannot see that through the replacement).
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wmismatched-new-delete"
void operator delete(void* p) noexcept
{
    if (p)
        g_live.fetch_sub(1, std::memory_order_relaxed);
    std::free(p);
}
void operator delete(void* p, std::size_t) noexcept
{
    operator delete(p);
}
#pragma GCC diagnostic pop

namespace {

using Clock = std::chrono::steady_clock;
using qb::test::ExtensionFixture;
using qb::test::ExtensionSetup;

void setEnvironment()
{
    setenv("QB318_EXTENSION_MODULE", QB318_BENCH_EXTENSION, 1);
    setenv("QB318_MEMAPI_MODULE", QB318_BENCH_MEMAPI, 1);
    setenv("QB318_USBDRIVER_MODULE", QB318_BENCH_USBDRIVER, 1);
    setenv("QB318_DEVSIM", QB318_BENCH_DEVSIM, 1);
    setenv("QB318_VST3_DIR", QB318_BENCH_VST3_DIR, 1);
}

double msSince(Clock::time_point start)
{
    return std::chrono::duration<double, std::milli>(Clock::now() - start).count();
}

// What the allocator hands out (every arena and mapped chunk), in KiB.
double heapInUseKiB()
{
    const struct mallinfo2 m = mallinfo2();
    return double(m.uordblks + m.hblkhd) / 1024.0;
}

long residentKiB()
{
    long pages = 0;
    long resident = 0;
    if (FILE* f = std::fopen("/proc/self/statm", "r")) {
        if (std::fscanf(f, "%ld %ld", &pages, &resident) != 2)
            resident = 0;
        std::fclose(f);
    }
    return resident * 4;
}

ExtensionSetup withEffects()
{
    ExtensionSetup s;
    s.bundles = { "QB318-ChStrip_s", "QB318-ChStrip_m", "QB318-LUM-Q_HALL", "QB318-LUM-Q_ROOM",
        "QB318-LUM-Q_PLATE", "QB318-TK_Heritage_CLEAN", "QB318-TK_Heritage_CRUNCH", "QB318-TK_Heritage_LEAD",
        "QB318-TK_Heritage_DRIVE" };
    // No meter stream: the tick is measured with nothing pending.
    s.devsimArgs = {};
    return s;
}

bool started(ExtensionFixture& fixture, benchmark::State& state)
{
    setEnvironment();
    std::string error;
    if (!fixture.start(error) || !fixture.waitForDeviceOpen()) {
        state.SkipWithError(("no extension over the simulator: " + error).c_str());
        return false;
    }
    return true;
}

void BM_SetupAndRelease(benchmark::State& state)
{
    ExtensionFixture fixture { withEffects() };
    if (!started(fixture, state))
        return;
    auto& host = fixture.host();
    // Reserved, so that the figures' own storage is not counted as growth.
    std::vector<double> setupMs;
    std::vector<double> reopenMs;
    setupMs.reserve(size_t(state.max_iterations));
    reopenMs.reserve(size_t(state.max_iterations));
    double firstSetupMs = 0;
    long rssAt10 = 0;
    double heapAt10 = 0;
    long liveAt10 = 0;
    int cycle = 0;
    for (auto _ : state) {
        host.driver().setDriverName(u"Another ASIO Driver");
        host.ports().announce(Kolvarden::IPortRegistry::kAudioDriverChanged);
        host.pumpIdle();
        host.driver().setDriverName(u"Orvane Kolvarden USB ASIO");
        host.ports().announce(Kolvarden::IPortRegistry::kAudioDriverChanged);
        const auto start = Clock::now();
        host.pumpIdle();
        const double setup = msSince(start);
        if (!fixture.waitForDeviceOpen()) {
            state.SkipWithError("the device was not set up again");
            return;
        }
        reopenMs.push_back(msSince(start));
        if (cycle == 0)
            firstSetupMs = setup;
        else
            setupMs.push_back(setup);
        // The host's records of the calls are the host's memory, not the extension's; memory
        // the allocator keeps for reuse is not growth either.
        host.clearRecords();
        malloc_trim(0);
        if (++cycle == 10) {
            rssAt10 = residentKiB();
            heapAt10 = heapInUseKiB();
            liveAt10 = g_live.load();
        }
    }
    state.counters["first_setup_ms"] = firstSetupMs;
    qb::bench::reportPercentiles(state, setupMs, "ms", "setup");
    qb::bench::reportPercentiles(state, reopenMs, "ms", "panes_back");
    if (rssAt10) {
        host.clearRecords();
        malloc_trim(0);
        state.counters["rss_growth_KiB"] = double(residentKiB() - rssAt10);
        state.counters["heap_growth_KiB"] = heapInUseKiB() - heapAt10;
        state.counters["live_objects_growth"] = double(g_live.load() - liveAt10);
    }
}
BENCHMARK(BM_SetupAndRelease)->Iterations(qb::bench::iterations(100))->Unit(benchmark::kMillisecond);

void idleTick(benchmark::State& state, ExtensionSetup setup)
{
    ExtensionFixture fixture { std::move(setup) };
    if (!started(fixture, state))
        return;
    // Let the first connection's work (default scene, rate, panes) settle.
    fixture.pumpUntil([] { return false; }, 1000);
    auto& host = fixture.host();
    host.pumpIdle(100);
    // The handlers themselves: the host's own round (its call log, its copy of the list) is
    // not the extension's cost.
    const std::vector<Kolvarden::IIdleHandler*> handlers = host.idle().handlers();
    state.counters["idle_handlers"] = double(handlers.size());
    std::vector<double> tickUs;
    tickUs.reserve(size_t(state.max_iterations));
    g_allocations = 0;
    long ticks = 0;
    for (auto _ : state) {
        const auto start = Clock::now();
        t_counting = true;
        for (Kolvarden::IIdleHandler* handler : handlers)
            handler->onIdle();
        t_counting = false;
        tickUs.push_back(std::chrono::duration<double, std::micro>(Clock::now() - start).count());
        ++ticks;
    }
    qb::bench::reportPercentiles(state, tickUs, "us", "tick");
    state.counters["allocations_per_tick"] = ticks ? double(g_allocations.load()) / double(ticks) : 0;
}

void BM_IdleTick(benchmark::State& state)
{
    ExtensionSetup s;
    s.devsimArgs = {};
    idleTick(state, s);
}
BENCHMARK(BM_IdleTick)->Iterations(qb::bench::iterations(5000))->Unit(benchmark::kMicrosecond);

void BM_IdleTickHostingEffects(benchmark::State& state)
{
    idleTick(state, withEffects());
}
BENCHMARK(BM_IdleTickHostingEffects)->Iterations(qb::bench::iterations(5000))->Unit(benchmark::kMicrosecond);

// When the memory server last delivered a meter message, and how many it delivered.
class MeterClock final : public qb::test::StubUnknown<IMeterObserver> {
public:
    HRESULT onMeterValues(const int32_t*, uint32_t) override
    {
        std::lock_guard guard(mutex_);
        last_ = Clock::now();
        ++count_;
        return S_OK;
    }
    long count() const
    {
        std::lock_guard guard(mutex_);
        return count_;
    }
    Clock::time_point last() const
    {
        std::lock_guard guard(mutex_);
        return last_;
    }

private:
    mutable std::mutex mutex_;
    Clock::time_point last_ {};
    long count_ = 0;
};

void BM_MeterLag(benchmark::State& state)
{
    qb::test::XvfbServer xvfb;
    if (!xvfb.ok()) {
        state.SkipWithError(xvfb.error().c_str());
        return;
    }
    qb::test::ScopedEnv display;
    display.set("DISPLAY", xvfb.display());
    ExtensionSetup setup = withEffects();
    setup.devsimArgs = { "--meter-interval", "250" };
    ExtensionFixture fixture { setup };
    if (!started(fixture, state))
        return;
    // The strip on input 1 and its editor, as a user opens them from the channel's pane.
    auto pane = [&](const char* name) { return qb::test::paneValue(fixture.input(0), name); };
    if (!fixture.pumpUntil([&] { return pane("insertMode") && pane("editInsert"); })) {
        state.SkipWithError("the pane has no insert values");
        return;
    }
    pane("insertMode")->setValue(1, true);
    if (!fixture.pumpUntil([&] { return fixture.deviceValue(qb::mem::ChFxInsPostPatch, 0) > 0; })) {
        state.SkipWithError("the strip was not inserted");
        return;
    }
    pane("editInsert")->setValue(1, true);
    std::string error;
    qb::testhost::SkinWindow* window
        = qb::test::waitForWindowTitled(fixture, "Kolvarden QB318 Channel Strip 1");
    auto editor = window ? qb::testhost::openEffectEditor(*window, fixture.runLoop(), error) : nullptr;
    if (!window)
        error = "the window did not open";
    if (!editor) {
        state.SkipWithError(("no strip editor: " + error).c_str());
        return;
    }
    // A server object of our own, on a connection of its own to the device, hears the same
    // messages as the extension's at the same time: the device sends them to every port.
    void* obj = nullptr;
    if (CoCreateInstance(CLSID_MemAPI, nullptr, CLSCTX_INPROC_SERVER, IID_IQBMemAPI, &obj) < 0) {
        state.SkipWithError("no memory server");
        return;
    }
    auto* api = static_cast<IQBMemAPI*>(obj);
    void* service = nullptr;
    MeterClock clock;
    if (api->initialize() < 0 || api->QueryInterface(IID_IModelService, &service) < 0 || !service) {
        api->Release();
        state.SkipWithError("no model service");
        return;
    }
    auto* model = static_cast<IModelService*>(service);
    model->addMeterObserver(&clock);
    if (model->openDevice() < 0) {
        model->removeMeterObserver(&clock);
        model->Release();
        api->Release();
        state.SkipWithError("our server did not reach the device");
        return;
    }

    std::vector<double> lagMs;
    std::vector<uint32_t> picture = qb::test::editorPixels(*editor);
    for (auto _ : state) {
        const long before = clock.count();
        if (!fixture.pumpUntil([&] { return clock.count() > before; })) {
            state.SkipWithError("no meter message");
            break;
        }
        std::vector<uint32_t> now;
        if (!fixture.pumpUntil([&] { return (now = qb::test::editorPixels(*editor)) != picture; })) {
            state.SkipWithError("the editor did not change");
            break;
        }
        // From the newest message: one that moves a meter by less than a pixel changes nothing.
        lagMs.push_back(msSince(clock.last()));
        picture = std::move(now);
    }
    qb::bench::reportPercentiles(state, lagMs, "ms", "lag");
    model->removeMeterObserver(&clock);
    model->closeDevice();
    model->Release();
    api->Release();
}
BENCHMARK(BM_MeterLag)->Iterations(qb::bench::iterations(40))->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
