// A plug-in as a host meets it: load plus instantiation of the probe gain effect (component
// and controller initialized and connected), and the cost of one process call per block.
// The load is timed twice: with everything the module brings in (its shared libraries load
// and unload with it, as in a host's first scan) and with those libraries kept resident, the
// module's own cost (as for every module after the first in a host that has the toolkit's
// libraries loaded already).

#include <benchmark/benchmark.h>

#include <dlfcn.h>
#include <link.h>

#include <memory>
#include <set>
#include <string>
#include <vector>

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

// The file names of every object loaded in the process.
std::set<std::string> loadedObjects()
{
    std::set<std::string> names;
    dl_iterate_phdr(
        [](dl_phdr_info* info, size_t, void* data) {
            if (info->dlpi_name != nullptr && info->dlpi_name[0] != '\0')
                static_cast<std::set<std::string>*>(data)->insert(info->dlpi_name);
            return 0;
        },
        &names);
    return names;
}

// Holds the shared libraries that loading the bundle brings in (not the module itself), so
// that they stay mapped while the module loads and unloads.
class ResidentLibraries {
public:
    explicit ResidentLibraries(FUnknown* context)
    {
        const std::set<std::string> before = loadedObjects();
        std::string error;
        auto module = VstModule::load(kBundle, error);
        auto plug = module ? openPlug(*module, context, error) : nullptr;
        if (!plug)
            return;
        for (const std::string& name : loadedObjects()) {
            if (before.count(name) != 0 || name.find(".vst3/") != std::string::npos)
                continue;
            if (void* handle = dlopen(name.c_str(), RTLD_NOW | RTLD_NOLOAD))
                handles_.push_back(handle);
        }
        plug.reset();
        module->unload(error);
    }
    ~ResidentLibraries()
    {
        for (void* handle : handles_)
            dlclose(handle);
    }
    ResidentLibraries(const ResidentLibraries&) = delete;
    ResidentLibraries& operator=(const ResidentLibraries&) = delete;

    size_t count() const { return handles_.size(); }

private:
    std::vector<void*> handles_;
};

// Wall time from dlopen to a connected pair, and back to an unloaded module; state.range(0)
// 1 keeps the module's shared libraries resident.
void BM_LoadAndInstantiate(benchmark::State& state)
{
    IPtr<HostApplication> host = IPtr<HostApplication>::adopt(new HostApplication);
    FUnknown* context = static_cast<IHostApplication*>(host.get());
    std::unique_ptr<ResidentLibraries> resident;
    if (state.range(0) != 0) {
        resident = std::make_unique<ResidentLibraries>(context);
        state.counters["libraries_held"] = double(resident->count());
    }
    for (auto _ : state) {
        std::string error;
        auto module = VstModule::load(kBundle, error);
        auto plug = module ? openPlug(*module, context, error) : nullptr;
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

BENCHMARK(BM_LoadAndInstantiate)
    ->ArgName("libraries_resident")
    ->Arg(0)
    ->Arg(1)
    ->UseRealTime()
    ->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_ProcessBlock)->Arg(64)->Arg(512);

BENCHMARK_MAIN();
