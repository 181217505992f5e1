// Receive path of the memory server: device messages through the receive thread's framing
// and parser into a MemAPI object, which writes its image and calls its memory observers
// (value texts included).
// - ParseWriteNotify: 10,000 distinct parameter changes from the device with 200 observers
//   registered, one per changed parameter; items_per_second is changes per second and
//   notified_per_change the observer calls per change (1 when each change is notified).
// - LockHeldDuringSceneDump: a full scene dump from the device is loaded while another
//   thread keeps reading a value through the same object; wait_max_us and wait_p99_us are
//   how long that reader waited for the object's lock (scheduling included), load_max_us
//   the longest whole handling of one dump (parse, load and notifications; the lock is held
//   for the load and the notifications only).
#include <benchmark/benchmark.h>

#include "bench/Percentiles.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdint>
#include <thread>
#include <vector>

#include "memapi/device/MidiReceiveThread.h"
#include "memapi/device/SysExMessages.h"
#include "memapi/model/ParamTable.h"
#include "memapi/server/MemAPI.h"
#include "memapi/testsupport/StubObservers.h"

namespace {

using Clock = std::chrono::steady_clock;
using Bytes = std::vector<uint8_t>;

constexpr size_t kObservers = 200;
constexpr size_t kChanges = 10000;

using CountingObserver = qb::test::CountingMemObserver;

struct Key {
    uint16_t address;
    uint16_t channel;
    int32_t min;
    int32_t max;
};

// Parameters without dependency rules, so each change notifies exactly its own observer.
std::vector<Key> observedKeys()
{
    std::vector<Key> keys;
    for (const auto& d : qb::mem::paramTable()) {
        if (d.ruleSelector != 0 || qb::mem::isArray(d) || d.max - d.min < 3)
            continue;
        for (uint32_t j = 0; j < qb::mem::instanceCount(d) && keys.size() < kObservers; ++j)
            keys.push_back({ d.address, uint16_t(j), d.min, d.max });
    }
    return keys;
}

Bytes changeMessage(const Key& key, int32_t value)
{
    const ParamCommandData data { key.address, key.channel, value, 0 };
    Bytes m;
    qb::mem::sysex::buildCommandMessage(kCmdParamChange, &data, 0, m);
    return m;
}

// A MemAPI object with a counting observer on every key; released at the end.
struct Server {
    Server()
        : api(new qb::mem::MemAPI())
        , keys(observedKeys())
    {
        ok = api->initialize() == S_OK;
        for (const Key& k : keys)
            api->addObserver(k.address, k.channel, &observer);
        qb::mem::WorkerOptions options;
        options.startThreads = false;
        receiver = std::make_unique<qb::mem::MidiReceiveThread>(api, nullptr, nullptr, options);
    }
    ~Server()
    {
        receiver.reset();
        for (const Key& k : keys)
            api->removeObserver(k.address, k.channel, &observer);
        api->Release();
    }
    void deliver(const Bytes& bytes)
    {
        receiver->queueData(bytes.data(), bytes.size());
        receiver->run();
    }

    qb::mem::MemAPI* api;
    std::vector<Key> keys;
    CountingObserver observer;
    std::unique_ptr<qb::mem::MidiReceiveThread> receiver;
    bool ok = false;
};

void ParseWriteNotify(benchmark::State& state)
{
    Server server;
    if (!server.ok || server.keys.size() < kObservers) {
        state.SkipWithError("server or observers not available");
        return;
    }
    // The receive queue keeps one pending change per parameter, the newest: a round queues
    // each key once, so no change is merged into another, and is parsed before the next
    // round comes. A pass is 50 rounds alternating between two values, ending on the other
    // one, so every change of every pass changes the stored value and notifies.
    const size_t rounds = kChanges / server.keys.size();
    std::vector<Bytes> changes(rounds);
    for (size_t r = 0; r < rounds; ++r) {
        for (const Key& k : server.keys) {
            const Bytes m = changeMessage(k, r % 2 == 0 ? k.min + 1 : k.max - 1);
            changes[r].insert(changes[r].end(), m.begin(), m.end());
        }
    }
    const uint64_t before = server.observer.calls;
    for (auto _ : state) {
        for (const Bytes& round : changes)
            server.deliver(round);
    }
    const double sent = double(state.iterations()) * double(rounds * server.keys.size());
    state.SetItemsProcessed(int64_t(sent));
    state.counters["notified_per_change"] = double(server.observer.calls - before) / sent;
}
BENCHMARK(ParseWriteNotify)->Unit(benchmark::kMillisecond);

// The object's scene as a bulk dump of the device; empty when it cannot be had.
Bytes sceneDump(qb::mem::MemAPI* api)
{
    uint8_t* blob = nullptr;
    uint32_t size = 0;
    Bytes dump;
    if (api->getCurrentScene(&blob, &size, false) == S_OK && blob)
        qb::mem::sysex::buildBulkDump(blob, size, qb::mem::sysex::kDumpScene, dump);
    CoTaskMemFree(blob);
    return dump;
}

void LockHeldDuringSceneDump(benchmark::State& state)
{
    Server server;
    // Two scenes that differ in every observed parameter, loaded in turn, so every load
    // changes values and calls observers.
    Bytes dumps[2];
    for (int d = 0; d < 2; ++d) {
        for (const Key& k : server.keys)
            server.api->setValue(k.address, k.channel, d == 0 ? k.min + 1 : k.max - 1, 0, 0, false);
        dumps[d] = sceneDump(server.api);
    }
    if (!server.ok || dumps[0].empty() || dumps[1].empty()) {
        state.SkipWithError("scene blobs not available");
        return;
    }
    std::atomic<bool> stop { false };
    std::vector<double> waitsUs;
    waitsUs.reserve(1 << 20);
    std::thread reader([&] {
        int32_t value;
        while (!stop.load(std::memory_order_relaxed)) {
            const auto t0 = Clock::now();
            server.api->getValue(10, 0, &value, 0);
            const double us = std::chrono::duration<double, std::micro>(Clock::now() - t0).count();
            if (waitsUs.size() < waitsUs.capacity())
                waitsUs.push_back(us);
        }
    });
    double loadUs = 0;
    const uint64_t before = server.observer.calls;
    size_t pass = 0;
    for (auto _ : state) {
        const auto t0 = Clock::now();
        server.deliver(dumps[pass++ % 2]);
        loadUs = std::max(loadUs, std::chrono::duration<double, std::micro>(Clock::now() - t0).count());
    }
    stop = true;
    reader.join();
    qb::bench::reportPercentiles(state, waitsUs, "us", "wait");
    if (!waitsUs.empty())
        state.counters["wait_max_us"] = *std::max_element(waitsUs.begin(), waitsUs.end());
    state.counters["load_max_us"] = loadUs;
    state.counters["dump_bytes"] = double(dumps[0].size());
    state.counters["notified_per_load"] = double(server.observer.calls - before) / double(state.iterations());
}
BENCHMARK(LockHeldDuringSceneDump)->Unit(benchmark::kMillisecond)->UseRealTime();

} // namespace

BENCHMARK_MAIN();
