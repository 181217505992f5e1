/*
 * Keeps two constant class descriptions, one for the stereo and one for the mono build, and hands
 * out the one the flag asks for.
 */
#include "chstrip/ChStripClassData.h"

namespace qb::chstrip {
namespace {

constexpr const char* kVendor = "Kolvarden Media Technologies";
constexpr const char* kVendorUrl = "https://www.kolvarden.example/";
constexpr const char* kVendorEmail = "support@kolvarden.example";

// The values are matched to the struct's fields by position, so both tables must follow its
// declaration order. The two identifiers at the end differ between the builds.
const ChStripClassData kStereo = {
    "Blending Ch Strip [s]",
    0x63737453, // 'cstS'
    "1.0.0",
    kVendor,
    "Fx|Dynamics",
    "QB Ch Strip [s]",
    1,
    3,
    kVendorUrl,
    kVendorEmail,
    { 0xCC07E3A2, 0xF7C3, 0x4155, { 0xA2, 0x29, 0x5F, 0x39, 0x13, 0xBE, 0x54, 0xCA } },
    { 0xDCEBD816, 0xF33A, 0x414F, { 0x99, 0xE4, 0x59, 0x53, 0x39, 0xE9, 0x96, 0x32 } },
};

const ChStripClassData kMono = {
    "Blending Ch Strip [m]",
    0x6373744D, // 'cstM'
    "1.0.0",
    kVendor,
    "Fx|Dynamics",
    "QB Ch Strip [m]",
    0,
    2,
    kVendorUrl,
    kVendorEmail,
    { 0xAB16450A, 0x7019, 0x46C7, { 0xB1, 0x06, 0xFF, 0xED, 0xFE, 0xB2, 0x9F, 0xB1 } },
    { 0xDCD609B5, 0x5596, 0x429F, { 0x9B, 0x38, 0xED, 0x76, 0x0C, 0x7F, 0x5F, 0xD0 } },
};

} // namespace

// The reference is to a constant with static lifetime, so callers may keep it.
const ChStripClassData& chStripClassData(bool mono)
{
    return mono ? kMono : kStereo;
}

} // namespace qb::chstrip
