// The probe gain effect's editor in the test host, embedded as an X11 window under a private X
// server: the host hears the frame's size, a click on the bar is one edit at the handler and
// shows in the next screenshot, a gain set by the host shows too, the view can be removed and
// attached again or closed and opened anew, and a host window destroyed first harms nothing. The program's
// editor command saves the same editor as a PNG.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "GainFixture.h"
#include "sdk/draw/Image.h"
#include "testhost/EditorSession.h"
#include "testsupport/RunProgram.h"
#include "testsupport/ScopedEnv.h"
#include "testsupport/TempDir.h"
#include "testsupport/XvfbServer.h"

namespace qb::test {
namespace {

// The probe editor's geometry and colours.
constexpr int kWidth = 240;
constexpr int kHeight = 60;
constexpr int kBarLeft = 20;
// Gain 0 to 1 spans these 200 pixels: 0.5 ends at x 120, 0.75 at 170.
constexpr int kBarWidth = 200;
constexpr int kBarY = 30;
// Full 32-bit values, compared whole; X11HostWindow::screenshot() sets alpha to FF.
constexpr uint32 kBarColour = 0xFFE68C1Eu;
constexpr uint32 kTrackColour = 0xFF282830u;

// The bar's end as the editor shows it: the first track pixel, or -1 when unreadable.
int shownBarEnd(const qb::draw::Image& shot)
{
    if (shot.isNull() || shot.pixel(kBarLeft, kBarY) == 0)
        return -1;
    for (int x = kBarLeft; x < kBarLeft + kBarWidth; ++x)
        if (shot.pixel(x, kBarY) == kTrackColour)
            return x;
    // Without a track pixel the bar is either full, giving 220, or the picture shows something
    // else, such as a black window, giving -1.
    return shot.pixel(kBarLeft + kBarWidth - 1, kBarY) == kBarColour ? kBarLeft + kBarWidth : -1;
}

// Loads the gain module and brings its component and controller up as a host would, on a private X
// server; tests open the editor themselves. TearDown() then checks that the module leaves nothing
// registered.
class EditorTest : public testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(xvfb_.ok()) << xvfb_.error();
        // Must precede the first host window, since X11HostWindow::create() reads DISPLAY.
        display_.set("DISPLAY", xvfb_.display());
        std::string error;
        module_ = VstModule::load(gainBundle(), error);
        ASSERT_TRUE(module_) << error;
        // Set before initialize(), which passes this host to the plug-in.
        host_->setRunLoop(loop_.get());
        TUID cid {};
        ASSERT_TRUE(findComponentClass(module_->factory(), cid));
        plug_ = PlugInstance::create(module_->factory(), cid, error);
        ASSERT_TRUE(plug_) << error;
        ASSERT_TRUE(plug_->initialize(static_cast<IHostApplication*>(host_.get()), error)) << error;
        ASSERT_TRUE(plug_->connect(error)) << error;
        ASSERT_EQ(plug_->setComponentHandler(handler_.get()), kResultOk);
        ASSERT_TRUE(plug_->syncComponentState(error)) << error;
        probe_ = query<IGainProbe>(plug_->controller());
        ASSERT_TRUE(probe_);
    }
    void TearDown() override
    {
        // Released from the outside in: the editor was opened on the controller, and probe_ is a
        // reference to it, so both go before shutdown and unload.
        editor_.reset();
        probe_.reset();
        // A failed ASSERT in SetUp() still leads here, with the later members null.
        if (plug_)
            plug_->shutdown();
        plug_.reset();
        if (module_) {
            std::string error;
            // Starts at 1 so that only a count written by unload() can pass.
            uint32 left = 1;
            EXPECT_TRUE(module_->unload(error, &left)) << error;
            EXPECT_EQ(left, 0u);
        }
        // Checked after the unload, when timers or handlers still registered would point into code
        // that is gone.
        EXPECT_EQ(loop_->timerCount(), 0);
        EXPECT_EQ(loop_->eventHandlerCount(), 0);
        EXPECT_EQ(loop_->releasesWhileRegistered(), 0);
        host_->setRunLoop(nullptr);
    }
    void openEditor()
    {
        std::string error;
        editor_ = EditorSession::open(plug_->controller(), *loop_, error);
        ASSERT_TRUE(editor_) << error;
    }
    bool showsBarEndAt(int end)
    {
        // Drawing happens on a later tick, so the screenshot is retried while the loop runs.
        return editor_->pumpUntil([&] { return shownBarEnd(editor_->screenshot()) == end; });
    }

    // Order matters: loop_ is built on clock_, and members are destroyed in reverse, so the X
    // server outlasts the editor.
    XvfbServer xvfb_;
    ScopedEnv display_;
    SteadyClock clock_;
    IPtr<RunLoop> loop_ = make<RunLoop>(clock_);
    IPtr<HostApplication> host_ = make<HostApplication>();
    IPtr<ComponentHandler> handler_ = make<ComponentHandler>();
    std::unique_ptr<VstModule> module_;
    std::unique_ptr<PlugInstance> plug_;
    IPtr<IGainProbe> probe_;
    std::unique_ptr<EditorSession> editor_;
};

TEST_F(EditorTest, TheEditorOpensEmbeddedAndTheHostHearsItsSize)
{
    openEditor();
    ASSERT_EQ(editor_->plugFrame().resizes().size(), 1u);
    EXPECT_EQ(editor_->plugFrame().resizes()[0], (ViewRect { 0, 0, kWidth, kHeight }));
    EXPECT_EQ(editor_->size(), (ViewRect { 0, 0, kWidth, kHeight }));
    EXPECT_EQ(editor_->window().width(), kWidth);
    // The one child is the editor's own window inside the host's.
    EXPECT_EQ(editor_->window().childCount(), 1);
    EXPECT_EQ(probe_->editorsOpen(), 1);
    EXPECT_TRUE(showsBarEndAt(kBarLeft + kBarWidth / 2)); // the default gain, 0.5
    EXPECT_EQ(editor_->view()->isPlatformTypeSupported("HWND"), kInvalidArgument);
}

TEST_F(EditorTest, AClickOnTheBarIsOneEditAndShowsInTheNextScreenshot)
{
    openEditor();
    ASSERT_TRUE(showsBarEndAt(kBarLeft + kBarWidth / 2));
    // (170 - 20) / 200 = 0.75, the value expected below.
    editor_->click(170, kBarY);
    // Waiting for the edit to close lets the comparison see the finished sequence; an extra event
    // would break the exact match.
    ASSERT_TRUE(editor_->pumpUntil([&] {
        return handler_->events().size() >= 3 && handler_->openEdits() == 0;
    })) << handler_->describe();
    EXPECT_EQ(handler_->events(),
        (std::vector<HandlerEvent> { { HandlerCall::BeginEdit, 0 }, { HandlerCall::PerformEdit, 0, 0.75 },
            { HandlerCall::EndEdit, 0 } }));
    EXPECT_DOUBLE_EQ(plug_->controller()->getParamNormalized(0), 0.75);
    EXPECT_TRUE(showsBarEndAt(170));
}

TEST_F(EditorTest, AGainTheHostSetsShowsOnTheNextTick)
{
    openEditor();
    ASSERT_TRUE(showsBarEndAt(kBarLeft + kBarWidth / 2));
    plug_->controller()->setParamNormalized(0, 0.25);
    EXPECT_TRUE(showsBarEndAt(kBarLeft + kBarWidth / 4));
    // A value from the host must not come back to it as an edit.
    EXPECT_TRUE(handler_->events().empty());
}

TEST_F(EditorTest, RemovedAndAttachedAgainTheEditorWorksAsBefore)
{
    openEditor();
    ASSERT_TRUE(showsBarEndAt(kBarLeft + kBarWidth / 2));
    ASSERT_EQ(editor_->remove(), kResultOk);
    EXPECT_EQ(probe_->editorsOpen(), 0);
    // Polled, as the module removes its window over an X connection of its own.
    EXPECT_TRUE(editor_->pumpUntil([&] { return editor_->window().childCount() == 0; }));
    ASSERT_EQ(editor_->attach(), kResultOk);
    EXPECT_EQ(probe_->editorsOpen(), 1);
    EXPECT_EQ(editor_->window().childCount(), 1);
    // Each attach announces the size, so the second adds one.
    EXPECT_EQ(editor_->plugFrame().resizes().size(), 2u);
    ASSERT_TRUE(showsBarEndAt(kBarLeft + kBarWidth / 2));
    // (60 - 20) / 200 = 0.2; handler_ has no earlier events in this test, so three are this
    // click's.
    editor_->click(60, kBarY);
    ASSERT_TRUE(
        editor_->pumpUntil([&] { return handler_->events().size() >= 3 && handler_->openEdits() == 0; }));
    EXPECT_TRUE(showsBarEndAt(60));
    // A second attach without a remove is refused: one window per view.
    EXPECT_EQ(editor_->view()->attached(editor_->window().parentHandle(), kPlatformTypeX11EmbedWindowID),
        kResultFalse);
    EXPECT_EQ(editor_->window().childCount(), 1);
    // The open editor goes on ticking.
    plug_->controller()->setParamNormalized(0, 0.25);
    EXPECT_TRUE(showsBarEndAt(kBarLeft + kBarWidth / 4));
}

TEST_F(EditorTest, ClosedAndOpenedInANewViewTheEditorDrawsAsBefore)
{
    // Each round closes the module's X connection with its last frame; the next one must not
    // draw through anything left from it.
    for (int round = 0; round < 3; ++round) {
        openEditor();
        ASSERT_TRUE(showsBarEndAt(kBarLeft + kBarWidth / 2)) << "round " << round;
        // Clicks land at 60, 100 and 140, none of them the 120 shown before, so the bar has to
        // move.
        editor_->click(60 + 40 * round, kBarY);
        EXPECT_TRUE(showsBarEndAt(60 + 40 * round)) << "round " << round;
        // The controller outlives the view, so the gain goes back to 0.5 for the next round's
        // first check.
        plug_->controller()->setParamNormalized(0, 0.5);
        ASSERT_TRUE(showsBarEndAt(kBarLeft + kBarWidth / 2)) << "round " << round;
        editor_.reset();
        EXPECT_EQ(probe_->editorsOpen(), 0);
    }
}

TEST_F(EditorTest, AHostWindowDestroyedBeforeRemoveHarmsNothing)
{
    openEditor();
    ASSERT_TRUE(showsBarEndAt(kBarLeft + kBarWidth / 2));
    editor_->window().destroy();
    plug_->controller()->setParamNormalized(0, 0.9); // drawn into a window that is gone
    // The condition never holds, so the loop runs its full time and the editor's ticks meet the
    // missing window. The result is ignored because it can't be true.
    editor_->pumpUntil([] { return false; }, 300);
    EXPECT_EQ(editor_->remove(), kResultOk);
    EXPECT_EQ(probe_->editorsOpen(), 0);
}

TEST_F(EditorTest, OnlyAnX11WindowIsTaken)
{
    // adopt() takes over the reference that createView() returns, without adding one.
    IPtr<IPlugView> view = IPtr<IPlugView>::adopt(plug_->controller()->createView("editor"));
    ASSERT_TRUE(view);
    std::string error;
    auto window = X11HostWindow::create(kWidth, kHeight, error);
    ASSERT_TRUE(window) << error;
    EXPECT_EQ(view->attached(window->parentHandle(), "HWND"), kResultFalse);
    // The refusal must leave no window, no open editor and no further timer.
    EXPECT_EQ(window->childCount(), 0);
    EXPECT_EQ(probe_->editorsOpen(), 0);
    EXPECT_EQ(loop_->timerCount(), 1); // only the controller's own timer runs
    // An unknown view name yields no view.
    EXPECT_FALSE(IPtr<IPlugView>::adopt(plug_->controller()->createView("other")));
}

TEST(EditorCommandTest, TheProgramSavesTheClickedEditorAsAPng)
{
    XvfbServer xvfb;
    ASSERT_TRUE(xvfb.ok()) << xvfb.error();
    TempDir dir("editor-png");
    const std::string png = dir.file("probe.png");
    int status = -1;
    // env sets DISPLAY for the child process alone; the click at 170 is the 0.75 edit again.
    const std::string out = runProgram({ "env", xvfb.displayVariable(), QB_TESTHOST_PROGRAM, "editor",
                                           gainBundle(), "--png", png, "--click", "170,30" },
        status);
    ASSERT_EQ(status, 0) << out;
    EXPECT_NE(out.find("resizeView 240x60\n"), std::string::npos) << out;
    // One string, so the three calls must appear in a row.
    EXPECT_NE(out.find("handler: begin 0\nhandler: perform 0 0.7500\nhandler: end 0\n"), std::string::npos)
        << out;
    std::ifstream file(png, std::ios::binary);
    const std::vector<uint8_t> bytes(
        (std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
    const qb::draw::Image shot = qb::draw::Image::decodePng(bytes);
    ASSERT_FALSE(shot.isNull());
    EXPECT_EQ(shot.width(), kWidth);
    // An end at 170 shows that the picture was taken after the click was drawn.
    EXPECT_EQ(shownBarEnd(shot), 170);
}

TEST(EditorCommandTest, WithoutADisplayTheProgramSaysSo)
{
    int status = -1;
    // Removing DISPLAY makes the test hold on a desktop too, where it would be inherited.
    const std::string out = runProgram({ "env", "-u", "DISPLAY", QB_TESTHOST_PROGRAM, "editor", gainBundle(),
                                           "--png", "/nonexistent/x.png" },
        status);
    EXPECT_NE(status, 0);
}

} // namespace
} // namespace qb::test
