// The component shared by the host's audio thread and its main thread: blocks run while the
// main thread restores states, writes values as a controller does and reads the time
// information. Clean under ThreadSanitizer is the point; the checks confirm both sides ran.

#include <gtest/gtest.h>

#include <atomic>
#include <cmath>
#include <thread>

#include "support/ComponentFixture.h"
#include "testhost/MemoryStream.h"
#include "testhost/ProcessData.h"

namespace {

using namespace Kolvarden;
using namespace Kolvarden::Vst;

TEST(ComponentThreadTest, BlocksRunWhileTheMainThreadRestoresAndEdits)
{
    qb::test::ComponentFixture f;
    auto saved = qb::testhost::make<qb::testhost::MemoryStream>();
    ASSERT_EQ(f.component->getState(saved.get()), kResultOk);

    // Each side goes on until the other has done its share, so the two always overlap.
    constexpr int32 kBlocks = 400;
    constexpr int32 kRestores = 50;
    std::atomic<int32> restored { 0 };
    std::atomic<bool> audioDone { false };
    std::atomic<int32> blocks { 0 };
    std::atomic<int32> failures { 0 };
    std::thread audio([&] {
        qb::testhost::AudioBuffers in({ 2 }, 64), out({ 2 }, 64);
        auto inChanges = qb::testhost::make<qb::testhost::ParameterChanges>();
        auto outChanges = qb::testhost::make<qb::testhost::ParameterChanges>();
        ProcessContext context {};
        ProcessData data {};
        data.symbolicSampleSize = kSample32;
        data.numSamples = 64;
        data.numInputs = data.numOutputs = 1;
        data.inputs = in.buses();
        data.outputs = out.buses();
        data.inputParameterChanges = inChanges.get();
        data.outputParameterChanges = outChanges.get();
        data.processContext = &context;
        for (int32 block = 0; (block < kBlocks || restored.load() < kRestores) && block < 1000000; ++block) {
            inChanges->clear();
            outChanges->clear();
            inChanges->add(kToyBypass, 0, block % 2);
            inChanges->add(kToyGain, 3, 0.5);
            context.projectTimeSamples = block * 64;
            if (f.component->process(data) != kResultOk)
                ++failures;
            blocks.store(block + 1);
        }
        audioDone.store(true);
    });
    int32 restores = 0;
    TimeInfo info;
    do {
        saved->rewind();
        if (f.component->setState(saved.get()) == kResultOk)
            restored.store(++restores);
        f.storage()->setNormalized(kToyBypass, float(restores % 2));
        f.effect()->getTimeInfo(&info);
    } while (!audioDone.load());
    audio.join();
    EXPECT_EQ(failures.load(), 0);
    EXPECT_GE(restores, kRestores);
    EXPECT_GE(blocks.load(), kBlocks);
    // Some block's whole record: a block whose update met a reader is skipped, never torn.
    f.effect()->getTimeInfo(&info);
    EXPECT_EQ(std::fmod(info.samplePosition, 64.0), 0.0);
    EXPECT_LE(info.samplePosition, double((blocks.load() - 1) * 64));
}

} // namespace
