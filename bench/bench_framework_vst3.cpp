// One process call of the component adapter over a pass-through effect: 2 x 512 frames with
// 0 to 64 parameter points and four meters published. Items are frames; compare ns per
// block across point counts (the adapter's own share of a block).
#include <benchmark/benchmark.h>

#include "framework/OEffect.h"
#include "framework/OOldEffect.h"
#include "framework/OParameterStorageBase.h"
#include "framework/OPluginCore.h"
#include "framework/OWqzFactory.h"
#include "framework/vst3/OVst3EffectWrapper.h"
#include "framework/vst3/PluginDescription.h"
#include "sdk/vst/PluginModule.h"
#include "testhost/ProcessData.h"

namespace {

// The descriptor rows, the start values and the input change list all use this length, and the
// benchmark spreads its points with p % kParams.
constexpr int32_t kParams = 8;
constexpr int32_t kMeters = 4;

class PassThroughCore : public OPluginCore {
public:
    using OPluginCore::OPluginCore;
    void processReplacing(float** in, float** out, int32_t frames) override
    {
        // The fixed count of two channels relies on the stereo answer below and on the two-channel
        // buffers the benchmark passes.
        for (int32_t c = 0; c < 2; ++c)
            for (int32_t i = 0; i < frames; ++i)
                out[c][i] = in[c][i];
    }
};

// Adding a row beyond kParams fails to compile, but raising kParams without adding rows leaves
// zeroed descriptors with null names.
const ParameterDescriptor kDescriptors[kParams] = {
    { kParameterContinuous, 0, 1, 0, "P0", "", standardFormatterSet(1), nullptr, 0, 0 },
    { kParameterContinuous, 0, 1, 0, "P1", "", standardFormatterSet(1), nullptr, 0, 0 },
    { kParameterContinuous, 0, 1, 0, "P2", "", standardFormatterSet(1), nullptr, 0, 0 },
    { kParameterContinuous, 0, 1, 0, "P3", "", standardFormatterSet(1), nullptr, 0, 0 },
    { kParameterContinuous, 0, 1, 0, "P4", "", standardFormatterSet(1), nullptr, 0, 0 },
    { kParameterContinuous, 0, 1, 0, "P5", "", standardFormatterSet(1), nullptr, 0, 0 },
    { kParameterContinuous, 0, 1, 0, "P6", "", standardFormatterSet(1), nullptr, 0, 0 },
    { kParameterContinuous, 0, 1, 0, "P7", "", standardFormatterSet(1), nullptr, 0, 0 },
};
const float kInit[kParams] = {};
const ProgramDescriptor kPrograms[] = { { "Init", kInit } };

class BenchFactory : public OWqzFactory {
public:
    OEffect* createEffect(OEffectWrapper* link) override { return new OOldEffect(link); }
    OPluginCore* createPluginCore(OEffect* effect) override { return new PassThroughCore(effect); }
    OParameterStorageBase* createParameterStorage(OEffect* effect, int32_t) override
    {
        auto* storage = new OParameterStorageBase;
        // The tables are passed without a length of their own, so 1 has to agree with the entries
        // in kPrograms and kParams with the rows of kDescriptors and kInit.
        effect->attachStorage(storage, kDescriptors, kPrograms, 1, kParams);
        return storage;
    }
    OGuiEditor* createEditor(OEditorWrapper*) override { return nullptr; }
};

} // namespace

// This and the functions after it stand outside the unnamed namespace because they need external
// linkage to be linked against from other sources.
OWqzFactory* newPluginFactory()
{
    return new BenchFactory;
}
const char* getPluginName()
{
    return "Bench";
}
const char* getPluginVersion()
{
    return "1";
}
const char* getPluginVendor()
{
    return "QB318 Test Bench";
}
const char* getPluginCategory()
{
    return "Fx";
}
const char* getPluginVendorUrl()
{
    return "";
}
const char* getPluginVendorEmail()
{
    return "";
}
int32_t getPluginUniqueId()
{
    return 0x42656E63;
}
const char* getPluginShortName()
{
    return nullptr;
}
int32_t getPluginMeterCount()
{
    return kMeters;
}
int32_t getPluginIsStereo()
{
    return 1;
}
bool getPluginAcceptsMidi()
{
    return false;
}
const char* getPluginComponentClassIdText()
{
    return nullptr;
}
const char* getPluginControllerClassIdText()
{
    return nullptr;
}

namespace {

void BM_ComponentProcess(benchmark::State& state)
{
    using namespace Kolvarden::Vst;
    const int32_t points = int32_t(state.range(0));
    auto* component = new OVst3EffectWrapper;
    component->initialize(nullptr);
    qb::testhost::AudioBuffers in({ 2 }, 512), out({ 2 }, 512);
    in.fill(0.25f, 512);
    auto inChanges = qb::testhost::make<qb::testhost::ParameterChanges>(kParams, 64);
    auto outChanges = qb::testhost::make<qb::testhost::ParameterChanges>(kMeters, 4);
    // Point p goes to parameter p % 8 at frame p * 8 with value p / 64. With 64 points, the last
    // one (p = 63) reaches parameter 7 at frame 504 with about 0.98, so offsets stay inside the
    // 512 frames and rise within each parameter.
    for (int32_t p = 0; p < points; ++p)
        inChanges->add(Kolvarden::Vst::ParamID(p % kParams), p * 8, double(p) / 64.0);
    ProcessData data {};
    data.symbolicSampleSize = kSample32;
    data.numSamples = 512;
    data.numInputs = data.numOutputs = 1;
    data.inputs = in.buses();
    data.outputs = out.buses();
    // The smart pointers keep ownership and must outlive the loop. The input list is never
    // cleared, so every iteration replays the same points.
    data.inputParameterChanges = inChanges.get();
    data.outputParameterChanges = outChanges.get();
    for (auto _ : state) {
        // Emptying the list keeps one block's output points from piling up on the next; its small
        // cost is part of the measured time.
        outChanges->clear();
        component->process(data);
    }
    state.SetItemsProcessed(int64_t(state.iterations()) * 512);
    component->terminate();
    component->release();
}
// The arguments give each parameter no point, one point or eight. A count above 64 would put a
// point at frame 512, past the end of the block.
BENCHMARK(BM_ComponentProcess)->Arg(0)->Arg(8)->Arg(64);

} // namespace

BENCHMARK_MAIN();
