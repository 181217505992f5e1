// The channel-strip editor's window: every control at its place, with its art.

#include <cstdio>

#include "chstrip/ChStripParameters.h"
#include "chstrip/OChannel_StripStorage.h"
#include "chstrip/OJ7QTextAnalyzer.h"
#include "chstrip/editor/OChannel_StripEditor.h"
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
#include "gui/widgets/HXAQ_AboutPicture.h"
#include "gui/widgets/OButton.h"
#include "gui/widgets/ODial.h"
#include "gui/widgets/OPicture.h"
#include "gui/widgets/OStockWidgets.h"

namespace qb::chstrip {

namespace {

// Knobs: 101 positions of 13 x 13 over 30..330 degrees around (7, 7); guides 107 x 107.
constexpr int32_t kKnobFrames = 101;
// Also the step between the strip's columns: normal at x 0, highlighted at 13, inactive at 26.
constexpr int32_t kKnobSize = 13;
constexpr int32_t kGuideSize = 107;
constexpr int32_t kDialMode = 4;
constexpr const char* kKnob = "tqbl_knb.png";
// Tables must use this constant itself and not a literal with the same text, because
// guideBitmapFor compares the pointer.
constexpr const char* kKnobCentre = "tqbl_knb_cet.png";

// The value fields' font: 21 glyphs of 5 x 11 in three columns (normal, highlighted,
// inactive), right-aligned and centred vertically.
constexpr const char* kFont = "tqbl_fon.png";
// A character's position here is its glyph number in the bitmap: '0' is 0, the space 10, '.' 11
// and 'N' 20. Reordering the string without redrawing the font would show wrong characters.
constexpr const char* kFontGlyphs = "0123456789 .,=/F-+kIN";
// The columns are one glyph apart, so they start at x 0, 5 and 10.
constexpr int32_t kGlyphWidth = 5;
constexpr int32_t kGlyphHeight = 11;
constexpr int32_t kFontAlign = 20;

// The position is the top left corner in window coordinates. The same entry builds both the panel
// knob and its guide knob, which is how the two come to share a tag and a place.
struct KnobPlace {
    int32_t tag;
    const char* bitmap;
    int32_t x, y;
};

// One entry gives the panel field and its guide field the same rectangle, so the guide's value
// appears exactly over the panel's.
struct FieldPlace {
    int32_t tag;
    int32_t x, y, width, height;
};

// Drive is missing on purpose of size: its dial is 56 pixels wide, has no guide knob and is built
// by createDriveDial.
constexpr KnobPlace kCompressorKnobs[] = {
    { kAttack, kKnob, 83, 65 },
    { kRelease, kKnob, 83, 83 },
    { kRatio, kKnob, 83, 101 },
    { kSideChainF, kKnob, 83, 197 },
    { kSideChainG, kKnobCentre, 83, 215 },
    { kSideChainQ, kKnob, 83, 179 },
};

// In the order of the EQ lists.
constexpr KnobPlace kEqKnobs[] = {
    { kTotalGain, kKnobCentre, 474, 223 },
    { kHighF, kKnob, 474, 171 },
    { kHighG, kKnobCentre, 474, 189 },
    { kLowF, kKnob, 300, 171 },
    { kLowG, kKnobCentre, 300, 189 },
    { kMidF, kKnob, 387, 171 },
    { kMidG, kKnobCentre, 387, 189 },
    { kMidQ, kKnob, 387, 153 },
};

// The frequency field is wider but keeps the common right edge, since the text is right-aligned:
// 104 + 30 and 109 + 25 both give 134. Moving one field means keeping that sum.
constexpr FieldPlace kCompressorFields[] = {
    { kAttack, 109, 66, 25, 11 },
    { kRelease, 109, 84, 25, 11 },
    { kRatio, 109, 102, 25, 11 },
    { kSideChainF, 104, 198, 30, 11 },
    { kSideChainG, 109, 216, 25, 11 },
    { kSideChainQ, 109, 180, 25, 11 },
};
// Kept out of the table because it gets a panel field only; there is no guide knob to attach a
// second one to.
constexpr FieldPlace kDriveField { kDrive, 190, 221, 25, 11 };

// Each column again shares a right edge: 520 for high and total gain, 346 for low, 433 for mid.
constexpr FieldPlace kEqFields[] = {
    { kTotalGain, 495, 224, 25, 11 },
    { kHighF, 490, 172, 30, 11 },
    { kHighG, 495, 190, 25, 11 },
    { kLowF, 316, 172, 30, 11 },
    { kLowG, 321, 190, 25, 11 },
    { kMidF, 403, 172, 30, 11 },
    { kMidG, 408, 190, 25, 11 },
    { kMidQ, 408, 154, 25, 11 },
};

const char* guideBitmapFor(const char* panelBitmap)
{
    // Compares addresses, not text. That works because the knob tables store kKnobCentre itself.
    return panelBitmap == kKnobCentre ? "tqbl_knb_gid_cet.png" : "tqbl_knb_gid.png";
}

// Where an inactive control of a section takes its ground: the section's bypass look (its
// greyed panel), which the section shows while its controls are inactive; the window's
// background for everything else.
struct Ground {
    const char* bitmap;
    // The point in the bitmap that falls on the control's top left corner.
    OPoint offset;
};

Ground inactiveGround(const char* background, int32_t tag, int32_t x, int32_t y)
{
    switch (tag) {
    case kDrive:
    case kAttack:
    case kRelease:
    case kRatio:
    case kSideChainF:
    case kSideChainG:
    case kSideChainQ:
        // Subtracts the corner at which createCompressorBackground places this picture. The attack
        // knob at (83, 65) takes its ground from (56, 8). If the picture moves, these numbers must
        // move with it.
        return { "tqbl_bak_cmp.png", { x - 27, y - 57 } };
    case kTotalGain:
        // The total gain strip is placed at y 218 and cut from row 80 of the art, so the knob at
        // (474, 223) reads from (191, 85).
        return { "tqbl_bak_eq.png", { x - 283, y - 218 + 80 } };
    case kHighF:
    case kHighG:
    case kMidF:
    case kMidG:
    case kMidQ:
    case kLowF:
    case kLowG:
    case kTagLedLow:
    case kTagLedMid:
    case kTagLedHigh:
        // The upper EQ piece is placed at (283, 138) and cut from row 0, so the high frequency
        // knob at (474, 171) reads from (191, 33).
        return { "tqbl_bak_eq.png", { x - 283, y - 138 } };
    default:
        // The background covers the window from its origin, so a control's own position is also
        // its place in that bitmap.
        return { background, { x, y } };
    }
}

// Every knob turns around its centre over its range of degrees.
void setDial(ODial* dial, int32_t start, int32_t end, int32_t centreX, int32_t centreY)
{
    dial->setMode(kDialMode);
    dial->setAngles(start, end);
    // The centre is measured inside the dial's own frame, not in the window: (7, 7) for a 13-pixel
    // knob, (54, 54) for a 107-pixel guide.
    dial->setCenter(centreX, centreY);
}

constexpr const char* kProductName = "Prime Zone Blending Channel Strip";
constexpr const char* kProductVersion = "1.0.0";
constexpr const char* kNotice = "Part of the QB318 control suite. Morph data from the PZBX folder.";

} // namespace

OBitmapPicture* OChannel_StripEditor::addPicture(int32_t tag, const char* bitmap, int32_t x, int32_t y,
    int32_t width, int32_t height, int32_t sx, int32_t sy)
{
    OBitmapPicture* picture
        = createBitmapPicture(this, { x, y, x + width, y + height }, tag, getBitmap(bitmap), { sx, sy });
    // The inactive look uses the same art from the same point, so the picture does not change when
    // controls are disabled.
    picture->setInactiveBitmap(getBitmap(bitmap), { sx, sy });
    addControlToPageA(picture);
    return picture;
}

OHXAQ_GuideLowerDial* OChannel_StripEditor::addPanelKnob(
    int32_t tag, const char* bitmap, int32_t x, int32_t y)
{
    auto* knob = new OHXAQ_GuideLowerDial(this, { x, y, x + kKnobSize, y + kKnobSize }, tag);
    setDial(knob, 30, 330, 7, 7);
    OBitmap* strip = getBitmap(bitmap);
    knob->setStrip(strip, kKnobFrames, kKnobSize, { 0, 0 });
    // The third column, at x 26, holds the greyed knob; the first two are the normal and
    // highlighted looks chosen below.
    knob->setInactiveStrip(strip, kKnobFrames, kKnobSize, { 2 * kKnobSize, 0 });
    knob->setHighlightColumns(0, 1);
    // The ground behind the active knob is cut from the window background at the knob's own
    // position.
    knob->setBitmap(getBitmap(backgroundName()), { x, y });
    // A disabled knob sits on the greyed section picture, so its ground must come from there or a
    // patch of the normal panel would show around it.
    const Ground ground = inactiveGround(backgroundName(), tag, x, y);
    knob->setInactiveBitmap(getBitmap(ground.bitmap), ground.offset);
    addControlToPageA(knob);
    return knob;
}

OHXAQ_GuideUpperDial* OChannel_StripEditor::addGuideKnob(
    int32_t tag, const char* bitmap, int32_t x, int32_t y)
{
    // The control is created with the small panel knob's rectangle; its 107-pixel size is supplied
    // by setGeometry below.
    auto* guide = new OHXAQ_GuideUpperDial(this, { x, y, x + kKnobSize, y + kKnobSize }, tag);
    setDial(guide, 30, 330, 54, 54);
    OBitmap* strip = getBitmap(bitmap);
    guide->setSizedStrip(strip, kKnobFrames, kGuideSize, kGuideSize, { 0, 0 });
    guide->setInactiveSizedStrip(strip, kKnobFrames, kGuideSize, kGuideSize, { 0, 0 });
    guide->setGeometry({ x, y }, { kKnobSize, kKnobSize }, { kGuideSize, kGuideSize });
    // A guide starts hidden, inactive and disabled, so it takes no input from the panel knob at
    // the same place until it is opened.
    guide->hide();
    guide->setActive(false);
    guide->setEnabled(false);
    addControlToPageAHover(guide);
    return guide;
}

void OChannel_StripEditor::linkGuideKnob(OHXAQ_GuideUpperDial* guide)
{
    // Finds the partner by tag, so the panel knob must already be in its list. If it is not, the
    // guide stays unlinked.
    OHXAQ_GuideLowerDial* knob = findPanelKnob(guide->getTag());
    if (knob == nullptr)
        return;
    // The link is set in both directions, because each knob has to reach the other.
    knob->setGuide(guide);
    guide->setLowerDial(knob);
}

// Builds either kind of value field. A panel field can be edited and dragged and is added to the
// page; a guide field has no edit mode, starts hidden and goes to the hover controls.
OHXAQ_FontTextEdit* OChannel_StripEditor::addValueField(
    int32_t tag, int32_t x, int32_t y, int32_t width, int32_t height, bool panel)
{
    auto* field = new OHXAQ_FontTextEdit(this, { x, y, x + width, y + height }, tag);
    field->setStyle(panel ? 3 : 0);
    // Guide fields show the value over the guide knob; the knob below takes the mouse.
    field->setMode(panel ? OTextEdit::kEditOnDoubleClick | OTextEdit::kDrag : 0);
    field->setHighlightColumns(panel ? 0 : 1, 1);
    OBitmap* font = getBitmap(kFont);
    field->setFont(font, kFontGlyphs, kGlyphWidth, kGlyphHeight, kFontAlign, { panel ? 0 : kGlyphWidth, 0 });
    // Twice the glyph width, x 10, is where the inactive column starts.
    field->setInactiveFont(font, kFontGlyphs, kGlyphWidth, kGlyphHeight, kFontAlign, { 2 * kGlyphWidth, 0 });
    field->setBitmap(getBitmap(backgroundName()), { x, y });
    // Only a panel field gets a separate inactive ground, taken from the greyed section it lies
    // on.
    if (panel) {
        const Ground ground = inactiveGround(backgroundName(), tag, x, y);
        field->setInactiveBitmap(getBitmap(ground.bitmap), ground.offset);
    }
    // The analyzer is built on the storage, which is why onOpen must fetch storage_ before any
    // field is created. Without a storage the field simply has no analyzer.
    if (storage_ != nullptr)
        field->setTextAnalyzer(new OJ7QTextAnalyzer(*storage_, tag));
    if (panel) {
        addControlToPageA(field);
    } else {
        field->hide();
        addControlToPageAHover(field);
    }
    return field;
}

void OChannel_StripEditor::linkValueFields(int32_t tag, OHXAQ_FontTextEdit* panel, OHXAQ_FontTextEdit* guide)
{
    // The guide knob receives both fields. A tag without a guide knob is left alone.
    if (OHXAQ_GuideUpperDial* upper = findGuideKnob(tag))
        upper->setValueTexts(panel, guide);
}

void OChannel_StripEditor::createCompressorBackground()
{
    // The picture covers x 27..236 and y 57..233. Its corner is the one inactiveGround subtracts
    // for the compressor tags, so the two places must agree.
    compLook_ = addPicture(kTagCompLook, "tqbl_bak_cmp.png", 27, 57, 209, 176, 0, 0);
    compLook_->hide();
}

void OChannel_StripEditor::createKneeSwitch()
{
    kneeSwitch_ = new OHXAQ_KneeSwitch(this, { 29, 136, 146, 149 }, kKnee);
    OBitmap* bitmap = getBitmap("tqbl_tsw.png");
    kneeSwitch_->setBitmaps(bitmap, bitmap, 3, 13);
    // The three click regions are in window coordinates, and neighbours overlap by one pixel, at
    // 66..67 and 109..110, so no gap is left between the positions.
    const ORect regions[] = { { 29, 136, 67, 149 }, { 66, 136, 110, 149 }, { 109, 136, 146, 149 } };
    kneeSwitch_->setRegions(regions, 3);
    addControlToPageA(kneeSwitch_);
}

void OChannel_StripEditor::createCompressorKnobs()
{
    // All panel knobs are made and listed before the first guide, because linkGuideKnob searches
    // this list.
    for (const KnobPlace& k : kCompressorKnobs)
        compKnobs_.push_back(addPanelKnob(k.tag, k.bitmap, k.x, k.y));
    createDriveDial();
    for (const KnobPlace& k : kCompressorKnobs) {
        OHXAQ_GuideUpperDial* guide = addGuideKnob(k.tag, guideBitmapFor(k.bitmap), k.x, k.y);
        compGuides_.push_back(guide);
        linkGuideKnob(guide);
    }
}

void OChannel_StripEditor::createDriveDial()
{
    // The dial is 56 by 56, which explains the frame height of 56, the centre at (28, 28) and the
    // inactive column at 2 * 56 = 112.
    const ORect rect { 174, 163, 230, 219 };
    driveDial_ = new OHXAQ_DriveDial(this, rect, kDrive);
    setDial(driveDial_, 30, 330, 28, 28);
    OBitmap* strip = getBitmap("tqbl_knb_drv.png");
    driveDial_->setStrip(strip, kKnobFrames, 56, { 0, 0 });
    driveDial_->setInactiveStrip(strip, kKnobFrames, 56, { 112, 0 });
    driveDial_->setHighlightColumns(0, 1);
    OBitmap* back = getBitmap(backgroundName());
    driveDial_->setBitmap(back, { rect.left, rect.top });
    driveDial_->setInactiveBitmap(back, { rect.left, rect.top });
    addControlToPageA(driveDial_);
}

void OChannel_StripEditor::createCompressorValueFields()
{
    for (const FieldPlace& f : kCompressorFields) {
        OHXAQ_FontTextEdit* panel = addValueField(f.tag, f.x, f.y, f.width, f.height, true);
        OHXAQ_FontTextEdit* guide = addValueField(f.tag, f.x, f.y, f.width, f.height, false);
        compFields_.push_back(panel);
        compGuideFields_.push_back(guide);
        // Works only because createCompressorKnobs has already listed the guide knobs for these
        // tags.
        linkValueFields(f.tag, panel, guide);
    }
    // Drive's field joins the panel list so that findValueField can find it, but it has no guide
    // field and is not linked.
    compFields_.push_back(addValueField(
        kDriveField.tag, kDriveField.x, kDriveField.y, kDriveField.width, kDriveField.height, true));
}

void OChannel_StripEditor::createCompressorGraph()
{
    OBitmap* ground = getBitmap("tqbl_bak_glp_cmp.png");
    compGraph_ = qb::chstrip::createCompGraph(this, { 156, 57, 236, 132 }, kTagCompGraph,
        { 174, 62, 231, 119 }, ground, ground, { 204, 204, 204 }, { 102, 102, 102 }, 2);
    addControlToPageA(compGraph_);
    // onOpen has set core_ by now; it is null if the plugin's core was not a Channel_Strip.
    compGraph_->setCore(core_);
}

void OChannel_StripEditor::createCompressorMeter()
{
    auto* meter = new OHXAQ_AnimVuMeter(this, { 244, 59, 249, 130 }, OHXAQ_AnimVuMeter::kGainReduction);
    OBitmap* strip = getBitmap("tqbl_lmt_cmp.png");
    // The frame height of 71 matches the control, 130 - 59, and the inactive column starts one
    // meter width to the right, at x 5.
    meter->setStrip(strip, 37, 71, { 0, 0 });
    meter->setInactiveStrip(strip, 37, 71, { 5, 0 });
    addMeterToPageA(meter, OHXAQ_AnimVuMeter::kGainReduction);
    // getMeter uses the meter's type as the index, so this slot is right only while kGainReduction
    // is 0.
    meterControls_[0] = meter;
}

void OChannel_StripEditor::createEqBackgrounds()
{
    // The EQ look is one bitmap shown as two pictures. This piece takes rows 0..79 to y 138..217,
    // and the next takes rows 80..101 to y 218..239. Since 218 - 80 is also 138, both pieces line
    // up as one image. Each has its own pointer, so it can be shown or hidden separately.
    eqLook_ = addPicture(kTagEqLook, "tqbl_bak_eq.png", 283, 138, 250, 79, 0, 0);
    totalGainLook_ = addPicture(kTagTotalGainLook, "tqbl_bak_eq.png", 283, 218, 250, 21, 0, 80);
    eqLook_->hide();
    totalGainLook_->hide();
}

void OChannel_StripEditor::createEqKnobs()
{
    for (const KnobPlace& k : kEqKnobs)
        eqKnobs_.push_back(addPanelKnob(k.tag, k.bitmap, k.x, k.y));
    // A second pass, as in the compressor, so every guide finds its panel knob already listed.
    for (const KnobPlace& k : kEqKnobs) {
        OHXAQ_GuideUpperDial* guide = addGuideKnob(k.tag, guideBitmapFor(k.bitmap), k.x, k.y);
        eqGuides_.push_back(guide);
        linkGuideKnob(guide);
    }
}

void OChannel_StripEditor::createEqValueFields()
{
    for (const FieldPlace& f : kEqFields) {
        OHXAQ_FontTextEdit* panel = addValueField(f.tag, f.x, f.y, f.width, f.height, true);
        OHXAQ_FontTextEdit* guide = addValueField(f.tag, f.x, f.y, f.width, f.height, false);
        eqFields_.push_back(panel);
        eqGuideFields_.push_back(guide);
        // Each EQ field, total gain included, has a guide knob to link to, provided createEqKnobs
        // ran first.
        linkValueFields(f.tag, panel, guide);
    }
}

void OChannel_StripEditor::createBandLeds()
{
    struct Led {
        int32_t tag;
        const char* bitmap;
        ORect rect;
    };
    // The order low, mid, high fixes the array slots that getBandLed reads for bands 1, 2 and 3.
    const Led leds[] = {
        { kTagLedLow, "tqbl_led_low.png", { 283, 138, 309, 151 } },
        { kTagLedMid, "tqbl_led_mid.png", { 370, 138, 393, 151 } },
        { kTagLedHigh, "tqbl_led_hig.png", { 457, 138, 484, 151 } },
    };
    OBitmap* back = getBitmap(backgroundName());
    for (size_t i = 0; i < 3; ++i) {
        const Led& l = leds[i];
        // Two frames of 13 rows, the height of each lamp's rectangle, 151 - 138.
        OAnimPicture* led = createAnimPicture(this, l.rect, l.tag, getBitmap(l.bitmap), 2, 13, { 0, 0 });
        led->setInactiveStrip(getBitmap(l.bitmap), 2, 13, { 0, 0 });
        // The lamp's frames leave the panel showing around it.
        led->setBitmap(back, { l.rect.left, l.rect.top });
        // The lamp's inactive ground comes from the greyed EQ picture: the low lamp at (283, 138)
        // reads from (0, 0).
        const Ground ground = inactiveGround(backgroundName(), l.tag, l.rect.left, l.rect.top);
        led->setInactiveBitmap(getBitmap(ground.bitmap), ground.offset);
        addControlToPageA(led);
        leds_[i] = led;
    }
}

void OChannel_StripEditor::createEqGraph()
{
    OBitmap* ground = getBitmap("tqbl_bak_glp_eq.png");
    eqGraph_ = qb::chstrip::createEqGraph(this, { 285, 57, 496, 132 }, { 302, 62, 491, 119 }, kTagEqGraph,
        ground, ground, { 0, 0, 11, 11 }, 2, getBitmap("tqbl_mkr_low.png"), getBitmap("tqbl_mkr_mid.png"),
        getBitmap("tqbl_mkr_hig.png"));
    eqGraph_->setCurveStyle(0, 2, kOWhite, kOWhite, kOGrey, 51);
    // Curve 0 has a style of its own above; curves 1 to 3 share this one.
    for (int32_t band = 1; band <= 3; ++band)
        eqGraph_->setCurveStyle(band, 1, { 0, 116, 138 }, { 103, 254, 255 }, { 80, 80, 80 }, 255);
    addControlToPageA(eqGraph_);
    eqGraph_->setCore(core_);
}

void OChannel_StripEditor::createOutputMeters()
{
    OBitmap* strip = getBitmap("tqbl_lmt_eq.png");
    // These are the stereo places. arrangeOutputMeters sets the first one again when the window
    // opens and moves it in mono.
    const ORect places[] = { { 504, 59, 509, 131 }, { 512, 59, 517, 131 } };
    for (int32_t i = 0; i < 2; ++i) {
        const int32_t type = i == 0 ? OHXAQ_AnimVuMeter::kLeft : OHXAQ_AnimVuMeter::kRight;
        auto* meter = new OHXAQ_AnimVuMeter(this, places[i], type);
        meter->setStrip(strip, 35, 72, { 0, 0 });
        meter->setInactiveStrip(strip, 35, 72, { 5, 0 });
        addMeterToPageA(meter, type);
        // Stored by type rather than by loop index, because getMeter and arrangeOutputMeters look
        // the meters up that way.
        meterControls_[size_t(type)] = meter;
    }
    // The patch spans x 501..510 and y 58..132, slightly more than the left meter's 504..509 and
    // 59..131, so it hides that place completely in mono.
    meterPatch_ = addPicture(kTagMeterPatch, "tqbl_bak_met_eq.png", 501, 58, 9, 74, 0, 0);
    meterPatch_->hide();
}

void OChannel_StripEditor::createMorphDial()
{
    // The control is 164 by 92, and 92 is also the height of each frame in its strip.
    const ORect rect { 198, 214, 362, 306 };
    morphDial_ = new OHXAQ_MorphDial(this, rect, kMorph);
    setDial(morphDial_, 60, 300, 82, 40);
    OBitmap* strip = getBitmap("tqbl_knb_mrp.png");
    morphDial_->setStrip(strip, kKnobFrames, 92, { 0, 0 });
    morphDial_->setInactiveStrip(strip, kKnobFrames, 92, { 0, 0 });
    morphDial_->setColumns(0, 1, 2);
    // The knob is only part of the control. The region is relative to the control's corner, and
    // its middle, (82, 40), is the turning centre given to setDial, so the two must change
    // together.
    morphDial_->setKnobRegion({ 42, 0, 122, 80 });
    // The bottom two rows across the full width, from y 90 to 92, below the knob region.
    morphDial_->setStripRegion({ 0, 90, 164, 92 });
    OBitmap* back = getBitmap(backgroundName());
    morphDial_->setBitmap(back, { rect.left, rect.top });
    morphDial_->setInactiveBitmap(back, { rect.left, rect.top });
    addControlToPageA(morphDial_);
}

void OChannel_StripEditor::createBypassSwitches()
{
    struct Switch {
        int32_t tag;
        const char* bitmap;
        ORect rect;
        // The click area is smaller than the art: 27 by 16 pixels inside a 71 by 37 picture, and
        // it is given in window coordinates.
        ORect click;
    };
    const Switch switches[] = {
        { kCompBypass, "tqbl_nsw_cmp.png", { 5, 265, 76, 302 }, { 17, 275, 44, 291 } },
        { kEqBypass, "tqbl_nsw_eq.png", { 484, 265, 555, 302 }, { 516, 275, 543, 291 } },
    };
    OBitmap* back = getBitmap(backgroundName());
    for (const Switch& s : switches) {
        auto* button = new OHXAQ_AnimOnOffButton(this, s.rect, s.tag);
        button->setMode(3);
        button->useFramePreset(2);
        button->useInactiveFramePreset(2);
        // Two frames of 37 rows, the height of the switch's rectangle, 302 - 265. The inactive
        // strip repeats them, so the switch looks the same when disabled.
        button->setStrip(getBitmap(s.bitmap), 2, 37, { 0, 0 });
        button->setInactiveStrip(getBitmap(s.bitmap), 2, 37, { 0, 0 });
        button->setBitmap(back, { s.rect.left, s.rect.top });
        button->setInactiveBitmap(back, { s.rect.left, s.rect.top });
        button->setClickRect(s.click);
        addControlToPageA(button);
        (s.tag == kCompBypass ? compBypass_ : eqBypass_) = button;
    }
}

void OChannel_StripEditor::createNameButton()
{
    nameButton_ = createPZBXTextButton(this, { 314, 6, 531, 27 }, kTagNameButton, getBitmap("tqbl_pdm.png"),
        { 4, 4, 196, 17 }, 11, { 171, 240, 251 }, storage_);
    addControlToPageA(nameButton_);
}

void OChannel_StripEditor::createBrowser()
{
    // The dialog spans (311, 37) to (543, 306). The part rectangles below are in window
    // coordinates too and are not computed from this point, so moving the dialog means moving each
    // of them as well.
    const OPoint at { 311, 37 };
    browser_ = new OHXAQ_FileDialog(this, { at.x, at.y, at.x + 232, at.y + 269 }, kTagBrowser);
    browser_->setBackground(getBitmap("tqbl_bak_dlg.png"));
    // The manager was set at the start of onOpen; the dialog lists what it holds.
    browser_->setManager(manager_);
    browser_->setFontSize(11);
    browser_->setTextColor(0, 0, 0);
    browser_->setSelectionColor(113, 234, 255);
    browser_->setRowCount(12);
    browser_->setThumbStyle(1, 1, 140, 152, 167);
    browser_->setFolderIcon(getBitmap("tqbl_nsw_fld.png"), { 0, 0, 9, 8 }, 2, 10);
    struct Part {
        int32_t index;
        const char* bitmap;
        int32_t frames;
        ORect rect;
    };
    // The scroll column is stacked with one-pixel gaps: top button to 59, row up 60..74, track
    // 75..242, row down 243..257, bottom button from 258. A change of one height has to be
    // balanced in its neighbours.
    const Part parts[] = {
        { OHXAQ_FileDialog::kOk, "tqbl_nsw_ok.png", 3, { 361, 279, 423, 298 } },
        { OHXAQ_FileDialog::kCancel, "tqbl_nsw_ccl.png", 2, { 431, 280, 491, 297 } },
        { OHXAQ_FileDialog::kList, nullptr, 0, { 319, 45, 520, 272 } },
        { OHXAQ_FileDialog::kToTop, "tqbl_nsw_top.png", 2, { 520, 45, 535, 59 } },
        { OHXAQ_FileDialog::kToBottom, "tqbl_nsw_btm.png", 2, { 520, 258, 535, 272 } },
        { OHXAQ_FileDialog::kRowUp, "tqbl_nsw_up.png", 2, { 520, 60, 535, 74 } },
        { OHXAQ_FileDialog::kRowDown, "tqbl_nsw_dwn.png", 2, { 520, 243, 535, 257 } },
        { OHXAQ_FileDialog::kTrack, nullptr, 0, { 520, 75, 535, 242 } },
    };
    // The list and the track have no art of their own, so they pass null on without asking
    // getBitmap for it.
    for (const Part& p : parts)
        browser_->setPart(p.index, p.bitmap != nullptr ? getBitmap(p.bitmap) : nullptr, p.frames, p.rect);
    // Stays hidden until openBrowser shows it.
    browser_->hide();
    addControlToPageAHover(browser_);
}

void OChannel_StripEditor::createAboutBox()
{
    aboutOpen_ = new OClickButton(this, { 32, 10, 226, 27 }, kTagAboutOpen);
    aboutOpen_->setMode(OClickButton::kSendAtPress);
    aboutOpen_->setInterval(200);
    addControlToPageA(aboutOpen_);
    // Covers the whole window so that a press anywhere closes the box. It must start hidden, or it
    // would lie over the other controls from the start.
    aboutClose_ = new OClickButton(this, { 0, 0, kEditorWidth, kEditorHeight }, kTagAboutClose);
    aboutClose_->setMode(OClickButton::kSendAtPress);
    aboutClose_->setInterval(200);
    aboutClose_->hide();
    addControlToPageA(aboutClose_);
    char line1[256];
    // snprintf cuts the text to the buffer and always ends it with a zero, so longer names cannot
    // overrun it.
    std::snprintf(line1, sizeof line1, "%s Ver %s", kProductName, kProductVersion);
    aboutPicture_ = createAboutPicture(this, { 0, 0, kEditorWidth, kEditorHeight }, kTagAboutPicture,
        getBitmap("tqbl_bak_abt.png"), { 0, 0 }, line1, { 20, 275, 260, 286 }, kNotice, { 20, 289, 640, 300 },
        10, kOWhite);
    aboutPicture_->hide();
    addControlToPageAHover(aboutPicture_);
}

void OChannel_StripEditor::createMorphOverlay()
{
    morphOverlay_ = createBitmapPicture(this, { 0, 0, kEditorWidth, kEditorHeight }, kTagMorphOverlay,
        getBitmap("tqbl_bak_on.png"), { 0, 0 });
    // Covers the entire window, so it has to start hidden.
    morphOverlay_->hide();
    addControlToPageAHover(morphOverlay_);
}

void OChannel_StripEditor::createDetachedOverlay()
{
    detachedOverlay_ = createBitmapPicture(this, { 0, 0, kEditorWidth, kEditorHeight }, kTagDetachedOverlay,
        getBitmap("tqbl_bak_ave.png"), { 0, 0 });
    // onDeviceFlagChanged disables the root view while this overlay is shown, so the inactive look
    // needs the same picture as the active one.
    detachedOverlay_->setInactiveBitmap(getBitmap("tqbl_bak_ave.png"), { 0, 0 });
    detachedOverlay_->hide();
    addControlToPageAHover(detachedOverlay_);
}

} // namespace qb::chstrip
