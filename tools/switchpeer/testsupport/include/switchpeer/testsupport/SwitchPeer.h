// The host side of the device hand-over as a separate process (qb318-switchpeer), for tests of
// the application's switcher and of the host extension. The program is $QB318_SWITCHPEER; a
// test target gets it with
//   ENV "QB318_SWITCHPEER=$<TARGET_FILE:qb318-switchpeer>" DEPENDS qb318-switchpeer
// The peer inherits the test's environment, so it shares the test's kernel-object folder.
// Not thread-safe: one test thread drives it.
#pragma once

#include "testsupport/ChildProcess.h"

#include <cstdint>
#include <optional>
#include <string>

namespace qb::test {

class SwitchPeer {
public:
    struct Acquired {
        bool owned; // the peer holds the device now
        std::uint32_t code; // raw wait result: 0, 0x80 (dead owner), 0x102 (time-out)
        int elapsedMs; // from setting the request to the end of the wait
    };

    SwitchPeer() = default;
    ~SwitchPeer(); // quits the peer (releasing what it holds) and waits for it
    SwitchPeer(const SwitchPeer&) = delete;
    SwitchPeer& operator=(const SwitchPeer&) = delete;

    // Starts the program and waits for its "ready". false with `error` on failure.
    bool start(std::string& error, int timeoutMs = 10000);
    // Asks for the device and waits up to waitMs for it (the host extension waits 3000 ms).
    // Nothing when the peer did not answer within waitMs plus replyMarginMs.
    std::optional<Acquired> acquire(int waitMs, int replyMarginMs = 30000);
    // Lets the device go; false when the peer did not confirm.
    bool release();
    bool owned();
    // Lets the device go, ends and waits for the exit: true on a clean exit.
    bool quit(int timeoutMs = 10000);
    // SIGKILL while it may own the device: the mutex is left abandoned.
    void kill();
    bool running() const { return child_.running(); }

private:
    std::optional<std::string> call(const std::string& line, int timeoutMs);

    ChildProcess child_;
};

} // namespace qb::test
