// One record of the constant parameter table: where a parameter lives, its type and range.
#pragma once

#include <cstdint>

namespace qb::mem {

// Bytes in a parameter-memory image (and in the reference block behind `defaultPlace`).
inline constexpr std::uint32_t kImageSize = 2274;

// `alternate` value meaning "no stand-in address".
inline constexpr std::uint16_t kNoAlternate = 0xFFFF;

// `array` marks an array with this bit; the low bits hold the element count.
inline constexpr std::uint16_t kArrayFlag = 0x8000;

// Change categories of every record; only kNotifyPending (0x08) is consumed.
inline constexpr std::uint32_t kAllCategories = 0x38;
inline constexpr std::uint32_t kNotifyPending = 0x08;

struct ParamDescriptor {
    std::uint16_t address; // equals the record's index in the table
    std::uint16_t alternate; // record standing in for this one in blobs; kNoAlternate = none
    std::uint8_t size; // bytes per element: 1, 2 or 4
    std::uint8_t signedness; // 0 = signed (sign-extended), 1 = unsigned (zero-extended)
    std::uint16_t array; // 0 = plain value; kArrayFlag + n = array of n elements
    std::int16_t group; // 0 = single block; else the id of its ParamGroup
    std::int32_t ruleSelector; // 0 none, -1 the rule registered for the address, >0 mask of mask rules
    std::uint32_t categories; // categories a write marks (kAllCategories)
    std::uint32_t blockBit; // bit of the parameter's block in the notify mask
    std::int32_t max; // inclusive upper bound
    std::int32_t min; // inclusive lower bound
    std::int32_t defaultValue;
    const std::uint8_t* defaultPlace; // instance-0 place in the reference block; offset = image offset
    const char* name;
};

// Kind word: size + 256 x signedness (0x0001 signed byte, 0x0101 unsigned byte, 0x0102 unsigned word).
constexpr std::uint16_t paramKind(const ParamDescriptor& d)
{
    return static_cast<std::uint16_t>(d.size + 256 * d.signedness);
}

// True for kinds 1, 2 and 4 (the signed kinds), as getRange and the text operations report it.
constexpr bool isSignedKind(const ParamDescriptor& d)
{
    const std::uint16_t k = paramKind(d);
    return k == 1 || k == 2 || k == 4;
}

// Element count: n for an array, 1 for a plain value.
constexpr std::uint32_t elementCount(const ParamDescriptor& d)
{
    return (d.array & kArrayFlag) ? (d.array & 0x7FFFu) : 1u;
}

constexpr bool isArray(const ParamDescriptor& d)
{
    return (d.array & kArrayFlag) != 0;
}

} // namespace qb::mem
