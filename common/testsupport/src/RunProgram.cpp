/*
 * Runs a program to its end and returns what it printed, with its exit code in status. The child's
 * input is closed first, then its output is read until no line comes, and only then is its exit
 * awaited.
 */
#include "testsupport/RunProgram.h"

#include "testsupport/ChildProcess.h"

#include <cstdlib>
#include <sstream>
#include <sys/wait.h>
#include <unistd.h>

namespace qb::test {
namespace {

// The program's absolute path: as given when it has a slash, else found on PATH.
std::string locate(const std::string& program)
{
    if (program.find('/') != std::string::npos)
        return program;
    const char* path = std::getenv("PATH");
    std::istringstream dirs(path ? path : "/usr/bin:/bin");
    for (std::string dir; std::getline(dirs, dir, ':');) {
        const std::string candidate = dir + "/" + program;
        // Empty PATH entries, which a shell takes as the current folder, are skipped.
        if (!dir.empty() && ::access(candidate.c_str(), X_OK) == 0)
            return candidate;
    }
    return program;
}

} // namespace

std::string runProgram(const std::vector<std::string>& argv, int& status, const std::string& workingDirectory)
{
    status = -1;
    if (argv.empty())
        return {};
    ChildProcess child;
    child.setWorkingDirectory(workingDirectory);
    std::string error;
    if (!child.start(locate(argv[0]), { argv.begin() + 1, argv.end() }, {}, error))
        return {};
    child.closeInput();
    std::string out;
    // The limit starts anew with each line, so a program that keeps printing may run longer in
    // total.
    for (std::string line; child.readLine(line, 60000);)
        out += line + "\n";
    const int ws = child.waitExit(60000);
    // A program ended by a signal has no exit code, so status stays -1 as for a failed start.
    if (ws != -1 && WIFEXITED(ws))
        status = WEXITSTATUS(ws);
    return out;
}

} // namespace qb::test
