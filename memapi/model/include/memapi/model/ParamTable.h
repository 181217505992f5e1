// The constant parameter table (163 kinds), its group table and its block layout.
// All data is constant and may be read from any thread without a lock.
#pragma once

#include "memapi/model/ParamAddress.h"
#include "memapi/model/ParamBlock.h"
#include "memapi/model/ParamDescriptor.h"
#include "memapi/model/ParamGroup.h"

#include <cstdint>
#include <span>

namespace qb::mem {

// The 163 descriptors in address order.
std::span<const ParamDescriptor> paramTable();

// Descriptor of an address; nullptr for 163 and above.
const ParamDescriptor* paramDescriptor(std::uint16_t address);

// The six groups followed by the terminating entry with id 0.
std::span<const ParamGroup> paramGroups();

// Group with this id; nullptr for 0 or an unknown id.
const ParamGroup* findGroup(std::int16_t id);

// The eleven blocks in image order.
std::span<const ParamBlockInfo> paramBlocks();

// Block that holds the parameter.
const ParamBlockInfo& paramBlock(const ParamDescriptor& d);

// Start of the constant, zero-filled reference block that `defaultPlace` points into.
const std::uint8_t* referenceBlock();

// Image offset of instance 0, element 0 (distance of `defaultPlace` from the reference block);
// kImageSize when the place lies outside the block.
std::uint32_t imageOffset(const ParamDescriptor& d);

// Instances of the parameter: its group's count, 1 for a single block.
std::uint32_t instanceCount(const ParamDescriptor& d);

// Image offset of (channel, element index) of the parameter: StatusOk, or the negative
// ParamStatus of a channel, index, group or place the image does not have (offset untouched).
// The index of a plain value is not looked at.
int placeOffset(const ParamDescriptor& d, std::uint16_t channel, std::uint16_t index, std::uint32_t& offset);

// The 17 compressor and EQ parameters of a channel strip that follow its morph position
// (FxCompAttack..FxCompScQual, FxEqHsvFreq..FxEqPeqGain). Entry i takes its value from the
// morph-slot parameter MorphCompAttack + i.
inline constexpr unsigned kMorphValueCount = 17;
std::span<const std::uint16_t, kMorphValueCount> morphControlledParams();

} // namespace qb::mem
