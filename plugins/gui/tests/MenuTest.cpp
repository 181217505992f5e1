// Multi buttons and matrix menus: the radio group's press table, and scripted popups in the
// harness (choices broadcast their values, column breaks, doubled '&', alignment, disabled
// items, dismissal).
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "EditorFixture.h"
#include "GestureDriver.h"
#include "gui/widgets/OButton.h"
#include "gui/widgets/OMatrixMenu.h"
#include "gui/widgets/OMultiButton.h"
#include "gui/widgets/OView.h"

namespace qb::test {
namespace {

// Four on/off buttons of 20 x 20 in a row for indices 0 to 3; the group's step gives four
// positions (value i / 3).
struct MultiCase {
    const char* name;
    int32_t selected;
    std::vector<Gesture> steps;
    // The values the group sends during the gesture, in order. An empty list means that the press
    // was not taken.
    std::vector<float> sent;
};

class MultiButtonTest : public ::testing::TestWithParam<MultiCase> { };

TEST_P(MultiButtonTest, PressedButtonSelectsItsIndex)
{
    OMultiButton group(nullptr, 5);
    group.setStep(0.25f);
    for (int32_t i = 0; i < 4; ++i)
        group.addChild(i, new OOnOffButton(nullptr, { i * 20, 0, i * 20 + 20, 20 }, -1));
    group.setStepIndex(GetParam().selected);
    GestureDriver driver(group);
    driver.run(GetParam().steps);
    EXPECT_EQ(driver.values(), GetParam().sent);
}

// Index 2 is selected and covers x 40 to 59. Pressing it at 45 sends 0, the value of index 0.
// Pressing at 25 hits index 1 and sends 1/3. Dragging that press down to y 50 makes the button
// report off, so the group goes back to index 2 and sends 2/3. An x of 100 is past the last
// button, which ends at 80.
const MultiCase kMultiCases[] = {
    { "PressingTheSelectedButtonSelectsTheOffIndex", 2, { down(45, 5), up(45, 5) }, { 0.0f } },
    { "PressingAnotherButtonSelectsIt", 2, { down(25, 5), up(25, 5) }, { 1.0f / 3.0f } },
    { "AButtonThatReportsOffRestoresThePreviousIndex", 2, { down(25, 5), move(25, 50), up(25, 50) },
        { 1.0f / 3.0f, 2.0f / 3.0f } },
    { "NoButtonUnderThePressTakesNothing", 2, { down(100, 5), up(100, 5) }, {} },
};

INSTANTIATE_TEST_SUITE_P(Groups, MultiButtonTest, ::testing::ValuesIn(kMultiCases),
    [](const auto& info) { return std::string(info.param.name); });

TEST(MultiButtonGroupTest, ValueTurnsOnItsButtonAndHitTestIsTheButtons)
{
    FakeInput input;
    FakeEventImp imp(input);
    OEvent event(&imp);
    OMultiButton group(nullptr, 5);
    group.setStep(0.25f);
    EXPECT_FALSE(group.hitTest(event, { 5, 5 }, 1, 0, 0)); // empty rectangle, no buttons
    std::vector<OOnOffButton*> buttons;
    for (int32_t i = 0; i < 4; ++i) {
        buttons.push_back(new OOnOffButton(nullptr, { i * 20, 0, i * 20 + 20, 20 }, -1));
        group.addChild(i, buttons.back());
    }
    // The same button offered under a second index and a null button must both leave the group as
    // it was; the checks below still find buttons[0] at index 0.
    group.addChild(9, buttons[0]); // already in: ignored
    group.addChild(9, nullptr);
    group.setValue(1.0f);
    EXPECT_TRUE(buttons[3]->isOn());
    EXPECT_FALSE(buttons[0]->isOn());
    // 0.4 lies between the positions 1/3 and 2/3 and selects index 1. The button lit before has to
    // go off, so that one button at most is on.
    group.setValue(0.4f);
    EXPECT_TRUE(buttons[1]->isOn());
    EXPECT_FALSE(buttons[3]->isOn());
    // The group is hit exactly where one of its buttons is: 65 falls in the last one, 85 is to the
    // right of the row and y 25 is below it.
    EXPECT_TRUE(group.hitTest(event, { 65, 5 }, 1, 0, 0));
    EXPECT_FALSE(group.hitTest(event, { 85, 5 }, 1, 0, 0));
    EXPECT_FALSE(group.hitTest(event, { 5, 25 }, 1, 0, 0));
}

// An editor with a text menu on the switch parameter, made a list of eight.
class MenuEditor : public OGuiEditor {
public:
    static constexpr ORect kMenuRect { 40, 30, 120, 50 };
    using OGuiEditor::OGuiEditor;
    void onOpen() override
    {
        menu = new ODrawMatrixMenu(this, kMenuRect, kHarnessSwitch);
        // Four items to a column splits the eight names in two, so the popup needs one column
        // break.
        menu->setItemsPerColumn(4);
        addControl(menu);
        getRootView()->setRect({ 0, 0, 200, 120 });
    }
    // Null until the editor opens, so tests may use it only after the fixture's setup.
    ODrawMatrixMenu* menu = nullptr;
};

struct MenuFixture : ::testing::Test {
    // The order of these members matters. The harness uses the editor, the editor uses the link
    // and the link points at the storage, and members are destroyed in reverse order, so each
    // outlives its users.
    std::unique_ptr<OParameterStorageBase> storage = makeHarnessStorage();
    TestHostLink link { &harnessResources() };
    MenuEditor editor { &link };
    EditorHarness harness { editor };

    void SetUp() override
    {
        // The list ends at the null entry. Two names hold an '&' to test the doubling, one of them
        // with a two-byte UTF-8 letter in front of it.
        static const char* const kNames[] = { "Off", "Room", "Hall & Plate", "Spring", "Gr\xc3\xbcn & Blau",
            "Echo", "Tape", "Wide", nullptr };
        // The names have to be in the storage before the open, because the menu is made there and
        // is expected to have its eight items from the start.
        storage->setListStrings(kHarnessSwitch, kNames);
        link.storage = storage.get();
        harness.open();
    }
    void pressMenu(const OPoint& at = { 60, 40 })
    {
        harness.click(at);
        harness.input.advance(1000); // never a double click
    }
};

TEST_F(MenuFixture, ChoiceOfAListParameterBroadcastsItsValue)
{
    ASSERT_EQ(editor.menu->getItemCount(), 8);
    // Queues the answer that the scripted popup will give. It must be there before the press,
    // because the popup opens and returns within it.
    link.menu.answers.push_back(3);
    pressMenu();
    ASSERT_EQ(link.menu.shown.size(), 1u);
    ASSERT_FALSE(link.edits.empty());
    EXPECT_EQ(link.edits.back().index, kHarnessSwitch);
    // Eight items spread over 0 to 1 in seven steps, so the item at index 3 stands for 3/7.
    EXPECT_FLOAT_EQ(link.edits.back().value, 3.0f / 7.0f);
    EXPECT_EQ(editor.menu->getSelectedIndex(), 3);
    EXPECT_TRUE(editor.menu->isItemChecked(3));
    EXPECT_FALSE(editor.menu->isItemChecked(0));
    // The whole interaction ends inside the press: nothing keeps tracking.
    EXPECT_EQ(editor.getTrackingPane(), nullptr);
    // A parameter's menu shows the parameter's own text of the value (here its formatter's),
    // a menu without one the chosen item's.
    char text[256] = {};
    editor.menu->getDisplayText(text, 255);
    EXPECT_STREQ(text, "  3.0");
    // Tag 40 belongs to no parameter, so the menu has no formatter to ask and shows the text of
    // item 3.
    editor.menu->setTag(40);
    editor.menu->getDisplayText(text, 255);
    EXPECT_STREQ(text, "Spring");
}

TEST_F(MenuFixture, PopupShowsColumnsDoubledAmpersandsAndChecks)
{
    // The value 2/7 selects item 2, so its check mark has to appear in the popup. No answer is
    // queued, which makes the script dismiss it.
    editor.setParameter(kHarnessSwitch, 2.0f / 7.0f);
    pressMenu();
    ASSERT_EQ(link.menu.shown.size(), 1u);
    const OPopupDesc& p = link.menu.shown[0];
    ASSERT_EQ(p.items.size(), 8u);
    std::vector<size_t> breaks;
    for (size_t i = 0; i < p.items.size(); ++i) {
        if (p.items[i].columnBreak)
            breaks.push_back(i);
    }
    EXPECT_EQ(breaks, (std::vector<size_t> { 4 }));
    // In menu text a single '&' marks the access key and is not drawn, so a real one has to be
    // doubled on its way to the popup. The stored name keeps its single '&'.
    EXPECT_EQ(p.items[2].text, "Hall && Plate");
    EXPECT_EQ(p.items[4].text, "Gr\xc3\xbcn && Blau");
    EXPECT_TRUE(p.items[2].checked);
    EXPECT_FALSE(p.items[1].checked);
    // Default alignment: the bottom-right corner of the menu.
    EXPECT_EQ(p.point, (OPoint { 120, 50 }));
    EXPECT_FALSE(p.centred);
    // Dismissed: nothing changes.
    EXPECT_TRUE(link.edits.empty());
    EXPECT_EQ(editor.menu->getSelectedIndex(), 2);
}

TEST_F(MenuFixture, TenItemsFourPerColumnBreakAtFourAndEight)
{
    editor.menu->removeAllItems();
    for (int32_t i = 0; i < 10; ++i)
        editor.menu->addItem(std::to_string(i).c_str());
    pressMenu();
    ASSERT_EQ(link.menu.shown.size(), 1u);
    std::vector<size_t> breaks;
    for (size_t i = 0; i < link.menu.shown[0].items.size(); ++i) {
        if (link.menu.shown[0].items[i].columnBreak)
            breaks.push_back(i);
    }
    // The breaks come before items 4 and 8, and the last column is left with two items. There is
    // no break at item 0.
    EXPECT_EQ(breaks, (std::vector<size_t> { 4, 8 }));
    // Zero turns the columns off, so the second popup must come as one long column.
    editor.menu->setItemsPerColumn(0);
    pressMenu();
    for (const OPopupItem& item : link.menu.shown[1].items)
        EXPECT_FALSE(item.columnBreak);
}

// The point is in window coordinates, and centred tells whether the popup is to be centred on it.
struct AlignCase {
    const char* name;
    int32_t alignment;
    OPoint point;
    bool centred;
};

class MenuAlignTest : public MenuFixture, public ::testing::WithParamInterface<AlignCase> { };

TEST_P(MenuAlignTest, PopupOpensWhereTheAlignmentSays)
{
    editor.menu->setPopupAlignment(GetParam().alignment);
    // The press is at 61,42, which is no corner and no centre of the menu, so opening at the mouse
    // cannot be mistaken for another alignment.
    pressMenu({ 61, 42 });
    ASSERT_EQ(link.menu.shown.size(), 1u);
    EXPECT_EQ(link.menu.shown[0].point, GetParam().point);
    EXPECT_EQ(link.menu.shown[0].centred, GetParam().centred);
}

// The menu covers 40,30 to 120,50, and the corners are read straight from that. The two centred
// cases use the middle of its width, (40 + 120) / 2 = 80, and are the ones that set the flag.
const AlignCase kAlignCases[] = {
    { "AtTheMouse", 0, { 61, 42 }, false },
    { "TopLeft", 1, { 40, 30 }, false },
    { "BottomLeft", 2, { 40, 50 }, false },
    { "TopRight", 3, { 120, 30 }, false },
    { "BottomRight", 4, { 120, 50 }, false },
    { "TopCentre", 5, { 80, 30 }, true },
    { "BottomCentre", 6, { 80, 50 }, true },
};

INSTANTIATE_TEST_SUITE_P(Alignments, MenuAlignTest, ::testing::ValuesIn(kAlignCases),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(MenuFixture, DisabledItemCannotBeChosen)
{
    editor.menu->setItemEnabled(5, false);
    // The script tries to choose the item anyway, so the refusal does not depend on the popup
    // leaving it out.
    link.menu.answers.push_back(5);
    pressMenu();
    ASSERT_EQ(link.menu.shown.size(), 1u);
    EXPECT_FALSE(link.menu.shown[0].items[5].enabled);
    EXPECT_TRUE(link.edits.empty());
    EXPECT_FALSE(editor.menu->isItemEnabled(5));
    // An index past the end counts as not enabled, so asking about it gives an answer and needs no
    // check before the call.
    EXPECT_FALSE(editor.menu->isItemEnabled(99));
}

TEST(MatrixMenuTest, ItemTextsAreCutAndCopiedByTheBufferRule)
{
    MenuScript script;
    ScriptedMenuImp imp(script);
    const std::string longText(300, 'x');
    EXPECT_TRUE(imp.addItem(longText.c_str()));
    char buffer[256];
    // The size passed leaves out the terminator: 255 characters fit in a buffer of 256, and 3 in a
    // buffer of 4. Passing the full size of the array would leave no room for the closing zero.
    ASSERT_TRUE(imp.getItemText(0, buffer, 255));
    EXPECT_EQ(std::strlen(buffer), 255u);
    char small[4];
    ASSERT_TRUE(imp.getItemText(0, small, 3));
    EXPECT_STREQ(small, "xxx");
    // Reading, changing and removing all refuse an index that is negative or past the end, and
    // report it with false.
    EXPECT_FALSE(imp.getItemText(1, buffer, 255));
    EXPECT_FALSE(imp.setItemText(-1, "a"));
    EXPECT_FALSE(imp.removeItem(3));
    // Every '&' is doubled by itself, so a pair that is already there becomes four.
    EXPECT_EQ(OMatrixMenuImp::toMenuText("a&b&&c"), "a&&b&&&&c");
    // Cut never inside a doubled '&'.
    EXPECT_EQ(OMatrixMenuImp::toMenuText("ab&", 3), "ab");
}

} // namespace
} // namespace qb::test
