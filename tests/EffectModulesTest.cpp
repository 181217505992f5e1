// Every effect module the suite installs, as a host loads it with the host extension's service
// and a fake memory server: typed values that are not finite or lie beyond every range are
// refused and reach neither the controller nor the server, and the audio a host gets back is
// silence (the device plays the audio), whatever the host left in its buffers.
#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include "memapi/testsupport/FakeMemApi.h"
#include "sdk/vst/IAudioProcessor.h"
#include "sdk/vst/IComponent.h"
#include "sdk/vst/IEditController.h"
#include "testhost/ComponentFacts.h"
#include "testhost/PlugInstance.h"
#include "testhost/ProcessData.h"
#include "testhost/VstModule.h"
#include "testhost/testsupport/DeviceLinkHost.h"

namespace {

using namespace Kolvarden;
using namespace Kolvarden::Vst;
using namespace qb::testhost;
using qb::test::DeviceLinkHost;

const char* const kModules[] = {
    "QB318-ChStrip_s",
    "QB318-ChStrip_m",
    "QB318-LUM-Q_HALL",
    "QB318-LUM-Q_ROOM",
    "QB318-LUM-Q_PLATE",
    "QB318-TK_Heritage_CLEAN",
    "QB318-TK_Heritage_CRUNCH",
    "QB318-TK_Heritage_LEAD",
    "QB318-TK_Heritage_DRIVE",
};

std::u16string wide(const std::string& text)
{
    return std::u16string(text.begin(), text.end());
}

std::string narrow(const char16* text)
{
    std::string out;
    for (; *text; ++text)
        out += *text < 0x80 ? char(*text) : '?';
    return out;
}

// One module, initialized and connected as a host does it.
class EffectModules : public testing::TestWithParam<const char*> {
protected:
    void SetUp() override
    {
        std::string error;
        module_ = VstModule::load(std::string(QB_VST3_DIR) + "/" + GetParam() + ".vst3", error);
        ASSERT_TRUE(module_) << error;
        TUID cid {};
        ASSERT_TRUE(findComponentClass(module_->factory(), cid));
        plug_ = PlugInstance::create(module_->factory(), cid, error);
        ASSERT_TRUE(plug_) << error;
        ASSERT_TRUE(plug_->initialize(host_.context(), error)) << error;
        ASSERT_TRUE(plug_->connect(error)) << error;
        ASSERT_TRUE(host_.server());
    }
    void TearDown() override
    {
        if (plug_)
            plug_->shutdown();
        plug_.reset();
    }
    // The server's journal lines that write a value.
    std::vector<std::string> writes() const { return host_.server()->journalOf("setValue"); }

    DeviceLinkHost host_;
    std::unique_ptr<VstModule> module_;
    std::unique_ptr<PlugInstance> plug_;
};

TEST_P(EffectModules, TypedValuesThatAreNotFiniteOrBeyondRangeAreRefused)
{
    IEditController* controller = plug_->controller();
    const std::vector<std::string> refused
        = { "nan", "NaN", "-nan", "inf", "-inf", "infinity", "1e999", "-1e999", "4294967296", "-4294967296" };
    host_.server()->takeJournal();
    int32 checked = 0;
    for (int32 i = 0; i < controller->getParameterCount(); ++i) {
        ParameterInfo info {};
        ASSERT_EQ(controller->getParameterInfo(i, info), kResultOk);
        if (info.flags & ParameterInfo::kIsReadOnly)
            continue;
        ++checked;
        const ParamValue before = controller->getParamNormalized(info.id);
        for (const std::string& text : refused) {
            std::u16string typed = wide(text);
            ParamValue value = 0.25;
            EXPECT_EQ(controller->getParamValueByString(info.id, typed.data(), value), kResultFalse)
                << "parameter " << info.id << " \"" << text << "\" gave " << value;
        }
        // A host that passes such a value on anyway changes nothing either.
        for (const ParamValue bad : { std::nan(""), HUGE_VAL, -HUGE_VAL }) {
            EXPECT_EQ(controller->setParamNormalized(info.id, bad), kResultFalse) << info.id;
            EXPECT_EQ(controller->getParamNormalized(info.id), before) << info.id;
        }
        // The parameter's own text is still taken.
        String128 shown {};
        ASSERT_EQ(controller->getParamStringByValue(info.id, before, shown), kResultOk);
        ParamValue value = -1.0;
        EXPECT_EQ(controller->getParamValueByString(info.id, shown, value), kResultOk)
            << "parameter " << info.id << " \"" << narrow(shown) << "\"";
        EXPECT_TRUE(value >= 0.0 && value <= 1.0) << value;
    }
    EXPECT_GT(checked, 0);
    EXPECT_EQ(writes(), std::vector<std::string> {}) << "nothing was sent to the server";
}

TEST_P(EffectModules, TheAudioAHostGetsBackIsSilence)
{
    IComponent* component = plug_->component();
    IAudioProcessor* processor = plug_->processor();
    ASSERT_TRUE(processor);
    BusInfo in {}, out {};
    ASSERT_EQ(component->getBusInfo(kAudio, kInput, 0, in), kResultOk);
    ASSERT_EQ(component->getBusInfo(kAudio, kOutput, 0, out), kResultOk);
    constexpr int32 kBlock = 256;
    ProcessSetup setup { kRealtime, kSample32, kBlock, 48000.0 };
    ASSERT_EQ(processor->setupProcessing(setup), kResultOk);
    ASSERT_EQ(plug_->setActive(true), kResultOk);
    plug_->setProcessing(true); // a component may not implement it

    AudioBuffers inputs({ in.channelCount }, kBlock);
    AudioBuffers outputs({ out.channelCount }, kBlock);
    auto changes = make<ParameterChanges>();
    auto outChanges = make<ParameterChanges>();
    ProcessData data {};
    data.processMode = kRealtime;
    data.symbolicSampleSize = kSample32;
    data.numSamples = kBlock;
    data.numInputs = 1;
    data.numOutputs = 1;
    data.inputs = inputs.buses();
    data.outputs = outputs.buses();
    data.inputParameterChanges = changes.get();
    data.outputParameterChanges = outChanges.get();
    for (int block = 0; block < 3; ++block) {
        inputs.fill(0.5f, kBlock);
        outputs.fill(0.7f, kBlock); // what the host's buffers held before
        outputs.buses()[0].silenceFlags = 0;
        outChanges->clear();
        ASSERT_EQ(processor->process(data), kResultOk);
        for (int32 c = 0; c < out.channelCount; ++c)
            for (int32 s = 0; s < kBlock; ++s)
                ASSERT_EQ(outputs.channel(0, c)[s], 0.0f) << "channel " << c << " sample " << s;
        EXPECT_EQ(outputs.buses()[0].silenceFlags, (uint64(1) << out.channelCount) - 1);
    }
    // A host that hands over no parameter queue gets silence too.
    outputs.fill(0.7f, kBlock);
    data.outputParameterChanges = nullptr;
    ASSERT_EQ(processor->process(data), kResultOk);
    EXPECT_EQ(outputs.channel(0, 0)[kBlock - 1], 0.0f);
    plug_->setProcessing(false);
    EXPECT_EQ(plug_->setActive(false), kResultOk);
}

INSTANTIATE_TEST_SUITE_P(Installed, EffectModules, testing::ValuesIn(kModules), [](const auto& info) {
    std::string name = info.param;
    for (char& c : name)
        if (c == '-')
            c = '_';
    return name;
});

} // namespace
