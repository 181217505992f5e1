// Scene blobs in the parameter-memory model. Counters: blobs per second and bytes per second
// for writing a full scene, checking one and loading one that changes most of the image.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <vector>

#include "memapi/model/ParamMemoryImage.h"
#include "memapi/model/ParamTable.h"
#include "memapi/model/SceneChunk.h"
#include "memapi/model/SceneChunkReader.h"
#include "memapi/model/SceneChunkWriter.h"

namespace {

using namespace qb::mem;

// Two scenes that differ in most values, so that loading one over the other stores, marks
// and runs rules instead of finding everything equal.
std::vector<std::uint8_t> sceneWithOffset(std::int32_t offset)
{
    ParamMemoryImage image;
    for (const ParamDescriptor& d : paramTable())
        for (std::uint16_t j = 0; j < instanceCount(d); ++j) {
            std::int32_t v = d.min + (offset + j) % (d.max - d.min + 1);
            image.model().writeValue(WriteClamp, WriteModePrivate, 0, v, d, j);
        }
    return SceneChunkWriter::write(image.model(), kSectionCurrentScene, sceneList(SceneList::Full));
}

void BM_WriteFullScene(benchmark::State& state)
{
    const ParamMemoryImage image;
    const auto list = sceneList(SceneList::Full);
    std::vector<std::uint8_t> blob(SceneChunkWriter::blobSize(list));
    for (auto _ : state)
        benchmark::DoNotOptimize(SceneChunkWriter::write(image.model(), blob, kSectionCurrentScene, list));
    state.SetItemsProcessed(state.iterations());
    state.SetBytesProcessed(state.iterations() * std::int64_t(blob.size()));
}
BENCHMARK(BM_WriteFullScene);

void BM_CheckFullScene(benchmark::State& state)
{
    const std::vector<std::uint8_t> blob = sceneWithOffset(1);
    for (auto _ : state)
        benchmark::DoNotOptimize(SceneChunkReader::check(blob, kSectionCurrentScene));
    state.SetItemsProcessed(state.iterations());
    state.SetBytesProcessed(state.iterations() * std::int64_t(blob.size()));
}
BENCHMARK(BM_CheckFullScene);

void BM_LoadChangingFullScene(benchmark::State& state)
{
    const std::vector<std::uint8_t> scenes[2] = { sceneWithOffset(1), sceneWithOffset(2) };
    ParamMemoryImage image;
    unsigned i = 0;
    for (auto _ : state) {
        benchmark::DoNotOptimize(
            SceneChunkReader::read(image.model(), scenes[i++ & 1], kSectionCurrentScene));
        image.model().clearMarks();
    }
    state.SetItemsProcessed(state.iterations());
    state.SetBytesProcessed(state.iterations() * std::int64_t(scenes[0].size()));
}
BENCHMARK(BM_LoadChangingFullScene);

} // namespace
BENCHMARK_MAIN();
