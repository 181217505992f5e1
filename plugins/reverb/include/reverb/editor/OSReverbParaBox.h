#pragma once
// The reverb editor's fold-out parameter box: a title bar with a fold button over a box of
// value fields that slides open and closed, 2 pixels per step at most every 15 ms. A click
// on the title bar or the fold button (or the wheel over them) starts the fold; the value
// fields show only while the box is open. Coordinates are the editor window's. [main-thread]

#include <cstdint>
#include <vector>

#include "gui/widgets/OControl.h"
#include "reverb/editor/OSReverbType.h"

class OBitmap;

namespace qb::reverb {

class OSReverbParaBox : public OControl, public OSReverbType {
public:
    enum State : int32_t { kClosed = 0, kOpening = 1, kOpen = 2, kClosing = 3 };
    static constexpr ORect kBox { 215, 25, 511, 117 };
    static constexpr ORect kTitleBar { 215, 2, 511, 25 };
    static constexpr ORect kFoldButton { 513, 2, 528, 25 };
    static constexpr int32_t kStepPixels = 2;
    static constexpr uint32_t kStepMs = 15;

    // A new box is closed.
    explicit OSReverbParaBox(OGuiEditor* editor);

    // Bitmaps (not owned): the open box with its title, the sliding box, the closed title
    // bar, the type plates of the open and closed title (one frame per type) and the fold
    // button (two frames per type: closed, open).
    struct Art {
        OBitmap* open = nullptr;
        OBitmap* moving = nullptr;
        OBitmap* closedTitle = nullptr;
        OBitmap* typeOpen = nullptr;
        OBitmap* typeClosed = nullptr;
        OBitmap* foldButton = nullptr;
    };
    void setArt(const Art& art) { art_ = art; }
    void setType(int32_t type) override;

    // Not owned; shown only while the box is open.
    void addValueField(OControl* field);
    // At once, without the slide.
    void setOpen(bool open);
    void setState(State state);
    State getState() const { return state_; }
    int32_t getOffset() const { return offset_; }
    // Open or opening: what the editor keeps in the view settings.
    bool isOpenOrOpening() const { return state_ == kOpen || state_ == kOpening; }
    // The slide's full length: the box height less 3.
    static constexpr int32_t fullOffset() { return kBox.bottom - kBox.top - 3; }

    // Also redraws what lies below the box.
    void setDirty(bool dirty) override;
    void onDraw(OCanvas& canvas, uint32_t ticks) override;
    void onDrawInactive(OCanvas& canvas, uint32_t ticks) override { onDraw(canvas, ticks); }
    bool hitTest(OEvent& event, const OPoint& point, OMouseButtons buttons, OModifierKeys modifiers,
        uint32_t ticks) override;
    bool onMouseDown(OEvent& event, const OPoint& point, OMouseButtons buttons, OModifierKeys modifiers,
        uint32_t ticks) override;
    bool onWheel(OEvent& event, const OPoint& point, int32_t distance, uint32_t ticks) override;
    bool onKeyDown(OEvent&, char, OModifierKeys, int32_t, uint32_t) override { return false; }
    void onIdle(OEvent& event, const OPoint& point, OMouseButtons buttons, OModifierKeys modifiers,
        uint32_t ticks) override;

private:
    void toggle();

    Art art_;
    int32_t type_ = 0;
    State state_ = kClosed;
    int32_t offset_ = 0;
    uint32_t lastStep_ = 0;
    std::vector<OControl*> fields_;
};

} // namespace qb::reverb
