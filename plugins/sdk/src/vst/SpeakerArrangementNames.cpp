/*
 * Turns speaker arrangement bit masks into display names or space-separated speaker lists, and
 * lets callers enumerate the known masks. One constant table drives it: a lookup scans for an
 * exact mask, then returns the row's own name or the text at the same index in a parallel set of
 * lists. Those lists are derived from the mask bits on the first request for them. The returned
 * pointers refer to static storage, so the caller has nothing to free.
 */
#include "sdk/vst/SpeakerArrangementNames.h"

#include <string>
#include <vector>

namespace Kolvarden::Vst {

namespace {

struct Row {
    SpeakerArrangement mask;
    const char8* name;
};

constexpr Row kRows[] = {
    { 3, "Stereo" },
    { 7, "LRC" },
    { 12, "Stereo (C LFE)" },
    { 15, "LRC+LFE" },
    { 48, "Stereo (Ls Rs)" },
    { 51, "Quadro" },
    { 55, "5.0" },
    { 59, "Quadro+LFE" },
    { 63, "5.1" },
    { 192, "Stereo (Lc Rc)" },
    { 247, "7.0 Cine" },
    { 255, "7.1 Cine" },
    { 259, "LRS" },
    { 263, "LRCS" },
    { 267, "LRS+LFE" },
    { 271, "LRCS+LFE" },
    { 311, "6.0 Cine" },
    { 319, "6.1 Cine" },
    { 503, "8.0 Cine" },
    { 511, "8.1 Cine" },
    { 1536, "Stereo (Sl Sr)" },
    { 1587, "6.0 Music" },
    { 1591, "7.0 Music" },
    { 1595, "6.1 Music" },
    { 1599, "7.1 Music" },
    { 1847, "8.0 Music" },
    { 1855, "8.1 Music" },
    { 2367, "7.1 Cine Top Center" },
    { 8511, "7.1 Cine Center High" },
    { 20543, "7.1 Cine Front High" },
    { 184371, "8.0 Cube" },
    { 184375, "9.0" },
    { 184383, "9.1" },
    { 186423, "10.0" },
    { 186431, "10.1" },
    { 194615, "11.0" },
    { 194623, "11.1" },
    { 260407, "13.0" },
    { 260415, "13.1" },
    { 454719, "10.2" },
    { 454911, "12.2" },
    { 524288, "Mono" },
    { 15728640, "BFormat" },
    { 50331711, "7.1 Cine Side High" },
    { 201326655, "7.1 Cine Full Rear" },
    { 1929904127, "22.2" },
    { 6442451007, "7.1 Proximity" },
};
constexpr int32 kRowCount = int32(sizeof kRows / sizeof kRows[0]);
static_assert(kRowCount == 47);

// The values are bit positions in a mask and therefore indexes into kSpeakerNames, so the order of
// that table is fixed. Bit 32 is in use, as in 6442451007, so a mask doesn't fit in 32 bits.
enum Speaker : int32 { kSpeakerLs = 4, kSpeakerS = 8, kSpeakerCount = 33 };
constexpr const char8* kSpeakerNames[] = { "L", "R", "C", "LFE", "Ls", "Rs", "Lc", "Rc", "S", "Sl", "Sr",
    "Tm", "Tfl", "Tfc", "Tfr", "Trl", "Trc", "Trr", "LFE2", "M", "W", "X", "Y", "Z", "Tsl", "Tsr", "Lcs",
    "Rcs", "Bfl", "Bfc", "Bfr", "Pl", "Pr" };
static_assert(sizeof kSpeakerNames / sizeof kSpeakerNames[0] == kSpeakerCount);

// Walks from the lowest bit up. Mask 311 has bits 0, 1, 2, 4, 5 and 8 and gives "L R C Ls Rs Cs";
// 259 lacks bit 4 and gives "L R S".
std::string speakerList(SpeakerArrangement mask)
{
    std::string out;
    for (int32 bit = 0; bit < kSpeakerCount; ++bit) {
        if (!(mask >> bit & 1))
            continue;
        if (!out.empty())
            out += ' ';
        // With surrounds present, the single rear speaker is the centre surround.
        out += bit == kSpeakerS && (mask >> kSpeakerLs & 1) ? "Cs" : kSpeakerNames[bit];
    }
    return out;
}

// Built once; thread-safe through the static initialisation.
const std::string* speakerLists()
{
    // Entry i belongs to kRows[i]. The vector doesn't change after this, which keeps the c_str()
    // pointers handed out valid.
    static const std::vector<std::string> lists = [] {
        std::vector<std::string> all;
        for (int32 i = 0; i < kRowCount; ++i)
            all.push_back(speakerList(kRows[i].mask));
        return all;
    }();
    return lists.data();
}

} // namespace

// A mask without a row gives an empty string, not null, even where its bits have names: 2 is just
// "R" and isn't listed.
const char8* getSpeakerArrangementName(SpeakerArrangement arrangement, bool withSpeakerNames)
{
    for (int32 i = 0; i < kRowCount; ++i)
        if (kRows[i].mask == arrangement)
            return withSpeakerNames ? speakerLists()[i].c_str() : kRows[i].name;
    return "";
}

int32 speakerArrangementCount()
{
    return kRowCount;
}

// An index out of range gives 0, which no row uses as its mask.
SpeakerArrangement speakerArrangementAt(int32 index)
{
    return index >= 0 && index < kRowCount ? kRows[index].mask : 0;
}

} // namespace Kolvarden::Vst
