// qb318-morphpack SOURCE FOLDER: the morph data that ships with the channel strip, from its
// text source (morphdata/morphdata.txt) to one ".pzqx" file per data set in FOLDER. Every value
// is checked against its parameter's range, so a slip in the source fails the build instead of
// reaching a device.
#include <array>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <string_view>
#include <vector>

#include "chstrip/ChStripParameters.h"
#include "chstrip/MorphBlock.h"
#include "osal/FileSizeLimit.h"
#include "osal/OutputFile.h"
#include "version/Version.h"

namespace {

using namespace qb::chstrip;
namespace fs = std::filesystem;

// Works in two passes: main first reads the whole source into a vector of DataSet, where a "set"
// line opens an entry and the lines after it fill its rows, and only then packs and writes the
// entries in source order. A malformed line therefore ends the run before any file is written,
// while a set with too few slots is found at its own turn, after the sets ahead of it. Failures
// exit with 1, a wrong argument count with 2.
constexpr const char* kUsage = "usage: qb318-morphpack SOURCE FOLDER\n"
                               "  writes each data set of SOURCE as FOLDER/NAME.pzqx (a morph block)\n";

struct DataSet {
    std::string name;
    std::array<uint8_t, 4> id {};
    MorphTable table {};
    // Rows filled so far and also the index of the next row, from 0 to kMorphSlots.
    int slots = 0;
};

int fail(const std::string& where, const std::string& why)
{
    std::fprintf(stderr, "qb318-morphpack: %s: %s\n", where.c_str(), why.c_str());
    return 1;
}

// Slot values are the plain values of parameters 1..17.
bool inRange(int column, long value)
{
    // Column 0 is the parameter kAttack and the other columns follow in descriptor order, so
    // reordering the descriptors changes what the source columns mean.
    const ParameterDescriptor& p = parameterDescriptors()[kAttack + column];
    return value >= long(p.min) && value <= long(p.max);
}

// The name must stay inside the folder: one optional collection level, no "." or "..".
bool safeName(const std::string& name)
{
    const fs::path p(name);
    // Counts path parts: "A/B" has two and passes, "A/B/C" has three and is refused.
    if (name.empty() || p.is_absolute() || std::distance(p.begin(), p.end()) > 2)
        return false;
    for (const fs::path& part : p)
        if (part.empty() || part == "." || part == "..")
            return false;
    return true;
}

} // namespace

int main(int argc, char** argv)
{
    if (qb::version::answered(argc, argv))
        return 0;
    qb::osal::failWritesPastSizeLimit();
    if (argc == 2 && std::strcmp(argv[1], "--help") == 0) {
        std::fputs(kUsage, stdout);
        return 0;
    }
    if (argc != 3) {
        std::fputs(kUsage, stderr);
        return 2;
    }
    std::ifstream in(argv[1]);
    if (!in)
        return fail(argv[1], "cannot be read");
    std::vector<DataSet> sets;
    std::string line;
    for (int number = 1; std::getline(in, line); ++number) {
        const std::string where = std::string(argv[1]) + ":" + std::to_string(number);
        if (line.empty() || line[0] == '#')
            continue;
        if (line.rfind("set ", 0) == 0) {
            DataSet set;
            // The layout is fixed: "set " fills 0 to 3, the identifier 4 to 7, a blank 8, and the
            // name starts at 9, so the shortest valid line has 10 characters.
            if (line.size() < 10 || line[8] != ' ')
                return fail(where, "\"set ID NAME\" with a four-character identifier expected");
            std::memcpy(set.id.data(), line.data() + 4, 4);
            set.name = line.substr(9);
            if (!safeName(set.name))
                return fail(where, "the name \"" + set.name + "\" leaves the folder");
            sets.push_back(set);
            continue;
        }
        // Keeps the row index below in bounds, and catches values that come before the first "set"
        // line.
        if (sets.empty() || sets.back().slots == kMorphSlots)
            return fail(where, "a slot line outside a data set's nine");
        std::istringstream values(line);
        MorphRow& row = sets.back().table[std::size_t(sets.back().slots++)];
        for (int column = 0; column < kMorphColumns; ++column) {
            long v = 0;
            if (!(values >> v) || !inRange(column, v))
                return fail(where, "value " + std::to_string(column + 1) + " missing or out of its range");
            row[std::size_t(column)] = int16_t(v);
        }
        std::string extra;
        // Also catches a tail on the last value: "12x" reads as 12 and leaves "x" here.
        if (values >> extra)
            return fail(where, "more than " + std::to_string(kMorphColumns) + " values");
    }
    for (const DataSet& set : sets) {
        // Only too few can occur here, since the reading loop refuses a tenth slot line.
        if (set.slots != kMorphSlots)
            return fail(set.name, "nine slots expected");
        // The ending is appended rather than replaced, so a name with a dot, such as "Warm 2.1",
        // keeps its ".1".
        const fs::path file = fs::path(argv[2]) / (set.name + ".pzqx");
        std::error_code ec;
        // Uses the parent of the full path, so a collection level in the name gets its folder too.
        fs::create_directories(file.parent_path(), ec);
        const MorphBlock block = packMorphBlock(set.table, set.id);
        const std::string error = qb::osal::writeOutputFile(
            file.string(), std::string_view(reinterpret_cast<const char*>(block.data()), block.size()));
        if (!error.empty()) {
            std::fprintf(stderr, "qb318-morphpack: %s\n", error.c_str());
            return 1;
        }
    }
    std::printf("qb318-morphpack: %zu data sets in %s\n", sets.size(), argv[2]);
    return 0;
}
