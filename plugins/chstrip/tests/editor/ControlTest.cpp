// The editor's switches, name display, value fields and meters: bypass switches react only in
// their click rectangle, the knee switch changes once per press and stops at its ends, the
// name is centred or shown from its start, value fields frame their gestures with 2, 3 and 4
// and read typed values in the strip's own notation, meters show the scale steps' frames.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "chstrip/ChStripParameters.h"
#include "chstrip/ChStripScales.h"
#include "chstrip/editor/OHXAQ_AnimVuMeter.h"
#include "chstrip/editor/OHXAQ_FontTextEdit.h"
#include "chstrip/editor/OHXAQ_KneeSwitch.h"
#include "chstrip/editor/OHXAQ_PZBXTextButton.h"
#include "chstrip/testsupport/ChStripEditorRig.h"
#include "editor/EditorTestSupport.h"

namespace qb::test {
namespace {

using namespace qb::chstrip;

class ControlTest : public testing::Test {
protected:
    void SetUp() override { rig_.open(); }
    EditorHarness& h() { return rig_.harness(); }
    // A click at a new moment, so that no two make a double click.
    void click(const OPoint& at)
    {
        h().input.advance(1000);
        h().click(at);
    }

    ChStripEditorRig rig_;
};

TEST_F(ControlTest, BypassSwitchesReactOnlyInTheirClickRectangle)
{
    click({ 10, 296 });
    EXPECT_EQ(rig_.plain(kCompBypass), 0) << "inside the picture, outside the click rectangle";
    click({ 30, 283 });
    EXPECT_EQ(rig_.plain(kCompBypass), 1);
    // The wheel switches on (up) or off (down); up over a switch that is on is taken and
    // sends nothing.
    h().input.setPointer({ 530, 283 });
    h().tick();
    EXPECT_TRUE(h().wheel(1));
    EXPECT_EQ(rig_.plain(kEqBypass), 1);
    const size_t edits = rig_.link().edits.size();
    EXPECT_TRUE(h().wheel(1));
    EXPECT_EQ(rig_.link().edits.size(), edits);
    EXPECT_TRUE(h().wheel(-1));
    EXPECT_EQ(rig_.plain(kEqBypass), 0);
}

TEST_F(ControlTest, TheKneeChangesOncePerPressAndStopsAtItsEnds)
{
    rig_.setPlain(kKnee, kKneeSoft);
    h().tick();
    h().press({ 40, 142 });
    for (int x = 40; x <= 140; x += 10)
        h().move({ x, 142 });
    h().release({ 140, 142 });
    EXPECT_EQ(rig_.plain(kKnee), kKneeSoft) << "the press at Soft found Soft; moving on changes nothing";
    h().input.advance(1000);
    h().press({ 130, 142 });
    h().move({ 40, 142 });
    h().release({ 40, 142 });
    EXPECT_EQ(rig_.plain(kKnee), kKneeHard);
    rig_.setPlain(kKnee, kKneeSoft);
    h().tick();
    EXPECT_TRUE(h().keyDown(kOKeyPageUp));
    h().keyUp(kOKeyPageUp);
    EXPECT_EQ(rig_.plain(kKnee), kKneeHard) << "held at the end";
    h().input.setPointer({ 40, 142 });
    h().tick();
    EXPECT_TRUE(h().wheel(5));
    EXPECT_EQ(rig_.plain(kKnee), kKneeHard);
    EXPECT_TRUE(h().wheel(-1));
    EXPECT_EQ(rig_.plain(kKnee), kKneeMiddle);
}

// A storage whose device holds a given morph name.
class NamedStorage : public OChannel_StripStorage {
public:
    explicit NamedStorage(std::string name)
        : OChannel_StripStorage(false, "/nonexistent/PZBX")
        , name_(std::move(name))
    {
    }
    void readMorphName(MorphName& name) override { name = morphName(name_.c_str()); }

private:
    std::string name_;
};

// The leftmost column in which the button shows a lit pixel of its text.
int32_t firstTextColumn(EditorHarness& h, const ORect& r)
{
    for (int32_t x = r.left; x < r.right; ++x)
        for (int32_t y = r.top + 4; y < r.bottom - 4; ++y)
            if (((h.pixel(x, y) >> 8) & 0xFF) > 150)
                return x;
    return -1;
}

TEST_F(ControlTest, TheNameIsCentredOrShownFromItsStartWhenTooWide)
{
    const ORect rect { 314, 6, 531, 27 };
    struct Row {
        const char* name;
        bool centred;
    };
    for (const Row& row : { Row { "01 Basic", true },
             Row { "A morph data set whose name is far wider than the field can show at once", false } }) {
        NamedStorage storage(row.name);
        rig_.editor().getNameButton()->setStorage(&storage);
        rig_.editor().getNameButton()->setDirty(true);
        h().paint();
        const int32_t first = firstTextColumn(h(), rect);
        if (row.centred)
            EXPECT_GT(first, 380) << row.name;
        else
            EXPECT_LE(first, rect.left + 4 + 3) << row.name;
        rig_.editor().getNameButton()->setStorage(nullptr);
    }
}

TEST_F(ControlTest, WheelStepsOnAFieldSendTwoThenThreeUntilThePointerLeaves)
{
    OHXAQ_FontTextEdit* field = rig_.editor().findValueField(kAttack, false);
    HeardLog heard(&rig_.storage());
    field->addListener(&heard);
    const int32_t attack = rig_.plain(kAttack);
    h().input.setPointer({ 120, 71 });
    h().tick();
    h().wheel(1);
    h().wheel(1);
    h().wheel(1);
    EXPECT_EQ(rig_.plain(kAttack), attack + 3);
    h().input.setPointer({ 150, 200 });
    h().tick();
    EXPECT_EQ(heard.log,
        (std::vector<std::string> { "m2", "1:" + std::to_string(attack + 1), "m3",
            "1:" + std::to_string(attack + 2), "m3", "1:" + std::to_string(attack + 3), "m4" }));
}

struct TypedCase {
    const char* name;
    int32_t parameter;
    OPoint field;
    const char* typed;
    double expected; // the number the new step stands for
};

class TypedValueTest : public ControlTest, public testing::WithParamInterface<TypedCase> { };

TEST_P(TypedValueTest, ATypedValueIsReadInTheStripsNotation)
{
    const TypedCase& c = GetParam();
    OHXAQ_FontTextEdit* field = rig_.editor().findValueField(c.parameter, false);
    HeardLog heard(&rig_.storage());
    field->addListener(&heard);
    h().input.advance(1000);
    h().click(c.field);
    h().input.advance(100);
    h().click(c.field);
    ASSERT_TRUE(field->isEntryOpen());
    // The wheel leaves an open entry alone and the arrow keys go into it.
    const int32_t before = rig_.plain(c.parameter);
    h().wheel(3);
    h().keyDown(kOKeyUp);
    EXPECT_EQ(rig_.plain(c.parameter), before);
    for (const char* p = c.typed; *p != 0; ++p)
        h().keyDown(0, *p);
    h().keyDown(kOKeyReturn);
    EXPECT_FALSE(field->isEntryOpen());
    EXPECT_NEAR(stepNumber(c.parameter, rig_.plain(c.parameter)), c.expected, std::fabs(c.expected) * 0.03);
    // The gesture: begins at the double click, ends as the entry closes, then the value.
    ASSERT_GE(heard.log.size(), 3u);
    EXPECT_EQ(heard.log.front(), "m2");
    EXPECT_EQ(heard.log[heard.log.size() - 2], "m4");
    EXPECT_EQ(heard.log.back().substr(0, heard.log.back().find(':')), std::to_string(c.parameter));
}

INSTANTIATE_TEST_SUITE_P(Fields, TypedValueTest,
    testing::Values(TypedCase { "MidFrequencyInHz", kMidF, { 418, 177 }, "500", 500.0 },
        TypedCase { "MidFrequencyInKilohertz", kMidF, { 418, 177 }, "1.25k", 1250.0 },
        TypedCase { "AttackInMs", kAttack, { 121, 71 }, "10", 10.0 },
        TypedCase { "GainInDb", kMidG, { 420, 195 }, "-6.5", -6.5 }),
    [](const testing::TestParamInfo<TypedCase>& info) { return std::string(info.param.name); });

TEST_F(ControlTest, AFieldWithItsTextHiddenStillDrawsItsBackground)
{
    OHXAQ_FontTextEdit* field = rig_.editor().findValueField(kRatio, false);
    const auto lit = [&] {
        int count = 0;
        for (int32_t x = 109; x < 134; ++x)
            for (int32_t y = 102; y < 113; ++y)
                count += ((h().pixel(x, y) >> 8) & 0xFF) > 150 ? 1 : 0;
        return count;
    };
    h().paint();
    EXPECT_GT(lit(), 10) << "the value's dots";
    field->hideText();
    field->setDirty(true);
    h().paint();
    EXPECT_EQ(lit(), 0);
    EXPECT_NE(h().pixel(120, 107), 0u) << "the field's background";
}

struct MeterCase {
    const char* name;
    int32_t type;
    int32_t device; // the device's meter value
    int32_t frame;
};

class MeterFrameTest : public testing::TestWithParam<MeterCase> { };

TEST_P(MeterFrameTest, FramesOfTheScaleSteps)
{
    const MeterCase& c = GetParam();
    OHXAQ_AnimVuMeter meter(nullptr, { 0, 0, 5, 71 }, c.type);
    EXPECT_EQ(meter.frameOf(float(c.device) / 8191.0f, 37), c.frame);
}

INSTANTIATE_TEST_SUITE_P(Edges, MeterFrameTest,
    testing::Values(
        MeterCase { "ReductionBelowTheFirstThreshold", OHXAQ_AnimVuMeter::kGainReduction, 100, 36 },
        MeterCase { "ReductionAtTheFirstThreshold", OHXAQ_AnimVuMeter::kGainReduction, 5917, 35 },
        MeterCase { "NoReduction", OHXAQ_AnimVuMeter::kGainReduction, 8190, 0 },
        MeterCase { "NoReadingYet", OHXAQ_AnimVuMeter::kGainReduction, 0, 0 },
        MeterCase { "LevelSilent", OHXAQ_AnimVuMeter::kLeft, 0, 0 },
        MeterCase { "LevelFirstStep", OHXAQ_AnimVuMeter::kRight, 1733, 1 },
        MeterCase { "LevelAtTheLastThreshold", OHXAQ_AnimVuMeter::kLeft, 8191, 34 }),
    [](const testing::TestParamInfo<MeterCase>& info) { return std::string(info.param.name); });

} // namespace
} // namespace qb::test
