#pragma once
// An invisible click button that only the mouse works: the wheel and keys pass it by (the amp
// editors' about button over the logo). [main-thread]

#include "gui/widgets/OButton.h"

namespace qb::ampsim {

class OClickOnlyButton : public OClickButton {
public:
    using OClickButton::OClickButton;
    // Not taken.
    bool onWheel(OEvent& event, const OPoint& point, int32_t distance, uint32_t ticks) override;
    bool onKeyDown(
        OEvent& event, char character, OModifierKeys modifiers, int32_t keyCode, uint32_t ticks) override;
    bool onKeyRepeat(
        OEvent& event, char character, OModifierKeys modifiers, int32_t keyCode, uint32_t ticks) override;
    bool onKeyUp(
        OEvent& event, char character, OModifierKeys modifiers, int32_t keyCode, uint32_t ticks) override;
};

} // namespace qb::ampsim
