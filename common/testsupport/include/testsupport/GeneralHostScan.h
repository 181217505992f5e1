// A general host's VST 3 scanner run on one plug-in bundle, as a user's host would index it.
#pragma once

#include <string>

namespace qb::test {

// Where Debian's ardour package installs the scanner.
inline constexpr const char* kGeneralHostScanner = "/usr/lib/ardour7/ardour-vst3-scanner";

// True when the scanner is installed.
bool generalHostScannerPresent();

// Runs the scanner verbosely on bundle with HOME and the XDG cache and configuration folders
// under home (the caller's temporary folder). preload: the libraries a sanitizer build of
// the module needs in the scanner first (space-separated, empty for none); with it, leak
// detection is off, as the scanner is not ours. Answers the scanner's output; status as
// runProgram.
std::string scanWithGeneralHost(
    const std::string& bundle, const std::string& home, const std::string& preload, int& status);

} // namespace qb::test
