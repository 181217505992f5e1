#pragma once
// Runs the test peer in its own process and talks to it line by line.

#include <sys/types.h>

#include <optional>
#include <string>

class PeerProcess {
public:
    // Starts the peer; it inherits the environment (and so the object folder).
    PeerProcess();
    // Closes its input, which ends it, and reaps it; kills it when it does not end.
    ~PeerProcess();
    PeerProcess(const PeerProcess&) = delete;
    PeerProcess& operator=(const PeerProcess&) = delete;

    bool running() const { return pid_ > 0; }
    void send(const std::string& line);
    // The next reply line; nothing when none arrives within timeoutMs.
    std::optional<std::string> reply(int timeoutMs);
    // send + reply; "timeout" when no answer came.
    std::string call(const std::string& line, int timeoutMs = 5000);
    // SIGKILL and reap.
    void kill();

private:
    pid_t pid_ = -1;
    int toPeer_ = -1;
    int fromPeer_ = -1;
    std::string buffer_;
};
