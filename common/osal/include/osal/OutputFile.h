#pragma once
// What the suite's programs make (pictures, sounds, packed data, generated sources) reaches its
// name as a file the user saves does (FileReplacement): a new file beside it, renamed over the
// old one only once it is whole. A write that fails, a full disk or one past the file-size limit
// (with failWritesPastSizeLimit), leaves the old file as it was and nothing beside it, and is
// told in the same words by every program. No Qt. [any-thread]

#include <string>
#include <string_view>

namespace qb::osal {

class FileReplacement;

// Replaces the file at path with data, or makes it. Empty once the file is there whole;
// otherwise the reason for a person, outputFailure's words.
std::string writeOutputFile(const std::string& path, std::string_view data);

// Why a replacement of path that the caller wrote through FileReplacement itself failed:
// "could not write PATH: REASON." (the system's error text, or that PATH is not a regular file),
// naming the new file too when it could not be removed. Empty when nothing failed.
std::string outputFailure(const std::string& path, const FileReplacement& file);

} // namespace qb::osal
