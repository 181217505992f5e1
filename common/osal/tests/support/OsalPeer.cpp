// A second process for the cross-process tests: reads one command per line from stdin,
// runs it on its event and mutex and answers one line on stdout. Ends on "quit" or EOF.

#include "osal/CDQEvent.h"
#include "osal/CDQMutex.h"

#include <cstdio>
#include <cstdlib>
#include <iostream>
#include <sstream>
#include <string>

int main()
{
    // Both objects outlive the loop's passes, so a set, wait or lock acts on what an earlier line
    // created or opened.
    CDQEvent event;
    CDQMutex mutex;
    std::string line;
    while (std::getline(std::cin, line)) {
        std::istringstream in(line);
        std::string command;
        in >> command;
        std::string reply;
        if (command == "event") {
            std::string name;
            int manual = 0;
            in >> name >> manual;
            // Without a second word manual stays 0, so "event test.object" calls create with
            // false.
            reply = event.create(name.c_str(), manual != 0) ? "ok" : "fail";
        } else if (command == "open-event") {
            std::string name;
            in >> name;
            reply = event.open(name.c_str()) ? "ok" : "fail";
        } else if (command == "mutex") {
            std::string name;
            in >> name;
            reply = mutex.create(name.c_str()) ? "ok" : "fail";
        } else if (command == "set") {
            reply = std::to_string(event.set());
        } else if (command == "reset") {
            reply = std::to_string(event.reset());
        } else if (command == "wait") {
            std::uint32_t ms = 0;
            in >> ms;
            // No further line is read until this wait returns, so a "set" sent to this same
            // process cannot end it.
            reply = std::to_string(event.wait(ms));
        } else if (command == "lock") {
            std::uint32_t ms = 0;
            in >> ms;
            // Every command runs on the main thread, so a later "unlock" comes from the thread
            // that locked.
            reply = std::to_string(mutex.lock(ms));
        } else if (command == "unlock") {
            reply = std::to_string(mutex.unlock());
        } else if (command == "close") {
            event.close();
            mutex.close();
            reply = "ok";
        } else if (command == "quit") {
            // Leaves without a reply line; a caller reading for one meets the end of output.
            return 0;
        } else {
            reply = "unknown";
        }
        // The flush by endl matters: on a pipe the reply could otherwise sit in the buffer while
        // the parent waits for it.
        std::cout << reply << std::endl;
    }
    return 0;
}
