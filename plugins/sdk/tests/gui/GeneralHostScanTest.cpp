// The probe gain module with its editor in a general host's process: the host's plug-in
// scanner loads the bundle from a user's plug-in folder, instantiates the effect and lists it.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "testsupport/RunProgram.h"
#include "testsupport/TempDir.h"

namespace {

namespace fs = std::filesystem;

TEST(GeneralHostScanTest, TheScannerListsTheProbeGainEffect)
{
    const std::string scanner = "/usr/lib/ardour7/ardour-vst3-scanner";
    if (!fs::exists(scanner))
        GTEST_SKIP() << scanner << " is missing: install Debian's ardour package (scripts/setup-deps)";
    qb::test::TempDir home("probe-scan");
    const fs::path bundle = fs::path(QB_PROBE_SCAN_BUNDLE);
    const fs::path copy = fs::path(home.path()) / ".vst3" / bundle.filename();
    fs::create_directories(copy.parent_path());
    fs::copy(bundle, copy, fs::copy_options::recursive);
    int status = -1;
    const std::string out
        = qb::test::runProgram({ "env", "HOME=" + home.path(), "XDG_CACHE_HOME=" + home.file("cache"),
                                   "XDG_CONFIG_HOME=" + home.file("config"),
                                   "LD_LIBRARY_PATH=/usr/lib/ardour7", scanner, "-v", "-f", copy.string() },
            status);
    EXPECT_EQ(status, 0) << out;
    EXPECT_NE(out.find("Class: 0 'QB Probe Gain' 'Audio Module Class'"), std::string::npos) << out;
    EXPECT_NE(out.find("Found Plugin: QB Probe Gain"), std::string::npos) << out;
    EXPECT_NE(out.find("n_inputs=\"2\" n_outputs=\"2\""), std::string::npos) << out;
    EXPECT_EQ(out.find("ERROR"), std::string::npos) << out;
}

} // namespace
