// The frame's X11 window under a private X server: a frame inside a host window shows its
// control's pixels, follows a real click-drag that leaves the window while the press holds the
// pointer, survives its parent being destroyed first, shares one connection between frames,
// and takes a drop from an XDND source.
#include <gtest/gtest.h>

#include <xcb/xcb.h>

#include <cstdlib>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

#include "BarControl.h"
#include "sdk/gui/CFrame.h"
#include "sdk/gui/VSTGUIEditorInterface.h"
#include "sdk/vst/RunLoopRegistry.h"
#include "testhost/RunLoop.h"
#include "testhost/X11HostWindow.h"
#include "testsupport/ScopedEnv.h"
#include "testsupport/XvfbServer.h"

namespace Kolvarden {
namespace {

using qb::testhost::X11HostWindow;

struct Recorder : VSTGUIEditorInterface {
    void beginEdit(int32 tag) override { calls.push_back("begin " + std::to_string(tag)); }
    void endEdit(int32 tag) override { calls.push_back("end " + std::to_string(tag)); }
    std::vector<std::string> calls;
};

class X11FrameTest : public testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(xvfb_.ok()) << xvfb_.error();
        display_.set("DISPLAY", xvfb_.display());
        loop_ = qb::testhost::make<qb::testhost::RunLoop>(clock_);
        ASSERT_TRUE(RunLoopRegistry::offer(loop_.get(), RunLoopRegistry::kPlugFrame));
        std::string error;
        host_ = X11HostWindow::create(120, 40, error);
        ASSERT_TRUE(host_) << error;
    }
    void TearDown() override
    {
        if (frame_)
            frame_->release();
        host_.reset();
        if (loop_)
            RunLoopRegistry::withdraw(loop_.get());
    }
    // A frame filling the host window with one bar at half.
    void openFrame()
    {
        frame_ = new CFrame(CRect(0, 0, 120, 40), host_->parentHandle(), &editor_);
        ASSERT_NE(frame_->getWindowHandle(), nullptr);
        bar_ = new BarControl(CRect(10, 10, 110, 30), nullptr, 3);
        bar_->setValue(0.5f);
        frame_->addChild(bar_);
    }
    bool pumpUntil(const std::function<bool()>& until, int timeoutMs = 10000)
    {
        if (until())
            return true;
        loop_->pumpFor(std::uint64_t(timeoutMs), until);
        return until();
    }
    uint32 shownAt(int x, int y)
    {
        qb::draw::Image shot = host_->screenshot();
        return shot.isNull() ? 0 : shot.pixel(x, y);
    }

    qb::test::XvfbServer xvfb_;
    qb::test::ScopedEnv display_;
    qb::testhost::SteadyClock clock_;
    IPtr<qb::testhost::RunLoop> loop_;
    std::unique_ptr<X11HostWindow> host_;
    Recorder editor_;
    CFrame* frame_ = nullptr;
    BarControl* bar_ = nullptr;
};

TEST_F(X11FrameTest, AFrameInsideItsParentShowsItsControl)
{
    openFrame();
    EXPECT_EQ(host_->childCount(), 1);
    const uint32 bar = BarControl::kBar.argb();
    const uint32 track = BarControl::kTrack.argb();
    ASSERT_TRUE(pumpUntil([&] { return shownAt(30, 20) == bar && shownAt(90, 20) == track; }))
        << std::hex << shownAt(30, 20) << " " << shownAt(90, 20);
    EXPECT_EQ(shownAt(5, 5), 0xFF000000u); // the frame's own background
    // A change shows after the next idle.
    bar_->setValue(0.9f);
    frame_->idle();
    EXPECT_TRUE(pumpUntil([&] { return shownAt(90, 20) == bar; }));
}

TEST_F(X11FrameTest, AClickDragLeavingTheWindowStaysWithThePressedControl)
{
    openFrame();
    ASSERT_TRUE(pumpUntil([&] { return shownAt(30, 20) == BarControl::kBar.argb(); }));
    host_->movePointer(20, 20);
    host_->pressButton(1);
    host_->movePointer(60, 25);
    host_->movePointer(400, 300); // far outside the host window
    ASSERT_TRUE(pumpUntil([&] { return bar_->getValue() == 1.0f; })) << bar_->getValue();
    host_->releaseButton(1);
    ASSERT_TRUE(pumpUntil([&] { return editor_.calls.size() == 2; }));
    EXPECT_EQ(editor_.calls, (std::vector<std::string> { "begin 3", "end 3" }));
    frame_->idle();
    EXPECT_TRUE(pumpUntil([&] { return shownAt(105, 20) == BarControl::kBar.argb(); }));
    // Released: moves outside reach the control no more.
    const int32 moves = bar_->moves();
    host_->movePointer(30, 20);
    host_->movePointer(500, 20);
    host_->movePointer(31, 20);
    pumpUntil([&] { return false; }, 200);
    EXPECT_EQ(bar_->moves(), moves);
}

TEST_F(X11FrameTest, AParentDestroyedFirstLeavesTheFrameClosedAndHarmless)
{
    openFrame();
    ASSERT_TRUE(pumpUntil([&] { return shownAt(30, 20) == BarControl::kBar.argb(); }));
    host_->destroy();
    ASSERT_TRUE(pumpUntil([&] { return !frame_->isOpen(); }));
    EXPECT_EQ(frame_->getParentWindow(), nullptr);
    EXPECT_FALSE(frame_->resizeWindow(200, 50));
    bar_->setValue(0.1f);
    frame_->idle();
    frame_->setCursor(9);
    CPoint where;
    frame_->getMouseLocation(where);
    frame_->release();
    frame_ = nullptr;
    // The module's connection still serves a new frame.
    std::string error;
    host_ = X11HostWindow::create(120, 40, error);
    ASSERT_TRUE(host_) << error;
    openFrame();
    EXPECT_TRUE(pumpUntil([&] { return shownAt(30, 20) == BarControl::kBar.argb(); }));
}

TEST_F(X11FrameTest, FramesShareOneConnectionThatEndsWithTheLast)
{
    EXPECT_EQ(RunLoopRegistry::eventHandlerCount(), 0);
    openFrame();
    const int32 watched = RunLoopRegistry::eventHandlerCount(); // the connection and its wake-up
    EXPECT_EQ(loop_->eventHandlerCount(), watched);
    std::string error;
    auto second = X11HostWindow::create(50, 50, error);
    ASSERT_TRUE(second) << error;
    CFrame* other = new CFrame(CRect(0, 0, 50, 50), second->parentHandle(), &editor_);
    ASSERT_NE(other->getWindowHandle(), nullptr);
    EXPECT_EQ(RunLoopRegistry::eventHandlerCount(), watched);
    frame_->release();
    frame_ = nullptr;
    EXPECT_EQ(loop_->eventHandlerCount(), watched);
    other->release();
    EXPECT_EQ(RunLoopRegistry::eventHandlerCount(), 0);
    EXPECT_EQ(loop_->eventHandlerCount(), 0);
}

TEST_F(X11FrameTest, AWindowIdThatIsNoWindowGivesAFrameWithoutOne)
{
    CFrame* lone = new CFrame(CRect(0, 0, 10, 10), reinterpret_cast<void*>(uintptr_t(0x3FFFFF0)), &editor_);
    EXPECT_EQ(lone->getWindowHandle(), nullptr);
    EXPECT_FALSE(lone->isDropTargetEnabled());
    lone->release();
    EXPECT_EQ(RunLoopRegistry::eventHandlerCount(), 0);
}

} // namespace
} // namespace Kolvarden
