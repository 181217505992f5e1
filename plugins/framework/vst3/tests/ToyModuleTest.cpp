// The toy effect's modules as a host sees them: loaded as bundles by the test host (factory
// records, buses, process, state), loaded from a copied bundle, and indexed by a general
// host's scanner.

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "sdk/base/String.h"
#include "sdk/vst/IAudioProcessor.h"
#include "sdk/vst/IComponent.h"
#include "testhost/AudioThread.h"
#include "testhost/FactoryListing.h"
#include "testhost/HostApplication.h"
#include "testhost/MemoryStream.h"
#include "testhost/PlugInstance.h"
#include "testhost/VstModule.h"
#include "testsupport/GeneralHostScan.h"
#include "testsupport/RunProgram.h"
#include "testsupport/TempDir.h"

namespace {

using namespace Kolvarden;
using namespace Kolvarden::Vst;
using namespace qb::testhost;
namespace fs = std::filesystem;

std::string bundle(const std::string& name)
{
    return std::string(QB_TOY_VST3_DIR) + "/" + name + ".vst3";
}

// A failed load is reported here but does not stop the test, because GoogleTest's ASSERT macros
// cannot be used in a function that returns a value. Callers need their own ASSERT_TRUE before
// using the result.
std::unique_ptr<VstModule> load(const std::string& path)
{
    std::string error;
    auto m = VstModule::load(path, error);
    EXPECT_TRUE(m) << error;
    return m;
}

// A file that cannot be opened gives an empty string rather than an error, so an absent fixture
// shows up as a mismatch against empty text.
std::string readFile(const std::string& path)
{
    std::ifstream in(path);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

TEST(ToyModuleTest, FactoryRecordsMatchTheFixture)
{
    auto m = load(bundle("qb_toy_stereo"));
    ASSERT_TRUE(m);
    const std::string listing = formatListing(listFactory(m->factory()));
    const std::string fixture = readFile(std::string(QB_TOY_DATA_DIR) + "/toy_factory.txt");
    EXPECT_EQ(listing, fixture) << "listing now:\n" << listing;
}

// A component of the module's first class, initialized with host.
struct Component {
    // If createInstance yields nothing, the constructor returns early: processor stays null and
    // initResult stays kResultFalse, so a test can assert on those two before going on.
    Component(VstModule& m, FUnknown* context)
    {
        TUID cid;
        EXPECT_TRUE(findComponentClass(m.factory(), cid));
        m.factory()->createInstance(reinterpret_cast<const char*>(cid),
            reinterpret_cast<const char*>(IComponent::iid), reinterpret_cast<void**>(&component));
        if (component == nullptr)
            return;
        component->queryInterface(IAudioProcessor::iid, reinterpret_cast<void**>(&processor));
        initResult = component->initialize(context);
    }
    // Gives back the processor reference first, then terminates the component and drops its own.
    // These calls run code inside the module, so the module must still be loaded.
    ~Component()
    {
        if (processor)
            processor->release();
        if (component) {
            component->terminate();
            component->release();
        }
    }
    // Renders each audio bus as name/channels, for example "Stereo In/2". The name is converted to
    // multibyte before narrowText is read. Needs a non-null component.
    std::vector<std::string> buses(BusDirection dir) const
    {
        std::vector<std::string> out;
        for (int32 i = 0; i < component->getBusCount(kAudio, dir); ++i) {
            BusInfo info {};
            component->getBusInfo(kAudio, dir, i, info);
            String name(info.name);
            name.toMultiByte();
            out.push_back(std::string(name.narrowText()) + "/" + std::to_string(info.channelCount));
        }
        return out;
    }
    IComponent* component = nullptr;
    IAudioProcessor* processor = nullptr;
    tresult initResult = kResultFalse;
};

// Both requests go to one component in this order, so the stereo answer is given after the mono
// request may already have changed the buses.
struct LayoutRow {
    const char* module;
    std::vector<std::string> buses; // inputs and outputs as made by initialize
    tresult mono; // answer to a mono request
    tresult stereo; // answer to a stereo request afterwards
    std::vector<std::string> after; // input buses after both requests
};

class ToyLayouts : public testing::TestWithParam<LayoutRow> { };

TEST_P(ToyLayouts, BusesAndArrangementsFollowTheLayout)
{
    const LayoutRow& r = GetParam();
    auto m = load(bundle(r.module));
    ASSERT_TRUE(m);
    auto host = make<HostApplication>();
    {
        Component c(*m, host.get());
        ASSERT_NE(c.processor, nullptr);
        ASSERT_EQ(c.initResult, kResultOk);
        std::vector<std::string> buses = c.buses(kInput);
        for (const std::string& b : c.buses(kOutput))
            buses.push_back(b);
        EXPECT_EQ(buses, r.buses);
        SpeakerArrangement in = SpeakerArr::kMono, out = SpeakerArr::kMono;
        EXPECT_EQ(c.processor->setBusArrangements(&in, 1, &out, 1), r.mono);
        in = out = SpeakerArr::kStereo;
        EXPECT_EQ(c.processor->setBusArrangements(&in, 1, &out, 1), r.stereo);
        EXPECT_EQ(c.buses(kInput), r.after);
    }
}

// The mono and stereo modules refuse the other width and keep their bus names. The either module
// starts as stereo and accepts both: after mono and then stereo its input again has two channels,
// but is now called "L R" instead of "Stereo In".
const LayoutRow kLayoutRows[] = {
    { "qb_toy_mono", { "Mono In/1", "Mono Out/1" }, kResultOk, kResultFalse, { "Mono In/1" } },
    { "qb_toy_stereo", { "Stereo In/2", "Stereo Out/2" }, kResultFalse, kResultOk, { "Stereo In/2" } },
    { "qb_toy_either", { "Stereo In/2", "Stereo Out/2" }, kResultOk, kResultOk, { "L R/2" } },
};
// Names each case after its module. GoogleTest takes letters, digits and underscores here and
// wants unique names, so two rows for one module would clash.
INSTANTIATE_TEST_SUITE_P(Rows, ToyLayouts, testing::ValuesIn(kLayoutRows),
    [](const testing::TestParamInfo<LayoutRow>& info) { return std::string(info.param.module); });

TEST(ToyModuleTest, ProcessAppliesOfflinePointsAndPublishesTheMeters)
{
    auto m = load(bundle("qb_toy_either"));
    ASSERT_TRUE(m);
    auto host = make<HostApplication>();
    std::string error;
    TUID cid;
    ASSERT_TRUE(findComponentClass(m->factory(), cid));
    auto plug = PlugInstance::create(m->factory(), cid, error);
    ASSERT_TRUE(plug) << error;
    ASSERT_TRUE(plug->initialize(host.get(), error)) << error;
    ASSERT_TRUE(plug->connect(error)) << error;
    ProcessPlan plan;
    plan.setup.processMode = kOffline;
    plan.blocks = 8;
    plan.blockSize = 256;
    // setupProcessing has to come before setActive, since VST 3 allows it only while the component
    // is inactive; processing is switched on last.
    ASSERT_EQ(plug->processor()->setupProcessing(plan.setup), kResultOk);
    ASSERT_EQ(plug->setActive(true), kResultOk);
    plug->setProcessing(true); // the adapter keeps the base's answer
    std::vector<std::string> meterPoints;
    plan.before = [](int32 block, AudioBuffers& in, ParameterChanges& changes, EventList& events) {
        in.fill(0.5f, 256);
        if (block == 0) {
            changes.add(0, 0, 1.0); // gain to its top: 16 times
            changes.add(0x20000040, 0, 1.0); // a control change
            Event on {};
            on.type = Event::kNoteOnEvent;
            on.noteOn.pitch = 60;
            on.noteOn.velocity = 1.0f;
            events.addEvent(on);
        }
        return 256;
    };
    plan.after = [&](int32 block, int32, AudioBuffers&, ParameterChanges& out) {
        if (block != 0)
            return;
        for (int32 q = 0; q < out.getParameterCount(); ++q) {
            IParamValueQueue* queue = out.getParameterData(q);
            // Starting at -1 makes a queue whose getPoint writes nothing appear as "@-1" in the
            // list, which cannot be mistaken for a point at the start of the block.
            int32 offset = -1;
            ParamValue value = 0;
            queue->getPoint(0, offset, value);
            meterPoints.push_back(std::to_string(queue->getParameterId()) + "@" + std::to_string(offset));
        }
    };
    const ProcessReport report = runOnAudioThread(plug->processor(), plan);
    EXPECT_EQ(report.blocks, 8);
    EXPECT_EQ(report.failures, 0);
    // The input of 0.5 times the gain of 16 gives 8.0, which also shows that the output is not
    // clipped at 1.0.
    EXPECT_FLOAT_EQ(report.peak, 8.0f);
    // The ids are 0x10000000 and 0x10000001 in decimal. The comparison is exact, so an additional
    // output queue, another order or a nonzero offset in the first block fails it.
    EXPECT_EQ(meterPoints, (std::vector<std::string> { "268435456@0", "268435457@0" }));

    // The state as the host saves it, and a corrupt one refused.
    auto saved = make<MemoryStream>();
    ASSERT_EQ(plug->component()->getState(saved.get()), kResultOk);
    ASSERT_EQ(saved->bytes().size(), 16u);
    EXPECT_EQ(std::string(saved->bytes().begin(), saved->bytes().begin() + 4), "2620");
    std::vector<uint8> corrupt = saved->bytes();
    // The four characters checked above stay intact and index 4 is the first byte behind them, so
    // the refusal comes from the value and not from a changed prefix.
    corrupt[4] = 0x7F; // a value far above 1
    auto bad = make<MemoryStream>(corrupt);
    EXPECT_EQ(plug->component()->setState(bad.get()), kResultFalse);
    plug->shutdown();
}

TEST(ToyModuleTest, LoadsFromACopiedBundleAndNeedsNoLibraryOfTheProject)
{
    qb::test::TempDir home("toy-copy");
    const fs::path target = fs::path(home.path()) / ".vst3" / "qb_toy_stereo.vst3";
    // fs::copy does not create missing parent directories, and without the recursive option the
    // contents of the folders nested in the bundle would be left behind.
    fs::create_directories(target.parent_path());
    fs::copy(bundle("qb_toy_stereo"), target, fs::copy_options::recursive);
    {
        auto m = load(target.string());
        ASSERT_TRUE(m);
        auto host = make<HostApplication>();
        Component c(*m, host.get());
        EXPECT_EQ(c.initResult, kResultOk);
    }
    int status = -1;
    const std::string dynamic
        = qb::test::runProgram({ "readelf", "-d", VstModule::libraryPathOf(target.string()) }, status);
    ASSERT_EQ(status, 0) << dynamic;
    EXPECT_EQ(dynamic.find("RPATH"), std::string::npos) << dynamic;
    EXPECT_EQ(dynamic.find("RUNPATH"), std::string::npos) << dynamic;
    EXPECT_EQ(dynamic.find("libqb"), std::string::npos) << dynamic;
    // Guards the three searches above: empty output would also contain none of those words, so one
    // entry that must be present proves that a dynamic section was read.
    EXPECT_NE(dynamic.find("NEEDED"), std::string::npos);
}

TEST(ToyModuleTest, AGeneralHostsScannerIndexesEveryToyModule)
{
    std::vector<std::string> bundles;
    // A new toy variant is scanned only once its name is added here. The vendor passed below has
    // to match getPluginVendor in the toy's description.
    for (const char* name : { "qb_toy_mono", "qb_toy_stereo", "qb_toy_either", "qb_toy_quiet",
             "qb_toy_linked", "qb_toy_linked_either" })
        bundles.push_back(bundle(name));
    // A sanitizer build of the module needs the sanitizer runtime in the scanner first.
    qb::test::expectIndexedByGeneralHost(
        bundles, "QB318 Test Bench", 2, qb::test::sanitizerPreloadEnv(QB_TOY_PRELOAD), false);
}

} // namespace
