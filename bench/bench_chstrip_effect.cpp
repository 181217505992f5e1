// The channel-strip effect's own costs outside the audio path: the morph-data scan that
// a storage runs when it is made (a tree of 1000 data sets in 20 collections, warm cache),
// six strips made together over a folder of 120,000 files (as a host's extension makes them:
// one scan, capped, shared), one morph step (17 parameters through storage and core), and the
// state data written and read back. Counters: time per operation; items_per_second for the
// scan is data sets listed per second; heap_MiB is what the six strips' trees hold.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <malloc.h>
#include <memory>
#include <string>
#include <unistd.h>
#include <vector>

#include "bench/Once.h"
#include "chstrip/ChStripParameters.h"
#include "chstrip/OChannel_StripEffect.h"
#include "chstrip/OChannel_StripFactory.h"
#include "chstrip/OChannel_StripStorage.h"
#include "chstrip/PZBX_Manager.h"
#include "framework/OMemoryStream.h"

OWqzFactory* newPluginFactory()
{
    return new qb::chstrip::OChannel_StripFactory(false);
}

namespace {

using namespace qb::chstrip;
namespace fs = std::filesystem;

// A tree of data sets in collections (none: all in the root), removed at exit.
struct Tree {
    std::string root;
    Tree(const char* name, int collections, int dataSets)
    {
        root = (fs::temp_directory_path() / (name + std::to_string(::getpid()))).string();
        std::vector<char> block(512, 0);
        std::copy_n("PZBX", 4, block.begin());
        for (int c = 0; c < std::max(collections, 1); ++c) {
            const std::string folder = collections ? root + "/Collection " + std::to_string(c) : root;
            fs::create_directories(folder);
            for (int d = 0; d < dataSets; ++d) {
                std::ofstream(folder + "/Set " + std::to_string(d) + ".pzqx", std::ios::binary)
                    .write(block.data(), 512);
            }
        }
    }
    ~Tree()
    {
        std::error_code ignored;
        fs::remove_all(root, ignored);
    }
};

void BM_MorphDataScan(benchmark::State& state)
{
    static const Tree tree("qb-bench-pzbx-", 20, 50);
    for (auto _ : state) {
        PZBX_Manager manager(nullptr, tree.root);
        manager.rebuild();
        benchmark::DoNotOptimize(manager.getRows().size());
    }
    state.SetItemsProcessed(state.iterations() * 1000);
}
BENCHMARK(BM_MorphDataScan)->Unit(benchmark::kMillisecond);

void BM_SixStripsOverALargeFolder(benchmark::State& state)
{
    static const Tree folder("qb-bench-pzbx-large-", 0, 120000);
    double heap = 0;
    size_t listed = 0;
    for (auto _ : state) {
        const size_t before = mallinfo2().uordblks;
        std::vector<std::unique_ptr<PZBX_Manager>> strips;
        for (int i = 0; i < 6; ++i) {
            strips.push_back(std::make_unique<PZBX_Manager>(nullptr, folder.root));
            strips.back()->rebuild();
        }
        heap = double(mallinfo2().uordblks - before);
        listed = strips.back()->getRows().size();
    }
    state.counters["heap_MiB"] = heap / (1024.0 * 1024.0);
    state.counters["listed_per_strip"] = double(listed);
}
BENCHMARK(BM_SixStripsOverALargeFolder)->Unit(benchmark::kMillisecond)->Iterations(qb::bench::iterations(3));

struct Instance {
    OChannel_StripFactory factory { false, "/nonexistent/PZBX" };
    OChannel_StripEffect* effect = nullptr;
    Instance()
    {
        effect = static_cast<OChannel_StripEffect*>(factory.createEffect(nullptr));
        factory.createParameterStorage(effect, 2);
        effect->attachCore(factory.createPluginCore(effect));
    }
    ~Instance()
    {
        effect->releaseAll();
        delete effect;
    }
};

void BM_MorphStep(benchmark::State& state)
{
    Instance strip;
    int32_t m = 0;
    for (auto _ : state) {
        m = (m + 7) % 121;
        strip.effect->setNormalizedByIndex(kMorph, float(m) / 120.0f);
    }
}
BENCHMARK(BM_MorphStep)->Unit(benchmark::kMicrosecond);

void BM_StateSaveAndLoad(benchmark::State& state)
{
    Instance strip;
    std::vector<uint8_t> buffer(1024);
    for (auto _ : state) {
        OMemoryStream out(buffer.data(), int32_t(buffer.size()), 0);
        strip.effect->saveChStripData(&out);
        OMemoryStream in(buffer.data(), 0, out.tell());
        strip.effect->loadChStripData(&in);
    }
}
BENCHMARK(BM_StateSaveAndLoad)->Unit(benchmark::kMicrosecond);

} // namespace

BENCHMARK_MAIN();
