// The device simulator as a separate process, for tests of everything that talks to the device:
// started on a socket path of the test's own, driven through its control socket, and stopped
// (SIGTERM, then SIGKILL) and waited for at destruction, so no test leaves a process behind.
// The program is $QB318_DEVSIM; a test target gets it with
//   ENV "QB318_DEVSIM=$<TARGET_FILE:qb318-devsim>".
// Tests that want the device in their own process use devsim::DeviceSimulator (qb::devsim).
#pragma once

#include "testsupport/ChildProcess.h"

#include <optional>
#include <string>
#include <vector>

namespace qb::test {

// One connection to a simulator's control socket. Not thread-safe.
class DevsimControl {
public:
    DevsimControl() = default;
    ~DevsimControl();
    DevsimControl(const DevsimControl&) = delete;
    DevsimControl& operator=(const DevsimControl&) = delete;

    // Connects, retrying until timeoutMs while the simulator comes up.
    bool connect(const std::string& controlPath, int timeoutMs, std::string& error);
    // Sends one command; the reply's lines before the closing "ok", or nothing (with `error`
    // holding the simulator's "error ..." text, or why the reply did not come).
    std::optional<std::vector<std::string>> command(
        const std::string& line, std::string& error, int timeoutMs = 5000);

private:
    int fd_ = -1;
    std::string pending_;
};

class DevsimProcess {
public:
    // `extraArgs` go to the program after --socket.
    explicit DevsimProcess(std::string socketPath, std::vector<std::string> extraArgs = {});
    ~DevsimProcess();
    DevsimProcess(const DevsimProcess&) = delete;
    DevsimProcess& operator=(const DevsimProcess&) = delete;

    // Starts the program and waits until its control socket answers.
    bool start(std::string& error, int timeoutMs = 10000);
    // SIGTERM, then a wait: true when it exited with 0 and removed both socket files.
    bool stop(std::string& error);
    // SIGKILL, as a crash would: the sockets stay behind for the next simulator to take over.
    void kill();
    bool running() const { return child_.running(); }

    std::optional<std::vector<std::string>> control(const std::string& line, std::string& error);
    // What the device holds of a parameter (its name or address) at a unit (channel or DSP
    // unit) and element index, as "get" answers it; nothing when the simulator refuses or does
    // not answer, with `error` saying why when given.
    std::optional<int> value(
        const std::string& parameter, int unit, int index = 0, std::string* error = nullptr);
    std::optional<int> value(int address, int unit, int index = 0)
    {
        return value(std::to_string(address), unit, index);
    }
    const std::string& socketPath() const { return socketPath_; }
    std::string controlPath() const { return socketPath_ + ".ctl"; }

private:
    std::string socketPath_;
    std::vector<std::string> extraArgs_;
    ChildProcess child_;
    DevsimControl control_;
};

} // namespace qb::test
