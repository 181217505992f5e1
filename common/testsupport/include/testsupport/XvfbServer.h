// A private X server (Xvfb) for one test process: started on a display number the server picks
// itself (it reports it through -displayfd), so parallel tests never collide, and stopped by
// its process id at destruction.
#pragma once

#include <string>

#include "testsupport/ChildProcess.h"

namespace qb::test {

class XvfbServer {
public:
    // Starts the server and waits (up to timeoutMs) until it accepts connections. On failure
    // ok() is false and error() says why (a missing Xvfb program names the package).
    explicit XvfbServer(int width = 1024, int height = 768, int timeoutMs = 20000);
    ~XvfbServer();
    XvfbServer(const XvfbServer&) = delete;
    XvfbServer& operator=(const XvfbServer&) = delete;

    bool ok() const { return !display_.empty(); }
    const std::string& error() const { return error_; }
    // The display name to connect to (":N"); empty when not running.
    const std::string& display() const { return display_; }
    // "DISPLAY=:N", for a child's environment.
    std::string displayVariable() const { return "DISPLAY=" + display_; }
    int pid() const { return process_.pid(); }

private:
    ChildProcess process_;
    std::string display_;
    std::string error_;
};

} // namespace qb::test
