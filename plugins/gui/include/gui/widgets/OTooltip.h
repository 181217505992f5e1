#pragma once
// The editor's tooltip: shows the tooltip text of the pane under the mouse in a tip window
// of the editor window. The editor makes it on first demand and tells it when the mouse
// enters or leaves a pane. Reference counted like every toolkit object (count 1 at
// construction; the editor releases it). [main-thread]

#include <cstdint>

#include "sdk/gui/CBaseObject.h"

class OGuiEditor;
class OPane;
class OTooltipImp;

namespace Kolvarden {
class CVSTGUITimer;
}

class OTooltip : public Kolvarden::CBaseObject {
public:
    // The tip window comes from the editor's host link; without editor, host link or window
    // the tooltip only follows the panes.
    OTooltip(OGuiEditor* editor, int32_t periodMs);
    // Stops the timer, hides the tip and drops the window.
    ~OTooltip() override;

    // The pane's rectangle (window coordinates) and text (an empty text for one that is not
    // valid UTF-8) become the tool's; the timer starts.
    virtual void showFor(OPane* pane);
    // Hides the tip, stops the timer and forgets the pane.
    virtual void leave();
    virtual void hideTip();
    // The timer's tick stops the timer (1); any other message: 0.
    Kolvarden::CMessageResult handleMessage(Kolvarden::CBaseObject* sender, const char* message) override;

    OPane* getPane() const { return pane_; }
    Kolvarden::CVSTGUITimer* getTimer() const { return timer_; }

private:
    Kolvarden::CVSTGUITimer* timer_;
    OPane* pane_ = nullptr;
    OTooltipImp* imp_ = nullptr;
};
