#pragma once
// Runs a program without a shell and captures its standard output.

#include <string>
#include <vector>

namespace qb::test {
// Exit status in status (-1 when it could not run). workingDirectory: where it starts (default:
// the test's own folder).
std::string runProgram(
    const std::vector<std::string>& argv, int& status, const std::string& workingDirectory = {});
}
