// The channel-strip editor window in both builds: every control at its place, the sections
// that follow the bypass switches, the highlights of what the user works (the Morph knob's
// whole set, an EQ band's controls, a guide handed over to the Morph knob), the window
// disabled under the browser and the about box, the detached overlay, a key or a press that
// keeps the other input out, the focus lost in the middle of a gesture, and the device's
// morph name that selects and loads its set.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "chstrip/ChStripParameters.h"
#include "chstrip/PZBX_Manager.h"
#include "chstrip/editor/OHXAQ_AnimOnOffButton.h"
#include "chstrip/editor/OHXAQ_AnimVuMeter.h"
#include "chstrip/editor/OHXAQ_CompGraph.h"
#include "chstrip/editor/OHXAQ_EditDialImp.h"
#include "chstrip/editor/OHXAQ_FileDialog.h"
#include "chstrip/editor/OHXAQ_FontTextEdit.h"
#include "chstrip/editor/OHXAQ_GuideLowerDial.h"
#include "chstrip/editor/OHXAQ_GuideUpperDial.h"
#include "chstrip/editor/OHXAQ_KneeSwitch.h"
#include "chstrip/editor/OHXAQ_MorphDial.h"
#include "chstrip/editor/OHXAQ_PZBXTextButton.h"
#include "chstrip/testsupport/ChStripEditorRig.h"
#include "editor/EditorTestSupport.h"
#include "gui/widgets/HXAQ_AboutPicture.h"
#include "gui/widgets/OPicture.h"
#include "memapi/testsupport/FakeMemApi.h"
#include "support/ChStripFixtures.h"
#include "testsupport/TempDir.h"

namespace qb::test {
namespace {

using namespace qb::chstrip;

// The first control of a tag, in creation order.
OControl* control(OChannel_StripEditor& editor, int32_t tag)
{
    // The loop returns at the first match, so a later control that carries the same tag is not
    // looked at.
    for (int32_t i = 0; i < editor.getControls().count(); ++i)
        if (editor.getControls().at(i)->getTag() == tag)
            return editor.getControls().at(i);
    // A tag without a control shows up as a wrong rectangle where the caller goes through rectOf.
    // Callers that ask the result directly, such as for isVisible, need the tag to exist.
    return nullptr;
}

// A null pane gives a default-constructed rectangle, so a missing control fails its comparison
// with a readable message instead of stopping the whole test program.
ORect rectOf(const OPane* pane)
{
    ORect r;
    if (pane != nullptr)
        pane->getRect(r);
    return r;
}

// The rectangle reads left, top, right, bottom, the last two exclusive: Attack's 83, 65, 96, 78 is
// a knob of 13 by 13 pixels.
struct Place {
    int32_t tag;
    ORect rect;
};

// The tests further down click at fixed points inside these rectangles: 89, 71 is the centre of
// Attack, 280, 254 lies in Morph, 200, 190 in Drive, 30, 283 in the compressor bypass, 420, 16 in
// the name button. Whoever moves a control here has to check those points as well.
const Place kPlaces[] = {
    { kAttack, { 83, 65, 96, 78 } },
    { kRelease, { 83, 83, 96, 96 } },
    { kRatio, { 83, 101, 96, 114 } },
    { kSideChainF, { 83, 197, 96, 210 } },
    { kSideChainG, { 83, 215, 96, 228 } },
    { kSideChainQ, { 83, 179, 96, 192 } },
    { kKnee, { 29, 136, 146, 149 } },
    { kDrive, { 174, 163, 230, 219 } },
    { kTotalGain, { 474, 223, 487, 236 } },
    { kHighF, { 474, 171, 487, 184 } },
    { kHighG, { 474, 189, 487, 202 } },
    { kMidF, { 387, 171, 400, 184 } },
    { kMidG, { 387, 189, 400, 202 } },
    { kMidQ, { 387, 153, 400, 166 } },
    { kLowF, { 300, 171, 313, 184 } },
    { kLowG, { 300, 189, 313, 202 } },
    { kMorph, { 198, 214, 362, 306 } },
    { kCompBypass, { 5, 265, 76, 302 } },
    { kEqBypass, { 484, 265, 555, 302 } },
    { kTagCompLook, { 27, 57, 236, 233 } },
    { kTagEqLook, { 283, 138, 533, 217 } },
    { kTagTotalGainLook, { 283, 218, 533, 239 } },
    { kTagLedLow, { 283, 138, 309, 151 } },
    { kTagLedMid, { 370, 138, 393, 151 } },
    { kTagLedHigh, { 457, 138, 484, 151 } },
    { kTagCompGraph, { 156, 57, 236, 132 } },
    { kTagEqGraph, { 285, 57, 496, 132 } },
    { kTagNameButton, { 314, 6, 531, 27 } },
    { kTagBrowser, { 311, 37, 543, 306 } },
    { kTagAboutOpen, { 32, 10, 226, 27 } },
    { kTagAboutClose, { 0, 0, 560, 315 } },
    { kTagAboutPicture, { 0, 0, 560, 315 } },
    { kTagMorphOverlay, { 0, 0, 560, 315 } },
    { kTagDetachedOverlay, { 0, 0, 560, 315 } },
};

struct BuildCase {
    // Becomes the last part of the test's name, where googletest takes only letters, digits and
    // underscores.
    const char* name;
    bool mono;
};

class EditorLayoutTest : public testing::TestWithParam<BuildCase> { };

// Runs once for each build. Apart from the output meters and the patch beside them, both builds
// are held to the same rectangles.
TEST_P(EditorLayoutTest, EveryControlIsAtItsPlace)
{
    ChStripEditorRig rig(GetParam().mono);
    rig.open();
    OChannel_StripEditor& editor = rig.editor();
    int32_t width = 0, height = 0;
    editor.getSize(width, height);
    EXPECT_EQ(width, 560);
    EXPECT_EQ(height, 315);
    for (const Place& p : kPlaces)
        EXPECT_EQ(rectOf(control(editor, p.tag)), p.rect) << "tag " << p.tag;
    // Value fields: a panel field and a guide field on one rectangle for every small knob.
    const Place fields[] = { { kAttack, { 109, 66, 134, 77 } }, { kSideChainF, { 104, 198, 134, 209 } },
        { kDrive, { 190, 221, 215, 232 } }, { kTotalGain, { 495, 224, 520, 235 } },
        { kMidQ, { 408, 154, 433, 165 } } };
    // The second argument of findValueField picks the field: false the one on the panel, true the
    // one of the guide. Both have to match, so that the number does not jump when a guide takes
    // over.
    for (const Place& f : fields) {
        EXPECT_EQ(rectOf(editor.findValueField(f.tag, false)), f.rect) << "field " << f.tag;
        // For Drive the guide lookup gives null, which rectOf would turn into a default rectangle
        // and a false mismatch. The null itself is checked after the loop.
        if (f.tag != kDrive) {
            EXPECT_EQ(rectOf(editor.findValueField(f.tag, true)), f.rect) << "guide field " << f.tag;
        }
    }
    EXPECT_EQ(editor.findValueField(kDrive, true), nullptr) << "Drive has no guide";
    // The gain-reduction meter; the output meters: two, or one in the middle of the meter well.
    EXPECT_EQ(rectOf(editor.getMeter(0)), (ORect { 244, 59, 249, 130 }));
    // The single mono meter stands at columns 512 to 517, where stereo has its second one. The
    // patch, columns 501 to 510, then covers the place of the first stereo meter at 504 to 509.
    // Meter 2 exists in mono too, so it can be asked, but it stays hidden.
    if (GetParam().mono) {
        EXPECT_EQ(rectOf(editor.getMeter(1)), (ORect { 512, 59, 517, 131 }));
        EXPECT_FALSE(editor.getMeter(2)->isVisible());
        EXPECT_TRUE(control(editor, kTagMeterPatch)->isVisible());
    } else {
        EXPECT_EQ(rectOf(editor.getMeter(1)), (ORect { 504, 59, 509, 131 }));
        EXPECT_EQ(rectOf(editor.getMeter(2)), (ORect { 512, 59, 517, 131 }));
        EXPECT_TRUE(editor.getMeter(2)->isVisible());
        EXPECT_FALSE(control(editor, kTagMeterPatch)->isVisible());
    }
    // The patch has the same rectangle in both builds; only its visibility differs.
    EXPECT_EQ(rectOf(control(editor, kTagMeterPatch)), (ORect { 501, 58, 510, 132 }));
    // Hidden until wanted: guides, browser, about box, overlays, looks.
    for (int32_t tag : { kTagBrowser, kTagAboutClose, kTagAboutPicture, kTagMorphOverlay, kTagDetachedOverlay,
             kTagCompLook, kTagEqLook, kTagTotalGainLook })
        EXPECT_FALSE(control(editor, tag)->isVisible()) << "tag " << tag;
    EXPECT_FALSE(editor.findGuideKnob(kAttack)->isVisible());
}

// The flag goes to the rig's constructor: false builds the stereo window, true the mono one.
INSTANTIATE_TEST_SUITE_P(Builds, EditorLayoutTest,
    testing::Values(BuildCase { "Stereo", false }, BuildCase { "Mono", true }),
    [](const testing::TestParamInfo<BuildCase>& info) { return std::string(info.param.name); });

// googletest makes a new fixture for each test, so each starts with its own rig, an open window
// and one tick behind it, and no parameter change carries over.
class EditorStateTest : public testing::Test {
protected:
    void SetUp() override
    {
        rig_.open();
        // The tests also tick after setPlain and before they look at the controls, since they
        // expect the window to show a parameter change from the next tick on.
        rig_.harness().tick();
    }
    OChannel_StripEditor& editor() { return rig_.editor(); }
    EditorHarness& h() { return rig_.harness(); }
    // Reads the highlight off the font of the panel's value field: a horizontal offset of 5 counts
    // as lit. The tag therefore needs a value field; the knee switch has none and is asked through
    // isHighlighted instead.
    bool highlighted(int32_t tag)
    {
        OBitmapFontDesc font;
        editor().findValueField(tag, false)->getFontDesc(font);
        return font.offset.x == 5;
    }
    // Bands count from 1: low, mid, high.
    bool ledOn(int32_t band) { return editor().getBandLed(band)->isOn(); }

    ChStripEditorRig rig_;
};

TEST_F(EditorStateTest, BypassingTheCompressorGreysItsSectionButTheDriveKnob)
{
    rig_.setPlain(kCompBypass, 1);
    h().tick();
    EXPECT_TRUE(control(editor(), kTagCompLook)->isVisible());
    for (int32_t tag : { kAttack, kRelease, kRatio, kSideChainF, kSideChainG, kSideChainQ }) {
        EXPECT_FALSE(editor().findPanelKnob(tag)->isActive()) << tag;
        EXPECT_FALSE(editor().findPanelKnob(tag)->isEnabled()) << tag;
        EXPECT_FALSE(editor().findValueField(tag, false)->isActive()) << tag;
    }
    EXPECT_FALSE(editor().getKneeSwitch()->isEnabled());
    // Drive is split: its value field greys out with the section while the dial itself stays
    // active and enabled.
    EXPECT_FALSE(editor().findValueField(kDrive, false)->isActive());
    EXPECT_FALSE(editor().getMeter(0)->isActive());
    EXPECT_FALSE(editor().getCompGraph()->isActive());
    EXPECT_TRUE(editor().getDriveDial()->isActive());
    EXPECT_TRUE(editor().getDriveDial()->isEnabled());
    // Total Gain and the output meters serve both sections, so one bypass alone must leave them
    // working.
    EXPECT_TRUE(editor().findPanelKnob(kTotalGain)->isActive());
    EXPECT_TRUE(editor().getMeter(1)->isActive());
    // Both bypassed: Total Gain and the output meters grey out too.
    rig_.setPlain(kEqBypass, 1);
    h().tick();
    EXPECT_TRUE(control(editor(), kTagEqLook)->isVisible());
    EXPECT_TRUE(control(editor(), kTagTotalGainLook)->isVisible());
    EXPECT_FALSE(editor().findPanelKnob(kTotalGain)->isActive());
    EXPECT_FALSE(editor().findValueField(kTotalGain, false)->isEnabled());
    EXPECT_FALSE(editor().getMeter(1)->isActive());
    EXPECT_FALSE(editor().getMeter(2)->isActive());
    EXPECT_FALSE(editor().getEqGraph()->isActive());
    // And back.
    rig_.setPlain(kCompBypass, 0);
    rig_.setPlain(kEqBypass, 0);
    // Both switches go back before a single tick, so the window has to undo the two bypasses in
    // one pass.
    h().tick();
    EXPECT_FALSE(control(editor(), kTagCompLook)->isVisible());
    EXPECT_TRUE(editor().findPanelKnob(kAttack)->isEnabled());
    EXPECT_TRUE(editor().findPanelKnob(kTotalGain)->isActive());
}

TEST_F(EditorStateTest, TheBrowserAndTheAboutBoxDisableTheRestAndTotalGainFollowsTheSections)
{
    // The EQ is bypassed first so that closing the browser has a state to restore. Simply enabling
    // every control again would pass for Total Gain and Attack but fail for Mid F.
    rig_.setPlain(kEqBypass, 1);
    h().tick();
    EXPECT_TRUE(editor().findPanelKnob(kTotalGain)->isEnabled());
    h().click({ 420, 16 });
    EXPECT_TRUE(editor().getBrowser()->isVisible());
    EXPECT_FALSE(editor().findPanelKnob(kTotalGain)->isEnabled());
    EXPECT_FALSE(editor().findPanelKnob(kAttack)->isEnabled());
    EXPECT_FALSE(editor().getMorphDial()->isEnabled());
    // The name button is disabled like the rest but stays lit for as long as the browser is open.
    EXPECT_FALSE(editor().getNameButton()->isEnabled());
    EXPECT_TRUE(editor().getNameButton()->isOn());
    // Only the browser reacts: a click on a knob behind it changes nothing.
    const int32_t attack = rig_.plain(kAttack);
    // Clicks and presses that follow an earlier one in these tests come after such an advance,
    // which keeps the two apart in time.
    h().input.advance(1000);
    // Attack lies at columns 83 to 96 and the browser starts at 311, so the knob is not covered.
    // It is its disabled state that has to keep the click and the wheel out.
    h().click({ 89, 71 });
    h().wheel(1);
    EXPECT_EQ(rig_.plain(kAttack), attack);
    h().keyDown(kOKeyEscape);
    // The release matters: a key still held would keep the mouse out of the clicks that follow.
    h().keyUp(kOKeyEscape);
    EXPECT_FALSE(editor().getBrowser()->isVisible());
    EXPECT_TRUE(editor().findPanelKnob(kTotalGain)->isEnabled());
    EXPECT_FALSE(editor().findPanelKnob(kMidF)->isEnabled()) << "the EQ stays bypassed";
    EXPECT_TRUE(editor().findPanelKnob(kAttack)->isEnabled());
    // The about box the same way.
    h().input.advance(1000);
    h().click({ 100, 18 });
    EXPECT_TRUE(editor().getAboutPicture()->isVisible());
    EXPECT_FALSE(editor().findPanelKnob(kTotalGain)->isEnabled());
    h().input.advance(1000);
    // The open picture fills the whole 560 by 315 window, so this point needs no button under it
    // to close the box.
    h().click({ 300, 200 });
    EXPECT_FALSE(editor().getAboutPicture()->isVisible());
    EXPECT_TRUE(editor().findPanelKnob(kTotalGain)->isEnabled());
}

TEST_F(EditorStateTest, TurningTheMorphKnobHighlightsItsWholeSetUntilItsGuideEnds)
{
    h().input.setPointer({ 280, 254 });
    // The tick lets the window take in the new pointer position before the wheel turns.
    h().tick();
    h().wheel(3);
    // These fourteen are all the parameters with a value field except Drive, which the Morph knob
    // does not control.
    for (int32_t tag : { kAttack, kRelease, kRatio, kSideChainF, kSideChainG, kSideChainQ, kTotalGain, kHighF,
             kHighG, kMidF, kMidG, kMidQ, kLowF, kLowG })
        EXPECT_TRUE(highlighted(tag)) << tag;
    EXPECT_FALSE(highlighted(kDrive));
    EXPECT_TRUE(editor().getKneeSwitch()->isHighlighted());
    EXPECT_TRUE(ledOn(1) && ledOn(2) && ledOn(3));
    // Band 0 stands for the whole set, matching the three lit LEDs; -1 means that no band is
    // selected.
    EXPECT_EQ(editor().getEqGraph()->getSelectedBand(), 0);
    EXPECT_TRUE(editor().getMorphOverlay()->isVisible());
    // No further input comes, so the guide runs to its end during these ticks, and the highlights,
    // the LEDs and the overlay have to go with it.
    h().tick(70, 30);
    EXPECT_FALSE(highlighted(kAttack));
    EXPECT_FALSE(highlighted(kMidG));
    EXPECT_FALSE(editor().getKneeSwitch()->isHighlighted());
    EXPECT_FALSE(ledOn(2));
    EXPECT_EQ(editor().getEqGraph()->getSelectedBand(), -1);
    EXPECT_FALSE(editor().getMorphOverlay()->isVisible());
}

TEST_F(EditorStateTest, DraggingTheMidBandLightsItsControlsAndLed)
{
    ORect r;
    // The handle's place follows the band's frequency and gain, so it is asked from the graph and
    // not written down as a fixed point.
    editor().getEqGraph()->getHandleRect(2, r);
    const OPoint at = centreOf(r);
    h().press(at);
    // The move is purely sideways, yet gain and Q have to light up along with the frequency: the
    // highlight belongs to the band, not to the value being changed.
    h().move({ at.x + 6, at.y });
    for (int32_t tag : { kMidF, kMidG, kMidQ })
        EXPECT_TRUE(highlighted(tag)) << tag;
    EXPECT_FALSE(highlighted(kLowF));
    EXPECT_TRUE(ledOn(2));
    EXPECT_FALSE(ledOn(1));
    h().release({ at.x + 6, at.y });
    // No tick comes between the release and this check, so the release itself has to switch the
    // highlight off.
    EXPECT_FALSE(highlighted(kMidF));
    EXPECT_FALSE(ledOn(2));
}

TEST_F(EditorStateTest, AnOpenGuideHandsItsHighlightToTheMorphKnob)
{
    h().input.setPointer({ 89, 71 });
    h().tick();
    h().wheel(1);
    EXPECT_TRUE(highlighted(kAttack));
    OHXAQ_GuideUpperDial* guide = editor().findGuideKnob(kAttack);
    h().tick(10, 30);
    // The handover is only tested if the guide is fully open at this point; in another state the
    // check for kClosing below would prove little.
    ASSERT_EQ(guide->getState(), OHXAQ_GuideUpperDial::kOpen);
    h().input.setPointer({ 280, 254 });
    h().tick();
    h().wheel(1);
    // Without a tick after the wheel turn, the guide is caught at the start of its closing, while
    // its own highlight would still have to be given up.
    EXPECT_EQ(guide->getState(), OHXAQ_GuideUpperDial::kClosing);
    EXPECT_TRUE(highlighted(kAttack)) << "covered by the Morph highlight, not switched off first";
    EXPECT_TRUE(editor().getMorphOverlay()->isVisible());
}

TEST_F(EditorStateTest, TheDetachedOverlayShowsOnlyAfterTheLinkWentFromTrueToFalse)
{
    // A false flag alone must not bring up the overlay: an effect that was never linked has not
    // lost anything.
    rig_.storage().setDeviceFlag(false);
    h().tick();
    EXPECT_FALSE(editor().getDetachedOverlay()->isVisible()) << "never linked";
    rig_.storage().setDeviceFlag(true);
    h().tick();
    EXPECT_FALSE(editor().getDetachedOverlay()->isVisible());
    rig_.storage().setDeviceFlag(false);
    h().tick();
    EXPECT_TRUE(editor().getDetachedOverlay()->isVisible());
    // Input is ignored while detached.
    h().input.advance(1000);
    h().click({ 30, 283 });
    EXPECT_EQ(rig_.plain(kCompBypass), 0);
    // A window opened again over the detached effect shows it so too.
    rig_.close();
    rig_.open();
    // The flag was already false when this window opened, so the knowledge of the earlier link has
    // to outlast the window that saw it.
    h().tick();
    EXPECT_TRUE(editor().getDetachedOverlay()->isVisible());
    rig_.storage().setDeviceFlag(true);
    h().tick();
    EXPECT_FALSE(editor().getDetachedOverlay()->isVisible());
    h().input.advance(1000);
    h().click({ 30, 283 });
    // The same click that was ignored above now switches the bypass from 0 to 1, which shows that
    // the point was right and only the overlay stopped it.
    EXPECT_EQ(rig_.plain(kCompBypass), 1);
}

TEST_F(EditorStateTest, AHeldKeyKeepsTheMouseOutAndAPressKeepsTheKeysOut)
{
    h().input.setPointer({ 89, 71 });
    h().tick();
    h().click({ 200, 190 }); // the Drive knob takes the keys
    ASSERT_TRUE(h().keyDown(kOKeyUp));
    EXPECT_TRUE(editor().isKeyBusy());
    h().input.advance(1000);
    h().click({ 30, 283 });
    EXPECT_EQ(rig_.plain(kCompBypass), 0) << "blocked while the key is down";
    // Only the release ends the block; the identical click after it goes through.
    h().keyUp(kOKeyUp);
    h().input.advance(1000);
    h().click({ 30, 283 });
    EXPECT_EQ(rig_.plain(kCompBypass), 1);
    // A press held on the Morph knob keeps a key from the Drive knob.
    const int32_t drive = rig_.plain(kDrive);
    h().input.advance(1000);
    h().press({ 280, 254 });
    EXPECT_TRUE(editor().isMouseBusy());
    // False means that no control took the key, although the Drive knob had taken the same key
    // before.
    EXPECT_FALSE(h().keyDown(kOKeyUp));
    h().release({ 280, 254 });
    EXPECT_FALSE(editor().isMouseBusy());
    EXPECT_EQ(rig_.plain(kDrive), drive);
}

// The window losing the focus in the middle of a gesture: whatever the focused control lit
// goes out at once, no edit stays open and no key or press keeps the other input out.
struct FocusLossRow {
    const char* name;
    OPoint at; // where the wheel turns, or the control clicked before a key is held there
    int32_t band; // not 0: at the EQ graph's handle of this band instead
    bool keyHeld; // a step key held down instead of a wheel turn
    // One lit field is enough as proof that the gesture took hold; for the Morph knob, Attack
    // stands for its whole set.
    int32_t litTag; // a parameter whose value field the gesture lights
};

// Every parameter with a value field (the knee switch has none).
const int32_t kFieldTags[] = { kDrive, kAttack, kRelease, kRatio, kSideChainF, kSideChainG, kSideChainQ,
    kTotalGain, kHighF, kHighG, kMidF, kMidG, kMidQ, kLowF, kLowG };

// The fixture already derives from testing::Test, so only the parameter interface is added.
// TestWithParam would bring in a second testing::Test base and make the class ambiguous.
class FocusLossTest : public EditorStateTest, public testing::WithParamInterface<FocusLossRow> { };

TEST_P(FocusLossTest, EndsWhatTheFocusedControlLit)
{
    const FocusLossRow& row = GetParam();
    OPoint at = row.at;
    if (row.band != 0) {
        ORect r;
        editor().getEqGraph()->getHandleRect(row.band, r);
        at = centreOf(r);
    }
    h().input.setPointer(at);
    h().tick();
    if (row.keyHeld) {
        // The click gives the control the focus so that the key reaches it. The key is not
        // released anywhere in this test.
        h().click(at);
        ASSERT_TRUE(h().keyDown(kOKeyUp));
        ASSERT_TRUE(editor().isKeyBusy());
    } else {
        ASSERT_TRUE(h().wheel(1));
    }
    // Without this the checks after the focus loss could pass on a gesture that never lit
    // anything.
    ASSERT_TRUE(highlighted(row.litTag));

    // Called directly and with no tick afterwards, so all that follows has to be settled within
    // this one call.
    editor().onFocusOut();
    // All fields are checked, not just the row's own, because the Morph row lights fourteen of
    // them.
    for (int32_t tag : kFieldTags)
        EXPECT_FALSE(highlighted(tag)) << tag;
    EXPECT_FALSE(ledOn(1) || ledOn(2) || ledOn(3));
    EXPECT_FALSE(editor().getMorphOverlay()->isVisible());
    EXPECT_FALSE(editor().getDriveDial()->isGuideShowing());
    EXPECT_FALSE(editor().getMorphDial()->isGuideShowing());
    EXPECT_EQ(editor().getEqGraph()->getSelectedBand(), -1);
    EXPECT_FALSE(editor().getEqGraph()->isWheelEditing());
    EXPECT_EQ(editor().getEqGraph()->getPointedBand(), -1) << "later keys edit no band";
    for (int32_t tag : kFieldTags)
        EXPECT_FALSE(editor().findValueField(tag, false)->isEditing()) << tag;
    EXPECT_FALSE(editor().isKeyBusy());
    EXPECT_FALSE(editor().isMouseBusy());
    // The key's release went elsewhere: the mouse works again.
    h().input.advance(1000);
    h().click({ 30, 283 });
    EXPECT_EQ(rig_.plain(kCompBypass), 1);
}

// The field's point, 121, 71, is the centre of Attack's value field at 109, 66, 134, 77. The EQ
// row leaves its point empty, as band 2 replaces it with the centre of the mid handle.
const FocusLossRow kFocusLossRows[] = {
    { "DriveKnob", { 200, 190 }, 0, false, kDrive },
    { "DriveKnobWithAKeyHeld", { 200, 190 }, 0, true, kDrive },
    { "MorphKnob", { 280, 254 }, 0, false, kAttack },
    { "SmallKnob", { 89, 71 }, 0, false, kAttack },
    { "ValueField", { 121, 71 }, 0, false, kAttack },
    { "EqGraphBand", {}, 2, false, kMidF },
};
INSTANTIATE_TEST_SUITE_P(Rows, FocusLossTest, testing::ValuesIn(kFocusLossRows),
    [](const auto& info) { return std::string(info.param.name); });

TEST(EditorMorphNameTest, TheDevicesMorphNameSelectsAndLoadsItsDataSet)
{
    TempDir dir("chst-editor-sync");
    const std::string root = dir.file("PZBX");
    MorphTable table = initialMorphTable();
    // This value marks the Glass set: reading 222 back from slot 4, 0 at the end shows that its
    // data was loaded and not just its name selected.
    table[4][0] = 222;
    std::filesystem::create_directories(root);
    writeFile(root + "/Glass.pzqx", makeMorphBlock(table, { '0', '0', '0', '7' }));
    writeFile(root + "/01 Basic.pzqx", makeMorphBlock(initialMorphTable(), { '0', '0', '0', '1' }));
    FakeMemApi server;
    useStripRanges(server);
    const auto deviceName = [&](const std::string& name) {
        // The loop runs one past the last letter to store the closing zero. Going from "01 Basic"
        // to "Glass" writes positions 0 to 5 only; the old letters at 6 and 7 stay, and the zero
        // at 5 is what cuts them off.
        for (uint16_t i = 0; i <= name.size(); ++i)
            server.setStoredValue(kMorphNameAddress, 0, i < name.size() ? name[i] : 0, i);
    };
    deviceName("01 Basic");
    ChStripEditorRig rig(false, root);
    // The device is attached, with its name already stored, before the window opens, so the
    // selection checked next has to come from that name.
    rig.storage().attachDevice(&server, 0, false);
    rig.open();
    // An assertion that ends the test here, because the next line reads the name through this
    // pointer.
    ASSERT_NE(rig.storage().getMorphDataManager()->getSelection(), nullptr);
    EXPECT_STREQ(rig.storage().getMorphDataManager()->getSelection()->getName(), "01 Basic");
    // The device's morph name becomes "Glass": the notification selects and loads it.
    deviceName("Glass");
    // Storing the name on the server does not tell the editor; this record, which names the
    // address, carries the news through notify.
    uint16_t record[] = { kMorphNameAddress, 0 };
    EXPECT_TRUE(rig.editor().notify(kNotifyDeviceMemory, record));
    EXPECT_STREQ(rig.storage().getMorphDataManager()->getSelection()->getName(), "Glass");
    EXPECT_STREQ(rig.effect().getProgramName(), "Glass");
    EXPECT_EQ(rig.effect().getSlotValue(4, 0), 222);
    // The storage lets go of the server while both still exist.
    rig.storage().attachDevice(nullptr, 0, false);
}

} // namespace
} // namespace qb::test
