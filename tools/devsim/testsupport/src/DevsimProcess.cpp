/*
 * Runs the simulator as a child process and talks to it over a Unix stream socket in
 * newline-terminated text. start() needs QB318_DEVSIM in the environment, waits for the child's
 * ready line and then connects, so control() and value() need a start() that succeeded. Both go
 * through DevsimControl::command(), which collects reply lines until ok, a line beginning with
 * error, or a failure.
 */
#include "devsim/testsupport/DevsimProcess.h"

#include "usbdriver/WireSocket.h"

#include <cerrno>
#include <charconv>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <poll.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

namespace qb::test {

DevsimControl::~DevsimControl()
{
    if (fd_ >= 0)
        ::close(fd_);
}

bool DevsimControl::connect(const std::string& controlPath, int timeoutMs, std::string& error)
{
    sockaddr_un addr {};
    if (controlPath.size() > wire::maxSocketPathLength()) {
        error = "control path too long";
        return false;
    }
    addr.sun_family = AF_UNIX;
    std::memcpy(addr.sun_path, controlPath.data(), controlPath.size());
    const std::int64_t deadline = wire::monotonicMs() + timeoutMs;
    for (;;) {
        // Each attempt takes a new socket, since a socket's state is unspecified after a failed
        // connect.
        const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
        if (fd >= 0 && ::connect(fd, reinterpret_cast<const sockaddr*>(&addr), sizeof addr) == 0) {
            fd_ = fd;
            return true;
        }
        // The text is built before close(), which may change errno.
        error = "cannot connect to " + controlPath + ": " + std::strerror(errno);
        if (fd >= 0)
            ::close(fd);
        if (wire::monotonicMs() >= deadline)
            return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
}

std::optional<std::vector<std::string>> DevsimControl::command(
    const std::string& line, std::string& error, int timeoutMs)
{
    if (fd_ < 0) {
        error = "not connected";
        return std::nullopt;
    }
    const std::string text = line + "\n";
    // MSG_NOSIGNAL makes a vanished simulator a failed send instead of a SIGPIPE that would end
    // the test process.
    if (::send(fd_, text.data(), text.size(), MSG_NOSIGNAL) != static_cast<ssize_t>(text.size())) {
        error = "control connection lost";
        return std::nullopt;
    }
    std::vector<std::string> lines;
    const std::int64_t deadline = wire::monotonicMs() + timeoutMs;
    for (;;) {
        for (std::size_t nl; (nl = pending_.find('\n')) != std::string::npos;) {
            std::string reply = pending_.substr(0, nl);
            pending_.erase(0, nl + 1);
            if (reply == "ok")
                return lines;
            if (reply.rfind("error", 0) == 0) {
                error = reply;
                return std::nullopt;
            }
            lines.push_back(std::move(reply));
        }
        // The deadline covers the whole reply, so data arriving in small pieces does not extend
        // it.
        const std::int64_t left = deadline - wire::monotonicMs();
        pollfd p { fd_, POLLIN, 0 };
        if (left <= 0 || ::poll(&p, 1, static_cast<int>(left)) <= 0) {
            error = "no reply to \"" + line + "\"";
            return std::nullopt;
        }
        char buffer[4096];
        const ssize_t n = ::recv(fd_, buffer, sizeof buffer, 0);
        if (n <= 0) {
            error = "control connection closed";
            return std::nullopt;
        }
        pending_.append(buffer, static_cast<std::size_t>(n));
    }
}

DevsimProcess::DevsimProcess(std::string socketPath, std::vector<std::string> extraArgs)
    : socketPath_(std::move(socketPath))
    , extraArgs_(std::move(extraArgs))
{
}

DevsimProcess::~DevsimProcess()
{
    child_.stop(SIGTERM, 5000);
}

bool DevsimProcess::start(std::string& error, int timeoutMs)
{
    const char* program = std::getenv("QB318_DEVSIM");
    if (!program || !*program) {
        error = "QB318_DEVSIM is not set";
        return false;
    }
    std::vector<std::string> args { "--socket", socketPath_ };
    args.insert(args.end(), extraArgs_.begin(), extraArgs_.end());
    if (!child_.start(program, args, {}, error))
        return false;
    std::string line;
    if (!child_.waitForLine("ready", line, timeoutMs)) {
        error = "the simulator did not come up";
        child_.stop(SIGKILL, 5000);
        return false;
    }
    // Connecting gets its own timeoutMs after the wait for ready, so the two together can take
    // about twice that long. When it fails, the child keeps running until stop(), kill() or the
    // destructor.
    return control_.connect(controlPath(), timeoutMs, error);
}

bool DevsimProcess::stop(std::string& error)
{
    const int status = child_.stop(SIGTERM, 10000);
    // -1 is tested apart from the wait status, and WEXITSTATUS has a meaning only after WIFEXITED;
    // an end by signal therefore counts as failure.
    if (status == -1 || !WIFEXITED(status) || WEXITSTATUS(status) != 0) {
        error = "the simulator did not exit cleanly";
        return false;
    }
    if (::access(socketPath_.c_str(), F_OK) == 0 || ::access(controlPath().c_str(), F_OK) == 0) {
        error = "the simulator left a socket file behind";
        return false;
    }
    return true;
}

void DevsimProcess::kill()
{
    child_.stop(SIGKILL, 10000);
}

std::optional<std::vector<std::string>> DevsimProcess::control(const std::string& line, std::string& error)
{
    return control_.command(line, error);
}

std::optional<int> DevsimProcess::value(const std::string& parameter, int unit, int index, std::string* error)
{
    std::string why;
    // Index 0 is left out of the command: unit 3 sends get, the name and 3, while index 2 adds a
    // final 2.
    const auto reply = control_.command(
        "get " + parameter + " " + std::to_string(unit) + (index ? " " + std::to_string(index) : ""), why);
    int held = 0;
    if (reply && reply->size() == 1) {
        const std::string& line = reply->front();
        const auto [end, ec] = std::from_chars(line.data(), line.data() + line.size(), held);
        // The whole line must be a number: 12x parses as 12 but stops before the x and is refused.
        if (ec == std::errc() && end == line.data() + line.size())
            return held;
        why = "not a value: \"" + line + "\"";
    } else if (reply) {
        why = "not one value for \"get " + parameter + "\"";
    }
    if (error)
        *error = why;
    return std::nullopt;
}

} // namespace qb::test
