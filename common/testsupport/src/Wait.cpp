#include "testsupport/Wait.h"

#include <chrono>
#include <dirent.h>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>

namespace qb::test {

bool waitUntil(const std::function<bool()>& condition, int timeoutMs)
{
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
    while (!condition()) {
        if (std::chrono::steady_clock::now() >= deadline)
            return condition();
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    return true;
}

namespace {

// The kernel's flag of a task inside its exit: set before a joiner is woken, and the task stays
// listed for a moment after that.
constexpr unsigned long kTaskExiting = 0x4;

bool exiting(const char* tid)
{
    const std::string path = std::string("/proc/self/task/") + tid + "/stat";
    std::ifstream file(path);
    std::string stat;
    if (!std::getline(file, stat))
        return true; // already gone
    // After the name in parentheses: state, ppid, pgrp, session, tty, tpgid, flags.
    std::istringstream fields(stat.substr(stat.rfind(')') + 1));
    std::string skipped;
    for (int i = 0; i < 6; ++i)
        fields >> skipped;
    unsigned long flags = 0;
    fields >> flags;
    return (flags & kTaskExiting) != 0;
}

} // namespace

int threadCount()
{
    int n = 0;
    if (DIR* d = ::opendir("/proc/self/task")) {
        while (const dirent* e = ::readdir(d))
            n += e->d_name[0] != '.' && !exiting(e->d_name);
        ::closedir(d);
    }
    return n;
}

} // namespace qb::test
