#include "testsupport/TempDir.h"

#include <cstdlib>
#include <filesystem>
#include <vector>

namespace qb::test {
namespace {

// Room left in a socket path for the file names tests put into the folder.
constexpr std::size_t kLongestSocketDir = 80;

} // namespace

TempDir::TempDir(const std::string& prefix)
{
    std::string base = "/tmp";
    if (const char* tmp = std::getenv("QB318_TEST_TMP");
        tmp && *tmp && std::string(tmp).size() + prefix.size() + 8 <= kLongestSocketDir) {
        base = tmp;
        std::error_code ec;
        std::filesystem::create_directories(base, ec);
    }
    std::string pattern = base + "/" + prefix + "XXXXXX";
    std::vector<char> buffer(pattern.begin(), pattern.end());
    buffer.push_back('\0');
    if (::mkdtemp(buffer.data()))
        path_ = buffer.data();
}

TempDir::~TempDir()
{
    if (path_.empty())
        return;
    std::error_code ec;
    std::filesystem::remove_all(path_, ec);
}

} // namespace qb::test
