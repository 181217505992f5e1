// Number texts in the C locale, whatever setlocale() the host or toolkit has made:
// the decimal separator is always '.', and no grouping is ever produced or accepted.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace qb::text {

// Fixed notation with exactly decimals (0..17) digits after the point, rounded to
// nearest: formatFixed(2.6, 2) == "2.60". "nan"/"inf"/"-inf" for non-finite values.
std::string formatFixed(double value, int decimals);
std::u16string formatFixedU16(double value, int decimals);
// Shortest text that reads back as the same double ("0.1", "1e+300").
std::string formatShortest(double value);
std::string formatInt(int64_t value);
std::u16string formatIntU16(int64_t value);

enum class Spaces {
    Reject, // any whitespace makes the text invalid
    Trim, // ASCII blanks, tabs and line ends before and after the number are ignored
};

// Strict decimal: [+|-] (digits [. digits*] | . digits) [(e|E) [+|-] digits]. No hex,
// inf, nan, grouping or comma; nothing may follow the number. Null when invalid or when
// the value is outside the range of double.
std::optional<double> parseDecimal(std::string_view text, Spaces spaces = Spaces::Reject);
std::optional<double> parseDecimal(std::u16string_view text, Spaces spaces = Spaces::Reject);
// Strict integer: [+|-] digits, in range of int64_t; else null.
std::optional<int64_t> parseInteger(std::string_view text, Spaces spaces = Spaces::Reject);
std::optional<int64_t> parseInteger(std::u16string_view text, Spaces spaces = Spaces::Reject);

} // namespace qb::text
