// Display texts of parameter values and the parse of typed texts, as every client of the
// memory server shows them. Numbers are formatted and parsed in the C locale. Stateless
// apart from constant tables built once; callable from any thread.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace qb::mem {

// What the reverb-time texts (FxRevTime) depend on: the current FxRevType (0 hall, 1 room,
// 2 plate) and FxRevRoomSize of the channel.
struct ReverbTextContext {
    std::int32_t type = 0;
    std::int32_t roomSize = 0;
};

// The text of value (UTF-16): a table text (the infinity sign U+221E, with a minus where
// negative, for the infinite ones; "dB" appended for the amp outputs), a reverb time, or the
// decimal number for kinds without a table. Null for address >= 163 or a value outside the kind's range.
std::optional<std::u16string> paramValueText(
    std::uint16_t address, std::int32_t value, const ReverbTextContext& reverb = {});

// The value a typed text names: the table entry it matches or the nearest number in the
// table (case-insensitive; "k" after a number multiplies by 1000); for the pan/balance
// kinds and kinds without a table a plain number gives the nearest integer in range; kinds
// without a table take the leading integer of any other text (0 without digits).
// Null for address >= 163 or a text that matches nothing.
std::optional<std::int32_t> paramValueFromText(
    std::uint16_t address, std::u16string_view text, const ReverbTextContext& reverb = {});

// The reverb time text of FxRevTime index 0..69 ("0.289", "29.0"); null outside.
std::optional<std::string> reverbTimeText(std::int32_t index, const ReverbTextContext& reverb);

} // namespace qb::mem
