// The stereo module's editor in the test host's X11 window, driven by xdotool as a person
// would (a program of its own sending input through the X server), with the effect linked
// through the host extension's service to the real memory server and USB driver modules, and
// the simulated device in a process of its own: a knob dragged, a value typed, an EQ band
// dragged in the graph and a data set picked in the browser all end on the device, and a
// change the device makes shows in the window.
#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "chstrip/ChStripParameters.h"
#include "chstrip/ChStripScales.h"
#include "chstrip/MorphBlock.h"
#include "chstrip/editor/OHXAQ_EqGraph.h"
#include "devsim/testsupport/DeviceServer.h"
#include "devsim/testsupport/DevsimProcess.h"
#include "sdk/draw/Image.h"
#include "support/ChStripFixtures.h"
#include "testhost/EditorSession.h"
#include "testhost/PlugInstance.h"
#include "testhost/VstModule.h"
#include "testhost/testsupport/DeviceLinkHost.h"
#include "testsupport/ScopedEnv.h"
#include "testsupport/TempDir.h"
#include "testsupport/Xdotool.h"
#include "testsupport/XvfbServer.h"
#include "usbdriver/testsupport/DriverModule.h"

namespace qb::test {
namespace {

using namespace qb::chstrip;
using namespace qb::testhost;
using namespace Kolvarden;
using namespace Kolvarden::Vst;

constexpr const char* kHostWindow = Xdotool::kHost;
constexpr int kSlowMs = 30000; // several processes share a loaded machine

using Script = Xdotool::Script;

const Script kRelease = Xdotool::release();

class EditorDeviceTest : public testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(Xdotool::installed()) << Xdotool::missing();
        ASSERT_TRUE(xvfb_.ok()) << xvfb_.error();
        display_.emplace("DISPLAY", xvfb_.display());
        documents_.emplace("QB318_COMMON_DOCUMENTS", dir_.file("documents"));
        writeTree();
        const std::string socket = dir_.file("dev.sock");
        std::string error;
        ASSERT_TRUE(prepareDriverModule(dir_.file("registry"), socket, error)) << error;
        ASSERT_TRUE(registerModule(QB318_MEMAPI_MODULE, error)) << error;
        device_ = std::make_unique<DevsimProcess>(socket);
        ASSERT_TRUE(device_->start(error)) << error;

        DeviceLinkHostOptions options;
        options.manualClock = false;
        host_ = std::make_unique<DeviceLinkHost>(options);
        host_->service().setServerFactory([] { return openDeviceServer(kSlowMs); });
        module_ = VstModule::load(QB_CHSTRIP_BUNDLE, error);
        ASSERT_TRUE(module_) << error;
        TUID cid;
        ASSERT_TRUE(findComponentClass(module_->factory(), cid));
        plug_ = PlugInstance::create(module_->factory(), cid, error);
        ASSERT_TRUE(plug_) << error;
        ASSERT_TRUE(plug_->initialize(host_->context(), error)) << error;
        ASSERT_TRUE(plug_->connect(error)) << error;
        plug_->setComponentHandler(&host_->handler());
        session_ = EditorSession::open(plug_->controller(), host_->runLoop(), error);
        ASSERT_TRUE(session_) << error;
        xdo_.setHostWindow(session_->window().id());
        ASSERT_TRUE(session_->pumpUntil([&] { return shows("01 Basic"); }, kSlowMs)) << "the window shows";
    }
    void TearDown() override
    {
        session_.reset();
        if (plug_)
            plug_->shutdown();
        plug_.reset();
        if (module_) {
            std::string error;
            EXPECT_TRUE(module_->unload(error)) << error;
        }
        host_.reset();
        if (device_) {
            std::string error;
            EXPECT_TRUE(device_->stop(error)) << error;
        }
    }

    // Two data sets in the machine's morph-data folder.
    void writeTree()
    {
        const std::string root = dir_.file("documents") + "/Orvane/PZBX";
        std::filesystem::create_directories(root);
        for (const auto& [name, attack] : { std::pair { "Alpha", 111 }, std::pair { "Beta", 122 } }) {
            MorphTable table = initialMorphTable();
            for (auto& row : table)
                row[0] = int16_t(attack);
            writeFile(root + "/" + name + ".pzqx", makeMorphBlock(table, { '0', '0', '0', '9' }));
        }
    }

    // Whether the host window holds something other than black at the name display (the
    // name drawn from the device's memory).
    bool shows(const std::string&)
    {
        const qb::draw::Image shot = session_->screenshot();
        return !shot.isNull() && (shot.pixel(420, 16) & 0xFFFFFF) != 0 && (shot.pixel(5, 5) & 0xFFFFFF) != 0;
    }

    std::optional<int32_t> deviceValue(const std::string& parameter, int32_t channel, int32_t index = 0)
    {
        return device_->value(parameter, channel, index);
    }

    // Runs each script in turn, pumping the editor's loop meanwhile.
    testing::AssertionResult drive(const std::vector<Script>& runs)
    {
        for (const Script& script : runs)
            if (testing::AssertionResult ran = xdo_.run(script); !ran)
                return ran;
        return testing::AssertionSuccess();
    }
    // Pumps the loop until the device holds a value that passes `wanted`; the last one read.
    std::optional<int32_t> deviceUntil(const std::string& parameter, int32_t channel,
        const std::function<bool(int32_t)>& wanted, int32_t index = 0)
    {
        std::optional<int32_t> last;
        session_->pumpUntil(
            [&] { return (last = deviceValue(parameter, channel, index)) && wanted(*last); }, kSlowMs);
        return last;
    }

    XvfbServer xvfb_;
    std::optional<ScopedEnv> display_;
    TempDir dir_ { "chst-editor-device" };
    std::optional<ScopedEnv> documents_;
    std::unique_ptr<DevsimProcess> device_;
    std::unique_ptr<DeviceLinkHost> host_;
    std::unique_ptr<VstModule> module_;
    std::unique_ptr<PlugInstance> plug_;
    std::unique_ptr<EditorSession> session_;
    Xdotool xdo_ { xvfb_.displayVariable(),
        [this](const std::function<bool()>& until, int ms) { return session_->pumpUntil(until, ms); },
        kSlowMs };
};

TEST_F(EditorDeviceTest, AKnobDraggedRoundEndsOnTheDevice)
{
    const std::optional<int32_t> before = deviceValue("FxCompDrive", 0);
    ASSERT_TRUE(before);
    ASSERT_LT(*before, 180);
    // Round the Drive knob's top (centre 202, 191), from its left to its upper right: the knob
    // turns clockwise. The path spans less than half a turn: the editor also polls the pointer,
    // so it may see a late point before the queued ones, and a step is taken the shorter way.
    ASSERT_TRUE(drive({ Xdotool::pressThrough(181, 188,
        { { 183, 180 }, { 188, 174 }, { 196, 170 }, { 202, 169 }, { 209, 170 }, { 216, 175 },
            { 221, 181 } }) }));
    const auto after = deviceUntil("FxCompDrive", 0, [&](int32_t v) { return v > *before + 40; });
    ASSERT_TRUE(drive({ kRelease }));
    ASSERT_TRUE(after);
    EXPECT_GT(*after, *before + 40);
}

TEST_F(EditorDeviceTest, ATypedValueEndsOnTheDevice)
{
    ASSERT_TRUE(drive({ { "mousemove", "--sync", "--window", kHostWindow, "418", "177", "click", "--repeat",
                            "2", "--delay", "0", "1", "search", "--sync", "--name", "^text field$" },
        { "type", "1.25k" }, { "key", "Return" } }));
    const auto step
        = deviceUntil("FxEqMidFreq", 0, [](int32_t v) { return std::abs(frequency(v) - 1250.0) < 40.0; });
    ASSERT_TRUE(step);
    EXPECT_NEAR(frequency(*step), 1250.0, 40.0);
}

TEST_F(EditorDeviceTest, AnEqBandDraggedInTheGraphEndsOnTheDevice)
{
    const auto f = deviceValue("FxEqHsvFreq", 0);
    const auto g = deviceValue("FxEqHsvGain", 0);
    ASSERT_TRUE(f && g);
    // Where the graph puts the high band's handle.
    OHXAQ_EqGraph geometry(nullptr, { 285, 57, 496, 132 }, 30010);
    geometry.setGraphRect({ 302, 62, 491, 119 });
    const int32_t x = geometry.freqToX(frequency(*f)), y = geometry.gainToY(gain(*g));
    ASSERT_TRUE(drive({ Xdotool::pressThrough(x, y, { { x, y - 4 }, { x, y - 9 }, { x, y - 14 } }) }));
    const auto after = deviceUntil("FxEqHsvGain", 0, [&](int32_t v) { return v > *g + 50; });
    ASSERT_TRUE(drive({ kRelease }));
    ASSERT_TRUE(after);
    EXPECT_GT(*after, *g + 50) << "14 pixels are 10 dB";
}

TEST_F(EditorDeviceTest, ADataSetPickedInTheBrowserEndsOnTheDevice)
{
    ASSERT_TRUE(drive({ Xdotool::clickAt(420, 16), Xdotool::clickAt(380, 54), Xdotool::clickAt(392, 288) }));
    const auto first = deviceUntil("MorphSystemName", 0, [](int32_t v) { return v == 'A'; });
    ASSERT_TRUE(first);
    EXPECT_EQ(*first, 'A');
    EXPECT_EQ(deviceValue("MorphSystemName", 0, 4), 'a');
    // The slots of "Alpha": every Attack 111.
    for (int32_t slot : { 0, 4, 8 })
        EXPECT_EQ(deviceUntil("MorphCompAttack", slot, [](int32_t v) { return v == 111; }), 111) << slot;
}

TEST_F(EditorDeviceTest, AChangeTheDeviceMakesShowsInTheWindow)
{
    const qb::draw::Image before = session_->screenshot();
    std::string error;
    ASSERT_TRUE(device_->control("set FxCompAttack 0 250", error)) << error;
    const float wanted = (250.0f - 57.0f) / (283.0f - 57.0f); // Attack's device range is 57..283
    ASSERT_TRUE(session_->pumpUntil(
        [&] { return std::abs(plug_->controller()->getParamNormalized(kAttack) - wanted) < 1e-4; }, kSlowMs));
    // The Attack field and knob are drawn anew.
    const auto changed = [&] {
        const qb::draw::Image now = session_->screenshot();
        for (int32_t y = 66; y < 77; ++y)
            for (int32_t x = 109; x < 134; ++x)
                if (now.pixel(x, y) != before.pixel(x, y))
                    return true;
        return false;
    };
    EXPECT_TRUE(session_->pumpUntil(changed, kSlowMs));
}

} // namespace
} // namespace qb::test
