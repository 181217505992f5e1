// The application's effect windows on an X display (a private X server) with the effects' own
// editors embedded, over the real memory server and the simulated device: xdotool drags a
// control in the channel-strip, amp and reverb windows as a person would and the device takes
// the value; a change the device makes shows in the window.
#include "EffectWindows.h"
#include "ServerMemory.h"
#include "app/core/MySettings.h"
#include "app/core/SetupData.h"
#include "app/resources/AppResources.h"
#include "app/testsupport/SimulatedDevice.h"
#include "memapi/model/ParamAddress.h"
#include "testsupport/Xdotool.h"
#include "testsupport/XvfbServer.h"

#include <QApplication>
#include <QScreen>
#include <QSet>

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace {

using namespace qb::app;
using namespace qb::test;
namespace mem = qb::mem;

// The program's X server and the application on it, for all its tests.
class DisplayApplication : public testing::Environment {
public:
    void SetUp() override
    {
        xvfb_ = std::make_unique<XvfbServer>(1280, 1024);
        ASSERT_TRUE(xvfb_->ok()) << xvfb_->error();
        qputenv("DISPLAY", QByteArray::fromStdString(xvfb_->display()));
        qputenv("QT_QPA_PLATFORM", "xcb");
        qputenv("QT_FONT_DPI", "96");
        qputenv("QT_SCALE_FACTOR", "1");
        app_ = std::make_unique<QApplication>(argc_, argv_);
    }
    void TearDown() override
    {
        app_.reset();
        xvfb_.reset();
    }
    static const XvfbServer& display() { return *xvfb_; }

private:
    static inline std::unique_ptr<XvfbServer> xvfb_;
    std::unique_ptr<QApplication> app_;
    int argc_ = 1;
    char name_[32] = "app_effect_window_display_tests";
    char* argv_[2] = { name_, nullptr };
};

const testing::Environment* const kDisplay = testing::AddGlobalTestEnvironment(new DisplayApplication);

using Window = EffectWindowKind;

struct DragCase {
    const char* name;
    Window window;
    int type; // amp model or reverb type
    int strip; // the input strip the window shows
    int unit; // the effect's DSP unit
    int address; // the parameter dragged
    int start; // its value on the device before
    // Where the pointer is pressed and the points it moves through, in the editor.
    std::vector<QPoint> path;
    QPoint control; // the centre of what the drag moves, in the editor
    int changed; // the value the device sets afterwards
};

const DragCase kCases[] = {
    // The channel strip's Drive knob, turned clockwise round its top.
    { "ChannelStripDrive", Window::kStrip, 0, 1, 1, mem::FxCompDrive, 50,
        { { 181, 188 }, { 183, 180 }, { 188, 174 }, { 196, 170 }, { 202, 169 }, { 209, 170 }, { 216, 175 },
            { 221, 181 } },
        { 202, 191 }, 180 },
    // The Lead amp's MASTER knob, dragged up by three steps.
    { "LeadMaster", Window::kAmp, 2, 0, 0, 132, 60, { { 233, 105 }, { 233, 85 }, { 233, 65 }, { 233, 45 } },
        { 233, 105 }, 100 },
    // The hall's Reverb Time handle (its label, at 1.93 s on the 4 s graph), dragged right.
    { "HallReverbTime", Window::kReverb, 0, 0, 0, mem::FxRevType + 1, 17,
        { { 205, 351 }, { 219, 351 }, { 233, 351 } }, { 205, 351 }, 40 },
};

class EffectWindowOnDisplay : public SimulatedDeviceTest, public testing::WithParamInterface<DragCase> {
protected:
    EffectWindowOnDisplay()
        : SimulatedDeviceTest("fxdisplay")
    {
    }
    void SetUp() override
    {
        ASSERT_TRUE(Xdotool::installed()) << Xdotool::missing();
        ASSERT_NO_FATAL_FAILURE(SimulatedDeviceTest::SetUp());
        resources::initResources();
        MySettings().remove(QStringLiteral("FX"));
        const DragCase& c = GetParam();
        if (const std::string runs = deviceRunsEffect(c.window, c.type); !runs.empty())
            control(runs);
        control("set " + std::to_string(c.address) + " " + std::to_string(c.unit) + " "
            + std::to_string(c.start));
        api_ = openServerWithMemory();
        ASSERT_TRUE(api_);
        ASSERT_TRUE(pumpUntil([&] { return held() == c.start; }, kSlowMs));
        setup_ = std::make_unique<SetupData>(nullptr, serverParts(api_));
        if (c.window != Window::kReverb)
            setup_->setChFxType(c.strip, c.window == Window::kStrip ? 0 : 1 + c.type);
        window_ = openEffectWindow(setup_.get(), api_, c.window, c.type, c.strip, &channels_);
        ASSERT_TRUE(window_->currentEditor());
        window_->move(0, 0);
        xdo_.setHostWindow(window_->winId());
        ASSERT_TRUE(pumpUntil([&] { return drawn(); }, kSlowMs)) << "the editor draws in the window";
    }
    void TearDown() override
    {
        window_.reset();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        setup_.reset();
        if (api_)
            api_->Release();
        stopDevice();
    }

    // The application server's value of the parameter dragged.
    int held()
    {
        int32_t v = -1;
        api_->getValue(uint16_t(GetParam().address), uint16_t(GetParam().unit), &v, 0);
        return v;
    }
    // What the screen shows of the window, the editor's own window included.
    QImage screen() { return window_->screen()->grabWindow(window_->winId()).toImage(); }
    QPoint inWindow(const QPoint& editorPoint) { return window_->currentEditor()->pos() + editorPoint; }
    // The editor has drawn: its area shows many colours.
    bool drawn()
    {
        const QImage shot = screen();
        const QRect area = window_->currentEditor()->geometry().intersected(shot.rect());
        QSet<QRgb> colours;
        for (int y = area.top(); y <= area.bottom(); y += 4)
            for (int x = area.left(); x <= area.right(); x += 4)
                colours.insert(shot.pixel(x, y));
        return colours.size() >= 16;
    }
    // The pixels round what the drag moves.
    std::vector<QRgb> controlPixels()
    {
        const QImage shot = screen();
        std::vector<QRgb> out;
        const QPoint c = inWindow(GetParam().control);
        for (int y = c.y() - 14; y <= c.y() + 14; y += 2)
            for (int x = c.x() - 14; x <= c.x() + 14; x += 2)
                out.push_back(shot.rect().contains(x, y) ? shot.pixel(x, y) : 0);
        return out;
    }
    IQBMemAPI* api_ = nullptr;
    std::unique_ptr<SetupData> setup_;
    std::unique_ptr<EffectEditorWindow> window_;
    UnitChannels channels_ { GetParam().unit };
    Xdotool xdo_ { DisplayApplication::display().displayVariable(),
        [](const std::function<bool()>& until, int ms) { return pumpUntil(until, ms); }, kSlowMs };
};

TEST_P(EffectWindowOnDisplay, ADragReachesTheDeviceAndTheDevicesChangeShows)
{
    const DragCase& c = GetParam();
    // Pressed, moved along the path; released once the device has the value, as a person
    // would see the control follow while holding it.
    std::vector<Xdotool::Point> through;
    for (size_t i = 1; i < c.path.size(); ++i)
        through.push_back({ inWindow(c.path[i]).x(), inWindow(c.path[i]).y() });
    const QPoint pressed = inWindow(c.path.front());
    ASSERT_TRUE(xdo_.run(Xdotool::pressThrough(pressed.x(), pressed.y(), through)));
    std::optional<int> onDevice;
    EXPECT_TRUE(pumpUntil(
        [&] { return (onDevice = deviceValue(std::to_string(c.address), c.unit)) && *onDevice != c.start; },
        kSlowMs))
        << "the device still holds " << (onDevice ? *onDevice : -1);
    ASSERT_TRUE(xdo_.run(Xdotool::release()));

    // The device changes the value: the control moves in the window.
    const std::vector<QRgb> before = controlPixels();
    control(
        "set " + std::to_string(c.address) + " " + std::to_string(c.unit) + " " + std::to_string(c.changed));
    EXPECT_TRUE(pumpUntil([&] { return controlPixels() != before; }, kSlowMs))
        << "the window shows the device's value";
}

INSTANTIATE_TEST_SUITE_P(Windows, EffectWindowOnDisplay, testing::ValuesIn(kCases),
    [](const auto& info) { return std::string(info.param.name); });

} // namespace
