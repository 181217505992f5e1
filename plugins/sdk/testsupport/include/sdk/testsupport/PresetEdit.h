#pragma once
// Preset files as a damaged copy or another program may leave them: the bytes of a ".vstpreset"
// file with its chunk list changed in place (the chunks' data stay where they are).

#include <cstdint>
#include <cstring>
#include <string>

namespace qb::test {

// bytes with the component chunk ("Comp") cut to componentBytes (when not negative and
// shorter) and the controller chunk ("Cont") left out of the list when dropController. Empty
// when bytes hold no chunk list.
inline std::string editedPreset(std::string bytes, int64_t componentBytes, bool dropController)
{
    const auto number = [&](size_t at, int n) {
        uint64_t v = 0;
        for (int i = 0; i < n; ++i)
            v |= uint64_t(uint8_t(bytes[at + size_t(i)])) << (8 * i);
        return v;
    };
    if (bytes.size() < 48 || bytes.compare(0, 4, "VST3") != 0)
        return {};
    const uint64_t list = number(40, 8);
    if (list + 8 > bytes.size() || bytes.compare(size_t(list), 4, "List") != 0)
        return {};
    const uint64_t count = number(size_t(list) + 4, 4);
    if (list + 8 + 20 * count > bytes.size())
        return {};
    std::string entries;
    for (uint64_t i = 0; i < count; ++i) {
        std::string entry = bytes.substr(size_t(list + 8 + 20 * i), 20);
        if (entry.compare(0, 4, "Cont") == 0 && dropController)
            continue;
        if (entry.compare(0, 4, "Comp") == 0 && componentBytes >= 0
            && uint64_t(componentBytes) < number(size_t(list + 8 + 20 * i + 12), 8))
            for (int b = 0; b < 8; ++b)
                entry[size_t(12 + b)] = char(uint8_t(uint64_t(componentBytes) >> (8 * b)));
        entries += entry;
    }
    bytes.resize(size_t(list) + 4);
    const auto kept = uint32_t(entries.size() / 20);
    for (int b = 0; b < 4; ++b)
        bytes.push_back(char(uint8_t(kept >> (8 * b))));
    return bytes + entries;
}

} // namespace qb::test
