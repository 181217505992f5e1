// The probe gain module with its editor in a general host's process: the host's plug-in
// scanner loads the bundle from a user's plug-in folder, instantiates the effect and lists it.
#include <gtest/gtest.h>

#include <string>

#include "testsupport/GeneralHostScan.h"

namespace {

TEST(GeneralHostScanTest, TheScannerListsTheProbeGainEffect)
{
    for (const qb::test::GeneralHostScan& scan :
        qb::test::expectIndexedByGeneralHost({ QB_PROBE_SCAN_BUNDLE }, "QB318 Test Bench", 2)) {
        const std::string& out = scan.output;
        EXPECT_NE(out.find("Class: 0 'QB Probe Gain' 'Audio Module Class'"), std::string::npos) << out;
        EXPECT_NE(out.find("Found Plugin: QB Probe Gain"), std::string::npos) << out;
        EXPECT_NE(out.find("n_inputs=\"2\" n_outputs=\"2\""), std::string::npos) << out;
    }
}

} // namespace
