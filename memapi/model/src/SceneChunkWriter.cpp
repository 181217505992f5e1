/*
 * Serialises a model's parameters into a blob of two chunks: a format chunk that describes the
 * items and a data chunk that holds their values. sceneBodySizes gives the sizes first, which
 * fixes where the data chunk starts. One pass over the list then fills both bodies through
 * separate offsets, and the headers go in last, when the lengths are known. The span form needs a
 * buffer of exactly blobSize bytes; the vector form allocates it and returns an empty vector on
 * failure.
 */
#include "memapi/model/SceneChunkWriter.h"

#include "ByteOrder.h"
#include "memapi/model/ParamTable.h"
#include "memapi/model/SceneChunk.h"

#include <algorithm>
#include <cstring>

namespace qb::mem {
namespace {

// Relies on a zeroed header: the zeros end the name and leave the flag byte clear, which the
// reader takes as little-endian. The name's length is not tested here, so write does that first.
void writeHeader(std::uint8_t* h, char prefix, std::string_view name, std::uint32_t length)
{
    h[0] = static_cast<std::uint8_t>(prefix);
    h[1] = '_';
    std::memcpy(h + 2, name.data(), name.size());
    bytes::storeLe(h + kChunkTagOffset, kSceneTag, 4);
    bytes::storeLe(h + kChunkLengthOffset, length, 4);
}

} // namespace

std::uint32_t SceneChunkWriter::blobSize(std::span<const SceneListEntry> list, bool omitMaster)
{
    return sceneBodySizes(list, omitMaster).blob();
}

int SceneChunkWriter::write(const ParamMemoryModel& model, std::span<std::uint8_t> out, std::string_view name,
    std::span<const SceneListEntry> list, bool omitMaster)
{
    const SceneBodySizes sizes = sceneBodySizes(list, omitMaster);
    if (name.size() > kMaxSectionName || out.size() != sizes.blob())
        return SceneBadArgument;
    std::ranges::fill(out, std::uint8_t { 0 });

    std::uint8_t* const format = out.data() + kChunkHeaderSize;
    std::uint8_t* const data = format + sizes.format + kChunkHeaderSize;
    std::uint32_t f = 0;
    std::uint32_t v = 0;
    // Stays in force until the next marker; items before any marker get one instance.
    std::uint32_t repeat = 1;
    int status = StatusOk;
    for (const SceneListEntry& e : list) {
        if (e.marker) {
            repeat = e.value;
            bytes::storeBe16(format + f, kRepeatMarker);
            bytes::storeBe16(format + f + 2, e.value);
            f += 4;
            continue;
        }
        const ParamDescriptor* d = paramDescriptor(e.value);
        if (!d || (omitMaster && isOmittedWithoutMaster(e.value)))
            continue;
        const auto kind = static_cast<std::uint16_t>(paramKind(*d) | (isArray(*d) ? kKindArray : 0));
        bytes::storeBe16(format + f, d->address);
        bytes::storeBe16(format + f + 2, kind);
        f += 4;
        if (isArray(*d)) {
            bytes::storeBe16(format + f, static_cast<std::uint16_t>(elementCount(*d)));
            f += 2;
        }
        // Instances the block does not have are written as nothing (the size rule above).
        const std::uint32_t instances = std::min(repeat, instanceCount(*d));
        for (std::uint32_t j = 0; j < instances; ++j) {
            for (std::uint32_t k = 0; k < elementCount(*d); ++k) {
                std::int32_t value = 0;
                const int read = model.getValue(
                    d->address, static_cast<std::uint16_t>(j), static_cast<std::uint16_t>(k), value);
                if (read < 0) {
                    // A failed read leaves v where it was, so later values move up and no longer
                    // line up with the format. The negative status reports this, and the vector
                    // form then drops the blob.
                    status = read;
                    continue;
                }
                bytes::storeLe(data + v, static_cast<std::uint32_t>(value), d->size);
                v += d->size;
            }
        }
    }
    writeHeader(out.data(), 'F', name, f);
    // By now f equals sizes.format, because sceneBodySizes skips the same items, so this header
    // ends exactly where data begins.
    writeHeader(format + f, 'D', name, v);
    return status;
}

std::vector<std::uint8_t> SceneChunkWriter::write(const ParamMemoryModel& model, std::string_view name,
    std::span<const SceneListEntry> list, bool omitMaster)
{
    std::vector<std::uint8_t> blob(blobSize(list, omitMaster));
    if (write(model, blob, name, list, omitMaster) < 0)
        blob.clear();
    return blob;
}

} // namespace qb::mem
