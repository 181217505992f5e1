/*
 * Converts a parameter model into a binary blob and loads one back. A blob holds two chunks: an
 * "F_" chunk of 16-bit words that describes the layout, and a "D_" chunk with the bare values in
 * that order. The writer walks a list of addresses and repeat markers, while the reader follows
 * the layout words in the blob and not the list. After loading, the effect slots are checked and,
 * if need be, cleared before effects are removed.
 */
#include "devsim/DumpBlob.h"

#include "devsim/EffectSlotCheck.h"

#include "memapi/model/ParamTable.h"

#include <array>
#include <cstring>
#include <optional>
#include <string>

namespace qb::devsim {
namespace {

using mem::SceneListEntry;

constexpr std::size_t kHeader = 32;
constexpr std::uint16_t kRepeatMarker = 0x8001;
constexpr std::uint16_t kArrayKind = 0x4000;

// A marker's value is a repeat count: it holds for the addresses after it until the next marker.
constexpr SceneListEntry M(std::uint16_t n)
{
    return { true, n };
}
constexpr SceneListEntry P(std::uint16_t a)
{
    return { false, a };
}

template <std::size_t N> constexpr auto buildAllList()
{
    std::array<SceneListEntry, N> out {};
    std::size_t k = 0;
    // Both ends are included, so the constants passed in must be in ascending order. Numbers
    // inside a range that have no descriptor do no harm, because writeChunkBlob skips them.
    auto range = [&](unsigned first, unsigned last) {
        for (unsigned a = first; a <= last; ++a)
            out[k++] = P(static_cast<std::uint16_t>(a));
    };
    out[k++] = M(4);
    range(mem::ChPairOnf, mem::ChSendMixBus1Pan);
    range(mem::ChGtrFxInsPrePatch, mem::ChGtrFxInsPostPatch);
    out[k++] = M(1);
    range(mem::DawSendMixBus1SoloOnf, mem::SysSoloOnf);
    out[k++] = M(2);
    range(mem::HaP48VOnf, mem::HaInputGain);
    out[k++] = M(4);
    range(mem::MorphSystemId, mem::MorphSystemName);
    out[k++] = M(36);
    range(mem::MorphCompAttack, mem::MorphEqPeqGain);
    out[k++] = M(4);
    out[k++] = P(mem::FxStereoLinkOnf);
    out[k++] = P(mem::FxMorphValue);
    range(mem::FxCompBypass, mem::FxCompScQual);
    range(mem::FxEqBypass, mem::FxEqPeqGain);
    out[k++] = M(1);
    range(mem::FxRevBypass, mem::FxRevBus1Level);
    range(mem::PatchDawMeter, mem::GtrFxDriveHidMaxOut);
    return out;
}

// 163 addresses and 7 markers (a wrong count fails to compile).
constexpr auto kAllList = buildAllList<170>();

// The body is a view into the blob it was found in, so the blob must outlive the chunk.
struct Chunk {
    std::span<const std::uint8_t> body;
    bool bigEndian = false;
    std::uint32_t tag = 0;
};

// Assembling the value from single bytes keeps it independent of host byte order and of alignment.
std::uint32_t read32(const std::uint8_t* p, bool bigEndian)
{
    return bigEndian
        ? (std::uint32_t(p[0]) << 24) | (std::uint32_t(p[1]) << 16) | (std::uint32_t(p[2]) << 8) | p[3]
        : (std::uint32_t(p[3]) << 24) | (std::uint32_t(p[2]) << 16) | (std::uint32_t(p[1]) << 8) | p[0];
}

bool nameIs(const std::uint8_t* field, std::string_view name)
{
    // Compared over the 16-byte field up to its first zero byte.
    std::size_t len = 0;
    while (len < 16 && field[len] != 0)
        ++len;
    return std::string_view(reinterpret_cast<const char*>(field), len) == name;
}

// Walks the chunks from the front and returns the first match. A header holds the name in bytes 0
// to 15, the byte order flag in byte 16, the tag at 24 and the body length at 28. A chunk at 0
// with a 10-byte body puts the next header at 42.
std::optional<Chunk> findChunk(std::span<const std::uint8_t> blob, std::string_view name)
{
    // With 64 bits, adding a 32-bit length read from the blob cannot wrap round and slip past the
    // size checks.
    std::uint64_t pos = 0;
    while (pos + kHeader <= blob.size()) {
        const std::uint8_t* h = blob.data() + pos;
        const bool bigEndian = h[16] != 0;
        const std::uint64_t length = read32(h + 28, bigEndian);
        if (length == 0 && nameIs(h, "END_CHUNK"))
            return std::nullopt;
        if (nameIs(h, name)) {
            if (pos + kHeader + length > blob.size())
                return std::nullopt; // the body would reach past the blob
            return Chunk { blob.subspan(pos + kHeader, length), bigEndian, read32(h + 24, bigEndian) };
        }
        const std::uint64_t next = pos + kHeader + length;
        if (next >= blob.size())
            return std::nullopt;
        pos = next;
    }
    return std::nullopt;
}

// The target must already be sized and zero-filled: short names rely on the zeros as terminator,
// and byte 16 staying zero marks the chunk as little-endian, which is how tag and length are
// stored here.
void writeHeader(std::vector<std::uint8_t>& out, std::size_t at, std::string_view name, std::uint32_t length)
{
    std::memcpy(out.data() + at, name.data(), std::min<std::size_t>(name.size(), 16));
    for (int i = 0; i < 4; ++i) {
        out[at + 24 + i] = static_cast<std::uint8_t>(kChunkTag >> (8 * i));
        out[at + 28 + i] = static_cast<std::uint8_t>(length >> (8 * i));
    }
}

void removeAllEffects(mem::ParamMemoryModel& model)
{
    std::int32_t code = 0;
    // The bound of 4 is the one at which effectSlotsConsistent refuses any inserted effect.
    if (model.getValue(mem::SysFsCode, 0, 0, code) < 0 || code < 4)
        return;
    for (std::uint16_t c = 0; c < mem::kInputChannels; ++c)
        model.removeEffect(mem::EffectKindChannelStrip, c, mem::WriteModePrivate);
    for (std::uint16_t c = 0; c < mem::kInputChannels; ++c)
        model.removeEffect(mem::EffectKindGuitar, c, mem::WriteModePrivate);
}

// Reads layout words and data in step. A word with the top bit set starts a marker; otherwise it
// is an address, followed by a kind word and, for arrays, an element count. On false, values read
// so far are already in the model, so the caller still has to tidy up.
bool loadValues(mem::ParamMemoryModel& model, const Chunk& format, const Chunk& data)
{
    const auto word = [&](std::size_t i) {
        // Layout words are big-endian whatever the chunk's flag says; the flag governs the data
        // values.
        return static_cast<std::uint16_t>((format.body[2 * i] << 8) | format.body[2 * i + 1]);
    };
    const std::size_t words = format.body.size() / 2;
    std::size_t at = 0; // read position in the data body
    std::uint32_t repeat = 1;
    mem::WriteMarks marks;
    for (std::size_t i = 0; i < words;) {
        std::uint16_t w = word(i++);
        if (w & 0x8000) {
            // A run of marker words counts as one and the last decides: 8001 8001 0004 sets the
            // repeat to 4.
            while (i < words && (word(i) & 0x8000))
                w = word(i++);
            if (w != kRepeatMarker || i >= words)
                return w == kRepeatMarker; // a closing marker without a count ends the list
            repeat = word(i++);
            continue;
        }
        if (i >= words)
            return false;
        const std::uint16_t kind = word(i++);
        std::uint32_t elements = 1;
        if (kind & kArrayKind) {
            if (i >= words)
                return false;
            elements = std::max<std::uint32_t>(word(i++), 1);
        }
        const unsigned size = kind & 0xFF;
        // The mask drops the array flag: kind 0x4102 gives size 2 and signedness 1.
        const unsigned signedness = (kind >> 8) & 0xBF;
        // The size is needed even for an address that will be dropped, since its bytes must still
        // be stepped over to keep later values aligned.
        if (size != 1 && size != 2 && size != 4)
            return false;
        const mem::ParamDescriptor* d = mem::paramDescriptor(w);
        if (d && d->signedness != signedness)
            d = nullptr; // values are read and dropped
        for (std::uint32_t j = 0; j < repeat; ++j) {
            for (std::uint32_t k = 0; k < elements; ++k) {
                if (at + size > data.body.size())
                    return false;
                std::uint32_t raw = 0;
                for (unsigned b = 0; b < size; ++b) {
                    const std::uint8_t byte = data.body[at + (data.bigEndian ? b : size - 1 - b)];
                    raw = (raw << 8) | byte;
                }
                at += size;
                std::int32_t value = static_cast<std::int32_t>(raw);
                // Flipping and subtracting the sign bit extends it: a one-byte 0xFF becomes 0x7F,
                // minus 0x80, which is -1. Four-byte values already fill the type.
                if (signedness == 0 && size < 4) {
                    const std::uint32_t sign = 1u << (8 * size - 1);
                    value = static_cast<std::int32_t>((raw ^ sign) - sign);
                }
                // The pairing rule inserts strips: never over a layout the blob has broken.
                if (d && d->address == mem::ChPairOnf && !effectSlotsConsistent(model))
                    clearEffectSlots(model);
                // The element index comes first here and the instance later, the reverse of
                // getValue in writeChunkBlob.
                if (d && j <= 0xFFFF && k <= 0xFFFF)
                    model.writeSceneValue(
                        static_cast<std::uint16_t>(k), value, *d, static_cast<std::uint16_t>(j), marks);
            }
        }
    }
    return true;
}

} // namespace

std::span<const SceneListEntry> allDataList()
{
    return kAllList;
}

// For an unknown mode, name and list are left untouched.
bool dumpSection(std::uint32_t mode, std::string_view& name, std::span<const SceneListEntry>& list)
{
    switch (mode) {
    case kDumpModeScene:
        name = "CurrentScene";
        list = mem::sceneList(mem::SceneList::Full);
        return true;
    case kDumpModeMorphing:
        name = "MorphingTable";
        list = mem::sceneList(mem::SceneList::Morphing);
        return true;
    case kDumpModeAll:
        name = "All";
        list = allDataList();
        return true;
    default:
        return false;
    }
}

// Builds layout and values in one pass, then joins them. A marker and one scalar address make 8
// layout bytes; with four one-byte values the second header sits at 40 and the blob is 76 bytes
// long.
std::vector<std::uint8_t> writeChunkBlob(
    const mem::ParamMemoryModel& model, std::string_view name, std::span<const SceneListEntry> list)
{
    std::vector<std::uint8_t> format, values;
    auto put16 = [&](std::uint16_t v) {
        format.push_back(static_cast<std::uint8_t>(v >> 8));
        format.push_back(static_cast<std::uint8_t>(v));
    };
    std::uint32_t repeat = 1;
    for (const SceneListEntry& e : list) {
        if (e.marker) {
            put16(kRepeatMarker);
            put16(e.value);
            repeat = e.value;
            continue;
        }
        const mem::ParamDescriptor* d = mem::paramDescriptor(e.value);
        if (!d)
            continue;
        put16(d->address);
        // The array flag tells loadValues that a count word follows, so flag and count must be
        // written together.
        put16(static_cast<std::uint16_t>(mem::paramKind(*d) | (mem::isArray(*d) ? kArrayKind : 0)));
        if (mem::isArray(*d))
            put16(static_cast<std::uint16_t>(mem::elementCount(*d)));
        const std::uint32_t instances = std::min(repeat, mem::instanceCount(*d));
        for (std::uint32_t j = 0; j < instances; ++j)
            for (std::uint32_t k = 0; k < mem::elementCount(*d); ++k) {
                std::int32_t v = 0;
                if (model.getValue(
                        d->address, static_cast<std::uint16_t>(j), static_cast<std::uint16_t>(k), v)
                    < 0)
                    continue;
                // Low byte first, to agree with the zero order flag in the header: -2 in two bytes
                // is FE FF.
                for (unsigned b = 0; b < d->size; ++b)
                    values.push_back(static_cast<std::uint8_t>(static_cast<std::uint32_t>(v) >> (8 * b)));
            }
    }
    std::vector<std::uint8_t> blob(2 * kHeader + format.size() + values.size(), 0);
    writeHeader(blob, 0, "F_" + std::string(name), static_cast<std::uint32_t>(format.size()));
    std::copy(format.begin(), format.end(), blob.begin() + kHeader);
    const std::size_t dataAt = kHeader + format.size();
    writeHeader(blob, dataAt, "D_" + std::string(name), static_cast<std::uint32_t>(values.size()));
    std::copy(values.begin(), values.end(), blob.begin() + dataAt + kHeader);
    return blob;
}

bool readChunkBlob(mem::ParamMemoryModel& model, std::span<const std::uint8_t> blob, std::string_view name)
{
    const auto format = findChunk(blob, "F_" + std::string(name));
    if (!format)
        return false;
    const auto data = findChunk(blob, "D_" + std::string(name));
    // Nothing is written to the model until both chunks are found and the layout tag is at least
    // kChunkTag.
    if (!data || format->tag < kChunkTag)
        return false;
    const bool ok = loadValues(model, *format, *data);
    // Runs even after a failed load, because a part of the values may have been written.
    if (!effectSlotsConsistent(model))
        clearEffectSlots(model);
    removeAllEffects(model);
    return ok;
}

} // namespace qb::devsim
