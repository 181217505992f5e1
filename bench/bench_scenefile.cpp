// The scene file with 20 full scenes (2888-byte blobs) and the current state. Counters: files
// per second and bytes of XML per second for writing one into memory and for reading one back
// (the reader checks and decodes every record).
#include <benchmark/benchmark.h>

#include "app/core/SceneFileFormat.h"

#include <QBuffer>
#include <QXmlStreamWriter>

#include <cstdint>
#include <vector>

namespace {

using namespace qb::app;

// Fills the slots in order, so the index in the vector is the slot number, which the look-up by
// kCurrentSceneSlot in written() relies on. The fixed seed gives the same blobs on every run and
// in both benchmarks.
std::vector<SceneRecord> fullRecords()
{
    std::vector<SceneRecord> records;
    std::uint32_t state = 318;
    for (int slot = 0; slot < kSceneSlotCount; ++slot) {
        SceneRecord record = SceneRecord::empty(slot);
        record.name = QStringLiteral("Scene %1").arg(slot);
        record.blob.resize(2888);
        for (char& byte : record.blob) {
            // Unsigned arithmetic wraps modulo 2^32, and the top byte is taken because the low
            // bits of such a generator repeat after short periods. The first step turns 318 into
            // 1543223173, whose top byte is 91.
            state = state * 1664525u + 1013904223u;
            byte = char(state >> 24);
        }
        record.muteRows = 6;
        record.muteColumns = 1;
        record.muteStatus = QByteArray(6, '\x01');
        record.insertPoints = QByteArray(4, '\0');
        record.chFxTypes = QByteArray(4, '\x02');
        record.insertPointCount = record.chFxTypeCount = 4;
        records.push_back(record);
    }
    return records;
}

QByteArray written(const std::vector<SceneRecord>& records)
{
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    QXmlStreamWriter writer(&buffer);
    // The current state is one of the records, passed by address, so the vector must reach as far
    // as kCurrentSceneSlot.
    writeSceneFile(writer, records, 1, &records[kCurrentSceneSlot]);
    return bytes;
}

void BM_WriteSceneFile(benchmark::State& state)
{
    const std::vector<SceneRecord> records = fullRecords();
    std::int64_t size = 0;
    for (auto _ : state) {
        const QByteArray bytes = written(records);
        // Each pass writes the same records, so the last size stands for all of them in the byte
        // rate below.
        size = bytes.size();
        benchmark::DoNotOptimize(bytes.constData());
    }
    state.SetItemsProcessed(state.iterations());
    state.SetBytesProcessed(state.iterations() * size);
}
BENCHMARK(BM_WriteSceneFile)->Unit(benchmark::kMillisecond);

void BM_ReadSceneFile(benchmark::State& state)
{
    // Written once ahead of the loop, so that only parsing is timed.
    const QByteArray bytes = written(fullRecords());
    for (auto _ : state) {
        const auto content = parseSceneFile(bytes, false);
        if (!content) {
            state.SkipWithError("the file was refused");
            return;
        }
        // Reached only after the check above; it needs slot 20 to be filled, which holds because
        // fullRecords() fills the slots.
        benchmark::DoNotOptimize(content->scenes[20]->blob.constData());
    }
    state.SetItemsProcessed(state.iterations());
    state.SetBytesProcessed(state.iterations() * std::int64_t(bytes.size()));
}
BENCHMARK(BM_ReadSceneFile)->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
