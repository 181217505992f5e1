// The host side of the device hand-over, in a process of its own. Reads one command per line
// from stdin and answers one line on stdout:
//   acquire [ms]  set the request, wait up to ms (default 3000) for the device mutex:
//                 "acquired <code> <elapsed ms>" (code 0, or 128 when the owner had died)
//                 or "refused <code> <elapsed ms>"; a device held from before is let go first
//   release       let the device go: "released"
//   owned         "owned 1" or "owned 0"
//   quit          let the device go and end (as does the end of input)
// Starts with "ready". This is the host extension's own switcher: the mutex is locked and
// unlocked on the main thread only, as it is owned by a thread.
#include "extension/switcher/CDQSwitcherHigh.h"
#include "version/Version.h"

#include <chrono>
#include <cstdint>
#include <iostream>
#include <memory>
#include <sstream>
#include <string>

int main(int argc, char** argv)
{
    if (qb::version::answered(argc, argv))
        return 0;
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
    std::unique_ptr<CDQSwitcherHigh> host;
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
            host = std::make_unique<CDQSwitcherHigh>();
            const auto begin = std::chrono::steady_clock::now();
            host->acquire(ms);
            const std::uint32_t result = host->lastWaitResult();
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
