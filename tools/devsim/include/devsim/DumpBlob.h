// The chunked blobs the device sends and takes in bulk dumps: a format chunk "F_<name>" listing
// parameters and a data chunk "D_<name>" with their values (32-byte headers, tag 10100).
#pragma once

#include "memapi/model/ParamMemoryModel.h"
#include "memapi/model/SceneParamList.h"

#include <cstdint>
#include <span>
#include <string_view>
#include <vector>

namespace qb::devsim {

inline constexpr std::uint32_t kChunkTag = 10100;
inline constexpr std::uint32_t kDumpModeScene = 1; // "CurrentScene", the full scene list
inline constexpr std::uint32_t kDumpModeMorphing = 2; // "MorphingTable"
inline constexpr std::uint32_t kDumpModeAll = 3; // "All": every address with every instance

// Every address 0-162 with all its instances, ordered so that a reader that runs the dependency
// rules while loading ends with exactly these values: each rule's source (pairing, sample
// rate, morph slots and position, reverb and amp type) comes before what its rule rewrites.
std::span<const mem::SceneListEntry> allDataList();

// Chunk name and list of a dump mode; false for an unknown mode.
bool dumpSection(std::uint32_t mode, std::string_view& name, std::span<const mem::SceneListEntry>& list);

// Writes the two chunks of `list` with the image's current values.
std::vector<std::uint8_t> writeChunkBlob(
    const mem::ParamMemoryModel& model, std::string_view name, std::span<const mem::SceneListEntry> list);

// Loads section `name` of `blob` into the model through the scene form of the write (clamped,
// rules run, nothing mirrored); then, at 176.4 or 192 kHz, removes every effect as the device
// does. Insert parameters that leave no valid effect layout are cleared (all effects removed).
// false when the section is missing or malformed (or of a format older than tag 10100);
// values stored before an error stay. Never reads beyond the blob.
bool readChunkBlob(mem::ParamMemoryModel& model, std::span<const std::uint8_t> blob, std::string_view name);

} // namespace qb::devsim
