/*
 * Fixed pixel positions of the knobs, switches, value displays and meters of the four amp models,
 * with one lookup that hands out a model's layout. Most display boxes are computed from the place
 * of the control above them, so moving a knob or switch in its table moves its display too.
 * Everything is built at compile time, and ampEditorLayout returns a reference into the constant
 * table.
 */
#include "ampsim/AmpEditorLayout.h"

namespace qb::ampsim {

namespace {

// DRIVE's first display uses only the height; its width is written out in its own entry.
constexpr int32_t kDisplayWidth = 51;
constexpr int32_t kDisplayHeight = 11;
// A display sits 5 pixels right of its knob's frame and 67 below its top.
constexpr OPoint kDisplayOffset { 5, 67 };

// The rectangle is left, top, right, bottom: a knob at (127, 75) gets the box (132, 142, 183,
// 153). The tag is copied so that knob and display carry the same one.
constexpr AmpDisplayPlace below(const AmpKnobPlace& knob, AmpTextKind text)
{
    const OPoint at { knob.at.x + kDisplayOffset.x, knob.at.y + kDisplayOffset.y };
    return { knob.tag, { at.x, at.y, at.x + kDisplayWidth, at.y + kDisplayHeight }, "qb_box.png", text };
}

// The switch is parameter 0 but for CLEAN's CHORUS (8).
constexpr AmpDisplayPlace belowSwitch(int32_t tag, const AmpSwitchPlace& s, AmpTextKind text)
{
    // The switch stands in as a knob, so it gets the same offset.
    return below({ tag, s.at }, text);
}

// LEAD and DRIVE: TYPE (or AMP TYPE) switch, GAIN, MASTER, TREBLE, MIDDLE, BASS, PRESENCE and
// OUTPUT in one row.
constexpr AmpKnobPlace kSevenKnobs[] = {
    { 1, { 127, 75 } },
    { 2, { 202, 75 } },
    { 3, { 277, 75 } },
    { 4, { 352, 75 } },
    { 5, { 427, 75 } },
    { 6, { 502, 75 } },
    { 7, { 577, 75 } },
};

// Used by both LEAD and CRUNCH, whose TYPE lists have two entries each; a change here reaches both
// editors.
constexpr AmpSwitchPlace kLeadSwitch { { 52, 75 }, 135, 225 };
// Moving this switch does not move its display, whose box is written as literals in
// kDriveDisplays.
constexpr AmpSwitchPlace kDriveSwitch { { 52, 75 }, 80, 280 };

// kSevenKnobs[i] has tag i + 1, so index 6 is OUTPUT, the one that needs the output text kind.
constexpr AmpDisplayPlace kLeadDisplays[] = {
    belowSwitch(0, kLeadSwitch, AmpTextKind::kNone),
    below(kSevenKnobs[0], AmpTextKind::kX10),
    below(kSevenKnobs[1], AmpTextKind::kX10),
    below(kSevenKnobs[2], AmpTextKind::kX10),
    below(kSevenKnobs[3], AmpTextKind::kX10),
    below(kSevenKnobs[4], AmpTextKind::kX10),
    below(kSevenKnobs[5], AmpTextKind::kX10),
    below(kSevenKnobs[6], AmpTextKind::kOutput),
};

// AMP TYPE's names are longer: a wider box.
constexpr AmpDisplayPlace kDriveDisplays[] = {
    { 0, { 54, 142, 54 + 58, 142 + kDisplayHeight }, "qb_box2.png", AmpTextKind::kNone },
    below(kSevenKnobs[0], AmpTextKind::kX10),
    below(kSevenKnobs[1], AmpTextKind::kX10),
    below(kSevenKnobs[2], AmpTextKind::kX10),
    below(kSevenKnobs[3], AmpTextKind::kX10),
    below(kSevenKnobs[4], AmpTextKind::kX10),
    below(kSevenKnobs[5], AmpTextKind::kX10),
    below(kSevenKnobs[6], AmpTextKind::kOutput),
};

// CRUNCH has no MASTER: GAIN, TREBLE, MIDDLE, BASS, PRESENCE, OUTPUT.
constexpr AmpKnobPlace kCrunchKnobs[] = {
    { 1, { 127, 75 } },
    { 2, { 277, 75 } },
    { 3, { 352, 75 } },
    { 4, { 427, 75 } },
    { 5, { 502, 75 } },
    { 6, { 577, 75 } },
};

// Without MASTER the tags close up while the places do not: TREBLE is 2 here but 3 in kSevenKnobs,
// both at x 277.
constexpr AmpDisplayPlace kCrunchDisplays[] = {
    belowSwitch(0, kLeadSwitch, AmpTextKind::kNone),
    below(kCrunchKnobs[0], AmpTextKind::kX10),
    below(kCrunchKnobs[1], AmpTextKind::kX10),
    below(kCrunchKnobs[2], AmpTextKind::kX10),
    below(kCrunchKnobs[3], AmpTextKind::kX10),
    below(kCrunchKnobs[4], AmpTextKind::kX10),
    below(kCrunchKnobs[5], AmpTextKind::kOutput),
};

// CLEAN: VOLUME, DISTORTION, TREBLE, MIDDLE, BASS, PRESENCE, BLEND and OUTPUT below; the
// chorus (CHORUS switch, SPEED, DEPTH) above.
constexpr AmpKnobPlace kCleanKnobs[] = {
    { 0, { 52, 134 } },
    { 1, { 127, 134 } },
    { 2, { 202, 134 } },
    { 3, { 277, 134 } },
    { 4, { 352, 134 } },
    { 5, { 427, 134 } },
    { 7, { 502, 134 } },
    { 6, { 577, 134 } },
    { 9, { 427, 36 } },
    { 10, { 502, 36 } },
};

// The upper row's displays span y 103 to 114, which keeps them clear of the lower knobs at 134.
constexpr AmpSwitchPlace kCleanSwitch { { 352, 36 }, 120, 240 };

// The index is not the tag here: kCleanKnobs[6] is tag 7 (BLEND) and kCleanKnobs[7] is tag 6
// (OUTPUT), so the output text kind goes with index 7.
constexpr AmpDisplayPlace kCleanDisplays[] = {
    below(kCleanKnobs[0], AmpTextKind::kX10),
    below(kCleanKnobs[1], AmpTextKind::kX10AndOff),
    below(kCleanKnobs[2], AmpTextKind::kX10),
    below(kCleanKnobs[3], AmpTextKind::kX10),
    below(kCleanKnobs[4], AmpTextKind::kX10),
    below(kCleanKnobs[5], AmpTextKind::kX10),
    below(kCleanKnobs[6], AmpTextKind::kX10),
    below(kCleanKnobs[7], AmpTextKind::kOutput),
    belowSwitch(8, kCleanSwitch, AmpTextKind::kNone),
    below(kCleanKnobs[8], AmpTextKind::kX10),
    below(kCleanKnobs[9], AmpTextKind::kX10),
};

constexpr std::array<OPoint, 4> kMeters190 { OPoint { 243, 171 }, { 243, 176 }, { 378, 171 }, { 378, 176 } };
// CLEAN's meters lie 60 pixels lower than the other models', the same shift as its last two points
// in kLayouts.
constexpr std::array<OPoint, 4> kMeters250 { OPoint { 243, 231 }, { 243, 236 }, { 378, 231 }, { 378, 236 } };

// Indexed by AmpModel.
constexpr AmpEditorLayout kLayouts[] = {
    { AmpModel::kClean, kCleanKnobs, kCleanSwitch, { 597, 55 }, kCleanDisplays, kMeters250, { 18, 216 },
        { 18, 228 } },
    { AmpModel::kCrunch, kCrunchKnobs, kLeadSwitch, { 597, 20 }, kCrunchDisplays, kMeters190, { 18, 156 },
        { 18, 168 } },
    { AmpModel::kLead, kSevenKnobs, kLeadSwitch, { 597, 20 }, kLeadDisplays, kMeters190, { 18, 156 },
        { 18, 168 } },
    { AmpModel::kDrive, kSevenKnobs, kDriveSwitch, { 597, 20 }, kDriveDisplays, kMeters190, { 18, 156 },
        { 18, 168 } },
};

// This checks the number of entries only; their order must be kept by hand, since the lookup goes
// by index and not by the model field.
static_assert(std::size(kLayouts) == size_t(AmpModel::kCount));

} // namespace

const AmpEditorLayout& ampEditorLayout(AmpModel model)
{
    // As an unsigned index a negative value becomes huge, so one comparison catches both ends. An
    // unknown model gets LEAD's layout.
    const size_t i = size_t(model);
    return i < std::size(kLayouts) ? kLayouts[i] : kLayouts[size_t(AmpModel::kLead)];
}

} // namespace qb::ampsim
