// The toy effect's controllers with the harness editor in the editor view adapter, embedded
// by the test host in an X11 window under a private X server: the frame matches the editor
// and follows its resizes, keys reach the editor by the key tables with repeats, unhandled
// input ends the open gestures, a held pane gets one move per editor tick, the parameter
// finder answers tags (only mapped ones in the hardware view), a right click asks the host
// for its context menu, a tooltip window appears over a pane with text, a text edit's field
// takes typed keys through a window of its own, and a menu's popup window takes the choice.
// The same gestures once more from xdotool, a program of its own as a person's input would
// be, also with the editor behind the server: a double click by the presses' own times, a
// drag whose release waits behind its moves, the release of a press behind a click; and the
// table-built editor's window, read back from the server, shows its headless pictures.
#include <gtest/gtest.h>
#include <xcb/xcb.h>
#include <xcb/xtest.h>

#include <cmath>
#include <cstdlib>
#include <functional>
#include <limits>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "framework/testsupport/ToyEffect.h"
#include "framework/testsupport/ToyLinkedStorage.h"
#include "framework/vst3/OVst3ControllerWrapper.h"
#include "framework/vst3/OVst3EffectWrapper.h"
#include "framework/vst3/testsupport/PluginPair.h"
#include "gui/platform/OCanvas.h"
#include "gui/platform/OEvent.h"
#include "gui/testsupport/GoldenImage.h"
#include "gui/testsupport/HarnessEditor.h"
#include "gui/testsupport/HarnessWidgets.h"
#include "gui/testsupport/TableDemoEditor.h"
#include "gui/vst3/FrameEventImp.h"
#include "gui/vst3/FrameWidgetImps.h"
#include "gui/vst3/OVst3ControlWrapper.h"
#include "gui/vst3/OVst3EditorViewWrapper.h"
#include "gui/vst3/OWQZFrame.h"
#include "gui/widgets/OMatrixMenu.h"
#include "gui/widgets/OOffscreenView.h"
#include "gui/widgets/OTextEdit.h"
#include "sdk/draw/Image.h"
#include "sdk/draw/ResourceTable.h"
#include "sdk/gui/FrameInput.h"
#include "sdk/vst/CVSTGUITimer.h"
#include "testhost/ComponentHandler.h"
#include "testhost/EditorSession.h"
#include "testhost/HostApplication.h"
#include "testhost/RunLoop.h"
#include "testsupport/ChildProcess.h"
#include "testsupport/ScopedEnv.h"
#include "testsupport/Wait.h"
#include "testsupport/Xdotool.h"
#include "testsupport/XvfbServer.h"

namespace qb::test {
namespace {

using namespace Kolvarden;
using namespace Kolvarden::Vst;
using qb::testhost::ComponentHandler;
using qb::testhost::EditorSession;
using qb::testhost::HostApplication;
using qb::testhost::RunLoop;

// What the editor heard of keys and moves.
struct KeyCall {
    std::string kind;
    char character;
    int32_t key;
    bool operator==(const KeyCall&) const = default;
};

// A menu that records the ends of its popups.
class RecordingMenu : public ODrawMatrixMenu {
public:
    using ODrawMatrixMenu::ODrawMatrixMenu;
    bool onEndTracking(bool accept) override
    {
        ends.push_back(accept);
        return ODrawMatrixMenu::onEndTracking(accept);
    }
    std::vector<bool> ends;
};

// The harness editor that records keys and moves and takes keys while acceptKeys is set.
class RecordingEditor : public HarnessEditor {
public:
    explicit RecordingEditor(OEditorWrapper* link)
        : HarnessEditor(link)
    {
    }
    // An open field (the tracking pane) gets its keys as usual.
    bool onKeyDown(OEvent& event, char c, OModifierKeys modifiers, int32_t key, uint32_t ticks) override
    {
        keys.push_back({ "down", c, key });
        if (getTrackingPane() != nullptr)
            return HarnessEditor::onKeyDown(event, c, modifiers, key, ticks);
        return acceptKeys;
    }
    bool onKeyRepeat(OEvent& event, char c, OModifierKeys modifiers, int32_t key, uint32_t ticks) override
    {
        keys.push_back({ "repeat", c, key });
        if (getTrackingPane() != nullptr)
            return HarnessEditor::onKeyRepeat(event, c, modifiers, key, ticks);
        return acceptKeys;
    }
    bool onKeyUp(OEvent& event, char c, OModifierKeys modifiers, int32_t key, uint32_t ticks) override
    {
        keys.push_back({ "up", c, key });
        if (getTrackingPane() != nullptr)
            return HarnessEditor::onKeyUp(event, c, modifiers, key, ticks);
        return acceptKeys;
    }
    bool onMouseMoved(OEvent& event, const OPoint& point, OMouseButtons buttons, OModifierKeys modifiers,
        uint32_t ticks) override
    {
        ++moves;
        return HarnessEditor::onMouseMoved(event, point, buttons, modifiers, ticks);
    }
    bool onMouseDown(OEvent& event, const OPoint& point, OMouseButtons buttons, OModifierKeys modifiers,
        uint32_t ticks) override
    {
        const bool taken = HarnessEditor::onMouseDown(event, point, buttons, modifiers, ticks);
        ++presses;
        if (afterPress)
            afterPress();
        return taken;
    }
    void setDialMode(int32_t mode) override
    {
        dialModes.push_back(mode);
        HarnessEditor::setDialMode(mode);
    }
    void onOpen() override
    {
        HarnessEditor::onOpen();
        knobs[0]->setTooltipText("Gain of the toy");
        // A parameter the device does not know.
        knobs[2]->setTag(kUnmappedIndex);
        enableTooltip();
        // A text edit over 0..2000 and a menu of the toy's modes, where page A has room.
        edit = new ODrawTextEdit(this, kEditRect, kHarnessGain);
        edit->setColor({ 230, 230, 230 });
        edit->setStockText(kOBlack, kOAlignLeft | kOAlignMiddle, 2, 0);
        edit->setToPlainFunction([](float normalized, float, float) { return normalized * 2000.0f; });
        edit->setToNormalizedFunction([](float plain, float, float) { return plain / 2000.0f; });
        addControlTo(pageA, edit);
        menu = new RecordingMenu(this, kMenuRect, kHarnessMix);
        menu->setColor({ 200, 220, 240 });
        menu->setStockText(kOBlack, kOAlignLeft | kOAlignMiddle, 2, 0);
        addControlTo(pageA, menu);
    }

    static constexpr ORect kEditRect { 190, 130, 280, 150 };
    static constexpr ORect kMenuRect { 190, 190, 280, 210 };
    static constexpr int32_t kUnmappedIndex = 8;
    ODrawTextEdit* edit = nullptr;
    RecordingMenu* menu = nullptr;
    std::vector<KeyCall> keys;
    std::vector<int32_t> dialModes;
    bool acceptKeys = true;
    int moves = 0;
    int presses = 0;
    std::function<void()> afterPress; // runs once each press is handled
};

OGuiEditor* makeRecordingEditor(OEditorWrapper* link)
{
    return new RecordingEditor(link);
}

OPoint centre(const ORect& r)
{
    return { (r.left + r.right) / 2, (r.top + r.bottom) / 2 };
}

class EditorViewTest : public testing::Test {
protected:
    void SetUp() override { open(); }
    void open(ControllerViewMaker maker = nullptr, bool linked = false,
        OGuiEditor* (*makeEditor)(OEditorWrapper*) = &makeRecordingEditor)
    {
        ASSERT_TRUE(xvfb_.ok()) << xvfb_.error();
        display_.set("DISPLAY", xvfb_.display());
        qb::draw::setModuleResources(&harnessResources());
        installEditorViews();
        if (maker != nullptr)
            setControllerViewMaker(maker);
        toyConfig() = ToyConfig {};
        toyConfig().linked = linked;
        toyConfig().makeEditor = makeEditor;
        host_->setRunLoop(loop_.get());
        pair_ = std::make_unique<PluginPair<OVst3EffectWrapper, OVst3ControllerWrapper>>(
            static_cast<IHostApplication*>(host_.get()));
        ASSERT_EQ(pair_->componentInit, kResultOk);
        pair_->controller->setComponentHandler(handler_.get());
        std::string error;
        session_ = EditorSession::open(pair_->controller, *loop_, error);
        ASSERT_TRUE(session_) << error;
        view_ = static_cast<OVst3EditorViewWrapper*>(session_->view());
        ASSERT_NE(view_->getEditor(), nullptr);
        ASSERT_TRUE(view_->getEditor()->isOpen());
        // Null for the other editors.
        editor_ = dynamic_cast<RecordingEditor*>(view_->getEditor());
        // The window shows the editor: the server has it mapped and takes input for it.
        ASSERT_TRUE(session_->pumpUntil([&] { return shown(); }));
    }
    bool shown() const
    {
        const qb::draw::Image shot = session_->screenshot();
        return !shot.isNull() && (shot.pixel(5, 5) & 0xFFFFFFu) != 0;
    }
    void TearDown() override
    {
        session_.reset();
        pair_.reset();
        host_->setRunLoop(nullptr);
        installEditorViews();
        qb::draw::setModuleResources(nullptr);
    }
    // Pumps until the editor timer has ticked count more times.
    bool pumpTicks(uint32 count)
    {
        const uint32 until = view_->editorTicks() + count;
        return session_->pumpUntil([&] { return view_->editorTicks() >= until; });
    }

    XvfbServer xvfb_;
    ScopedEnv display_;
    qb::testhost::SteadyClock clock_;
    IPtr<RunLoop> loop_ = qb::testhost::make<RunLoop>(clock_);
    IPtr<HostApplication> host_ = qb::testhost::make<HostApplication>();
    IPtr<ComponentHandler> handler_ = qb::testhost::make<ComponentHandler>();
    std::unique_ptr<PluginPair<OVst3EffectWrapper, OVst3ControllerWrapper>> pair_;
    std::unique_ptr<EditorSession> session_;
    OVst3EditorViewWrapper* view_ = nullptr;
    RecordingEditor* editor_ = nullptr;
};

TEST_F(EditorViewTest, TheFrameMatchesTheEditorAndFollowsItsResizes)
{
    const ViewRect size = session_->size();
    EXPECT_EQ(size.getWidth(), HarnessEditor::kWidth);
    EXPECT_EQ(size.getHeight(), HarnessEditor::kHeight);
    OWQZFrame* frame = view_->getWQZFrame();
    ASSERT_NE(frame, nullptr);
    EXPECT_EQ(frame->bounds(), CRect(0, 0, HarnessEditor::kWidth, HarnessEditor::kHeight));
    EXPECT_EQ(frame->childCount(), 1);
    ASSERT_NE(frame->control, nullptr);
    EXPECT_EQ(frame->control->bounds(), frame->bounds());
    ASSERT_NE(frame->getPlatformWindow(), nullptr);
    EXPECT_TRUE(frame->getPlatformWindow()->exists());

    editor_->setSize(400, 300);
    ASSERT_FALSE(session_->plugFrame().resizes().empty());
    EXPECT_EQ(session_->plugFrame().resizes().back(), (ViewRect { 0, 0, 400, 300 }));
    EXPECT_EQ(frame->bounds(), CRect(0, 0, 400, 300));
    EXPECT_EQ(frame->control->bounds(), CRect(0, 0, 400, 300));
    EXPECT_EQ(frame->getPlatformWindow()->image().width(), 400);
    EXPECT_EQ(session_->size(), (ViewRect { 0, 0, 400, 300 }));
}

TEST_F(EditorViewTest, TheComponentKnowsTheEditorWhileTheViewHoldsIt)
{
    EXPECT_EQ(pair_->component->getEditor(), static_cast<OGuiEditor*>(editor_));
    pair_->controller->setActiveState(false);
    EXPECT_FALSE(view_->isActive());
    session_.reset();
    EXPECT_EQ(pair_->component->getEditor(), nullptr);
}

struct HeldKeyCase {
    const char* name;
    char16 character;
    int16 virtualKey;
    char expectedCharacter;
    int32_t expectedKey;
};

class HeldKeyTest : public EditorViewTest, public testing::WithParamInterface<HeldKeyCase> { };

TEST_P(HeldKeyTest, APressRepeatsUntilReleasedAndTheReleaseEndsGestures)
{
    const HeldKeyCase& c = GetParam();
    view_->editParameter(kHarnessGain, 0.5f);
    ASSERT_EQ(pair_->controller->editorEdits().size(), 1u);
    EXPECT_EQ(view_->onKeyDown(c.character, c.virtualKey, 0), kResultOk);
    EXPECT_EQ(view_->onKeyDown(c.character, c.virtualKey, 0), kResultOk);
    EXPECT_EQ(view_->onKeyDown(c.character, c.virtualKey, 0), kResultOk);
    EXPECT_EQ(pair_->controller->editorEdits().size(), 1u);
    EXPECT_EQ(view_->onKeyUp(c.character, c.virtualKey, 0), kResultOk);
    EXPECT_TRUE(pair_->controller->editorEdits().empty());
    const KeyCall down { "down", c.expectedCharacter, c.expectedKey };
    const KeyCall repeat { "repeat", c.expectedCharacter, c.expectedKey };
    const KeyCall up { "up", c.expectedCharacter, c.expectedKey };
    EXPECT_EQ(editor_->keys, (std::vector<KeyCall> { down, repeat, repeat, up }));
    // Released: the next press is a new one.
    editor_->keys.clear();
    view_->onKeyDown(c.character, c.virtualKey, 0);
    EXPECT_EQ(editor_->keys, (std::vector<KeyCall> { down }));
}

INSTANTIATE_TEST_SUITE_P(Keys, HeldKeyTest,
    testing::Values(HeldKeyCase { "NumPad5", 0, 29, '5', 24 },
        HeldKeyCase { "ReturnCharacter", 13, 0, 13, 12 }, HeldKeyCase { "Letter", 'a', 0, 'a', 0 },
        HeldKeyCase { "Up", 0, 12, 0, 16 }),
    [](const testing::TestParamInfo<HeldKeyCase>& info) { return std::string(info.param.name); });

TEST_F(EditorViewTest, AKeyTheEditorRefusesEndsGesturesAndIsNotHandled)
{
    editor_->acceptKeys = false;
    view_->editParameter(kHarnessGain, 0.5f);
    EXPECT_EQ(view_->onKeyDown('x', 0, 0), kResultFalse);
    EXPECT_TRUE(pair_->controller->editorEdits().empty());
    // Not taken, so not held: the next press is a press again.
    view_->onKeyDown('x', 0, 0);
    ASSERT_EQ(editor_->keys.size(), 2u);
    EXPECT_EQ(editor_->keys[1].kind, "down");
}

TEST_F(EditorViewTest, AMouseDownNoPaneTakesAnswersThreeAndEndsGestures)
{
    view_->editParameter(kHarnessGain, 0.5f);
    ASSERT_EQ(pair_->controller->editorEdits().size(), 1u);
    CPoint nowhere { HarnessEditor::kWidth - 3, HarnessEditor::kHeight - 3 };
    EXPECT_EQ(view_->getControl()->handleMouseDown(nowhere, kLButton), kMouseDownHandledNoTracking);
    EXPECT_TRUE(pair_->controller->editorEdits().empty());
}

// Each press hands the host's knob mode to the editor's dials; modes it does not know are 0.
TEST_F(EditorViewTest, APressHandsTheHostsKnobModeToTheDials)
{
    const OPoint knob = centre(HarnessEditor::kKnobRects[0]);
    CPoint at { knob.x, knob.y };
    std::vector<int32_t> expected;
    for (const auto& [hostMode, dialMode] : { std::pair { 2, 2 }, { 1, 1 }, { 0, 0 }, { 5, 0 }, { -1, 0 } }) {
        ASSERT_EQ(pair_->controller->setKnobMode(hostMode), kResultOk);
        view_->getControl()->handleMouseDown(at, kLButton);
        view_->getControl()->handleMouseUp(at, kLButton);
        expected.push_back(dialMode);
    }
    EXPECT_EQ(editor_->dialModes, expected);
    pair_->controller->setKnobMode(0);
}

TEST_F(EditorViewTest, AHeldPaneGetsOneMovePerEditorTick)
{
    const OPoint knob = centre(HarnessEditor::kKnobRects[0]);
    CPoint at { knob.x, knob.y };
    ASSERT_EQ(view_->getControl()->handleMouseDown(at, kLButton), kMouseEventHandled);
    ASSERT_NE(editor_->getCapturePane(), nullptr);
    const int movesBefore = editor_->moves;
    const uint32 ticksBefore = view_->editorTicks();
    ASSERT_TRUE(pumpTicks(10));
    EXPECT_EQ(uint32(editor_->moves - movesBefore), view_->editorTicks() - ticksBefore);
    view_->getControl()->handleMouseUp(at, kLButton);
    EXPECT_EQ(editor_->getCapturePane(), nullptr);
    const int movesReleased = editor_->moves;
    ASSERT_TRUE(pumpTicks(3));
    EXPECT_EQ(editor_->moves, movesReleased);
    EXPECT_TRUE(pair_->controller->editorEdits().empty());
}

TEST_F(EditorViewTest, ADragOnAKnobIsOneCompleteEditAtTheHost)
{
    const OPoint knob = centre(HarnessEditor::kKnobRects[0]);
    session_->drag(knob.x, knob.y, knob.x, knob.y - 30);
    ASSERT_TRUE(session_->pumpUntil([&] {
        const auto events = handler_->events();
        return !events.empty() && events.back().call == qb::testhost::HandlerCall::EndEdit
            && handler_->openEdits() == 0;
    })) << handler_->describe();
    const auto events = handler_->events();
    EXPECT_EQ(events.front().call, qb::testhost::HandlerCall::BeginEdit);
    EXPECT_EQ(events.front().id, kToyGain);
    int performs = 0;
    for (const qb::testhost::HandlerEvent& e : events)
        performs += e.call == qb::testhost::HandlerCall::PerformEdit ? 1 : 0;
    EXPECT_GE(performs, 1);
    EXPECT_TRUE(pair_->controller->editorEdits().empty());
}

TEST_F(EditorViewTest, RemovedAndAttachedAgainTheViewOpensAFreshFrame)
{
    ASSERT_EQ(session_->remove(), kResultOk);
    EXPECT_EQ(view_->getWQZFrame(), nullptr);
    EXPECT_FALSE(editor_->isOpen());
    EXPECT_EQ(pair_->controller->editorViewCount(), 0);
    ASSERT_EQ(session_->attach(), kResultOk);
    ASSERT_NE(view_->getWQZFrame(), nullptr);
    EXPECT_TRUE(editor_->isOpen());
    EXPECT_EQ(pair_->controller->editorViewCount(), 1);
    EXPECT_TRUE(session_->pumpUntil([&] { return shown(); }));
}

// A timer of the host's own on its loop: its ticks show the loop ran on.
class LoopProbe : public qb::testhost::HostObject<ITimerHandler> {
public:
    void onTimer() override { ++ticks; }
    int ticks = 0;
};

// The orders in which a host may take the effect apart around its editor view.
enum class Teardown {
    kRemovedFirst, // removed, then disconnected and terminated; released last
    kTerminatedWhileAttached, // disconnected and terminated with the view attached
    kComponentTerminatedAlone, // the component terminated while connected and attached
    kHalvesReleasedFirst, // both halves terminated and released; the view removed after
};

struct TeardownCase {
    const char* name;
    Teardown order;
};

class LifecycleTest : public EditorViewTest {
protected:
    void terminateBoth()
    {
        pair_->disconnect();
        pair_->component->terminate();
        pair_->controller->terminate();
    }
    // Pumps until the host's own timer has ticked a few times, as long as the view's timer
    // would take to tick.
    void pumpHostTicks()
    {
        auto probe = qb::testhost::make<LoopProbe>();
        ASSERT_EQ(loop_->registerTimer(probe.get(), OVst3EditorViewWrapper::kTimerPeriodMs), kResultOk);
        EXPECT_TRUE(session_->pumpUntil([&] { return probe->ticks >= 4; }));
        loop_->unregisterTimer(probe.get());
    }
};

class TeardownTest : public LifecycleTest, public testing::WithParamInterface<TeardownCase> { };

TEST_P(TeardownTest, TheEditorLetsGoBeforeItsEffectGoes)
{
    auto* controller = static_cast<OVst3ControllerWrapper*>(view_->getController());
    // A drag in progress and an edit open at the host when the effect goes.
    const OPoint knob = centre(HarnessEditor::kKnobRects[0]);
    session_->window().movePointer(knob.x, knob.y);
    session_->window().pressButton(1);
    ASSERT_TRUE(session_->pumpUntil([&] { return editor_->getCapturePane() != nullptr; }));
    switch (GetParam().order) {
    case Teardown::kRemovedFirst:
        ASSERT_EQ(session_->remove(), kResultOk);
        terminateBoth();
        break;
    case Teardown::kTerminatedWhileAttached:
        terminateBoth();
        break;
    case Teardown::kComponentTerminatedAlone:
        pair_->component->terminate();
        break;
    case Teardown::kHalvesReleasedFirst:
        pair_.reset();
        break;
    }
    // Closed while its effect was still there, and nothing of it runs on.
    EXPECT_FALSE(editor_->isOpen());
    EXPECT_EQ(editor_->getValueSource(), nullptr);
    EXPECT_EQ(editor_->getCapturePane(), nullptr);
    EXPECT_FALSE(view_->getTimer()->isRunning());
    EXPECT_EQ(view_->getWQZFrame(), nullptr);
    EXPECT_EQ(controller->editorViewCount(), 0);
    EXPECT_EQ(controller->getEffect(), nullptr);
    EXPECT_TRUE(controller->editorEdits().empty());
    if (pair_) {
        EXPECT_EQ(pair_->component->getEditor(), nullptr);
    }
    const uint32 ticks = view_->editorTicks();
    session_->window().releaseButton(1);
    pumpHostTicks();
    EXPECT_EQ(view_->editorTicks(), ticks);
    // Input and host calls that still reach the view find nothing to do.
    EXPECT_EQ(view_->onKeyDown('a', 0, 0), kResultFalse);
    EXPECT_EQ(view_->onWheel(1.0f), kResultFalse);
    EXPECT_EQ(view_->onFocus(true), kResultFalse);
    ParamID id = 0;
    EXPECT_EQ(view_->findParameter(knob.x, knob.y, id), kResultFalse);
    session_.reset(); // removed (when still attached) and released: the view and its editor go
    // The view held the last reference of a controller the host released first.
    if (pair_) {
        EXPECT_EQ(controller->editorViewCount(), 0);
    }
}

INSTANTIATE_TEST_SUITE_P(Orders, TeardownTest,
    testing::Values(TeardownCase { "RemovedThenTerminatedThenReleased", Teardown::kRemovedFirst },
        TeardownCase { "TerminatedWhileAttachedThenRemovedAndReleased", Teardown::kTerminatedWhileAttached },
        TeardownCase { "ComponentTerminatedAloneWhileAttached", Teardown::kComponentTerminatedAlone },
        TeardownCase { "BothHalvesReleasedBeforeTheView", Teardown::kHalvesReleasedFirst }),
    [](const testing::TestParamInfo<TeardownCase>& info) { return std::string(info.param.name); });

struct ReturnCase {
    const char* name;
    bool removedFirst; // else the host keeps the view attached while the effect goes
};

class EffectReturnsTest : public LifecycleTest, public testing::WithParamInterface<ReturnCase> { };

// The device came back: the host initializes and connects the same halves again and attaches
// the view once more.
TEST_P(EffectReturnsTest, AttachedAgainTheEditorWorksOnTheNewEffect)
{
    const ReturnCase& c = GetParam();
    if (c.removedFirst) {
        ASSERT_EQ(session_->remove(), kResultOk);
    }
    terminateBoth();
    EXPECT_FALSE(editor_->isOpen());
    if (!c.removedFirst) {
        ASSERT_EQ(session_->remove(), kResultOk);
    }
    // Without an effect there is nothing to open.
    EXPECT_EQ(session_->attach(), kResultFalse);
    ASSERT_EQ(pair_->component->initialize(static_cast<IHostApplication*>(host_.get())), kResultOk);
    ASSERT_EQ(pair_->controller->initialize(static_cast<IHostApplication*>(host_.get())), kResultOk);
    pair_->connect();
    pair_->controller->setComponentHandler(handler_.get());
    ASSERT_EQ(session_->attach(), kResultOk);
    ASSERT_TRUE(editor_->isOpen());
    OParameterStorageBase* storage = pair_->controller->getStorage();
    ASSERT_NE(storage, nullptr);
    EXPECT_EQ(editor_->getValueSource(), storage);
    EXPECT_EQ(pair_->component->getEditor(), static_cast<OGuiEditor*>(editor_));
    EXPECT_TRUE(view_->getTimer()->isRunning());
    EXPECT_EQ(pair_->controller->editorViewCount(), 1);
    // An edit in the editor reaches the new effect and the host.
    editor_->onControlChanged(kHarnessGain, 0.25f);
    EXPECT_EQ(storage->getNormalized(kToyGain), 0.25f);
    bool performed = false;
    for (const qb::testhost::HandlerEvent& e : handler_->events())
        performed |= e.call == qb::testhost::HandlerCall::PerformEdit && e.id == kToyGain && e.value == 0.25;
    EXPECT_TRUE(performed) << handler_->describe();
    EXPECT_TRUE(pumpTicks(2));
}

INSTANTIATE_TEST_SUITE_P(Orders, EffectReturnsTest,
    testing::Values(
        ReturnCase { "RemovedBeforeTerminate", true }, ReturnCase { "TerminatedWhileAttached", false }),
    [](const testing::TestParamInfo<ReturnCase>& info) { return std::string(info.param.name); });

TEST_F(EditorViewTest, TheParameterFinderAnswersThePaneTag)
{
    const OPoint knob = centre(HarnessEditor::kKnobRects[1]);
    ParamID id = 99;
    EXPECT_EQ(view_->findParameter(knob.x, knob.y, id), kResultOk);
    EXPECT_EQ(id, ParamID(kHarnessMix));
    const OPoint unmapped = centre(HarnessEditor::kKnobRects[2]);
    EXPECT_EQ(view_->findParameter(unmapped.x, unmapped.y, id), kResultOk);
    EXPECT_EQ(id, ParamID(RecordingEditor::kUnmappedIndex));
    // The background picture has no tag.
    EXPECT_EQ(view_->findParameter(5, 5, id), kResultFalse);
    IParameterFinder* finder = nullptr;
    ASSERT_EQ(session_->view()->queryInterface(IParameterFinder::iid, reinterpret_cast<void**>(&finder)),
        kResultOk);
    finder->release();
}

TEST_F(EditorViewTest, ARightClickAsksTheHostForItsMenuAtThePointer)
{
    const OPoint knob = centre(HarnessEditor::kKnobRects[1]);
    session_->window().movePointer(knob.x, knob.y);
    session_->window().pressButton(3);
    session_->window().releaseButton(3);
    ASSERT_TRUE(session_->pumpUntil([&] { return !handler_->contextMenus().empty(); }));
    const qb::testhost::ContextMenuRequest menu = handler_->contextMenus().front();
    EXPECT_EQ(menu.view, session_->view());
    EXPECT_TRUE(menu.hasParameter);
    EXPECT_EQ(menu.parameter, ParamID(kHarnessMix));
    EXPECT_EQ(menu.x, knob.x);
    EXPECT_EQ(menu.y, knob.y);
}

TEST_F(EditorViewTest, AnEventWarpsAndHidesTheServersPointer)
{
    FrameEventImp imp(view_->getWQZFrame());
    OEvent event(&imp);
    event.setMousePosition({ 100, 50 });
    ASSERT_TRUE(session_->pumpUntil([&] {
        OPoint p;
        return event.getMousePosition(p) == OPoint { 100, 50 };
    }));
    EXPECT_TRUE(event.isMouseInside());
    event.hideCursor();
    EXPECT_TRUE(view_->getWQZFrame()->getPlatformWindow()->isPointerHidden());
    event.showCursor();
    EXPECT_FALSE(view_->getWQZFrame()->getPlatformWindow()->isPointerHidden());
}

// A second client of the server that types and clicks through its test extension, as a
// user would, and looks at the windows and the focus.
class ServerUser {
public:
    explicit ServerUser(const std::string& display)
        : c_(xcb_connect(display.c_str(), nullptr))
    {
    }
    ~ServerUser() { xcb_disconnect(c_); }
    ServerUser(const ServerUser&) = delete;
    ServerUser& operator=(const ServerUser&) = delete;

    void key(uint32_t symbol)
    {
        const xcb_keycode_t code = keycodeOf(symbol);
        xcb_test_fake_input(c_, XCB_KEY_PRESS, code, XCB_CURRENT_TIME, XCB_NONE, 0, 0, 0);
        xcb_test_fake_input(c_, XCB_KEY_RELEASE, code, XCB_CURRENT_TIME, XCB_NONE, 0, 0, 0);
        roundTrip();
    }
    void type(const std::string& text)
    {
        for (char ch : text)
            key(uint32_t(static_cast<unsigned char>(ch)));
    }
    void clickAt(int x, int y)
    {
        xcb_window_t root = screen()->root;
        xcb_test_fake_input(c_, XCB_MOTION_NOTIFY, 0, XCB_CURRENT_TIME, root, int16_t(x), int16_t(y), 0);
        xcb_test_fake_input(c_, XCB_BUTTON_PRESS, 1, XCB_CURRENT_TIME, XCB_NONE, 0, 0, 0);
        xcb_test_fake_input(c_, XCB_BUTTON_RELEASE, 1, XCB_CURRENT_TIME, XCB_NONE, 0, 0, 0);
        roundTrip();
    }
    void giveFocusTo(xcb_window_t window)
    {
        xcb_set_input_focus(c_, XCB_INPUT_FOCUS_POINTER_ROOT, window, XCB_CURRENT_TIME);
        roundTrip();
    }
    // The window that has the keyboard focus, and its parent.
    std::pair<xcb_window_t, xcb_window_t> focus()
    {
        xcb_get_input_focus_reply_t* f = xcb_get_input_focus_reply(c_, xcb_get_input_focus(c_), nullptr);
        const xcb_window_t w = f != nullptr ? f->focus : 0;
        std::free(f);
        xcb_query_tree_reply_t* tree = xcb_query_tree_reply(c_, xcb_query_tree(c_, w), nullptr);
        const xcb_window_t parent = tree != nullptr ? tree->parent : 0;
        std::free(tree);
        return { w, parent };
    }
    // The mapped override-redirect windows on the root with this name: their screen
    // rectangles.
    std::vector<CRect> shownWindows(const std::string& wanted)
    {
        std::vector<CRect> found;
        xcb_query_tree_reply_t* tree = xcb_query_tree_reply(c_, xcb_query_tree(c_, screen()->root), nullptr);
        for (int i = 0; tree != nullptr && i < xcb_query_tree_children_length(tree); ++i) {
            const xcb_window_t w = xcb_query_tree_children(tree)[i];
            xcb_get_window_attributes_reply_t* a
                = xcb_get_window_attributes_reply(c_, xcb_get_window_attributes(c_, w), nullptr);
            xcb_get_property_reply_t* name = xcb_get_property_reply(
                c_, xcb_get_property(c_, 0, w, XCB_ATOM_WM_NAME, XCB_ATOM_STRING, 0, 32), nullptr);
            const std::string text = name != nullptr
                ? std::string(static_cast<const char*>(xcb_get_property_value(name)),
                    size_t(xcb_get_property_value_length(name)))
                : std::string();
            if (a != nullptr && a->override_redirect && a->map_state == XCB_MAP_STATE_VIEWABLE
                && text == wanted) {
                xcb_get_geometry_reply_t* g = xcb_get_geometry_reply(c_, xcb_get_geometry(c_, w), nullptr);
                if (g != nullptr)
                    found.emplace_back(g->x, g->y, g->x + g->width, g->y + g->height);
                std::free(g);
            }
            std::free(a);
            std::free(name);
        }
        std::free(tree);
        return found;
    }
    // Waits (generously) for that window.
    CRect waitForWindow(const std::string& wanted)
    {
        std::vector<CRect> shown;
        qb::test::waitUntil([&] { return !(shown = shownWindows(wanted)).empty(); }, 20000);
        return shown.empty() ? CRect() : shown.front();
    }

private:
    xcb_screen_t* screen() const { return xcb_setup_roots_iterator(xcb_get_setup(c_)).data; }
    void roundTrip() { std::free(xcb_get_input_focus_reply(c_, xcb_get_input_focus(c_), nullptr)); }
    xcb_keycode_t keycodeOf(uint32_t symbol)
    {
        const xcb_setup_t* setup = xcb_get_setup(c_);
        const uint8_t count = uint8_t(setup->max_keycode - setup->min_keycode + 1);
        xcb_get_keyboard_mapping_reply_t* map = xcb_get_keyboard_mapping_reply(
            c_, xcb_get_keyboard_mapping(c_, setup->min_keycode, count), nullptr);
        xcb_keycode_t code = 0;
        if (map != nullptr) {
            const xcb_keysym_t* syms = xcb_get_keyboard_mapping_keysyms(map);
            const int per = map->keysyms_per_keycode;
            // The unshifted symbol of a key: the test types no shifted characters.
            for (int k = 0; k < count && code == 0; ++k)
                if (syms[k * per] == symbol)
                    code = xcb_keycode_t(setup->min_keycode + k);
        }
        std::free(map);
        return code;
    }
    xcb_connection_t* c_;
};

TEST_F(EditorViewTest, ATooltipWindowAppearsOverAPaneWithText)
{
    ServerUser user(xvfb_.display());
    const OPoint knob = centre(HarnessEditor::kKnobRects[0]);
    session_->window().movePointer(knob.x, knob.y);
    ASSERT_TRUE(session_->pumpUntil([&] { return user.shownWindows("tooltip").size() == 1; }));
    // Over a pane without text the tip goes and none comes.
    const OPoint other = centre(HarnessEditor::kKnobRects[1]);
    session_->window().movePointer(other.x, other.y);
    ASSERT_TRUE(session_->pumpUntil([&] { return user.shownWindows("tooltip").empty(); }));
}

constexpr uint32_t kReturnSymbol = 0xff0d;
constexpr uint32_t kEscapeSymbol = 0xff1b;
constexpr uint32_t kDownSymbol = 0xff54;

struct FieldCase {
    const char* name;
    const char* typed;
    uint32_t endKey;
    bool changes;
    float value; // when it changes
};

class TextFieldTest : public EditorViewTest, public testing::WithParamInterface<FieldCase> {
protected:
    // Double-clicks the text edit and waits until its field holds the keyboard.
    void openField(ServerUser& user)
    {
        // The values the editor opened with end any edit at its first tick: past that first.
        ASSERT_TRUE(pumpTicks(1));
        const OPoint at = centre(RecordingEditor::kEditRect);
        session_->click(at.x, at.y);
        session_->click(at.x, at.y);
        ODrawTextEdit* edit = editor_->edit;
        const xcb_window_t frameWindow
            = xcb_window_t(reinterpret_cast<uintptr_t>(view_->getWQZFrame()->getPlatformWindow()->handle()));
        ASSERT_TRUE(session_->pumpUntil([&] {
            return edit->isFieldOpen() && user.focus().second == frameWindow;
        })) << "open "
            << edit->isFieldOpen() << " focus " << user.focus().first << " in " << user.focus().second
            << " frame " << frameWindow << " host " << session_->window().id();
    }
};

TEST_P(TextFieldTest, TypedTextEndsTheEditByItsKey)
{
    const FieldCase& c = GetParam();
    ServerUser user(xvfb_.display());
    ODrawTextEdit* edit = editor_->edit;
    const float before = edit->getValue();
    openField(user);
    if (HasFatalFailure())
        return;
    user.type(c.typed);
    user.key(c.endKey);
    ASSERT_TRUE(session_->pumpUntil([&] { return !edit->isFieldOpen(); }));
    if (c.changes) {
        ASSERT_TRUE(session_->pumpUntil([&] { return edit->getValue() == c.value; })) << edit->getValue();
        bool performed = false;
        for (const qb::testhost::HandlerEvent& e : handler_->events())
            performed
                |= e.call == qb::testhost::HandlerCall::PerformEdit && e.id == kToyGain && e.value == c.value;
        EXPECT_TRUE(performed) << handler_->describe();
    } else {
        EXPECT_EQ(edit->getValue(), before);
    }
    // The keyboard went back to the host's window.
    EXPECT_EQ(user.focus().first, session_->window().id());
}

INSTANTIATE_TEST_SUITE_P(Keys, TextFieldTest,
    testing::Values(FieldCase { "ReturnCommits", "1.5k", kReturnSymbol, true, 0.75f },
        FieldCase { "EscapeCancels", "1.5k", kEscapeSymbol, false, 0.0f },
        FieldCase { "AnInvalidTextChangesNothing", "1.5x", kReturnSymbol, false, 0.0f }),
    [](const testing::TestParamInfo<FieldCase>& info) { return std::string(info.param.name); });

// Return and Escape close the field on their press, so their releases go to the host's window,
// and this host keeps them: the field hands the releases over as it closes, so every value
// typed is taken, Escape cancels the next, and the editor is left with no key held.
TEST_F(TextFieldTest, EveryValueTypedInARowEndsByItsKeyWhenTheHostKeepsItsKeys)
{
    session_->setForwardsKeys(false);
    ServerUser user(xvfb_.display());
    ODrawTextEdit* edit = editor_->edit;
    const struct {
        const char* typed;
        uint32_t endKey;
        float value;
    } steps[] = { { "1.5k", kReturnSymbol, 0.75f }, { "500", kReturnSymbol, 0.25f },
        { "1k", kEscapeSymbol, 0.25f }, { "2k", kReturnSymbol, 1.0f } };
    for (const auto& step : steps) {
        SCOPED_TRACE(step.typed);
        openField(user);
        if (HasFatalFailure())
            return;
        user.type(step.typed);
        user.key(step.endKey);
        ASSERT_TRUE(session_->pumpUntil([&] { return !edit->isFieldOpen(); }));
        EXPECT_TRUE(view_->getControl()->pressedKeys().empty());
        ASSERT_TRUE(session_->pumpUntil([&] { return edit->getValue() == step.value; })) << edit->getValue();
    }
}

// Another window taking the keyboard cancels the edit.
TEST_F(TextFieldTest, LosingTheKeyboardCancels)
{
    ServerUser user(xvfb_.display());
    ODrawTextEdit* edit = editor_->edit;
    const float before = edit->getValue();
    openField(user);
    if (HasFatalFailure())
        return;
    user.type("1.5k");
    user.giveFocusTo(session_->window().id());
    ASSERT_TRUE(session_->pumpUntil([&] { return !edit->isFieldOpen(); }));
    EXPECT_EQ(edit->getValue(), before);
}

// A field whose editor closes hears no end of its edit: the keyboard goes back all the same.
TEST_F(TextFieldTest, AnOpenFieldGivesTheKeyboardBackWhenTheEditorCloses)
{
    ServerUser user(xvfb_.display());
    openField(user);
    if (HasFatalFailure())
        return;
    ASSERT_EQ(session_->remove(), kResultOk);
    EXPECT_EQ(user.focus().first, session_->window().id());
}

struct PopupCase {
    const char* name;
    // Item to click (-1: none), then keys.
    int32_t clicked;
    std::vector<uint32_t> keys;
    bool accepted;
    float value; // when accepted
};

class PopupTest : public EditorViewTest, public testing::WithParamInterface<PopupCase> { };

TEST_P(PopupTest, TheChosenItemIsWritten)
{
    const PopupCase& c = GetParam();
    RecordingMenu* menu = editor_->menu;
    ASSERT_EQ(menu->getItemCount(), 3);
    const float before = menu->getValue();
    ServerUser user(xvfb_.display());
    // The popup runs inside the press; a user in another thread answers it.
    std::thread answer([&] {
        const CRect r = user.waitForWindow("popup menu");
        if (r.isEmpty())
            return;
        if (c.clicked >= 0)
            user.clickAt(r.left + r.width() / 2, r.top + 1 + c.clicked * 18 + 9);
        for (uint32_t k : c.keys)
            user.key(k);
    });
    const OPoint at = centre(RecordingEditor::kMenuRect);
    session_->click(at.x, at.y);
    const bool ended = session_->pumpUntil([&] { return !menu->ends.empty(); }, 30000);
    answer.join();
    ASSERT_TRUE(ended);
    EXPECT_EQ(menu->ends, std::vector<bool> { c.accepted });
    if (c.accepted) {
        ASSERT_TRUE(session_->pumpUntil([&] { return menu->getValue() == c.value; })) << menu->getValue();
        EXPECT_EQ(menu->getSelectedIndex(), int32_t(c.value * 2.0f + 0.5f));
    } else {
        EXPECT_EQ(menu->getValue(), before);
    }
    // The window goes by our client; the user's client sees it go a moment later.
    EXPECT_TRUE(session_->pumpUntil([&] { return user.shownWindows("popup menu").empty(); }));
}

INSTANTIATE_TEST_SUITE_P(Choices, PopupTest,
    testing::Values(PopupCase { "ClickOnTheThirdItem", 2, {}, true, 1.0f },
        PopupCase { "DownDownReturn", -1, { kDownSymbol, kDownSymbol, kReturnSymbol }, true, 0.5f },
        PopupCase { "EscapeDismisses", -1, { kEscapeSymbol }, false, 0.0f }),
    [](const testing::TestParamInfo<PopupCase>& info) { return std::string(info.param.name); });

// xdotool, another client of the server, drives the editor as a person would: it moves the
// pointer, presses and types through the server and waits for the editor's windows by their
// names, while the test pumps the editor's loop until the host has recorded the effect.
// In xdotool scripts: the host window's id.
constexpr const char* kHostWindow = Xdotool::kHost;

std::string number(int32_t v)
{
    return std::to_string(v);
}

using Script = Xdotool::Script;

struct GestureCase {
    const char* name;
    // xdotool runs one after the other; kHostWindow stands for the host window. (Keys typed
    // by a run that found a window would go to that window as sent events, not as a person's.)
    std::vector<Script> runs;
    ParamID param;
    float value; // the value the gesture writes
};

class XdotoolTest : public EditorViewTest {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(Xdotool::installed()) << Xdotool::missing();
        open();
    }
    // Runs each script in turn, pumping the editor's loop until it has ended well, then
    // pumps until `until` holds.
    bool drive(const std::vector<Script>& runs, const std::function<bool()>& until)
    {
        const PumpUntil pump
            = [this](const std::function<bool()>& test, int ms) { return session_->pumpUntil(test, ms); };
        for (const Script& script : runs)
            if (!run(script, pump))
                return false;
        return session_->pumpUntil(until, 30000);
    }
    // Runs the script to its end while the editor reads nothing: all its events are at the
    // server before the editor handles the first, as on a machine too busy to keep up.
    bool runAhead(const Script& script)
    {
        return run(script, [](const std::function<bool()>& test, int ms) { return waitUntil(test, ms); });
    }
    bool run(const Script& script, const PumpUntil& pump)
    {
        Xdotool xdo(xvfb_.displayVariable(), pump, 30000);
        xdo.setHostWindow(session_->window().id());
        const testing::AssertionResult ran = xdo.run(script);
        if (!ran)
            ADD_FAILURE() << ran.message();
        return bool(ran);
    }
    // The value of the last perform on param (NaN: none).
    float lastPerform(ParamID param) const
    {
        float value = std::numeric_limits<float>::quiet_NaN();
        for (const qb::testhost::HandlerEvent& e : handler_->events())
            if (e.call == qb::testhost::HandlerCall::PerformEdit && e.id == param)
                value = float(e.value);
        return value;
    }
};

class GestureTest : public XdotoolTest, public testing::WithParamInterface<GestureCase> { };

TEST_P(GestureTest, TheGestureWritesItsValueAtTheHost)
{
    const GestureCase& c = GetParam();
    // The values the editor opened with end any edit at its first tick: past that first.
    ASSERT_TRUE(pumpTicks(1));
    ASSERT_NE(pair_->controller->getParamNormalized(c.param), c.value);
    const bool written = drive(c.runs,
        [&] { return std::abs(lastPerform(c.param) - c.value) < 1e-5f && handler_->openEdits() == 0; });
    ASSERT_TRUE(written) << handler_->describe();
    const auto events = handler_->events();
    EXPECT_EQ(events.front().call, qb::testhost::HandlerCall::BeginEdit);
    EXPECT_EQ(events.back().call, qb::testhost::HandlerCall::EndEdit);
    EXPECT_NEAR(pair_->controller->getParamNormalized(c.param), c.value, 1e-5);
}

const OPoint kDial = centre(HarnessEditor::kKnobRects[0]);
const OPoint kField = centre(RecordingEditor::kEditRect);
const OPoint kMenu = centre(RecordingEditor::kMenuRect);

INSTANTIATE_TEST_SUITE_P(Xdotool, GestureTest,
    testing::Values(
        // Up by 30 pixels in three moves with the button held: a tenth per 10 pixels from 0.5.
        GestureCase { "DialDrag",
            { { "mousemove", "--sync", "--window", kHostWindow, number(kDial.x), number(kDial.y), "mousedown",
                "1", "mousemove", "--sync", "--window", kHostWindow, number(kDial.x), number(kDial.y - 10),
                "mousemove", "--sync", "--window", kHostWindow, number(kDial.x), number(kDial.y - 20),
                "mousemove", "--sync", "--window", kHostWindow, number(kDial.x), number(kDial.y - 30),
                "mouseup", "1" } },
            kToyGain, 0.8f },
        // The field is named once it holds the keyboard; 1.5k of 0..2000.
        GestureCase { "TextFieldTakesOnePointFiveK",
            { { "mousemove", "--sync", "--window", kHostWindow, number(kField.x), number(kField.y), "click",
                  "--repeat", "2", "--delay", "0", "1", "search", "--sync", "--name", "^text field$" },
                { "type", "1.5k" }, { "key", "Return" } },
            kToyGain, 0.75f },
        // The popup is named once it holds the input; its third item of three.
        GestureCase { "PopupChoosesTheThirdItem",
            { { "mousemove", "--sync", "--window", kHostWindow, number(kMenu.x), number(kMenu.y), "click",
                "1", "search", "--sync", "--onlyvisible", "--name", "^popup menu$", "mousemove", "--sync",
                "--window", "%1", "20", number(1 + 2 * 18 + 9), "click", "1" } },
            kToyMode, 1.0f }),
    [](const testing::TestParamInfo<GestureCase>& info) { return std::string(info.param.name); });

TEST_F(XdotoolTest, ATooltipWindowAppearsAfterHovering)
{
    ServerUser user(xvfb_.display());
    ASSERT_TRUE(drive({ { "mousemove", "--sync", "--window", kHostWindow, number(kDial.x), number(kDial.y),
                          "search", "--sync", "--onlyvisible", "--name", "^tooltip$" } },
        [&] { return user.shownWindows("tooltip").size() == 1; }));
    // Next to the pointer, not over it.
    const CRect tip = user.shownWindows("tooltip").front();
    EXPECT_GT(tip.left, kDial.x);
    EXPECT_GT(tip.top, kDial.y);
    EXPECT_TRUE(handler_->events().empty());
}

// Two clicks on the text edit are a double click by the times the server gave their presses,
// however late the editor handles them.
struct ClickPairCase {
    const char* name;
    Script clicks; // at the field, after the pointer went there
    bool heldUp; // the editor's clock passes the double-click time after the first press
    bool opens; // the field
};

class ClickPairTest : public XdotoolTest, public testing::WithParamInterface<ClickPairCase> { };

TEST_P(ClickPairTest, IsADoubleClickByThePressesOwnTimes)
{
    const ClickPairCase& c = GetParam();
    ASSERT_TRUE(pumpTicks(1));
    ASSERT_TRUE(
        drive({ { "mousemove", "--sync", "--window", kHostWindow, number(kField.x), number(kField.y) } },
            [] { return true; }));
    CFrame* frame = view_->getWQZFrame();
    editor_->afterPress = [&] {
        if (editor_->presses != 1 || !c.heldUp)
            return;
        // A busy machine: the second press is handled only after the editor's clock passed the
        // double-click time.
        const uint32 first = frame->getTicks();
        EXPECT_TRUE(waitUntil([&] { return frame->getTicks() - first > FrameInput::kDoubleClickMs; }, 10000));
    };
    ASSERT_TRUE(runAhead(c.clicks));
    ASSERT_TRUE(session_->pumpUntil([&] { return editor_->presses == 2; }, 30000)) << editor_->presses;
    EXPECT_EQ(editor_->edit->isFieldOpen(), c.opens);
}

INSTANTIATE_TEST_SUITE_P(Xdotool, ClickPairTest,
    testing::Values(ClickPairCase { "QuickPairWithTheEditorHeldUpBetween",
                        { "click", "--repeat", "2", "--delay", "0", "1" }, true, true },
        ClickPairCase {
            "PairASecondApartHandledTogether", { "click", "1", "sleep", "1", "click", "1" }, false, false }),
    [](const testing::TestParamInfo<ClickPairCase>& info) { return std::string(info.param.name); });

// The second press of a quick pair holds the dial while the editor handles the first click's
// release; the drag then leaves the window. Its release still comes to the editor and ends
// it: giving up the first press's grab leaves the second press's.
TEST_F(XdotoolTest, TheReleaseOfAPressBehindAClickComesOutsideTheWindow)
{
    ASSERT_TRUE(pumpTicks(1));
    ASSERT_TRUE(
        drive({ { "mousemove", "--sync", "--window", kHostWindow, number(kDial.x), number(kDial.y) } },
            [] { return true; }));
    ASSERT_TRUE(runAhead({ "click", "1", "mousedown", "1" }));
    ASSERT_TRUE(session_->pumpUntil([&] { return editor_->presses == 2; }, 30000));
    ASSERT_EQ(editor_->getCapturePane(), editor_->knobs[0]);
    const CRect& frame = view_->getWQZFrame()->bounds();
    ASSERT_TRUE(runAhead({ "mousemove", "--sync", "--window", kHostWindow, number(frame.width() + 40),
        number(frame.height() + 40), "mouseup", "1" }));
    EXPECT_TRUE(session_->pumpUntil(
        [&] {
            const std::vector<std::string>& calls = editor_->knobs[0]->calls;
            return editor_->getCapturePane() == nullptr && !calls.empty() && calls.back().starts_with("up ");
        },
        30000));
}

// The moves and the release of a drag on the text edit (which ends its drag at a move without
// the button) are at the server when the editor's tick comes: the tick still has the button
// held, and the release ends the drag after the moves.
TEST_F(XdotoolTest, ADragWhoseReleaseWaitsBehindItsMovesKeepsThem)
{
    ASSERT_TRUE(pumpTicks(1));
    const float before = pair_->controller->getParamNormalized(kToyGain);
    ASSERT_TRUE(drive({ { "mousemove", "--sync", "--window", kHostWindow, number(kField.x), number(kField.y),
                          "mousedown", "1" } },
        [&] { return editor_->getCapturePane() == editor_->edit; }));
    ASSERT_TRUE(runAhead({ "mousemove", "--sync", "--window", kHostWindow, number(kField.x),
        number(kField.y - 10), "mousemove", "--sync", "--window", kHostWindow, number(kField.x),
        number(kField.y - 20), "mousemove", "--sync", "--window", kHostWindow, number(kField.x),
        number(kField.y - 30), "mouseup", "1" }));
    // The editor's timer alone, which handles the queued events after its tick.
    const uint32 ticks = view_->editorTicks();
    ASSERT_TRUE(waitUntil(
        [&] {
            loop_->runDue();
            return view_->editorTicks() > ticks;
        },
        30000));
    EXPECT_TRUE(session_->pumpUntil(
        [&] { return lastPerform(kToyGain) > before && handler_->openEdits() == 0; }, 30000))
        << handler_->describe();
}

OGuiEditor* makeTableDemoEditor(OEditorWrapper* link)
{
    return new TableDemoEditor(link);
}

// The editor built from widget tables in the X11 window, read back from the server, against
// the pictures its offscreen render is held to: with no audio running its parameters stay at
// their defaults, which the pictures show. The pointer rests outside (the middle of the
// screen), so nothing hovers.
struct ShotCase {
    const char* name;
    bool pageB;
};

class WindowShotTest : public XdotoolTest, public testing::WithParamInterface<ShotCase> {
protected:
    void SetUp() override { open(nullptr, false, &makeTableDemoEditor); }
};

TEST_P(WindowShotTest, TheWindowMatchesTheHeadlessPicture)
{
    auto* editor = dynamic_cast<TableDemoEditor*>(view_->getEditor());
    ASSERT_NE(editor, nullptr);
    if (GetParam().pageB)
        editor->showPageB();
    const std::string golden = std::string(QB_GUI_TESTDATA) + "/table-demo-" + GetParam().name + ".png";
    const qb::draw::Image expected = readPng(golden);
    ASSERT_FALSE(expected.isNull()) << golden;
    const GoldenTolerance tolerance;
    session_->pumpUntil([&] {
        return mismatchShare(session_->screenshot(), expected, tolerance.channel) <= tolerance.share;
    });
    const qb::draw::Image shot = session_->screenshot();
    EXPECT_LE(mismatchShare(shot, expected, tolerance.channel), tolerance.share)
        << "the window is in " << (shot.writePng("window-shot-actual.png"), "window-shot-actual.png");
}

INSTANTIATE_TEST_SUITE_P(Pages, WindowShotTest,
    testing::Values(ShotCase { "a", false }, ShotCase { "b", true }),
    [](const testing::TestParamInfo<ShotCase>& info) { return std::string(info.param.name); });

// The hardware-linked view over the toy's device-linked storage.
ControllerView* makeDeviceView(OVst3ControllerWrapper& controller, bool)
{
    return new ODQVst3EditorViewWrapper(&controller);
}

class DeviceEditorViewTest : public EditorViewTest {
protected:
    void SetUp() override { open(&makeDeviceView, true); }
};

TEST_F(DeviceEditorViewTest, TheFinderAcceptsOnlyParametersWithADeviceAddress)
{
    ParamID id = 99;
    const OPoint mapped = centre(HarnessEditor::kKnobRects[0]);
    EXPECT_EQ(view_->findParameter(mapped.x, mapped.y, id), kResultOk);
    EXPECT_EQ(id, ParamID(0));
    const OPoint unmapped = centre(HarnessEditor::kKnobRects[2]);
    EXPECT_EQ(view_->findParameter(unmapped.x, unmapped.y, id), kResultFalse);
}

} // namespace
} // namespace qb::test
