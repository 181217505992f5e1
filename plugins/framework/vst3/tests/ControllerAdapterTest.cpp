// The generic controller adapter beside the generic component over the toy effect, in the
// test host: one storage shared through the messages, dependent edits, gesture time-outs on
// the manual clock, re-binding, meters, MIDI assignments, views and the XML representation.

#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "framework/OVuBuffer.h"
#include "framework/vst3/OVst3ControllerWrapper.h"
#include "framework/vst3/OVst3EffectWrapper.h"
#include "framework/vst3/RepresentationWriter.h"
#include "support/LinkedFixture.h"
#include "testhost/HostMessage.h"
#include "testhost/MemoryStream.h"

namespace {

using namespace Kolvarden;
using namespace Kolvarden::Vst;
using qb::test::EditorNotes;
using qb::test::FakeEditorScope;
using qb::test::handlerLines;
using qb::test::pointerMessage;
using qb::test::ViewStandIn;
using qb::testhost::HandlerCall;
using qb::testhost::make;

// The tests name these fields in their initializers, as in { .midi = true }, and C++ wants such
// names in the order of declaration, so a new field should not reorder the others.
struct ToySetup {
    bool linked = false;
    bool dependents = false;
    bool midi = false;
    bool xml = false;
};

// The host and the toy's configuration, ready before the plug-in is made.
struct GenericHost {
    explicit GenericHost(ToySetup setup)
    {
        // The configuration is global, so it goes back to its defaults before the four switches
        // are set; otherwise a setting from an earlier test would remain.
        toyConfig() = ToyConfig {};
        toyConfig().linked = setup.linked;
        toyConfig().dependents = setup.dependents;
        toyConfig().midi = setup.midi;
        toyConfig().xml = setup.xml;
        toyLog().clear();
        // The lambda captures nothing and gets the host through the second argument. The host is a
        // member and therefore already built when this body runs.
        qb::framework::vst3::setTickSource(
            [](void* h) { return static_cast<qb::test::DeviceLinkHost*>(h)->ticks(); }, &host);
    }
    // The tick source holds a pointer to the host, so it is taken out before the host member is
    // destroyed.
    ~GenericHost() { qb::framework::vst3::setTickSource(nullptr, nullptr); }
    qb::test::DeviceLinkHost host { { false, true, 1000 } };
};

// The generic component and controller over the toy, connected directly.
class GenericFixture : public GenericHost,
                       public qb::test::PluginPair<OVst3EffectWrapper, OVst3ControllerWrapper> {
public:
    // The order of the bases matters: GenericHost comes first, so configuration, host and tick
    // source are ready before PluginPair makes the plug-in. Destruction runs the other way, and
    // the plug-in is gone before the clock and the host are.
    explicit GenericFixture(ToySetup setup = {})
        : GenericHost(setup)
        , PluginPair(host.context())
    {
        EXPECT_EQ(componentInit, kResultOk);
        EXPECT_EQ(controllerInit, kResultOk);
        // Set after both parts are initialized, so the handler hears what a test does and not the
        // calls made while the pair was being built.
        controller->setComponentHandler(&host.handler());
    }
    std::vector<std::string> handlerCalls() { return qb::test::handlerLines(host.handler()); }
    // Steps the manual clock 1 ms at a time until what the handler heard grows, at most
    // limitMs; answers the milliseconds it took.
    uint64_t msUntilNextHandlerCall(uint64_t limitMs = 3000)
    {
        const size_t before = host.handler().events().size();
        for (uint64_t ms = 1; ms <= limitMs; ++ms) {
            host.advance(1);
            if (host.handler().events().size() > before)
                return ms;
        }
        // One more than the limit stands for "nothing was heard", which the upper bounds in the
        // tests below then turn into a failure.
        return limitMs + 1;
    }
};

// ---- one storage ----------------------------------------------------------------------

TEST(ControllerAdapterTest, SharesTheComponentsStorageThroughTheMessages)
{
    GenericFixture f;
    // The same object, not an equal copy: a value written on one side can be read on the other
    // without any further message.
    ASSERT_EQ(f.controller->getStorage(), f.component->getStorage());
    EXPECT_EQ(f.controller->getEffect(), f.component->getEffect());
    std::vector<ParamID> ids;
    for (int32 i = 0; i < f.controller->getParameterCount(); ++i) {
        ParameterInfo info {};
        ASSERT_EQ(f.controller->getParameterInfo(i, info), kResultOk);
        ids.push_back(info.id);
    }
    EXPECT_EQ(ids, (std::vector<ParamID> { 0, 1, 2, 0x10000000, 0x10000001 })) << "values, then meters";

    // The controller's change is the component's, and reaches the core.
    toyLog().clear();
    EXPECT_EQ(f.controller->setParamNormalized(kToyGain, 0.75), kResultOk);
    EXPECT_EQ(f.component->getStorage()->getNormalized(kToyGain), 0.75f);
    EXPECT_EQ(toyLogOf("core.setParameter"), (std::vector<std::string> { "core.setParameter 0 12" }));
    EXPECT_TRUE(f.handlerCalls().empty()) << "the host's own change is no edit";

    // A state the component restored reaches the parameters.
    f.component->getStorage()->setNormalized(kToyMode, 1.0f);
    // Writing to the shared storage alone does not move the controller's own parameters; they
    // still hold the old value here. setComponentState brings them up to date, and does so with a
    // null stream because it reads the storage.
    EXPECT_EQ(f.controller->getParamNormalized(kToyMode), 0.0);
    EXPECT_EQ(f.controller->setComponentState(nullptr), kResultOk);
    EXPECT_EQ(f.controller->getParamNormalized(kToyMode), 1.0);

    // Once the component takes its effect back, nothing is left to point at it.
    f.component->disconnect(f.controller);
    EXPECT_EQ(f.controller->getStorage(), nullptr);
    EXPECT_EQ(f.controller->getParameterCount(), 0);
    // Restores the connection that the fixture made, which the disconnect above took down.
    f.component->connect(f.controller);
}

TEST(ControllerAdapterTest, UnitsComeFromTheStoragesUnitRecords)
{
    GenericFixture f({ .linked = true });
    ASSERT_EQ(f.controller->getUnitCount(), 1);
    UnitInfo unit {};
    ASSERT_EQ(f.controller->getUnitInfo(0, unit), kResultOk);
    EXPECT_EQ(unit.id, 1);
    EXPECT_EQ(unit.parentUnitId, 0);
    // Copied into a string so that the text is compared; the name itself is an array of UTF-16
    // units and would compare by address.
    EXPECT_EQ(std::u16string(unit.name), u"Compressor");
    EXPECT_EQ(unit.programListId, kNoProgramListId);
    ParameterInfo threshold {};
    ASSERT_EQ(f.controller->getParameterInfoById(kLinkedThreshold, threshold), kResultOk);
    EXPECT_EQ(threshold.unitId, 1);
}

// ---- edits and gestures ---------------------------------------------------------------

TEST(ControllerAdapterTest, ValuesTheEffectDerivesReachTheHostAsAutomaticEdits)
{
    GenericFixture f({ .dependents = true });
    // Editing gain makes the effect set parameters 1 and 2 to 1. Each of these gets its own begin
    // and perform ahead of the perform of gain. Gain has no begin, because the gesture around an
    // edit is left to the caller of editParameter.
    f.controller->editParameter(kToyGain, 0.75f);
    EXPECT_EQ(f.handlerCalls(),
        (std::vector<std::string> { "begin 1", "perform 1 1", "begin 2", "perform 2 1", "perform 0 0.75" }));
    EXPECT_EQ(f.controller->getParamNormalized(kToyMode), 1.0) << "the parameters follow the effect";
    EXPECT_EQ(f.controller->getParamNormalized(kToyBypass), 1.0);
    f.host.handler().clear();
    // No end was sent with the edits: the derived gestures stay open until the clock ends them, a
    // little after 2000 ms. The margin of 20 ms allows for a timer that looks only now and then.
    // Both ends arrive in the same step, the last one opened first.
    const uint64_t ms = f.msUntilNextHandlerCall();
    EXPECT_GT(ms, 2000u);
    EXPECT_LE(ms, 2020u);
    EXPECT_EQ(f.handlerCalls(), (std::vector<std::string> { "end 2", "end 1" }));
    EXPECT_EQ(f.host.handler().openEdits(), 0);
}

TEST(ControllerAdapterTest, AnEditorGestureLeftOpenEndsAfterTwoSecondsFromTheLastBegin)
{
    GenericFixture f;
    f.controller->beginEditorEdit(kToyGain);
    f.host.advance(1000);
    f.controller->beginEditorEdit(kToyGain); // no second begin, but the time starts again
    EXPECT_EQ(f.handlerCalls(), (std::vector<std::string> { "begin 0" }));
    f.host.handler().clear();
    // Counted from the second begin, since the clock already stands at 1000 ms. Had the first
    // begin still counted, the end would arrive after about 1000 ms and fail the lower bound.
    const uint64_t ms = f.msUntilNextHandlerCall();
    EXPECT_GT(ms, 2000u);
    EXPECT_LE(ms, 2020u);
    EXPECT_EQ(f.handlerCalls(), (std::vector<std::string> { "end 0" }));
}

TEST(ControllerAdapterTest, GesturesOfTheEditorAndOfTheControllerStayApart)
{
    GenericFixture f;
    f.controller->beginAutomaticEdit(kToyMode);
    f.controller->beginAutomaticEdit(kToyBypass);
    f.controller->beginEditorEdit(kToyMode); // takes the automatic one over, no second begin
    f.controller->beginAutomaticEdit(kToyMode); // open as an editor gesture: nothing
    // After the takeover a parameter is in only one of the two lists: mode belongs to the editor,
    // bypass is still automatic. The endAllAutomaticEdits below therefore ends bypass alone.
    EXPECT_EQ(f.controller->automaticEdits(), (std::vector<ParamID> { kToyBypass }));
    EXPECT_EQ(f.controller->editorEdits(), (std::vector<ParamID> { kToyMode }));
    f.controller->endEditorEdit(kToyMode);
    f.controller->endAllAutomaticEdits();
    EXPECT_EQ(
        f.handlerCalls(), (std::vector<std::string> { "begin 1", "begin 2", "begin 1", "end 1", "end 2" }));
    // Terminate ends whatever is still open.
    f.controller->beginEditorEdit(kToyGain);
    f.host.handler().clear();
    f.controller->terminate();
    EXPECT_EQ(f.handlerCalls(), (std::vector<std::string> { "end 0" }));
}

TEST(ControllerAdapterTest, PublishingTellsTheHostOfValuesItDoesNotKnow)
{
    GenericFixture f;
    // Written straight into the storage, so neither the controller's parameters nor the host have
    // heard of the new value.
    f.component->getStorage()->setNormalized(kToyMode, 0.5f);
    // With -1 all values are gone through and only those the host does not know are sent, so the
    // second call has nothing left to say. With an id, as for gain below, the value is sent even
    // though it has not changed.
    f.controller->publishParameter(-1);
    EXPECT_EQ(f.handlerCalls(), (std::vector<std::string> { "begin 1", "perform 1 0.5", "end 1" }));
    f.host.handler().clear();
    f.controller->publishParameter(-1);
    EXPECT_TRUE(f.handlerCalls().empty()) << "now the host knows it";
    f.controller->publishParameter(kToyGain);
    EXPECT_EQ(f.handlerCalls(), (std::vector<std::string> { "begin 0", "perform 0 0.5", "end 0" }));
}

TEST(ControllerAdapterTest, AMeterValueLandsInTheMeterBufferAndNeverInTheEffect)
{
    GenericFixture f;
    // A snapshot of all program values, so that a meter value landing in any parameter would be
    // noticed, not only in a chosen one.
    std::vector<float> before;
    f.component->getStorage()->copyProgramValues(before);
    EXPECT_EQ(f.controller->setParamNormalized(kMeterParamIdBase + 1, 0.5), kResultOk);
    EXPECT_EQ(f.controller->getMeterBuffer()->getValue(1), 0.5f);
    EXPECT_EQ(f.controller->getMeterBuffer()->getValue(0), 0.0f);
    std::vector<float> after;
    f.component->getStorage()->copyProgramValues(after);
    EXPECT_EQ(after, before);
    OVuBuffer* buffer = nullptr;
    // The effect has a meter buffer of its own, but an editor that asks through the controller
    // must be given the one the host writes to.
    EXPECT_TRUE(f.controller->getEffectProperty(3, &buffer));
    EXPECT_EQ(buffer, f.controller->getMeterBuffer()) << "the editor's meters are the controller's";
}

// ---- messages -------------------------------------------------------------------------

TEST(ControllerAdapterTest, MonoThenStereoRebindsAndTheHostRereadsTitlesAndValues)
{
    GenericFixture f;
    auto mono = pointerMessage("MONO", f.component->getEffect());
    auto stereo = pointerMessage("STEREO", f.component->getEffect());
    EXPECT_EQ(f.controller->notify(mono.get()), kResultOk);
    EXPECT_EQ(f.controller->getChannelCount(), 1);
    EXPECT_EQ(f.controller->notify(stereo.get()), kResultOk);
    EXPECT_EQ(f.controller->getChannelCount(), 2);
    // Each rebinding gives the same three lines. 16 tells the host that titles changed and 4 that
    // values changed; the dirty flag is cleared after them, so rebinding alone does not mark the
    // project as modified. The channel count follows the message id, as both messages carry the
    // same effect.
    EXPECT_EQ(f.handlerCalls(),
        (std::vector<std::string> {
            "restart 16", "restart 4", "dirty 0", "restart 16", "restart 4", "dirty 0" }));
}

struct RefusedMessageRow {
    const char* name;
    const char* id;
    std::vector<uint8> ptr; // empty: no attribute
    // Not always the count from before: MONO sets it to 1 even when the message is then refused
    // for its missing pointer.
    int32 channels; // the channel count afterwards
};

class RefusedMessage : public testing::TestWithParam<RefusedMessageRow> { };

TEST_P(RefusedMessage, AnswersOneAndKeepsTheEffect)
{
    const RefusedMessageRow& r = GetParam();
    GenericFixture f;
    OEffect* effect = f.controller->getEffect();
    auto message = make<qb::testhost::HostMessage>();
    message->setMessageID(r.id);
    // An empty list leaves the attribute out altogether, which is a different case from an
    // attribute of the wrong size.
    if (!r.ptr.empty())
        message->getAttributes()->setBinary(kPointerAttribute, r.ptr.data(), uint32(r.ptr.size()));
    EXPECT_EQ(f.controller->notify(message.get()), kResultFalse);
    EXPECT_EQ(f.controller->getEffect(), effect);
    EXPECT_EQ(f.controller->getChannelCount(), r.channels) << "MONO and STEREO set the count first";
    EXPECT_TRUE(f.handlerCalls().empty());
}

// The eight bytes 8, 0, 0 and so on are the address 8 in little-endian order: the right size, but
// no live effect, so it must be refused without being followed. The last row is a known message
// that answers kResultFalse, which is 1, all the same.
const RefusedMessageRow kRefusedMessages[] = {
    { "ConnectWithoutPointer", "ConnectEffectPointer", {}, 2 },
    { "ConnectWithFourBytes", "ConnectEffectPointer", { 1, 2, 3, 4 }, 2 },
    { "ConnectToAStranger", "ConnectEffectPointer", { 8, 0, 0, 0, 0, 0, 0, 0 }, 2 },
    { "MonoWithoutPointer", "MONO", {}, 1 },
    { "NumChannelToAStranger", "NUMCHANNEL", { 8, 0, 0, 0, 0, 0, 0, 0 }, 2 },
    { "Unknown", "Whatever", { 8, 0, 0, 0, 0, 0, 0, 0 }, 2 },
    { "ActiveAnswersOneAlways", "Active", { 1, 0, 0, 0, 0, 0, 0, 0 }, 2 },
};
INSTANTIATE_TEST_SUITE_P(Rows, RefusedMessage, testing::ValuesIn(kRefusedMessages),
    [](const testing::TestParamInfo<RefusedMessageRow>& info) { return std::string(info.param.name); });

// ---- MIDI -----------------------------------------------------------------------------

struct MidiRow {
    const char* name;
    bool midi;
    CtrlNumber number;
    tresult result;
    ParamID id;
};

class MidiAssignment : public testing::TestWithParam<MidiRow> { };

TEST_P(MidiAssignment, NamesTheControllersParameter)
{
    const MidiRow& r = GetParam();
    GenericFixture f({ .midi = r.midi });
    // A value that no assignment gives, so a refused call can be seen to leave the caller's id
    // alone.
    ParamID id = 12345;
    EXPECT_EQ(f.controller->getMidiControllerAssignment(0, 0, r.number, id), r.result);
    EXPECT_EQ(id, r.id);
}

// The id is 0x20000000 plus the controller number: 64 is 0x40 and gives 0x20000040, and 129 is
// 0x81 and gives 0x20000081. Pitch bend at 129 is the last number accepted; 130 and -1 lie just
// outside the range.
const MidiRow kMidiRows[] = {
    { "WithoutMidiInput", false, 64, kResultFalse, 12345 },
    { "ControlChange", true, 64, kResultOk, 0x20000040 },
    { "PitchBend", true, 129, kResultOk, 0x20000081 },
    { "BeyondPitchBend", true, 130, kResultFalse, 12345 },
    { "Negative", true, -1, kResultFalse, 12345 },
};
INSTANTIATE_TEST_SUITE_P(Rows, MidiAssignment, testing::ValuesIn(kMidiRows),
    [](const testing::TestParamInfo<MidiRow>& info) { return std::string(info.param.name); });

// ---- views ----------------------------------------------------------------------------

TEST(ControllerAdapterTest, TheEditorViewCarriesTheFrameworkEditor)
{
    GenericFixture f;
    // The name is right, but nothing can make a view until the FakeEditorScope below exists. After
    // that only the exact name "editor" gives one; a longer name or another case does not.
    EXPECT_EQ(f.controller->createView("editor"), nullptr) << "no view maker in this module";
    FakeEditorScope editors;
    EXPECT_EQ(f.controller->createView("editor2"), nullptr);
    EXPECT_EQ(f.controller->createView("Editor"), nullptr);
    IPlugView* made = f.controller->createView("editor");
    ASSERT_NE(made, nullptr);
    ViewStandIn* view = ViewStandIn::of(made);
    EXPECT_EQ(view->getEditor(), editors.editor());
    EXPECT_EQ(EditorNotes::instance().details(13), (std::vector<std::string> { "2" })) << "stereo";
    std::vector<int32_t> kinds;
    for (const auto& note : EditorNotes::instance().take())
        kinds.push_back(note.kind);
    // A new editor is told of the storage (kind 2) before the channel count (kind 13), the same
    // order the component uses around a new arrangement.
    EXPECT_EQ(kinds, (std::vector<int32_t> { 2, 13 }));

    // The component's active state reaches the open view.
    f.controller->onEditorOpened(view->unknown());
    f.component->setActive(false);
    f.component->setActive(true);
    EXPECT_EQ(view->activeStates, (std::vector<bool> { false, true }));
    // From here the view is no longer told: the setActive below still changes the controller's own
    // state, but the view keeps the two entries it had.
    f.controller->onEditorClosed(view->unknown());
    f.component->setActive(false);
    EXPECT_EQ(view->activeStates.size(), 2u);
    EXPECT_FALSE(f.controller->isActiveState());
    view->release();
    EXPECT_EQ(f.controller->editorViewCount(), 0);
}

// ---- the XML representation -----------------------------------------------------------

RepresentationInfo infoOf(const char* name, const char* host = "")
{
    // Zeroed first, and snprintf cuts each text to its field and always terminates it, so a name
    // that is too long cannot run into the next field.
    RepresentationInfo info {};
    // The ampersand has to be escaped in XML, so the golden text covers that as well.
    std::snprintf(info.vendor, sizeof info.vendor, "%s", "Remote & Co");
    std::snprintf(info.name, sizeof info.name, "%s", name);
    std::snprintf(info.version, sizeof info.version, "%s", "1.0");
    std::snprintf(info.host, sizeof info.host, "%s", host);
    return info;
}

std::string fileText(const std::string& path)
{
    // Binary mode keeps the line ends as they are in the file. The writer ends its lines with
    // \r\n, and a text mode that turned them into \n would make the comparison fail. A file that
    // cannot be opened reads as empty text.
    std::ifstream in(path, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

TEST(ControllerAdapterTest, TheXmlRepresentationMatchesTheGoldenText)
{
    GenericFixture f({ .xml = true });
    f.controller->setParamNormalized(kToyGain, 0.25);
    auto stream = make<qb::testhost::MemoryStream>();
    RepresentationInfo info = infoOf("Generic", "QB318 Test Host");
    ASSERT_EQ(f.controller->getXmlRepresentationStream(info, stream.get()), kResultOk);
    const std::string written(stream->bytes().begin(), stream->bytes().end());
    const std::string golden = fileText(std::string(QB_VST3_TEST_DATA) + "/controller_representation.xml");
    EXPECT_EQ(written, golden) << "written now:\n" << written;
}

struct RefusedRepresentationRow {
    const char* name;
    bool xml;
    const char* representation;
};

class RefusedRepresentation : public testing::TestWithParam<RefusedRepresentationRow> { };

TEST_P(RefusedRepresentation, AnswersOneAndWritesNothing)
{
    // The info is well formed in every row, so a refusal comes either from an effect without a
    // representation or from the name. The stream must stay empty, as a host might otherwise keep
    // half a document.
    const RefusedRepresentationRow& r = GetParam();
    GenericFixture f({ .xml = r.xml });
    auto stream = make<qb::testhost::MemoryStream>();
    RepresentationInfo info = infoOf(r.representation);
    EXPECT_EQ(f.controller->getXmlRepresentationStream(info, stream.get()), kResultFalse);
    EXPECT_TRUE(stream->bytes().empty());
}

// The name has to match whole and in the same case: "generic" and "Generic2" are refused just like
// the unrelated "Simple".
const RefusedRepresentationRow kRefusedRepresentations[] = {
    { "EffectHasNone", false, "Generic" },
    { "OtherName", true, "Simple" },
    { "NameInOtherCase", true, "generic" },
    { "LongerName", true, "Generic2" },
};
INSTANTIATE_TEST_SUITE_P(Rows, RefusedRepresentation, testing::ValuesIn(kRefusedRepresentations),
    [](const testing::TestParamInfo<RefusedRepresentationRow>& info) {
        return std::string(info.param.name);
    });

TEST(RepresentationWriterTest, LevelsChangeOneStepAtATimeAndFinishClosesThem)
{
    auto stream = make<qb::testhost::MemoryStream>();
    RepresentationInfo info = infoOf("Generic");
    {
        // The inner scope ends the writer before the stream is read, because the closing tags are
        // written by its destructor.
        RepresentationWriter writer(stream.get(), "V", "N", "00", info);
        EXPECT_FALSE(writer.endPage()) << "no page open";
        EXPECT_TRUE(writer.startPage("One", 3));
        // From inside a page another page is not one step down, so the call is refused, writes
        // nothing and leaves the level at 1. The check for "Two" at the end confirms that no part
        // of it was written.
        EXPECT_FALSE(writer.startPage("Two")) << "a page inside a page is two steps";
        EXPECT_EQ(writer.level(), 1);
    } // the destructor finishes
    const std::string text(stream->bytes().begin(), stream->bytes().end());
    // The page was never ended by hand. The closing tags of page, representation and document must
    // follow from the inside out, each indented by its depth.
    EXPECT_NE(
        text.find(
            "\t\t<page name=\"One\" unitID=\"3\">\r\n\t\t</page>\r\n\t</representation>\r\n</vstXML>\r\n"),
        std::string::npos)
        << text;
    EXPECT_EQ(text.find("host="), std::string::npos) << "no host attribute for an empty host";
    EXPECT_EQ(text.find("Two"), std::string::npos);
}

} // namespace
