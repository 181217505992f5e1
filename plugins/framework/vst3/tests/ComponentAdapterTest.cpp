// The component adapter over the toy effect, driven in process with the test host's
// objects: compatibility ids, buses, connection messages, bus arrangements and process.

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "framework/OVuBuffer.h"
#include "framework/vst3/EditorOperations.h"
#include "framework/vst3/LivePointers.h"
#include "sdk/base/String.h"
#include "sdk/vst/SpeakerArrangementNames.h"
#include "support/ComponentFixture.h"
#include "testhost/MemoryStream.h"
#include "testhost/ProcessData.h"

namespace {

using namespace Kolvarden;
using namespace Kolvarden::Vst;
using qb::test::ComponentFixture;
using qb::test::ToyVariant;
namespace fv = qb::framework::vst3;

std::string idText(const FUID& id)
{
    // Room for the 32 hexadecimal digits of a 16-byte id plus the terminating zero.
    char8 text[33];
    id.toString(text);
    return text;
}

std::string busName(BusInfo& info)
{
    // The name in a BusInfo is UTF-16. toMultiByte converts the String in place, so it has to come
    // before narrowText, and the return copies the text out before the local String is destroyed.
    String name(info.name);
    name.toMultiByte();
    return name.narrowText();
}

// ---- compatibility ids ------------------------------------------------------------------

struct IdRow {
    // Becomes the last part of the gtest name, which may hold only letters, digits and underscores
    // and must be unique within its table. The same holds for the name field of the other row
    // types.
    const char* name;
    int32 code;
    const char* plugName;
    // Null means the description has no short name, and the id is then built from plugName.
    const char* shortName;
    // The two explicit texts count only as a pair: with just one of them given, as in the row
    // oneTextIsNotEnough, the id is still built from the code and the name.
    const char* componentText;
    const char* controllerText;
    bool forController;
    const char* expected;
};

class CompatibilityId : public testing::TestWithParam<IdRow> { };

TEST_P(CompatibilityId, IsBuiltFromTheDescription)
{
    const IdRow& r = GetParam();
    FUID id;
    OVst3EffectWrapper::buildClassIdFrom(
        id, r.code, r.plugName, r.shortName, r.componentText, r.controllerText, r.forController);
    EXPECT_EQ(idText(id), r.expected);
}

// A built id is three letters, the four bytes of the code and nine bytes of the lower-cased name,
// 16 in all. For the first row 56 53 45 is "VSE", 61 62 63 64 is the code, 64 65 6C 61 79 is
// "delay", and four zeros fill the rest. A component has 54 ("T") as its third byte. Explicit
// texts are taken with or without braces and dashes, in either case.
const IdRow kIdRows[] = {
    { "controller", 0x61626364, "Delay", nullptr, nullptr, nullptr, true,
        "5653456162636464656C617900000000" },
    { "component", 0x61626364, "Delay", nullptr, nullptr, nullptr, false,
        "5653546162636464656C617900000000" },
    { "shortNameWins", 0x63737453, "Blending Ch Strip [s]", "QB Ch Strip [s]", nullptr, nullptr, false,
        "56535463737453716220636820737472" },
    { "nameCutAtNine", 0x64673033, "TK Heritage - LEAD", nullptr, nullptr, nullptr, true,
        "56534564673033746B20686572697461" },
    { "explicitTexts", 1, "X", nullptr, "{cc07e3a2-f7c3-4155-a229-5f3913be54ca}",
        "DCEBD816-F33A-414F-99E4-595339E99632", true, "DCEBD816F33A414F99E4595339E99632" },
    { "explicitComponent", 1, "X", nullptr, "cc07e3a2f7c34155a2295f3913be54ca",
        "DCEBD816F33A414F99E4595339E99632", false, "CC07E3A2F7C34155A2295F3913BE54CA" },
    { "oneTextIsNotEnough", 0x61626364, "Delay", nullptr, "CC07E3A2F7C34155A2295F3913BE54CA", nullptr, false,
        "5653546162636464656C617900000000" },
};
INSTANTIATE_TEST_SUITE_P(Rows, CompatibilityId, testing::ValuesIn(kIdRows),
    [](const testing::TestParamInfo<IdRow>& info) { return std::string(info.param.name); });

// Expects the same id as the row "controller" above, so a host that looks the controller up by
// this answer finds the class registered under the built id.
TEST(ComponentAdapterTest, NamesItsControllerByTheCompatibilityId)
{
    ComponentFixture f;
    TUID cid;
    ASSERT_EQ(f.component->getControllerClassId(cid), kResultOk);
    EXPECT_EQ(idText(FUID(cid)), "5653456162636464656C617900000000");
}

// ---- initialize -------------------------------------------------------------------------

struct BusRow {
    const char* name;
    ToyVariant variant;
    // What initialize answers. The bus lists are compared even when it is kResultFalse, because
    // the main buses exist by then.
    tresult result;
    std::vector<std::string> inputs; // "name arrangement type flags"
    std::vector<std::string> outputs;
    int32 eventInputs;
};

class InitializeBuses : public testing::TestWithParam<BusRow> { };

// Turns each bus into one line of text so that a whole direction can be compared at once. A stereo
// main input reads "Stereo In 3 0 1": arrangement 3 is left plus right, type 0 is a main bus, and
// flag 1 is active by default. Mono is the single bit 524288, which is 1 shifted left by 19.
std::vector<std::string> audioBuses(OVst3EffectWrapper* c, BusDirection dir)
{
    std::vector<std::string> out;
    for (int32 i = 0; i < c->getBusCount(kAudio, dir); ++i) {
        // Zeroed for each bus, and the results of the two calls are not looked at: a call that
        // fills nothing in shows up as an empty name or zeros in the compared line.
        BusInfo info {};
        c->getBusInfo(kAudio, dir, i, info);
        SpeakerArrangement arrangement = 0;
        c->getBusArrangement(dir, i, arrangement);
        out.push_back(busName(info) + " " + std::to_string(arrangement) + " " + std::to_string(info.busType)
            + " " + std::to_string(info.flags));
    }
    return out;
}

// The fixture has already initialized the component, so its stored result and the buses it left
// behind are what is compared here.
TEST_P(InitializeBuses, FollowTheLayout)
{
    const BusRow& r = GetParam();
    ComponentFixture f(r.variant);
    EXPECT_EQ(f.initResult, r.result);
    EXPECT_EQ(audioBuses(f.component, kInput), r.inputs);
    EXPECT_EQ(audioBuses(f.component, kOutput), r.outputs);
    EXPECT_EQ(f.component->getBusCount(kEvent, kInput), r.eventInputs);
}

// The variant's first number is the layout: 0 mono, 1 stereo, 2 either, which starts as stereo.
// The third asks for MIDI and adds one event input. The last is the channel count of the side
// chain, where 1 and 2 give an auxiliary bus that is not active by default. With 3, initialize
// fails and no side chain bus is added, but the main buses stay.
const BusRow kBusRows[] = {
    { "monoOnly", { 0, 2, false, 0 }, kResultOk, { "Mono In 524288 0 1" }, { "Mono Out 524288 0 1" }, 0 },
    { "stereoOnly", { 1, 2, false, 0 }, kResultOk, { "Stereo In 3 0 1" }, { "Stereo Out 3 0 1" }, 0 },
    { "eitherWithMidi", { 2, 2, true, 0 }, kResultOk, { "Stereo In 3 0 1" }, { "Stereo Out 3 0 1" }, 1 },
    { "monoSideChain", { 1, 2, false, 1 }, kResultOk, { "Stereo In 3 0 1", "SideChain In 524288 1 0" },
        { "Stereo Out 3 0 1" }, 0 },
    { "stereoSideChain", { 0, 2, false, 2 }, kResultOk, { "Mono In 524288 0 1", "SideChain In 3 1 0" },
        { "Mono Out 524288 0 1" }, 0 },
    { "sideChainOfThreeRefused", { 1, 2, false, 3 }, kResultFalse, { "Stereo In 3 0 1" },
        { "Stereo Out 3 0 1" }, 0 },
};
INSTANTIATE_TEST_SUITE_P(Rows, InitializeBuses, testing::ValuesIn(kBusRows),
    [](const testing::TestParamInfo<BusRow>& info) { return std::string(info.param.name); });

TEST(ComponentAdapterTest, RefusedSideChainQueryFailsInitialize)
{
    // The toy's configuration is global, so it is put back to its defaults first and changed
    // before initialize reads it. It is reset again at the end so that the refused query does not
    // reach later tests.
    toyConfig() = ToyConfig {};
    toyConfig().query = 999;
    auto host = qb::testhost::make<qb::testhost::HostApplication>();
    auto* component = new OVst3EffectWrapper;
    EXPECT_EQ(component->initialize(host.get()), kResultFalse);
    // Terminate is called even though initialize failed, so it has to cope with a component that
    // was only partly set up. The release after it gives back the reference that came with new.
    component->terminate();
    component->release();
    toyConfig() = ToyConfig {};
}

TEST(ComponentAdapterTest, InitializeBuildsTheEffectInOrderAndTerminateTearsItDown)
{
    ComponentFixture f({ 1, 2, true, 0 }, false);
    ASSERT_EQ(f.initResult, kResultOk);
    // toyLogOf picks entries by how they begin, so "factory.create" also brings in
    // "factory.created". That entry is erased to leave only the three create calls, whose order is
    // the point: effect, parameter storage, core.
    std::vector<std::string> factory = toyLogOf("factory.create");
    std::erase(factory, "factory.created");
    EXPECT_EQ(factory,
        (std::vector<std::string> {
            "factory.createEffect", "factory.createParameterStorage", "factory.createPluginCore" }));
    EXPECT_TRUE(fv::isLive(fv::LiveKind::Effect, f.effect()));
    EXPECT_NE(f.effect()->getMidiBuffer(), nullptr);
    EXPECT_EQ(f.effect()->getVuBuffer()->getCount(), 2);
    // The address is kept because getEffect answers null after terminate. It is used only to ask
    // whether it is still registered as live and is never dereferenced here.
    OEffect* effect = f.effect();
    f.component->terminate();
    EXPECT_FALSE(fv::isLive(fv::LiveKind::Effect, effect));
    EXPECT_EQ(f.component->getEffect(), nullptr);
    EXPECT_FALSE(toyLogOf("effect.deleted").empty());
    // Without effect objects nothing is saved or restored.
    EXPECT_EQ(f.component->getState(nullptr), kResultFalse);
    EXPECT_EQ(f.component->getLatencySamples(), 0u);
}

// ---- messages ---------------------------------------------------------------------------

TEST(ComponentAdapterTest, ConnectSendsTheEffectThenItsChannelForm)
{
    // A new fixture for each layout, since the messages under test are sent once, while the
    // component is being connected.
    for (int32 layout : { 0, 1 }) {
        ComponentFixture f({ layout, 2, false, 0 });
        const auto messages = f.recorder->messages();
        ASSERT_EQ(messages.size(), 2u);
        EXPECT_EQ(messages[0].id, "ConnectEffectPointer");
        // The pointer travels as the raw bytes of a 64-bit address, and a receiver takes no other
        // size.
        EXPECT_EQ(messages[0].ptr.size(), 8u);
        EXPECT_EQ(messages[0].pointer(), f.effect());
        // The second message tells the channel form by its id alone; the pointer it carries is the
        // same effect as in the first.
        EXPECT_EQ(messages[1].id, layout == 0 ? "MONO" : "STEREO");
        EXPECT_EQ(messages[1].pointer(), f.effect());
    }
}

TEST(ComponentAdapterTest, ActiveCarriesTheStateInItsFirstByte)
{
    ComponentFixture f;
    // Drops the two messages that connecting sent, so that the count below covers only the two
    // setActive calls.
    f.recorder->clear();
    f.component->setActive(1);
    f.component->setActive(0);
    const auto messages = f.recorder->messages();
    ASSERT_EQ(messages.size(), 2u);
    EXPECT_EQ(messages[0].id, "Active");
    EXPECT_EQ(messages[0].ptr.at(0), 1);
    EXPECT_EQ(messages[1].ptr.at(0), 0);
    // One resume for two calls: only switching on resumes the core, while switching off sends its
    // message without it.
    EXPECT_EQ(toyLogOf("core.resume").size(), 1u);
}

TEST(ComponentAdapterTest, TerminateTellsTheControllerWhileTheEffectStillLives)
{
    ComponentFixture f;
    OEffect* effect = f.effect();
    bool liveWhenTold = false;
    // Whether the effect is live has to be sampled inside the callback, at the moment the message
    // arrives. After terminate returns the effect is gone in any case, and the order could no
    // longer be told.
    f.recorder->onMessage = [&](const qb::test::RecordedMessage& m) {
        if (m.id == "DisconnectEffectPointer")
            liveWhenTold = m.pointer() == effect && fv::isLive(fv::LiveKind::Effect, effect);
    };
    f.recorder->clear();
    f.component->terminate(); // the host never disconnected
    // Exactly one message is expected, so terminate makes up for the disconnect the host left out
    // and does not announce it twice.
    EXPECT_EQ(f.recorder->ids(), std::vector<std::string> { "DisconnectEffectPointer" });
    EXPECT_TRUE(liveWhenTold);
}

// Editor operations that record what the component asks of the editor.
struct EditorLog {
    // The editor operations below are lambdas without captures, so they can reach their log only
    // through static state. That state outlives a test, which is why EditorTest clears it in
    // SetUp.
    static std::vector<std::string>& calls()
    {
        static std::vector<std::string> log;
        return log;
    }
    static inline bool open = false;
};

// The entries are positional: is it open, where or how large it is, open, close, notify, query.
// The second hands out 12 and 34, which must come back as "open 12 34" when the component reopens
// the editor.
const fv::EditorOperations kRecordingEditor = {
    [](OGuiEditor*) { return EditorLog::open; },
    [](OGuiEditor*, int32_t* x, int32_t* y) {
        *x = 12;
        *y = 34;
        return true;
    },
    [](OGuiEditor*, int32_t x, int32_t y) {
        EditorLog::calls().push_back("open " + std::to_string(x) + " " + std::to_string(y));
        EditorLog::open = true;
        return true;
    },
    [](OGuiEditor*) {
        EditorLog::calls().push_back("close");
        EditorLog::open = false;
    },
    [](OGuiEditor*, int32_t kind, void* data) {
        std::string line = "notify " + std::to_string(kind);
        // Only kind 13 is known to carry an int32_t, the channel count. For other kinds the data
        // may be null, as in notify(7, nullptr), so it must not be read.
        if (kind == 13)
            line += " " + std::to_string(*static_cast<int32_t*>(data));
        EditorLog::calls().push_back(line);
        return true;
    },
    [](OGuiEditor*, int32_t kind, void*) {
        EditorLog::calls().push_back("query " + std::to_string(kind));
        return true;
    },
};

class EditorTest : public testing::Test {
protected:
    void SetUp() override
    {
        // Both statics are reset before the table is installed, so nothing an earlier test
        // recorded can appear in this one.
        EditorLog::calls().clear();
        EditorLog::open = false;
        fv::setEditorOperations(&kRecordingEditor);
    }
    // The operations are global to the module; taking them out keeps the recording editor from
    // answering in tests that do not use this fixture.
    void TearDown() override { fv::setEditorOperations(nullptr); }
    int fakeEditor_ = 0;
    // Only the address matters. The recording operations ignore their editor argument, so the
    // integer behind the pointer is never used as an editor.
    OGuiEditor* editor() { return reinterpret_cast<OGuiEditor*>(&fakeEditor_); }
};

TEST_F(EditorTest, OnlyALiveEditorPointerOfEightBytesIsTaken)
{
    ComponentFixture f;
    EXPECT_EQ(f.recorder->sendPointer(*f.host, "ConnectEditorPointer", editor()), kResultFalse)
        << "not an editor of this module";
    EXPECT_EQ(f.component->getEditor(), nullptr);
    // From here to the end of the test the address counts as a live editor. The message refused a
    // few lines above is accepted below with the same pointer, so the registration alone makes the
    // difference.
    fv::LiveRegistration live(fv::LiveKind::Editor, editor());
    EXPECT_EQ(f.recorder->send(*f.host, "ConnectEditorPointer", { 1, 2, 3, 4 }), kResultFalse) << "4 bytes";
    EXPECT_EQ(f.recorder->send(*f.host, "ConnectEditorPointer", {}), kResultFalse) << "no attribute";
    EXPECT_EQ(f.recorder->sendPointer(*f.host, "ConnectEditorPointer", editor()), kResultOk);
    EXPECT_EQ(f.component->getEditor(), editor());
    // The effect's notifications and queries reach the editor.
    f.effect()->notify(7, nullptr);
    f.effect()->query(5000, nullptr);
    EXPECT_EQ(EditorLog::calls(), (std::vector<std::string> { "notify 7", "query 5000" }));
    EXPECT_EQ(f.recorder->sendPointer(*f.host, "Unknown", editor()), kResultFalse);
    // Taking the editor away needs no pointer attribute; the message id is enough.
    EXPECT_EQ(f.recorder->send(*f.host, "DisconnectEditorPointer", {}), kResultOk);
    EXPECT_EQ(f.component->getEditor(), nullptr);
    EXPECT_EQ(f.effect()->notify(7, nullptr), 0) << "without an editor";
}

TEST_F(EditorTest, DisconnectDropsTheEditor)
{
    ComponentFixture f;
    fv::LiveRegistration live(fv::LiveKind::Editor, editor());
    f.recorder->sendPointer(*f.host, "ConnectEditorPointer", editor());
    // No DisconnectEditorPointer is sent here: dropping the connection must itself clear the
    // editor, or the component would keep a pointer to something the other side may destroy.
    f.component->disconnect(f.recorder.get());
    f.recorder->disconnect(f.component);
    EXPECT_EQ(f.component->getEditor(), nullptr);
}

// ---- bus arrangements -------------------------------------------------------------------

struct ArrangementRow {
    const char* name;
    int32 layout;
    SpeakerArrangement in;
    SpeakerArrangement out;
    tresult expected;
};

class FixedLayout : public testing::TestWithParam<ArrangementRow> { };

// A layout that is only mono or only stereo answers whether the request fits and changes nothing.
// The two checks on the recorder and the log hold for accepted rows as well as for refused ones.
TEST_P(FixedLayout, TakesOnlyItsOwnSpeakerCount)
{
    const ArrangementRow& r = GetParam();
    ComponentFixture f({ r.layout, 2, false, 0 });
    f.recorder->clear();
    // setBusArrangements takes pointers to values that are not const, and the row is const, so it
    // gets copies.
    SpeakerArrangement in = r.in, out = r.out;
    EXPECT_EQ(f.component->setBusArrangements(&in, 1, &out, 1), r.expected);
    EXPECT_TRUE(f.recorder->ids().empty()) << "no message";
    EXPECT_TRUE(toyLogOf("storage.deleted").empty()) << "the storage stays";
}

// Both directions have to fit. The mixed row asks for the mono input the layout has, and is
// refused for its stereo output.
const ArrangementRow kFixedRows[] = {
    { "monoTakesMono", 0, SpeakerArr::kMono, SpeakerArr::kMono, kResultOk },
    { "monoRefusesStereo", 0, SpeakerArr::kStereo, SpeakerArr::kStereo, kResultFalse },
    { "monoRefusesMixed", 0, SpeakerArr::kMono, SpeakerArr::kStereo, kResultFalse },
    { "stereoTakesStereo", 1, SpeakerArr::kStereo, SpeakerArr::kStereo, kResultOk },
    { "stereoRefusesMono", 1, SpeakerArr::kMono, SpeakerArr::kMono, kResultFalse },
};
INSTANTIATE_TEST_SUITE_P(Rows, FixedLayout, testing::ValuesIn(kFixedRows),
    [](const testing::TestParamInfo<ArrangementRow>& info) { return std::string(info.param.name); });

TEST(ComponentAdapterTest, NoArrangementAtAllIsRefused)
{
    ComponentFixture f({ 1, 2, false, 0 });
    SpeakerArrangement out = SpeakerArr::kStereo;
    EXPECT_EQ(f.component->setBusArrangements(nullptr, 0, &out, 1), kResultFalse);
}

TEST(ComponentAdapterTest, EitherLayoutTakesMonoWithANewStorageAndNewBuses)
{
    ComponentFixture f({ 2, 2, false, 0 });
    // Kept only to compare addresses. The old storage is deleted during the call, so it must not
    // be used after it.
    OParameterStorageBase* before = f.storage();
    f.recorder->clear();
    // Cleared so that the single "storage.deleted" counted below can only come from this
    // arrangement.
    toyLog().clear();
    SpeakerArrangement in = SpeakerArr::kMono, out = SpeakerArr::kMono;
    EXPECT_EQ(f.component->setBusArrangements(&in, 1, &out, 1), kResultOk);
    EXPECT_EQ(f.recorder->ids(), std::vector<std::string> { "NUMCHANNEL" });
    EXPECT_EQ(f.recorder->messages()[0].pointer(), f.effect());
    EXPECT_NE(f.storage(), before);
    EXPECT_EQ(toyLogOf("storage.deleted").size(), 1u);
    // After a request is accepted the buses are named by the arrangement, no longer "Stereo In"
    // and "Stereo Out" as after initialize.
    const std::string m = getSpeakerArrangementName(SpeakerArr::kMono, true);
    EXPECT_EQ(audioBuses(f.component, kInput), std::vector<std::string> { m + " 524288 0 1" });
    EXPECT_EQ(audioBuses(f.component, kOutput), std::vector<std::string> { m + " 524288 0 1" });

    // Two inputs for one output: the core makes it two and two, named as the layout.
    in = SpeakerArr::kStereo;
    out = SpeakerArr::kMono;
    // kResultFalse does not mean that nothing happened here. The component moved from mono to
    // stereo on both sides, and a host is expected to read the arrangements again after such an
    // answer.
    EXPECT_EQ(f.component->setBusArrangements(&in, 1, &out, 1), kResultFalse) << "adjusted";
    EXPECT_EQ(audioBuses(f.component, kInput), std::vector<std::string> { "Stereo In 3 0 1" });
    EXPECT_EQ(audioBuses(f.component, kOutput), std::vector<std::string> { "Stereo Out 3 0 1" });
    // The counts must match: one main input (no side chain) and one output.
    EXPECT_EQ(f.component->setBusArrangements(&in, 1, &out, 2), kResultFalse);
}

TEST(ComponentAdapterTest, ValuesSurviveANewArrangementAfterARestore)
{
    ComponentFixture f({ 2, 2, false, 0 });
    auto stream = qb::testhost::make<qb::testhost::MemoryStream>();
    f.effect()->setParameterFromHost(kToyGain, 0.75f);
    ASSERT_EQ(f.component->getState(stream.get()), kResultOk);
    // Writing left the stream at its end; without the rewind setState would find nothing to read.
    stream->rewind();
    ASSERT_EQ(f.component->setState(stream.get()), kResultOk);
    EXPECT_TRUE(f.component->isStateRestored());
    SpeakerArrangement in = SpeakerArr::kMono, out = SpeakerArr::kMono;
    f.component->setBusArrangements(&in, 1, &out, 1);
    // The storage is fetched again because the arrangement replaced it. The 0.75 must have been
    // carried over from the old one into the new one.
    EXPECT_FLOAT_EQ(f.storage()->getNormalized(kToyGain), 0.75f);
}

TEST_F(EditorTest, AnOpenEditorIsClosedAndReopenedAroundANewArrangement)
{
    ComponentFixture f({ 2, 2, false, 0 });
    fv::LiveRegistration live(fv::LiveKind::Editor, editor());
    f.recorder->sendPointer(*f.host, "ConnectEditorPointer", editor());
    // Set directly, not through the open operation, so that the log still starts empty when the
    // arrangement changes.
    EditorLog::open = true;
    SpeakerArrangement in = SpeakerArr::kMono, out = SpeakerArr::kMono;
    f.component->setBusArrangements(&in, 1, &out, 1);
    // The effect itself announces its new storage too (kind 2), while the editor is closed.
    EXPECT_EQ(EditorLog::calls(),
        (std::vector<std::string> { "close", "notify 2", "notify 2", "notify 13 1", "open 12 34" }));
}

// ---- process ----------------------------------------------------------------------------

// One block's host objects with room for everything.
struct Block {
    // The ProcessData only borrows: its pointers lead into the other members of the same Block, so
    // the Block has to outlive the process call. The process context stays null unless a test sets
    // one.
    explicit Block(int32 channels = 2, int32 frames = 64)
        : in({ channels }, frames)
        , out({ channels }, frames)
    {
        data.processMode = kRealtime;
        data.symbolicSampleSize = kSample32;
        data.numSamples = frames;
        data.numInputs = 1;
        data.numOutputs = 1;
        data.inputs = in.buses();
        data.outputs = out.buses();
        data.inputParameterChanges = inChanges.get();
        data.outputParameterChanges = outChanges.get();
        data.inputEvents = events.get();
        in.fill(0.5f, frames);
    }
    qb::testhost::AudioBuffers in;
    qb::testhost::AudioBuffers out;
    IPtr<qb::testhost::ParameterChanges> inChanges = qb::testhost::make<qb::testhost::ParameterChanges>();
    IPtr<qb::testhost::ParameterChanges> outChanges = qb::testhost::make<qb::testhost::ParameterChanges>();
    IPtr<qb::testhost::EventList> events = qb::testhost::make<qb::testhost::EventList>();
    ProcessData data {};
};

TEST(ComponentProcessTest, ParameterMidiAndNoteInputReachTheEffect)
{
    ComponentFixture f({ 2, 2, true, 0 });
    Block b;
    b.inChanges->add(kToyGain, 5, 0.25);
    b.inChanges->add(kMidiParamIdBase + 0x40, 7, 1.0);
    b.inChanges->add(kMidiPitchBendParamId, 9, 0.5);
    // The ignored id and the meter id on the next line must leave no trace in either log: the host
    // may send them, but neither is a value or MIDI for the effect.
    b.inChanges->add(kMidiIgnoredParamId, 1, 1.0);
    b.inChanges->add(kMeterParamIdBase + 1, 1, 1.0);
    Event on {};
    on.type = Event::kNoteOnEvent;
    on.sampleOffset = 3;
    on.noteOn.pitch = 60;
    on.noteOn.velocity = 1.0f;
    b.events->addEvent(on);
    Event off {};
    off.type = Event::kNoteOffEvent;
    off.sampleOffset = 4;
    off.noteOff.pitch = 60;
    off.noteOff.velocity = 0.5f;
    b.events->addEvent(off);
    toyLog().clear();
    EXPECT_EQ(f.component->process(b.data), kResultOk);
    EXPECT_EQ(toyLogOf("core.point"), std::vector<std::string> { "core.point 0 at 5 = 0.25" });
    // Parameter changes are handled before events, so the offsets read 7, 9, 3, 4. Values become
    // MIDI by cutting off the fraction: 0.5 of 127 is 63.5 and gives 63. For the pitch bend 0.5 of
    // 16383 gives 8191, which is 63 * 128 + 127, so the low byte 127 comes first and then 63.
    EXPECT_EQ(toyLogOf("core.midiEvent"),
        (std::vector<std::string> { "core.midiEvent B0 64 127 at 7", "core.midiEvent E0 127 63 at 9",
            "core.midiEvent 90 60 127 at 3", "core.midiEvent 80 60 63 at 4" }));
}

TEST(ComponentProcessTest, BypassFollowsTheStoragesValueNotThePoint)
{
    ComponentFixture f;
    Block b;
    // The controller has already written the shared storage; the point only signals it.
    f.storage()->setNormalized(kToyBypass, 1.0f);
    // The point says 0 while the storage says 1, so the two possible sources give different
    // results and the log tells which one was followed.
    b.inChanges->add(kToyBypass, 0, 0.0);
    toyLog().clear();
    f.component->process(b.data);
    EXPECT_EQ(toyLogOf("core.processBypassReplacing").size(), 1u);
    bool bypass = false;
    EXPECT_TRUE(f.effect()->getProperty(9, &bypass));
    EXPECT_TRUE(bypass);
}

TEST(ComponentProcessTest, EveryBlockWithBusesPublishesTheMetersAtOffsetZero)
{
    ComponentFixture f;
    Block b;
    // Gives meter 0 a value of its own before the block, so the buffer does not start out with
    // equal meters.
    f.effect()->getVuBuffer()->resetValue(0, 0.125f);
    f.component->process(b.data);
    ASSERT_EQ(b.outChanges->getParameterCount(), 2);
    // Queue i belongs to meter i, with one point each. Offset and value start at -1, which neither
    // may have afterwards, so a getPoint that fills nothing in is noticed.
    for (int32 i = 0; i < 2; ++i) {
        IParamValueQueue* q = b.outChanges->getParameterData(i);
        EXPECT_EQ(q->getParameterId(), kMeterParamIdBase + ParamID(i));
        ASSERT_EQ(q->getPointCount(), 1);
        int32 offset = -1;
        ParamValue value = -1;
        q->getPoint(0, offset, value);
        EXPECT_EQ(offset, 0);
        EXPECT_DOUBLE_EQ(value, f.effect()->getVuBuffer()->getValue(i));
    }
}

TEST(ComponentProcessTest, OfflineBlocksLatchForOneMoreBlock)
{
    ComponentFixture f;
    Block b;
    const int32 modes[] = { kOffline, kRealtime, kRealtime };
    // Block 0 is offline and sets the latch. Block 1 is realtime but still runs as offline and
    // uses the latch up, so block 2 is the first to run as realtime.
    const int32 expected[] = { kOffline, kOffline, kRealtime };
    for (int i = 0; i < 3; ++i) {
        b.data.processMode = modes[i];
        f.component->process(b.data);
        EXPECT_EQ(f.core()->lastMode(), expected[i]) << "block " << i;
    }
}

TEST(ComponentProcessTest, ABlockWithoutBusesWritesNoMetersAndKeepsTheLatch)
{
    ComponentFixture f;
    Block b;
    b.data.processMode = kOffline;
    // Without an input bus the block ends early, yet its offline mode is still noted. The next
    // block that reaches the core, although realtime, is the one that uses the latch up.
    b.data.numInputs = 0;
    f.component->process(b.data);
    EXPECT_EQ(b.outChanges->getParameterCount(), 0);
    EXPECT_EQ(f.core()->lastMode(), -1) << "nothing reached the core";
    b.data.numInputs = 1;
    b.data.processMode = kRealtime;
    f.component->process(b.data);
    EXPECT_EQ(f.core()->lastMode(), kOffline) << "the latch was set and kept";
    // No samples: only the input is read and the meters written.
    b.data.numSamples = 0;
    // Removes the two meter queues of the block before, so the count of two below belongs to the
    // block without samples.
    b.outChanges->clear();
    f.component->process(b.data);
    EXPECT_EQ(b.outChanges->getParameterCount(), 2);
}

TEST(ComponentProcessTest, TimeInformationFollowsTheContextAndIsZeroWithoutOne)
{
    ComponentFixture f;
    Block b;
    ProcessContext context {};
    // All state bits are set, so every field the context can mark as valid counts as valid.
    context.state = 0xFFFFFFFFu;
    context.sampleRate = 48000.0;
    context.projectTimeSamples = 1234;
    context.tempo = 99.0;
    context.timeSigNumerator = 7;
    context.frameRate.framesPerSecond = 25;
    b.data.processContext = &context;
    f.component->process(b.data);
    TimeInfo info;
    f.effect()->getTimeInfo(&info);
    EXPECT_DOUBLE_EQ(info.samplePosition, 1234.0);
    EXPECT_DOUBLE_EQ(info.sampleRate, 48000.0);
    EXPECT_DOUBLE_EQ(info.tempo, 99.0);
    EXPECT_EQ(info.timeSigNumerator, 7);
    EXPECT_EQ(info.smpteFrameRate, 25);
    EXPECT_EQ(info.flags, 0xFF0E);
    // The same component after a block with a context: the old position and flags must be cleared,
    // not left standing from the block before.
    b.data.processContext = nullptr;
    f.component->process(b.data);
    f.effect()->getTimeInfo(&info);
    EXPECT_DOUBLE_EQ(info.samplePosition, 0.0);
    EXPECT_EQ(info.flags, 0);
}

TEST(ComponentAdapterTest, SetupTellsTheEffectBeforeTheSampleSizeIsChecked)
{
    ComponentFixture f;
    toyLog().clear();
    // Only the 64-bit sample size is refused. Rate and block size have reached the core by then,
    // so kResultFalse here does not mean that nothing changed.
    ProcessSetup setup { kRealtime, kSample64, 256, 96000.0 };
    EXPECT_EQ(f.component->setupProcessing(setup), kResultFalse);
    EXPECT_EQ(toyLogOf("core.setSampleRate"), std::vector<std::string> { "core.setSampleRate 96000" });
    EXPECT_EQ(toyLogOf("core.setBlockSize"), std::vector<std::string> { "core.setBlockSize 256" });
}

// A rate the core does not hold is refused before anything is told: the effect and the
// component go on at the rate and block size they have; a rate it holds is taken after.
TEST(ComponentAdapterTest, ARateTheCoreDoesNotHoldIsRefusedChangingNothing)
{
    ComponentFixture f;
    ProcessSetup first { kRealtime, kSample32, 256, 48000.0 };
    ASSERT_EQ(f.component->setupProcessing(first), kResultOk);
    toyConfig().highestRate = 96000.0;
    toyLog().clear();
    // Mode, block size and rate all differ from the first setup, so anything taken over before the
    // refusal would show in the checks below.
    ProcessSetup high { kOffline, kSample32, 1024, 192000.0 };
    EXPECT_EQ(f.component->setupProcessing(high), kResultFalse);
    EXPECT_EQ(toyLogOf("core.setSampleRate"), std::vector<std::string> {});
    EXPECT_EQ(toyLogOf("core.setBlockSize"), std::vector<std::string> {});
    double rate = 0.0;
    ASSERT_TRUE(f.effect()->getProperty(5, &rate));
    EXPECT_EQ(rate, 48000.0);
    EXPECT_EQ(f.component->getProcessSetup().sampleRate, 48000.0);
    EXPECT_EQ(f.component->getProcessSetup().maxSamplesPerBlock, 256);

    // Exactly the highest rate, so the limit itself is still accepted.
    ProcessSetup held { kOffline, kSample32, 1024, 96000.0 };
    EXPECT_EQ(f.component->setupProcessing(held), kResultOk);
    EXPECT_EQ(toyLogOf("core.setSampleRate"), std::vector<std::string> { "core.setSampleRate 96000" });
    EXPECT_EQ(f.component->getProcessSetup().sampleRate, 96000.0);
    toyConfig() = ToyConfig {};
}

TEST(ComponentAdapterTest, HostNameFillsTheWholeBuffer)
{
    ComponentFixture f;
    char buffer[287];
    // Filled with a byte other than zero, so every position the call leaves unwritten can be seen.
    std::memset(buffer, 'x', sizeof buffer);
    f.effect()->getHostName(buffer);
    EXPECT_STREQ(buffer, "QB318 Test Host");
    // Starts at the terminator, index 15 for this name, and runs to index 286: the rest of the
    // buffer must be zeroed, not only the one byte that ends the text.
    for (size_t i = std::strlen(buffer); i < sizeof buffer; ++i)
        ASSERT_EQ(buffer[i], 0) << i;
}

} // namespace
