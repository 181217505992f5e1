// The editor's graph queries run on the GUI thread while parameter changes arrive on
// another: they share the core's settings lock (run under TSan).
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <thread>

#include "chstrip/ChStripParameters.h"
#include "chstrip/Channel_Strip.h"

namespace qb::test {
namespace {

using namespace qb::chstrip;

TEST(ChannelStripThreadTest, GraphQueriesDuringParameterChanges)
{
    Channel_Strip core(nullptr);
    constexpr int kRounds = 3000;
    std::thread writer([&core] {
        for (int i = 0; i < kRounds; ++i) {
            core.setParameter(kMidF, float(4 + i % 121));
            core.setParameter(kMidG, float(i * 7 % 361));
            core.setParameter(kLowG, float(i * 3 % 361));
            core.setParameter(kHighF, float(60 + i % 65));
            core.setParameter(kDrive, float(i % 201));
            core.setParameter(kRatio, float(i % 121));
            core.setParameter(kKnee, float(i % 3));
            if (i % 500 == 0) {
                core.setSampleRate(i % 1000 ? 48000.0 : 96000.0);
            }
        }
    });
    double sum = 0.0;
    for (int i = 0; i < kRounds; ++i) {
        sum += core.getEqResponse(20.0 * (1 + i % 1000), i % 4);
        sum += core.getCompressorCurveDb(-60.0 + i % 60);
        sum += core.getBandFrequency(1 + i % 3) + core.getBandGain(1 + i % 3);
    }
    writer.join();
    EXPECT_TRUE(std::isfinite(sum));
}

} // namespace
} // namespace qb::test
