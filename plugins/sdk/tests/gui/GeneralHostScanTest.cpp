// The probe gain module with its editor in a general host's process: the host's plug-in
// scanner loads the bundle from a user's plug-in folder, instantiates the effect and lists it.
#include <gtest/gtest.h>

#include <string>

#include "testsupport/GeneralHostScan.h"
#include "testsupport/TempDir.h"

namespace {

TEST(GeneralHostScanTest, TheScannerListsTheProbeGainEffect)
{
    qb::test::TempDir home("probe-scan");
    const qb::test::GeneralHostScan scan = qb::test::scanWithGeneralHost(QB_PROBE_SCAN_BUNDLE, home.path());
    if (!scan.available)
        GTEST_SKIP() << qb::test::generalHostScanner()
                     << " is missing: install Debian's ardour package (scripts/setup-deps)";
    const std::string& out = scan.output;
    EXPECT_EQ(scan.status, 0) << out;
    EXPECT_NE(out.find("Class: 0 'QB Probe Gain' 'Audio Module Class'"), std::string::npos) << out;
    EXPECT_NE(out.find("Found Plugin: QB Probe Gain"), std::string::npos) << out;
    EXPECT_NE(out.find("n_inputs=\"2\" n_outputs=\"2\""), std::string::npos) << out;
    EXPECT_EQ(out.find("ERROR"), std::string::npos) << out;
}

} // namespace
