/*
 * Fills in the common amp editor for each model from its layout and build tables. The constructor
 * picks the tables, and the build methods, called by the base in its fixed order, walk them and
 * pass places, tags and bitmap names to the create methods. The factory at the end picks the
 * editor class for a model.
 */
#include "ampsim/OTKHeritageEditors.h"

#include <cmath>
#include <numbers>

#include "ampsim/AmpBuild.h"
#include "ampsim/AmpTextAnalyzers.h"

namespace qb::ampsim {

namespace {

constexpr const char* kKnobStrip = "qb_knb_51.png";
constexpr const char* kLed = "qb_led.png";
constexpr const char* kMeterStrip = "qb_lmt.png";
// The small plate in the corner, and where it goes: a "DSP" badge (the effect runs on the
// device), drawn by the art under this name.
constexpr const char* kValueTextPicture = "qb_txt_dsp.png";
constexpr ORect kValueTextRect { 646, 167, 682, 185 };
// Where a switch's position names are printed: this far from its centre.
constexpr double kPositionRadius = 34.0;

// Each call makes a new analyzer, so displays do not share one. A kind without an analyzer gives
// null, which is passed on to the display as it is.
OTextAnalyzer* makeAnalyzer(AmpTextKind kind)
{
    switch (kind) {
    case AmpTextKind::kX10:
        return new OTextAnalyzerX10;
    case AmpTextKind::kOutput:
        return new OTextAnalyzerOutput;
    case AmpTextKind::kX10AndOff:
        return new OTextAnalyzerX10AndOff;
    default:
        return nullptr;
    }
}

} // namespace

// The base is constructed before layout_ and build_, so its arguments are looked up from the model
// again and not read from those members.
OTKHeritageEditor::OTKHeritageEditor(OEditorWrapper* link, AmpModel model)
    : OAmpSimCommonEditor(link, ampBuild(model).bitmaps.background, ampModel(model).bypassIndex)
    , layout_(ampEditorLayout(model))
    , build_(ampBuild(model))
{
}

std::vector<ORect> OTKHeritageEditor::switchClickRects(const AmpSwitchPlace& place, int32_t positions)
{
    std::vector<ORect> rects;
    for (int32_t k = 0; k < positions; ++k) {
        // Positions are spread evenly with both ends included: 45 to 315 degrees over 4 positions
        // gives 45, 135, 225 and 315. A single position sits at the start angle, which also avoids
        // dividing by 0.
        const double angle = positions > 1
            ? place.startAngle + double(k) * (place.endAngle - place.startAngle) / (positions - 1)
            : place.startAngle;
        // From straight below, clockwise: 90 is left, 180 above.
        const double a = angle * std::numbers::pi / 180.0;
        // Since y grows downwards, angle 0 lies 34 below the centre. At 90 the sine is 1 and the
        // cosine 0, so the point lies 34 to the left at the same height. The click rectangle
        // around it measures 26 by 14.
        const int32_t x = kDialCentre.x + int32_t(std::lround(-kPositionRadius * std::sin(a)));
        const int32_t y = kDialCentre.y + int32_t(std::lround(kPositionRadius * std::cos(a)));
        rects.push_back({ x - 13, y - 7, x + 13, y + 7 });
    }
    return rects;
}

void OTKHeritageEditor::buildAboutBox()
{
    createAboutButton(kAboutButtonRect);
    // The display covers the whole editor, so a click anywhere on it closes it.
    createAboutDisplay(build_.bitmaps.about, { 0, 0, build_.editorWidth, build_.editorHeight },
        layout_.aboutLine1, layout_.aboutLine2, build_.shortVersion, build_.legalText);
}

void OTKHeritageEditor::buildKnobs()
{
    for (const AmpKnobPlace& k : layout_.knobs)
        createKnob(k.tag, kKnobStrip, getBackgroundName().c_str(), k.at.x, k.at.y, kKnobWidth, kKnobHeight,
            kKnobFrames);
}

void OTKHeritageEditor::buildTypeSwitch()
{
    const AmpSwitchPlace& s = layout_.typeSwitch;
    // Rectangles and positions come from the same count, so the raw pointer handed over has one
    // entry for each position.
    const std::vector<ORect> rects = switchClickRects(s, build_.switchPositions);
    createSwitch(build_.switchParameter, build_.bitmaps.switchStrip, getBackgroundName().c_str(), s.at.x,
        s.at.y, kKnobWidth, kKnobHeight, build_.switchPositions, s.startAngle, s.endAngle, rects.data());
}

void OTKHeritageEditor::buildLeds()
{
    createLed(getBypassTag(), kLed, getBackgroundName().c_str(), layout_.led.x, layout_.led.y, kLedWidth,
        kLedHeight, 2);
}

void OTKHeritageEditor::buildValueDisplays()
{
    // These tags are what createKnob later matches to join a knob to its display.
    for (const AmpDisplayPlace& d : layout_.displays)
        createValueDisplay(getValueView(), d.tag, d.box, d.rect, makeAnalyzer(d.text));
}

void OTKHeritageEditor::buildMeters()
{
    // The loop counter picks the place in the layout and is also the meter's index, so the order
    // of the places decides which meter goes where.
    for (int32_t i = 0; i < 4; ++i) {
        const OPoint at = layout_.meters[size_t(i)];
        createMeter(
            i, kMeterStrip, getBackgroundName().c_str(), at.x, at.y, kMeterWidth, kMeterHeight, kMeterFrames);
    }
}

void OTKHeritageEditor::buildValueText()
{
    createPicture(kValueTextPicture, kValueTextRect.left, kValueTextRect.top, kValueTextRect.width(),
        kValueTextRect.height());
}

// Never returns null: a model without its own case gets the lead editor. The new editor belongs to
// the caller.
OTKHeritageEditor* makeAmpEditor(AmpModel model, OEditorWrapper* link)
{
    switch (model) {
    case AmpModel::kClean:
        return new OTKHeritageCleanEditor(link);
    case AmpModel::kCrunch:
        return new OTKHeritageCrunchEditor(link);
    case AmpModel::kDrive:
        return new OTKHeritageDriveEditor(link);
    default:
        return new OTKHeritageLeadEditor(link);
    }
}

} // namespace qb::ampsim
