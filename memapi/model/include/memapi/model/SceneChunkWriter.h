// Writes a section (format and data chunk) of a parameter list from an image.
#pragma once

#include "memapi/model/ParamMemoryModel.h"
#include "memapi/model/SceneParamList.h"

#include <cstdint>
#include <span>
#include <string_view>
#include <vector>

namespace qb::mem {

class SceneChunkWriter {
public:
    // Exact size of the blob write() produces for the list: 64 + format body + data body.
    static std::uint32_t blobSize(std::span<const SceneListEntry> list, bool omitMaster = false);

    // Writes "F_" + name and "D_" + name (little-endian, flag 0, current tag) into `out`,
    // which must hold exactly blobSize() bytes. Instances a block does not have are written
    // as nothing. Returns 0, or a negative status when the name is longer than
    // kMaxSectionName, `out` has another size or a value cannot be read (out is then
    // incomplete). omitMaster leaves out master level and balance. Reads `model` only.
    static int write(const ParamMemoryModel& model, std::span<std::uint8_t> out, std::string_view name,
        std::span<const SceneListEntry> list, bool omitMaster = false);

    // Same into a new vector; empty on failure.
    static std::vector<std::uint8_t> write(const ParamMemoryModel& model, std::string_view name,
        std::span<const SceneListEntry> list, bool omitMaster = false);
};

} // namespace qb::mem
