// Each amp module's editor in the test host's X11 window on a private X server, its component
// linked through the extension's service to the real memory server module, which talks to
// qb318-devsim through the real USB driver module: xdotool drags a knob and types a value as a
// person would and the simulated device comes to hold them; a value set on the device shows
// on the knob. The window's pictures go to QB_AMP_EDITOR_SHOTS when it names a folder.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "devsim/testsupport/DeviceServer.h"
#include "devsim/testsupport/DevsimProcess.h"
#include "sdk/draw/Image.h"
#include "testhost/ComponentFacts.h"
#include "testhost/EditorSession.h"
#include "testhost/MemoryStream.h"
#include "testhost/PlugInstance.h"
#include "testhost/VstModule.h"
#include "testhost/testsupport/DeviceLinkHost.h"
#include "testsupport/ScopedEnv.h"
#include "testsupport/TempDir.h"
#include "testsupport/Wait.h"
#include "testsupport/Xdotool.h"
#include "testsupport/XvfbServer.h"
#include "usbdriver/testsupport/DriverModule.h"

namespace qb::test {
namespace {

using namespace Kolvarden;
using namespace Kolvarden::Vst;

constexpr int kSlowMs = 20000; // several processes share a loaded machine

std::string fromEnv(const char* name)
{
    const char* value = std::getenv(name);
    return value ? value : "";
}

struct Knob {
    int x, y; // the knob's centre in the editor
    int address;
};

struct DeviceRow {
    const char* module;
    int ledX, ledY; // the BYPASS LED's centre
    Knob dragged; // set on the device, then dragged up by 60 pixels: three steps
    Knob typed; // the value display's centre, and its parameter's address
    const char* text;
    int typedValue; // what the device comes to hold
};

const DeviceRow kDeviceRows[] = {
    { "QB318-TK_Heritage_LEAD", 608, 32, { 233, 105, 132 }, { 607, 147, 133 }, "-12", 64 },
    { "QB318-TK_Heritage_CRUNCH", 608, 32, { 158, 105, 108 }, { 382, 147, 111 }, "7.5", 75 },
    { "QB318-TK_Heritage_CLEAN", 608, 67, { 83, 164, 90 }, { 157, 206, 91 }, "4.2", 42 },
    { "QB318-TK_Heritage_DRIVE", 608, 32, { 458, 105, 146 }, { 607, 147, 151 }, "inf", 0 },
};

class AmpEditorOnDevice : public testing::TestWithParam<DeviceRow> {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(Xdotool::installed()) << Xdotool::missing();
        ASSERT_TRUE(xvfb_.ok()) << xvfb_.error();
        display_.set("DISPLAY", xvfb_.display());
        const std::string socket = dir_.file("dev.sock");
        std::string error;
        ASSERT_TRUE(prepareDriverModule(dir_.file("registry"), socket, error)) << error;
        ASSERT_TRUE(registerModule(fromEnv("QB318_MEMAPI_MODULE"), error)) << error;
        device_ = std::make_unique<DevsimProcess>(socket);
        ASSERT_TRUE(device_->start(error)) << error;

        host_ = std::make_unique<qb::test::DeviceLinkHost>(
            qb::test::DeviceLinkHostOptions { .manualClock = false });
        host_->service().setServerFactory([] { return openDeviceServer(kSlowMs); });
        const std::string bundle = std::string(QB_AMP_VST3_DIR) + "/" + GetParam().module + ".vst3";
        module_ = qb::testhost::VstModule::load(bundle, error);
        ASSERT_TRUE(module_) << error;
        TUID cid {};
        ASSERT_TRUE(qb::testhost::findComponentClass(module_->factory(), cid));
        plug_ = qb::testhost::PlugInstance::create(module_->factory(), cid, error);
        ASSERT_TRUE(plug_) << error;
        ASSERT_TRUE(plug_->initialize(host_->context(), error)) << error;
        ASSERT_TRUE(plug_->connect(error)) << error;
        plug_->setComponentHandler(&host_->handler());
        ASSERT_EQ(host_->service().outstanding(), 1) << "the component took a memory server";
        // A project whose effect is bypassed (BYPASS is the last value of the state): the host
        // loads it, and the editor opens so.
        std::vector<uint8> state = qb::testhost::componentState(plug_->component());
        ASSERT_GE(state.size(), 8u);
        const uint8 one[4] = { 0x3F, 0x80, 0x00, 0x00 }; // 1.0f, big-endian
        std::copy(one, one + 4, state.end() - 4);
        auto stream = qb::testhost::make<qb::testhost::MemoryStream>(state);
        ASSERT_EQ(plug_->component()->setState(stream.get()), kResultOk);
        ASSERT_TRUE(plug_->syncComponentState(error)) << error;
        session_ = qb::testhost::EditorSession::open(plug_->controller(), host_->runLoop(), error);
        ASSERT_TRUE(session_) << error;
        xdo_.setHostWindow(session_->window().id());
        ASSERT_TRUE(session_->pumpUntil([&] { return drawn(); }, kSlowMs));
    }

    void TearDown() override
    {
        session_.reset();
        if (plug_)
            plug_->shutdown();
        plug_.reset();
        host_.reset();
        if (module_) {
            std::string error;
            EXPECT_TRUE(module_->unload(error)) << error;
        }
        if (device_) {
            std::string error;
            EXPECT_TRUE(device_->stop(error)) << error;
        }
    }

    bool drawn() const
    {
        const qb::draw::Image shot = session_->screenshot();
        return !shot.isNull() && (shot.pixel(2, 2) & 0xFFFFFFu) != 0;
    }

    std::optional<int> deviceValue(int address) { return device_->value(address, 0); }

    // Pumps the editor's loop until the device holds value at address; says what it held.
    testing::AssertionResult deviceComesToHold(int address, int value)
    {
        std::optional<int> last;
        if (session_->pumpUntil([&] { return (last = deviceValue(address)) == value; }, kSlowMs))
            return testing::AssertionSuccess();
        return testing::AssertionFailure()
            << "address " << address << " holds " << (last ? std::to_string(*last) : "nothing") << ", not "
            << value << "; the host heard " << host_->handler().describe();
    }

    // The pixels of the knob's frame around its centre.
    std::vector<uint32_t> knobPixels(const Knob& k) const
    {
        const qb::draw::Image shot = session_->screenshot();
        std::vector<uint32_t> pixels;
        for (int y = k.y - 25; y < k.y + 25; ++y)
            for (int x = k.x - 25; x < k.x + 25; ++x)
                pixels.push_back(shot.pixel(x, y));
        return pixels;
    }

    // The open field's white box covers the display; its text (selected at first) stays at the
    // left, the right end is bare.
    bool fieldShown(const Knob& display) const
    {
        const qb::draw::Image shot = session_->screenshot();
        return !shot.isNull() && (shot.pixel(display.x + 21, display.y) & 0xFFFFFFu) == 0xFFFFFFu;
    }

    void saveShot(const std::string& suffix)
    {
        const std::string folder = fromEnv("QB_AMP_EDITOR_SHOTS");
        const std::string path
            = (folder.empty() ? dir_.path() : folder) + "/" + GetParam().module + suffix + ".png";
        std::string error;
        EXPECT_TRUE(session_->screenshot().writePng(path, &error)) << error;
    }

    XvfbServer xvfb_;
    ScopedEnv display_;
    TempDir dir_ { "amp-editor-e2e" };
    std::unique_ptr<DevsimProcess> device_;
    std::unique_ptr<qb::test::DeviceLinkHost> host_;
    std::unique_ptr<qb::testhost::VstModule> module_;
    std::unique_ptr<qb::testhost::PlugInstance> plug_;
    std::unique_ptr<qb::testhost::EditorSession> session_;
    Xdotool xdo_ { xvfb_.displayVariable(),
        [this](const std::function<bool()>& until, int ms) { return session_->pumpUntil(until, ms); },
        kSlowMs };
};

TEST_P(AmpEditorOnDevice, DeviceChangesShowAndEditsReachTheDevice)
{
    const DeviceRow& row = GetParam();
    saveShot("");
    // The BYPASS lamp is lit (red), as the device's BYPASS is.
    const uint32_t lamp = session_->screenshot().pixel(row.ledX, row.ledY);
    EXPECT_GT(int((lamp >> 16) & 0xFF), 200) << std::hex << lamp;
    EXPECT_TRUE(deviceComesToHold(87, 1));
    // A value set on the device turns the knob: its picture changes, and comes back with the
    // value.
    const std::optional<int> start = deviceValue(row.dragged.address);
    ASSERT_TRUE(start);
    const std::vector<uint32_t> before = knobPixels(row.dragged);
    std::string error;
    const int set = *start >= 50 ? 20 : 80;
    ASSERT_TRUE(
        device_->control("set " + std::to_string(row.dragged.address) + " 0 " + std::to_string(set), error))
        << error;
    EXPECT_TRUE(session_->pumpUntil([&] { return knobPixels(row.dragged) != before; }, kSlowMs))
        << "the knob did not turn";
    saveShot("-device-set");

    // Dragged up by 60 pixels with the button held: three steps up from the device's value.
    // The release is a run of its own once the device has them: the steps are seen while the
    // knob is held.
    const int x = row.dragged.x, y = row.dragged.y;
    ASSERT_TRUE(xdo_.run(Xdotool::pressThrough(x, y, { { x, y - 20 }, { x, y - 40 }, { x, y - 60 } })));
    EXPECT_TRUE(deviceComesToHold(row.dragged.address, set + 3));
    ASSERT_TRUE(xdo_.run(Xdotool::release()));

    // A double click on a value display opens its field (white, over the display); the typed
    // text and Return write it, and the field goes.
    // On a loaded machine the two presses may come too far apart to make a double click (for
    // xdotool as for a person): then it double-clicks again.
    bool opened = false;
    for (int attempt = 0; attempt < 5 && !opened; ++attempt) {
        ASSERT_TRUE(xdo_.run({ "mousemove", "--sync", "--window", "HOST", std::to_string(row.typed.x),
            std::to_string(row.typed.y), "click", "--repeat", "2", "--delay", "80", "1" }));
        opened = session_->pumpUntil([&] { return fieldShown(row.typed); }, kSlowMs / 4);
    }
    ASSERT_TRUE(opened) << "no field opened";
    ASSERT_TRUE(xdo_.run({ "type", "--delay", "30", "--", row.text }));
    ASSERT_TRUE(xdo_.run({ "key", "Return" }));
    EXPECT_TRUE(deviceComesToHold(row.typed.address, row.typedValue));
    EXPECT_TRUE(session_->pumpUntil([&] { return !fieldShown(row.typed); }, kSlowMs)) << "the field stayed";
    saveShot("-edited");
}

INSTANTIATE_TEST_SUITE_P(Modules, AmpEditorOnDevice, testing::ValuesIn(kDeviceRows),
    [](const testing::TestParamInfo<DeviceRow>& info) { return std::string(info.param.module).substr(18); });

} // namespace
} // namespace qb::test
