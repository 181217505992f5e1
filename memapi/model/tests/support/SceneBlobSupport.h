// Blob builders and the load invariants shared by the blob tests and the reader's fuzz target.
#pragma once

#include "memapi/model/ParamMemoryImage.h"
#include "memapi/model/ParamTable.h"
#include "memapi/model/SceneChunk.h"
#include "memapi/model/SceneChunkReader.h"
#include "memapi/model/SceneChunkWriter.h"
#include "memapi/model/SceneParamList.h"

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <string>
#include <string_view>
#include <vector>

namespace qb::mem {
}
namespace qb::test {

using namespace qb::mem;

using Blob = std::vector<std::uint8_t>;

inline Blob sceneBlob(const ParamMemoryImage& image, SceneList list = SceneList::Full,
    std::string_view name = kSectionCurrentScene, bool omitMaster = false)
{
    return SceneChunkWriter::write(image.model(), name, sceneList(list), omitMaster);
}

inline std::uint32_t load32(const std::uint8_t* p, bool bigEndian)
{
    return bigEndian ? (std::uint32_t(p[0]) << 24 | p[1] << 16 | p[2] << 8 | p[3])
                     : (std::uint32_t(p[3]) << 24 | p[2] << 16 | p[1] << 8 | p[0]);
}

inline void store32(std::uint8_t* p, std::uint32_t v, bool bigEndian)
{
    for (unsigned i = 0; i < 4; ++i)
        p[bigEndian ? 3 - i : i] = static_cast<std::uint8_t>(v >> (8 * i));
}

// A chunk header (and an empty body of `length` zero bytes when withBody).
inline Blob chunk(std::string_view name, std::uint32_t length, bool withBody = true, std::uint8_t flag = 0,
    std::uint32_t tag = kSceneTag)
{
    Blob c(kChunkHeaderSize + (withBody ? length : 0), 0);
    std::memcpy(c.data(), name.data(), std::min(name.size(), kChunkNameField));
    c[kChunkFlagByte] = flag;
    store32(c.data() + kChunkTagOffset, tag, flag != 0);
    store32(c.data() + kChunkLengthOffset, length, flag != 0);
    return c;
}

inline Blob concat(std::initializer_list<Blob> parts)
{
    Blob out;
    for (const Blob& p : parts)
        out.insert(out.end(), p.begin(), p.end());
    return out;
}

// A section laid out as the writer does it: F_ header at 0, its body, D_ header, its body.
struct WrittenSection {
    std::size_t formatStart = kChunkHeaderSize;
    std::size_t formatLength = 0;
    std::size_t dataHeader = 0;
    std::size_t dataStart = 0;
    std::size_t dataLength = 0;
};

inline WrittenSection layoutOf(const Blob& blob)
{
    WrittenSection s;
    s.formatLength = load32(blob.data() + kChunkLengthOffset, blob[kChunkFlagByte] != 0);
    s.dataHeader = kChunkHeaderSize + s.formatLength;
    s.dataStart = s.dataHeader + kChunkHeaderSize;
    s.dataLength
        = load32(blob.data() + s.dataHeader + kChunkLengthOffset, blob[s.dataHeader + kChunkFlagByte] != 0);
    return s;
}

struct FormatItem {
    bool marker;
    std::uint16_t value; // address, or the marker's count
    std::uint16_t kind; // 0 for a marker
    std::uint16_t elements;
};

// The items of a written (current-tag) format body.
inline std::vector<FormatItem> formatItems(const Blob& blob)
{
    const WrittenSection s = layoutOf(blob);
    std::vector<FormatItem> items;
    auto word = [&](std::size_t at) {
        return static_cast<std::uint16_t>(blob[s.formatStart + at] << 8 | blob[s.formatStart + at + 1]);
    };
    for (std::size_t f = 0; f + 4 <= s.formatLength;) {
        if (word(f) == kRepeatMarker) {
            items.push_back({ true, word(f + 2), 0, 0 });
            f += 4;
            continue;
        }
        FormatItem item { false, word(f), word(f + 2), 1 };
        f += 4;
        if (item.kind & kKindArray) {
            item.elements = word(f);
            f += 2;
        }
        items.push_back(item);
    }
    return items;
}

// Sizes of the data body's values, in order.
inline std::vector<unsigned> valueSizes(const Blob& blob)
{
    std::vector<unsigned> sizes;
    std::uint32_t repeat = 1;
    for (const FormatItem& i : formatItems(blob)) {
        if (i.marker) {
            repeat = i.value;
            continue;
        }
        const std::uint32_t n = std::min(repeat, instanceCount(*paramDescriptor(i.value))) * i.elements;
        sizes.insert(sizes.end(), n, i.kind & 0xFF);
    }
    return sizes;
}

// The same section with flag byte 1: big-endian tag, lengths and values.
inline Blob toBigEndian(const Blob& blob)
{
    Blob out = blob;
    const WrittenSection s = layoutOf(blob);
    for (const std::size_t h : { std::size_t(0), s.dataHeader }) {
        out[h + kChunkFlagByte] = 1;
        for (const std::size_t field : { kChunkTagOffset, kChunkLengthOffset })
            store32(out.data() + h + field, load32(blob.data() + h + field, false), true);
    }
    std::size_t at = s.dataStart;
    for (const unsigned size : valueSizes(blob)) {
        std::reverse(out.begin() + static_cast<std::ptrdiff_t>(at),
            out.begin() + static_cast<std::ptrdiff_t>(at + size));
        at += size;
    }
    return out;
}

// The same section in the older format: tag 10000 and a format body of bare addresses.
inline Blob toBareTag(const Blob& blob)
{
    const WrittenSection s = layoutOf(blob);
    Blob format;
    auto put = [&](std::uint16_t w) {
        format.push_back(static_cast<std::uint8_t>(w >> 8));
        format.push_back(static_cast<std::uint8_t>(w));
    };
    for (const FormatItem& i : formatItems(blob)) {
        if (i.marker)
            put(kRepeatMarker);
        put(i.value);
    }
    Blob f = chunk("F_CurrentScene", static_cast<std::uint32_t>(format.size()), false, 0, 10000);
    std::copy(blob.begin(), blob.begin() + 16, f.begin()); // keep the section name
    // Appended through resize and copy: GCC 12 misreads a range insert into this vector.
    const std::size_t headerEnd = f.size();
    const auto data = blob.begin() + static_cast<std::ptrdiff_t>(s.dataHeader);
    f.resize(headerEnd + format.size() + static_cast<std::size_t>(blob.end() - data));
    std::copy(data, blob.end(),
        std::copy(format.begin(), format.end(), f.begin() + static_cast<std::ptrdiff_t>(headerEnd)));
    return f;
}

// A scene far from the defaults, reached through ordinary writes so that it is one the
// rules allow: a pair, both effect kinds inserted, edited morph data, reverb and amp types.
inline void makeRichScene(ParamMemoryImage& image)
{
    ParamMemoryModel& m = image.model();
    auto set
        = [&m](std::uint16_t address, std::uint16_t channel, std::int32_t value, std::uint16_t index = 0) {
              m.writeValue(WriteClamp, WriteModeInterface, index, value, *paramDescriptor(address), channel);
          };
    set(ChPairOnf, 2, 1);
    set(ChPhaseOnf, 0, 1);
    set(ChHpfFreq, 3, 4);
    set(ChSendMixBus1Level, 0, 90);
    set(ChSendMixBus1Pan, 1, -7);
    set(ChSendFxBusLevel, 2, 55);
    m.insertEffect(EffectKindChannelStrip, 0, 0, WriteModeInterface);
    m.insertEffect(EffectKindGuitar, 1, 1, WriteModeInterface);
    set(DawSendMixBus1Level, 0, 70);
    set(MorphSystemName, 1, -23, 0); // 0xE9: 8-bit name text
    set(MorphCompAttack, 4, 200);
    set(MorphEqLsvGain, 20, 100);
    set(FxMorphValue, 0, 37);
    set(FxCompRatio, 1, 50);
    set(FxRevType, 0, 2);
    set(FxRevTime, 0, 40);
    set(GtrFxType, 0, 3);
    set(GtrFxDriveGain, 0, 77);
    set(MasterMixBus1Level, 0, 80);
    set(MasterMixBus1Bal, 0, 5);
    m.clearMarks();
}

// What must hold whenever a blob is read, whatever its bytes: a blob the check refuses
// changes nothing, the check and the read agree, values stay in range and no effect stays
// inserted at 176.4 kHz and above. Empty when all hold, else what broke.
inline std::string sceneLoadViolation(
    ParamMemoryImage& image, const std::uint8_t* data, std::size_t size, std::string_view name)
{
    const std::span<const std::uint8_t> blob(data, size);
    const Blob before(image.bytes().begin(), image.bytes().end());
    const std::uint32_t maskBefore = image.model().notifyMask();
    const int checked = SceneChunkReader::check(blob, name);
    const int read = SceneChunkReader::read(image.model(), blob, name);
    if ((checked < 0) != (read < 0))
        return "check " + std::to_string(checked) + " but read " + std::to_string(read);
    if (read < 0) {
        if (!std::equal(before.begin(), before.end(), image.bytes().begin()))
            return "a refused blob changed the image";
        if (image.model().notifyMask() != maskBefore)
            return "a refused blob marked changes";
        return {};
    }
    for (const ParamDescriptor& d : paramTable()) {
        const bool rawByte = d.address == MorphSystemId || d.address == MorphSystemName;
        for (std::uint16_t j = 0; j < instanceCount(d); ++j)
            for (std::uint16_t k = 0; k < elementCount(d); ++k) {
                std::int32_t v = 0;
                if (image.model().getValue(d.address, j, k, v) < 0)
                    return std::string("unreadable ") + d.name;
                if (!rawByte && (v < d.min || v > d.max))
                    return std::string(d.name) + " out of range: " + std::to_string(v);
            }
    }
    std::int32_t rate = 0;
    image.model().getValue(SysFsCode, 0, 0, rate);
    if (rate >= 4)
        for (std::uint16_t ch = 0; ch < kInputChannels; ++ch)
            for (const std::uint16_t a :
                { ChFxInsPrePatch, ChFxInsPostPatch, ChGtrFxInsPrePatch, ChGtrFxInsPostPatch }) {
                std::int32_t v = 0;
                image.model().getValue(a, ch, 0, v);
                if (v != 0)
                    return std::string("effect left inserted at a high rate: ") + paramDescriptor(a)->name;
            }
    return {};
}

} // namespace qb::test
