#pragma once
// What the reverb editor's type-aware controls implement: their bitmaps hold one strip of
// frames per reverb type, stacked hall, room, plate, and the type picks the strip.
// [main-thread]

#include <cstdint>

#include "gui/widgets/ODrawAnim.h"

namespace qb::reverb {

class OSReverbType {
public:
    virtual ~OSReverbType() = default;
    // 0 hall, 1 room, 2 plate; the control redraws. Other values show the hall strip.
    virtual void setType(int32_t type) = 0;
};

// The rows a strip of frameCount frames of frameHeight pixels is moved down by for type.
inline int32_t reverbTypeOffset(int32_t type, int32_t frameCount, int32_t frameHeight)
{
    return (type >= 0 && type <= 2 ? type : 0) * frameCount * frameHeight;
}

// A strip of frames per type that a control draws from; show points both looks of the
// control's painter at the type's strip.
struct ReverbTypeStrip {
    OBitmap* bitmap = nullptr;
    int32_t frames = 0;
    int32_t frameHeight = 0;

    void show(ODrawAnim& anim, int32_t type) const
    {
        const OPoint offset { 0, reverbTypeOffset(type, frames, frameHeight) };
        anim.setStrip(bitmap, frames, frameHeight, offset);
        anim.setInactiveStrip(bitmap, frames, frameHeight, offset);
    }
};

} // namespace qb::reverb
