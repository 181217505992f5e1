// The hardware-linked edit controller beside the hardware-linked component, in the
// device-link host against the fake service and memory server: its parameters, host edits to
// the device, the linked addresses, device changes from a server thread and the component
// state written back to the device.

#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "extension/IExternalEffectUsingZRPX.h"
#include "extension/IOrvaneService.h"
#include "support/LinkedFixture.h"
#include "testhost/HostMessage.h"

namespace {

using namespace Kolvarden;
using namespace Kolvarden::Vst;
using qb::test::EditorNotes;
using qb::test::FakeEditorScope;
using qb::test::FakeMemApi;
using qb::test::handlerLines;
using qb::test::LinkedFixture;
using qb::test::pointerMessage;
using qb::test::ThreadNotingHandler;
using qb::test::ViewStandIn;
using qb::testhost::HandlerCall;
using qb::testhost::make;

// ---- parameters -----------------------------------------------------------------------

std::string titleAt(IEditController* controller, int32 position, ParamID& id)
{
    // Reads one parameter by its position and hands back the id beside the title. The characters
    // are narrowed one by one, which is enough for plain ASCII titles like the ones compared here.
    ParameterInfo info {};
    EXPECT_EQ(controller->getParameterInfo(position, info), kResultOk);
    id = info.id;
    std::string title;
    for (const char16* c = info.title; *c != 0; ++c)
        title.push_back(char(*c));
    return title;
}

TEST(HardwareControllerTest, PublishesTheMappedParametersInMapOrderThenTheMeters)
{
    LinkedFixture f;
    // Positions and ids differ: the host lists parameters by position but edits them by id. Both
    // are checked, since a list in the right order with wrong ids would send edits to the wrong
    // parameter.
    const std::vector<std::pair<ParamID, std::string>> expected = { { kLinkedCompBypass, "Comp Bypass" },
        { kLinkedDrive, "Drive" }, { kLinkedThreshold, "Threshold" }, { kLinkedRatio, "Ratio" },
        { kLinkedMorph, "Morph" }, { kLinkedEqBypass, "EQ Bypass" }, { kLinkedLowFreq, "Low Freq" },
        { kLinkedBypass, "Bypass" }, { kMeterParamIdBase, "Input" }, { kMeterParamIdBase + 1, "Output" },
        { kMeterParamIdBase + 2, "Reduction" } };
    // The same checks run before and after the channel form is sent again. A fatal assertion
    // leaves only the lambda, and the trace tells which of the two runs failed.
    auto check = [&](const char* when) {
        SCOPED_TRACE(when);
        ASSERT_EQ(f.controller->getParameterCount(), int32(expected.size()))
            << "no parameter for the unmapped trim";
        for (int32 p = 0; p < int32(expected.size()); ++p) {
            ParamID id = 0;
            EXPECT_EQ(titleAt(f.controller, p, id), expected[size_t(p)].second);
            EXPECT_EQ(id, expected[size_t(p)].first);
        }
        // Texts through the device, by id.
        String128 text {};
        // The middle of the drive's 0..200 is 100, so the text shows the device's value and not
        // the normalized one.
        ASSERT_EQ(f.controller->getParamStringByValue(kLinkedDrive, 0.5, text), kResultOk);
        EXPECT_EQ(std::u16string(text), u"100");
    };
    check("as built");
    // Every connection sends the channel form again: the parameters re-bind by their ids.
    auto stereo = pointerMessage("STEREO", f.component->getEffect());
    // The message carries the effect the controller already works on. Taking it a second time must
    // neither add parameters nor leave them bound to the wrong places.
    EXPECT_EQ(f.controller->notify(stereo.get()), kResultOk);
    check("after STEREO");
    ParameterInfo meter {};
    ASSERT_EQ(f.controller->getParameterInfoById(kMeterParamIdBase, meter), kResultOk);
    // Compared for equality, not as a mask: a meter must not be offered for automation as well.
    EXPECT_EQ(meter.flags, int32(ParameterInfo::kIsReadOnly));
    EXPECT_EQ(f.controller->getParamNormalized(kMeterParamIdBase), 0.0);
    EXPECT_EQ(f.controller->getParamNormalized(kLinkedDrive), f.storage()->getNormalized(kLinkedDrive));
}

// ---- host edits -----------------------------------------------------------------------

TEST(HardwareControllerTest, HostEditsReachTheDeviceOnlyWhenTheyDiffer)
{
    LinkedFixture f;
    FakeMemApi* device = f.device();
    // Reading the journal also empties it, so the writes compared next belong to the edit that
    // follows.
    device->takeJournal();
    ASSERT_EQ(f.controller->setParamNormalized(kLinkedDrive, 0.75), kResultOk);
    EXPECT_EQ(device->journalOf("setValue"), (std::vector<std::string> { "setValue 29 0 150 send" }));
    EXPECT_EQ(device->storedValue(29, 0), 150);
    device->takeJournal();
    ASSERT_EQ(f.controller->setParamNormalized(kLinkedDrive, 0.75), kResultOk);
    EXPECT_TRUE(device->journalOf("setValue").empty()) << "unchanged";
    // The storage holds another value than the device, and the host sets the device's.
    f.storage()->setPlain(kLinkedDrive, 120.0f);
    // The device still holds 150 while the storage has 120. Setting 0.75, which is 150 again, has
    // to correct the storage but send nothing: the comparison is with the device's value, not the
    // storage's.
    ASSERT_EQ(f.controller->setParamNormalized(kLinkedDrive, 0.75), kResultOk);
    EXPECT_TRUE(device->journalOf("setValue").empty()) << "the device holds it already";
    EXPECT_EQ(f.plainOf(kLinkedDrive), 150);
    // A parameter without a device address goes nowhere.
    ASSERT_EQ(f.controller->setParamNormalized(kLinkedTrim, 0.25), kResultOk);
    EXPECT_TRUE(device->journalOf("setValue").empty());
    // The parameter has no address, yet the storage keeps the value. 0.25 has an exact binary
    // form, so plain equality will do.
    EXPECT_EQ(f.storage()->getNormalized(kLinkedTrim), 0.25f);
    EXPECT_EQ(handlerLines(f.host.handler()), std::vector<std::string> {})
        << "the host's own changes are no edits";
}

// The bypass addresses (28, 40 and 164 = 28 AND 40) and the morph gesture, from a known state.
struct LinkRow {
    const char* name;
    // The values must agree at the start: p164 has to be p28 AND p40, because the test starts from
    // a consistent state and checks that the action keeps it.
    int32 p28, p40, p164; // before
    std::function<void(ODQVst3ControllerWrapper*)> act;
    // The exact writes in order. Address 164 appears in none of them: the overall bypass exists
    // for the host, and the device knows its two parts.
    std::vector<std::string> deviceWrites;
    // The handler calls made during the action itself. The edits opened here are not ended in this
    // list; their end comes later, with time.
    std::vector<std::string> hostCalls;
    int32 after164;
};

class LinkedAddresses : public testing::TestWithParam<LinkRow> { };

TEST_P(LinkedAddresses, KeepTheDeviceAndTheHostConsistent)
{
    const LinkRow& r = GetParam();
    LinkedFixture f;
    FakeMemApi* device = f.device();
    device->setValue(28, 0, r.p28, 0, 0, false);
    device->setValue(40, 0, r.p40, 0, 0, false);
    // Nothing observes address 164 on the device, so this one value is put straight into the
    // storage.
    f.storage()->setPlain(kLinkedBypass, float(r.p164));
    f.host.advance(2100); // the set-up's own edits end
    // Confirms that the storage has followed the two device writes. Otherwise the action would
    // start from another state than the row says.
    ASSERT_EQ(f.plainOf(kLinkedCompBypass), r.p28);
    ASSERT_EQ(f.plainOf(kLinkedEqBypass), r.p40);
    // Both records are emptied after the preparation, which itself causes writes and edits.
    f.host.handler().clear();
    device->takeJournal();

    r.act(f.controller);
    EXPECT_EQ(device->journalOf("setValue"), r.deviceWrites);
    EXPECT_EQ(handlerLines(f.host.handler()), r.hostCalls);
    EXPECT_EQ(f.plainOf(kLinkedBypass), r.after164);
    // The three values are 0 or 1, so the bitwise AND is the logical one.
    EXPECT_EQ(f.plainOf(kLinkedBypass), f.plainOf(kLinkedCompBypass) & f.plainOf(kLinkedEqBypass));
    // No end was requested by the action, so advancing the clock by 2100 ms is what must close the
    // gestures. An edit left open would keep the host from playing its automation.
    f.host.advance(2100);
    EXPECT_EQ(f.host.handler().openEdits(), 0) << "every gesture ends by itself";
}

// Host calls use indices: 1 is the bypass at 28, 4 the one at 40 and 6 the overall one. Switching
// 28 off from 1, 1, 1 changes the AND from 1 to 0, so 28 alone is written and the host hears of 6.
// Switching 40 off from 0, 1, 0 leaves it at 0, so the host hears nothing. The value the host has
// just set is never performed back to it.
const LinkRow kLinkRows[] = {
    { "BypassOnTurnsBothSectionsOn", 0, 0, 0,
        [](ODQVst3ControllerWrapper* c) { c->setParamNormalized(kLinkedBypass, 1.0); },
        { "setValue 28 0 1 send", "setValue 40 0 1 send" },
        { "begin 1", "begin 6", "perform 1 1", "begin 4", "perform 4 1" }, 1 },
    { "CompressorOffTurnsBypassOffOnlyInTheHost", 1, 1, 1,
        [](ODQVst3ControllerWrapper* c) { c->setParamNormalized(kLinkedCompBypass, 0.0); },
        { "setValue 28 0 0 send" }, { "begin 6", "begin 1", "begin 4", "perform 6 0" }, 0 },
    { "EqualizerOnCompletesTheBypass", 1, 0, 0,
        [](ODQVst3ControllerWrapper* c) { c->setParamNormalized(kLinkedEqBypass, 1.0); },
        { "setValue 40 0 1 send" }, { "begin 6", "begin 1", "begin 4", "perform 6 1" }, 1 },
    { "ConsistentChangeNeedsNoFollower", 0, 1, 0,
        [](ODQVst3ControllerWrapper* c) { c->setParamNormalized(kLinkedEqBypass, 0.0); },
        { "setValue 40 0 0 send" }, {}, 0 },
    { "TheSameValueDoesNothing", 1, 1, 1,
        [](ODQVst3ControllerWrapper* c) { c->setParamNormalized(kLinkedCompBypass, 1.0); }, {}, {}, 1 },
    { "MorphGestureOpensTheSections", 0, 0, 0,
        [](ODQVst3ControllerWrapper* c) { c->beginEditorEdit(kLinkedMorph); }, {},
        { "begin 0", "begin 2", "begin 3", "begin 5" }, 0 },
    { "BypassGestureOpensBothSections", 0, 0, 0,
        [](ODQVst3ControllerWrapper* c) { c->beginEditorEdit(kLinkedBypass); }, {},
        { "begin 6", "begin 1", "begin 4" }, 0 },
};
INSTANTIATE_TEST_SUITE_P(Rows, LinkedAddresses, testing::ValuesIn(kLinkRows),
    [](const testing::TestParamInfo<LinkRow>& info) { return std::string(info.param.name); });

TEST(HardwareControllerTest, ComponentStateGoesBackToTheDeviceMorphFirst)
{
    LinkedFixture f;
    // These three values are changed in the storage alone, so the device still holds the old ones
    // and the controller has a difference to write.
    f.storage()->setPlain(kLinkedCompBypass, 1.0f);
    f.storage()->setPlain(kLinkedDrive, 150.0f);
    f.storage()->setPlain(kLinkedMorph, 60.0f);
    f.device()->takeJournal();
    EXPECT_EQ(f.controller->setComponentState(nullptr), kResultOk) << "nothing is read";
    // Only the three values that differ are written, unlike the component's setState, which sends
    // all seven. The morph at 39 goes before 28 and 29 in spite of its higher address.
    EXPECT_EQ(f.device()->journalOf("setValue"),
        (std::vector<std::string> {
            "setValue 39 0 60 send", "setValue 28 0 1 send", "setValue 29 0 150 send" }));
}

// ---- device changes -------------------------------------------------------------------

TEST(HardwareControllerTest, ADeviceChangeOnAServerThreadBecomesHostEditsOnTheMainThreadWithinOneTick)
{
    FakeEditorScope editors;
    LinkedFixture f;
    // This handler also notes the calling thread, and it replaces the fixture's own, so the calls
    // have to be looked for here.
    auto handler = make<ThreadNotingHandler>();
    f.controller->setComponentHandler(handler.get());
    IPlugView* view = f.controller->createView("editor");
    ASSERT_NE(view, nullptr);
    EditorNotes::instance().take();
    FakeMemApi* device = f.device();
    device->takeJournal();

    // Two changes to one address before any tick. The later one replaces the earlier, so one
    // change is pending and the host never sees the 10.
    device->changeFromDevice(29, 0, 10);
    device->changeFromDevice(29, 0, 150); // a newer value of the same parameter
    // Only after this wait does an empty event list mean something: the server's thread has been
    // through the controller and has called neither the host nor the editor.
    ASSERT_TRUE(device->waitForDeviceThread());
    EXPECT_TRUE(handler->events().empty()) << "nothing of the host on the server's thread";
    EXPECT_TRUE(EditorNotes::instance().details(qb::framework::vst3::kDeviceMemoryChangeKind).empty());
    EXPECT_EQ(f.controller->pendingDeviceChanges(), 1);

    // One timer period on the main thread is enough to hand over what is pending.
    f.host.advance(ODQVst3ControllerWrapper::kTimerPeriodMs);
    // 150 / 200 = 0.75 under the drive's index 7. The gesture is still open after this tick, so
    // there is no end call yet.
    EXPECT_EQ(handlerLines(*handler), (std::vector<std::string> { "begin 7", "perform 7 0.75" }));
    EXPECT_EQ(f.plainOf(kLinkedDrive), 150);
    EXPECT_EQ(f.controller->getParamNormalized(kLinkedDrive), 0.75);
    EXPECT_TRUE(device->journalOf("setValue").empty()) << "the device's own value is not written back";
    const auto notes = EditorNotes::instance().take();
    ASSERT_EQ(notes.size(), 1u);
    // A single note, of the newer value: address 29, unit 0, value 150, and the text for that
    // value.
    EXPECT_EQ(notes[0].detail, "29/0=150 150");
    EXPECT_EQ(notes[0].thread, std::this_thread::get_id());
    for (std::thread::id thread : handler->threads())
        EXPECT_EQ(thread, std::this_thread::get_id());

    // The same value again (reported with the force flag) only tells the editor; an address
    // without a parameter (the morph system's name) and another unit's change reach the
    // editor alone.
    device->changeFromDevice(29, 0, 150, true);
    // Called on the controller directly, from the device's thread as a server would do it, since
    // neither change belongs to an address and unit the controller observes.
    device->runOnDeviceThread([&] { f.controller->onMemoryChanged(65, 0, 3, u"Warm"); });
    device->runOnDeviceThread([&] { f.controller->onMemoryChanged(29, 3, 7, nullptr); });
    handler->clear();
    f.serverThenTick();
    EXPECT_TRUE(handler->events().empty());
    // All three reach the editor, in the order they arrived. The unit is part of the note, so the
    // editor can tell unit 3's change of address 29 from the one of its own unit.
    EXPECT_EQ(EditorNotes::instance().details(qb::framework::vst3::kDeviceMemoryChangeKind),
        (std::vector<std::string> { "29/0=150 150", "65/0=3 Warm", "29/3=7 null" }));
    ViewStandIn::of(view)->release();
}

TEST(HardwareControllerTest, TheControllersOwnWriteSupersedesAnOlderPendingChange)
{
    LinkedFixture f;
    FakeMemApi* device = f.device();
    device->changeFromDevice(29, 0, 10);
    ASSERT_TRUE(device->waitForDeviceThread());
    ASSERT_EQ(f.controller->pendingDeviceChanges(), 1);
    // The host sets another value before the tick: the device reports it on this thread.
    ASSERT_EQ(f.controller->setParamNormalized(kLinkedDrive, 0.25), kResultOk);
    // The host's 0.25 is the newer word on the drive, so the waiting 10 must be dropped at once
    // and not at the tick.
    EXPECT_EQ(f.controller->pendingDeviceChanges(), 0);
    // If the old change had survived, this tick would put the drive back to 10. It stays at 0.25 *
    // 200 = 50 in the storage and on the device.
    f.host.advance(ODQVst3ControllerWrapper::kTimerPeriodMs);
    EXPECT_EQ(f.plainOf(kLinkedDrive), 50);
    EXPECT_EQ(device->storedValue(29, 0), 50);
}

TEST(HardwareControllerTest, NoObserverStaysAfterTheStorageGoes)
{
    LinkedFixture f;
    FakeMemApi* device = f.device();
    EXPECT_EQ(device->observerCount(), 14);
    f.disconnect(); // the component takes its effect back: the controller lets go
    // The seven left are the component's, which keeps its link to the device without a controller.
    EXPECT_EQ(device->observerCount(), 7);
    f.connect();
    EXPECT_EQ(device->observerCount(), 14);
    // This time the halves are still connected: terminate has to remove the controller's observers
    // by itself, without a disconnect before it.
    f.controller->terminate();
    EXPECT_EQ(device->observerCount(), 7);
}

// ---- the host extension's side --------------------------------------------------------

TEST(HardwareControllerTest, ConnectServiceAsksTheServiceForTheComponent)
{
    LinkedFixture f;
    IExternalEffectUsingZRPX* external = nullptr;
    ASSERT_EQ(
        f.controller->queryInterface(IExternalEffectUsingZRPX::iid, reinterpret_cast<void**>(&external)),
        kResultOk);
    float version = 0.0f;
    EXPECT_EQ(external->getVersion(&version), kResultOk);
    EXPECT_EQ(version, 1.0f);
    // The controller passes on what the service answers, even a refusal, instead of turning it
    // into a result of its own.
    EXPECT_EQ(external->connectService(), kOrvaneServiceNotSupported) << "the service's own answer";
    EXPECT_EQ(f.host.service().calls().back(), "connect");
    f.disconnect();
    // The service is to be connected with the component, which the controller knows only through
    // its link. After disconnecting there is nothing to pass on.
    EXPECT_EQ(external->connectService(), kResultFalse) << "no component link";
    // The service lookup behind connectService has to give back each object it took, also on the
    // call that failed.
    EXPECT_EQ(f.host.objects().outstanding(), 0);
    // Returns the reference from queryInterface before the fixture goes.
    external->release();
}

TEST(HardwareControllerTest, TheViewStartsTheDevicesMeters)
{
    FakeEditorScope editors;
    LinkedFixture f;
    f.device()->takeJournal();
    // The name has to match exactly. An unknown one gives no view, and the single startMeters
    // below shows that it did not start the meters either.
    EXPECT_EQ(f.controller->createView("editor2"), nullptr);
    IPlugView* view = f.controller->createView("editor");
    ASSERT_NE(view, nullptr);
    EXPECT_TRUE(ViewStandIn::of(view)->isDeviceLinked());
    // The journal was emptied before the view was made, so this one call comes from creating it.
    EXPECT_EQ(f.device()->journalOf("startMeters"), (std::vector<std::string> { "startMeters" }));
    // The kinds are compared as a whole list, so an additional message to the editor would fail
    // the test too.
    std::vector<int32_t> kinds;
    for (const auto& note : EditorNotes::instance().take())
        kinds.push_back(note.kind);
    EXPECT_EQ(kinds, (std::vector<int32_t> { 2 })) << "the storage, and no channel count";
    ViewStandIn::of(view)->release();
}

} // namespace
