#pragma once
// A general host's plug-in scanner (Debian's ardour package) run on one bundle, as that host
// indexes a user's plug-in folder: the bundle is copied into home's ".vst3" folder and the
// scanner runs with home as the user's home, cache and configuration.

#include <string>
#include <vector>

namespace qb::test {

struct GeneralHostScan {
    bool available = false; // false: the scanner is not installed (nothing ran)
    int status = -1; // the scanner's exit status
    std::string output; // what it printed on standard output
};

// extraEnv: NAME=VALUE entries for the scanner's environment (a sanitizer runtime to preload,
// say). copy false scans the bundle where it is.
GeneralHostScan scanWithGeneralHost(const std::string& bundle, const std::string& home,
    const std::vector<std::string>& extraEnv = {}, bool copy = true);

// Where the scanner is expected.
const char* generalHostScanner();

// What a scan shows wrong about a module the scanner must index: empty when the scanner exited
// with 0, reported the factory of `vendor` with `classCount` classes and printed no error;
// else what differs, followed by the scanner's output.
std::string indexingProblems(const GeneralHostScan& scan, const std::string& vendor, int classCount);

// extraEnv for a module built with the address sanitizer: its runtimes (space-separated,
// empty for none) preloaded into the scanner, which is not ours, and leak detection off.
std::vector<std::string> sanitizerPreloadEnv(const std::string& preload);

// The test of a module that the scanner must index: each bundle scanned (in one home folder of
// its own) and expected free of indexingProblems(vendor, classCount). Marks the test skipped
// and answers nothing when the scanner is not installed; else the scans in the bundles' order.
std::vector<GeneralHostScan> expectIndexedByGeneralHost(const std::vector<std::string>& bundles,
    const std::string& vendor, int classCount, const std::vector<std::string>& extraEnv = {},
    bool copy = true);

} // namespace qb::test
