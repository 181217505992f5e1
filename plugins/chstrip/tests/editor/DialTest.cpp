// The knobs on the editor's event clock: a guide knob grows out of its small knob in 200 ms,
// shrinks back in 200 ms and times out 2000 ms after the last wheel or key input; a first
// notch or key only opens it, a press held in its centre changes nothing; the Drive knob's
// guide ends after its hold time; the Morph knob glides to its value in steps and arrives
// exactly, and its edited look gives way to a new value and to the highlight.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "chstrip/ChStripParameters.h"
#include "chstrip/editor/OHXAQ_EditDialImp.h"
#include "chstrip/editor/OHXAQ_FontTextEdit.h"
#include "chstrip/editor/OHXAQ_GuideLowerDial.h"
#include "chstrip/editor/OHXAQ_GuideUpperDial.h"
#include "chstrip/editor/OHXAQ_MorphDial.h"
#include "chstrip/testsupport/ChStripEditorRig.h"
#include "editor/EditorTestSupport.h"

namespace qb::test {
namespace {

using namespace qb::chstrip;

constexpr OPoint kAttackAt { 89, 71 };

class GuideTest : public testing::Test {
protected:
    void SetUp() override
    {
        rig_.open();
        h().input.setPointer(kAttackAt);
        h().tick();
        guide_ = rig_.editor().findGuideKnob(kAttack);
        ASSERT_NE(guide_, nullptr);
        heard_ = std::make_unique<HeardLog>(&rig_.storage());
        guide_->addListener(heard_.get());
    }
    EditorHarness& h() { return rig_.harness(); }
    // Ticks of 10 ms until the guide reaches state or limitMs pass; the time it took.
    int32_t ticksUntil(int32_t state, int32_t limitMs)
    {
        for (int32_t t = 0; t <= limitMs; t += 10) {
            if (guide_->getState() == state)
                return t;
            h().tick(1, 10);
        }
        return -1;
    }

    ChStripEditorRig rig_;
    OHXAQ_GuideUpperDial* guide_ = nullptr;
    std::unique_ptr<HeardLog> heard_;
};

TEST_F(GuideTest, GeometryOfTheSmallAndTheLargeKnob)
{
    EXPECT_EQ(guide_->smallRect(), (ORect { 83, 65, 96, 78 }));
    // e = g = (107 - 13) / 2 = 47; the inner rectangle keeps the middle fifth: 27 x 27.
    EXPECT_EQ(guide_->largeRect(), (ORect { 36, 18, 143, 125 }));
    EXPECT_EQ(guide_->innerRect(), (ORect { 76, 58, 103, 85 }));
    EXPECT_TRUE(guide_->isClosed());
    EXPECT_FALSE(guide_->isVisible());
}

TEST_F(GuideTest, AWheelOpensIn200MsTheNextNotchStepsThenItClosesAfter2000Ms)
{
    const int32_t attack = rig_.plain(kAttack);
    EXPECT_TRUE(h().wheel(1));
    EXPECT_EQ(rig_.plain(kAttack), attack) << "the first notch only opens the guide";
    EXPECT_EQ(guide_->getState(), OHXAQ_GuideUpperDial::kOpening);
    EXPECT_EQ(heard_->log, (std::vector<std::string> { "m1" }));
    // The first look starts the clock; the large knob is reached 200 ms later.
    const int32_t opening = ticksUntil(OHXAQ_GuideUpperDial::kOpen, 400);
    EXPECT_GE(opening, 190);
    EXPECT_LE(opening, 220);
    EXPECT_TRUE(rig_.editor().findValueField(kAttack, true)->isVisible());
    EXPECT_FALSE(rig_.editor().findValueField(kAttack, false)->isTextVisible());

    h().wheel(1);
    EXPECT_EQ(rig_.plain(kAttack), attack + 1);
    // 2000 ms after that notch it closes by itself, and shrinks back in 200 ms.
    const int32_t open = ticksUntil(OHXAQ_GuideUpperDial::kClosing, 2500);
    EXPECT_GE(open, 1990);
    EXPECT_LE(open, 2010);
    EXPECT_EQ(heard_->log.back(), "m0");
    const int32_t closing = ticksUntil(OHXAQ_GuideUpperDial::kClosed, 400);
    EXPECT_GE(closing, 190);
    EXPECT_LE(closing, 220);
    EXPECT_FALSE(guide_->isVisible());
    EXPECT_TRUE(rig_.editor().findValueField(kAttack, false)->isTextVisible());
}

TEST_F(GuideTest, AStepKeyOnlyOpensTheGuideAndEnterClosesIt)
{
    h().click(kAttackAt, kOMouseSecondary);
    const int32_t attack = rig_.plain(kAttack);
    EXPECT_TRUE(h().keyDown(kOKeyUp));
    h().keyUp(kOKeyUp);
    EXPECT_EQ(rig_.plain(kAttack), attack);
    ticksUntil(OHXAQ_GuideUpperDial::kOpen, 400);
    h().keyDown(kOKeyUp);
    h().keyUp(kOKeyUp);
    EXPECT_EQ(rig_.plain(kAttack), attack + 1);
    h().keyDown(kOKeyEnter);
    EXPECT_EQ(guide_->getState(), OHXAQ_GuideUpperDial::kClosing);
}

TEST_F(GuideTest, APressHeldInTheCentreChangesNothingAndKeepsTheGuideOpen)
{
    const float value = rig_.storage().getNormalized(kAttack);
    h().press(kAttackAt);
    h().tick(5, 10);
    h().move({ kAttackAt.x + 4, kAttackAt.y + 3 });
    h().release({ kAttackAt.x + 4, kAttackAt.y + 3 });
    EXPECT_EQ(rig_.storage().getNormalized(kAttack), value);
    // Opened by the mouse and released while still growing: it stays open past 2000 ms.
    h().tick(250, 10);
    EXPECT_EQ(guide_->getState(), OHXAQ_GuideUpperDial::kOpen);
    EXPECT_EQ(heard_->log, (std::vector<std::string> { "m1" }));
    // Released once fully open, it closes.
    h().press(kAttackAt);
    h().release(kAttackAt);
    EXPECT_EQ(guide_->getState(), OHXAQ_GuideUpperDial::kClosing);
    EXPECT_EQ(rig_.storage().getNormalized(kAttack), value);
}

TEST_F(GuideTest, ADragOutOfTheCentreTurnsTheKnobAndTheReleaseOfAnOpenGuideClosesIt)
{
    const int32_t attack = rig_.plain(kAttack);
    h().press(kAttackAt);
    h().tick(30, 10);
    ASSERT_EQ(guide_->getState(), OHXAQ_GuideUpperDial::kOpen);
    // Out to the right of the centre, then round clockwise over the top to the right.
    const OPoint c = centreOf(guide_->largeRect());
    for (const OPoint p : { OPoint { c.x - 30, c.y + 10 }, OPoint { c.x - 30, c.y },
             OPoint { c.x - 20, c.y - 20 }, OPoint { c.x, c.y - 30 }, OPoint { c.x + 20, c.y - 20 } })
        h().move(p);
    EXPECT_GT(rig_.plain(kAttack), attack);
    h().release({ c.x + 20, c.y - 20 });
    EXPECT_EQ(guide_->getState(), OHXAQ_GuideUpperDial::kClosing);
    EXPECT_EQ(heard_->log.front(), "m1");
    EXPECT_EQ(heard_->log.back(), "m0");
}

TEST(DriveDialTest, ItsGuideEndsTwoSecondsAfterTheLastInput)
{
    ChStripEditorRig rig;
    rig.open();
    OHXAQ_DriveDial& drive = *rig.editor().getDriveDial();
    HeardLog heard;
    drive.addListener(&heard);
    rig.harness().input.setPointer({ 202, 191 });
    rig.harness().tick();
    rig.harness().wheel(1);
    EXPECT_TRUE(drive.isGuideShowing());
    rig.harness().tick(199, 10);
    EXPECT_TRUE(drive.isGuideShowing());
    rig.harness().tick(2, 10);
    EXPECT_FALSE(drive.isGuideShowing());
    ASSERT_FALSE(heard.log.empty());
    EXPECT_EQ(heard.log.front(), "m1");
    EXPECT_EQ(heard.log.back(), "m0");
}

class MorphDialTest : public testing::Test {
protected:
    void SetUp() override
    {
        rig_.open();
        morph_ = rig_.editor().getMorphDial();
    }
    int32_t column() const
    {
        OAnimDesc desc;
        morph_->getAnimDesc(desc);
        return desc.offset.x / 164;
    }

    ChStripEditorRig rig_;
    OHXAQ_MorphDial* morph_ = nullptr;
};

TEST_F(MorphDialTest, ANewValueIsReachedInStepsAndExactly)
{
    ASSERT_EQ(morph_->getShownFrame(), 0);
    rig_.setPlain(kMorph, 120);
    std::vector<int32_t> shown;
    for (int i = 0; i < 60 && (shown.empty() || shown.back() != 100); ++i) {
        rig_.harness().tick(1, 30);
        if (shown.empty() || shown.back() != morph_->getShownFrame())
            shown.push_back(morph_->getShownFrame());
    }
    ASSERT_FALSE(shown.empty());
    EXPECT_EQ(shown.back(), 100) << "arrives exactly";
    EXPECT_GE(shown.size(), 5u) << "in several redraws";
    EXPECT_LT(shown.front(), 30) << "not in one jump";
    for (size_t i = 1; i < shown.size(); ++i)
        EXPECT_GT(shown[i], shown[i - 1]);
}

TEST_F(MorphDialTest, TheEditedLookShowsOnlyUnhighlightedAndANewValueClearsIt)
{
    morph_->setEdited(true);
    EXPECT_EQ(column(), 2);
    morph_->setHighlight(true, true);
    EXPECT_EQ(column(), 1);
    morph_->setHighlight(false, true);
    EXPECT_EQ(column(), 2);
    // The same value again changes nothing; another clears the edited look.
    morph_->setValue(morph_->getValue());
    EXPECT_TRUE(morph_->isEdited());
    morph_->setValue(0.5f);
    EXPECT_FALSE(morph_->isEdited());
    EXPECT_EQ(column(), 0);
}

} // namespace
} // namespace qb::test
