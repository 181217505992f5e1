// Value-text series of the compressor times and the reverb balance of the memory server (the
// channel-strip effect keeps its own time scales). Constant data; any thread.
#pragma once

#include <cstdint>
#include <span>

namespace qb::mem {

// Texts of the values first .. first + texts.size() - 1, strictly rising as numbers.
struct TextSeries {
    std::int32_t first;
    std::span<const char* const> texts;

    // Text of value; nullptr outside the series.
    const char* at(std::int32_t value) const
    {
        const std::int64_t i = std::int64_t(value) - first;
        return (i >= 0 && i < std::int64_t(texts.size())) ? texts[std::size_t(i)] : nullptr;
    }
};

TextSeries compAttackTexts(); // 57..283: "0.092" .. "80.00" (ms)
TextSeries compReleaseTexts(); // 24..300: "9.3" .. "999.0" (ms)
TextSeries reverbBalanceTexts(); // 1..127: "0.0" .. "100.0" (%)

} // namespace qb::mem
