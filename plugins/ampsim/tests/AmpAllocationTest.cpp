// The audio path of every amp core allocates nothing once the core is set up: not in
// steady state, not while parameters change and the smoothers glide, not while bypassing,
// not on the silent-input path.
#include <gtest/gtest.h>

#include <vector>

#include "ampsim/TKHeritageClean.h"
#include "ampsim/TKHeritageCrunch.h"
#include "ampsim/TKHeritageDrive.h"
#include "ampsim/TKHeritageLead.h"
#include "support/AmpTestEffect.h"
#include "testsupport/CountingNew.h"

namespace qb::test {
namespace {

using namespace ampsim;

template <class Core> class AmpAllocationTest : public ::testing::Test {
};

using Cores = ::testing::Types<TKHeritageLead, TKHeritageCrunch, TKHeritageClean, TKHeritageDrive>;
TYPED_TEST_SUITE(AmpAllocationTest, Cores);

TYPED_TEST(AmpAllocationTest, ProcessingAllocatesNothingAfterSetUp)
{
    for (const double rate : { 44100.0, 96000.0 }) {
        for (const int32_t channels : { 2, 1 }) {
            AmpTestEffect effect;
            TypeParam core(&effect);
            core.onSampleRate(rate);
            std::vector<float> l(512, 0.3f), r(512, -0.3f), ol(512), orr(512);
            float* in[] = { l.data(), r.data() };
            float* out[] = { ol.data(), orr.data() };
            OProcessRecord record;
            record.inputs = in;
            record.outputs = out;
            record.inputChannels = record.outputChannels = channels;
            record.frames = 512;

            AllocationScope scope;
            for (int b = 0; b < 40; ++b) {
                core.processReplacing(in, out, 512);
                record.silenceFlags = b % 5 == 0 ? 3 : 0;
                core.process(record);
                core.processSilentInput(in, out, 256);
                // Every control redesigns between blocks, BYPASS glides back and forth.
                for (int32_t i = 0; i < TypeParam::kConstants.bypassIndex; ++i)
                    core.onParameter(i, float((b * 7 + i * 13) % 101));
                core.onParameter(TypeParam::kConstants.bypassIndex, float(b / 10 % 2));
                effect.meter(b % 4);
            }
            core.onSuspend();
            EXPECT_EQ(scope.count(), 0) << rate << " with " << channels << " channels";
        }
    }
}

} // namespace
} // namespace qb::test
