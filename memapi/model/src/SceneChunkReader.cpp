#include "memapi/model/SceneChunkReader.h"

#include "ByteOrder.h"
#include "memapi/model/ParamTable.h"
#include "memapi/model/SceneChunk.h"

#include <algorithm>
#include <string>

namespace qb::mem {
namespace {

struct Chunk {
    bool bigEndian = false;
    std::uint32_t tag = 0;
    std::span<const std::uint8_t> body;
};

struct Section {
    std::uint32_t tag = 0; // from the format chunk
    std::span<const std::uint8_t> format;
    std::span<const std::uint8_t> data;
    bool dataBigEndian = false;
};

// The name field equals `name` up to its first zero byte.
bool nameIs(const std::uint8_t* field, std::string_view name)
{
    for (std::size_t i = 0; i < kChunkNameField; ++i) {
        const auto want = static_cast<std::uint8_t>(i < name.size() ? name[i] : 0);
        if (field[i] != want)
            return false;
        if (want == 0)
            return true;
    }
    return name.size() <= kChunkNameField;
}

// First chunk named `name`, scanning from the start. Positions are 64-bit so that no length
// can wrap them; a chunk that reaches past the blob ends the scan with a refusal.
int findChunk(std::span<const std::uint8_t> blob, std::string_view name, Chunk& out)
{
    std::uint64_t pos = 0;
    while (pos + kChunkHeaderSize <= blob.size()) {
        const std::uint8_t* h = blob.data() + pos;
        const bool bigEndian = h[kChunkFlagByte] != 0;
        const std::uint32_t length = bytes::loadUnsigned(h + kChunkLengthOffset, 4, bigEndian);
        if (length > blob.size() - pos - kChunkHeaderSize)
            return SceneChunkBounds;
        if (length == 0 && nameIs(h, kEndChunkName))
            return SceneSectionMissing;
        if (nameIs(h, name)) {
            out.bigEndian = bigEndian;
            out.tag = bytes::loadUnsigned(h + kChunkTagOffset, 4, bigEndian);
            out.body = blob.subspan(static_cast<std::size_t>(pos + kChunkHeaderSize), length);
            return StatusOk;
        }
        pos += kChunkHeaderSize + length;
    }
    return SceneSectionMissing;
}

int findSection(std::span<const std::uint8_t> blob, std::string_view name, Section& out)
{
    if (name.size() > kMaxSectionName)
        return SceneBadArgument;
    Chunk format;
    Chunk data;
    int status = findChunk(blob, std::string("F_").append(name), format);
    if (status < 0)
        return status;
    status = findChunk(blob, std::string("D_").append(name), data);
    if (status < 0)
        return status;
    out = { format.tag, format.body, data.body, data.bigEndian };
    return StatusOk;
}

// One value of the data body, handed to the walk's visitor. `target` is null for values
// that are read and dropped.
struct SceneValue {
    const ParamDescriptor* target;
    std::uint16_t channel;
    std::uint16_t index;
    std::int32_t value;
};

// Where an item's values go: the address's stand-in record when it has one.
const ParamDescriptor* targetOf(std::uint16_t address)
{
    const ParamDescriptor* d = paramDescriptor(address);
    if (d && d->alternate != kNoAlternate)
        d = paramDescriptor(d->alternate);
    return d;
}

// Walks the format body over the data body and hands every value to `visit`. Every word
// read is bounded by the format body and every value by the data body.
class FormatWalk {
public:
    explicit FormatWalk(const Section& s)
        : s_(s)
    {
    }

    template <class Visit> int run(Visit&& visit)
    {
        const bool tagged = s_.tag >= kSceneTag;
        std::uint32_t repeat = 1;
        while (f_ < s_.format.size()) {
            std::uint16_t word = 0;
            if (!nextWord(word))
                return SceneFormatError;
            if (word & 0x8000) {
                const int status = readMarker(word, repeat);
                if (status < 0)
                    return status;
                continue;
            }
            Item item;
            const int status = tagged ? taggedItem(word, item) : bareItem(word, item);
            if (status < 0)
                return status;
            // Instances the parameter lacks were written as nothing.
            const std::uint32_t instances = std::min(repeat, item.instances);
            for (std::uint32_t j = 0; j < instances; ++j) {
                for (std::uint32_t k = 0; k < item.elements; ++k) {
                    if (item.size > s_.data.size() - d_)
                        return SceneDataShort;
                    std::uint32_t u = bytes::loadUnsigned(s_.data.data() + d_, item.size, s_.dataBigEndian);
                    d_ += item.size;
                    if (item.isSigned && item.size < 4) {
                        const std::uint32_t sign = 1u << (8 * item.size - 1);
                        u = (u ^ sign) - sign;
                    }
                    visit(SceneValue { item.target, static_cast<std::uint16_t>(j),
                        static_cast<std::uint16_t>(k), static_cast<std::int32_t>(u) });
                }
            }
        }
        return StatusOk;
    }

private:
    struct Item {
        const ParamDescriptor* target = nullptr;
        unsigned size = 0;
        bool isSigned = false;
        std::uint32_t elements = 1;
        std::uint32_t instances = 0xFFFF; // unknown addresses: as many as the marker says
    };

    bool nextWord(std::uint16_t& w)
    {
        if (s_.format.size() - f_ < 2)
            return false;
        w = bytes::loadBe16(s_.format.data() + f_);
        f_ += 2;
        return true;
    }

    // A marker directly followed by another is replaced by it; the count follows 0x8001 only.
    int readMarker(std::uint16_t marker, std::uint32_t& repeat)
    {
        for (;;) {
            std::uint16_t w = 0;
            if (!nextWord(w))
                return SceneFormatError;
            if (w & 0x8000) {
                marker = w;
                continue;
            }
            if (marker != kRepeatMarker)
                return SceneFormatError;
            repeat = w;
            return StatusOk;
        }
    }

    // Address, kind word (size, signedness, array bit) and, for an array, its element count.
    int taggedItem(std::uint16_t address, Item& item)
    {
        std::uint16_t kind = 0;
        if (!nextWord(kind))
            return SceneFormatError;
        if (kind & kKindArray) {
            std::uint16_t count = 0;
            if (!nextWord(count))
                return SceneFormatError;
            item.elements = count == 0 ? 1 : count;
        }
        item.size = kind & 0xFF;
        if (item.size != 1 && item.size != 2 && item.size != 4)
            return SceneFormatError;
        const unsigned signedness = (kind >> 8) & ~(kKindArray >> 8) & 0xFF;
        item.isSigned = signedness == 0;
        const ParamDescriptor* target = targetOf(address);
        if (target)
            item.instances = instanceCount(*target);
        item.target = target && target->signedness == signedness ? target : nullptr;
        return StatusOk;
    }

    // Older blobs name only the address; the table supplies the rest.
    int bareItem(std::uint16_t address, Item& item)
    {
        const ParamDescriptor* d = paramDescriptor(address);
        const ParamDescriptor* target = targetOf(address);
        if (!d || !target)
            return SceneFormatError;
        item.size = d->size;
        item.elements = elementCount(*d);
        item.isSigned = target->signedness == 0;
        item.instances = instanceCount(*target);
        item.target = target;
        return StatusOk;
    }

    const Section& s_;
    std::size_t f_ = 0;
    std::size_t d_ = 0;
};

} // namespace

int SceneChunkReader::check(std::span<const std::uint8_t> blob, std::string_view name)
{
    Section s;
    const int status = findSection(blob, name, s);
    if (status < 0)
        return status;
    return FormatWalk(s).run([](const SceneValue&) {});
}

int SceneChunkReader::read(ParamMemoryModel& model, std::span<const std::uint8_t> blob, std::string_view name)
{
    Section s;
    int status = findSection(blob, name, s);
    if (status < 0)
        return status;
    // A blob that fails anywhere is refused whole: a scene half loaded from a damaged file
    // would leave the device in a state nobody chose.
    status = FormatWalk(s).run([](const SceneValue&) {});
    if (status < 0)
        return status;

    WriteMarks marks;
    FormatWalk(s).run([&](const SceneValue& v) {
        // A value for an instance or element the parameter lacks is dropped.
        if (v.target)
            model.writeSceneValue(v.index, v.value, *v.target, v.channel, marks);
    });
    std::int32_t rate = 0;
    if (model.getValue(SysFsCode, 0, 0, rate) >= 0 && rate >= 4)
        model.removeAllEffects(0, marks);
    model.addToNotifyMask(marks.blockBits);
    return StatusOk;
}

} // namespace qb::mem
