// Event wake-up latency and wait time-out accuracy. Counters are microseconds: p50/p99 of
// the time from set() until the waiter runs, and of the overshoot of wait(20).
#include <benchmark/benchmark.h>

#include "bench/Once.h"
#include "bench/Percentiles.h"

#include "osal/CDQEvent.h"
#include "osal/CDQThread.h"

#include <algorithm>
#include <atomic>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include <sys/mman.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

namespace {

// Nanoseconds on the monotonic clock, which wall-clock changes don't step and which processes on
// one machine share, so a waiter's stamp can be subtracted from the setter's. 2 s and 5 ns give
// 2000000005.
std::int64_t nowNs()
{
    timespec t;
    clock_gettime(CLOCK_MONOTONIC, &t);
    return std::int64_t(t.tv_sec) * 1000000000 + t.tv_nsec;
}

// Named objects of this run live in a private folder that is removed afterwards.
class BenchFolder {
public:
    BenchFolder()
    {
        std::string pattern = "/tmp/qb318-bench-osal-XXXXXX";
        // mkdtemp rewrites the X's in place, so pattern holds the real folder name only after
        // success. On failure path_ stays empty and the destructor removes nothing.
        if (mkdtemp(pattern.data())) {
            path_ = pattern;
            setenv("QB318_KOBJ_DIR", (path_ + "/kobj").c_str(), 1);
        }
    }
    ~BenchFolder()
    {
        std::error_code ignored;
        if (!path_.empty())
            std::filesystem::remove_all(path_, ignored);
    }

private:
    std::string path_;
};

// Timestamps shared with the waiter, which may be another process.
struct Shared {
    std::atomic<std::int64_t> woke { 0 };
    std::atomic<int> stop { 0 };
};

struct Pair {
    CDQEvent go;
    CDQEvent done;
    bool create(bool named)
    {
        return go.create(named ? "bench.go" : nullptr, false)
            && done.create(named ? "bench.done" : nullptr, false);
    }
};

// Answers each go with a time stamp and then done, until it wakes to find stop set. The stamp is
// stored before done.set(), so once measure() is released it reads this round's value.
void waiterLoop(Pair& pair, Shared& shared)
{
    for (;;) {
        pair.go.wait(DQ_INFINITE);
        if (shared.stop.load())
            return;
        shared.woke.store(nowNs());
        pair.done.set();
    }
}

struct WaiterArgs {
    Pair* pair;
    Shared* shared;
};

std::uint32_t waiterProc(void* p)
{
    auto* args = static_cast<WaiterArgs*>(p);
    waiterLoop(*args->pair, *args->shared);
    return 0;
}

// Runs one go/done round trip per iteration but samples only its first half. The start is taken
// before go.set(), so the cost of that call counts too: set at 1000000 ns and woke at 1012500 ns
// gives 12.5 us.
void measure(benchmark::State& state, Pair& pair, Shared& shared)
{
    std::vector<double> samples;
    for (auto _ : state) {
        const std::int64_t set = nowNs();
        pair.go.set();
        pair.done.wait(DQ_INFINITE);
        samples.push_back(double(shared.woke.load() - set) / 1000.0);
    }
    qb::bench::reportPercentiles(state, samples, "us");
}

// Arg 0: process-local events, 1: named events (same process).
void BM_SetToWakeInProcess(benchmark::State& state)
{
    // Declared before the events, so the folder is destroyed after them.
    BenchFolder folder;
    Pair pair;
    Shared shared;
    if (!pair.create(state.range(0) != 0)) {
        state.SkipWithError("events not created");
        return;
    }
    WaiterArgs args { &pair, &shared };
    CDQThread thread;
    thread.start(&waiterProc, &args);
    measure(state, pair, shared);
    // stop has to be stored before the last go, because the waiter looks at it only after waking.
    // The join then keeps pair, shared and args alive until the thread has finished with them.
    shared.stop.store(1);
    pair.go.set();
    thread.join(DQ_INFINITE);
}
// Real time, because the measuring thread sleeps through much of each round and its CPU time would
// miss that.
BENCHMARK(BM_SetToWakeInProcess)->Arg(0)->Arg(1)->UseRealTime();

void BM_SetToWakeAcrossProcesses(benchmark::State& state)
{
    BenchFolder folder;
    // MAP_SHARED keeps these pages common to parent and child after fork, so the child's woke
    // stamps reach the parent.
    void* memory = mmap(nullptr, sizeof(Shared), PROT_READ | PROT_WRITE, MAP_SHARED | MAP_ANONYMOUS, -1, 0);
    if (memory == MAP_FAILED) {
        state.SkipWithError("no shared memory");
        return;
    }
    Shared* shared = new (memory) Shared;
    Pair pair;
    if (!pair.create(true)) {
        state.SkipWithError("events not created");
        return;
    }
    const pid_t child = fork();
    if (child == 0) {
        Pair own; // the child's own handles on the same named events
        if (own.create(true))
            waiterLoop(own, *shared);
        // _exit skips destructors and exit handlers; otherwise the child's copy of folder could
        // delete the directory the parent is still using.
        _exit(0);
    }
    if (child < 0) {
        state.SkipWithError("fork failed");
    } else {
        measure(state, pair, *shared);
        shared->stop.store(1);
        pair.go.set();
        waitpid(child, nullptr, 0);
    }
    shared->~Shared();
    munmap(memory, sizeof(Shared));
}
BENCHMARK(BM_SetToWakeAcrossProcesses)->UseRealTime();

// Arg 0: process-local event, 1: named event. Nobody sets it; each wait runs out.
void BM_WaitOvershoot(benchmark::State& state)
{
    BenchFolder folder;
    CDQEvent event;
    if (!event.create(state.range(0) ? "bench.idle" : nullptr, false)) {
        state.SkipWithError("event not created");
        return;
    }
    std::vector<double> samples;
    for (auto _ : state) {
        const std::int64_t start = nowNs();
        event.wait(20);
        // Elapsed microseconds less the 20000 asked for: 20085000 ns gives 85, and an early return
        // would give a negative sample.
        samples.push_back(double(nowNs() - start) / 1000.0 - 20000.0);
    }
    qb::bench::reportPercentiles(state, samples, "us");
}
BENCHMARK(BM_WaitOvershoot)
    ->Arg(0)
    ->Arg(1)
    ->Iterations(qb::bench::iterations(100))
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

} // namespace

BENCHMARK_MAIN();
