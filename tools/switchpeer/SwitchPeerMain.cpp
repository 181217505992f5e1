// The host side of the device hand-over, in a process of its own. Reads one command per line
// from stdin and answers one line on stdout:
//   acquire [ms]  set the request, wait up to ms (default 3000) for the device mutex:
//                 "acquired <code> <elapsed ms>" (code 0, or 128 when the owner had died)
//                 or "refused <code> <elapsed ms>"; a device held from before is let go first
//   release       let the device go: "released"
//   owned         "owned 1" or "owned 0"
//   quit          let the device go and end (as does the end of input)
// Starts with "ready". The mutex is locked and unlocked on the main thread only, as it is
// owned by a thread.
#include "osal/CDQEvent.h"
#include "osal/CDQMutex.h"
#include "osal/CDQSwitcherLow.h"

#include <chrono>
#include <cstdint>
#include <iostream>
#include <memory>
#include <sstream>
#include <string>

namespace {

// What the host extension does on the named objects: ask, wait, keep until let go.
class HostSide {
public:
    HostSide()
    {
        request_.create(kSwitchRequestEventName, false);
        mutex_.create(kSwitchMutexName);
    }
    ~HostSide()
    {
        if (owned_)
            mutex_.unlock();
    }
    HostSide(const HostSide&) = delete;
    HostSide& operator=(const HostSide&) = delete;

    std::uint32_t acquire(std::uint32_t ms)
    {
        request_.set();
        const std::uint32_t result = mutex_.lock(ms);
        // A dead owner's mutex is ours as well; a left-over request is withdrawn.
        if (result == DQ_WAIT_OBJECT_0 || result == DQ_WAIT_ABANDONED) {
            owned_ = true;
            request_.reset();
        }
        return result;
    }
    bool owned() const { return owned_; }

private:
    CDQEvent request_;
    CDQMutex mutex_;
    bool owned_ = false;
};

} // namespace

int main(int argc, char** argv)
{
    if (argc > 1) {
        const bool help = std::string(argv[1]) == "--help";
        (help ? std::cout : std::cerr)
            << "usage: qb318-switchpeer\n"
               "Plays the host side of the device hand-over; commands on stdin, one per line:\n"
               "  acquire [ms]   wait up to ms (default 3000) for the device\n"
               "  release        let the device go\n"
               "  owned          say whether this side holds the device\n"
               "  quit           let the device go and end\n";
        return help ? 0 : 2;
    }
    std::unique_ptr<HostSide> host;
    std::cout << "ready" << std::endl;
    std::string line;
    while (std::getline(std::cin, line)) {
        std::istringstream in(line);
        std::string command;
        in >> command;
        if (command == "acquire") {
            std::uint32_t ms = kSwitchHostWaitMs;
            in >> ms;
            host.reset();
            host = std::make_unique<HostSide>();
            const auto begin = std::chrono::steady_clock::now();
            const std::uint32_t result = host->acquire(ms);
            const auto elapsed = std::chrono::duration_cast<std::chrono::milliseconds>(
                std::chrono::steady_clock::now() - begin);
            std::cout << (host->owned() ? "acquired " : "refused ") << result << ' ' << elapsed.count()
                      << std::endl;
        } else if (command == "release") {
            host.reset();
            std::cout << "released" << std::endl;
        } else if (command == "owned") {
            std::cout << "owned " << (host && host->owned() ? 1 : 0) << std::endl;
        } else if (command == "quit") {
            break;
        } else {
            std::cout << "unknown " << command << std::endl;
        }
    }
    return 0;
}
