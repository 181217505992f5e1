#pragma once
// Where each amp model's editor puts its controls: the knobs, the rotary switch, the BYPASS
// LED, the value displays with the text analyzers of their parameters, the four meters and
// the about lines, in editor pixels; tags are the model's parameter indices. The art of the
// modules (the faceplates' printed scales and labels) is drawn to the same places. Constant
// data: [any-thread].

#include <array>
#include <cstdint>
#include <span>

#include "ampsim/AmpModel.h"
#include "gui/platform/ORect.h"

namespace qb::ampsim {

// What a value display reads typed text with.
enum class AmpTextKind { kNone, kX10, kOutput, kX10AndOff };

struct AmpKnobPlace {
    int32_t tag;
    OPoint at; // top-left of the knob's 69 x 74 frame
};

struct AmpDisplayPlace {
    int32_t tag;
    ORect rect;
    const char* box; // the box bitmap under the text
    AmpTextKind text;
};

// The rotary switch of the model's build data (its parameter, positions and strip).
struct AmpSwitchPlace {
    OPoint at;
    // The first and last positions' angles: degrees from straight below, clockwise.
    int32_t startAngle;
    int32_t endAngle;
};

// The model's editor size, bitmaps, switch and BYPASS index are its build data (AmpBuild,
// AmpModel).
struct AmpEditorLayout {
    AmpModel model;
    std::span<const AmpKnobPlace> knobs;
    AmpSwitchPlace typeSwitch;
    OPoint led;
    std::span<const AmpDisplayPlace> displays;
    std::array<OPoint, 4> meters; // input L, input R, output L, output R
    OPoint aboutLine1;
    OPoint aboutLine2;
};

// The layout of a model (kCount is not a model: LEAD's answers).
const AmpEditorLayout& ampEditorLayout(AmpModel model);

} // namespace qb::ampsim
