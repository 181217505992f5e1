/*
 * Makes a new folder for a test and removes it with its content at destruction. The base is the
 * folder the environment names if paths in it stay short enough, else /tmp; the constructor for
 * another user also passes over bases that user cannot reach. On failure the path stays empty and
 * the error text says why.
 */
#include "testsupport/TempDir.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <sys/stat.h>
#include <vector>

namespace qb::test {
namespace {

// Room left in a socket path for the file names tests put into the folder.
constexpr std::size_t kLongestSocketDir = 80;

// $QB318_TEST_TMP (made if missing) when prefix's folders in it keep socket paths short, else "".
std::string testTmp(const std::string& prefix)
{
    const char* tmp = std::getenv("QB318_TEST_TMP");
    // With a prefix of 5 characters the base may have up to 67: 67 + 5 + 8 is 80, which still
    // passes.
    if (!tmp || !*tmp || std::string(tmp).size() + prefix.size() + 8 > kLongestSocketDir)
        return {};
    std::error_code ec;
    std::filesystem::create_directories(tmp, ec);
    return tmp;
}

// A new folder base/prefixXXXXXX, or "" with error.
std::string makeUnder(const std::string& base, const std::string& prefix, std::string& error)
{
    std::string pattern = base + "/" + prefix + "XXXXXX";
    // mkdtemp writes the chosen name over the six X's, so it needs a writable, terminated copy.
    std::vector<char> buffer(pattern.begin(), pattern.end());
    buffer.push_back('\0');
    if (!::mkdtemp(buffer.data())) {
        error = "cannot make a folder in " + base + ": " + std::strerror(errno);
        return {};
    }
    return buffer.data();
}

} // namespace

TempDir::TempDir(const std::string& prefix)
{
    std::string base = testTmp(prefix);
    if (base.empty())
        base = "/tmp";
    path_ = makeUnder(base, prefix, error_);
}

TempDir::TempDir(const std::string& prefix, const OtherUser& user)
{
    std::string shut;
    for (const std::string& base : { testTmp(prefix), std::string("/tmp") }) {
        if (base.empty())
            continue;
        if (const std::string why = whyUnreachable(base, user); !why.empty()) {
            shut += (shut.empty() ? "" : "; ") + why;
            continue;
        }
        path_ = makeUnder(base, prefix, error_);
        // mkdtemp gives the folder mode 0700, which shuts other users out; 0755 lets them enter
        // and list it, but not write.
        if (!path_.empty() && ::chmod(path_.c_str(), 0755) != 0) {
            error_ = "cannot open " + path_ + " to others: " + std::strerror(errno);
            std::filesystem::remove(path_);
            path_.clear();
        }
        // The first reachable base decides: when making the folder there fails, the next base is
        // not tried.
        return;
    }
    error_ = "no folder for a program run as uid " + std::to_string(user.uid) + ": " + shut;
}

TempDir::~TempDir()
{
    if (path_.empty())
        return;
    std::error_code ec;
    std::filesystem::remove_all(path_, ec);
}

} // namespace qb::test
