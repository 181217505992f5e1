#pragma once
// The zoom menu of the reverb graph: the nine time spans as a menu drawn from a strip of one
// frame per span (per reverb type), following the graph's effective zoom step. The wheel and
// the step keys move one span at a time; a move that changes nothing reports nothing.
// [main-thread]

#include <cstdint>

#include "gui/widgets/OMatrixMenu.h"
#include "reverb/editor/OSReverbGraph.h"
#include "reverb/editor/OSReverbType.h"

class OBitmap;

namespace qb::reverb {

class OSReverbMatrixMenu : public OAnimMatrixMenu, public OSReverbType, public OSReverbZoomListener {
public:
    // Adds the nine span items ("500ms" .. "50s").
    OSReverbMatrixMenu(OGuiEditor* editor, const ORect& rect, int32_t tag);

    // The strip of nine frames per type; keeps the bitmap for setType.
    void setMenuStrip(OBitmap* bitmap, int32_t frameHeight);
    void setType(int32_t type) override;
    void zoomStepChanged(int32_t step) override;

    // The wheel moves against its direction: up is a shorter span.
    bool onWheel(OEvent& event, const OPoint& point, int32_t distance, uint32_t ticks) override;
    bool onKeyDown(
        OEvent& event, char character, OModifierKeys modifiers, int32_t keyCode, uint32_t ticks) override;
    bool onKeyRepeat(
        OEvent& event, char character, OModifierKeys modifiers, int32_t keyCode, uint32_t ticks) override;

private:
    bool moveBy(int32_t items);

    ReverbTypeStrip strip_;
};

} // namespace qb::reverb
