// The morph-data browser over a tree of files the test writes: the thumb, the held scroll
// buttons' timing, the wheel and the track, what OK shows, double clicks, keys, and what
// accepting a data set does: its block goes to the device (through the fake memory server),
// the effect loads it and the host hears of every changed value; a block the device refuses
// changes nothing.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "chstrip/ChStripParameters.h"
#include "chstrip/PZBX_Manager.h"
#include "chstrip/editor/OHXAQ_FileDialog.h"
#include "chstrip/testsupport/ChStripEditorRig.h"
#include "editor/EditorTestSupport.h"
#include "memapi/testsupport/FakeMemApi.h"
#include "support/ChStripFixtures.h"
#include "testsupport/TempDir.h"

namespace qb::test {
namespace {

using namespace qb::chstrip;

constexpr OPoint kNameButton { 420, 16 };
constexpr OPoint kRowDown { 527, 250 };
constexpr OPoint kOk { 392, 288 };
constexpr OPoint kThumb { 527, 150 };

// A slot table whose Attack column tells the data sets apart.
MorphTable tableOf(int16_t attack)
{
    MorphTable t = initialMorphTable();
    for (auto& row : t)
        row[0] = attack;
    return t;
}

// Collections Drums (Kick, Snare), Many (Set 00 .. Set 24) and Vocals (Bright, Warm), and the
// data set "01 Basic" at the top; extra adds a collection "Lots" of that many sets.
std::string writeTree(TempDir& dir, int extra = 0)
{
    const std::string root = dir.file("PZBX");
    const auto put = [&](const std::string& path, int16_t attack) {
        std::filesystem::create_directories(std::filesystem::path(path).parent_path());
        writeFile(path, makeMorphBlock(tableOf(attack), { '0', '0', '0', '1' }));
    };
    put(root + "/01 Basic.pzqx", 100);
    put(root + "/Drums/Kick.pzqx", 110);
    put(root + "/Drums/Snare.pzqx", 120);
    put(root + "/Vocals/Warm.pzqx", 130);
    put(root + "/Vocals/Bright.pzqx", 140);
    for (int i = 0; i < 25; ++i)
        put(root + "/Many/Set " + (i < 10 ? "0" : "") + std::to_string(i) + ".pzqx", int16_t(150 + i));
    for (int i = 0; i < extra; ++i)
        put(root + "/Lots/Item " + std::to_string(1000 + i) + ".pzqx", 90);
    return root;
}

// Row i of the list.
OPoint row(int32_t i)
{
    return { 380, 45 + 19 * i + 9 };
}

class BrowserTest : public testing::Test {
protected:
    explicit BrowserTest(int extra = 0)
        : rig_(false, writeTree(dir_, extra))
    {
        useStripRanges(server_);
    }
    void SetUp() override
    {
        rig_.storage().attachDevice(&server_, 0, false);
        rig_.open();
        browser_ = rig_.editor().getBrowser();
        click(kNameButton);
        ASSERT_TRUE(browser_->isVisible());
    }
    void TearDown() override { rig_.storage().attachDevice(nullptr, 0, false); }
    EditorHarness& h() { return rig_.harness(); }
    void click(const OPoint& at)
    {
        h().input.advance(1000);
        h().click(at);
    }
    void doubleClick(const OPoint& at)
    {
        click(at);
        h().input.advance(100);
        h().click(at);
    }
    std::string currentName() const { return browser_->current() ? browser_->current()->getName() : ""; }
    std::string rowName(int32_t index) const
    {
        PZBX_Data* node = browser_->nodeAt(index);
        return node ? node->getName() : "";
    }

    TempDir dir_ { "chst-browser" };
    FakeMemApi server_;
    ChStripEditorRig rig_;
    OHXAQ_FileDialog* browser_ = nullptr;
};

TEST_F(BrowserTest, ShowsCollectionsFirstAndTheThumbFillsTheTrackWhileTheListFits)
{
    ASSERT_EQ(browser_->visibleCount(), 4);
    EXPECT_EQ(rowName(0), "Drums");
    EXPECT_EQ(rowName(3), "01 Basic");
    browser_->computeThumb();
    ORect thumb, track;
    browser_->getPartRect(OHXAQ_FileDialog::kThumb, thumb);
    browser_->getPartRect(OHXAQ_FileDialog::kTrack, track);
    EXPECT_EQ(thumb, track);
    // Nothing to drag.
    h().press(kThumb);
    EXPECT_EQ(browser_->getPressedPart(), -1);
    h().move({ kThumb.x, kThumb.y + 60 });
    h().release({ kThumb.x, kThumb.y + 60 });
    EXPECT_EQ(browser_->getFirstRow(), 0);
}

TEST_F(BrowserTest, AHeldRowButtonScrollsAtOnceThenAfter500MsThenEvery150Ms)
{
    // Many opens below its name: 29 rows.
    click({ 323, row(1).y });
    ASSERT_EQ(browser_->visibleCount(), 29);
    // A plain click: one row.
    click(kRowDown);
    EXPECT_EQ(browser_->getFirstRow(), 1);
    click({ 527, 52 });
    ASSERT_EQ(browser_->getFirstRow(), 0);
    // Held: a row at once, the next 500 ms later, then one every 150 ms.
    h().input.advance(1000);
    h().press(kRowDown);
    std::vector<int32_t> when;
    int32_t first = browser_->getFirstRow();
    EXPECT_EQ(first, 1);
    for (int32_t t = 10; t <= 1000; t += 10) {
        h().tick(1, 10);
        if (browser_->getFirstRow() != first) {
            first = browser_->getFirstRow();
            when.push_back(t);
        }
    }
    h().release(kRowDown);
    ASSERT_GE(when.size(), 3u);
    EXPECT_EQ(when[0], 500);
    EXPECT_EQ(when[1], 650);
    EXPECT_EQ(when[2], 800);
}

// With Many open the list has 29 rows: the first shown row goes from 0 to 17, and the thumb
// is 69 pixels of the track's 167 (y 75 to 242).
class BrowserScrollTest : public BrowserTest {
protected:
    void SetUp() override
    {
        BrowserTest::SetUp();
        click({ 323, row(1).y }); // open Many
        ASSERT_EQ(browser_->visibleCount(), 29);
    }
    void startAt(int32_t first)
    {
        browser_->scrollToTop();
        browser_->scrollBy(first);
        ASSERT_EQ(browser_->getFirstRow(), first);
    }
};

struct WheelRow {
    const char* name;
    OPoint at;
    int32_t first;
    int32_t distance; // away from the user is positive
    int32_t expected; // the first row after
    bool taken;
};

TEST_F(BrowserScrollTest, TheWheelScrollsOverTheListAndTheTrackOnly)
{
    const WheelRow rows[] = {
        { "TowardsTheUserInTheList", row(5), 0, -1, 1, true },
        { "AwayInTheTrack", { 527, 150 }, 5, 2, 3, true },
        { "ManyNotchesStopAtTheEnd", row(3), 10, -20, 17, true },
        { "PastTheEndNotTaken", row(3), 17, -1, 17, false },
        { "AboveTheTopNotTaken", { 527, 150 }, 0, 1, 0, false },
        { "OverARowButtonNotTaken", kRowDown, 5, -1, 5, false },
        { "OverOkNotTaken", kOk, 5, 1, 5, false },
    };
    for (const WheelRow& r : rows) {
        SCOPED_TRACE(r.name);
        startAt(r.first);
        h().input.setPointer(r.at);
        h().tick();
        EXPECT_EQ(h().wheel(r.distance), r.taken);
        EXPECT_EQ(browser_->getFirstRow(), r.expected);
    }
}

struct TrackRow {
    const char* name;
    int32_t first;
    int32_t y; // of the click in the track
    int32_t expected;
};

TEST_F(BrowserScrollTest, AClickInTheTrackPagesTowardsItAndStopsAtTheEnds)
{
    const TrackRow rows[] = {
        { "BelowTheThumbDown", 0, 230, 12 },
        { "AboveTheThumbUp", 17, 90, 5 },
        { "PastTheTopToTheFirstRow", 5, 80, 0 },
        { "PastTheEndToTheLastRow", 12, 240, 17 },
    };
    for (const TrackRow& r : rows) {
        SCOPED_TRACE(r.name);
        startAt(r.first);
        click({ 527, r.y });
        EXPECT_EQ(browser_->getFirstRow(), r.expected);
        EXPECT_EQ(browser_->getPressedPart(), -1);
    }
}

TEST_F(BrowserScrollTest, AHeldTrackPagesAtOnceThenAfter500MsAndStopsAtTheEnd)
{
    h().input.advance(1000);
    h().press({ 527, 230 });
    EXPECT_EQ(browser_->getFirstRow(), 12);
    EXPECT_EQ(browser_->getPressedPart(), OHXAQ_FileDialog::kTrack);
    h().tick(49, 10);
    EXPECT_EQ(browser_->getFirstRow(), 12);
    h().tick(1, 10); // 500 ms
    EXPECT_EQ(browser_->getFirstRow(), 17);
    EXPECT_EQ(browser_->getPressedPart(), -1) << "the end ends the press";
    h().tick(50, 10);
    h().release({ 527, 230 });
    EXPECT_EQ(browser_->getFirstRow(), 17);
}

TEST_F(BrowserTest, OkIsDisabledForACollectionOrTheLoadedSetAndDoesNothingThen)
{
    click(row(0)); // Drums: a collection
    EXPECT_EQ(browser_->partFrame(OHXAQ_FileDialog::kOk), 0);
    click(kOk);
    EXPECT_TRUE(browser_->isVisible());
    click(row(3)); // 01 Basic, not loaded yet
    EXPECT_EQ(browser_->partFrame(OHXAQ_FileDialog::kOk), 1);
    click(kOk);
    EXPECT_FALSE(browser_->isVisible());
    EXPECT_STREQ(rig_.effect().getProgramName(), "01 Basic");
    // Open again: the loaded set is current, OK is disabled and a double click does nothing.
    click(kNameButton);
    EXPECT_EQ(currentName(), "01 Basic");
    EXPECT_EQ(browser_->partFrame(OHXAQ_FileDialog::kOk), 0);
    const size_t writes = server_.calls().size();
    doubleClick(row(3));
    EXPECT_TRUE(browser_->isVisible());
    EXPECT_EQ(server_.calls().size(), writes);
}

TEST_F(BrowserTest, ADoubleClickedDataSetGoesToTheDeviceTheEffectAndTheHost)
{
    click({ 323, row(0).y }); // open Drums
    ASSERT_EQ(rowName(1), "Kick");
    doubleClick(row(1));
    EXPECT_FALSE(browser_->isVisible());
    EXPECT_EQ(morphTables(server_).size(), 1u) << "the block went to the device";
    EXPECT_STREQ(rig_.effect().getProgramName(), "Kick");
    EXPECT_EQ(rig_.effect().getSlotValue(0, 0), 110);
    ASSERT_FALSE(rig_.link().commits.empty());
    EXPECT_EQ(rig_.link().commits.back(), -1) << "the host hears of every changed value";
}

TEST_F(BrowserTest, ABlockTheDeviceRefusesChangesNothing)
{
    server_.fail("setMorphingTable");
    const MorphTable before = rig_.effect().getMorphTable();
    PZBX_Manager& manager = *rig_.storage().getMorphDataManager();
    PZBX_Data* selected = manager.getSelection();
    click({ 323, row(2).y }); // open Vocals
    doubleClick(row(3)); // Warm
    EXPECT_FALSE(browser_->isVisible()) << "closed anyway";
    EXPECT_EQ(rig_.effect().getMorphTable(), before);
    EXPECT_STRNE(rig_.effect().getProgramName(), "Warm");
    EXPECT_EQ(manager.getSelection(), selected) << "the refused set does not show as loaded";
    EXPECT_TRUE(rig_.link().commits.empty());
}

TEST_F(BrowserTest, KeysMoveTheCurrentRowFoldCollectionsAndAccept)
{
    click(row(0));
    h().keyDown(kOKeyDown);
    EXPECT_EQ(currentName(), "Many");
    h().keyDown(kOKeyLeft);
    EXPECT_EQ(browser_->visibleCount(), 4) << "Left on a collapsed collection does nothing";
    h().keyDown(kOKeyRight);
    EXPECT_EQ(browser_->visibleCount(), 29);
    h().keyDown(kOKeyRight);
    EXPECT_EQ(browser_->visibleCount(), 29) << "Right on an expanded one does nothing";
    // Page Down past the end makes the last row current and keeps it in view.
    h().keyDown(kOKeyPageDown);
    h().keyDown(kOKeyPageDown);
    h().keyDown(kOKeyPageDown);
    EXPECT_EQ(currentName(), "01 Basic");
    EXPECT_EQ(browser_->getFirstRow(), 17);
    h().keyDown(kOKeyPageUp);
    EXPECT_EQ(currentName(), "Set 14");
    h().keyDown(kOKeyReturn);
    EXPECT_FALSE(browser_->isVisible());
    EXPECT_STREQ(rig_.effect().getProgramName(), "Set 14");
    // Escape closes without loading.
    click(kNameButton);
    h().keyDown(kOKeyDown);
    h().keyDown(kOKeyEscape);
    EXPECT_FALSE(browser_->isVisible());
    EXPECT_STREQ(rig_.effect().getProgramName(), "Set 14");
}

TEST_F(BrowserTest, CollapsingAtTheEndKeepsTheListFilled)
{
    click({ 323, row(1).y }); // open Many
    click({ 527, 265 }); // to the bottom
    ASSERT_EQ(browser_->getFirstRow(), 17);
    browser_->toggleCollection(browser_->nodeAt(1), true);
    EXPECT_EQ(browser_->visibleCount(), 4);
    EXPECT_EQ(browser_->getFirstRow(), 0);
}

class LongBrowserTest : public BrowserTest {
protected:
    LongBrowserTest()
        : BrowserTest(300)
    {
    }
};

TEST_F(LongBrowserTest, TheThumbIsNeverShorterThanSevenPixels)
{
    click({ 323, row(1).y }); // Lots: 300 rows
    ASSERT_EQ(browser_->visibleCount(), 305);
    browser_->computeThumb();
    ORect thumb;
    browser_->getPartRect(OHXAQ_FileDialog::kThumb, thumb);
    EXPECT_EQ(thumb.height(), 7);
    // Dragged to the bottom of the track, the list ends at its last row.
    h().input.advance(1000);
    h().press({ 527, thumb.top + 2 });
    h().move({ 527, 260 });
    h().release({ 527, 260 });
    EXPECT_EQ(browser_->getFirstRow(), 305 - 12);
}

} // namespace
} // namespace qb::test
