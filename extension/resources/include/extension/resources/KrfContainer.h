#pragma once
// The extension's skin container: named entries after a head line, each stored as it is or
// as a zlib stream when that is smaller, found through a directory that a 48-byte trailer at
// the end points to. All numbers little-endian 32-bit.
//
//   "Kolvarden Resource File\r\n"            head line, 25 bytes
//   entry bytes, in directory order           from offset 25
//   directory: per entry u32 kind; kind 6 (zlib): offset, stored size, inflated size;
//              kind 2 (stored): offset, size; then the name and a zero byte
//   trailer: 32 hex digits (the container's id), u32 directory length, u32 entry count,
//            u32 48, "KRF2"

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace qb::extension::krf {

inline constexpr char kHeadLine[] = "Kolvarden Resource File\r\n";
inline constexpr std::size_t kHeadLineSize = 25;
inline constexpr std::size_t kTrailerSize = 48;
inline constexpr std::uint32_t kKindStored = 2;
inline constexpr std::uint32_t kKindZlib = 6;

struct Entry {
    std::string name;
    std::vector<std::uint8_t> bytes; // as the entry reads (inflated)
};

// Where an entry lies in a container.
struct DirectoryRecord {
    std::string name;
    std::uint32_t kind = 0;
    std::uint32_t offset = 0;
    std::uint32_t storedSize = 0;
    std::uint32_t size = 0; // inflated size; the stored size for kind 2
};

// A container of the entries, sorted by name (bytewise); each compressed when that makes it
// smaller. id: 32 hex digits. Nullopt when a name is empty or repeated, or compression fails.
std::optional<std::vector<std::uint8_t>> pack(std::vector<Entry> entries, const std::string& id);

// The directory of a container, checked: every entry lies within the entry data. Nullopt with
// a reason for anything else.
std::optional<std::vector<DirectoryRecord>> readDirectory(
    const std::uint8_t* data, std::size_t size, std::string* error = nullptr);
// The bytes of one entry (inflated and checked against its size), or nullopt.
std::optional<std::vector<std::uint8_t>> readEntry(
    const std::uint8_t* data, std::size_t size, const DirectoryRecord& record);
// The directory's length in bytes, as the trailer gives it; 0 for no container.
std::uint32_t directoryLength(const std::uint8_t* data, std::size_t size);

} // namespace qb::extension::krf
