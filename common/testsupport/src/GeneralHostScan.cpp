/*
 * Runs ardour's VST3 scanner on plugin bundles and checks what it prints. scanWithGeneralHost()
 * does one scan under a home folder given by the caller, indexingProblems() turns its result into
 * a text that is empty when all is well, and expectIndexedByGeneralHost() does both for a list of
 * bundles inside a test.
 */
#include "testsupport/GeneralHostScan.h"

#include <filesystem>
#include <system_error>

#include <gtest/gtest.h>

#include "testsupport/RunProgram.h"
#include "testsupport/TempDir.h"

namespace qb::test {

namespace fs = std::filesystem;

namespace {

// GTEST_SKIP returns from the function it stands in and so needs a void one. The caller has to
// return by itself afterwards.
void skipWithoutScanner()
{
    GTEST_SKIP() << generalHostScanner()
                 << " is missing: install Debian's ardour package (scripts/setup-deps)";
}

} // namespace

const char* generalHostScanner()
{
    return "/usr/lib/ardour7/ardour-vst3-scanner";
}

std::string indexingProblems(const GeneralHostScan& scan, const std::string& vendor, int classCount)
{
    const std::string& out = scan.output;
    std::string problems;
    if (scan.status != 0)
        problems += "exit status " + std::to_string(scan.status) + "\n";
    if (out.find("FactoryInfo: '" + vendor + "'") == std::string::npos)
        problems += "no factory of '" + vendor + "'\n";
    if (out.find("Class count: " + std::to_string(classCount)) == std::string::npos)
        problems += "not " + std::to_string(classCount) + " classes\n";
    if (out.find("ERROR") != std::string::npos)
        problems += "an error reported\n";
    // The scanner's whole output is added only when something is wrong, to explain the failure.
    return problems.empty() ? problems : problems + "--- scanner output:\n" + out;
}

std::vector<std::string> sanitizerPreloadEnv(const std::string& preload)
{
    if (preload.empty())
        return {};
    // An instrumented plugin needs the sanitizer's runtime loaded first in a host built without
    // it. Leak detection is off, so leaks do not change the exit status.
    return { "LD_PRELOAD=" + preload, "ASAN_OPTIONS=detect_leaks=0" };
}

GeneralHostScan scanWithGeneralHost(
    const std::string& bundle, const std::string& home, const std::vector<std::string>& extraEnv, bool copy)
{
    GeneralHostScan scan;
    if (!fs::exists(generalHostScanner()))
        return scan;
    scan.available = true;
    fs::path target = bundle;
    if (copy) {
        // The .vst3 folder under HOME is where a host looks for a user's own plugins.
        target = fs::path(home) / ".vst3" / fs::path(bundle).filename();
        std::error_code ec;
        fs::create_directories(target.parent_path(), ec);
        fs::copy(bundle, target, fs::copy_options::recursive | fs::copy_options::overwrite_existing, ec);
        if (ec) {
            scan.output = "cannot copy " + bundle + ": " + ec.message();
            return scan;
        }
    }
    // The program started is env, which takes assignments up to the first argument without an
    // equals sign. extraEnv therefore goes before the scanner's path, and a name repeated there
    // overrides the one set here.
    std::vector<std::string> argv = { "env", "HOME=" + home, "XDG_CACHE_HOME=" + home + "/cache",
        "XDG_CONFIG_HOME=" + home + "/config", "LD_LIBRARY_PATH=/usr/lib/ardour7" };
    argv.insert(argv.end(), extraEnv.begin(), extraEnv.end());
    for (const char* arg : { generalHostScanner(), "-v", "-f" })
        argv.push_back(arg);
    argv.push_back(target.string());
    scan.output = runProgram(argv, scan.status);
    return scan;
}

std::vector<GeneralHostScan> expectIndexedByGeneralHost(const std::vector<std::string>& bundles,
    const std::string& vendor, int classCount, const std::vector<std::string>& extraEnv, bool copy)
{
    if (!fs::exists(generalHostScanner())) {
        skipWithoutScanner();
        return {};
    }
    TempDir home("scan");
    std::vector<GeneralHostScan> scans;
    for (const std::string& bundle : bundles) {
        scans.push_back(scanWithGeneralHost(bundle, home.path(), extraEnv, copy));
        // EXPECT does not stop the test, so the remaining bundles are still scanned; they share
        // one home folder.
        EXPECT_EQ(indexingProblems(scans.back(), vendor, classCount), "") << bundle;
    }
    return scans;
}

} // namespace qb::test
