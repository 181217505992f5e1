/*
 * Holds attributes by key, each either a typed variant or a block of bytes, and turns the whole
 * set into one string and back. Both kinds share one map: type 0 marks bytes, so setting a key in
 * one kind replaces what the other stored there, and reading it as the wrong kind answers as if
 * the key were missing. The setters and getters log the call before checking its arguments, so
 * refused calls show in the log too. deserialize reads the layout that serialize writes, nested
 * stores included.
 */
#include "testhost/AttributeStore.h"

#include <cstring>

#include "text/U16.h"

namespace qb::testhost {

using namespace Kolvarden;

std::string AttributeStore::tag(const char* op, const char8* key) const
{
    return "attributes " + log_->label(static_cast<const IProjectAttributes*>(this)) + "." + op + " \""
        + (key ? key : "null") + "\"";
}

tresult AttributeStore::setVariant(const char8* key, const HostVariant* value)
{
    log_->add(tag("setVariant", key) + " type " + (value ? std::to_string(value->type) : "null"));
    if (!key || !value)
        return kInvalidArgument;
    Entry e;
    // The ownership flag concerns only the caller's variant; with it left in, an owned object
    // would match no case below.
    e.type = uint16(value->type & ~HostVariant::kOwned);
    switch (e.type) {
    case HostVariant::kInteger:
        e.intValue = value->intValue;
        break;
    case HostVariant::kFloat:
        e.floatValue = value->floatValue;
        break;
    case HostVariant::kString8:
        e.string8 = value->string8 ? value->string8 : "";
        break;
    case HostVariant::kString16:
        e.string16.assign(value->string16 ? value->string16 : u"", qb::text::u16Length(value->string16));
        break;
    case HostVariant::kObject:
        if (!value->object)
            return kInvalidArgument;
        e.object = value->object;
        break;
    // Type 0 ends here too, which keeps a variant from passing for a block of bytes.
    default:
        return kInvalidArgument;
    }
    // Reached only with a complete entry: a refused value leaves the key as it was.
    entries_[key] = std::move(e);
    return kResultOk;
}

// Strings are lent, not copied: the pointers lead into the stored entry and hold until the key is
// set again or deserialize replaces the map. An object comes with a reference of its own, marked
// kOwned, which the caller has to release. On a miss, value is left as an empty variant.
tresult AttributeStore::getVariant(const char8* key, HostVariant* value)
{
    log_->add(tag("getVariant", key));
    if (!key || !value)
        return kInvalidArgument;
    *value = HostVariant {};
    auto it = entries_.find(key);
    if (it == entries_.end() || it->second.type == 0)
        return kResultFalse;
    const Entry& e = it->second;
    value->type = e.type;
    switch (e.type) {
    case HostVariant::kInteger:
        value->intValue = e.intValue;
        break;
    case HostVariant::kFloat:
        value->floatValue = e.floatValue;
        break;
    case HostVariant::kString8:
        value->string8 = e.string8.c_str();
        break;
    case HostVariant::kString16:
        value->string16 = e.string16.c_str();
        break;
    case HostVariant::kObject:
        e.object->addRef();
        value->object = e.object.get();
        value->type = HostVariant::kObject | HostVariant::kOwned;
        break;
    }
    return kResultOk;
}

// Null data is accepted with size 0 and stores an empty block.
tresult AttributeStore::setBinaryData(const char8* key, const void* data, uint32 size)
{
    log_->add(tag("setBinaryData", key) + " " + std::to_string(size));
    if (!key || (!data && size > 0))
        return kInvalidArgument;
    Entry e;
    auto* bytes = static_cast<const uint8*>(data);
    e.bytes.assign(bytes, bytes + size);
    entries_[key] = std::move(e);
    return kResultOk;
}

uint32 AttributeStore::getBinaryDataSize(const char8* key)
{
    log_->add(tag("getBinaryDataSize", key));
    if (!key)
        return 0;
    auto it = entries_.find(key);
    return it == entries_.end() || it->second.type != 0 ? 0 : uint32(it->second.bytes.size());
}

// The size must match exactly: with 10 bytes stored, a 16-byte buffer gets kResultFalse and stays
// untouched. Callers ask getBinaryDataSize first.
tresult AttributeStore::getBinaryData(const char8* key, void* buffer, uint32 size)
{
    log_->add(tag("getBinaryData", key) + " " + std::to_string(size));
    if (!key || (!buffer && size > 0))
        return kInvalidArgument;
    auto it = entries_.find(key);
    if (it == entries_.end() || it->second.type != 0 || it->second.bytes.size() != size)
        return kResultFalse;
    // memcpy must not get a null pointer even for no bytes, and buffer may be null here.
    if (size > 0)
        std::memcpy(buffer, it->second.bytes.data(), size);
    return kResultOk;
}

std::vector<std::string> AttributeStore::keys() const
{
    std::vector<std::string> out;
    for (const auto& [key, entry] : entries_)
        out.push_back(key);
    return out;
}

namespace {

constexpr char kMagic[] = "QBAS";
// The outermost store counts as depth 0, so up to eight levels of stores inside it are read.
constexpr int kMaxNesting = 8;
constexpr uint16 kBinary = 0;

// Lowest byte first whatever the machine's order: 0x01020304 becomes 04 03 02 01.
void put32(std::string& out, uint32 v)
{
    for (int i = 0; i < 4; ++i)
        out.push_back(char(v >> (8 * i)));
}

void put64(std::string& out, uint64 v)
{
    put32(out, uint32(v));
    put32(out, uint32(v >> 32));
}

void putBytes(std::string& out, const void* data, size_t size)
{
    put32(out, uint32(size));
    out.append(static_cast<const char*>(data), size);
}

// Reads the same layout back with bounds checks. p_ never passes the end, so size minus p_ cannot
// wrap around. A failed read may already have consumed a length, so the caller gives up on the
// first false.
class ByteReader {
public:
    explicit ByteReader(std::string_view s)
        : s_(s)
    {
    }
    bool u32(uint32& v)
    {
        if (s_.size() - p_ < 4)
            return false;
        v = 0;
        for (int i = 0; i < 4; ++i)
            v |= uint32(uint8(s_[p_ + size_t(i)])) << (8 * i);
        p_ += 4;
        return true;
    }
    bool u64(uint64& v)
    {
        uint32 lo = 0;
        uint32 hi = 0;
        if (!u32(lo) || !u32(hi))
            return false;
        v = uint64(hi) << 32 | lo;
        return true;
    }
    bool bytes(std::string_view& out)
    {
        uint32 n = 0;
        if (!u32(n) || s_.size() - p_ < n)
            return false;
        out = s_.substr(p_, n);
        p_ += n;
        return true;
    }
    bool magic()
    {
        if (s_.substr(p_, 4) != std::string_view(kMagic, 4))
            return false;
        p_ += 4;
        return true;
    }
    bool atEnd() const { return p_ == s_.size(); }

private:
    std::string_view s_;
    size_t p_ = 0;
};

} // namespace

// Layout: magic, entry count, then key, type and payload for each entry. A store with the single
// integer key "a" takes 4 + 4 + 5 + 4 + 8 = 25 bytes.
std::string AttributeStore::serialize() const
{
    std::string out(kMagic, 4);
    // Objects that are not AttributeStores are left out without an error. They are sorted out
    // first because the count goes ahead of the entries.
    std::vector<std::pair<std::string, const Entry*>> written;
    for (const auto& [key, e] : entries_)
        if (e.type != HostVariant::kObject || dynamic_cast<AttributeStore*>(e.object.get()))
            written.emplace_back(key, &e);
    put32(out, uint32(written.size()));
    for (const auto& [key, e] : written) {
        putBytes(out, key.data(), key.size());
        put32(out, e->type);
        switch (e->type) {
        case kBinary:
            putBytes(out, e->bytes.data(), e->bytes.size());
            break;
        case HostVariant::kInteger:
            put64(out, uint64(e->intValue));
            break;
        case HostVariant::kFloat: {
            uint64 bits = 0;
            std::memcpy(&bits, &e->floatValue, sizeof bits);
            put64(out, bits);
            break;
        }
        case HostVariant::kString8:
            putBytes(out, e->string8.data(), e->string8.size());
            break;
        case HostVariant::kString16:
            // Unlike the numbers, the characters go out in the machine's own byte order; the
            // length counts bytes, 4 for "ab".
            putBytes(out, e->string16.data(), e->string16.size() * sizeof(char16_t));
            break;
        case HostVariant::kObject: {
            const std::string inner = dynamic_cast<AttributeStore*>(e->object.get())->serialize();
            putBytes(out, inner.data(), inner.size());
            break;
        }
        }
    }
    return out;
}

bool AttributeStore::deserialize(std::string_view bytes)
{
    // Nested stores read into stores of their own, depth-limited.
    struct Parse {
        static bool into(AttributeStore& store, std::string_view bytes, int depth)
        {
            if (depth > kMaxNesting)
                return false;
            ByteReader r(bytes);
            uint32 count = 0;
            if (!r.magic() || !r.u32(count))
                return false;
            // Entries gather here and replace the store's only at the very end, so malformed input
            // leaves the store as it was. A count larger than the data fails at the first entry
            // that is missing.
            std::map<std::string, Entry> entries;
            for (uint32 i = 0; i < count; ++i) {
                std::string_view key;
                uint32 type = 0;
                if (!r.bytes(key) || !r.u32(type))
                    return false;
                Entry e;
                std::string_view payload;
                e.type = uint16(type);
                // Switches on the full 32 bits, not the narrowed e.type: 0x10000 would narrow to 0
                // and pass for bytes.
                switch (type) {
                case kBinary:
                    if (!r.bytes(payload))
                        return false;
                    e.bytes.assign(payload.begin(), payload.end());
                    break;
                case HostVariant::kInteger: {
                    uint64 v = 0;
                    if (!r.u64(v))
                        return false;
                    e.intValue = int64(v);
                    break;
                }
                case HostVariant::kFloat: {
                    uint64 v = 0;
                    if (!r.u64(v))
                        return false;
                    std::memcpy(&e.floatValue, &v, sizeof v);
                    break;
                }
                case HostVariant::kString8:
                    if (!r.bytes(payload))
                        return false;
                    e.string8.assign(payload);
                    break;
                case HostVariant::kString16:
                    if (!r.bytes(payload) || payload.size() % 2 != 0)
                        return false;
                    e.string16.resize(payload.size() / 2);
                    std::memcpy(e.string16.data(), payload.data(), payload.size());
                    break;
                case HostVariant::kObject: {
                    if (!r.bytes(payload))
                        return false;
                    auto inner = make<AttributeStore>(store.log_);
                    if (!into(*inner, payload, depth + 1))
                        return false;
                    e.object = static_cast<IProjectAttributes*>(inner.get());
                    break;
                }
                default:
                    return false;
                }
                // Of a repeated key the last entry stays.
                entries[std::string(key)] = std::move(e);
            }
            if (!r.atEnd())
                return false;
            store.entries_ = std::move(entries);
            return true;
        }
    };
    return Parse::into(*this, bytes, 0);
}

} // namespace qb::testhost
