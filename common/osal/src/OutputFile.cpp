#include "osal/OutputFile.h"

#include <cstring>

#include "osal/FileReplacement.h"

namespace qb::osal {

std::string writeOutputFile(const std::string& path, std::string_view data)
{
    FileReplacement file(path.c_str());
    // After a failed step neither writes: the first failure is the one told, and commit() only
    // removes the new file.
    file.write(data.data(), data.size());
    file.commit();
    return outputFailure(path, file);
}

std::string outputFailure(const std::string& path, const FileReplacement& file)
{
    if (file.failure() == FileReplacement::Failure::kNone)
        return {};
    std::string text = "could not write " + path + ": "
        + (file.notRegular() ? std::string("it is not a regular file")
                             : std::string(std::strerror(file.error())))
        + ".";
    if (!file.leftOver().empty())
        text += " The new contents are left in " + file.leftOver() + ", which could not be removed.";
    return text;
}

} // namespace qb::osal
