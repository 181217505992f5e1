#pragma once
// Preset files as a damaged copy or another program may leave them: the bytes of a ".vstpreset"
// file with its chunk list changed in place (the chunks' data stay where they are), or with
// other data for its component chunk.

#include <cstdint>
#include <cstring>
#include <string>

namespace qb::test {

namespace detail {

inline uint64_t presetNumber(const std::string& bytes, size_t at, int n)
{
    uint64_t v = 0;
    for (int i = 0; i < n; ++i)
        v |= uint64_t(uint8_t(bytes[at + size_t(i)])) << (8 * i);
    return v;
}

inline void putPresetNumber(std::string& bytes, size_t at, uint64_t v, int n)
{
    for (int i = 0; i < n; ++i)
        bytes[at + size_t(i)] = char(uint8_t(v >> (8 * i)));
}

// Where the chunk list of a preset file's bytes starts and how many entries (20 bytes each:
// id, offset, size) it has; false when bytes hold none.
inline bool presetList(const std::string& bytes, uint64_t& list, uint64_t& count)
{
    if (bytes.size() < 48 || bytes.compare(0, 4, "VST3") != 0)
        return false;
    list = presetNumber(bytes, 40, 8);
    if (list + 8 > bytes.size() || bytes.compare(size_t(list), 4, "List") != 0)
        return false;
    count = presetNumber(bytes, size_t(list) + 4, 4);
    return list + 8 + 20 * count <= bytes.size();
}

} // namespace detail

// bytes with the component chunk ("Comp") cut to componentBytes (when not negative and
// shorter) and the controller chunk ("Cont") left out of the list when dropController. Empty
// when bytes hold no chunk list.
inline std::string editedPreset(std::string bytes, int64_t componentBytes, bool dropController)
{
    uint64_t list = 0, count = 0;
    if (!detail::presetList(bytes, list, count))
        return {};
    std::string entries;
    for (uint64_t i = 0; i < count; ++i) {
        std::string entry = bytes.substr(size_t(list + 8 + 20 * i), 20);
        if (entry.compare(0, 4, "Cont") == 0 && dropController)
            continue;
        if (entry.compare(0, 4, "Comp") == 0 && componentBytes >= 0
            && uint64_t(componentBytes) < detail::presetNumber(entry, 12, 8))
            detail::putPresetNumber(entry, 12, uint64_t(componentBytes), 8);
        entries += entry;
    }
    bytes.resize(size_t(list) + 4);
    const auto kept = uint32_t(entries.size() / 20);
    for (int b = 0; b < 4; ++b)
        bytes.push_back(char(uint8_t(kept >> (8 * b))));
    return bytes + entries;
}

// bytes with the component chunk's data replaced by chunk: written where the chunk list was,
// the list behind it with the component entry moved there. Empty when bytes hold no chunk
// list with a component entry.
inline std::string withComponentChunk(std::string bytes, const std::string& chunk)
{
    uint64_t list = 0, count = 0;
    if (!detail::presetList(bytes, list, count))
        return {};
    std::string listed = bytes.substr(size_t(list), size_t(8 + 20 * count));
    bool found = false;
    for (uint64_t i = 0; i < count; ++i) {
        const size_t entry = size_t(8 + 20 * i);
        if (listed.compare(entry, 4, "Comp") == 0) {
            detail::putPresetNumber(listed, entry + 4, list, 8);
            detail::putPresetNumber(listed, entry + 12, chunk.size(), 8);
            found = true;
        }
    }
    if (!found)
        return {};
    bytes.resize(size_t(list));
    detail::putPresetNumber(bytes, 40, list + chunk.size(), 8);
    return bytes + chunk + listed;
}

} // namespace qb::test
