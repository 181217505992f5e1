#include "testsupport/IsolatedEnvironment.h"

#include <cstdlib>
#include <filesystem>
#include <string>
#include <unistd.h>
#include <vector>

namespace qb::test {
namespace {

constexpr const char* kRootVariable = "QB318_TEST_ENV_ROOT";

// Removes the folder when the process that made it ends (children that inherited it leave it).
struct Owner {
    std::string root;
    pid_t pid = 0;
    ~Owner()
    {
        if (!root.empty() && ::getpid() == pid) {
            std::error_code ignored;
            std::filesystem::remove_all(root, ignored);
        }
    }
};

Owner& owner()
{
    static Owner o;
    return o;
}

// Socket paths must stay under 108 bytes: a long build folder falls back to /tmp.
std::string baseFolder()
{
    const char* tmp = std::getenv("QB318_TEST_TMP");
    if (tmp && *tmp && std::string(tmp).size() < 48) {
        std::error_code ec;
        std::filesystem::create_directories(tmp, ec);
        if (!ec)
            return tmp;
    }
    return "/tmp";
}

} // namespace

void isolateEnvironment()
{
    // No session bus either: the user's own is not the test's, and with none to be found, Qt on
    // an X display has the bus library fork inside the threaded process to launch one (a child
    // that a sanitizer build may never get back from). libdbus knows no transport "disabled", so
    // the connection fails at once.
    ::setenv("DBUS_SESSION_BUS_ADDRESS", "disabled:", 1);
    ::unsetenv("AT_SPI_BUS_ADDRESS");
    if (const char* inherited = std::getenv(kRootVariable); inherited && *inherited)
        return;
    std::string pattern = baseFolder() + "/qbenv-XXXXXX";
    std::vector<char> buffer(pattern.begin(), pattern.end());
    buffer.push_back('\0');
    if (!::mkdtemp(buffer.data()))
        std::abort(); // a test must never fall back to the user's own folders
    const std::string root = buffer.data();
    owner().root = root;
    owner().pid = ::getpid();
    const struct {
        const char* name;
        const char* sub;
    } folders[] = { { "HOME", "home" }, { "XDG_CONFIG_HOME", "home/.config" },
        { "XDG_DATA_HOME", "home/.local/share" }, { "XDG_CACHE_HOME", "home/.cache" },
        { "XDG_STATE_HOME", "home/.local/state" }, { "XDG_RUNTIME_DIR", "run" },
        { "QB318_REGISTRY_DIR", "reg" }, { "QB318_KOBJ_DIR", "run/kobj" },
        { "QB318_COMMON_DATA", "common-data" }, { "QB318_COMMON_DOCUMENTS", "common-documents" } };
    for (const auto& f : folders) {
        const std::string path = root + "/" + f.sub;
        std::error_code ec;
        std::filesystem::create_directories(path, ec);
        std::filesystem::permissions(path, std::filesystem::perms::owner_all, ec);
        ::setenv(f.name, path.c_str(), 1);
    }
    ::setenv("QB318_DEVICE_SOCKET", (root + "/run/device.sock").c_str(), 1);
    ::setenv(kRootVariable, root.c_str(), 1);
}

std::string isolatedRoot()
{
    const char* root = std::getenv(kRootVariable);
    return root ? root : "";
}

} // namespace qb::test
