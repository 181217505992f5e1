// Every effect model at the sample rates a host or a render program may ask for, from 8 kHz
// to 192 kHz: the module's component and the model's render program either both take the rate
// or both refuse it. Taken, an impulse comes out finite, within full scale and with a tail
// that dies away, and a reverb rings as long as at 48 kHz; refused, the program says so and
// writes nothing.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "sdk/vst/IAudioProcessor.h"
#include "testhost/ComponentFacts.h"
#include "testhost/PlugInstance.h"
#include "testhost/VstModule.h"
#include "testhost/WavSummary.h"
#include "testhost/testsupport/DeviceLinkHost.h"
#include "testsupport/RunProgram.h"
#include "testsupport/TempDir.h"

namespace {

using namespace Kolvarden;
using namespace Kolvarden::Vst;
using namespace qb::testhost;
using qb::test::DeviceLinkHost;

const int32 kRates[] = { 8000, 11025, 22050, 48000, 96000, 192000 };

struct ModelRow {
    const char* name;
    const char* module;
    const char* program;
    const char* option; // the model in the render program; empty: its default
    std::vector<int32> refused; // rates the model does not hold
    bool reverb; // rings as long at every rate it takes
};

// The reverb's delays are those of the rates its calculator converts exactly, 11025 to
// 96000 Hz: at 8 kHz it would ring 1.4 times, at 192 kHz half as long as it shows.
const ModelRow kModels[] = {
    { "Clean", "QB318-TK_Heritage_CLEAN", QB_AMP_RENDER, "--clean", {}, false },
    { "Crunch", "QB318-TK_Heritage_CRUNCH", QB_AMP_RENDER, "--crunch", {}, false },
    { "Lead", "QB318-TK_Heritage_LEAD", QB_AMP_RENDER, "--lead", {}, false },
    { "Drive", "QB318-TK_Heritage_DRIVE", QB_AMP_RENDER, "--drive", {}, false },
    { "StereoStrip", "QB318-ChStrip_s", QB_CHSTRIP_RENDER, "", {}, false },
    { "MonoStrip", "QB318-ChStrip_m", QB_CHSTRIP_RENDER, "--mono", {}, false },
    { "Hall", "QB318-LUM-Q_HALL", QB_REVERB_RENDER, "--hall", { 8000, 192000 }, true },
    { "Room", "QB318-LUM-Q_ROOM", QB_REVERB_RENDER, "--room", { 8000, 192000 }, true },
    { "Plate", "QB318-LUM-Q_PLATE", QB_REVERB_RENDER, "--plate", { 8000, 192000 }, true },
};

// Seconds for the energy left after a point (both channels, 10 ms windows) to fall from -5 to
// -35 dB, twice: the decay time the reverb shows. NaN when it never falls that far.
double decaySeconds(const std::vector<float>& samples, int32 channels, int32 rate)
{
    const size_t window = size_t(rate / 100) * size_t(channels);
    std::vector<double> energies;
    for (size_t at = 0; at < samples.size(); at += window) {
        double e = 0.0;
        for (size_t i = at; i < std::min(samples.size(), at + window); ++i)
            e += double(samples[i]) * double(samples[i]);
        energies.push_back(e);
    }
    std::vector<double> left(energies.size() + 1, 0.0);
    for (size_t i = energies.size(); i-- > 0;)
        left[i] = left[i + 1] + energies[i];
    const auto crossing = [&](double db) {
        for (size_t i = 0; i < left.size(); ++i)
            if (left[i] < left[0] * std::pow(10.0, db / 10.0))
                return double(i) * 0.01;
        return std::nan("");
    };
    return 2.0 * (crossing(-35.0) - crossing(-5.0));
}

class EffectRates : public testing::TestWithParam<ModelRow> {
protected:
    bool refuses(int32 rate) const
    {
        const std::vector<int32>& refused = GetParam().refused;
        return std::find(refused.begin(), refused.end(), rate) != refused.end();
    }
    // What the render program prints on both streams, and its status, for an impulse at rate
    // into out.
    std::string render(int32 rate, const std::string& out, int& status) const
    {
        std::vector<std::string> args { "/bin/sh", "-c", "exec \"$0\" \"$@\" 2>&1", GetParam().program };
        if (*GetParam().option)
            args.push_back(GetParam().option);
        for (const char* a : { "--generate", "impulse", "--seconds", "0.2", "--rate" })
            args.push_back(a);
        args.push_back(std::to_string(rate));
        args.push_back(out);
        return qb::test::runProgram(args, status);
    }
};

// What the module's component answers a host's processing setup at each rate.
TEST_P(EffectRates, TheModuleTakesTheRatesTheModelHolds)
{
    std::string error;
    const std::unique_ptr<VstModule> module
        = VstModule::load(std::string(QB_VST3_DIR) + "/" + GetParam().module + ".vst3", error);
    ASSERT_TRUE(module) << error;
    TUID cid {};
    ASSERT_TRUE(findComponentClass(module->factory(), cid));
    DeviceLinkHost host;
    const std::unique_ptr<PlugInstance> plug = PlugInstance::create(module->factory(), cid, error);
    ASSERT_TRUE(plug) << error;
    ASSERT_TRUE(plug->initialize(host.context(), error)) << error;
    ASSERT_TRUE(plug->processor());
    for (const int32 rate : kRates) {
        ProcessSetup setup { kRealtime, kSample32, 512, double(rate) };
        EXPECT_EQ(plug->processor()->setupProcessing(setup), refuses(rate) ? kResultFalse : kResultOk)
            << rate;
    }
    plug->shutdown();
}

TEST_P(EffectRates, TheRenderProgramPlaysEveryRateItTakesAndNamesTheOthers)
{
    qb::test::TempDir dir("effect-rates");
    double decayAt48k = std::nan("");
    std::vector<std::pair<int32, double>> decays;
    for (const int32 rate : kRates) {
        SCOPED_TRACE(rate);
        const std::string out = dir.file("out-" + std::to_string(rate) + ".wav");
        int status = -1;
        const std::string printed = render(rate, out, status);
        if (refuses(rate)) {
            EXPECT_EQ(status, 1) << printed;
            EXPECT_NE(printed.find("does not run at " + std::to_string(rate) + " Hz; it runs at "),
                std::string::npos)
                << printed;
            EXPECT_FALSE(std::filesystem::exists(out));
            continue;
        }
        ASSERT_EQ(status, 0) << printed;
        EXPECT_EQ(printed.find("warning"), std::string::npos) << printed;
        std::vector<float> samples;
        const WavSummary wav = summarizeWav(out, &samples);
        ASSERT_TRUE(wav.read) << wav.error;
        ASSERT_EQ(wav.sampleRate, rate);
        ASSERT_TRUE(wav.finite);
        EXPECT_GT(wav.peak, 1e-3f) << "the impulse is heard";
        EXPECT_LT(wav.peak, 1.0f) << "within full scale";
        // The last 20 ms of the tail, 60 dB below the peak: nothing rings on.
        const size_t last = size_t(rate / 50) * size_t(wav.channels);
        ASSERT_GT(samples.size(), last);
        float end = 0.0f;
        for (size_t i = samples.size() - last; i < samples.size(); ++i)
            end = std::max(end, std::fabs(samples[i]));
        EXPECT_LT(end, wav.peak * 1e-3f) << "the tail dies away";
        if (GetParam().reverb) {
            const double decay = decaySeconds(samples, wav.channels, rate);
            decays.emplace_back(rate, decay);
            if (rate == 48000)
                decayAt48k = decay;
        }
        std::filesystem::remove(out);
    }
    for (const auto& [rate, decay] : decays)
        EXPECT_NEAR(decay, decayAt48k, 0.1 * decayAt48k)
            << "at " << rate << " Hz, 48 kHz rings " << decayAt48k;
}

INSTANTIATE_TEST_SUITE_P(EffectRatesTest, EffectRates, testing::ValuesIn(kModels),
    [](const testing::TestParamInfo<ModelRow>& info) { return std::string(info.param.name); });

} // namespace
