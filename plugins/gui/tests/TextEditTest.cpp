// Text edits: the vertical drag, and the edit field in the harness: a double click opens it,
// typing and Return broadcast the typed value, Escape and focus loss change nothing, and a
// value set from outside closes it at the next tick.
#include <gtest/gtest.h>

#include <clocale>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "EditorFixture.h"
#include "GestureDriver.h"
#include "gui/widgets/OTextEdit.h"
#include "gui/widgets/OView.h"

namespace qb::test {
namespace {

struct DragCase {
    const char* name;
    float initial;
    std::vector<Gesture> steps;
    std::vector<float> sent;
};

class TextEditDragTest : public ::testing::TestWithParam<DragCase> { };

// 80 x 20 at the origin, no editor (no field); step 0.01.
TEST_P(TextEditDragTest, VerticalDragOffsetsTheValue)
{
    // With no editor there is nothing to open a field in, so the gestures can only drag.
    OTextEdit e(nullptr, { 0, 0, 80, 20 }, 0);
    e.setValue(GetParam().initial);
    GestureDriver driver(e);
    driver.run(GetParam().steps);
    const std::vector<float> got = driver.values();
    // Stops on a different count, since the loop indexes both lists by the same number.
    ASSERT_EQ(got.size(), GetParam().sent.size());
    for (size_t i = 0; i < got.size(); ++i)
        EXPECT_FLOAT_EQ(got[i], GetParam().sent[i]) << "broadcast " << i;
}

// One pixel is one step: 10 up adds 0.1, or 0.025 with Shift. From 0.95 the drag reaches 1.05, is
// clamped to 1 and counts on from there, so one pixel down gives 0.99 at once. The sideways move
// in the first case leaves the value alone and sends nothing more.
const DragCase kDragCases[] = {
    { "TenUpIsTenSteps", 0.5f, { down(10, 10), move(10, 0), move(30, 0) }, { 0.6f } },
    { "ShiftIsAQuarter", 0.5f, { down(10, 10, 0, kOModShift), move(10, 0, 0, kOModShift) }, { 0.525f } },
    { "PastTheTopThenDownActsAtOnce", 0.95f, { down(10, 10), move(10, 0), move(10, 1) }, { 1.0f, 0.99f } },
    { "SidewaysDoesNothing", 0.5f, { down(10, 10), move(40, 10) }, {} },
};

INSTANTIATE_TEST_SUITE_P(Drags, TextEditDragTest, ::testing::ValuesIn(kDragCases),
    [](const auto& info) { return std::string(info.param.name); });

// Remembers what a control broadcast.
struct Broadcasts : OListener {
    std::vector<float> values;
    // Drops the tag, which is enough while it listens to a single control.
    void onValueChanged(int32_t, float value) override { values.push_back(value); }
};

// An editor with a text edit on the gain parameter, whose typed plain values are read as
// ten-thousandths, and a small one on the mix parameter.
class TextEditor : public OGuiEditor {
public:
    static constexpr ORect kEditRect { 40, 30, 120, 50 };
    // 20 x 10, smaller than the least size of an open field.
    static constexpr ORect kSmallRect { 150, 30, 170, 40 };
    using OGuiEditor::OGuiEditor;
    void onOpen() override
    {
        edit = new ODrawTextEdit(this, kEditRect, kHarnessGain);
        // "1.5k" is read as 1500 and becomes 0.15. The other two arguments are not used.
        edit->setToNormalizedFunction([](float plain, float, float) { return plain / 10000.0f; });
        addControl(edit);
        small = new ODrawTextEdit(this, kSmallRect, kHarnessMix);
        addControl(small);
        getRootView()->setRect({ 0, 0, 200, 100 });
    }
    ODrawTextEdit* edit = nullptr;
    ODrawTextEdit* small = nullptr;
};

struct TextEditFixture : ::testing::Test {
    std::unique_ptr<OParameterStorageBase> storage = makeHarnessStorage();
    TestHostLink link { &harnessResources() };
    TextEditor editor { &link };
    EditorHarness harness { editor };
    Broadcasts sent;

    void SetUp() override
    {
        link.storage = storage.get();
        harness.open();
        // The edit is created in onOpen, so the listener can be added only after open().
        editor.edit->addListener(&sent);
        harness.tick();
    }
    // 100 ms on the fake clock is short enough for the second click to count as a double click.
    // Tests that need a separate press afterwards advance the clock by 1000 first.
    void doubleClick(const ORect& r)
    {
        harness.click(centre(r));
        harness.input.advance(100);
        harness.click(centre(r));
    }
    // Sends one key press per byte, with key code 0, so a character of several UTF-8 bytes arrives
    // in pieces.
    void type(const std::string& text)
    {
        for (char c : text)
            harness.keyDown(0, c);
    }
    // Neither the pointer nor the cast is checked, so call it only after a double click has opened
    // the field.
    OTextFieldImp& field() { return *static_cast<OTextFieldImp*>(editor.edit->getImp()); }
};

// Follows one edit from opening to commit: nothing is broadcast while typing, and Return closes
// the field, gives up tracking and focus, and sends the value once to the listener and on to the
// host link.
TEST_F(TextEditFixture, DoubleClickOpensAndReturnBroadcastsTheTypedValue)
{
    doubleClick(TextEditor::kEditRect);
    ASSERT_TRUE(editor.edit->isFieldOpen());
    EXPECT_EQ(editor.getTrackingPane(), editor.edit);
    EXPECT_EQ(link.field.focusTaken, 1);
    // The field opens with the value's text, all of it selected: typing replaces it.
    EXPECT_EQ(field().typedText(), " 25.0");
    type("1.5k");
    EXPECT_EQ(field().typedText(), "1.5k");
    EXPECT_TRUE(sent.values.empty());
    harness.keyDown(kOKeyReturn);
    EXPECT_FALSE(editor.edit->isFieldOpen());
    EXPECT_EQ(editor.getTrackingPane(), nullptr);
    EXPECT_EQ(sent.values, (std::vector<float> { 0.15f }));
    ASSERT_FALSE(link.edits.empty());
    EXPECT_EQ(link.edits.back(), (TestHostLink::Edit { kHarnessGain, 0.15f }));
    EXPECT_FLOAT_EQ(editor.edit->getValue(), 0.15f);
    EXPECT_EQ(link.field.focusReleased, 1);
}

// The window shows what is typed as it is typed: each key redraws the open field.
TEST_F(TextEditFixture, EachTypedKeyRedrawsTheField)
{
    doubleClick(TextEditor::kEditRect);
    ASSERT_TRUE(editor.edit->isFieldOpen());
    harness.tick();
    // Counted after a tick has painted the newly opened field, so the differences below come from
    // the keys alone.
    const int32_t paints = harness.paints();
    type("7");
    EXPECT_TRUE(editor.isDirty());
    harness.tick();
    EXPECT_EQ(harness.paints(), paints + 1);
    harness.keyDown(kOKeyBack);
    harness.tick();
    EXPECT_EQ(harness.paints(), paints + 2);
}

// The point in "1.5k" must be read as the decimal sign even where the locale uses a comma. It also
// covers kOKeyEnter, which commits like Return.
TEST_F(TextEditFixture, ReturnWorksInACommaLocaleToo)
{
    // A missing locale fails the test instead of skipping it, so the check can't drop out
    // unnoticed.
    if (std::setlocale(LC_ALL, "de_DE.UTF-8") == nullptr)
        GTEST_FAIL() << "de_DE.UTF-8 is not installed (scripts/setup-deps generates it)";
    doubleClick(TextEditor::kEditRect);
    type("1.5k");
    harness.keyDown(kOKeyEnter);
    // The locale belongs to the whole process and would otherwise carry over into later tests.
    std::setlocale(LC_ALL, "C");
    EXPECT_EQ(sent.values, (std::vector<float> { 0.15f }));
}

// The ways to leave the field without a commit. Focus can be lost by the field itself or by the
// whole editor, and the two arrive through different calls.
enum class Ending { kEscape, kFieldFocusLost, kEditorFocusOut, kInvalidText };

struct TextEndCase {
    const char* name;
    Ending ending;
};

class TextEditEndTest : public TextEditFixture, public ::testing::WithParamInterface<TextEndCase> { };

TEST_P(TextEditEndTest, ChangesNothingAndRedrawsTheWholeEditor)
{
    doubleClick(TextEditor::kEditRect);
    ASSERT_TRUE(editor.edit->isFieldOpen());
    // Clears the redraw caused by opening, so that a dirty editor at the end can only come from
    // the typing and the ending.
    harness.tick();
    ASSERT_FALSE(editor.isDirty());
    switch (GetParam().ending) {
    case Ending::kEscape:
        type("1.5k");
        harness.keyDown(kOKeyEscape);
        break;
    case Ending::kFieldFocusLost:
        type("1.5k");
        field().focusLost();
        break;
    case Ending::kEditorFocusOut:
        type("1.5k");
        editor.onFocusOut();
        break;
    case Ending::kInvalidText:
        // The x makes the text unreadable as a number; Return then closes the field but sends
        // nothing.
        type("1.5x");
        harness.keyDown(kOKeyReturn);
        break;
    }
    EXPECT_FALSE(editor.edit->isFieldOpen());
    EXPECT_EQ(editor.getTrackingPane(), nullptr);
    EXPECT_TRUE(sent.values.empty());
    EXPECT_TRUE(link.edits.empty());
    // The gain's value in the harness storage before the edit.
    EXPECT_FLOAT_EQ(editor.edit->getValue(), 0.25f);
    EXPECT_TRUE(editor.isDirty());
}

const TextEndCase kTextEndCases[] = {
    { "Escape", Ending::kEscape },
    { "FieldLosesTheFocus", Ending::kFieldFocusLost },
    { "EditorLosesTheFocus", Ending::kEditorFocusOut },
    { "InvalidText", Ending::kInvalidText },
};

INSTANTIATE_TEST_SUITE_P(Endings, TextEditEndTest, ::testing::ValuesIn(kTextEndCases),
    [](const auto& info) { return std::string(info.param.name); });

// Writing to the storage doesn't reach the control at once: the field stays open until the tick
// passes the new value on. The typed text is then dropped without a broadcast.
TEST_F(TextEditFixture, ValueSetFromOutsideClosesTheFieldAtTheNextTick)
{
    doubleClick(TextEditor::kEditRect);
    type("1.5k");
    storage->setNormalized(kHarnessGain, 0.9f);
    EXPECT_TRUE(editor.edit->isFieldOpen());
    harness.tick();
    EXPECT_FALSE(editor.edit->isFieldOpen());
    EXPECT_TRUE(sent.values.empty());
    EXPECT_FLOAT_EQ(editor.edit->getValue(), 0.9f);
}

TEST_F(TextEditFixture, FieldIsAtLeast28By14AndCentred)
{
    doubleClick(TextEditor::kSmallRect);
    ASSERT_TRUE(editor.small->isFieldOpen());
    ORect r;
    editor.small->getImp()->getRect(r);
    // 20 x 10 around (160, 35) grows to 28 x 14 around the same centre: 160 - 14 = 146 and 35 - 7
    // = 28.
    EXPECT_EQ(r, (ORect { 146, 28, 174, 42 }));
    ORect draw;
    editor.small->getDrawRect(draw);
    EXPECT_EQ(draw, r); // the root view sits at the window's origin
    harness.keyDown(kOKeyEscape);

    // At 80 x 20 this one already exceeds the minimum, so its field keeps the edit's own
    // rectangle.
    doubleClick(TextEditor::kEditRect);
    editor.edit->getImp()->getRect(r);
    EXPECT_EQ(r, TextEditor::kEditRect);
}

TEST_F(TextEditFixture, DoubleClickInDragModeDoesNotOpenButDrags)
{
    editor.edit->setMode(OTextEdit::kDrag);
    doubleClick(TextEditor::kEditRect);
    EXPECT_FALSE(editor.edit->isFieldOpen());
    const OPoint c = centre(TextEditor::kEditRect);
    // Keeps the next press from being taken as part of the double click before it.
    harness.input.advance(1000);
    harness.press(c);
    harness.move({ c.x, c.y - 10 });
    harness.release({ c.x, c.y - 10 });
    // 10 pixels up at 0.01 each, from 0.25.
    EXPECT_EQ(sent.values, (std::vector<float> { 0.35f }));

    // In mode 0 a single press is refused and the movement after it sends nothing, so the count
    // stays at the one broadcast from the drag.
    editor.edit->setMode(0);
    harness.input.advance(1000);
    EXPECT_FALSE(harness.press(c));
    harness.move({ c.x, c.y - 20 });
    harness.release({ c.x, c.y - 20 });
    EXPECT_EQ(sent.values.size(), 1u);
}

TEST_F(TextEditFixture, BackErasesTheSelectionThenOneCharacterAtATime)
{
    doubleClick(TextEditor::kEditRect);
    harness.keyDown(kOKeyBack);
    EXPECT_EQ(field().typedText(), "");
    // The two escaped bytes are one accented letter in UTF-8.
    type("2\xc3\xa9k");
    harness.keyDown(kOKeyBack);
    EXPECT_EQ(field().typedText(), "2\xc3\xa9");
    harness.keyDown(kOKeyBack); // a two-byte character goes whole
    EXPECT_EQ(field().typedText(), "2");
    harness.keyRepeat(kOKeyReturn); // a held Return ends nothing
    EXPECT_TRUE(editor.edit->isFieldOpen());
    harness.keyDown(kOKeyReturn);
    // The text left is "2", so the field was still live after the repeated Return; at() throws if
    // nothing was sent.
    EXPECT_FLOAT_EQ(sent.values.at(0), 2.0f / 10000.0f);
}

TEST_F(TextEditFixture, EveryTypedByteUpToTheFieldsLimitIsCommitted)
{
    doubleClick(TextEditor::kEditRect);
    type(std::string(300, '9'));
    EXPECT_EQ(field().typedText().size(), 255u);
    harness.keyDown(kOKeyReturn);
    // One zeroed byte more than the limit, so 255 characters still end in a zero for strlen.
    char text[256] = {};
    field().getText(text, 255);
    EXPECT_EQ(std::strlen(text), 255u);
}

} // namespace
} // namespace qb::test
