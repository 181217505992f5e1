#pragma once
// The plug-in state chunk: a four-byte tag, one big-endian IEEE-754 32-bit float per
// parameter (its normalized value, 0..1), then the effect's own data to the end. The chunk
// carries no count: a reader takes it from its own storage. A chunk is read whole before
// anything of it is applied: a stream that ends inside the values, or a value that is not a
// number in 0..1, refuses the whole chunk.

#include <cstdint>
#include <vector>

#include "sdk/base/Types.h"

namespace qb::framework::vst3 {

inline constexpr char kGenericChunkTag[4] = { '2', '6', '2', '0' };
inline constexpr char kHardwareChunkTag[4] = { '0', '0', '0', '0' };
inline constexpr int32_t kChunkValueBytes = 4;

// Where a chunk is read from or written to: the host's stream, through whatever reaches it.
class ChunkSource {
public:
    virtual ~ChunkSource() = default;
    // The stream's result; *done receives the bytes it reports (0 when none).
    virtual Kolvarden::tresult read(void* buffer, int32_t length, int32_t* done) = 0;
};
class ChunkSink {
public:
    virtual ~ChunkSink() = default;
    virtual Kolvarden::tresult write(const void* buffer, int32_t length, int32_t* done) = 0;
};

void encodeChunkValue(float value, uint8_t out[kChunkValueBytes]);
float decodeChunkValue(const uint8_t in[kChunkValueBytes]);

struct ChunkRead {
    // kResultOk when accepted; the stream's error when the tag could not be read (kResultFalse
    // when it reported success with fewer bytes); kResultFalse for a chunk refused.
    Kolvarden::tresult result = Kolvarden::kResultFalse;
    bool accepted = false;
    std::vector<float> values; // count values when accepted, else empty
};

// Reads the tag (not looked at) and count values.
ChunkRead readChunkValues(ChunkSource& source, int32_t count);

// Writes the tag and the values; stops at the first write the stream refuses or cuts short
// and answers its result (kResultFalse for a short write that reported success).
Kolvarden::tresult writeChunkValues(ChunkSink& sink, const char tag[4], const std::vector<float>& values);

} // namespace qb::framework::vst3
