/*
 * A button that ignores the wheel and the keyboard: these handlers return false and do nothing,
 * which leaves pressing it to the mouse.
 */
#include "ampsim/OClickOnlyButton.h"

namespace qb::ampsim {

bool OClickOnlyButton::onWheel(OEvent&, const OPoint&, int32_t, uint32_t)
{
    return false;
}

bool OClickOnlyButton::onKeyDown(OEvent&, char, OModifierKeys, int32_t, uint32_t)
{
    return false;
}

bool OClickOnlyButton::onKeyRepeat(OEvent&, char, OModifierKeys, int32_t, uint32_t)
{
    return false;
}

bool OClickOnlyButton::onKeyUp(OEvent&, char, OModifierKeys, int32_t, uint32_t)
{
    return false;
}

} // namespace qb::ampsim
