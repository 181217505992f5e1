// The editor built only from widget tables, headless, against its checked-in pictures: page A
// as it opens and page B once shown, over the toy effect's parameters at their defaults (as
// the toy module shows it: its menu lists the modes, its fields show their values). The
// tolerance is GoldenTolerance's.
//
// To redraw the pictures after a deliberate change of the art or the tables, run the test with
// QB_WRITE_GOLDEN=1 and look at the new files before committing them.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "framework/testsupport/ToyEffect.h"
#include "gui/testsupport/EditorHarness.h"
#include "gui/testsupport/GoldenImage.h"
#include "gui/testsupport/HarnessEditor.h"
#include "gui/testsupport/TableDemoEditor.h"
#include "gui/testsupport/TestHostLink.h"
#include "gui/widgets/OView.h"
#include "sdk/draw/Image.h"

namespace qb::test {
namespace {

struct PageCase {
    const char* name;
    bool pageB;
};

class TableDemoTest : public testing::TestWithParam<PageCase> { };

TEST_P(TableDemoTest, ThePageMatchesItsPicture)
{
    toyConfig() = ToyConfig {};
    ToyInstance toy;
    TestHostLink link { &harnessResources() };
    link.storage = &toy.storage();
    TableDemoEditor editor { &link };
    EditorHarness harness { editor };
    harness.open();
    ASSERT_NE(editor.getPageAView(), nullptr);
    ASSERT_NE(editor.getPageBView(), nullptr);
    if (GetParam().pageB)
        editor.showPageB();
    harness.paint();
    const qb::draw::Image& shot = harness.window()->image();
    ASSERT_EQ(shot.width(), TableDemoEditor::kWidth);
    ASSERT_EQ(shot.height(), TableDemoEditor::kHeight);

    const std::string golden = std::string(QB_GUI_TESTDATA) + "/table-demo-" + GetParam().name + ".png";
    if (std::getenv("QB_WRITE_GOLDEN") != nullptr) {
        ASSERT_TRUE(shot.writePng(golden));
        GTEST_SKIP() << "picture written to " << golden;
    }
    const qb::draw::Image expected = readPng(golden);
    ASSERT_EQ(expected.width(), shot.width()) << golden;
    ASSERT_EQ(expected.height(), shot.height()) << golden;
    const GoldenTolerance tolerance;
    EXPECT_LE(mismatchShare(shot, expected, tolerance.channel), tolerance.share)
        << "the page is in " << (shot.writePng("table-demo-actual.png"), "table-demo-actual.png");
}

INSTANTIATE_TEST_SUITE_P(Pages, TableDemoTest,
    testing::Values(PageCase { "a", false }, PageCase { "b", true }),
    [](const testing::TestParamInfo<PageCase>& info) { return std::string(info.param.name); });

// The editor open on the toy effect at its defaults.
struct OpenDemo {
    OpenDemo()
    {
        toyConfig() = ToyConfig {};
        link.storage = &toy.storage();
        harness.open();
    }
    ToyInstance toy;
    TestHostLink link { &harnessResources() };
    TableDemoEditor editor { &link };
    EditorHarness harness { editor };
};

// The tall sliders move along their tracks: a drag from the bottom of each to its top takes
// its parameter up to the maximum.
struct DemoSliderCase {
    const char* name;
    int32_t tag;
    OPoint bottom;
    OPoint top;
};

class TableDemoSliders : public testing::TestWithParam<DemoSliderCase> { };

TEST_P(TableDemoSliders, ADragUpRaisesTheParameter)
{
    const DemoSliderCase& c = GetParam();
    OpenDemo demo;
    demo.harness.press(c.bottom);
    demo.harness.move({ c.bottom.x, (c.bottom.y + c.top.y) / 2 });
    demo.harness.move(c.top);
    demo.harness.release(c.top);
    std::vector<float> values;
    for (const TestHostLink::Edit& e : demo.link.edits)
        if (e.index == c.tag)
            values.push_back(e.value);
    ASSERT_GE(values.size(), 2u);
    EXPECT_LT(values.front(), values.back());
    EXPECT_GT(values.back(), 0.9f);
}

INSTANTIATE_TEST_SUITE_P(Sliders, TableDemoSliders,
    testing::Values(DemoSliderCase { "Knob", 2, { 160, 218 }, { 160, 86 } },
        DemoSliderCase { "Anim", 0, { 206, 212 }, { 206, 76 } }),
    [](const testing::TestParamInfo<DemoSliderCase>& info) { return std::string(info.param.name); });

TEST(TableDemoPagesTest, EachPagesButtonShowsTheOther)
{
    OpenDemo demo;
    const OPoint button { TableDemoEditor::kPageSwitchX, TableDemoEditor::kPageSwitchY };
    ASSERT_TRUE(demo.editor.getPageAView()->isVisible());
    demo.harness.click(button);
    EXPECT_TRUE(demo.editor.getPageBView()->isVisible());
    EXPECT_FALSE(demo.editor.getPageAView()->isVisible());
    demo.harness.click(button);
    EXPECT_TRUE(demo.editor.getPageAView()->isVisible());
    EXPECT_FALSE(demo.editor.getPageBView()->isVisible());
    EXPECT_TRUE(demo.link.edits.empty()) << "the buttons name no parameter";
}

} // namespace
} // namespace qb::test
