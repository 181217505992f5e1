/*
 * Writes and reads binary chunks made of an identifier, a length and a payload. The writer learns
 * the length only in its destructor, so the payload has to be written while the object lives, on a
 * stream that can seek. The reader handles a narrow and a wide header, and a short read ends in an
 * exception from fail(). Identifiers are stored high byte first, lengths and values low byte
 * first.
 */
#include "chstrip/OBinChunk.h"

#include <cstring>

#include "chstrip/ChStripFileException.h"
#include "framework/OStream.h"

// Numbers are encoded byte by byte, so the layout is the same on every host whatever the
// byte-order flag says.

namespace qb::chstrip {
namespace {

template <typename T> void putLittle(uint8_t* out, T value)
{
    for (std::size_t i = 0; i < sizeof(T); ++i) {
        out[i] = uint8_t(uint64_t(value) >> (8 * i));
    }
}

template <typename T> T getLittle(const uint8_t* in)
{
    uint64_t v = 0;
    for (std::size_t i = 0; i < sizeof(T); ++i) {
        v |= uint64_t(in[i]) << (8 * i);
    }
    // The narrowing brings the sign back: bytes FF FF read as int16_t give -1.
    return T(v);
}

} // namespace

OWriteBinChunk::OWriteBinChunk(OStream& stream, int32_t, uint32_t id)
    : stream_(stream)
{
    uint8_t header[8] = {};
    for (int i = 0; i < 4; ++i) {
        header[i] = uint8_t(id >> (24 - 8 * i));
    }
    // The last four bytes are zeros that hold the place of the length.
    stream_.write(header, sizeof header);
    dataStart_ = stream_.tell();
}

OWriteBinChunk::~OWriteBinChunk()
{
    const int32_t end = stream_.tell();
    uint8_t length[4];
    putLittle<uint32_t>(length, uint32_t(end - dataStart_));
    // With a header at 100, the payload starts at 108. If it ends at 128, the length 20 goes to
    // 104, and the stream then returns to 128 so that the next chunk follows on.
    stream_.seek(dataStart_ - 4, 0);
    stream_.write(length, sizeof length);
    stream_.seek(end, 0);
}

void OWriteBinChunk::writeInt16(int16_t value)
{
    uint8_t bytes[2];
    putLittle<uint16_t>(bytes, uint16_t(value));
    stream_.write(bytes, sizeof bytes);
}

void OWriteBinChunk::writeInt32(int32_t value)
{
    uint8_t bytes[4];
    putLittle<uint32_t>(bytes, uint32_t(value));
    stream_.write(bytes, sizeof bytes);
}

void OWriteBinChunk::writeFloat(float value)
{
    uint32_t bits;
    // Copies the bit pattern, where a cast would turn 1.5 into 1.
    std::memcpy(&bits, &value, sizeof bits);
    writeInt32(int32_t(bits));
}

void OWriteBinChunk::writeBytes(const void* bytes, int32_t count)
{
    stream_.write(bytes, count);
}

OBinChunk::OBinChunk(OStream& stream, int32_t, bool wide)
    : stream_(stream)
    , wide_(wide)
{
}

void OBinChunk::fail(int32_t code) const
{
    throw ChStripFileBinException(code, false, stream_.tell());
}

void OBinChunk::readBytes(void* bytes, int32_t count)
{
    if (stream_.read(bytes, count) != count) {
        fail(ChStripFileException::kBadChunkSize);
    }
}

OBinChunk::Header OBinChunk::readHeader()
{
    Header h {};
    h.start = stream_.tell();
    h.size = headerSize();
    uint8_t bytes[16];
    readBytes(bytes, h.size);
    if (wide_) {
        h.id = 0;
        for (int i = 0; i < 8; ++i) {
            h.id = h.id << 8 | bytes[i];
        }
        h.length = getLittle<int64_t>(bytes + 8);
    } else {
        h.id = uint64_t(bytes[0]) << 24 | uint64_t(bytes[1]) << 16 | uint64_t(bytes[2]) << 8 | bytes[3];
        h.length = getLittle<int32_t>(bytes + 4);
    }
    // A narrow length is read as signed, so 0x80000000 and above is refused here too.
    if (h.length < 0) {
        fail(ChStripFileException::kBadChunkSize);
    }
    return h;
}

int16_t OBinChunk::readInt16()
{
    uint8_t bytes[2];
    readBytes(bytes, sizeof bytes);
    return getLittle<int16_t>(bytes);
}

int32_t OBinChunk::readInt32()
{
    uint8_t bytes[4];
    readBytes(bytes, sizeof bytes);
    return getLittle<int32_t>(bytes);
}

int64_t OBinChunk::readInt64()
{
    uint8_t bytes[8];
    readBytes(bytes, sizeof bytes);
    return getLittle<int64_t>(bytes);
}

float OBinChunk::readFloat()
{
    const uint32_t bits = uint32_t(readInt32());
    float value;
    std::memcpy(&value, &bits, sizeof value);
    return value;
}

} // namespace qb::chstrip
