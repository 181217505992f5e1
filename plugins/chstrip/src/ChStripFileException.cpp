/*
 * Turns error codes into message texts held inside the exception object; codes outside the known
 * range are folded into kUnknown first, so each one has a text.
 */
#include "chstrip/ChStripFileException.h"

#include <cinttypes>
#include <cstdio>
#include <cstring>

namespace qb::chstrip {
namespace {

int32_t known(int32_t code)
{
    return code >= ChStripFileException::kNoError && code < ChStripFileException::kUnknown
        ? code
        : ChStripFileException::kUnknown;
}

} // namespace

ChStripFileException::ChStripFileException(int32_t code)
    : code_(known(code))
{
    std::snprintf(message_, sizeof message_, "%s", messageOf(code_));
}

const char* ChStripFileException::messageOf(int32_t code)
{
    switch (known(code)) {
    case kNoError:
        return "No Error.\n";
    case kNotChStripFile:
        return "It's not ChStrip file.\n";
    case kBadChunkId:
        return "The chunk ID is abnormal.\n";
    case kBadChunkSize:
        return "The chunk size is abnormal.\n";
    case kNoFileInformation:
        return "No file information chunk.\n";
    default:
        return "Error that can't be recognized.\n";
    }
}

ChStripFileBinException::ChStripFileBinException(int32_t code, bool writing, int64_t position)
    : ChStripFileException(code)
    , position_(position)
{
    // Replaces the text the base constructor wrote. The message from messageOf ends in a line
    // break, which puts the position on a line of its own; position 44 prints as 0x0000002C.
    std::snprintf(message_, sizeof message_, "%s csv-file error.\n%sfile-pos : 0x%08" PRIx64,
        writing ? "write" : "read", messageOf(code_), uint64_t(position));
}

} // namespace qb::chstrip
