/*
 * Holds the fixed description of each reverb type, one row per ReverbType, and hands out a
 * reference to it that stays valid for the whole run.
 */
#include "reverb/ReverbBuild.h"

namespace qb::reverb {
namespace {

// Packs four characters with the first in the top byte: "64vh" becomes 0x36347668. The array size
// of 5 is four characters plus the terminator, so a literal of another length does not compile,
// and the uint8_t casts keep a negative char from spreading its sign bits.
constexpr uint32_t fourCharacterCode(const char (&code)[5])
{
    return uint32_t(uint8_t(code[0])) << 24 | uint32_t(uint8_t(code[1])) << 16
        | uint32_t(uint8_t(code[2])) << 8 | uint32_t(uint8_t(code[3]));
}

constexpr const char* kVersion = "1.0.0";
constexpr const char* kVendor = "Kolvarden Media Technologies";
constexpr const char* kVendorUrl = "https://www.kolvarden.example/";
constexpr const char* kVendorEmail = "support@kolvarden.example";
constexpr const char* kCategory = "Fx|Reverb";

// Indexed by ReverbType.
const ReverbBuild kBuilds[kReverbTypeCount] = {
    { ReverbType::kHall, 0, "LUM-Q Hall", fourCharacterCode("64vh"), kVersion, kVendor, kVendorUrl,
        kVendorEmail, kCategory, true, 0, { 0xCDB15F26, 0xAE7446E3, 0x9D081696, 0x8F191787 },
        { 0xDCF2693F, 0xFDD04BC2, 0xAC2D667F, 0xD5A84FCB } },
    { ReverbType::kRoom, 2, "LUM-Q Room", fourCharacterCode("64vr"), kVersion, kVendor, kVendorUrl,
        kVendorEmail, kCategory, true, 0, { 0xAC8BC625, 0x0A2C4308, 0x9948D2F4, 0x88DF3FFE },
        { 0xAB1A326E, 0x44B84E2D, 0xB5C293AE, 0x882945FD } },
    { ReverbType::kPlate, 4, "LUM-Q Plate", fourCharacterCode("64vp"), kVersion, kVendor, kVendorUrl,
        kVendorEmail, kCategory, true, 0, { 0xDD539317, 0xED6D49F1, 0x99CA1A8A, 0xCEE4E659 },
        { 0xBA9D174E, 0x922C44E2, 0xBDE6E292, 0x9052C2D1 } },
};

} // namespace

const ReverbBuild& reverbBuild(ReverbType type)
{
    const int32_t i = int32_t(type);
    // A type outside the table gets the first row, Hall.
    return kBuilds[i >= 0 && i < kReverbTypeCount ? i : 0];
}

} // namespace qb::reverb
