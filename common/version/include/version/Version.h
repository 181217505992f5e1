// The suite's version, as every program reports it.
#pragma once

namespace qb::version {

// The project's version text, "MAJOR.MINOR.PATCH".
const char* text();

// For the start of a program's main: when the one argument is --version, prints "PROGRAM
// VERSION" (the program's file name) to standard output and returns true; the program then
// ends with status 0. False otherwise, having printed nothing.
bool answered(int argc, char** argv);

} // namespace qb::version
