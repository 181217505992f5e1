// Default values as clients are told them: the table default, except where it depends on the
// current image (a strip's morph position, the reverb type).
#pragma once

#include "memapi/model/ParamMemoryModel.h"

#include <cstdint>

namespace qb::mem {

// Default of (address, channel): for the 17 morph-controlled parameters the value the strip's
// morph position gives; for FxRevTime..FxRevLowFreq the default of the current reverb type
// (channel 0 only); otherwise, and for channels these cases do not cover, the table default.
// StatusBadAddress for 163 and above; another negative status when a private image cannot be
// built (`out` untouched). Reads `current` only (the owner holds its lock).
int defaultValueFor(
    const ParamMemoryModel& current, std::uint16_t address, std::uint16_t channel, std::int32_t& out);

// The two image-dependent cases on their own, for owners that read the current image under
// their lock and build private images outside it.
// True for the 17 compressor and EQ parameters that follow a strip's morph position.
bool isMorphControlled(std::uint16_t address);
// True for FxRevTime..FxRevLowFreq, whose defaults depend on the reverb type.
bool followsReverbType(std::uint16_t address);
// Default of (address, channel) in a default image whose FxRevType was set to `type`; the
// table default where the channel has no reverb. StatusNoMemory when the image cannot be built.
int reverbTypeDefault(std::int32_t type, std::uint16_t address, std::uint16_t channel, std::int32_t& out);

} // namespace qb::mem
