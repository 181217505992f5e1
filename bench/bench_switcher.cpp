// Hand-over of the device between the application's switcher (this process) and the host side
// (qb318-switchpeer). Counters in milliseconds: p50/p99 of the host's wait from setting the
// request to owning the device, and of the time from the host letting go until the
// application owns the device again. The switcher polls in 500 ms steps and pauses 200 ms
// after a hand-over, so both are bounded by about one step plus the pause.
#include <benchmark/benchmark.h>

#include "bench/Once.h"
#include "bench/Percentiles.h"

#include "osal/CDQSwitcherLow.h"
#include "osal/CMySwitchHandler.h"
#include "switchpeer/testsupport/SwitchPeer.h"
#include "testsupport/Wait.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;

std::atomic<int> g_acquired { 0 };
std::atomic<Clock::rep> g_acquiredAt { 0 };

void onSwitch(int code, QObject*)
{
    if (code == CMySwitchHandler::kCodeAcquired) {
        g_acquiredAt = Clock::now().time_since_epoch().count();
        ++g_acquired;
    }
}

void BM_SwitcherHandOver(benchmark::State& state)
{
    std::string pattern = "/tmp/qb318-bench-switch-XXXXXX";
    if (!mkdtemp(pattern.data())) {
        state.SkipWithError("no folder");
        return;
    }
    setenv("QB318_KOBJ_DIR", (pattern + "/kobj").c_str(), 1);
    setenv("QB318_SWITCHPEER", QB318_BENCH_SWITCHPEER, 1);
    {
        CDQSwitcherLow switcher;
        g_acquired = 0;
        switcher.start(new CMySwitchHandler(&onSwitch, nullptr));
        qb::test::SwitchPeer peer;
        std::string error;
        if (!peer.start(error) || !qb::test::waitUntil([] { return g_acquired == 1; }, 10000)) {
            state.SkipWithError("no switcher or peer");
            return;
        }
        std::vector<double> handOver;
        std::vector<double> retake;
        for (auto _ : state) {
            const auto got = peer.acquire(int(kSwitchHostWaitMs));
            if (!got || !got->owned) {
                state.SkipWithError("the host side did not get the device");
                break;
            }
            handOver.push_back(got->elapsedMs);
            const int before = g_acquired;
            const auto released = Clock::now();
            peer.release();
            if (!qb::test::waitUntil([&] { return g_acquired > before; }, 10000)) {
                state.SkipWithError("the application did not take the device back");
                break;
            }
            retake.push_back(std::chrono::duration<double, std::milli>(
                Clock::duration(g_acquiredAt.load()) - released.time_since_epoch())
                                 .count());
        }
        qb::bench::reportPercentiles(state, handOver, "ms", "handover");
        qb::bench::reportPercentiles(state, retake, "ms", "retake");
        peer.quit();
        switcher.stop();
    }
    std::error_code ignored;
    std::filesystem::remove_all(pattern, ignored);
}
BENCHMARK(BM_SwitcherHandOver)
    ->Iterations(qb::bench::iterations(20))
    ->UseRealTime()
    ->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
