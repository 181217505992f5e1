// Device output path. Fader bursts go through the command queue to the fake driver's port,
// straight and through MemAPI::setValue as the mixer writes:
// p50_us/p99_us are the times from a queued write until the port write that carries its
// value (or a newer value of the same parameter). queued_per_param is the most commands of
// one parameter ever seen waiting in the queue, sampled after every write: 1 means each pass
// of the command thread sends at most one message per parameter of what was pending when
// it began. per_param_per_write is the most messages of one parameter in one port write
// (one write joins every pass since the last); sent_per_queued is the share of queued
// writes that left as a message of their own. The encoder benchmarks give bytes/s.
#include <benchmark/benchmark.h>

#include "bench/Once.h"
#include "bench/Percentiles.h"

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <functional>
#include <map>
#include <thread>
#include <vector>

#include "device/DeviceConstants.h"
#include "memapi/device/CmdSendThread.h"
#include "memapi/device/SysExMessages.h"
#include "memapi/device/testsupport/FakeUsbDriver.h"
#include "memapi/model/ParamAddress.h"
#include "memapi/server/MemAPI.h"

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
        if (maxQueuedPerParam > 0) // sampled only where the queue is in reach
            state.counters["queued_per_param"] = double(maxQueuedPerParam);
        state.counters["per_param_per_write"] = double(maxPerParamPerWrite);
        state.counters["sent_per_queued"] = double(sent) / double(queued);
    }
};

// Where a burst's writes go: how a move is written, the value it carries, and the fader a
// port message belongs to.
struct BurstPath {
    std::function<void(int fader, int move)> write;
    std::function<int(int move)> valueOf;
    std::function<int(const uint8_t* message)> faderOf;
};

int messageValue(const uint8_t* m)
{
    return m[17] | (m[16] << 7) | (m[15] << 14);
}

// Calls f on every parameter-change-sized message (19 bytes from 0xF0 to 0xF7) of bytes; the
// server sends requests of other sizes beside them.
template <class F> void forEachParamMessage(const std::vector<uint8_t>& bytes, F f)
{
    for (size_t at = 0; at < bytes.size(); ++at) {
        if (bytes[at] != 0xF0)
            continue;
        size_t end = at;
        while (end < bytes.size() && bytes[end] != 0xF7)
            ++end;
        if (end - at + 1 == 19)
            f(&bytes[at]);
        at = end;
    }
}

// Matches port messages to moves: a message carries the newest value its fader had when it
// left, so it stands for the latest move of that fader with its value queued before the
// write, and covers every move of the fader not yet covered up to that one. next[f] is fader
// f's oldest move not yet covered; covered(move, write) is called per move.
template <class Covered>
void matchMessages(const std::vector<qb::test::RecordedWrite>& writes, size_t from,
    const std::vector<Clock::time_point>& queuedAt, const BurstPath& path, std::vector<int>& next,
    Covered covered)
{
    const int moves = int(queuedAt.size());
    std::vector<int> queued(next); // per fader: its first move queued after the write
    for (size_t w = from; w < writes.size(); ++w) {
        forEachParamMessage(writes[w].bytes, [&](const uint8_t* m) {
            const int fader = path.faderOf(m);
            if (fader < 0 || fader >= kFaders)
                return;
            int& after = queued[size_t(fader)];
            while (after < moves && queuedAt[size_t(after)] <= writes[w].when)
                after += kFaders;
            const int value = messageValue(m);
            int move = after - kFaders;
            while (move >= next[size_t(fader)] && path.valueOf(move) != value)
                move -= kFaders;
            for (int& i = next[size_t(fader)]; i <= move; i += kFaders)
                covered(i, w);
        });
    }
}

std::vector<int> firstMoves()
{
    std::vector<int> next(kFaders);
    for (int f = 0; f < kFaders; ++f)
        next[size_t(f)] = f;
    return next;
}

// One burst: `moves` writes round-robin over the faders, one every `spacing` (zero: as
// fast as the client can).
void runBurst(
    int moves, std::chrono::microseconds spacing, FakeUsbPort* port, const BurstPath& path, BurstStats& stats)
{
    const size_t writesBefore = port->writeCount();
    std::vector<Clock::time_point> queuedAt(static_cast<size_t>(moves));
    const Clock::time_point start = Clock::now();
    for (int i = 0; i < moves; ++i) {
        if (spacing.count() > 0)
            std::this_thread::sleep_until(start + i * spacing);
        queuedAt[size_t(i)] = Clock::now();
        path.write(i % kFaders, i);
    }

    // Wait until the last move of every fader has left.
    const auto lastValuesOut = [&] {
        std::vector<int> next = firstMoves();
        matchMessages(port->writes(), writesBefore, queuedAt, path, next, [](int, size_t) {});
        return std::all_of(next.begin(), next.end(), [&](int i) { return i >= moves; });
    };
    const Clock::time_point limit = Clock::now() + std::chrono::seconds(5);
    while (!lastValuesOut() && Clock::now() < limit)
        std::this_thread::sleep_for(std::chrono::microseconds(200));

    const auto writes = port->writes();
    std::vector<int> next = firstMoves();
    matchMessages(writes, writesBefore, queuedAt, path, next, [&](int move, size_t w) {
        stats.latencyUs.push_back(
            std::chrono::duration<double, std::micro>(writes[w].when - queuedAt[size_t(move)]).count());
    });
    for (size_t w = writesBefore; w < writes.size(); ++w) {
        std::map<int, size_t> perParam;
        forEachParamMessage(writes[w].bytes, [&](const uint8_t* m) {
            const int fader = path.faderOf(m);
            if (fader < 0 || fader >= kFaders)
                return;
            ++perParam[fader];
            ++stats.sent;
        });
        for (const auto& [fader, count] : perParam)
            stats.maxPerParamPerWrite = std::max(stats.maxPerParamPerWrite, count);
    }
    stats.queued += size_t(moves);
}

// Straight into the command queue: each move's value is its number, so every port message
// tells which queued writes it covers.
void faderBurst(benchmark::State& state, std::chrono::microseconds spacing)
{
    const int moves = int(state.range(0));
    BurstStats stats;
    for (auto _ : state) {
        FakeUsbPort* port = FakeUsbPort::create();
        port->setCompletion(FakeCompletion::DriverThread);
        {
            qb::mem::CmdSendThread queue(port);
            BurstPath path;
            path.write = [&](int fader, int move) {
                ParamCommandData p { uint16_t(kFirstAddress + fader), 0, move, 0 };
                queue.enqueue(kCmdParamChange, &p, 0, false);
                std::map<uint32_t, size_t> queued;
                for (const qb::mem::DeviceCommand& c : queue.snapshot()) {
                    const size_t n = ++queued[uint32_t(c.params.channel) << 16 | c.params.address];
                    stats.maxQueuedPerParam = std::max(stats.maxQueuedPerParam, n);
                }
            };
            path.valueOf = [](int move) { return move; };
            path.faderOf = [](const uint8_t* m) { return m[9] - kFirstAddress; };
            runBurst(moves, spacing, port, path, stats);
        }
        port->Release();
    }
    stats.report(state);
}

// The send levels of the four input channels: eight faders of 0..127.
constexpr uint16_t kServerFaders[] = { qb::mem::ChSendMixBus1Level, qb::mem::ChSendFxBusLevel };

// Through MemAPI::setValue, as the mixer's faders write: both send levels of channels 1 to 4,
// each fader sweeping up and down its range, through the server's image, rules and observers
// to the open device's command queue.
void faderBurstThroughServer(benchmark::State& state, std::chrono::microseconds spacing)
{
    const int moves = int(state.range(0));
    BurstStats stats;
    for (auto _ : state) {
        qb::test::FakeDriverThread::instance();
        FakeUsbPort* port = FakeUsbPort::create();
        port->setCompletion(FakeCompletion::DriverThread);
        qb::test::FakeUsbDev* dev = qb::test::FakeUsbDev::create({ port });
        qb::test::FakeUsbBulk* driver = qb::test::FakeUsbBulk::create();
        {
            qb::test::FakeDriverRegistration registration(driver);
            auto* api = new qb::mem::MemAPI();
            bool open = api->initialize() == S_OK;
            driver->addDevice(qb::device::kUsbVendorId, qb::device::kUsbProductId, dev);
            driver->raiseDevicesChanged();
            const Clock::time_point limit = Clock::now() + std::chrono::seconds(5);
            while (open && api->openDevice() != S_OK && Clock::now() < limit)
                std::this_thread::sleep_for(std::chrono::milliseconds(1));
            open = open && api->isDeviceOpen() == S_OK;
            if (open) {
                BurstPath path;
                // A triangle of period 254 moves per fader: no value repeats back to back.
                path.valueOf = [](int move) {
                    const int step = (move / kFaders) % 254;
                    return step < 127 ? step + 1 : 253 - step;
                };
                path.write = [&](int fader, int move) {
                    api->setValue(
                        kServerFaders[fader / 4], uint16_t(fader % 4), path.valueOf(move), 0, 0, true);
                };
                path.faderOf = [](const uint8_t* m) {
                    for (int a = 0; a < 2; ++a)
                        if (m[9] == kServerFaders[a])
                            return a * 4 + m[12];
                    return -1;
                };
                runBurst(moves, spacing, port, path, stats);
            }
            api->Release();
            if (!open) {
                state.SkipWithError("the server did not open the fake device");
                break;
            }
        }
        driver->Release();
        dev->Release();
        port->Release();
    }
    stats.report(state);
}

// 1000 moves per second over eight faders, as a hand on a control surface.
void BM_FaderBurstPaced(benchmark::State& state)
{
    faderBurst(state, std::chrono::microseconds(1000));
}
BENCHMARK(BM_FaderBurstPaced)
    ->Arg(1000)
    ->Iterations(qb::bench::iterations(2))
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

// As fast as a client thread can queue: merging has to keep up.
void BM_FaderBurstFlood(benchmark::State& state)
{
    faderBurst(state, std::chrono::microseconds(0));
}
BENCHMARK(BM_FaderBurstFlood)
    ->Arg(20000)
    ->Iterations(qb::bench::iterations(3))
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

void BM_FaderBurstThroughServerPaced(benchmark::State& state)
{
    faderBurstThroughServer(state, std::chrono::microseconds(1000));
}
BENCHMARK(BM_FaderBurstThroughServerPaced)
    ->Arg(1000)
    ->Iterations(qb::bench::iterations(2))
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

void BM_FaderBurstThroughServerFlood(benchmark::State& state)
{
    faderBurstThroughServer(state, std::chrono::microseconds(0));
}
BENCHMARK(BM_FaderBurstThroughServerFlood)
    ->Arg(20000)
    ->Iterations(qb::bench::iterations(3))
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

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
