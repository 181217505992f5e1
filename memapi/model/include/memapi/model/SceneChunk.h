// Layout of the chunked blobs that carry scenes and morphing data, and the statuses of their
// reader. A blob is a sequence of chunks: a 32-byte header followed by its body. A section
// (a scene, the morphing data) is the format chunk "F_" + name followed somewhere by the data
// chunk "D_" + name.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>

namespace qb::mem {

// Header: name field (bytes 0-15, zero-filled), byte-order flag (16; 0 little-endian, any
// other value big-endian for tag, length and data values), zero bytes 17-23, tag (24-27),
// body length in bytes (28-31).
inline constexpr std::size_t kChunkHeaderSize = 32;
inline constexpr std::size_t kChunkNameField = 16;
inline constexpr std::size_t kChunkFlagByte = 16;
inline constexpr std::size_t kChunkTagOffset = 24;
inline constexpr std::size_t kChunkLengthOffset = 28;
// Longest section name: "F_" + name + a terminating zero fill the name field.
inline constexpr std::size_t kMaxSectionName = kChunkNameField - 3;

// Format version written into every header. Blobs with a lower tag list bare addresses.
inline constexpr std::uint32_t kSceneTag = 10100;

// Format body words: a repetition marker is kRepeatMarker followed by the instance count;
// kKindArray in a kind word announces a following element count.
inline constexpr std::uint16_t kRepeatMarker = 0x8001;
inline constexpr std::uint16_t kKindArray = 0x4000;

// Section names in use; "All" is the device's full dump and is only ever read.
inline constexpr std::string_view kSectionCurrentScene = "CurrentScene";
inline constexpr std::string_view kSectionMorphingTable = "MorphingTable";
inline constexpr std::string_view kSectionAll = "All";
// A chunk of this name with length 0 ends the chunk sequence for a reader.
inline constexpr std::string_view kEndChunkName = "END_CHUNK";

// Reader and writer failures (negative, alongside the model's ParamStatus values).
enum SceneStatus : std::int32_t {
    SceneSectionMissing = -20, // F_ or D_ chunk not found, or END_CHUNK came first
    SceneChunkBounds = -21, // a header or chunk body reaches past the end of the blob
    SceneFormatError = -22, // truncated item, unknown marker, unsupported size or address
    SceneDataShort = -23, // the format asks for more values than the data body holds
    SceneBadArgument = -24, // section name too long, or an output buffer of the wrong size
};

} // namespace qb::mem
