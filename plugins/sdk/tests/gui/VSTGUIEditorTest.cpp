// The toolkit editor view without a window system: platform types, the attach and remove life
// cycle with its controller and the host's plug frame, a frame that cannot open, the timer
// driving the frame, and the host's keys, wheel and sizes reaching the frame.
#include <gtest/gtest.h>

#include <new>
#include <string>
#include <utility>
#include <vector>

#include "sdk/gui/CFrame.h"
#include "sdk/gui/OffscreenFrameWindow.h"
#include "sdk/vst/CVSTGUITimer.h"
#include "sdk/vst/EditController.h"
#include "sdk/vst/RunLoopRegistry.h"
#include "sdk/vst/VSTGUIEditor.h"
#include "testhost/PlugFrame.h"
#include "testhost/RunLoop.h"

namespace Kolvarden::Vst {
namespace {

// Checks the editor view against a recording controller, a plug frame with its own run loop on a
// manual clock, and an offscreen window platform. The fixture wires these together, each test
// drives the view through the calls a host would make, and the outcome is read from the logs kept
// by the controller, the plug frame and the key view. Time moves only when a test advances the
// loop, so timer ticks and paints can be counted. Two tables cover the platform type strings and
// the key translation without attaching a view.
class RecordingController : public EditController {
public:
    tresult hostBeginEdit(ParamID id) override
    {
        calls.push_back("begin " + std::to_string(id));
        return kResultOk;
    }
    tresult hostEndEdit(ParamID id) override
    {
        calls.push_back("end " + std::to_string(id));
        return kResultOk;
    }
    void onEditorOpened(FUnknown*) override { calls.push_back("opened"); }
    void onEditorClosed(FUnknown*) override { calls.push_back("closed"); }
    void onEditorDestroyed(FUnknown*) override { calls.push_back("destroyed"); }
    std::vector<std::string> calls;
};

// Takes keys when it has the focus; logs what reaches it.
class KeyView : public CView {
public:
    // The view keeps a reference to the log, so the editor that owns the log has to outlive it.
    explicit KeyView(std::vector<std::string>& log)
        : CView(CRect(0, 0, 20, 20))
        , log_(log)
    {
        setWantsFocus(true);
    }
    // Clearing the dirty flag here is what lets a test count one paint for one change; a view left
    // dirty would be painted again on later ticks.
    void draw(CDrawContext*) override { setDirty(false); }
    int32 handleKeyDown(const VstKeyCode& key) override
    {
        log_.push_back("key " + std::to_string(key.character) + " " + std::to_string(key.virt) + " "
            + std::to_string(key.modifier));
        return 1;
    }
    bool handleWheel(const CPoint&, float distance, const CButtonState&) override
    {
        log_.push_back("wheel " + std::to_string(int(distance)));
        return true;
    }
    std::vector<std::string>& log_;
};

// An editor whose open can be made to refuse or to run out of memory on demand. It counts every
// call of open, including those that fail.
class TestEditor : public VSTGUIEditor {
public:
    TestEditor(EditController* controller, FramePlatform& platform)
        : VSTGUIEditor(controller)
        , platform_(platform)
    {
    }
    // The frame has to go here: once the base destructor runs, a virtual call no longer reaches
    // this class's close.
    ~TestEditor() override { close(); }
    bool open(void* parent) override
    {
        ++opens;
        if (!canOpen || frame)
            return false;
        // The frame is stored in the member before the views are added, so that close can still
        // release it when the rest of open throws.
        frame = new CFrame(CRect(0, 0, 80, 30), parent, this, &platform_);
        view = new KeyView(log);
        frame->addChild(view);
        // As a bitmap whose memory could not be had, half-way through the editor's views.
        if (std::exchange(lacksMemory, false))
            throw std::bad_alloc();
        return true;
    }
    void close() override
    {
        if (frame)
            frame->release();
        frame = nullptr;
    }
    bool canOpen = true;
    bool lacksMemory = false; // the next open fails for memory once its frame is made
    int opens = 0;
    KeyView* view = nullptr;
    std::vector<std::string> log;

private:
    FramePlatform& platform_;
};

// Members are built in the order they are declared, which the loop needs for its clock and the
// plug frame for its loop. The editor and controller are plain pointers, released by hand in the
// destructor while the platform and the plug frame still exist.
class VSTGUIEditorTest : public testing::Test {
protected:
    VSTGUIEditorTest()
    {
        controller_ = new RecordingController;
        editor_ = new TestEditor(controller_, platform_);
        editor_->setFrame(plugFrame_.get());
    }
    ~VSTGUIEditorTest() override
    {
        // The knob mode goes back to 0 so that no test's setting can carry over into the next.
        controller_->setKnobMode(0);
        editor_->setFrame(nullptr);
        // The editor goes before the controller, because its last release calls onEditorDestroyed
        // on the controller.
        editor_->release();
        controller_->release();
    }
    // A made-up handle: the tests only compare it with what getSystemWindow returns.
    void* parent() { return reinterpret_cast<void*>(0x1234); }

    qb::testhost::ManualClock clock_;
    IPtr<qb::testhost::RunLoop> loop_ = qb::testhost::make<qb::testhost::RunLoop>(clock_);
    IPtr<qb::testhost::PlugFrame> plugFrame_ = qb::testhost::make<qb::testhost::PlugFrame>(*loop_, nullptr);
    OffscreenFramePlatform platform_;
    RecordingController* controller_;
    TestEditor* editor_;
};

struct TypeRow {
    const char* type;
    tresult answer;
};

class PlatformTypes : public VSTGUIEditorTest, public testing::WithParamInterface<TypeRow> { };

TEST_P(PlatformTypes, OnlyTheX11WindowIdIsSupported)
{
    EXPECT_EQ(editor_->isPlatformTypeSupported(GetParam().type), GetParam().answer);
}

// The match is exact: one letter more or another case is refused, and so is a null type.
const TypeRow kTypeRows[] = {
    { "X11EmbedWindowID", kResultTrue },
    { "X11EmbedWindowIDX", kInvalidArgument },
    { "x11embedwindowid", kInvalidArgument },
    { "HWND", kInvalidArgument },
    { "", kInvalidArgument },
    { nullptr, kInvalidArgument },
};
// Rows are named by their index, since a null type has no text to make a name from.
INSTANTIATE_TEST_SUITE_P(Rows, PlatformTypes, testing::ValuesIn(kTypeRows),
    [](const auto& info) { return "row" + std::to_string(info.index); });

TEST_F(VSTGUIEditorTest, AttachOpensTheFrameAndTellsHostAndController)
{
    ASSERT_EQ(editor_->attached(parent(), kPlatformTypeX11EmbedWindowID), kResultOk);
    ASSERT_NE(editor_->getFrame(), nullptr);
    EXPECT_TRUE(editor_->getTimer()->isRunning());
    // The size comes from the frame that open made, 80 by 30, and the host is asked for it exactly
    // once.
    EXPECT_EQ(editor_->getRect(), (ViewRect { 0, 0, 80, 30 }));
    EXPECT_EQ(plugFrame_->resizes(), (std::vector<ViewRect> { { 0, 0, 80, 30 } }));
    EXPECT_EQ(editor_->getSystemWindow(), parent());
    // The plug frame's loop serves the timer.
    EXPECT_EQ(loop_->timerCount(), 1);
    ASSERT_EQ(editor_->removed(), kResultOk);
    EXPECT_EQ(editor_->getFrame(), nullptr);
    EXPECT_FALSE(editor_->getTimer()->isRunning());
    EXPECT_EQ(loop_->timerCount(), 0);
    EXPECT_EQ(editor_->getSystemWindow(), nullptr);
    EXPECT_EQ(controller_->calls, (std::vector<std::string> { "opened", "closed" }));
}

TEST_F(VSTGUIEditorTest, AFrameThatCannotOpenIsARefusedAttach)
{
    editor_->canOpen = false;
    EXPECT_EQ(editor_->attached(parent(), kPlatformTypeX11EmbedWindowID), kResultFalse);
    EXPECT_FALSE(editor_->getTimer()->isRunning());
    EXPECT_TRUE(plugFrame_->resizes().empty());
    // A refused attach reports no opening, so the controller need not expect a closing either.
    EXPECT_TRUE(controller_->calls.empty());
    EXPECT_EQ(editor_->getSystemWindow(), nullptr);
}

// No exception leaves the view: the half-made frame goes, the host learns why, and a later
// attach opens it whole.
TEST_F(VSTGUIEditorTest, MemoryLackingInTheFrameIsAnAttachOutOfMemory)
{
    editor_->lacksMemory = true;
    EXPECT_EQ(editor_->attached(parent(), kPlatformTypeX11EmbedWindowID), kOutOfMemory);
    EXPECT_EQ(editor_->getFrame(), nullptr);
    EXPECT_FALSE(editor_->getTimer()->isRunning());
    EXPECT_TRUE(plugFrame_->resizes().empty());
    EXPECT_TRUE(controller_->calls.empty());
    EXPECT_EQ(editor_->getSystemWindow(), nullptr);

    ASSERT_EQ(editor_->attached(parent(), kPlatformTypeX11EmbedWindowID), kResultOk);
    EXPECT_NE(editor_->getFrame(), nullptr);
    // The failed attach counts too, as open raises the counter before it does anything else.
    EXPECT_EQ(editor_->opens, 2);
}

TEST_F(VSTGUIEditorTest, AnotherPlatformTypeIsRefusedWithoutOpening)
{
    EXPECT_EQ(editor_->attached(parent(), "HWND"), kResultFalse);
    // The type is checked before open is called, so a wrong one costs no frame.
    EXPECT_EQ(editor_->opens, 0);
    EXPECT_FALSE(editor_->getTimer()->isRunning());
}

TEST_F(VSTGUIEditorTest, TimerTicksMakeTheFrameDrawWhatChanged)
{
    ASSERT_EQ(editor_->attached(parent(), kPlatformTypeX11EmbedWindowID), kResultOk);
    OffscreenFrameWindow* window = platform_.lastWindow();
    // The first advance lets the paints of the opening settle; their number is left open and only
    // serves as the base for the next check.
    loop_->advance(clock_, 100);
    const int paints = window->paintCount();
    EXPECT_GE(paints, 1);
    editor_->view->setDirty(true);
    loop_->advance(clock_, 100, 100);
    // Exactly one paint more: the view was made dirty once, and drawing it cleared the flag.
    EXPECT_EQ(window->paintCount(), paints + 1);
    // A new period on a running timer must leave it running.
    editor_->setTimerPeriod(30);
    EXPECT_EQ(editor_->getTimer()->getPeriod(), 30);
    EXPECT_TRUE(editor_->getTimer()->isRunning());
    // The message is known by its address: a copy of its text is another message. A literal
    // would not do, as the linker may merge it with the timer's own.
    const char8 copy[] = "timer fired";
    EXPECT_EQ(editor_->handleMessage(nullptr, copy), kMessageUnknown);
    EXPECT_EQ(editor_->handleMessage(nullptr, kMsgTimer), kMessageNotified);
}

TEST_F(VSTGUIEditorTest, KeysWheelAndSizesReachTheFrame)
{
    EXPECT_EQ(editor_->onKeyDown(u'a', 0, 0), kResultFalse); // no frame yet
    EXPECT_EQ(editor_->onWheel(1.0f), kResultFalse);
    ASSERT_EQ(editor_->attached(parent(), kPlatformTypeX11EmbedWindowID), kResultOk);
    // Keys go to the focus view, so without this the key would not reach the log.
    editor_->getFrame()->setFocusView(editor_->view);
    EXPECT_EQ(editor_->onKeyDown(0, 7, 1 | 4), kResultTrue);
    EXPECT_EQ(editor_->onWheel(2.0f), kResultTrue); // the pointer is over the view at (0, 0)
    // Code 7 is translated to the space character, 32. The modifiers 1 | 4 become 1 | 8, which is
    // 9, because translateKey swaps 4 and 8.
    EXPECT_EQ(editor_->log, (std::vector<std::string> { "key 32 7 9", "wheel 2" }));
    ViewRect bigger { 0, 0, 120, 50 };
    EXPECT_EQ(editor_->onSize(&bigger), kResultOk);
    EXPECT_EQ(editor_->getFrame()->bounds(), CRect(0, 0, 120, 50));
    EXPECT_EQ(editor_->getRect(), bigger);
    EXPECT_EQ(editor_->getSize(nullptr), kInvalidArgument);
}

TEST_F(VSTGUIEditorTest, EditsGoToTheControllerAndTheKnobModeIsClamped)
{
    editor_->beginEdit(4);
    editor_->endEdit(4);
    EXPECT_EQ(controller_->calls, (std::vector<std::string> { "begin 4", "end 4" }));
    // A mode outside the range falls back to 0 and not to the nearest limit: 5 gives 0, as does
    // -1.
    for (auto [set, seen] : { std::pair { 1, 1 }, { 2, 2 }, { 5, 0 }, { -1, 0 }, { 0, 0 } }) {
        controller_->setKnobMode(set);
        EXPECT_EQ(editor_->getKnobMode(), seen) << set;
    }
}

TEST_F(VSTGUIEditorTest, TheLastReleaseTellsTheController)
{
    // This pair leaves the editor with the reference it started with, so nothing may be reported
    // yet.
    editor_->addRef();
    editor_->release();
    EXPECT_TRUE(controller_->calls.empty());
    auto* other = new TestEditor(controller_, platform_);
    other->release();
    // Only the destruction is reported, since this editor was never attached and so has no opening
    // or closing to tell.
    EXPECT_EQ(controller_->calls, (std::vector<std::string> { "destroyed" }));
}

struct KeyRow {
    const char* name;
    char16 key;
    int16 keyCode;
    int16 modifiers;
    int32 character;
    uint8 virt;
    uint8 modifier;
};

class Keys : public testing::TestWithParam<KeyRow> { };

TEST_P(Keys, TranslateToTheToolkitsKeyRecord)
{
    const KeyRow& r = GetParam();
    const VstKeyCode k = VSTGUIEditor::translateKey(r.key, r.keyCode, r.modifiers);
    EXPECT_EQ(k.character, r.character);
    EXPECT_EQ(k.virt, r.virt);
    EXPECT_EQ(k.modifier, r.modifier);
}

// A character outside ASCII gives 0. Codes from 128 on give digits, so 137 is 137 - 128 = 9, the
// character '9'. Only the low byte of a code is kept: 0x1234 becomes 0x34. With all four modifier
// bits set the swap yields the same number, so the last two rows show it one bit at a time.
const KeyRow kKeyRows[] = {
    { "letter", u'a', 0, 0, 'a', 0, 0 },
    { "space by code", 0, 7, 0, 0x20, 7, 0 },
    { "code without character", 0, 1, 0, 0, 1, 0 },
    { "non ascii", 0x00E9, 0, 0, 0, 0, 0 },
    { "surrogate", 0xD83D, 0, 0, 0, 0, 0 },
    { "digit from code 128", 0, 128, 0, '0', 128, 0 },
    { "digit from code 137", 0, 137, 0, '9', 137, 0 },
    { "high code", 0, 0xD0, 0, 0, 0xD0, 0 },
    { "code keeps its low byte", 0, 0x1234, 0, 0, 0x34, 0 },
    { "modifiers swap 4 and 8", u'x', 0, 1 | 2 | 4 | 8, 'x', 0, 1 | 2 | 8 | 4 },
    { "command alone", u'x', 0, 4, 'x', 0, 8 },
    { "control alone", u'x', 0, 8, 'x', 0, 4 },
};
// A test name may hold only letters, digits and underscores, so the spaces of the row names are
// replaced.
INSTANTIATE_TEST_SUITE_P(Rows, Keys, testing::ValuesIn(kKeyRows), [](const auto& info) {
    std::string n = info.param.name;
    std::replace(n.begin(), n.end(), ' ', '_');
    return n;
});

} // namespace
} // namespace Kolvarden::Vst
