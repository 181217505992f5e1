// The block process allocates nothing once the core is set up: not in steady state, not
// while parameters change, not while bypassing.
#include <gtest/gtest.h>

#include <vector>

#include "chstrip/ChStripParameters.h"
#include "chstrip/Channel_Strip.h"
#include "support/MeterRecorder.h"
#include "testsupport/CountingNew.h"

namespace qb::test {
namespace {

using namespace qb::chstrip;

TEST(ChStripAllocationTest, ProcessingAllocatesNothing)
{
    for (const bool mono : { false, true }) {
        MeterRecorder meters;
        Channel_Strip core(&meters, mono);
        core.setSampleRate(48000.0);
        std::vector<float> l(512, 0.3f), r(512, -0.3f), ol(512), orr(512);
        float* in[] = { l.data(), r.data() };
        float* out[] = { ol.data(), orr.data() };
        OProcessRecord record;
        record.inputs = in;
        record.outputs = out;
        record.inputChannels = mono ? 1 : 2;
        record.outputChannels = record.inputChannels;
        record.frames = 512;

        AllocationScope scope;
        for (int b = 0; b < 50; ++b) {
            core.processReplacing(in, out, 512);
            core.process(record);
            // Continuous parameter changes: every section redesigns between blocks.
            core.setParameter(kMidF, float(4 + b));
            core.setParameter(kLowG, float(b * 7));
            core.setParameter(kSideChainQ, float(b));
            core.setParameter(kDrive, float(b * 4));
            core.setParameter(kBypass, float(b % 2));
        }
        core.suspend();
        EXPECT_EQ(scope.count(), 0) << (mono ? "mono" : "stereo");
    }
}

} // namespace
} // namespace qb::test
