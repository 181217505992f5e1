// Each reverb module's editor in the test host's X11 window, driven by xdotool as a person
// would, with the real memory server and USB driver modules talking to the simulated device
// in a process of its own: the build's type reaches the device, a value the device changes
// moves its handle, a dragged handle and a typed value reach the device, and a click on the
// zoom button redraws the graph. QB_REVERB_SHOTS=DIR keeps the window's pictures.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "com/ComApi.h"
#include "devsim/testsupport/DevsimProcess.h"
#include "gui/testsupport/GoldenImage.h"
#include "memapi/IQBMemAPI.h"
#include "reverb/ReverbDisplayModel.h"
#include "reverb/ReverbParameters.h"
#include "reverb/editor/OSReverbEditor.h"
#include "reverb/editor/OSReverbGraph.h"
#include "reverb/editor/OSReverbKnob.h"
#include "sdk/draw/Image.h"
#include "testhost/EditorSession.h"
#include "testhost/PlugInstance.h"
#include "testhost/VstModule.h"
#include "testhost/testsupport/DeviceLinkHost.h"
#include "testsupport/RunProgram.h"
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
using namespace qb::reverb;

constexpr int kSlowMs = 20000; // several processes share a loaded machine

struct Build {
    const char* module;
    ReverbType type;
};

std::string fromEnv(const char* name)
{
    const char* value = std::getenv(name);
    return value ? value : "";
}

std::string number(int32_t v)
{
    return std::to_string(v);
}

class ReverbDeviceSession : public testing::TestWithParam<Build> {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(Xdotool::installed()) << Xdotool::missing();
        ASSERT_TRUE(xvfb_.ok()) << xvfb_.error();
        display_.set("DISPLAY", xvfb_.display());
        std::string error;
        const std::string socket = dir_.file("dev.sock");
        ASSERT_TRUE(prepareDriverModule(dir_.file("registry"), socket, error)) << error;
        ASSERT_TRUE(registerModule(fromEnv("QB318_MEMAPI_MODULE"), error)) << error;
        device_ = std::make_unique<DevsimProcess>(socket);
        ASSERT_TRUE(device_->start(error)) << error;

        void* object = nullptr;
        ASSERT_EQ(
            CoCreateInstance(CLSID_MemAPI, nullptr, CLSCTX_INPROC_SERVER, IID_IQBMemAPI, &object), S_OK);
        server_ = static_cast<IQBMemAPI*>(object);
        ASSERT_EQ(server_->initialize(), S_OK);
        IModelService* model = nullptr;
        ASSERT_EQ(server_->QueryInterface(IID_IModelService, reinterpret_cast<void**>(&model)), S_OK);
        EXPECT_TRUE(waitUntil([&] { return model->isDeviceConnected() == S_OK; }, kSlowMs));
        model->Release();
        ASSERT_EQ(server_->openDevice(), S_OK);
        // The host extension hands the effect a server object of its own.
        host_.service().setServerFactory([this]() -> IQBMemAPI* {
            server_->AddRef();
            return server_;
        });

        module_ = qb::testhost::VstModule::load(
            std::string(QB_REVERB_VST3_DIR) + "/" + GetParam().module + ".vst3", error);
        ASSERT_TRUE(module_) << error;
        TUID cid {};
        ASSERT_TRUE(qb::testhost::findComponentClass(module_->factory(), cid));
        plug_ = qb::testhost::PlugInstance::create(module_->factory(), cid, error);
        ASSERT_TRUE(plug_) << error;
        ASSERT_TRUE(plug_->initialize(host_.context(), error)) << error;
        ASSERT_TRUE(plug_->connect(error)) << error;
        plug_->setComponentHandler(&host_.handler());
        session_ = qb::testhost::EditorSession::open(plug_->controller(), host_.runLoop(), error);
        ASSERT_TRUE(session_) << error;
        xdo_.setHostWindow(session_->window().id());
        ASSERT_TRUE(
            session_->pumpUntil([&] { return (session_->screenshot().pixel(5, 5) & 0xFFFFFFu) != 0; }));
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
        if (server_) {
            server_->closeDevice();
            EXPECT_EQ(server_->Release(), 0u);
        }
        if (device_) {
            std::string error;
            EXPECT_TRUE(device_->stop(error)) << error;
        }
    }

    std::optional<int32_t> deviceValue(int32_t address) { return device_->value(address, 0); }
    // Pumps the editor's loop until the device holds value at address.
    testing::AssertionResult deviceHolds(int32_t address, int32_t value)
    {
        std::optional<int32_t> last;
        if (session_->pumpUntil([&] { return (last = deviceValue(address)) == value; }, kSlowMs))
            return testing::AssertionSuccess();
        return testing::AssertionFailure()
            << "address " << address << " holds " << (last ? number(*last) : "nothing") << ", not " << value;
    }
    int32_t shownStep(int32_t parameter) const
    {
        const ParameterDescriptor& d = reverbParameterDescriptors()[size_t(parameter)];
        return int32_t(std::lround(
            plug_->controller()->getParamNormalized(ParamID(parameter)) * (d.max - d.min) + d.min));
    }
    void keep(const std::string& name)
    {
        const std::string dir = fromEnv("QB_REVERB_SHOTS");
        if (!dir.empty())
            session_->screenshot().writePng(dir + "/" + name + ".png");
    }

    TempDir dir_ { "reverb-session" };
    XvfbServer xvfb_;
    ScopedEnv display_;
    std::unique_ptr<DevsimProcess> device_;
    IQBMemAPI* server_ = nullptr;
    qb::test::DeviceLinkHost host_ { { true, false, 0 } };
    std::unique_ptr<qb::testhost::VstModule> module_;
    std::unique_ptr<qb::testhost::PlugInstance> plug_;
    std::unique_ptr<qb::testhost::EditorSession> session_;
    Xdotool xdo_ { xvfb_.displayVariable(),
        [this](const std::function<bool()>& until, int ms) { return session_->pumpUntil(until, ms); },
        kSlowMs };
};

// The graph as the editor has it for the controller's values, to find the handles.
struct ShownGraph {
    ReverbDisplayModel model;
    OSReverbGraph graph { nullptr, OSReverbEditor::kGraphRect, &model };
    std::vector<std::unique_ptr<OSReverbKnob>> knobs;

    ShownGraph(ReverbType type, const std::function<int32_t(int32_t)>& stepOf, int32_t zoomStep)
    {
        model.setType(type);
        for (const ReverbHandleGeometry& g : reverbHandleGeometry()) {
            knobs.push_back(std::make_unique<OSReverbKnob>(nullptr, OSReverbEditor::kGraphRect, g, &graph));
            graph.addHandle(knobs.back().get());
        }
        for (int32_t i = 0; i < kParamBypass; ++i) {
            const ParameterDescriptor& d = reverbParameterDescriptors()[size_t(i)];
            graph.parameterChanged(i, (float(stepOf(i)) - d.min) / (d.max - d.min));
        }
        graph.setZoomStep(zoomStep);
    }
    // Window coordinates of a point of parameter's label.
    OPoint labelPoint(int32_t parameter, const OPoint& within) const
    {
        const OPoint c = graph.handleOf(parameter)->corner();
        return { c.x + within.x + OSReverbEditor::kGraphRect.left,
            c.y + within.y + OSReverbEditor::kGraphRect.top };
    }
};

TEST_P(ReverbDeviceSession, APersonWorksTheEditorAgainstTheDevice)
{
    const Build& build = GetParam();
    const std::string name = std::string(build.module).substr(12);
    // The device runs the build's program before anything else.
    EXPECT_TRUE(deviceHolds(kReverbTypeAddress, int32_t(build.type)));

    // A change on the device shows: Reverb Time to 2.0 s (step 17, or 2.6 s when it is that
    // already) moves its handle.
    const int32_t time = shownStep(kParamReverbTime) == 17 ? 23 : 17;
    const qb::draw::Image before = session_->screenshot();
    std::string error;
    ASSERT_TRUE(device_->control("set 51 0 " + number(time), error)) << error;
    ASSERT_TRUE(session_->pumpUntil([&] { return shownStep(kParamReverbTime) == time; }, kSlowMs));
    // The handle's row (graph y 317..328).
    ASSERT_TRUE(session_->pumpUntil(
        [&] {
            const qb::draw::Image now = session_->screenshot();
            for (int32_t x = 40; x < 480 && !now.isNull(); ++x)
                if (now.pixel(x, 352) != before.pixel(x, 352))
                    return true;
            return false;
        },
        kSlowMs))
        << "the Reverb Time handle did not move";
    keep(name + "-device");

    // Drag the Reverb Time handle 28 pixels right: at the 4 s window that is 400 ms more.
    ShownGraph shown(
        build.type, [&](int32_t i) { return shownStep(i); }, 4);
    const OPoint grab = shown.labelPoint(kParamReverbTime, { 20, 5 });
    OSReverbKnob& knob = *shown.graph.handleOf(kParamReverbTime);
    const int32_t expected = knob.stepAt(knob.corner() + OPoint { 28, 0 });
    ASSERT_NE(expected, time);
    const qb::draw::Image dragged = session_->screenshot();
    // The release is a run of its own once the device has the value: the turn is seen while
    // the handle is held.
    ASSERT_TRUE(xdo_.run(
        Xdotool::pressThrough(grab.x, grab.y, { { grab.x + 14, grab.y }, { grab.x + 28, grab.y } })));
    EXPECT_TRUE(deviceHolds(51, expected));
    ASSERT_TRUE(xdo_.run(Xdotool::release()));
    // The label comes to rest where the new time lies, selected while the pointer is on it.
    shown.graph.parameterChanged(kParamReverbTime, float(expected) / 69.0f);
    const OPoint rest = shown.labelPoint(kParamReverbTime, { 1, 5 });
    EXPECT_TRUE(session_->pumpUntil(
        [&] {
            const qb::draw::Image now = session_->screenshot();
            return !now.isNull()
                && (now.pixel(rest.x, rest.y) & 0xFFFFFFu) != (dragged.pixel(rest.x, rest.y) & 0xFFFFFFu);
        },
        kSlowMs));
    keep(name + "-dragged");

    // Type a Diffusion of 5 into its value field.
    ASSERT_TRUE(xdo_.run({ "mousemove", "--sync", "--window", "HOST", "336", "96", "click", "--repeat", "2",
        "--delay", "0", "1", "search", "--sync", "--name", "^text field$" }));
    ASSERT_TRUE(xdo_.run({ "type", "5" }));
    ASSERT_TRUE(xdo_.run({ "key", "Return" }));
    EXPECT_TRUE(deviceHolds(52, 5));

    // Zoom out to 5 s: the grid's time labels change.
    const qb::draw::Image zoomed = session_->screenshot();
    ASSERT_TRUE(xdo_.run(Xdotool::clickAt(492, 394)));
    EXPECT_TRUE(session_->pumpUntil(
        [&] {
            const qb::draw::Image now = session_->screenshot();
            for (int32_t x = 60; x < 340; ++x)
                if (now.pixel(x, 330) != zoomed.pixel(x, 330))
                    return true;
            return false;
        },
        kSlowMs));
    keep(name + "-zoomed");
}

INSTANTIATE_TEST_SUITE_P(EditorSessionTest, ReverbDeviceSession,
    testing::Values(Build { "QB318-LUM-Q_HALL", ReverbType::kHall },
        Build { "QB318-LUM-Q_ROOM", ReverbType::kRoom }, Build { "QB318-LUM-Q_PLATE", ReverbType::kPlate }),
    [](const auto& info) { return std::string(info.param.module).substr(12); });

class ReverbEditorCommand : public testing::TestWithParam<Build> { };

// The test host's editor command opens each build's editor (the host offering the host
// extension's service, which these effects need to start) and saves what the window shows.
TEST_P(ReverbEditorCommand, SavesTheEditorAsAPng)
{
    XvfbServer xvfb;
    ASSERT_TRUE(xvfb.ok()) << xvfb.error();
    TempDir dir("reverb-editor-png");
    const std::string png = dir.file("editor.png");
    int status = -1;
    const std::string out
        = runProgram({ "env", xvfb.displayVariable(), QB_TESTHOST_PROGRAM, "editor",
                         std::string(QB_REVERB_VST3_DIR) + "/" + GetParam().module + ".vst3", "--png", png,
                         "--click", "300,13" },
            status);
    ASSERT_EQ(status, 0) << out;
    EXPECT_NE(out.find("resizeView 530x450\n"), std::string::npos) << out;
    const qb::draw::Image shot = readPng(png);
    ASSERT_FALSE(shot.isNull());
    EXPECT_EQ(shot.width(), 530);
    EXPECT_EQ(shot.height(), 450);
    // The 100 Hz layer's outline at its origin.
    EXPECT_EQ(shot.pixel(73, 302) & 0xFFFFFFu, 0x0000FFu);
    const std::string keepDir = fromEnv("QB_REVERB_SHOTS");
    if (!keepDir.empty())
        shot.writePng(keepDir + "/testhost-" + std::string(GetParam().module).substr(12) + ".png");
}

INSTANTIATE_TEST_SUITE_P(EditorSessionTest, ReverbEditorCommand,
    testing::Values(Build { "QB318-LUM-Q_HALL", ReverbType::kHall },
        Build { "QB318-LUM-Q_ROOM", ReverbType::kRoom }, Build { "QB318-LUM-Q_PLATE", ReverbType::kPlate }),
    [](const auto& info) { return std::string(info.param.module).substr(12); });

} // namespace
} // namespace qb::test
