/*
 * Works out the value a parameter would reset to, given the present state of a model.
 * Morph-controlled parameters take what the current morph position yields, reverb parameters what
 * the current reverb type sets, and the rest the table default. Derived values are computed in
 * scratch images, so the current model stays untouched.
 */
#include "memapi/model/ParamDefaults.h"

#include "memapi/model/MorphImage.h"
#include "memapi/model/ParamTable.h"

#include <algorithm>
#include <memory>

namespace qb::mem {

bool isMorphControlled(std::uint16_t address)
{
    return std::ranges::find(morphControlledParams(), address) != morphControlledParams().end();
}

bool followsReverbType(std::uint16_t address)
{
    // Both ends belong to the span, which must enclose the parameters that the reverb type rule
    // fills in.
    return address >= FxRevTime && address <= FxRevLowFreq;
}

int reverbTypeDefault(std::int32_t type, std::uint16_t address, std::uint16_t channel, std::int32_t& out)
{
    const ParamDescriptor* d = paramDescriptor(address);
    if (!d)
        return StatusBadAddress;
    const std::unique_ptr<ParamMemoryImage> defaults = ParamMemoryImage::tryCreate();
    if (!defaults)
        return StatusNoMemory;
    // Remains the result if the write or the read below fails, because getValue leaves its output
    // alone then.
    std::int32_t value = d->defaultValue;
    // The reverb-type rule fills in that type's defaults; the reverb has channel 0 only.
    if (defaults->model().writeValue(
            WriteClamp | WriteForce, WriteModePrivate, 0, type, *paramDescriptor(FxRevType), channel)
        >= 0)
        defaults->model().getValue(address, channel, 0, value);
    out = value;
    return StatusOk;
}

// out is written only when StatusOk is returned.
int defaultValueFor(
    const ParamMemoryModel& current, std::uint16_t address, std::uint16_t channel, std::int32_t& out)
{
    const ParamDescriptor* d = paramDescriptor(address);
    if (!d)
        return StatusBadAddress;
    std::int32_t value = d->defaultValue;

    if (isMorphControlled(address)) {
        const std::unique_ptr<ParamMemoryImage> morphed = makeMorphImage(current, channel);
        if (!morphed)
            return StatusNoMemory;
        // A channel without a strip keeps the table default.
        morphed->model().getValue(address, channel, 0, value);
    } else if (followsReverbType(address)) {
        std::int32_t type = 0;
        current.getValue(FxRevType, 0, 0, type);
        return reverbTypeDefault(type, address, channel, out);
    }
    out = value;
    return StatusOk;
}

} // namespace qb::mem
