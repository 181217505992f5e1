/*
 * Reads and writes the strip's settings as a chunked binary document: an outer CHST chunk holding
 * FINF with a version, PZQX with a name and a table of 16-bit values, and PRM with the parameter
 * floats. Writing uses one fixed order of chunks. Reading finds out whether the headers are narrow
 * or wide, requires FINF first, then takes the other chunks in whatever order they come and skips
 * unknown ones. Failures inside the reader travel as exceptions and become an error record in
 * readChStripFile.
 */
#include "chstrip/ChStripFile.h"

#include <algorithm>
#include <cstring>

#include "chstrip/ChStripFileException.h"
#include "chstrip/OBinChunk.h"
#include "framework/OStream.h"

namespace qb::chstrip {
namespace {

constexpr uint32_t kChst = chunkId("CHST");
constexpr uint32_t kFinf = chunkId("FINF");
constexpr uint32_t kPzqx = chunkId("PZQX");
constexpr uint32_t kPrm = chunkId("PRM ");
constexpr int32_t kMorphValues = kMorphRows * kMorphColumns;
constexpr int64_t kPzqxLength = kMorphNameSize + 2 * kMorphValues; // 596

// The first byte in the stream is matched with the id's top byte, independent of the byteOrder
// used for numbers.
bool hasId(const uint8_t* bytes, uint32_t id)
{
    return bytes[0] == uint8_t(id >> 24) && bytes[1] == uint8_t(id >> 16) && bytes[2] == uint8_t(id >> 8)
        && bytes[3] == uint8_t(id);
}

// A chunk's data must lie inside the document (compared without overflow: wide lengths come
// from outside and may be anything up to 2^63 - 1).
void checkInside(const OBinChunk& reader, const OBinChunk::Header& h, int64_t end)
{
    // With end = 100, a chunk at 40 and a header size of 8, lengths up to 52 pass. Adding the
    // length to the start instead could overflow.
    if (h.length > end - h.start - h.size) {
        reader.fail(ChStripFileException::kBadChunkSize);
    }
}

void readDocument(
    OStream& stream, int32_t byteOrder, ChStripValues& values, MorphName& name, MorphTable& morph)
{
    // Which form: the outer id at offset 0 (narrow) or 4 (wide).
    const int32_t start = stream.tell();
    uint8_t probe[8] = {};
    const int32_t probed = stream.read(probe, sizeof probe);
    bool wide = false;
    if (probed == 8 && hasId(probe, kChst)) {
        wide = false;
    } else if (probed == 8 && hasId(probe + 4, kChst)) {
        wide = true;
    } else {
        throw ChStripFileBinException(ChStripFileException::kBadChunkId, false, stream.tell());
    }
    // The probe consumed eight bytes, so the reader must go back to see the outer header from its
    // beginning.
    stream.seek(start, 0);

    OBinChunk reader(stream, byteOrder, wide);
    const OBinChunk::Header outer = reader.readHeader();
    if (outer.id != kChst) {
        reader.fail(ChStripFileException::kNotChStripFile);
    }
    checkInside(reader, outer, stream.getSize());
    const int64_t end = outer.end();

    const OBinChunk::Header info = reader.readHeader();
    if (info.id != kFinf) {
        reader.fail(ChStripFileException::kNoFileInformation);
    }
    if (info.length <= 3) {
        reader.fail(ChStripFileException::kBadChunkSize);
    }
    checkInside(reader, info, end);
    // The version is not checked, and the next chunk follows the version value whatever
    // the information chunk's length says.
    const int32_t versionSize = wide ? 8 : 4;
    if (int64_t(stream.tell()) + versionSize > end) {
        reader.fail(ChStripFileException::kBadChunkSize);
    }
    if (wide) {
        reader.readInt64();
    } else {
        reader.readInt32();
    }

    while (stream.tell() < end) {
        const OBinChunk::Header chunk = reader.readHeader();
        checkInside(reader, chunk, end);
        if (chunk.id == kPzqx && chunk.length < kPzqxLength) {
            reader.fail(ChStripFileException::kBadChunkSize);
        }
        // The header was read ahead for its checks. Going back and reading it again in the
        // branches below leaves the stream at the data of a chunk that is wanted.
        stream.seek(chunk.start, 0);
        if (chunk.id == kPrm) {
            if (reader.readHeader().id != chunk.id) {
                reader.fail(ChStripFileException::kBadChunkId);
            }
            // A short chunk fills the leading values and leaves the rest as the caller set them:
            // 40 bytes give 10 floats. Floats beyond kParamCount are ignored.
            const int64_t count = std::min<int64_t>(chunk.length / 4, kParamCount);
            for (int64_t i = 0; i < count; ++i) {
                values[std::size_t(i)] = reader.readFloat();
            }
        } else if (chunk.id == kPzqx) {
            if (reader.readHeader().id != chunk.id) {
                reader.fail(ChStripFileException::kBadChunkId);
            }
            reader.readBytes(name.data(), kMorphNameSize);
            // The stored name may fill all its bytes, so the last one is forced to zero to keep it
            // a terminated string.
            name.back() = '\0';
            for (auto& row : morph) {
                for (auto& v : row) {
                    v = reader.readInt16();
                }
            }
        }
        // Seeking to the chunk's end skips unknown chunks and surplus data, so the next header is
        // found however much was read here.
        stream.seek(int32_t(chunk.end()), 0);
    }
}

} // namespace

// Gives 1 when the machine stores the high byte first, 0 when it stores the low byte first and -1
// for any other layout.
int32_t probeByteOrder()
{
    const uint32_t word = 0x01020304;
    uint8_t bytes[4];
    std::memcpy(bytes, &word, sizeof bytes);
    if (bytes[0] == 1 && bytes[3] == 4) {
        return 1;
    }
    if (bytes[0] == 4 && bytes[3] == 1) {
        return 0;
    }
    return -1;
}

void copyMessageTruncated(ChStripFileError& record, const char* message)
{
    constexpr std::size_t capacity = sizeof record.message;
    const std::size_t length = message ? std::strlen(message) : 0;
    // A message as long as the buffer is cut too, since its terminator would not fit. The last
    // four bytes take three dots and the zero.
    if (length >= capacity) {
        std::memcpy(record.message, message, capacity - 4);
        std::memcpy(record.message + capacity - 4, "...", 4);
        return;
    }
    if (length > 0) {
        std::memcpy(record.message, message, length);
    }
    record.message[length] = '\0';
}

void writeChStripFile(int32_t byteOrder, OStream& stream, const ChStripValues& values, const MorphName& name,
    const MorphTable& morph)
{
    // This object outlives the scoped ones below, so the three inner chunks are written while the
    // outer one is open, and each ends before the next begins. FINF must come first, because
    // readDocument rejects a document without it there.
    OWriteBinChunk document(stream, byteOrder, kChst);
    {
        OWriteBinChunk info(stream, byteOrder, kFinf);
        info.writeInt32(kChStripFileVersion);
    }
    {
        OWriteBinChunk table(stream, byteOrder, kPzqx);
        MorphName terminated = name;
        terminated.back() = '\0';
        table.writeBytes(terminated.data(), kMorphNameSize);
        for (const auto& row : morph) {
            for (const int16_t v : row) {
                table.writeInt16(v);
            }
        }
    }
    {
        OWriteBinChunk parameters(stream, byteOrder, kPrm);
        for (const float v : values) {
            parameters.writeFloat(v);
        }
    }
}

// On false, the outputs may already hold data from chunks read before the failure. The error
// record is written on failure alone, so a caller that reuses one must reset it.
bool readChStripFile(int32_t byteOrder, OStream& stream, ChStripFileError& error, ChStripValues& values,
    MorphName& name, MorphTable& morph)
{
    try {
        readDocument(stream, byteOrder, values, name, morph);
        return true;
    } catch (const ChStripFileException& e) {
        error.failed = 1;
        copyMessageTruncated(error, e.what());
        return false;
    }
}

} // namespace qb::chstrip
