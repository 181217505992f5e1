#pragma once
// The editor's tip window on the frame of an editor view: one tool (a rectangle in window
// coordinates and its text). The view polls it on every tick; the tip shows once the pointer
// has rested in the rectangle for kRestMs, and goes when the pointer leaves or moves on, when
// popped, or after kShowMs. An empty text shows nothing. [main-thread]

#include <memory>
#include <string>

#include "gui/platform/OTooltipImp.h"
#include "sdk/gui/CGraphicsTypes.h"

namespace Kolvarden {
class CFrame;
class TipWindow;
}

namespace Kolvarden::Vst {

class OVst3EditorViewWrapper;

class FrameTooltipImp final : public OTooltipImp {
public:
    static constexpr uint32 kRestMs = 500;
    static constexpr uint32 kShowMs = 5000;

    // Registers with the view, which outlives it.
    explicit FrameTooltipImp(OVst3EditorViewWrapper& view);
    ~FrameTooltipImp() override;

    bool addTool(const char* text) override;
    void setToolRect(const ORect& rect) override;
    void setToolText(const char* text) override;
    void pop() override;

    // A tick of the view's timer with the frame's clock.
    void poll(CFrame& frame, uint32 ticks);
    // The frame is about to go: the tip window with it.
    void frameGone();
    bool isShown() const;

private:
    OVst3EditorViewWrapper& view_;
    std::unique_ptr<TipWindow> window_;
    CRect rect_;
    std::string text_;
    CPoint last_;
    uint32 restingSince_ = 0;
    uint32 shownAt_ = 0;
    bool resting_ = false;
    bool popped_ = false;
};

} // namespace Kolvarden::Vst
