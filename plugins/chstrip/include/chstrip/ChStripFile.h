#pragma once
// The channel strip's own state data, the "CHST" document that follows the parameter values
// in a plug-in state chunk:
//
//   "CHST" (712)
//     "FINF" (4)    version, 32-bit, value 2
//     "PZQX" (596)  program name (256 bytes, zero-padded), then the morph table: 10 rows of
//                   17 signed 16-bit values, row by row
//     "PRM " (88)   the normalized values of parameters 0..21, 32-bit IEEE floats
//
// A chunk is its id (four ASCII characters in reading order), its data length (32-bit,
// little-endian, signed) and the data; every number inside is little-endian. The reader also
// takes a second form whose ids and lengths are 8 bytes wide (an id is then four zero bytes
// and the four characters; the version value is 8 bytes). Host state is outside input: the
// reader checks every length against the document and the stream and never reads past
// either. Pure functions over the caller's stream; any thread, one stream per call.

#include <array>
#include <cstdint>

#include "chstrip/ChStripMorphTable.h"
#include "chstrip/ChStripParameters.h"

class OStream;

namespace qb::chstrip {

// Bytes of the document the writer produces.
inline constexpr int32_t kChStripDataSize = 720;
inline constexpr int32_t kChStripFileVersion = 2;

using ChStripValues = std::array<float, kParamCount>;

// 1 big-endian host, 0 little-endian, -1 neither.
int32_t probeByteOrder();

// The reader's error record: a flag byte (1 after an error) and the message behind it.
struct ChStripFileError {
    uint8_t failed = 0;
    char message[1024] = {};
};

// Copies message behind the flag: a message of 1024 characters or more becomes its first
// 1020 characters and "...". The flag is not touched.
void copyMessageTruncated(ChStripFileError& record, const char* message);

// Writes the document at the stream's position. byteOrder is the host's (probeByteOrder);
// the layout is fixed, so every host writes the same bytes.
void writeChStripFile(int32_t byteOrder, OStream& stream, const ChStripValues& values, const MorphName& name,
    const MorphTable& morph);

// Reads a document that starts at the stream's position into the outputs. True when it was
// read whole. On damage: false, error.failed = 1 and the reader's message in error.message
// ("read csv-file error.\n", the cause, "file-pos : 0x%08lx" with the stream position where
// it was found); what was read before the damage stays in the outputs, so callers read into
// scratch copies. A "PRM " chunk of fewer values leaves the others as the caller set them;
// values beyond the 22nd are skipped. The name always ends with a zero at byte 255 at the
// latest.
bool readChStripFile(int32_t byteOrder, OStream& stream, ChStripFileError& error, ChStripValues& values,
    MorphName& name, MorphTable& morph);

} // namespace qb::chstrip
