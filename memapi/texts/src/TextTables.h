// The constant value-text tables of the parameter kinds.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace qb::mem {

enum class TextTableId : std::uint8_t {
    None, // no table: the value prints as a decimal integer
    OffOn,
    Phase,
    HpfFreq,
    InsertPatch,
    Level,
    Position,
    SampleRate,
    InputLevel,
    Drive,
    Attack,
    Release,
    Ratio,
    Knee,
    Threshold,
    Makeup,
    Frequency,
    Gain,
    Quality,
    ReverbType,
    ReverbTime, // computed from the reverb type and room size
    InitialDelay,
    ReverbFilter,
    ReverbRatio,
    ReverbBalance,
    ReverbLowFreq,
    DawMeter,
    MixBus,
    GuitarType,
    Tenths,
    Distortion,
    AmpOutput,
    Speaker,
    MicPosition,
    Chorus,
    CrunchType,
    LeadSensitivity,
    DriveType,
    GuitarInsert,
    Count
};

// Narrow texts of the values first .. first + texts.size() - 1.
struct TextTable {
    std::int32_t first = 0;
    std::vector<std::string> texts;

    const std::string* at(std::int32_t value) const
    {
        const std::int64_t i = std::int64_t(value) - first;
        return (i >= 0 && i < std::int64_t(texts.size())) ? &texts[std::size_t(i)] : nullptr;
    }
};

// Table of an address below 163 (TextTableId::None for the rest).
TextTableId textTableOf(std::uint16_t address);

// The table's texts; empty for None and ReverbTime. Built once, then constant.
const TextTable& textTable(TextTableId id);

} // namespace qb::mem
