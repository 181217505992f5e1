// A hosted effect in process, over recording stand-ins of an effect's component and
// controller made through the test host's object manager: how it is made and torn down, the
// edits and meter values of each idle tick, snapshots, and the editor template.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "extension/core/CustomPaneVstPlugin.h"
#include "sdk/base/FUID.h"
#include "sdk/vst/IAudioProcessor.h"
#include "sdk/vst/IComponent.h"
#include "sdk/vst/IConnectionPoint.h"
#include "sdk/vst/IEditController.h"
#include "testhost/ExtensionHost.h"

namespace {

using namespace Kolvarden;
using namespace Kolvarden::Vst;
using namespace qb::testhost;
using qb::extension::CustomPaneVstPlugin;

// Runs CustomPaneVstPlugin against a fake component and a fake controller that write the calls
// they get into one shared journal. The fixture registers a factory for each class id, make() lets
// the effect create both parts through the host, and the tests compare the journal with the
// expected lines. Edits go in through the handler the controller was given, and host.pumpIdle() is
// what makes the effect process them and pass output values back. The last part needs no effect:
// it checks selectEditorTemplate against a table of host names and version texts.
constexpr char kComponentText[] = "5D0E61A17C2B4E109A3F0C1100000101";
constexpr char kControllerText[] = "5D0E61A17C2B4E109A3F0C1100000102";
// The journal prints ids in decimal, so this one appears as 268435456 and the next as 268435457.
constexpr ParamID kMeter = 0x10000000;
constexpr ParamID kSilentMeter = 0x10000001;

// Both fakes hold a reference to the same journal, which is what makes the order of calls between
// component and controller testable. Tests clear the lines to look at one phase alone.
struct Journal {
    std::vector<std::string> lines;
    void add(std::string line) { lines.push_back(std::move(line)); }
};

// Stands in for the processing half of an effect. Its state is a single byte, enough to follow a
// state from getState to whoever receives it.
class FakeComponent : public HostObject<IComponent, IAudioProcessor, IConnectionPoint> {
public:
    explicit FakeComponent(Journal& j)
        : j_(j)
    {
    }
    // Answers IPluginBase here and leaves other ids to HostObject. The cast goes through
    // IComponent, the base that brings IPluginBase in, and the reference is added before the
    // pointer is handed out, because the caller will release it.
    tresult queryInterface(const TUID iid, void** obj) override
    {
        if (obj && iidEqual(iid, IPluginBase::iid)) {
            addRef();
            *obj = static_cast<IPluginBase*>(static_cast<IComponent*>(this));
            return kResultOk;
        }
        return HostObject::queryInterface(iid, obj);
    }
    // The comma operator logs first and then yields kResultOk as the return value; the other
    // one-line methods use the same form.
    tresult initialize(FUnknown*) override { return j_.add("component.initialize"), kResultOk; }
    tresult terminate() override { return j_.add("component.terminate"), kResultOk; }
    tresult getControllerClassId(TUID id) override
    {
        // Hands out the id under which the fixture registers the controller, so the effect can
        // find the controller only by asking the component first.
        j_.add("component.getControllerClassId");
        FUID cid;
        cid.fromString(kControllerText);
        cid.toBytes(id);
        return kResultOk;
    }
    tresult setIoMode(IoMode) override { return kResultOk; }
    int32 getBusCount(MediaType, BusDirection) override { return 0; }
    tresult getBusInfo(MediaType, BusDirection, int32, BusInfo&) override { return kResultFalse; }
    tresult getRoutingInfo(RoutingInfo&, RoutingInfo&) override { return kResultFalse; }
    tresult activateBus(MediaType, BusDirection, int32, TBool) override { return kResultOk; }
    tresult setActive(TBool state) override
    {
        return j_.add("component.setActive " + std::to_string(state)), kResultOk;
    }
    tresult setState(IBStream* s) override
    {
        // Starts at 0, so a stream that delivers nothing is journalled as state 0.
        uint8 byte = 0;
        s->read(&byte, 1, nullptr);
        state = byte;
        j_.add("component.setState " + std::to_string(byte));
        return kResultOk;
    }
    tresult getState(IBStream* s) override
    {
        j_.add("component.getState");
        uint8 byte = state;
        return s->write(&byte, 1, nullptr);
    }
    tresult setBusArrangements(SpeakerArrangement*, int32, SpeakerArrangement*, int32) override
    {
        return kResultFalse;
    }
    tresult getBusArrangement(BusDirection, int32, SpeakerArrangement&) override { return kResultFalse; }
    tresult canProcessSampleSize(int32) override { return kResultOk; }
    uint32 getLatencySamples() override { return 0; }
    tresult setupProcessing(ProcessSetup& s) override
    {
        // Order in the line: process mode, sample size, largest block, sample rate. The rate is
        // cut to an int to print as 48000 without decimals.
        j_.add("component.setupProcessing " + std::to_string(s.processMode) + " "
            + std::to_string(s.symbolicSampleSize) + " " + std::to_string(s.maxSamplesPerBlock) + " "
            + std::to_string(int(s.sampleRate)));
        return kResultOk;
    }
    tresult setProcessing(TBool on) override
    {
        return j_.add("component.setProcessing " + std::to_string(on)), kResultOk;
    }
    tresult process(ProcessData& data) override
    {
        // Builds one line per call: the sample count, then id@offset=value for each input point.
        // std::to_string prints six decimals, so an edit of parameter 5 to 0.7 reads
        // "5@0=0.700000". Without input changes only "process 0" remains.
        std::string line = "process " + std::to_string(data.numSamples);
        for (int32 i = 0; data.inputParameterChanges && i < data.inputParameterChanges->getParameterCount();
             ++i) {
            IParamValueQueue* q = data.inputParameterChanges->getParameterData(i);
            for (int32 p = 0; p < q->getPointCount(); ++p) {
                int32 offset = 0;
                ParamValue v = 0;
                q->getPoint(p, offset, v);
                line += " " + std::to_string(q->getParameterId()) + "@" + std::to_string(offset) + "="
                    + std::to_string(v);
            }
        }
        j_.add(line);
        int32 index = 0;
        // Two points with different values, so that a test can tell whether the effect forwards
        // the last point or the first one, 0.25.
        if (IParamValueQueue* q = data.outputParameterChanges->addParameterData(kMeter, index)) {
            q->addPoint(0, 0.25, index);
            q->addPoint(1, meter, index);
        }
        // Adds a queue but no point to it, for the case in which the controller is to receive 0.0.
        data.outputParameterChanges->addParameterData(kSilentMeter, index);
        return kResultOk;
    }
    uint32 getTailSamples() override { return 0; }
    tresult connect(IConnectionPoint*) override { return j_.add("component.connect"), kResultOk; }
    tresult disconnect(IConnectionPoint*) override { return j_.add("component.disconnect"), kResultOk; }
    tresult notify(IMessage*) override { return kResultOk; }

    // Public so that a test can change the meter between two ticks.
    ParamValue meter = 0.5;
    // The 7 that comes back as "controller.setComponentState 7" once the effect has passed the
    // component's state on.
    uint8 state = 7;

private:
    Journal& j_;
};

// Stands in for the editing half. It has no parameters and no view; what matters is the handler it
// receives and the values that are set on it.
class FakeController : public HostObject<IEditController, IConnectionPoint> {
public:
    explicit FakeController(Journal& j)
        : j_(j)
    {
    }
    // Same scheme as in FakeComponent, with IEditController as the way to IPluginBase.
    tresult queryInterface(const TUID iid, void** obj) override
    {
        if (obj && iidEqual(iid, IPluginBase::iid)) {
            addRef();
            *obj = static_cast<IPluginBase*>(static_cast<IEditController*>(this));
            return kResultOk;
        }
        return HostObject::queryInterface(iid, obj);
    }
    tresult initialize(FUnknown*) override { return j_.add("controller.initialize"), kResultOk; }
    tresult terminate() override { return j_.add("controller.terminate"), kResultOk; }
    tresult setComponentState(IBStream* s) override
    {
        // The byte is logged because it proves where the state came from: it has to equal the
        // component's own.
        uint8 byte = 0;
        s->read(&byte, 1, nullptr);
        return j_.add("controller.setComponentState " + std::to_string(byte)), kResultOk;
    }
    tresult setState(IBStream*) override { return kResultOk; }
    tresult getState(IBStream*) override { return kResultOk; }
    int32 getParameterCount() override { return 0; }
    tresult getParameterInfo(int32, ParameterInfo&) override { return kResultFalse; }
    tresult getParamStringByValue(ParamID, ParamValue, String128) override { return kResultFalse; }
    tresult getParamValueByString(ParamID, TChar*, ParamValue&) override { return kResultFalse; }
    ParamValue normalizedParamToPlain(ParamID, ParamValue v) override { return v; }
    ParamValue plainParamToNormalized(ParamID, ParamValue v) override { return v; }
    ParamValue getParamNormalized(ParamID) override { return 0; }
    tresult setParamNormalized(ParamID id, ParamValue value) override
    {
        return j_.add("controller.setParamNormalized " + std::to_string(id) + " " + std::to_string(value)),
               kResultOk;
    }
    // Called with a handler after creation and with null at teardown. The null call clears handler
    // and drops the reference in held, but leaves kept alone, so with keepHandler set the handler
    // outlives the teardown.
    tresult setComponentHandler(IComponentHandler* h) override
    {
        j_.add(std::string("controller.setComponentHandler ") + (h ? "handler" : "null"));
        handler = h;
        held = h;
        if (keepHandler && h)
            kept = h;
        return kResultOk;
    }
    IPlugView* createView(FIDString) override { return nullptr; }
    tresult connect(IConnectionPoint*) override { return j_.add("controller.connect"), kResultOk; }
    tresult disconnect(IConnectionPoint*) override { return j_.add("controller.disconnect"), kResultOk; }
    tresult notify(IMessage*) override { return kResultOk; }

    // Plain pointer through which tests play the user's edits; held keeps it alive until the null
    // call.
    IComponentHandler* handler = nullptr;
    IPtr<IComponentHandler> held; // as a controller holds its handler
    bool keepHandler = false;
    IPtr<IComponentHandler> kept; // a controller that holds on to its handler longer

private:
    Journal& j_;
};

// Owns the host and the journal and remembers the two fakes. Their pointers are filled by the
// factories and carry no reference, so they may be used only while the effect, or a reference
// taken by the test, keeps the object alive.
class HostedEffect : public testing::Test {
protected:
    void SetUp() override
    {
        // The factory runs when the effect asks for the class, not here. It returns the object
        // through IComponent because several of its interfaces lead to FUnknown, and a direct
        // conversion would be ambiguous.
        host.objects().registerClass("UID", kComponentText, [this]() -> FUnknown* {
            component = new FakeComponent(journal);
            return static_cast<IComponent*>(component);
        });
        host.objects().registerClass("UID", kControllerText, [this]() -> FUnknown* {
            controller = new FakeController(journal);
            // Copied at creation, so a test has to set the fixture's flag before it calls make().
            controller->keepHandler = keepHandler;
            return static_cast<IEditController*>(controller);
        });
    }
    // Creates an effect and hands its reference to the caller, who ends it with release(). The
    // check is an EXPECT because the fatal ASSERT form cannot be used in a function that returns a
    // value.
    CustomPaneVstPlugin* make()
    {
        auto* effect = new CustomPaneVstPlugin("Test Effect", "Test Vendor");
        EXPECT_TRUE(effect->instantiate(
            kComponentText, static_cast<IZRPXHostAccess*>(&host.context()), kComponentText));
        return effect;
    }

    ExtensionHost host;
    Journal journal;
    FakeComponent* component = nullptr;
    FakeController* controller = nullptr;
    bool keepHandler = false;
};

// Compares the whole journal, so an added, dropped or moved call fails. The component comes up
// first since it names the controller's class, and its state reaches the controller after both are
// connected. Teardown undoes the links first, then takes the handler away, stops the component and
// terminates the controller before the component.
TEST_F(HostedEffect, MadeAsAHostMakesAnEffectWithoutAudio)
{
    CustomPaneVstPlugin* effect = make();
    EXPECT_EQ(journal.lines,
        (std::vector<std::string> { "component.initialize", "component.setActive 1",
            "component.setupProcessing 2 0 64 48000", "component.setProcessing 0",
            "component.getControllerClassId", "controller.initialize",
            "controller.setComponentHandler handler", "component.connect", "controller.connect",
            "component.getState", "controller.setComponentState 7" }));
    EXPECT_EQ(host.idle().handlerCount(), 1u) << "the handler ticks with the host's idle calls";
    // Leaves only the teardown calls for the second comparison.
    journal.lines.clear();
    effect->release();
    EXPECT_EQ(journal.lines,
        (std::vector<std::string> { "component.disconnect", "controller.disconnect",
            "controller.setComponentHandler null", "component.setProcessing 0", "component.setActive 0",
            "controller.terminate", "component.terminate" }));
    EXPECT_EQ(host.idle().handlerCount(), 0u);
    EXPECT_EQ(host.objects().outstanding(), 0) << "both parts went back to the plug-in manager";
}

// Plays five handler calls and one tick. Parameter 5 gets 0.1 and then 0.7, yet only 0.7 arrives;
// beginEdit and endEdit leave no trace in the journal. The parameters arrive in the order of their
// first edit.
TEST_F(HostedEffect, EditsReachTheProcessorAtOffsetZeroAndOutputsTheController)
{
    CustomPaneVstPlugin* effect = make();
    journal.lines.clear();
    controller->handler->beginEdit(5);
    controller->handler->performEdit(5, 0.1);
    controller->handler->performEdit(5, 0.7);
    controller->handler->performEdit(6, 0.2);
    controller->handler->endEdit(5);
    EXPECT_TRUE(journal.lines.empty()) << "edits wait for the tick";
    host.pumpIdle();
    EXPECT_EQ(journal.lines,
        (std::vector<std::string> { "process 0 5@0=0.700000 6@0=0.200000",
            "controller.setParamNormalized 268435456 0.500000",
            "controller.setParamNormalized 268435457 0.000000" }))
        << "one point per parameter with the last value; each output's last point, 0.0 without one";
    journal.lines.clear();
    // The second tick shows two things: the edits were used up by the first, as the line is a bare
    // "process 0", and the meter is read anew.
    component->meter = 0.75;
    host.pumpIdle();
    EXPECT_EQ(journal.lines,
        (std::vector<std::string> { "process 0", "controller.setParamNormalized 268435456 0.750000",
            "controller.setParamNormalized 268435457 0.000000" }))
        << "the meter arrives on the next tick";
    effect->release();
}

// Covers a controller that still holds the handler after the effect has gone. A late edit is
// accepted with kResultOk, but neither the call nor the next tick may reach component or
// controller.
TEST_F(HostedEffect, AHandlerTheControllerKeepsNeverReachesTheEffectAgain)
{
    keepHandler = true;
    CustomPaneVstPlugin* effect = make();
    // Both references are taken before the release, so that the handler and the controller are
    // still there to be used afterwards.
    IPtr<IComponentHandler> handler = controller->kept;
    IPtr<FakeController> keepController(controller);
    effect->release();
    EXPECT_EQ(host.idle().handlerCount(), 0u);
    journal.lines.clear();
    EXPECT_EQ(handler->performEdit(5, 0.3), kResultOk);
    host.pumpIdle();
    EXPECT_TRUE(journal.lines.empty());
    // Makes the controller give up its extra reference before the local ones end.
    keepController->kept.reset();
}

// The snapshot is taken at state 7, the component is moved to 42, and restoring must bring back 7
// in the component and announce it to the controller.
TEST_F(HostedEffect, SnapshotIsRestoredAndNothingWithoutOne)
{
    CustomPaneVstPlugin* effect = make();
    EXPECT_FALSE(effect->restoreSnapshot()) << "no snapshot yet";
    ASSERT_TRUE(effect->takeSnapshot());
    component->state = 42;
    // Needed because make() has already logged the same setComponentState line, which would
    // satisfy the search below without a restore.
    journal.lines.clear();
    ASSERT_TRUE(effect->restoreSnapshot());
    EXPECT_EQ(component->state, 7);
    EXPECT_NE(std::find(journal.lines.begin(), journal.lines.end(), "controller.setComponentState 7"),
        journal.lines.end());
    effect->release();
}

// The class id is registered nowhere, so creation fails at the component. The effect object itself
// still exists, has no component, does not tick, and must be released as usual.
TEST_F(HostedEffect, WithoutItsComponentNothingIsMade)
{
    auto* effect = new CustomPaneVstPlugin("Missing", "Test Vendor");
    EXPECT_FALSE(effect->instantiate("5D0E61A17C2B4E109A3F0C11000001FF",
        static_cast<IZRPXHostAccess*>(&host.context()), "5D0E61A17C2B4E109A3F0C11000001FF"));
    EXPECT_EQ(effect->component(), nullptr);
    EXPECT_EQ(host.idle().handlerCount(), 0u);
    effect->release();
}

// ---- the editor template ------------------------------------------------------------------

struct TemplateRow {
    // A null host or version stands for a host that does not report it, and a null chosen for no
    // template at all.
    const char* name;
    const char16_t* host;
    const char16_t* version;
    const char* chosen;
};

class EditorTemplateTest : public testing::TestWithParam<TemplateRow> { };

TEST_P(EditorTemplateTest, ChosenByHostAndVersion)
{
    const TemplateRow& row = GetParam();
    // A new host for each row, so that no application info carries over.
    ExtensionHost host;
    host.context().setApplicationInfo(row.host ? std::optional<std::u16string>(row.host) : std::nullopt,
        row.version ? std::optional<std::u16string>(row.version) : std::nullopt);
    const char* chosen = qb::extension::selectEditorTemplate(static_cast<IZRPXHostAccess*>(&host.context()));
    // Treats two null pointers as equal, which the rows without a template rely on.
    EXPECT_STREQ(chosen, row.chosen);
}

// Porlix changes template between 4.9 and 5.0, other hosts between 5.4 and 5.5, with a comma
// accepted as the decimal sign. The number is taken from behind the last blank, so "7.5" without
// one counts as 0 and gets the older template.
const TemplateRow kTemplateRows[] = {
    { "Porlix50", u"Porlix", u"Version 5.0", "OrvaneVstEditor55" },
    { "Porlix49", u"Porlix", u"Version 4.9", "OrvaneVstEditor" },
    { "Other54", u"Tavelo", u"Version 5.4", "OrvaneVstEditor" },
    { "Other55", u"Tavelo", u"Version 5.5", "OrvaneVstEditor55" },
    { "DecimalComma", u"Tavelo", u"Version 5,5", "OrvaneVstEditor55" },
    { "DecimalCommaBelow", u"Tavelo", u"Version 5,4", "OrvaneVstEditor" },
    { "NumberAfterTheLastBlank", u"Tavelo", u"Build 12 Version 7.0.3", "OrvaneVstEditor55" },
    { "NoBlankReadsZero", u"Tavelo", u"7.5", "OrvaneVstEditor" },
    { "NoVersionText", u"Tavelo", nullptr, nullptr },
    { "NoName", nullptr, u"Version 7.5", nullptr },
};
INSTANTIATE_TEST_SUITE_P(Rows, EditorTemplateTest, testing::ValuesIn(kTemplateRows),
    [](const auto& info) { return std::string(info.param.name); });

} // namespace
