#pragma once
// Runs the test peer in its own process and talks to it line by line.

#include <csignal>
#include <optional>
#include <string>

#include "testsupport/ChildProcess.h"

class PeerProcess {
public:
    // Starts the peer; it inherits the environment (and so the object folder).
    PeerProcess();
    // Closes its input, which ends it, and reaps it; kills it when it does not end.
    ~PeerProcess();
    PeerProcess(const PeerProcess&) = delete;
    PeerProcess& operator=(const PeerProcess&) = delete;

    bool running() const { return child_.running(); }
    void send(const std::string& line) { child_.writeLine(line); }
    // The next reply line; nothing when none arrives within timeoutMs.
    std::optional<std::string> reply(int timeoutMs);
    // send + reply; "timeout" when no answer came.
    std::string call(const std::string& line, int timeoutMs = 5000);
    // SIGKILL and reap.
    void kill() { child_.stop(SIGKILL, 5000); }

private:
    qb::test::ChildProcess child_;
};
