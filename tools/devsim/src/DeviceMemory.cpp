/*
 * Keeps the device's parameter memory as one byte image with a model working on it in place. load,
 * write and loadDump take a snapshot first and copy it back when the result fails their check, so
 * a refused image, layout or dump leaves no trace. Callers use the same snapshots to find out what
 * an operation changed, through changesSince. The rest turns the image into text and back: hexText
 * prints what parseHexImage can read.
 */
#include "devsim/DeviceMemory.h"

#include "devsim/DumpBlob.h"
#include "devsim/EffectSlotCheck.h"
#include "memapi/model/ParamTable.h"

#include <algorithm>
#include <cstdio>

namespace qb::devsim {

ImageBytes DeviceMemory::snapshot() const
{
    ImageBytes out;
    std::copy(image_.bytes().begin(), image_.bytes().end(), out.begin());
    return out;
}

// The check works on the model, so the new bytes have to be in place before it can run; a failed
// check puts the old ones back. The marks are cleared either way.
bool DeviceMemory::load(const ImageBytes& bytes)
{
    const ImageBytes old = snapshot();
    std::copy(bytes.begin(), bytes.end(), image_.bytes().begin());
    image_.model().clearMarks();
    if (effectSlotsConsistent(image_.model()))
        return true;
    std::copy(old.begin(), old.end(), image_.bytes().begin());
    return false;
}

bool DeviceMemory::effectSlotsValid() const
{
    return effectSlotsConsistent(image_.model());
}

// `value` is handed to the model by reference, and the caller sends on what it holds afterwards.
// False comes back for an unknown address, for a write that broke the effect layout and was
// undone, and for an element that does not exist.
bool DeviceMemory::write(
    std::uint16_t address, std::uint16_t channel, std::uint16_t index, std::int32_t& value, bool force)
{
    const mem::ParamDescriptor* d = mem::paramDescriptor(address);
    if (!d)
        return false;
    const auto flags = static_cast<std::uint16_t>(mem::WriteClamp | (force ? mem::WriteForce : 0));
    const ImageBytes old = snapshot();
    const int status = image_.model().writeValue(flags, mem::WriteModePrivate, index, value, *d, channel);
    image_.model().clearMarks();
    if (!effectSlotsConsistent(image_.model())) {
        // An insert parameter written by hand that no effect operation could have produced.
        std::copy(old.begin(), old.end(), image_.bytes().begin());
        return false;
    }
    // All instances at once cannot be read back as one element, so the model's status alone
    // decides. For a single element a negative status still counts as success if the element can
    // be read.
    if (channel == kAllInstances)
        return status >= 0;
    return status >= 0 || read(address, channel, index).has_value();
}

std::optional<std::int32_t> DeviceMemory::read(
    std::uint16_t address, std::uint16_t channel, std::uint16_t index) const
{
    std::int32_t v = 0;
    if (image_.model().getValue(address, channel, index, v) < 0)
        return std::nullopt;
    return v;
}

// The model's result is passed on as it is, with no check of the layout here; the simulator finds
// what changed by comparing snapshots.
std::int32_t DeviceMemory::insertEffect(int kind, std::uint16_t channel, std::uint8_t point)
{
    return image_.model().insertEffect(kind, channel, point, mem::WriteModePrivate);
}

std::int32_t DeviceMemory::removeEffect(int kind, std::uint16_t channel)
{
    return image_.model().removeEffect(kind, channel, mem::WriteModePrivate);
}

std::vector<std::uint8_t> DeviceMemory::dump(std::uint32_t mode) const
{
    std::string_view name;
    std::span<const mem::SceneListEntry> list;
    if (!dumpSection(mode, name, list))
        return {};
    return writeChunkBlob(image_.model(), name, list);
}

bool DeviceMemory::loadDump(std::uint32_t mode, std::span<const std::uint8_t> blob)
{
    std::string_view name;
    std::span<const mem::SceneListEntry> list;
    if (mode == kDumpModeAll || !dumpSection(mode, name, list))
        return false;
    // A dump that turns out damaged halfway changes nothing: the device keeps what it had.
    const ImageBytes old = snapshot();
    const bool ok = readChunkBlob(image_.model(), blob, name);
    image_.model().clearMarks();
    if (!ok)
        std::copy(old.begin(), old.end(), image_.bytes().begin());
    return ok;
}

// Walks the elements in the order of allDataList and compares their bytes with the same offsets in
// `before`. A marker entry sets how many instances the entries after it have, until the next
// marker: after a marker of 2, a parameter of 3 elements is looked at in 2 x 3 = 6 places. One
// differing byte is enough to report the element.
std::vector<ParamChange> DeviceMemory::changesSince(const ImageBytes& before) const
{
    std::vector<ParamChange> out;
    const std::uint8_t* base = image_.bytes().data();
    std::uint32_t repeat = 1;
    for (const mem::SceneListEntry& e : allDataList()) {
        if (e.marker) {
            repeat = e.value;
            continue;
        }
        const mem::ParamDescriptor& d = *mem::paramDescriptor(e.value);
        for (std::uint32_t j = 0; j < repeat; ++j)
            for (std::uint32_t k = 0; k < mem::elementCount(d); ++k) {
                int status = 0;
                const std::uint8_t* place
                    = image_.model().locate(d, std::uint16_t(j), std::uint16_t(k), status);
                if (!place)
                    continue;
                const std::size_t offset = static_cast<std::size_t>(place - base);
                if (std::equal(place, place + d.size, before.begin() + offset))
                    continue;
                const auto value = read(d.address, std::uint16_t(j), std::uint16_t(k));
                out.push_back(
                    { d.address, std::uint16_t(j), std::uint16_t(k), value.value_or(0), mem::isArray(d) });
            }
    }
    return out;
}

std::string DeviceMemory::hexText() const
{
    std::string out;
    char line[8];
    const auto bytes = image_.bytes();
    for (std::size_t i = 0; i < bytes.size(); ++i) {
        // Each line opens with its offset, such as "0010:" before byte 16; parseHexImage skips
        // such labels.
        if (i % 16 == 0) {
            std::snprintf(line, sizeof line, "%04zx:", i);
            out += line;
        }
        std::snprintf(line, sizeof line, " %02x", bytes[i]);
        out += line;
        if (i % 16 == 15 || i + 1 == bytes.size())
            out += '\n';
    }
    return out;
}

std::string DeviceMemory::listing() const
{
    std::string out;
    char text[96];
    for (const mem::ParamDescriptor& d : mem::paramTable()) {
        for (std::uint32_t j = 0; j < mem::instanceCount(d); ++j) {
            std::snprintf(text, sizeof text, "%3u %s[%u] =", d.address, d.name, j);
            out += text;
            const std::uint32_t n = mem::elementCount(d);
            // Arrays end in long runs of zeros (texts): list up to the last non-zero element.
            std::uint32_t shown = n;
            // The values 5,0,3,0,0 end with shown = 3 and print as "5,0,3 (+2 zero)". Stopping at
            // 1 keeps the first element in the text even when all are zero.
            while (shown > 1 && read(d.address, std::uint16_t(j), std::uint16_t(shown - 1)).value_or(0) == 0)
                --shown;
            for (std::uint32_t k = 0; k < shown; ++k) {
                std::snprintf(text, sizeof text, "%s%d", k ? "," : " ",
                    read(d.address, std::uint16_t(j), std::uint16_t(k)).value_or(0));
                out += text;
            }
            if (shown < n) {
                std::snprintf(text, sizeof text, " (+%u zero)", n - shown);
                out += text;
            }
            out += '\n';
        }
    }
    return out;
}

// Accepts exactly one full image: two-digit bytes split by blanks or line ends, with # starting a
// comment. Too many or too few bytes fail, so a partly filled image is never returned.
std::optional<ImageBytes> parseHexImage(std::string_view text, std::string& error)
{
    ImageBytes out {};
    std::size_t count = 0;
    std::size_t lineNo = 1;
    auto hex = [](char c) -> int {
        if (c >= '0' && c <= '9')
            return c - '0';
        if (c >= 'a' && c <= 'f')
            return c - 'a' + 10;
        if (c >= 'A' && c <= 'F')
            return c - 'A' + 10;
        return -1;
    };
    for (std::size_t i = 0; i < text.size();) {
        const char c = text[i];
        if (c == '\n') {
            ++lineNo;
            ++i;
        } else if (c == ' ' || c == '\t' || c == '\r') {
            ++i;
        } else if (c == '#') {
            while (i < text.size() && text[i] != '\n')
                ++i;
        } else {
            std::size_t end = i;
            while (end < text.size() && text[end] != ' ' && text[end] != '\t' && text[end] != '\r'
                && text[end] != '\n' && text[end] != '#')
                ++end;
            // The character at i is neither a blank nor #, so the token has at least one character
            // and back() is defined.
            const std::string_view token = text.substr(i, end - i);
            i = end;
            // The label is not compared with the position reached; bytes are stored in the order
            // they appear.
            if (token.back() == ':')
                continue; // offset label
            if (token.size() != 2 || hex(token[0]) < 0 || hex(token[1]) < 0) {
                error = "line " + std::to_string(lineNo)
                    + ": not a hex byte: " + std::string(token.substr(0, 16));
                return std::nullopt;
            }
            if (count == out.size()) {
                error = "more than " + std::to_string(out.size()) + " bytes";
                return std::nullopt;
            }
            out[count++] = static_cast<std::uint8_t>(hex(token[0]) * 16 + hex(token[1]));
        }
    }
    if (count != out.size()) {
        error = "image holds " + std::to_string(count) + " bytes, " + std::to_string(out.size()) + " needed";
        return std::nullopt;
    }
    return out;
}

} // namespace qb::devsim
