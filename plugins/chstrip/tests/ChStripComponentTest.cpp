// The channel strip behind the framework's generic component, driven in process with the
// test host's objects: what each build describes (names, ids, buses, meters), the host state
// chunk and the software process path.

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <optional>
#include <string>
#include <vector>

#include "chstrip/ChStripClassData.h"
#include "chstrip/ChStripModule.h"
#include "chstrip/ChStripParameters.h"
#include "chstrip/OChannel_StripEffect.h"
#include "chstrip/OChannel_StripStorage.h"
#include "chstrip/testsupport/StripStateForms.h"
#include "framework/OEffect.h"
#include "framework/vst3/OVst3EffectWrapper.h"
#include "framework/vst3/PluginDescription.h"
#include "sdk/base/String.h"
#include "sdk/vst/IStateCheck.h"
#include "sdk/vst/PluginModule.h"
#include "sdk/vst/SpeakerArrangementNames.h"
#include "testhost/AudioThread.h"
#include "testhost/HostApplication.h"
#include "testhost/MemoryStream.h"
#include "testsupport/ScopedEnv.h"
#include "testsupport/TempDir.h"

namespace {

using namespace Kolvarden;
using namespace Kolvarden::Vst;
using namespace qb::chstrip;
using qb::testhost::make;

// One generic component of a build, initialized with the test host's application. Its
// storage scans an empty morph-data folder of the test's own.
class StripComponent {
public:
    explicit StripComponent(bool mono)
    {
        // Has to come before the component is created, because neither its constructor nor
        // initialize is told which build is meant.
        setModuleBuild(mono);
        host = make<qb::testhost::HostApplication>();
        component = new OVst3EffectWrapper;
        // Kept for the tests to assert on, since a constructor cannot return it.
        initResult = component->initialize(host.get());
    }
    ~StripComponent()
    {
        // terminate comes before the last reference is given up. The host is a member and is still
        // alive during both calls.
        component->terminate();
        component->release();
    }
    // A copy would terminate and release the same component a second time.
    StripComponent(const StripComponent&) = delete;
    StripComponent& operator=(const StripComponent&) = delete;

    OChannel_StripStorage* storage() const
    {
        return dynamic_cast<OChannel_StripStorage*>(component->getStorage());
    }
    std::vector<uint8> state() const
    {
        auto stream = make<qb::testhost::MemoryStream>();
        // EXPECT rather than ASSERT, because a fatal assertion needs a function that returns void.
        EXPECT_EQ(component->getState(stream.get()), kResultOk);
        return stream->bytes();
    }
    tresult restore(const std::vector<uint8>& bytes) const
    {
        auto stream = make<qb::testhost::MemoryStream>(bytes);
        return component->setState(stream.get());
    }
    // Sets the component up for the plan, runs it on an audio thread of the test host and
    // deactivates the component again.
    qb::testhost::ProcessReport run(const qb::testhost::ProcessPlan& plan) const
    {
        ProcessSetup setup = plan.setup;
        // The component is set up before it is activated, and processing starts last; the shutdown
        // below goes in reverse. Each run is therefore complete in itself, and a test can call it
        // again on the same instance.
        component->setupProcessing(setup);
        component->setActive(true);
        component->setProcessing(true);
        const qb::testhost::ProcessReport report = qb::testhost::runOnAudioThread(component, plan);
        component->setProcessing(false);
        component->setActive(false);
        return report;
    }
    std::vector<float> values() const
    {
        std::vector<float> out;
        // In index order, so the lists of two instances can be compared directly.
        for (int32 i = 0; i < kParamCount; ++i) {
            out.push_back(storage()->getNormalized(i));
        }
        return out;
    }

    IPtr<qb::testhost::HostApplication> host;
    OVst3EffectWrapper* component = nullptr;
    // Starts as a failure, so only a successful initialize lets a test go on.
    tresult initResult = kResultFalse;
};

// Blocks of one bus each way with the build's channel count, at 48 kHz.
qb::testhost::ProcessPlan planFor(bool mono, int32 mode, int32 blocks, int32 blockSize = 64)
{
    qb::testhost::ProcessPlan plan;
    plan.setup = { mode, kSample32, blockSize, 48000.0 };
    // The braces build a list with one entry per bus, here a single bus of one or two channels.
    plan.inputChannels = { mono ? 1 : 2 };
    plan.outputChannels = { mono ? 1 : 2 };
    plan.blocks = blocks;
    plan.blockSize = blockSize;
    return plan;
}

// Tests over Param whose strips scan a morph-data folder of the test's own.
template <class Param> class StripTest : public testing::TestWithParam<Param> {
protected:
    void SetUp() override
    {
        // The variable has to point to the new folder before a test body creates its first
        // StripComponent, whose storage scans that folder.
        documents_.emplace("chst-docs");
        env_.emplace("QB318_COMMON_DOCUMENTS", documents_->path());
    }
    std::optional<qb::test::TempDir> documents_;
    // Declared after the folder and so destroyed first: the variable is restored before the folder
    // goes.
    std::optional<qb::test::ScopedEnv> env_;
};

class ChStripComponentTest : public StripTest<bool> { };

std::string busText(OVst3EffectWrapper* c, BusDirection direction)
{
    // A wrong count comes back as text, so the caller's comparison fails with a readable message
    // and bus 0 is not asked for when it may not exist.
    if (c->getBusCount(kAudio, direction) != 1) {
        return "bus count " + std::to_string(c->getBusCount(kAudio, direction));
    }
    BusInfo info {};
    c->getBusInfo(kAudio, direction, 0, info);
    String name(info.name);
    // The bus name is wide text and has to be converted before narrowText can be used.
    name.toMultiByte();
    SpeakerArrangement arrangement = 0;
    c->getBusArrangement(direction, 0, arrangement);
    return std::string(name.narrowText()) + " " + std::to_string(arrangement);
}

TEST_P(ChStripComponentTest, DescribesItsBuild)
{
    const bool mono = GetParam();
    StripComponent strip(mono);
    ASSERT_EQ(strip.initResult, kResultOk);
    const ChStripClassData& data = chStripClassData(mono);
    // These free functions take no build argument; they answer for the build chosen in the
    // constructor of StripComponent.
    EXPECT_STREQ(getPluginName(), data.pluginName);
    EXPECT_STREQ(getPluginShortName(), data.shortName);
    EXPECT_EQ(getPluginUniqueId(), mono ? 0x6373744D : 0x63737453);
    EXPECT_STREQ(getPluginCategory(), "Fx|Dynamics");
    EXPECT_STREQ(getPluginVendor(), "Kolvarden Media Technologies");
    EXPECT_STREQ(getPluginVersion(), "1.0.0");
    EXPECT_FALSE(getPluginAcceptsMidi());

    EXPECT_EQ(busText(strip.component, kInput),
        mono ? "Mono In " + std::to_string(SpeakerArr::kMono)
             : "Stereo In " + std::to_string(SpeakerArr::kStereo));
    EXPECT_EQ(busText(strip.component, kOutput),
        mono ? "Mono Out " + std::to_string(SpeakerArr::kMono)
             : "Stereo Out " + std::to_string(SpeakerArr::kStereo));
    EXPECT_EQ(strip.component->getBusCount(kEvent, kInput), 0);

    TUID controller;
    ASSERT_EQ(strip.component->getControllerClassId(controller), kResultOk);
    // Room for 32 hex digits and the terminator; this form has no braces or hyphens.
    char8 text[33];
    FUID(controller).toString(text);
    EXPECT_STREQ(text, mono ? "DCD609B55596429F9B38ED760C7F5FD0" : "DCEBD816F33A414F99E4595339E99632");
    EXPECT_EQ(classIdText(mono, false),
        mono ? "AB16450A-7019-46C7-B106-FFEDFEB29FB1" : "CC07E3A2-F7C3-4155-A229-5F3913BE54CA");

    // The meters a block publishes: one output queue each, ids from the meter base.
    ASSERT_NE(strip.storage(), nullptr);
    EXPECT_EQ(strip.storage()->getMeterCount(), data.meterCount);
    EXPECT_EQ(strip.storage()->getParameterCount(), kParamCount);
    std::vector<ParamID> published;
    qb::testhost::ProcessPlan plan = planFor(mono, kRealtime, 1);
    // Collects the ids after the block in the order of the queues, so the comparison below covers
    // order and count as well as the ids.
    plan.after = [&](int32, int32, qb::testhost::AudioBuffers&, qb::testhost::ParameterChanges& changes) {
        for (int32 i = 0; i < changes.getParameterCount(); ++i) {
            published.push_back(changes.getParameterData(i)->getParameterId());
        }
    };
    EXPECT_EQ(strip.run(plan).failures, 0);
    std::vector<ParamID> expected;
    for (int32 i = 0; i < data.meterCount; ++i) {
        // The stereo build, with three meters, expects the base id, base + 1 and base + 2.
        expected.push_back(kMeterParamIdBase + ParamID(i));
    }
    EXPECT_EQ(published, expected);
}

TEST_P(ChStripComponentTest, FreshStateIs812BytesAndRestoresByteForByte)
{
    const bool mono = GetParam();
    std::vector<uint8> first;
    {
        StripComponent strip(mono);
        ASSERT_EQ(strip.initResult, kResultOk);
        first = strip.state();
        ASSERT_EQ(first.size(), 812u);
        EXPECT_EQ(std::string(first.begin(), first.begin() + 4), "2620");
        // Four bytes of tag and 22 floats of four bytes put the document id at 4 + 88 = 92.
        EXPECT_EQ(std::string(first.begin() + 92, first.begin() + 96), "CHST") << "behind the 22 values";
        // Restoring its own state must not alter the instance; the second half of the test repeats
        // this with a fresh one.
        ASSERT_EQ(strip.restore(first), kResultOk);
        EXPECT_EQ(strip.state(), first) << "getState, setState, getState";
    }
    StripComponent other(mono);
    ASSERT_EQ(other.restore(first), kResultOk);
    EXPECT_EQ(other.state(), first);
}

TEST_P(ChStripComponentTest, ChangedStateCarriesOverToAnotherInstance)
{
    const bool mono = GetParam();
    std::vector<uint8> saved;
    std::vector<float> values;
    {
        StripComponent strip(mono);
        ASSERT_EQ(strip.initResult, kResultOk);
        // Offline, the host's points reach the effect on the audio path: Morph first, then
        // the parameters the morph leaves alone.
        OChannel_StripStorage* storage = strip.storage();
        qb::testhost::ProcessPlan plan = planFor(mono, kOffline, 1);
        plan.before = [&](int32, qb::testhost::AudioBuffers&, qb::testhost::ParameterChanges& changes,
                          qb::testhost::EventList&) {
            changes.add(kMorph, 0, storage->toNormalized(kMorph, 33.0f));
            changes.add(kDrive, 0, storage->toNormalized(kDrive, 150.0f));
            changes.add(kEqBypass, 0, 1.0);
            // The callback returns the number of frames to process, here a full block.
            return plan.blockSize;
        };
        EXPECT_EQ(strip.run(plan).failures, 0);
        // Compared exactly: the plain value must survive the way to normalized and back without a
        // rounding error.
        EXPECT_EQ(storage->toPlain(kMorph, storage->getNormalized(kMorph)), 33.0f);
        EXPECT_EQ(storage->toPlain(kDrive, storage->getNormalized(kDrive)), 150.0f);
        saved = strip.state();
        values = strip.values();
    }
    ASSERT_EQ(saved.size(), 812u);
    StripComponent other(mono);
    ASSERT_EQ(other.restore(saved), kResultOk);
    // The values are compared as well as the bytes, so a state that is merely stored and handed
    // back without reaching the parameters would fail.
    EXPECT_EQ(other.values(), values);
    EXPECT_EQ(other.state(), saved);
}

TEST_P(ChStripComponentTest, ProcessesAudioOnTheSoftwarePath)
{
    const bool mono = GetParam();
    StripComponent strip(mono);
    ASSERT_EQ(strip.initResult, kResultOk);
    constexpr int32 kFrames = 256;
    const int32 channels = mono ? 1 : 2;
    // A 1 kHz tone at -6 dBFS; input[c] keeps the latest block's samples.
    std::vector<std::vector<float>> input(static_cast<std::size_t>(channels), std::vector<float>(kFrames));
    const auto tone = [&](int32 block, qb::testhost::AudioBuffers& in) {
        for (int32 c = 0; c < channels; ++c) {
            for (int32 i = 0; i < kFrames; ++i) {
                // Time runs on across blocks, so the sine has no jump at a block edge: block 2
                // starts at sample 512.
                const double t = double(block * kFrames + i) / 48000.0;
                // The sample goes into the host's buffer and into input, which the bypass check
                // later compares with the output.
                in.channel(0, c)[i] = input[std::size_t(c)][std::size_t(i)]
                    = float(0.5 * std::sin(2.0 * M_PI * 1000.0 * t));
            }
        }
        return kFrames;
    };
    // 40 blocks of 256 frames are 10240 samples, about 213 ms at 48 kHz.
    qb::testhost::ProcessPlan plan = planFor(mono, kRealtime, 40, kFrames);
    plan.before = [&](int32 block, qb::testhost::AudioBuffers& in, qb::testhost::ParameterChanges&,
                      qb::testhost::EventList&) { return tone(block, in); };
    double energy = 0.0;
    bool finite = true;
    plan.after = [&](int32, int32 samples, qb::testhost::AudioBuffers& out, qb::testhost::ParameterChanges&) {
        for (int32 c = 0; c < channels; ++c) {
            for (int32 i = 0; i < samples; ++i) {
                const float y = out.channel(0, c)[i];
                // Accumulates over the whole run, so a single NaN or infinity in a block fails the
                // test.
                finite = finite && std::isfinite(y);
                energy += double(y) * y;
            }
        }
    };
    const qb::testhost::ProcessReport report = strip.run(plan);
    EXPECT_EQ(report.failures, 0);
    EXPECT_TRUE(finite);
    // The input alone carries about 10240 * 0.125 = 1280 per channel, so this limit rules out
    // silence but does not test the gain.
    EXPECT_GT(energy, 1.0) << "the model passes the tone";
    EXPECT_LE(report.peak, 1.0f);

    // The host's Bypass: the controller has written the shared storage, the point tells the
    // component. The strip crossfades to its dry input within about 10 ms.
    strip.component->getEffect()->setParameterFromHost(kBypass, 1.0f);
    // Ten blocks last about 53 ms, and the last one starts at 48 ms, well after the crossfade has
    // ended.
    plan.blocks = 10;
    plan.before = [&](int32 block, qb::testhost::AudioBuffers& in, qb::testhost::ParameterChanges& changes,
                      qb::testhost::EventList&) {
        if (block == 0) {
            changes.add(kBypass, 0, 1.0);
        }
        return tone(block, in);
    };
    // Starts above the limit, so the test fails if the last block never reaches the callback.
    double difference = 1.0;
    plan.after
        = [&](int32 block, int32 samples, qb::testhost::AudioBuffers& out, qb::testhost::ParameterChanges&) {
              // Earlier blocks may still hold part of the crossfade. The lambda refers to plan
              // itself and so sees the new block count.
              if (block != plan.blocks - 1) {
                  return;
              }
              difference = 0.0;
              for (int32 c = 0; c < channels; ++c) {
                  for (int32 i = 0; i < samples; ++i) {
                      // Keeps the largest deviation of a single sample, so one wrong sample cannot
                      // be averaged away.
                      difference = std::max(difference,
                          double(std::fabs(out.channel(0, c)[i] - input[std::size_t(c)][std::size_t(i)])));
                  }
              }
          };
    EXPECT_EQ(strip.run(plan).failures, 0);
    EXPECT_LT(difference, 1e-5) << "the last block is the dry input";
}

INSTANTIATE_TEST_SUITE_P(Builds, ChStripComponentTest, testing::Values(false, true),
    [](const testing::TestParamInfo<bool>& info) { return info.param ? "Mono" : "Stereo"; });

// ---- the state check ------------------------------------------------------------------------

// A state as the strip wrote it, changed into what another writer or damage leaves.
using Bytes = std::vector<uint8>;
// form turns a saved state into the chunk under test, and whole gives the expected answer. The
// lambdas in the table capture nothing, which lets them convert to this plain function pointer.
struct StateFormRow {
    const char* name;
    Bytes (*form)(const Bytes& written);
    bool whole; // the strip reads all of it
};

// The cut at 50 bytes falls inside the values, which fill bytes 4 to 91; the other cut takes only
// the last byte of the document. The refused rows each differ from a good state in one way, except
// for the last, which ignores its input and supplies a foreign state.
const StateFormRow kStateForms[] = {
    { "AsWritten", [](const Bytes& s) { return s; }, true },
    { "WideDocument", [](const Bytes& s) { return qb::test::stripStateInWideForm(s); }, true },
    { "UnknownChunkBeforeTheValues", [](const Bytes& s) { return qb::test::stripStateWithUnknownChunk(s); },
        true },
    { "HardwareTag", [](const Bytes& s) { return qb::test::retaggedState(s, "0000"); }, true },
    { "CutInTheValues", [](const Bytes& s) { return Bytes(s.begin(), s.begin() + 50); }, false },
    { "CutInTheDocument", [](const Bytes& s) { return Bytes(s.begin(), s.end() - 1); }, false },
    { "OneByteMore",
        [](const Bytes& s) {
            Bytes b = s;
            // All of the original state is still there, so this row shows that leftover bytes
            // alone are enough for a refusal.
            b.push_back(0);
            return b;
        },
        false },
    { "DocumentIdDamaged",
        [](const Bytes& s) {
            Bytes b = s;
            // With 22 parameters this is byte 92, the first character of the document id, so CHST
            // becomes XHST.
            b[4 + 4 * kParamCount] = 'X';
            return b;
        },
        false },
    { "AReverbsState", [](const Bytes&) { return qb::test::aReverbsState(); }, false },
};

class StripStateCheck : public StripTest<StateFormRow> { };

// The check takes every form the strip reads whole, and a state it takes reads back as the
// state that was saved, byte for byte; asking changes nothing.
TEST_P(StripStateCheck, TakesWhatTheStripReadsWholeAndNothingElse)
{
    for (const bool mono : { false, true }) {
        SCOPED_TRACE(mono ? "mono" : "stereo");
        Bytes saved;
        {
            StripComponent strip(mono);
            ASSERT_EQ(strip.initResult, kResultOk);
            // Moves the state away from the defaults; otherwise a restore could not be told from
            // doing nothing.
            strip.component->getEffect()->setParameterFromHost(kDrive, 0.75f);
            auto* effect = dynamic_cast<OChannel_StripEffect*>(strip.component->getEffect());
            ASSERT_NE(effect, nullptr);
            effect->setProgramName("Saved");
            saved = strip.state();
        }
        const Bytes chunk = GetParam().form(saved);
        ASSERT_FALSE(chunk.empty());

        StripComponent other(mono);
        ASSERT_EQ(other.initResult, kResultOk);
        const Bytes before = other.state();
        // Guards the checks below: if both states were equal, neither "changed nothing" nor "read
        // back as saved" would prove anything.
        ASSERT_NE(before, saved);
        void* obj = nullptr;
        ASSERT_EQ(other.component->queryInterface(IStateCheck::iid, &obj), kResultOk);
        // queryInterface has already added a reference; adopt takes it over without adding
        // another, so it is released just once.
        auto check = IPtr<IStateCheck>::adopt(static_cast<IStateCheck*>(obj));
        auto in = make<qb::testhost::MemoryStream>(chunk);
        // A refusal is kResultFalse exactly, so another error code fails the test too.
        EXPECT_EQ(check->checkState(in.get()), GetParam().whole ? kResultOk : kResultFalse);
        EXPECT_EQ(other.state(), before) << "asking changed nothing";
        // Refused forms are not restored here. An accepted one must come back as saved, not as
        // chunk, so a wide or retagged form is written again in the strip's own form.
        if (GetParam().whole) {
            ASSERT_EQ(other.restore(chunk), kResultOk);
            EXPECT_EQ(other.state(), saved) << "read back as saved";
        }
    }
}

INSTANTIATE_TEST_SUITE_P(Forms, StripStateCheck, testing::ValuesIn(kStateForms),
    [](const testing::TestParamInfo<StateFormRow>& info) { return std::string(info.param.name); });

} // namespace
