#pragma once
// The tables qb318-tablegen writes into plugins/data: each effect family's source registers
// builders here at static initialisation; the program's main writes what they build.

#include <string>
#include <vector>

namespace qb::tablegen {

// Element type of the C++ array the build makes of a table (plugins/data/CMakeLists.txt).
enum class ElementType { kDouble, kFloat, kInt16, kInt32, kUint16, kText };

// One data file: plugins/data/<file>.txt, compiled in as qb::data::<arrayName>.
struct Table {
    std::string file; // "<effect>_<table>", lower case, no extension
    std::string arrayName; // "kChStripRelease"
    ElementType type = ElementType::kDouble;
    int columns = 1; // > 1: std::array<T, columns> per row
    std::string description; // what a row is and where its values come from; '\n' between lines
    std::vector<std::vector<std::string>> rows; // formatted cells, columns per row
};

using TableBuilder = Table (*)();

struct Family {
    std::string name; // "chstrip", "reverb", "amp"
    std::vector<TableBuilder> builders;
};

// Every registered family, in registration order (stable within one binary).
std::vector<Family>& families();

// Registers a family's builders; use one static instance per family source.
struct FamilyRegistration {
    FamilyRegistration(const char* name, std::vector<TableBuilder> builders);
};

// The text of a data file (first line: the placeholder mark). An error text when the table
// is malformed (empty name, a row with the wrong number of cells, a cell with a line break).
struct Rendered {
    std::string text;
    std::string error;
};
Rendered renderTable(const Table& table);

// value rounded half away from zero to decimals places, written in its shortest exact form
// in the C locale ("16", "21.2", "0.0007079458"). decimals 0..15.
std::string formatRounded(double value, int decimals);
// value rounded to decimals places and written with exactly that many ("0.500").
std::string formatFixed(double value, int decimals);

} // namespace qb::tablegen
