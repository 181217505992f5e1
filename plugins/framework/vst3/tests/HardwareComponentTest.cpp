// The hardware-linked component over the toy's device-linked storage, in the device-link
// host against the fake service and memory server: the service lookup, the device object's
// life, meters into output points and on to the controller, the host extension's
// re-attachment and the hardware state chunk.

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "extension/IOrvaneServiceGetter.h"
#include "framework/OEffect.h"
#include "framework/OVuBuffer.h"
#include "support/LinkedFixture.h"
#include "testhost/HostMessage.h"
#include "testhost/MemoryStream.h"
#include "testhost/ProcessData.h"

namespace {

using namespace Kolvarden;
using namespace Kolvarden::Vst;
using qb::test::DeviceLinkHost;
using qb::test::EditorNotes;
using qb::test::FakeEditorScope;
using qb::test::FakeMemApi;
using qb::test::handlerLines;
using qb::test::LinkedFixture;
using qb::test::LinkedOptions;
using qb::test::pointerMessage;
using qb::testhost::make;

// Keeps just the writes, so that other calls noted in the journal don't disturb an exact
// comparison.
std::vector<std::string> deviceWrites(FakeMemApi* device)
{
    return device->journalOf("setValue");
}

// ---- without the host extension -------------------------------------------------------

// A getter whose initialize refuses the host.
class RefusingGetter : public qb::testhost::ServiceGetter {
public:
    using ServiceGetter::ServiceGetter;
    // The object can be created and is of the right kind, but it can't be used. The component
    // still has to give it back, which the test checks through outstanding().
    tresult initialize(FUnknown*) override { return kResultFalse; }
};

// One way for the service lookup to fail. withObjectManager decides whether the host offers a
// registry at all; prepare changes that registry before the component initializes and may be
// empty.
struct NoServiceRow {
    const char* name;
    bool withObjectManager;
    std::function<void(DeviceLinkHost&)> prepare;
};

class NoService : public testing::TestWithParam<NoServiceRow> { };

TEST_P(NoService, InitializeAnswersOneAndASecondTerminateIsSafe)
{
    LinkedOptions options;
    // The component's initialization is meant to fail, so its connection with the controller is
    // left out.
    options.connect = false;
    options.host.withService = GetParam().withObjectManager;
    options.prepare = GetParam().prepare;
    LinkedFixture f(options);
    EXPECT_EQ(f.componentInit, kResultFalse);
    EXPECT_EQ(f.component->getEffect(), nullptr) << "torn down again";
    EXPECT_EQ(f.component->getLinkedStorage(), nullptr);
    // The failed initialize has already taken everything down, so both calls meet a component with
    // nothing left to release and still answer kResultOk.
    EXPECT_EQ(f.component->terminate(), kResultOk);
    EXPECT_EQ(f.component->terminate(), kResultOk);
    EXPECT_EQ(f.host.objects().outstanding(), 0) << "every object made went back";
    // The lookup fails before the service is reached: no device object is asked for and no plug-in
    // is registered, so there is nothing to undo there.
    EXPECT_TRUE(f.host.service().calls().empty());
    EXPECT_EQ(FakeMemApi::liveCount(), 0);
}

// The rows break the lookup one step later each time: no registry, no class under the key, a
// getter that has no service to give, a getter that refuses initialize, and an object that is no
// getter at all.
const NoServiceRow kNoServiceRows[] = {
    { "NoObjectManager", false, nullptr },
    { "NoGetterClass", true,
        [](DeviceLinkHost& h) {
            h.objects().unregisterClass(kOrvaneServiceGetterKey, kOrvaneServiceGetterClassText);
        } },
    { "GetterWithoutService", true,
        [](DeviceLinkHost& h) { qb::testhost::registerServiceGetter(h.objects(), nullptr); } },
    { "GetterRefusesTheHost", true,
        [](DeviceLinkHost& h) {
            // The factory runs after this function has returned, so it captures the service's
            // address by value.
            IOrvaneService* service = &h.service();
            h.objects().registerClass(kOrvaneServiceGetterKey, kOrvaneServiceGetterClassText,
                [service]() -> FUnknown* { return static_cast<IPluginBase*>(new RefusingGetter(service)); });
        } },
    { "NotAGetter", true,
        [](DeviceLinkHost& h) {
            // The class is found and the object is made, but it is the service itself, not a
            // getter for it. The component must notice this and still give the object back.
            h.objects().registerClass(kOrvaneServiceGetterKey, kOrvaneServiceGetterClassText,
                []() -> FUnknown* { return new qb::test::FakeOrvaneService; });
        } },
};
INSTANTIATE_TEST_SUITE_P(Rows, NoService, testing::ValuesIn(kNoServiceRows),
    [](const testing::TestParamInfo<NoServiceRow>& info) { return std::string(info.param.name); });

// A missing device object is not a missing service: the component initializes and registers, and
// only what needs the device is refused.
TEST(HardwareComponentTest, AServiceWithoutADeviceObjectLeavesTheStorageUnlinked)
{
    LinkedOptions options;
    options.prepare
        = [](DeviceLinkHost& h) { h.service().setServerFactory([]() -> IQBMemAPI* { return nullptr; }); };
    LinkedFixture f(options);
    ASSERT_EQ(f.componentInit, kResultOk) << "usable, but without a device";
    EXPECT_EQ(f.storage()->getDevice(), nullptr);
    auto state = make<qb::testhost::MemoryStream>();
    EXPECT_EQ(f.component->getState(state.get()), kResultFalse) << "no device, no state";
    f.component->terminate();
    // The calls stay paired without a device object: register is matched by unregister, and the
    // null from create is handed back like an object would be.
    EXPECT_EQ(f.host.service().calls(),
        (std::vector<std::string> { "create -> none", "register", "release null", "unregister" }));
}

// ---- the device object's life ---------------------------------------------------------

TEST(HardwareComponentTest, TheDeviceObjectIsTheComponentsUntilTerminate)
{
    LinkedFixture f;
    ASSERT_EQ(f.componentInit, kResultOk);
    // The device object is asked for before the component registers itself with the service. The
    // end of the test expects the same order again, release before unregister.
    EXPECT_EQ(f.host.service().calls(), (std::vector<std::string> { "create", "register" }));
    EXPECT_EQ(f.host.objects().outstanding(), 0) << "the lookup gives the getter back at once";
    FakeMemApi* device = f.device();
    ASSERT_NE(device, nullptr);
    EXPECT_EQ(f.storage()->getDevice(), device);
    EXPECT_EQ(f.storage()->getHardwareLinked(), 1);
    // Seven mapped addresses below 163, observed by the component and the controller.
    EXPECT_EQ(device->observerCount(), 14);
    // Unlike the values, the meters have a single observer. The controller gets them through the
    // output points of process, not from the device.
    EXPECT_EQ(device->meterObserverCount(), 1);
    EXPECT_EQ(f.plainOf(kLinkedThreshold), 184) << "values read from the device";

    // Disconnecting first makes the controller drop its observers, so that terminate is left with
    // the component's own hold on the device object. A reference kept anywhere else would show in
    // liveCount below.
    f.disconnect();
    EXPECT_EQ(f.component->terminate(), kResultOk);
    EXPECT_EQ(f.host.service().calls(),
        (std::vector<std::string> { "create", "register", "release", "unregister" }));
    EXPECT_EQ(f.host.service().outstanding(), 0);
    EXPECT_EQ(FakeMemApi::liveCount(), 0) << "nothing else held the device object";
}

// ---- meters ---------------------------------------------------------------------------

struct MeterRow {
    const char* name;
    double sampleRate;
    int32 samples;
    // The sample offset expected on each meter point. Both rows fit -(sampleRate / 20 + samples).
    int32 offset;
};

class MeterPoints : public testing::TestWithParam<MeterRow> { };

// Follows a meter value along its whole way: reported on the device's thread, picked up by the
// next process call as an output point, forwarded as a host would do it, and read from the
// controller's buffer.
TEST_P(MeterPoints, CarryTheDevicesValuesToTheControllersMeterBuffer)
{
    const MeterRow& r = GetParam();
    LinkedFixture f;
    ProcessSetup setup { kRealtime, kSample32, r.samples, r.sampleRate };
    ASSERT_EQ(f.component->setupProcessing(setup), kResultOk);
    auto out = make<qb::testhost::ParameterChanges>();
    ProcessData data {};
    data.numSamples = r.samples;
    data.outputParameterChanges = out.get();
    // Runs one block and returns the number of points passed on to the controller. The list is
    // cleared first, or the points of the block before would be counted again. EXPECT is used
    // because a fatal assertion can't stand in a lambda that returns a value.
    auto block = [&] {
        out->clear();
        EXPECT_EQ(f.component->process(data), kResultOk);
        return qb::test::forwardOutputChanges(*out, f.controller);
    };
    EXPECT_EQ(block(), 0) << "nothing before the device reports";

    // kToyDeviceMeters gives each meter's place in the device's report. With 40 values the first
    // two places exist and the third does not, so that meter is left out instead of being read
    // past the end.
    std::vector<int32_t> values(40, 0);
    values[kToyDeviceMeters[0]] = 4096;
    values[kToyDeviceMeters[1]] = 8191;
    f.device()->metersFromDevice(values);
    // The report arrives on another thread. Without this wait the next block could run before the
    // values are there.
    ASSERT_TRUE(f.device()->waitForDeviceThread());
    EXPECT_EQ(block(), 2) << "the third meter's place lies beyond the 40 values";
    ASSERT_EQ(out->getParameterCount(), 2);
    for (int32 q = 0; q < 2; ++q) {
        IParamValueQueue* queue = out->getParameterData(q);
        int32 offset = 0;
        ParamValue value = 0;
        ASSERT_EQ(queue->getPoint(0, offset, value), kResultOk);
        EXPECT_EQ(queue->getParameterId(), kMeterParamIdBase + ParamID(q));
        EXPECT_EQ(offset, r.offset);
        // The device's full scale is 8191: 8191 becomes 1.0 and 4096 becomes 4096 / 8191, just
        // above one half.
        EXPECT_FLOAT_EQ(float(value), float(values[kToyDeviceMeters[q]]) / 8191.0f);
    }
    OVuBuffer* meters = f.controller->getMeterBuffer();
    EXPECT_FLOAT_EQ(meters->getValue(0), 4096.0f / 8191.0f);
    EXPECT_FLOAT_EQ(meters->getValue(1), 1.0f);

    // Silence is a value too.
    values[kToyDeviceMeters[1]] = 0;
    f.device()->metersFromDevice(values);
    ASSERT_TRUE(f.device()->waitForDeviceThread());
    // Both meters are published again, the one that fell to 0 and the one that did not change. If
    // zeros were skipped, the controller's display would stay at its last level.
    EXPECT_EQ(block(), 2);
    EXPECT_EQ(meters->getValue(1), 0.0f);
    EXPECT_EQ(f.controller->getParamNormalized(kMeterParamIdBase + 1), 0.0) << "meters read as 0.0";
}

// Traced for the offsets: 44100 / 20 + 512 = 2205 + 512 = 2717, and 48000 / 20 + 256 = 2400 + 256
// = 2656, both negative.
const MeterRow kMeterRows[] = {
    { "At44100With512", 44100.0, 512, -2717 },
    { "At48000With256", 48000.0, 256, -2656 },
};
INSTANTIATE_TEST_SUITE_P(Rows, MeterPoints, testing::ValuesIn(kMeterRows),
    [](const testing::TestParamInfo<MeterRow>& info) { return std::string(info.param.name); });

TEST(HardwareComponentTest, AnEffectWithoutMetersObservesNoneAndPublishesNothing)
{
    LinkedOptions options;
    options.meters = 0;
    LinkedFixture f(options);
    ASSERT_EQ(f.componentInit, kResultOk);
    EXPECT_EQ(f.device()->meterObserverCount(), 0);
    // The device reports all the same, with values that are not zero, so an empty output list
    // can't be explained by silence.
    f.device()->metersFromDevice(std::vector<int32_t>(40, 100));
    ASSERT_TRUE(f.device()->waitForDeviceThread());
    auto out = make<qb::testhost::ParameterChanges>();
    ProcessData data {};
    data.numSamples = 64;
    data.outputParameterChanges = out.get();
    EXPECT_EQ(f.component->process(data), kResultOk);
    EXPECT_EQ(out->getParameterCount(), 0);
    // The eight mapped parameters remain; the three meters that usually follow them are gone.
    EXPECT_EQ(f.controller->getParameterCount(), 8) << "no meter parameters either";
}

// ---- the host extension's side --------------------------------------------------------

TEST(HardwareComponentTest, AttachDeviceMovesTheLinkAndRefreshesTheEditor)
{
    // Declared before the fixture and so destroyed after it: the component is handed the editor's
    // pointer below and must not outlive the editor.
    FakeEditorScope editors;
    LinkedFixture f;
    ASSERT_EQ(f.componentInit, kResultOk);
    auto editorMessage = pointerMessage("ConnectEditorPointer", editors.editor());
    ASSERT_EQ(f.component->notify(editorMessage.get()), kResultOk);

    // queryInterface hands out a reference of its own, which is released at the end of the test.
    IOrvanePlugin* plugin = nullptr;
    ASSERT_EQ(f.component->queryInterface(IOrvanePlugin::iid, reinterpret_cast<void**>(&plugin)), kResultOk);
    EXPECT_EQ(plugin->getEffectTypeId(), 1);
    EXPECT_EQ(plugin->isHardwareEffect(), 1);
    EXPECT_EQ(plugin->setDeviceFlag(true), kResultOk);
    EXPECT_TRUE(f.storage()->getDeviceFlag());
    EXPECT_EQ(plugin->getControllerEffect(), f.component->getEffect()) << "the controller works on the same";

    auto* other = FakeMemApi::create();
    other->openDevice();
    // Unit 2 of the second device gets its drive value before the attachment, so finding 33 in the
    // storage shows that attaching reads the new device and the given unit.
    other->setValue(29, 2, 33, 0, 0, false);
    // Empties the notes, so that those compared below come from the attachment alone.
    EditorNotes::instance().take();
    EXPECT_EQ(plugin->attachDevice(other, 2, true), kResultOk);
    EXPECT_EQ(f.storage()->getDevice(), other);
    EXPECT_EQ(f.storage()->getUnit(), 2);
    EXPECT_EQ(f.plainOf(kLinkedDrive), 33);
    // The first device must lose the component's observers and the controller's, or its changes
    // would still reach a plug-in that now shows another device.
    EXPECT_EQ(f.device()->observerCount(), 0);
    EXPECT_EQ(other->observerCount(), 14) << "both observers moved";
    EXPECT_EQ(other->meterObserverCount(), 1);
    // The editor is told once about each parameter, in index order, whether or not its value
    // differs between the devices.
    std::vector<std::string> expected;
    for (int32 i = 0; i < kLinkedParamCount; ++i)
        expected.push_back(std::to_string(i));
    EXPECT_EQ(EditorNotes::instance().details(12), expected);
    // A note reads address/unit=value text. This one is address 65 in unit 2 with the value 0 and
    // no text.
    EXPECT_EQ(EditorNotes::instance().details(qb::framework::vst3::kDeviceMemoryChangeKind),
        (std::vector<std::string> { "65/2=0 null" }));

    // A null device is a valid request. It brings back the object made at initialization, which
    // the component has kept all along, together with unit 0.
    EXPECT_EQ(plugin->attachDevice(nullptr, 0, false), kResultOk) << "back to its own device object";
    EXPECT_EQ(f.storage()->getDevice(), f.device());
    EXPECT_EQ(f.storage()->getUnit(), 0);
    EXPECT_EQ(other->observerCount(), 0);
    EXPECT_EQ(f.device()->observerCount(), 14);
    plugin->release();
    // Gives back the test's own reference. By now the plug-in has left this device, as its
    // observer count of 0 shows.
    other->Release();
}

TEST(HardwareComponentTest, TheLinksBetweenTheHalvesAreHeldWhileConnected)
{
    LinkedFixture f;
    ASSERT_NE(f.component->getControllerLink(), nullptr);
    ASSERT_NE(f.controller->getComponentLink(), nullptr);
    EXPECT_EQ(f.component->getControllerLink()->getEffect(), f.component->getEffect());
    // Only live objects of this module are taken.
    int stranger = 0;
    // The message carries nothing but an address, which says nothing about the type behind it.
    // Each half therefore has to know the object already before using it; the address of a local
    // int is refused.
    auto forged = pointerMessage("IOrvanePluginController", &stranger);
    EXPECT_EQ(f.component->notify(forged.get()), kResultFalse);
    auto forgedPlugin = pointerMessage("IOrvanePlugin", &stranger);
    EXPECT_EQ(f.controller->notify(forgedPlugin.get()), kResultFalse);
    f.disconnect();
    // Both sides drop their pointers on disconnecting. One that stayed would dangle as soon as the
    // other half was destroyed.
    EXPECT_EQ(f.component->getControllerLink(), nullptr);
    EXPECT_EQ(f.controller->getComponentLink(), nullptr);
    EXPECT_EQ(f.controller->getStorage(), nullptr) << "the component took its effect back";
}

// ---- the hardware chunk ---------------------------------------------------------------

TEST(HardwareComponentTest, RestoringTheChunkWritesEveryMappedValueToTheDevice)
{
    LinkedFixture f;
    auto saved = make<qb::testhost::MemoryStream>();
    ASSERT_EQ(f.component->getState(saved.get()), kResultOk);
    // Four header bytes and four bytes for each parameter, including those that have no address on
    // the device.
    ASSERT_EQ(saved->bytes().size(), size_t(4 + 4 * kLinkedParamCount));
    EXPECT_EQ(std::string(saved->bytes().begin(), saved->bytes().begin() + 4), "0000");

    // The drive at its middle: 100 of the device's 0..200.
    std::vector<uint8> bytes = saved->bytes();
    // 0x3F800000 would be 1.0; 0x3F000000 is 0.5 as a big-endian float, and 0.5 * 200 = 100.
    const uint8 half[4] = { 0x3F, 0x00, 0x00, 0x00 };
    std::copy(half, half + 4, bytes.begin() + 4 + 4 * kLinkedDrive);
    // The storage is moved away from the chunk's value, so the 100 at the end can have come from
    // the chunk alone.
    f.storage()->setPlain(kLinkedDrive, 20.0f);
    f.device()->takeJournal();
    auto chunk = make<qb::testhost::MemoryStream>(bytes);
    // Seven writes are expected, one for each mapped address below 163. The overall bypass at 164
    // gets none, as it follows from 28 and 40. The drive has the highest index of the seven and so
    // comes last, although its address is among the lowest.
    ASSERT_EQ(f.component->setState(chunk.get()), kResultOk);
    // In index order, each written whether or not the device holds it already.
    EXPECT_EQ(deviceWrites(f.device()),
        (std::vector<std::string> { "setValue 39 0 0 send", "setValue 28 0 0 send", "setValue 30 0 184 send",
            "setValue 33 0 1 send", "setValue 40 0 0 send", "setValue 41 0 112 send",
            "setValue 29 0 100 send" }));
    EXPECT_EQ(f.device()->storedValue(29, 0), 100);
    EXPECT_EQ(f.plainOf(kLinkedDrive), 100);
}

} // namespace
