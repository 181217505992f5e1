// The simulated device's parameter memory: the device's defaults, the same dependency rules
// and effect-slot bookkeeping as the server's image, and the device's ways to change, dump,
// list and compare it. Not thread-safe: the simulator's thread owns it.
#pragma once

#include "memapi/model/ParamMemoryImage.h"

#include <array>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace qb::devsim {

using ImageBytes = std::array<std::uint8_t, mem::kImageSize>;

// The channel of a host write that names every instance of the parameter's group.
inline constexpr std::uint16_t kAllInstances = 0xFFFF;

// One element of the memory, as the device reports it.
struct ParamChange {
    std::uint16_t address;
    std::uint16_t channel;
    std::uint16_t index; // element of an array parameter, 0 otherwise
    std::int32_t value;
    bool array;
};

class DeviceMemory {
public:
    DeviceMemory() = default;
    DeviceMemory(const DeviceMemory&) = delete;
    DeviceMemory& operator=(const DeviceMemory&) = delete;

    mem::ParamMemoryModel& model() { return image_.model(); }
    ImageBytes snapshot() const;
    // Replaces the whole content (for a saved image); false (nothing changed) when its insert
    // parameters describe no valid effect layout.
    bool load(const ImageBytes& bytes);
    // Whether the effect layout is one the device can reach (EffectSlotCheck.h).
    bool effectSlotsValid() const;

    // A write from the host: clamped, rules and partner mirroring as on the device, forced when
    // asked; channel kAllInstances writes every instance of a grouped parameter. `value` returns
    // what was stored. false (nothing changed) for a bad address, channel or index, and for an
    // insert-parameter value that leaves no valid effect layout.
    bool write(
        std::uint16_t address, std::uint16_t channel, std::uint16_t index, std::int32_t& value, bool force);
    std::optional<std::int32_t> read(
        std::uint16_t address, std::uint16_t channel, std::uint16_t index = 0) const;

    // Effect commands: the model's status (0 done, negative refused).
    std::int32_t insertEffect(int kind, std::uint16_t channel, std::uint8_t point);
    std::int32_t removeEffect(int kind, std::uint16_t channel);

    // Dump blob of a mode (1 scene, 2 morphing table, 3 all); empty for an unknown mode.
    std::vector<std::uint8_t> dump(std::uint32_t mode) const;
    // Loads a scene (mode 1) or morphing-table (mode 2) blob; false for other modes or a bad blob.
    bool loadDump(std::uint32_t mode, std::span<const std::uint8_t> blob);

    // Every element whose bytes differ from `before`, in the order of the "All" dump.
    std::vector<ParamChange> changesSince(const ImageBytes& before) const;

    // 16 bytes a line, "OFFSET: xx xx ...", loadable with parseHexImage.
    std::string hexText() const;
    // One line per parameter instance: "ADDR Name[channel] = value" (arrays as value lists).
    std::string listing() const;

private:
    mem::ParamMemoryImage image_;
};

// Reads an image saved as hex text: pairs of hex digits, optional "OFFSET:" labels, '#'
// comments. Exactly 2274 bytes are needed; otherwise nothing, with `error` saying why.
std::optional<ImageBytes> parseHexImage(std::string_view text, std::string& error);

} // namespace qb::devsim
