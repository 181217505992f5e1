#pragma once
// Chunk codec of the channel strip's state data: the writer patches each chunk's length when
// it finishes; the reader reads headers of either width. Not thread-safe; one stream each.

#include <cstdint>

class OStream;

namespace qb::chstrip {

// Four characters in reading order as one number ("CHST" is 0x43485354).
constexpr uint32_t chunkId(const char (&id)[5])
{
    return uint32_t(uint8_t(id[0])) << 24 | uint32_t(uint8_t(id[1])) << 16 | uint32_t(uint8_t(id[2])) << 8
        | uint32_t(uint8_t(id[3]));
}

// Writes the id and a length of 0 at once; its destructor measures what was written since,
// writes the length over the 0 and leaves the stream at the chunk's end. Nested chunks
// finish before their outer chunk.
class OWriteBinChunk {
public:
    OWriteBinChunk(OStream& stream, int32_t byteOrder, uint32_t id);
    ~OWriteBinChunk();
    OWriteBinChunk(const OWriteBinChunk&) = delete;
    OWriteBinChunk& operator=(const OWriteBinChunk&) = delete;

    void writeInt16(int16_t value);
    void writeInt32(int32_t value);
    void writeFloat(float value);
    void writeBytes(const void* bytes, int32_t count);

private:
    OStream& stream_;
    int32_t dataStart_;
};

// Reads chunk headers and little-endian values. Every failure throws
// ChStripFileBinException with the stream position: a read that comes back short is
// kBadChunkSize, and so is a negative length.
class OBinChunk {
public:
    struct Header {
        uint64_t id; // the narrow form's id, or the wide form's 64-bit id
        int64_t length; // bytes of data, never negative
        int32_t start; // stream position of the header
        int32_t size; // 8 or 16
        int64_t end() const { return int64_t(start) + size + length; }
    };

    // wide: ids and lengths of 8 bytes.
    OBinChunk(OStream& stream, int32_t byteOrder, bool wide);

    Header readHeader();
    int16_t readInt16();
    int32_t readInt32();
    int64_t readInt64();
    float readFloat();
    void readBytes(void* bytes, int32_t count);
    // Size of a header of this form.
    int32_t headerSize() const { return wide_ ? 16 : 8; }
    bool isWide() const { return wide_; }
    [[noreturn]] void fail(int32_t code) const;

private:
    OStream& stream_;
    bool wide_;
};

} // namespace qb::chstrip
