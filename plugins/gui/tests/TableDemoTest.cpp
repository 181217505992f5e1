// The editor built only from widget tables, headless, against its checked-in pictures: page A
// as it opens and page B once shown. Fonts and anti-aliasing may differ by a little between
// machines, so a pixel matches when each channel is within kChannelTolerance, and a page
// matches when at most kMismatchShare of its pixels do not.
//
// To redraw the pictures after a deliberate change of the art or the tables, run the test with
// QB_WRITE_GOLDEN=1 and look at the new files before committing them.
#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "gui/testsupport/EditorHarness.h"
#include "gui/testsupport/HarnessEditor.h"
#include "gui/testsupport/TableDemoEditor.h"
#include "gui/testsupport/TestHostLink.h"
#include "gui/widgets/OView.h"
#include "sdk/draw/Image.h"

namespace qb::test {
namespace {

constexpr int kChannelTolerance = 24;
constexpr double kMismatchShare = 0.005;

qb::draw::Image readPng(const std::string& path)
{
    std::ifstream file(path, std::ios::binary);
    const std::vector<uint8_t> bytes(
        (std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
    return qb::draw::Image::decodePng(bytes);
}

bool near(uint32_t a, uint32_t b)
{
    for (int shift = 0; shift < 32; shift += 8) {
        const int d = int((a >> shift) & 0xFF) - int((b >> shift) & 0xFF);
        if (d > kChannelTolerance || d < -kChannelTolerance)
            return false;
    }
    return true;
}

struct PageCase {
    const char* name;
    bool pageB;
};

class TableDemoTest : public testing::TestWithParam<PageCase> { };

TEST_P(TableDemoTest, ThePageMatchesItsPicture)
{
    TestHostLink link { &harnessResources() };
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
    int64_t mismatches = 0;
    for (int32_t y = 0; y < shot.height(); ++y)
        for (int32_t x = 0; x < shot.width(); ++x)
            mismatches += near(shot.pixel(x, y), expected.pixel(x, y)) ? 0 : 1;
    const double share = double(mismatches) / double(shot.width() * shot.height());
    EXPECT_LE(share, kMismatchShare) << mismatches << " pixels differ; the page is in "
                                     << (shot.writePng("table-demo-actual.png"), "table-demo-actual.png");
}

INSTANTIATE_TEST_SUITE_P(Pages, TableDemoTest,
    testing::Values(PageCase { "a", false }, PageCase { "b", true }),
    [](const testing::TestParamInfo<PageCase>& info) { return std::string(info.param.name); });

} // namespace
} // namespace qb::test
