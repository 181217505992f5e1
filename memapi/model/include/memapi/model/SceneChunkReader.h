// Reads a section of a chunked blob into an image. Blobs come from files, host projects and
// the device, so nothing in them is trusted: every header, body and value is bounds-checked
// and a blob that fails any check is refused before anything is stored.
#pragma once

#include "memapi/model/ParamMemoryModel.h"

#include <cstdint>
#include <span>
#include <string_view>

namespace qb::mem {

class SceneChunkReader {
public:
    // Checks that `blob` holds section `name`: both chunks found before any END_CHUNK, every
    // header and body inside the blob, and a format body that walks cleanly over the data
    // body. Stores nothing. 0, or a negative SceneStatus.
    static int check(std::span<const std::uint8_t> blob, std::string_view name);

    // Loads section `name` into the model: each value clamped to its range, rules run, no
    // mirroring to stereo partners; unknown addresses and values whose signedness differs
    // from the parameter's are skipped. At 176.4 kHz and above every inserted effect is
    // removed afterwards. The block bits of everything changed go to the notify mask.
    // When check() fails, returns its status and changes nothing.
    static int read(ParamMemoryModel& model, std::span<const std::uint8_t> blob, std::string_view name);
};

} // namespace qb::mem
