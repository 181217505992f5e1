// A program started by a test as a separate process, with its standard input and output on
// pipes. The destructor ends it (SIGKILL when it does not stop) and waits for it, so no test
// leaves a process behind.
#pragma once

#include <functional>
#include <string>
#include <sys/types.h>
#include <utility>
#include <vector>

namespace qb::test {

class ChildProcess {
public:
    ChildProcess() = default;
    ~ChildProcess();
    ChildProcess(const ChildProcess&) = delete;
    ChildProcess& operator=(const ChildProcess&) = delete;

    // Starts `program` (absolute path) with `args` and the current environment plus `env`
    // ("NAME=value" entries, replacing variables of the same name). false with `error` on failure.
    bool start(const std::string& program, const std::vector<std::string>& args,
        const std::vector<std::string>& env, std::string& error);
    // Before start: the child gets a process group of its own. A test that stops its child
    // (SIGSTOP) needs this: the kernel hangs up on a stopped process whose group is orphaned,
    // as the test runner's group may be.
    void useOwnProcessGroup() { ownGroup_ = true; }
    // Before start: the folder the child starts in (default: the test's own).
    void setWorkingDirectory(std::string dir) { workingDirectory_ = std::move(dir); }
    bool running() const { return pid_ > 0; }
    pid_t pid() const { return pid_; }

    // One line of the child's output without its line feed; false at the end of output or
    // when no full line came within timeoutMs.
    bool readLine(std::string& line, int timeoutMs);
    // Reads lines until one starts with `prefix` (true) or the time runs out.
    bool waitForLine(const std::string& prefix, std::string& line, int timeoutMs);
    bool writeLine(const std::string& line);
    void closeInput();

    // Sends `signal`, waits up to timeoutMs for the exit, then kills. Returns the wait status
    // (-1 when the child had to be killed or was not running).
    int stop(int signal, int timeoutMs);
    // Waits up to timeoutMs for the child to exit by itself; the wait status or -1.
    int waitExit(int timeoutMs);

private:
    pid_t pid_ = -1;
    int in_ = -1; // child's standard input
    int out_ = -1; // child's standard output
    std::string pending_;
    bool ownGroup_ = false;
    std::string workingDirectory_;
};

// Pumps a loop until the test holds (true) or timeoutMs passes (false).
using PumpUntil = std::function<bool(const std::function<bool()>& until, int timeoutMs)>;

// Runs `program` to its end while `pump` keeps the caller's loop going (a program that sends
// input to the caller's window, say); true when it exited with 0 within timeoutMs, else false
// with the reason.
bool runPumping(const std::string& program, const std::vector<std::string>& args,
    const std::vector<std::string>& env, const PumpUntil& pump, int timeoutMs, std::string& error);

} // namespace qb::test
