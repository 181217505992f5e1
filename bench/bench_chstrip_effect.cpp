// The channel-strip effect's own costs outside the audio path: the morph-data scan that
// every storage runs when it is made (a tree of 1000 data sets in 20 collections, warm
// cache), one morph step (17 parameters through storage and core), and the state data
// written and read back. Counters: time per operation; items_per_second for the scan is
// data sets listed per second.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <string>
#include <unistd.h>
#include <vector>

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

// A tree of 20 collections of 50 data sets each, removed at exit.
struct Tree {
    std::string root;
    Tree()
    {
        root = (fs::temp_directory_path() / ("qb-bench-pzbx-" + std::to_string(::getpid()))).string();
        std::vector<char> block(512, 0);
        std::copy_n("PZBX", 4, block.begin());
        for (int c = 0; c < 20; ++c) {
            const std::string folder = root + "/Collection " + std::to_string(c);
            fs::create_directories(folder);
            for (int d = 0; d < 50; ++d) {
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
    static const Tree tree;
    for (auto _ : state) {
        PZBX_Manager manager(nullptr, tree.root);
        manager.rebuild();
        benchmark::DoNotOptimize(manager.getRows().size());
    }
    state.SetItemsProcessed(state.iterations() * 1000);
}
BENCHMARK(BM_MorphDataScan)->Unit(benchmark::kMillisecond);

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
