#include "testsupport/XvfbServer.h"

#include <csignal>
#include <cstdlib>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <cstddef>
#include <cstring>
#include <vector>

#include "testsupport/Wait.h"

namespace qb::test {

namespace {

const char* const kCandidates[] = { "/usr/bin/Xvfb", "/usr/local/bin/Xvfb" };

std::string findXvfb()
{
    for (const char* path : kCandidates)
        if (::access(path, X_OK) == 0)
            return path;
    return {};
}

bool connects(const sockaddr_un& address, socklen_t length)
{
    const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0)
        return false;
    const bool ok = ::connect(fd, reinterpret_cast<const sockaddr*>(&address), length) == 0;
    ::close(fd);
    return ok;
}

// The server accepts connections once its socket answers a connect: the abstract one first, as
// the X client libraries try it. A server that ends as ours starts on the same display may
// unlink the socket file ours has just made, and then only the abstract socket is ours.
bool socketAnswers(const std::string& number)
{
    const std::string path = "/tmp/.X11-unix/X" + number;
    sockaddr_un address {};
    address.sun_family = AF_UNIX;
    std::memcpy(address.sun_path + 1, path.data(), path.size());
    if (connects(address, socklen_t(offsetof(sockaddr_un, sun_path) + 1 + path.size())))
        return true;
    address = {};
    address.sun_family = AF_UNIX;
    std::strncpy(address.sun_path, path.c_str(), sizeof address.sun_path - 1);
    return connects(address, sizeof address);
}

} // namespace

XvfbServer::XvfbServer(int width, int height, int timeoutMs)
{
    const std::string program = findXvfb();
    if (program.empty()) {
        error_ = "Xvfb is not installed: install the Debian package xvfb (scripts/setup-deps)";
        return;
    }
    const std::string screen = std::to_string(width) + "x" + std::to_string(height) + "x24";
    // -displayfd 1: the server picks a free display and writes its number to our pipe once it
    // listens. No TCP, no reset when the last client goes.
    std::vector<std::string> args
        = { "-displayfd", "1", "-screen", "0", screen, "-nolisten", "tcp", "-noreset", "-ac" };
    if (!process_.start(program, args, {}, error_))
        return;
    std::string number;
    if (!process_.readLine(number, timeoutMs) || number.empty()
        || number.find_first_not_of("0123456789") != std::string::npos) {
        error_ = "Xvfb did not report its display within " + std::to_string(timeoutMs) + " ms";
        process_.stop(SIGTERM, 5000);
        return;
    }
    if (!waitUntil([&] { return socketAnswers(number); }, timeoutMs)) {
        error_ = "Xvfb on :" + number + " does not accept connections";
        process_.stop(SIGTERM, 5000);
        return;
    }
    display_ = ":" + number;
}

XvfbServer::~XvfbServer()
{
    if (process_.running())
        process_.stop(SIGTERM, 5000);
}

} // namespace qb::test
