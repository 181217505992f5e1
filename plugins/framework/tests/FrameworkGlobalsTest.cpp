// Runs in a process of its own: the framework's use is acquired only inside the test.
#include <gtest/gtest.h>

#include "framework/FrameworkGlobals.h"
#include "framework/OEffect.h"
#include "framework/OPluginCore.h"
#include "framework/OVuBuffer.h"

namespace {

class CountingCore : public OPluginCore {
public:
    using OPluginCore::OPluginCore;
    void processReplacing(float**, float**, int32_t) override { ++calls; }
    int calls = 0;
};

TEST(FrameworkGlobals, ProcessingWaitsForTheFirstAcquire)
{
    ASSERT_TRUE(FrameworkGlobals::processingDisabled());
    ASSERT_EQ(FrameworkGlobals::useCount(), 0);
    auto* effect = new OEffect(nullptr);
    auto* core = new CountingCore(effect);
    effect->createVuBuffer(1);
    effect->attachCore(core);
    effect->getVuBuffer()->pushValue(0, 0.5f, 0);
    OProcessRecord record;
    record.frames = 64;
    EXPECT_EQ(effect->process(record), 0);
    EXPECT_EQ(core->calls, 0);
    EXPECT_EQ(effect->getVuBuffer()->getValue(0), 0.0f); // the block end did not run

    ASSERT_TRUE(FrameworkGlobals::acquireOk());
    ASSERT_TRUE(FrameworkGlobals::acquire());
    EXPECT_EQ(FrameworkGlobals::useCount(), 2);
    EXPECT_FALSE(FrameworkGlobals::processingDisabled());
    EXPECT_EQ(effect->process(record), 0);
    EXPECT_EQ(core->calls, 1);
    EXPECT_EQ(effect->getVuBuffer()->getValue(0), 0.5f);

    FrameworkGlobals::release();
    effect->releaseAll();
    delete effect; // releases the second use
    EXPECT_EQ(FrameworkGlobals::useCount(), 0);
    FrameworkGlobals::release(); // without a use: nothing happens
    EXPECT_EQ(FrameworkGlobals::useCount(), 0);
    EXPECT_FALSE(FrameworkGlobals::processingDisabled()); // stays enabled
}

} // namespace
