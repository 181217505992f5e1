#pragma once
// The channel strip's state chunk as other writers may leave it: the same state in the forms
// the strip reads but does not write, or another effect's. Built by hand from the chunk's bytes,
// independently of the strip's own reader and writer. Header only, for the tests of every side that loads
// presets.

#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

namespace qb::test {

namespace detail {

struct StripChunk {
    std::string id;
    std::vector<uint8_t> data;
};

inline uint64_t littleEndian(const std::vector<uint8_t>& b, size_t at, int n)
{
    uint64_t v = 0;
    for (int i = 0; i < n; ++i)
        v |= uint64_t(b[at + size_t(i)]) << (8 * i);
    return v;
}

inline void putLittleEndian(std::vector<uint8_t>& b, uint64_t v, int n)
{
    for (int i = 0; i < n; ++i)
        b.push_back(uint8_t(v >> (8 * i)));
}

// The chunks of a narrow document's data, in order; empty when they do not fill it exactly.
inline std::vector<StripChunk> stripChunks(const std::vector<uint8_t>& data)
{
    std::vector<StripChunk> out;
    size_t at = 0;
    while (at + 8 <= data.size()) {
        const size_t length = size_t(littleEndian(data, at + 4, 4));
        if (length > data.size() - at - 8)
            return {};
        out.push_back({ std::string(data.begin() + long(at), data.begin() + long(at) + 4),
            std::vector<uint8_t>(data.begin() + long(at) + 8, data.begin() + long(at + 8 + length)) });
        at += 8 + length;
    }
    return at == data.size() ? out : std::vector<StripChunk> {};
}

inline void putChunk(std::vector<uint8_t>& out, const StripChunk& c, bool wide)
{
    if (wide)
        out.insert(out.end(), 4, 0);
    out.insert(out.end(), c.id.begin(), c.id.end());
    putLittleEndian(out, c.data.size(), wide ? 8 : 4);
    out.insert(out.end(), c.data.begin(), c.data.end());
}

// Splits a strip state chunk (tag, values, "CHST" document as the strip writes it) into the part
// before the document and the document's inner chunks; false when it holds none.
inline bool splitStripState(
    const std::vector<uint8_t>& state, std::vector<uint8_t>& head, std::vector<StripChunk>& inner)
{
    // The document follows the four-byte values; no value in 0..1 reads as "CHST".
    for (size_t at = 4; at + 8 <= state.size(); at += 4) {
        if (std::memcmp(state.data() + at, "CHST", 4) != 0)
            continue;
        const std::vector<uint8_t> document(state.begin() + long(at), state.end());
        const std::vector<StripChunk> outer = stripChunks(document);
        if (outer.size() != 1)
            return false;
        inner = stripChunks(outer[0].data);
        head.assign(state.begin(), state.begin() + long(at));
        return !inner.empty();
    }
    return false;
}

inline std::vector<uint8_t> joinStripState(
    std::vector<uint8_t> head, const std::vector<StripChunk>& inner, bool wide)
{
    std::vector<uint8_t> data;
    for (const StripChunk& c : inner)
        putChunk(data, c, wide);
    putChunk(head, { "CHST", data }, wide);
    return head;
}

} // namespace detail

// The strip's state with its document in the form whose ids and lengths are 8 bytes wide (the
// version value too); empty when state holds no document.
inline std::vector<uint8_t> stripStateInWideForm(const std::vector<uint8_t>& state)
{
    std::vector<uint8_t> head;
    std::vector<detail::StripChunk> inner;
    if (!detail::splitStripState(state, head, inner))
        return {};
    for (detail::StripChunk& c : inner) {
        if (c.id == "FINF" && c.data.size() == 4) {
            const uint32_t version = uint32_t(detail::littleEndian(c.data, 0, 4));
            c.data.clear();
            detail::putLittleEndian(c.data, uint64_t(int64_t(int32_t(version))), 8);
        }
    }
    return detail::joinStripState(head, inner, true);
}

// The strip's state with a chunk of another id (and some bytes) before its "PRM " chunk, as a
// later writer may add one; empty when state holds no document.
inline std::vector<uint8_t> stripStateWithUnknownChunk(const std::vector<uint8_t>& state)
{
    std::vector<uint8_t> head;
    std::vector<detail::StripChunk> inner;
    if (!detail::splitStripState(state, head, inner))
        return {};
    for (size_t i = 0; i < inner.size(); ++i) {
        if (inner[i].id == "PRM ") {
            inner.insert(inner.begin() + long(i), { "XTRA", { 'l', 'a', 't', 'e', 'r', 0, 1 } });
            return detail::joinStripState(head, inner, false);
        }
    }
    return {};
}

// Another effect's state where the strip's is expected: a reverb's, its tag and twelve values
// (0.5 each) with no document.
inline std::vector<uint8_t> aReverbsState()
{
    std::vector<uint8_t> state { '0', '0', '0', '0' };
    for (int i = 0; i < 12; ++i)
        state.insert(state.end(), { 0x3F, 0, 0, 0 });
    return state;
}

// state under another four-byte tag.
inline std::vector<uint8_t> retaggedState(std::vector<uint8_t> state, const char tag[4])
{
    if (state.size() >= 4)
        std::memcpy(state.data(), tag, 4);
    return state;
}

} // namespace qb::test
