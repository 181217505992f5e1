// A plug-in as a host meets it: load plus instantiation of the probe gain effect (component
// and controller initialized and connected), and the cost of one process call per block.

#include <benchmark/benchmark.h>

#include <string>

#include "sdk/base/IPtr.h"
#include "testhost/HostApplication.h"
#include "testhost/PlugInstance.h"
#include "testhost/ProcessData.h"
#include "testhost/VstModule.h"

namespace {

using namespace Kolvarden;
using namespace Kolvarden::Vst;
using namespace qb::testhost;

const std::string kBundle = std::string(QB_BENCH_VST3_DIR) + "/qb_probe_gain.vst3";

std::unique_ptr<PlugInstance> openPlug(VstModule& module, FUnknown* context, std::string& error)
{
    TUID cid {};
    if (!findComponentClass(module.factory(), cid))
        return nullptr;
    auto plug = PlugInstance::create(module.factory(), cid, error);
    if (!plug || !plug->initialize(context, error) || !plug->connect(error))
        return nullptr;
    return plug;
}

// Wall time from dlopen to a connected pair, and back to an unloaded module.
void BM_LoadAndInstantiate(benchmark::State& state)
{
    IPtr<HostApplication> host = IPtr<HostApplication>::adopt(new HostApplication);
    for (auto _ : state) {
        std::string error;
        auto module = VstModule::load(kBundle, error);
        auto plug = module ? openPlug(*module, static_cast<IHostApplication*>(host.get()), error) : nullptr;
        if (!plug) {
            state.SkipWithError(error.c_str());
            return;
        }
        plug.reset();
        module->unload(error);
    }
}

// One stereo block of state.range(0) samples with a gain change inside; reports the
// multiple of real time at 48 kHz.
void BM_ProcessBlock(benchmark::State& state)
{
    const int32 samples = int32(state.range(0));
    std::string error;
    auto module = VstModule::load(kBundle, error);
    IPtr<HostApplication> host = IPtr<HostApplication>::adopt(new HostApplication);
    auto plug = module ? openPlug(*module, static_cast<IHostApplication*>(host.get()), error) : nullptr;
    if (!plug) {
        state.SkipWithError(error.c_str());
        return;
    }
    ProcessSetup setup { kRealtime, kSample32, samples, 48000.0 };
    plug->processor()->setupProcessing(setup);
    plug->setActive(true);
    plug->setProcessing(true);
    AudioBuffers in({ 2 }, samples), out({ 2 }, samples);
    in.fill(0.25f, samples);
    auto changes = IPtr<ParameterChanges>::adopt(new ParameterChanges);
    ProcessData data {};
    data.numSamples = samples;
    data.numInputs = data.numOutputs = 1;
    data.inputs = in.buses();
    data.outputs = out.buses();
    data.inputParameterChanges = changes.get();
    double gain = 0;
    for (auto _ : state) {
        changes->clear();
        changes->add(0, samples / 2, gain);
        gain = gain < 1.0 ? gain + 0.01 : 0.0;
        benchmark::DoNotOptimize(plug->processor()->process(data));
    }
    state.SetItemsProcessed(state.iterations() * samples);
    state.counters["xRealTime"]
        = benchmark::Counter(double(state.iterations()) * samples / 48000.0, benchmark::Counter::kIsRate);
    plug.reset();
    module->unload(error);
}

} // namespace

BENCHMARK(BM_LoadAndInstantiate)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_ProcessBlock)->Arg(64)->Arg(512);

BENCHMARK_MAIN();
