#include "reverb/editor/OSReverbOnOffButton.h"

namespace qb::reverb {

void OSReverbOnOffButton::setSwitchStrip(OBitmap* bitmap, int32_t frameHeight)
{
    strip_ = { bitmap, 2, frameHeight };
    setType(0);
}

void OSReverbOnOffButton::setType(int32_t type)
{
    strip_.show(*this, type);
    // Two frames: off, on; the pressed states show the state they lead to.
    setFrames(0, 1, 1, 0);
    setDirty(true);
}

} // namespace qb::reverb
