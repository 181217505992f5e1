// Device output path. Fader bursts go through the command queue to the fake driver's port:
// p50_us/p99_us are the times from a queued write until the port write that carries its
// value (or a newer value of the same parameter). queued_per_param is the most commands of
// one parameter ever seen waiting in the queue, sampled after every write: 1 means each pass
// of the command thread sends at most one message per parameter of what was pending when
// it began. per_param_per_write is the most messages of one parameter in one port write
// (one write joins every pass since the last); sent_per_queued is the share of queued
// writes that left as a message of their own. The encoder benchmarks give bytes/s.
#include <benchmark/benchmark.h>

#include "bench/Percentiles.h"

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <functional>
#include <map>
#include <thread>
#include <vector>

#include "memapi/device/CmdSendThread.h"
#include "memapi/device/SysExMessages.h"
#include "memapi/device/testsupport/FakeUsbDriver.h"

namespace {

using Clock = std::chrono::steady_clock;
using qb::test::FakeCompletion;
using qb::test::FakeUsbPort;

constexpr int kFaders = 8;
constexpr uint16_t kFirstAddress = 10;

struct BurstStats {
    std::vector<double> latencyUs;
    size_t queued = 0;
    size_t sent = 0;
    size_t maxPerParamPerWrite = 0;
    size_t maxQueuedPerParam = 0;

    void report(benchmark::State& state)
    {
        if (latencyUs.empty())
            return;
        qb::bench::reportPercentiles(state, latencyUs, "us");
        state.counters["queued_per_param"] = double(maxQueuedPerParam);
        state.counters["per_param_per_write"] = double(maxPerParamPerWrite);
        state.counters["sent_per_queued"] = double(sent) / double(queued);
    }
};

// One burst: `moves` writes round-robin over the faders, one every `spacing` (zero: as
// fast as the client can), through `write(address, value)`. The values are the move
// numbers, so every port message tells which queued writes it covers.
void runBurst(int moves, std::chrono::microseconds spacing, FakeUsbPort* port,
    const std::function<void(uint16_t, int32_t)>& write, BurstStats& stats)
{
    const size_t writesBefore = port->writeCount();
    std::vector<Clock::time_point> queuedAt(moves);
    const Clock::time_point start = Clock::now();
    for (int i = 0; i < moves; ++i) {
        if (spacing.count() > 0)
            std::this_thread::sleep_until(start + i * spacing);
        queuedAt[i] = Clock::now();
        write(static_cast<uint16_t>(kFirstAddress + i % kFaders), i);
    }

    // Wait until the last value of every fader has left.
    const auto lastValuesOut = [&] {
        const std::vector<uint8_t> bytes = port->writtenBytes();
        int seen = 0;
        for (size_t at = 0; at + 19 <= bytes.size(); at += 19)
            seen += (bytes[at + 17] | (bytes[at + 16] << 7) | (bytes[at + 15] << 14)) >= moves - kFaders;
        return seen >= kFaders;
    };
    const Clock::time_point limit = Clock::now() + std::chrono::seconds(5);
    while (!lastValuesOut() && Clock::now() < limit)
        std::this_thread::sleep_for(std::chrono::microseconds(200));

    std::vector<int> nextUnsent(kFaders); // per fader: its oldest move not yet covered
    for (int f = 0; f < kFaders; ++f)
        nextUnsent[f] = f;
    const auto writes = port->writes();
    for (size_t w = writesBefore; w < writes.size(); ++w) {
        std::map<int, size_t> perParam;
        const std::vector<uint8_t>& bytes = writes[w].bytes;
        for (size_t at = 0; at + 19 <= bytes.size(); at += 19) {
            const int fader = bytes[at + 9] - kFirstAddress;
            const int value = bytes[at + 17] | (bytes[at + 16] << 7) | (bytes[at + 15] << 14);
            ++perParam[fader];
            ++stats.sent;
            for (int& i = nextUnsent[fader]; i <= value; i += kFaders)
                stats.latencyUs.push_back(
                    std::chrono::duration<double, std::micro>(writes[w].when - queuedAt[i]).count());
        }
        for (const auto& [fader, count] : perParam)
            stats.maxPerParamPerWrite = std::max(stats.maxPerParamPerWrite, count);
    }
    stats.queued += size_t(moves);
}

void faderBurst(benchmark::State& state, std::chrono::microseconds spacing)
{
    const int moves = int(state.range(0));
    BurstStats stats;
    for (auto _ : state) {
        FakeUsbPort* port = FakeUsbPort::create();
        port->setCompletion(FakeCompletion::DriverThread);
        {
            qb::mem::CmdSendThread queue(port);
            runBurst(
                moves, spacing, port,
                [&](uint16_t address, int32_t value) {
                    ParamCommandData p { address, 0, value, 0 };
                    queue.enqueue(kCmdParamChange, &p, 0, false);
                    std::map<uint32_t, size_t> queued;
                    for (const qb::mem::DeviceCommand& c : queue.snapshot()) {
                        const size_t n = ++queued[uint32_t(c.params.channel) << 16 | c.params.address];
                        stats.maxQueuedPerParam = std::max(stats.maxQueuedPerParam, n);
                    }
                },
                stats);
        }
        port->Release();
    }
    stats.report(state);
}

// 1000 moves per second over eight faders, as a hand on a control surface.
void BM_FaderBurstPaced(benchmark::State& state)
{
    faderBurst(state, std::chrono::microseconds(1000));
}
BENCHMARK(BM_FaderBurstPaced)->Arg(1000)->Iterations(2)->Unit(benchmark::kMillisecond)->UseRealTime();

// As fast as a client thread can queue: merging has to keep up.
void BM_FaderBurstFlood(benchmark::State& state)
{
    faderBurst(state, std::chrono::microseconds(0));
}
BENCHMARK(BM_FaderBurstFlood)->Arg(20000)->Iterations(3)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_EncodeParamChange(benchmark::State& state)
{
    std::vector<uint8_t> out;
    ParamCommandData p { 12, 3, -1234, 0 };
    for (auto _ : state) {
        qb::mem::sysex::buildCommandMessage(kCmdParamChange, &p, 0, out);
        benchmark::DoNotOptimize(out.data());
        ++p.value;
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * 19);
}
BENCHMARK(BM_EncodeParamChange);

void BM_BulkDumpSceneBlob(benchmark::State& state)
{
    std::vector<uint8_t> blob(2888);
    for (size_t i = 0; i < blob.size(); ++i)
        blob[i] = uint8_t(i * 37 + 11);
    std::vector<uint8_t> out;
    for (auto _ : state) {
        qb::mem::sysex::buildBulkDump(blob.data(), uint32_t(blob.size()), qb::mem::sysex::kDumpScene, out);
        benchmark::DoNotOptimize(out.data());
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(blob.size()));
}
BENCHMARK(BM_BulkDumpSceneBlob);

} // namespace

BENCHMARK_MAIN();
