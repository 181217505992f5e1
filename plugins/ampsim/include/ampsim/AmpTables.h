#pragma once
// The amp models' constant tables, compiled in from plugins/data (placeholder data of
// qb318-tablegen where the rows are not all known). [any-thread]: all read-only.

#include <cstdint>

#include "ampsim/AmpCabinet.h"
#include "ampsim/WaveshaperTable.h"

namespace qb::ampsim {

enum class AmpCurve { kT1, kT2, kT3, kCount };

// A 257-entry valve curve, centre 128.
WaveshaperTable ampCurve(AmpCurve curve);

// The 21 cabinet records, shared by every model.
const CabinetRecord* cabinetRecords();

// Set 0..69 of the decimator's bank: 32 taps. Null for a set outside the bank.
const double* firCoefficientSet(int32_t set);

} // namespace qb::ampsim
