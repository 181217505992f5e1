#include "memapi/model/MorphImage.h"

#include "memapi/model/ParamTable.h"

#include <algorithm>

namespace qb::mem {

std::unique_ptr<ParamMemoryImage> makeMorphImage(const ParamMemoryModel& current, std::uint16_t channel)
{
    std::unique_ptr<ParamMemoryImage> image = ParamMemoryImage::tryCreate();
    if (!image)
        return nullptr;
    std::ranges::copy(current.bytes(), image->bytes().begin());
    // A channel without a strip has no morph position to apply (and 0xFFFF would mean every
    // strip): the copy stays as it is.
    std::int32_t position = 0;
    if (current.getValue(FxMorphValue, channel, 0, position) >= 0)
        image->model().writeValue(
            WriteClamp | WriteForce, WriteModePrivate, 0, position, *paramDescriptor(FxMorphValue), channel);
    return image;
}

int isMorphEdited(const ParamMemoryModel& current, std::uint16_t channel)
{
    const std::unique_ptr<ParamMemoryImage> morphed = makeMorphImage(current, channel);
    if (!morphed)
        return StatusNoMemory;
    for (const std::uint16_t address : morphControlledParams()) {
        std::int32_t now = 0;
        std::int32_t fromMorph = 0;
        if (current.getValue(address, channel, 0, now) >= 0
            && morphed->model().getValue(address, channel, 0, fromMorph) >= 0 && now != fromMorph)
            return 0;
    }
    return 1;
}

} // namespace qb::mem
