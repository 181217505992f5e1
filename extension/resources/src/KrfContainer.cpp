/*
 * Writes and reads the skin container in memory. Packing appends the entry bytes to the output
 * while it collects the directory in a second buffer, then adds the directory and the trailer
 * behind them. Reading goes the other way: the trailer at the end gives the directory's length,
 * from which its start is counted back, and each record found there leads to an entry's bytes.
 * Call readDirectory first and hand its records, with the same data, to readEntry.
 */
#include "extension/resources/KrfContainer.h"

#include <zlib.h>

#include <algorithm>
#include <cstring>
#include <set>

namespace qb::extension::krf {

namespace {

constexpr char kMagic[] = "KRF2";
constexpr std::size_t kIdDigits = 32;

void put32(std::vector<std::uint8_t>& out, std::uint32_t v)
{
    for (int i = 0; i < 4; ++i)
        out.push_back(std::uint8_t(v >> (8 * i)));
}

std::uint32_t get32(const std::uint8_t* p)
{
    return std::uint32_t(p[0]) | std::uint32_t(p[1]) << 8 | std::uint32_t(p[2]) << 16
        | std::uint32_t(p[3]) << 24;
}

// Sets the reason when the caller asked for one; error may be null. The callers ignore the result
// and return nullopt themselves.
bool fail(std::string* error, const char* why)
{
    if (error)
        *error = why;
    return false;
}

} // namespace

std::optional<std::vector<std::uint8_t>> pack(std::vector<Entry> entries, const std::string& id)
{
    // The trailer's fields sit at fixed offsets behind the id, so another length would shift them.
    // Only the length is checked, not that the characters are hex digits.
    if (id.size() != kIdDigits)
        return std::nullopt;
    std::sort(entries.begin(), entries.end(), [](const Entry& a, const Entry& b) { return a.name < b.name; });
    std::set<std::string> names;
    std::vector<std::uint8_t> out(kHeadLine, kHeadLine + kHeadLineSize);
    std::vector<std::uint8_t> directory;
    for (const Entry& e : entries) {
        // A zero byte inside a name would end it early in the directory, where names are
        // zero-terminated.
        if (e.name.empty() || e.name.find('\0') != std::string::npos || !names.insert(e.name).second)
            return std::nullopt;
        // In and out value: compress2 takes it as the buffer's capacity and leaves the stream's
        // length in it, to which packed is then cut.
        uLongf bound = compressBound(uLong(e.bytes.size()));
        std::vector<std::uint8_t> packed(bound);
        if (compress2(packed.data(), &bound, e.bytes.data(), uLong(e.bytes.size()), Z_BEST_COMPRESSION)
            != Z_OK)
            return std::nullopt;
        packed.resize(bound);
        // Taken before the entry's bytes are appended and counted from the container's start, so
        // the first entry has offset 25.
        const std::uint32_t offset = std::uint32_t(out.size());
        // On a tie the entry is stored as it is. An empty entry is stored too, since even its zlib
        // stream takes some bytes.
        if (packed.size() < e.bytes.size()) {
            put32(directory, kKindZlib);
            put32(directory, offset);
            put32(directory, std::uint32_t(packed.size()));
            put32(directory, std::uint32_t(e.bytes.size()));
            out.insert(out.end(), packed.begin(), packed.end());
        } else {
            put32(directory, kKindStored);
            put32(directory, offset);
            put32(directory, std::uint32_t(e.bytes.size()));
            out.insert(out.end(), e.bytes.begin(), e.bytes.end());
        }
        directory.insert(directory.end(), e.name.begin(), e.name.end());
        directory.push_back(0);
    }
    out.insert(out.end(), directory.begin(), directory.end());
    out.insert(out.end(), id.begin(), id.end());
    put32(out, std::uint32_t(directory.size()));
    put32(out, std::uint32_t(entries.size()));
    put32(out, std::uint32_t(kTrailerSize));
    out.insert(out.end(), kMagic, kMagic + 4);
    return out;
}

std::uint32_t directoryLength(const std::uint8_t* data, std::size_t size)
{
    // Checks just the size and the magic; the returned length may still exceed the container,
    // which readDirectory tests.
    if (!data || size < kHeadLineSize + kTrailerSize)
        return 0;
    const std::uint8_t* trailer = data + size - kTrailerSize;
    if (std::memcmp(trailer + 44, kMagic, 4) != 0)
        return 0;
    return get32(trailer + 32);
}

std::optional<std::vector<DirectoryRecord>> readDirectory(
    const std::uint8_t* data, std::size_t size, std::string* error)
{
    if (!data || size < kHeadLineSize + kTrailerSize) {
        fail(error, "too short for a container");
        return std::nullopt;
    }
    if (std::memcmp(data, kHeadLine, kHeadLineSize) != 0) {
        fail(error, "no head line");
        return std::nullopt;
    }
    const std::uint8_t* trailer = data + size - kTrailerSize;
    if (std::memcmp(trailer + 44, kMagic, 4) != 0 || get32(trailer + 40) != kTrailerSize) {
        fail(error, "no trailer");
        return std::nullopt;
    }
    const std::uint32_t length = get32(trailer + 32);
    const std::uint32_t count = get32(trailer + 36);
    const std::size_t dataEnd = size - kTrailerSize;
    // The size check above ensures at least 73 bytes, so neither this subtraction nor the one for
    // dataEnd can wrap.
    if (length > dataEnd - kHeadLineSize) {
        fail(error, "directory outside the container");
        return std::nullopt;
    }
    const std::size_t dirStart = dataEnd - length;
    std::vector<DirectoryRecord> records;
    std::size_t p = dirStart;
    // The count comes from the file, so nothing is reserved for it: a count that is too high runs
    // out of bytes and ends as "directory cut short".
    for (std::uint32_t i = 0; i < count; ++i) {
        DirectoryRecord r;
        // p never passes dataEnd, so the remainder cannot wrap. The 12 bytes are the three numbers
        // that both kinds begin with.
        if (dataEnd - p < 12) {
            fail(error, "directory cut short");
            return std::nullopt;
        }
        r.kind = get32(data + p);
        r.offset = get32(data + p + 4);
        r.storedSize = get32(data + p + 8);
        p += 12;
        if (r.kind == kKindZlib) {
            if (dataEnd - p < 4) {
                fail(error, "directory cut short");
                return std::nullopt;
            }
            r.size = get32(data + p);
            p += 4;
        } else if (r.kind == kKindStored) {
            r.size = r.storedSize;
        } else {
            fail(error, "unknown entry kind");
            return std::nullopt;
        }
        // The search stops at the trailer, so a name without its zero byte cannot run into the id.
        const void* end = std::memchr(data + p, 0, dataEnd - p);
        if (!end) {
            fail(error, "entry name without an end");
            return std::nullopt;
        }
        r.name.assign(
            reinterpret_cast<const char*>(data + p), static_cast<const std::uint8_t*>(end) - (data + p));
        p = std::size_t(static_cast<const std::uint8_t*>(end) - data) + 1;
        // Written as a subtraction because offset + storedSize could overflow 32 bits. With
        // dirStart 100 and offset 25, a stored size of 75 passes and 76 is refused.
        if (r.offset < kHeadLineSize || r.offset > dirStart || r.storedSize > dirStart - r.offset) {
            fail(error, "entry outside the entry data");
            return std::nullopt;
        }
        records.push_back(std::move(r));
    }
    // Bytes are left over when the count is lower than the number of records in the directory.
    if (p != dataEnd) {
        fail(error, "directory length does not match its records");
        return std::nullopt;
    }
    return records;
}

std::optional<std::vector<std::uint8_t>> readEntry(
    const std::uint8_t* data, std::size_t size, const DirectoryRecord& record)
{
    // Checked again because the record is the caller's and need not come from this data. The bound
    // here is the whole container, not the start of the directory.
    if (!data || record.offset > size || record.storedSize > size - record.offset)
        return std::nullopt;
    const std::uint8_t* stored = data + record.offset;
    if (record.kind == kKindStored)
        return std::vector<std::uint8_t>(stored, stored + record.storedSize);
    // The inflated size is known; a stream that claims more than a skin could hold is refused.
    constexpr std::uint32_t kMaxInflated = 64u << 20;
    // Tested before out is allocated, so a record cannot ask for more than 64 MiB.
    if (record.kind != kKindZlib || record.size > kMaxInflated)
        return std::nullopt;
    std::vector<std::uint8_t> out(record.size);
    uLongf length = record.size;
    // A stream longer than out makes uncompress fail; a shorter one succeeds with a smaller
    // length, which the second test catches.
    if (uncompress(out.data(), &length, stored, record.storedSize) != Z_OK || length != record.size)
        return std::nullopt;
    return out;
}

} // namespace qb::extension::krf
