/*
 * Reads and writes parameter values as a chunk: a four-byte tag, then four bytes per value with
 * the highest byte first. The chunk holds no count, so the reader depends on the caller to ask for
 * as many values as were written. Both directions stop at the first failure.
 */
#include "framework/vst3/StateChunk.h"

#include <bit>
#include <cstring>

namespace qb::framework::vst3 {

using namespace Kolvarden;

namespace {

// A read counts only when it delivered every byte asked for; a short read, however the
// stream reports it, is a failure (its missing bytes would otherwise become zeros).
tresult readExactly(ChunkSource& source, void* buffer, int32_t length)
{
    int32_t done = 0;
    const tresult r = source.read(buffer, length, &done);
    if (r != kResultOk)
        return r;
    return done == length ? kResultOk : kResultFalse;
}

// A partial write reported as success is turned into a failure here.
tresult writeExactly(ChunkSink& sink, const void* buffer, int32_t length)
{
    int32_t done = 0;
    const tresult r = sink.write(buffer, length, &done);
    if (r != kResultOk)
        return r;
    return done == length ? kResultOk : kResultFalse;
}

} // namespace

void encodeChunkValue(float value, uint8_t out[kChunkValueBytes])
{
    // Shifting the bits out fixes the byte order whatever the machine's own is: 1.0f is 0x3F800000
    // and is stored as 3F 80 00 00.
    const uint32_t bits = std::bit_cast<uint32_t>(value);
    out[0] = uint8_t(bits >> 24);
    out[1] = uint8_t(bits >> 16);
    out[2] = uint8_t(bits >> 8);
    out[3] = uint8_t(bits);
}

float decodeChunkValue(const uint8_t in[kChunkValueBytes])
{
    // Widened before the shift, since a byte of 0x80 or more shifted by 24 would not fit a signed
    // int.
    const uint32_t bits
        = uint32_t(in[0]) << 24 | uint32_t(in[1]) << 16 | uint32_t(in[2]) << 8 | uint32_t(in[3]);
    return std::bit_cast<float>(bits);
}

ChunkRead readChunkValues(ChunkSource& source, int32_t count)
{
    ChunkRead out;
    char tag[4];
    // A failure here returns the stream's own code, while a failure among the values gives
    // kResultFalse.
    out.result = readExactly(source, tag, sizeof tag);
    if (out.result != kResultOk)
        return out;
    std::vector<float> values;
    // A negative count reserves nothing and skips the loop, so it acts like 0.
    values.reserve(count > 0 ? size_t(count) : 0);
    for (int32_t i = 0; i < count; ++i) {
        uint8_t bytes[kChunkValueBytes] = {};
        if (readExactly(source, bytes, kChunkValueBytes) != kResultOk) {
            out.result = kResultFalse;
            return out;
        }
        const float value = decodeChunkValue(bytes);
        // NaN fails both comparisons.
        if (!(value >= 0.0f && value <= 1.0f)) {
            out.result = kResultFalse;
            return out;
        }
        values.push_back(value);
    }
    out.result = kResultOk;
    out.accepted = true;
    // Handed over only at the end, so a rejected chunk carries no values.
    out.values = std::move(values);
    return out;
}

// On failure the bytes already written stay in the stream.
tresult writeChunkValues(ChunkSink& sink, const char tag[4], const std::vector<float>& values)
{
    tresult r = writeExactly(sink, tag, 4);
    if (r != kResultOk)
        return r;
    for (float v : values) {
        uint8_t bytes[kChunkValueBytes];
        encodeChunkValue(v, bytes);
        r = writeExactly(sink, bytes, kChunkValueBytes);
        if (r != kResultOk)
            return r;
    }
    return kResultOk;
}

} // namespace qb::framework::vst3
