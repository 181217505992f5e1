// The editor base run headless as the view adapter runs it: opening, input routing (capture,
// tracking, hover, focus), parameter writes, storage polling, notifications, the meter fade,
// closing and reopening, and no pane pointer left dangling when a pane goes.
#include <gtest/gtest.h>

#include <cmath>
#include <new>
#include <string>
#include <vector>

#include "EditorFixture.h"
#include "RecordingPane.h"
#include "gui/widgets/OHoverView.h"
#include "gui/widgets/OMultiTextView.h"
#include "gui/widgets/OOffscreenView.h"
#include "gui/widgets/OPicture.h"
#include "gui/widgets/OVuMeter.h"

namespace qb::test {
namespace {

using Edits = std::vector<TestHostLink::Edit>;

// The fixture has already opened the editor when the body starts, so every check reads what that
// one open left behind. The knobs, the text field and the editor's own list of shown values must
// all agree with the storage.
TEST_F(EditorFixture, OpenTakesStorageAndMetersFitsTheRootAndShowsEveryValue)
{
    EXPECT_TRUE(editor.isOpen());
    EXPECT_EQ(editor.getValueSource(), storage.get());
    EXPECT_EQ(editor.getVuBuffer(), &meterValues);
    int32_t w = 0, h = 0;
    editor.getSize(w, h);
    EXPECT_EQ(w, HarnessEditor::kWidth);
    EXPECT_EQ(h, HarnessEditor::kHeight);
    EXPECT_FLOAT_EQ(editor.knobs[0]->getValue(), 0.25f);
    EXPECT_FLOAT_EQ(editor.knobs[2]->getValue(), 0.75f);
    // The field is bound to the same parameter as knobs[0], so both start at 0.25. Later tests
    // rely on this pairing to see one value reach two controls.
    EXPECT_FLOAT_EQ(editor.field->getValue(), 0.25f);
    EXPECT_EQ(editor.getShownValues(), (std::vector<float> { 0.25f, 0.5f, 0.75f, 0.0f }));
    // Properties the host link does not answer keep their presets.
    EXPECT_EQ(editor.sampleRate, 44100.0);
    EXPECT_FALSE(editor.meters[0]->isEnabled());
    // Opening an editor that is already open must do nothing, so the open count stays at 1.
    editor.open({});
    EXPECT_EQ(editor.opens, 1);
    // Values read from the storage while opening must not be sent back to the host as edits.
    EXPECT_TRUE(link.edits.empty());
}

TEST(EditorOpenTest, AnsweredPropertiesReachTheEditor)
{
    TestHostLink link;
    link.sampleRate = 96000.0;
    // This link carries no storage, unlike the fixture's, so the open has nothing to read
    // parameter values from.
    HarnessEditor editor(&link);
    editor.open({ 5, 6 });
    EXPECT_EQ(editor.sampleRate, 96000.0);
    OPoint p;
    editor.getPosition(p);
    EXPECT_EQ(p, (OPoint { 5, 6 }));
    // Without a storage the controls keep their own values.
    EXPECT_FLOAT_EQ(editor.knobs[0]->getValue(), 0.0f);
}

// A host whose memory runs out at its n-th bitmap, as an address-space limit leaves it.
class LinkThatRunsOutOfMemory : public TestHostLink {
public:
    // The count of bitmaps starts at 1 for the first request, so passing 0 never matches and the
    // link just counts.
    explicit LinkThatRunsOutOfMemory(int failing)
        : failing_(failing)
    {
    }
    OBitmapImp* createBitmapImp(const char* name) override
    {
        // The count goes up before the throw, so a failed request is included in it. The total
        // checked after the second open depends on this.
        if (++made == failing_)
            throw std::bad_alloc();
        return TestHostLink::createBitmapImp(name);
    }
    int made = 0;

private:
    int failing_;
};

// What an open made before the failure goes as a close takes it, so that the next open builds
// the editor whole, every bitmap made again.
TEST(EditorOpenTest, MemoryThatRunsOutHalfWayLeavesTheEditorClosed)
{
    // A first editor opens without failure to learn how many bitmaps a whole open asks for. The
    // number is measured, not written down, so it follows changes to the harness editor.
    LinkThatRunsOutOfMemory whole(0);
    HarnessEditor complete(&whole);
    complete.open({});
    // With more than three requests in a whole open, a failure at the third is sure to strike in
    // the middle, with bitmaps before it and others still to come.
    ASSERT_GT(whole.made, 3);

    LinkThatRunsOutOfMemory link(3);
    HarnessEditor editor(&link);
    // The exception must come out to the caller, but only after the editor has put itself back in
    // the closed state, with its close handler run once and its page pointer cleared.
    EXPECT_THROW(editor.open({}), std::bad_alloc);
    EXPECT_FALSE(editor.isOpen());
    EXPECT_EQ(editor.closes, 1);
    EXPECT_EQ(editor.pageA, nullptr);
    editor.open({});
    EXPECT_TRUE(editor.isOpen());
    // The failed open made three requests, counting the one that threw. The second adds a whole
    // set, which shows that the two bitmaps made before the failure were not kept in the cache.
    // The link throws at the third request alone, so this open runs through.
    EXPECT_EQ(link.made, 3 + whole.made);
    int32_t w = 0, h = 0;
    editor.getSize(w, h);
    EXPECT_EQ(w, HarnessEditor::kWidth);
    EXPECT_EQ(h, HarnessEditor::kHeight);
}

// Follows one drag from press to release. The press sets both capture and focus, moves go to the
// captured pane, and the release clears the capture.
TEST_F(EditorFixture, PressMoveReleaseGoToTheCapturePaneInOrder)
{
    const OPoint at = centre(HarnessEditor::kKnobRects[0]);
    EXPECT_TRUE(harness.press(at));
    EXPECT_EQ(editor.getCapturePane(), editor.knobs[0]);
    EXPECT_EQ(editor.getFocusPane(), editor.knobs[0]);
    // Ten pixels up add 0.1 to the starting 0.25, which gives the 0.35 expected below.
    EXPECT_TRUE(harness.move({ at.x, at.y - 10 }));
    EXPECT_FALSE(harness.release({ at.x, at.y - 10 }));
    EXPECT_EQ(editor.getCapturePane(), nullptr);
    EXPECT_EQ(
        editor.knobs[0]->calls, (std::vector<std::string> { "down 54,84 b1", "moved 54,74", "up 54,74" }));
    // The whole gesture makes exactly one edit, from the move. A press or release that also wrote
    // the value would add entries here.
    EXPECT_EQ(link.edits, (Edits { { 0, 0.35f } }));
    EXPECT_FLOAT_EQ(editor.knobs[0]->getValue(), 0.35f);
    // The field was not touched by the mouse. It follows because the knob's broadcast reaches the
    // other control of the same parameter.
    EXPECT_FLOAT_EQ(editor.field->getValue(), 0.35f);
    // Without capture a move goes nowhere.
    EXPECT_FALSE(harness.move({ at.x, at.y - 30 }));
    EXPECT_EQ(editor.knobs[0]->calls.size(), 3u);
}

TEST_F(EditorFixture, AMoveThePaneRefusesEndsTheCapture)
{
    auto* pane = new RecordingPane(&editor, { 0, 200, 20, 220 });
    editor.addControlTo(editor.pageA, pane);
    // Makes the pane answer false to its next move, which the editor takes as the pane giving up
    // the mouse.
    pane->movedResult = false;
    EXPECT_TRUE(harness.press({ 5, 205 }));
    EXPECT_FALSE(harness.move({ 6, 205 }));
    EXPECT_EQ(editor.getCapturePane(), nullptr);
    // With the capture gone this move must not reach the pane. The list below therefore ends at
    // "moved 6,205", and it holds no "up" either, since a refused move ends the capture without a
    // release call.
    harness.move({ 7, 205 });
    EXPECT_EQ(
        pane->calls, (std::vector<std::string> { "track 5,205 b1", "down 5,205 b1", "moved 6,205 b1" }));
}

TEST_F(EditorFixture, ASecondPressReleasesTheOldCaptureFirst)
{
    // No release follows this press, so knobs[0] still holds the capture when the next press comes
    // in.
    harness.press(centre(HarnessEditor::kKnobRects[0]));
    harness.press(centre(HarnessEditor::kKnobRects[1]));
    // The missed release arrives with the new press's point.
    EXPECT_EQ(editor.knobs[0]->calls.back(), "up 134,84");
    // The old pane gets its release before the new one takes over, so a pane that saw a press is
    // not left waiting for its end.
    EXPECT_EQ(editor.getCapturePane(), editor.knobs[1]);
}

// A pane holding the capture is sent a move on each idle tick even when the pointer stands still,
// so it can act on time passing as well as on motion.
TEST_F(EditorFixture, TimerTicksMoveTheCapturePane)
{
    const OPoint at = centre(HarnessEditor::kKnobRects[1]);
    harness.press(at);
    harness.tick(3);
    // Four calls are the press and one move for each of the three ticks.
    EXPECT_EQ(editor.knobs[1]->calls.size(), 4u);
    EXPECT_EQ(editor.knobs[1]->calls.back(), "moved 134,84");
}

// One press made while the text field is being edited. The flags in ends are what the field is
// expected to record, true for accept and false for cancel; an empty list means the edit goes on.
struct EndCase {
    const char* name;
    OMouseButtons buttons;
    bool onField;
    std::vector<bool> ends;
};

class TrackingEndTest : public EditorFixture, public ::testing::WithParamInterface<EndCase> { };

TEST_P(TrackingEndTest, APressElsewhereEndsTheEditAcceptingWithThePrimaryButton)
{
    const EndCase& c = GetParam();
    startEditing();
    ASSERT_EQ(editor.getTrackingPane(), editor.field);
    ASSERT_TRUE(editor.field->isEditing());
    // Puts enough time between the start of the edit and the next press that the two are not taken
    // for a double click.
    harness.input.advance(1000);
    harness.press(
        c.onField ? centre(HarnessEditor::kFieldRect) : centre(HarnessEditor::kKnobRects[2]), c.buttons);
    EXPECT_EQ(editor.field->ends, c.ends);
    // The expected tracking pane follows from the same list: no recorded end means the field must
    // still be tracking, and any end means nobody is.
    EXPECT_EQ(editor.getTrackingPane(), c.ends.empty() ? editor.field : nullptr);
}

// The second case holds both buttons and still accepts, so the primary button has to be tested as
// one bit of the mask; comparing the whole mask with it would turn this case into a cancel.
const EndCase kEndCases[] = {
    { "PrimaryAccepts", kOMousePrimary, false, { true } },
    { "PrimaryWithSecondaryAccepts", kOMousePrimary | kOMouseSecondary, false, { true } },
    { "SecondaryCancels", kOMouseSecondary, false, { false } },
    { "PressOnTheFieldItselfKeepsIt", kOMousePrimary, true, {} },
};
INSTANTIATE_TEST_SUITE_P(Presses, TrackingEndTest, ::testing::ValuesIn(kEndCases),
    [](const auto& info) { return std::string(info.param.name); });

// Three separate edits are ended in three ways, by focus going out, by focus coming in and by a
// value changed from outside. Each must add one false to the field's list, so typed text is not
// taken over by accident.
TEST_F(EditorFixture, FocusChangesAndOutsideValuesEndTheEditWithoutAccepting)
{
    startEditing();
    editor.onFocusOut();
    startEditing();
    editor.onFocusIn();
    startEditing();
    // The change is to the mix, while the field shows the gain. An outside change to a different
    // parameter is therefore enough to end the edit.
    storage->setNormalized(kHarnessMix, 0.9f);
    harness.tick();
    EXPECT_EQ(editor.field->ends, (std::vector<bool> { false, false, false }));
    EXPECT_EQ(editor.getTrackingPane(), nullptr);
    EXPECT_FLOAT_EQ(editor.knobs[1]->getValue(), 0.9f);
}

TEST_F(EditorFixture, TheTrackingPaneGetsWheelAndKeysFirstThenTheHoverAndFocusPanes)
{
    // Setting the pointer alone does not change the hover pane; the editor looks at the pointer on
    // the tick that follows.
    harness.input.setPointer(centre(HarnessEditor::kKnobRects[1]));
    harness.tick();
    ASSERT_EQ(editor.getHoverPane(), editor.knobs[1]);
    // Tracking begins without an idle tick in between (the hover stays).
    FakeEventImp imp(harness.input);
    OEvent event(&imp);
    // Tracking is started straight on the field, because a click there would move the pointer away
    // from the knob that has to stay hovered.
    ASSERT_TRUE(editor.field->dispatchBeginTracking(event, centre(HarnessEditor::kFieldRect), 9, 0, 0));
    // The pointer is over knobs[1], yet the field takes both the wheel and the key since it is
    // tracking. No edit is made, which shows that the knob saw neither.
    EXPECT_TRUE(harness.wheel(2));
    EXPECT_TRUE(harness.keyDown(kOKeyUp));
    EXPECT_EQ(editor.field->wheels, (std::vector<int32_t> { 2 }));
    EXPECT_EQ(editor.field->keys, (std::vector<int32_t> { kOKeyUp }));
    EXPECT_TRUE(link.edits.empty());

    // Once the tracking pane refuses the wheel, it is offered to the hover pane. That knob takes
    // the focus too and goes from 0.5 to 0.53, which is 0.01 for each of the three wheel steps.
    editor.field->refuseWheel = true;
    EXPECT_TRUE(harness.wheel(3));
    EXPECT_EQ(editor.getFocusPane(), editor.knobs[1]);
    ASSERT_EQ(link.edits.size(), 1u);
    EXPECT_EQ(link.edits[0].index, 1);
    EXPECT_FLOAT_EQ(link.edits[0].value, 0.53f);
    // Losing the window focus ends the tracking but leaves the focus pane as it was, so the next
    // key goes to knobs[1].
    editor.onFocusOut();
    EXPECT_EQ(editor.getFocusPane(), editor.knobs[1]);
    // Page down lowers the knob by 0.1, from 0.53 to 0.43.
    EXPECT_TRUE(harness.keyDown(kOKeyPageDown));
    ASSERT_EQ(link.edits.size(), 2u);
    EXPECT_FLOAT_EQ(link.edits[1].value, 0.43f);
    // Keys nobody takes go to the editor's own handler, which refuses them.
    EXPECT_FALSE(harness.keyDown(15));
    EXPECT_FALSE(harness.keyUp(kOKeyPageDown));
}

// Hover is normally worked out on idle ticks. While another pane has the capture nothing hovers,
// and the release brings the hover back at once.
TEST_F(EditorFixture, HoverFollowsThePointerOnIdleAndLeavesWhileAPaneHoldsTheMouse)
{
    auto* pane = new RecordingPane(&editor, { 0, 200, 20, 220 });
    editor.addControlTo(editor.pageA, pane);
    harness.input.setPointer({ 5, 205 });
    harness.tick();
    EXPECT_EQ(editor.getHoverPane(), pane);
    harness.press(centre(HarnessEditor::kKnobRects[0]));
    // The hover is dropped on this tick, after the knob took the mouse. The pane's exit call
    // carries the pointer's position at that time, 54,84, which lies outside the pane.
    harness.tick();
    EXPECT_EQ(editor.getHoverPane(), nullptr);
    // No tick comes between this release and the check, so the release itself has to find the pane
    // under the pointer.
    harness.release({ 5, 205 });
    EXPECT_EQ(editor.getHoverPane(), pane);
    std::vector<std::string> hover;
    for (const std::string& call : pane->calls) {
        // Finding the word at position 0 is a prefix test. It keeps the enter and exit calls and
        // drops whatever else the pane recorded.
        if (call.rfind("enter", 0) == 0 || call.rfind("exit", 0) == 0)
            hover.push_back(call);
    }
    EXPECT_EQ(hover, (std::vector<std::string> { "enter 5,205", "exit 54,84", "enter 5,205" }));
}

TEST_F(EditorFixture, BroadcastsAreLimitedForParametersAndShownAsTheyAreOtherwise)
{
    // The limit must be applied before the value is passed on. The host, the sending knob, the
    // field with the same tag and the shown values all have to end at 1.0, not 1.7.
    editor.knobs[0]->broadcastValue(kHarnessGain, 1.7f);
    EXPECT_EQ(link.edits, (Edits { { 0, 1.0f } }));
    EXPECT_FLOAT_EQ(editor.knobs[0]->getValue(), 1.0f);
    EXPECT_FLOAT_EQ(editor.field->getValue(), 1.0f);
    EXPECT_FLOAT_EQ(editor.getShownValues()[0], 1.0f);

    // Tag 9 belongs to no harness parameter, so its broadcast makes no edit at the host and the
    // value is kept beyond 1.0.
    auto* stray = new RecordingPane(&editor, { 0, 200, 20, 220 }, 9);
    editor.addControlTo(editor.pageA, stray);
    stray->broadcastValue(9, 1.7f);
    EXPECT_EQ(link.edits.size(), 1u);
    EXPECT_FLOAT_EQ(stray->getValue(), 1.7f);
}

// Changes made in the storage are picked up by polling on the tick. They must not come back as
// edits, or host and editor would keep answering each other.
TEST_F(EditorFixture, StorageChangesReachTheControlsWithinOneTick)
{
    storage->setNormalized(kHarnessTone, 0.1f);
    storage->setNormalized(kHarnessSwitch, 1.0f);
    harness.tick();
    EXPECT_FLOAT_EQ(editor.knobs[2]->getValue(), 0.1f);
    EXPECT_FLOAT_EQ(editor.lamp->getValue(), 1.0f);
    EXPECT_EQ(editor.lamp->getStepIndex(), 1);
    EXPECT_TRUE(link.edits.empty());
}

// One notification as the host would send it. The flag withData chooses between a null pointer and
// data of the type that the kind expects.
struct NotifyCase {
    const char* name;
    int32_t kind;
    bool withData;
    bool answer;
};

class NotifyTest : public EditorFixture, public ::testing::WithParamInterface<NotifyCase> { };

TEST_P(NotifyTest, KnownKindsAreAnsweredWhenTheirDataIsThere)
{
    const NotifyCase& c = GetParam();
    double rate = 48000.0;
    int32_t index = kHarnessMix; // serves every int32 kind
    bool flag = true;
    void* data = nullptr;
    if (c.withData) {
        // The pointer is untyped, so each kind has to be given the type its handler will read; a
        // wrong type here would be read as something else.
        if (c.kind == 5)
            data = &rate;
        else if (c.kind == 9)
            data = &flag;
        else if (c.kind == 2)
            data = storage.get();
        else if (c.kind == 3)
            data = &meterValues;
        else
            data = &index;
    }
    EXPECT_EQ(editor.notify(c.kind, data), c.answer);
}

// Kinds 1, 4, 7 and 8 are answered without data, and kind 2 takes null as a request to drop the
// storage. Kinds 5, 6, 10 and 12 need their data and refuse null. Kind 11 is refused even with
// data, and so are the numbers tried outside 1 to 13.
const NotifyCase kNotifyCases[] = {
    { "Core", 1, false, true },
    { "StorageCleared", 2, false, true },
    { "Storage", 2, true, true },
    { "Meters", 3, true, true },
    { "MidiBuffer", 4, false, true },
    { "SampleRate", 5, true, true },
    { "SampleRateWithoutData", 5, false, false },
    { "BlockSizeWithoutData", 6, false, false },
    { "SignalSeven", 7, false, true },
    { "SignalEight", 8, false, true },
    { "Bypass", 9, true, true },
    { "MeterOffsetWithoutData", 10, false, false },
    { "Eleven", 11, true, false },
    { "ParameterChanged", 12, true, true },
    { "ParameterChangedWithoutData", 12, false, false },
    { "ChannelCount", 13, true, true },
    { "Zero", 0, true, false },
    { "Negative", -1, true, false },
    { "Fourteen", 14, true, false },
    { "DeviceChange", 20000, true, false },
};
INSTANTIATE_TEST_SUITE_P(Kinds, NotifyTest, ::testing::ValuesIn(kNotifyCases),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(EditorFixture, NotificationsReachTheirOperations)
{
    double rate = 48000.0;
    EXPECT_TRUE(editor.notify(kONotifySampleRate, &rate));
    EXPECT_EQ(editor.sampleRate, 48000.0);
    int32_t channels = 2;
    editor.notify(kONotifyChannelCount, &channels);
    int32_t out = 0;
    // The count comes back through the argument, so the return value is checked apart from it.
    EXPECT_EQ(editor.getChannelCount(out), 0);
    EXPECT_EQ(out, 2);

    // A parameter's new definition: controls read it again.
    storage->setNormalized(kHarnessTone, 0.6f);
    storage->setStepSize(kHarnessTone, 0.5f);
    int32_t index = kHarnessTone;
    // No tick runs between the storage writes and the checks, so the notification alone must bring
    // both the new step and the new value to the knob.
    editor.notify(kONotifyParameterChanged, &index);
    EXPECT_FLOAT_EQ(editor.knobs[2]->getStep(), 0.5f);
    EXPECT_FLOAT_EQ(editor.knobs[2]->getValue(), 0.6f);

    // A null storage detaches the editor. The write and tick that follow must leave the knob at
    // 0.25, since the old storage is no longer polled.
    editor.notify(kONotifyStorage, nullptr);
    EXPECT_EQ(editor.getValueSource(), nullptr);
    storage->setNormalized(kHarnessGain, 0.9f);
    harness.tick();
    EXPECT_FLOAT_EQ(editor.knobs[0]->getValue(), 0.25f);

    OGuiEditor* found = nullptr;
    EXPECT_TRUE(editor.query(kOQueryEditor, &found));
    EXPECT_EQ(found, &editor);
    // Without a place to put the answer the query is refused, and so is an id the editor does not
    // know, even with a valid pointer.
    EXPECT_FALSE(editor.query(kOQueryEditor, nullptr));
    EXPECT_FALSE(editor.query(5001, &found));
}

TEST_F(EditorFixture, MetersFadeOutWhileTheLinkIsInactiveAndComeBackAtOnce)
{
    // These are the levels in the meter buffer. They stay there during the fade, which changes
    // just what the meters show, so full level can return without a new write.
    meterValues.resetValue(0, 1.0f);
    meterValues.resetValue(1, 0.5f);
    harness.tick();
    EXPECT_FLOAT_EQ(editor.meters[0]->getValue(), 1.0f);
    editor.setActive(false);
    // Each tick multiplies the shown level by e^-0.1, about 0.905, so these are e^-0.1, e^-0.2 and
    // e^-0.3. The second meter starts at 0.5 and stays at half of each.
    const float expected[] = { 0.9048374f, 0.8187308f, 0.7408182f };
    for (float e : expected) {
        harness.tick();
        EXPECT_NEAR(editor.meters[0]->getValue(), e, 2e-6f);
        EXPECT_NEAR(editor.meters[1]->getValue(), e * 0.5f, 2e-6f);
    }
    // Plain decay would still leave about 3e-18 after 403 ticks, which a float can hold. The exact
    // zero expected here means that the fade is cut off at some small level.
    harness.tick(400);
    EXPECT_EQ(editor.meters[0]->getValue(), 0.0f);
    editor.setActive(true);
    harness.tick();
    EXPECT_FLOAT_EQ(editor.meters[0]->getValue(), 1.0f);
}

TEST_F(EditorFixture, ReopeningBuildsEverythingAgain)
{
    // The number of requests made by the first open, which the second open has to repeat in full.
    const size_t loaded = link.bitmapRequests.size();
    OPane* oldKnob = editor.knobs[0];
    // Closes in the middle of a drag, so the capture pointer is set when its pane is destroyed.
    harness.press(centre(HarnessEditor::kKnobRects[0]));
    harness.close();
    EXPECT_FALSE(editor.isOpen());
    EXPECT_EQ(editor.getCapturePane(), nullptr);
    EXPECT_EQ(editor.getPanes().count(), 0);
    EXPECT_EQ(editor.getBitmaps().count(), 0);
    // Closing twice must run the close handler once.
    harness.close();
    EXPECT_EQ(editor.closes, 1);
    harness.open();
    EXPECT_EQ(editor.opens, 2);
    // The total doubles only if closing emptied the bitmap cache; a bitmap that was kept would not
    // be asked for again.
    EXPECT_EQ(link.bitmapRequests.size(), 2 * loaded);
    EXPECT_NE(editor.knobs[0], nullptr);
    (void)oldKnob; // deleted with the first page
    harness.tick();
    EXPECT_GT(harness.paints(), 0);
}

TEST_F(EditorFixture, BitmapsAreCachedByName)
{
    const size_t loaded = link.bitmapRequests.size();
    // The first open already loaded this bitmap, so both calls must give the cached object and
    // leave the request count alone.
    OBitmap* a = editor.getBitmap("HARNESS_BACK.png");
    EXPECT_EQ(editor.getBitmap("HARNESS_BACK.png"), a);
    EXPECT_EQ(link.bitmapRequests.size(), loaded);
    EXPECT_EQ(a->getWidth(), static_cast<uint32_t>(HarnessEditor::kWidth));
    // An unknown name still gives an object, with a width of 0, so callers need no null check for
    // a missing picture. A null name is the case that returns null.
    OBitmap* missing = editor.getBitmap("NOPE.png");
    EXPECT_EQ(missing->getWidth(), 0u);
    EXPECT_EQ(editor.getBitmap(nullptr), nullptr);
}

// A pane that feeds the editor another press from inside its own.
struct ReenteringPane : RecordingPane {
    using RecordingPane::RecordingPane;
    // Starts as true so that false after the press proves two things, that the nested call was
    // made and that the editor refused it.
    bool inner = true;
    bool onMouseDown(OEvent& e, const OPoint& p, OMouseButtons b, OModifierKeys m, uint32_t t) override
    {
        inner = getEditor()->onMouseDown(e, p, b, m, t);
        return RecordingPane::onMouseDown(e, p, b, m, t);
    }
};

TEST_F(EditorFixture, AMouseHandlerReenteredFromAPaneIsIgnored)
{
    auto* pane = new ReenteringPane(&editor, { 0, 200, 20, 220 });
    editor.addControlTo(editor.pageA, pane);
    EXPECT_TRUE(harness.press({ 5, 205 }));
    EXPECT_FALSE(pane->inner);
    EXPECT_EQ(pane->calls, (std::vector<std::string> { "track 5,205 b1", "down 5,205 b1" }));
    // The guard against nested calls has to be released when the outer press returns, or the
    // editor would refuse all later input.
    EXPECT_FALSE(editor.isBusy());
}

// Removing panes the editor points at, with deleting: nothing may be left dangling (the
// sanitizer build catches a use of a freed pane).
struct RemovalCase {
    const char* name;
    int32_t which; // 0 capture, 1 hover, 2 focus, 3 tracking, 4 the page holding the capture
};

class PaneRemovalTest : public EditorFixture, public ::testing::WithParamInterface<RemovalCase> { };

TEST_P(PaneRemovalTest, TheEditorForgetsAPaneThatGoes)
{
    const OPoint knob = centre(HarnessEditor::kKnobRects[0]);
    // Each case first makes the editor point at a pane in one particular role, then removes and
    // deletes that pane.
    switch (GetParam().which) {
    case 0:
        harness.press(knob);
        editor.removeControl(editor.knobs[0], true);
        EXPECT_EQ(editor.getCapturePane(), nullptr);
        break;
    case 1:
        harness.input.setPointer(knob);
        // The hover pane is set on the tick, so without it there would be no hover pointer to
        // forget.
        harness.tick();
        editor.removeControl(editor.knobs[0], true);
        EXPECT_EQ(editor.getHoverPane(), nullptr);
        break;
    case 2:
        // A full click is used because the release clears the capture and leaves the focus, so
        // focus is the pointer under test.
        harness.click(knob);
        editor.removeControl(editor.knobs[0], true);
        EXPECT_EQ(editor.getFocusPane(), nullptr);
        break;
    case 3:
        startEditing();
        editor.removeControl(editor.field, true);
        EXPECT_EQ(editor.getTrackingPane(), nullptr);
        break;
    case 4:
        harness.press(knob);
        // The knob goes along with its page here, so the editor has to notice that its capture
        // pane lies inside the removed view.
        editor.removePane(editor.pageA, true);
        EXPECT_EQ(editor.getCapturePane(), nullptr);
        break;
    }
    // Sends every sort of input after the removal. Moves and the release would use a stale capture
    // pane, ticks a stale hover pane, and the wheel and keys a stale tracking or focus pane. The
    // last press lands where the pane used to be.
    harness.move({ knob.x + 1, knob.y });
    harness.tick(2);
    harness.wheel(1);
    harness.keyDown(kOKeyUp);
    harness.release(knob);
    harness.press(knob);
    harness.tick();
}

const RemovalCase kRemovalCases[] = {
    { "CapturePane", 0 },
    { "HoverPane", 1 },
    { "FocusPane", 2 },
    { "TrackingPane", 3 },
    { "ViewHoldingTheCapturePane", 4 },
};
INSTANTIATE_TEST_SUITE_P(Panes, PaneRemovalTest, ::testing::ValuesIn(kRemovalCases),
    [](const auto& info) { return std::string(info.param.name); });

// A pane that takes itself out of the editor when its edit ends.
struct SelfRemovingPane : RecordingPane {
    using RecordingPane::RecordingPane;
    bool onEndTracking(bool) override
    {
        // This deletes the object whose method is running, so nothing after it may touch a member;
        // the constant returned needs none.
        getEditor()->removeControl(this, true);
        return true;
    }
};

TEST_F(EditorFixture, APaneMayRemoveItselfWhenItsEditEnds)
{
    auto* pane = new SelfRemovingPane(&editor, { 0, 200, 20, 220 });
    // Makes the pane accept tracking, so that the click starts an edit that a later press can end.
    pane->trackResult = true;
    editor.addControlTo(editor.pageA, pane);
    harness.click({ 5, 205 });
    ASSERT_EQ(editor.getTrackingPane(), pane);
    const int32_t panes = editor.getPanes().count();
    // The press elsewhere ends the edit, and the pane is deleted inside that call. The editor must
    // go on to handle the press without using the pane again.
    harness.press(centre(HarnessEditor::kKnobRects[0]));
    EXPECT_EQ(editor.getTrackingPane(), nullptr);
    // One pane fewer shows that the removal took place while the edit was ending, not at some
    // later tick.
    EXPECT_EQ(editor.getPanes().count(), panes - 1);
    harness.tick();
}

TEST_F(EditorFixture, ByTagOperationsReachEveryControlOfTheTag)
{
    // The gain has two controls, the knob and the text field, and both must go. The mix knob shows
    // that other tags are left alone.
    editor.hideControls(kHarnessGain);
    EXPECT_FALSE(editor.knobs[0]->isVisible());
    EXPECT_FALSE(editor.field->isVisible());
    EXPECT_TRUE(editor.knobs[1]->isVisible());
    editor.showControls(kOAnyTag);
    EXPECT_TRUE(editor.field->isVisible());
    editor.setControlsEnabled(kHarnessMix, false);
    EXPECT_FALSE(editor.knobs[1]->isEnabled());
    // The mix has a second control in hoverKnobs[1], so checking that one shows that the call does
    // not stop at the first match.
    editor.setControlsActive(kHarnessMix, false);
    EXPECT_FALSE(editor.hoverKnobs[1]->isActive());
    // Sets the control and nothing more: the shown value for the tone stays at 0.75.
    editor.setControlValue(kHarnessTone, 0.3f);
    EXPECT_FLOAT_EQ(editor.knobs[2]->getValue(), 0.3f);
    EXPECT_FLOAT_EQ(editor.getShownValues()[2], 0.75f);
    editor.commitParameter(-1);
    EXPECT_EQ(link.commits, (std::vector<int32_t> { -1 }));
}

TEST_F(EditorFixture, ResizingWhileOpenResizesTheRootAndTheWindow)
{
    editor.setSize(400, 300);
    ORect r;
    editor.getRootView()->getRect(r);
    EXPECT_EQ(r, (ORect { 0, 0, 400, 300 }));
    // One request to the host's window is expected for one change of size, with the same numbers
    // as the root's new rectangle.
    EXPECT_EQ(link.resizes, (std::vector<std::pair<int32_t, int32_t>> { { 400, 300 } }));
}

TEST_F(EditorFixture, HoverTextShowsWhileDraggingHoldsAfterTheReleaseThenFollowsTheHover)
{
    editor.showPage(1);
    harness.tick();
    const OPoint knob0 = centre(HarnessEditor::kHoverKnobRects[0]);
    harness.press(knob0);
    harness.tick();
    EXPECT_EQ(editor.hoverTexts->getShownTag(), 0);
    EXPECT_TRUE(editor.texts[0]->isVisible());
    EXPECT_FALSE(editor.texts[1]->isVisible());

    // Released over nothing: the dragged control's text stays for 500 ms.
    harness.release({ 330, 220 });
    // A tick is 30 ms, so 16 of them stay inside the 500 ms hold. The two after that reach 540 ms
    // and clear the text.
    harness.tick(16); // 480 ms
    EXPECT_EQ(editor.hoverTexts->getShownTag(), 0);
    harness.tick(2);
    EXPECT_EQ(editor.hoverTexts->getShownTag(), kONoTag);
    EXPECT_FALSE(editor.texts[0]->isVisible());

    harness.input.setPointer(centre(HarnessEditor::kHoverKnobRects[1]));
    harness.tick();
    EXPECT_EQ(editor.hoverTexts->getShownTag(), 1);
    EXPECT_TRUE(editor.texts[1]->isVisible());
    // The text is shown but stays disabled.
    EXPECT_FALSE(editor.texts[1]->isEnabled());
}

} // namespace
} // namespace qb::test
