// Private images that show what a channel strip's morph position gives, for the default-value
// and "edited by hand" queries.
#pragma once

#include "memapi/model/ParamMemoryImage.h"

#include <cstdint>
#include <memory>

namespace qb::mem {

// A new image holding a copy of `current` in which strip `channel` has its compressor and EQ
// values recomputed from its morph slots at its current FxMorphValue. For a channel without a
// strip (4 and above) the copy stays as it is. Null when memory runs out. Reads `current`
// only during the call (the owner holds its lock).
std::unique_ptr<ParamMemoryImage> makeMorphImage(const ParamMemoryModel& current, std::uint16_t channel);

// 0 when a compressor or EQ value of strip `channel` differs from what its morph position
// gives, 1 when none does (also for a channel without a strip), negative when the comparison
// image cannot be built.
int isMorphEdited(const ParamMemoryModel& current, std::uint16_t channel);

} // namespace qb::mem
