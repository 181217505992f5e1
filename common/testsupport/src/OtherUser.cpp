#include "testsupport/OtherUser.h"

#include "testsupport/RunProgram.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <sstream>
#include <sys/stat.h>

namespace qb::test {
namespace {

// Whether user may search (a folder) or read (a file) what st describes. No ACLs: the mode bits
// of owner, group or others, the first that is the user's; root passes anything.
bool passes(const struct stat& st, const OtherUser& user)
{
    if (user.uid == 0)
        return true;
    const bool folder = S_ISDIR(st.st_mode);
    if (st.st_uid == user.uid)
        return (st.st_mode & (folder ? S_IXUSR : S_IRUSR)) != 0;
    if (st.st_gid == user.gid)
        return (st.st_mode & (folder ? S_IXGRP : S_IRGRP)) != 0;
    return (st.st_mode & (folder ? S_IXOTH : S_IROTH)) != 0;
}

// The shared libraries the loader finds for program, by their paths.
std::vector<std::string> librariesOf(const std::string& program)
{
    int status = -1;
    std::istringstream lines(runProgram({ "ldd", program }, status));
    std::vector<std::string> found;
    for (std::string line; std::getline(lines, line);) {
        // "\tname => /path (0x...)" or "\t/path (0x...)"
        const std::size_t arrow = line.find("=> ");
        const std::size_t start = line.find('/', arrow == std::string::npos ? 0 : arrow);
        const std::size_t end = line.find(" (", start);
        if (start != std::string::npos && end != std::string::npos)
            found.push_back(line.substr(start, end - start));
    }
    return found;
}

} // namespace

std::string whyUnreachable(const std::string& path, const OtherUser& user)
{
    const std::filesystem::path full = std::filesystem::absolute(path).lexically_normal();
    std::filesystem::path step;
    for (const std::filesystem::path& part : full) {
        step /= part;
        struct stat st { };
        if (::stat(step.c_str(), &st) != 0)
            return step.string() + ": " + std::strerror(errno);
        if (!passes(st, user)) {
            char mode[8];
            std::snprintf(mode, sizeof mode, "%04o", static_cast<unsigned>(st.st_mode & 07777));
            return step.string() + " (mode " + mode + ", owner " + std::to_string(st.st_uid) + ":"
                + std::to_string(st.st_gid) + ") lets uid " + std::to_string(user.uid) + " not "
                + (S_ISDIR(st.st_mode) ? "through" : "read it");
        }
    }
    return {};
}

std::string programForUser(const std::string& program, const OtherUser& user, const std::string& folder,
    std::vector<std::string>& env, std::string& error)
{
    std::vector<std::string> copies;
    for (const std::string& library : librariesOf(program))
        if (!whyUnreachable(library, user).empty())
            copies.push_back(library);
    if (copies.empty() && whyUnreachable(program, user).empty())
        return program;
    copies.push_back(program);
    namespace fs = std::filesystem;
    for (const std::string& file : copies) {
        std::error_code ec;
        const fs::path copy = fs::path(folder) / fs::path(file).filename();
        // A program already placed in that folder needs only its libraries beside it.
        std::error_code same;
        if (fs::equivalent(file, copy, same))
            continue;
        if (!fs::copy_file(file, copy, fs::copy_options::overwrite_existing, ec)) {
            error = "cannot copy " + file + " for uid " + std::to_string(user.uid) + " ("
                + whyUnreachable(file, user) + "): " + ec.message();
            return {};
        }
    }
    env.push_back("LD_LIBRARY_PATH=" + folder);
    return (fs::path(folder) / fs::path(program).filename()).string();
}

} // namespace qb::test
