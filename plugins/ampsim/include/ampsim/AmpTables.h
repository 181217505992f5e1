#pragma once
// The amp models' constant tables, compiled in from plugins/data (placeholder data of
// qb318-tablegen where the rows are not all known). [any-thread]: all read-only.

#include <cstdint>

#include "ampsim/AmpCabinet.h"
#include "ampsim/WaveshaperTable.h"

namespace qb::ampsim {

// The valve curves: T1..T3 of LEAD (DRIVE's D1 is T1), C1 and C3 of CRUNCH, D2 of DRIVE.
enum class AmpCurve { kT1, kT2, kT3, kC1, kC3, kD2, kCount };

// A 257-entry valve curve, centre 128.
WaveshaperTable ampCurve(AmpCurve curve);

// The CLEAN distortion's gain curve: 1025 entries, centre 512, falling from 32767.
WaveshaperTable cleanGainCurve();

// The DRIVE treble/presence tables: plane 0..4 (log10 of corner 1, shelf 1 dB, log10 of
// corner 2, shelf 2 dB, output dB) at TREBLE row 0..10 and PRESENCE column 0..4. Indexes
// outside are held to the table.
enum class TreblePresenceTable { kA, kB };
double treblePresence(TreblePresenceTable table, int32_t plane, int32_t row, int32_t column);

// The 21 cabinet records, shared by every model.
const CabinetRecord* cabinetRecords();

// Set 0..69 of the decimator's bank: 32 taps. Null for a set outside the bank.
const double* firCoefficientSet(int32_t set);

} // namespace qb::ampsim
