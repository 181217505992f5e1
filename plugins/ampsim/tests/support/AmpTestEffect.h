#pragma once
// An effect with the amp's four meters for the cores to run in, on a host link that answers
// nothing. Host values go to the storage and core as the framework sends them, or, with a
// hook set, only to the hook.

#include <functional>

#include "framework/FrameworkGlobals.h"
#include "framework/OEffectWrapper.h"
#include "framework/OOldEffect.h"
#include "framework/OVuBuffer.h"

namespace qb::test {

class AmpTestLink : public OEffectWrapper {
public:
    int32_t notify(int32_t, void*) override { return 0; }
    int32_t query(int32_t, void*) override { return 0; }
    void parameterChanged(int32_t) override { }
    void getTimeInfo(TimeInfo*) override { }
    void getHostName(char* buffer) override { buffer[0] = 0; }
    bool queryFlag() override { return false; }
};

class AmpTestEffect : public OOldEffect {
public:
    AmpTestEffect()
        : OOldEffect(&link_)
    {
        FrameworkGlobals::acquireOk();
        createVuBuffer(4);
    }
    ~AmpTestEffect() override { releaseAll(); }

    void setParameterFromHost(int32_t index, float value) override
    {
        if (onHostValue)
            onHostValue(index, value);
        else
            OOldEffect::setParameterFromHost(index, value);
    }
    // The meter value due now.
    float meter(int32_t i)
    {
        getVuBuffer()->consumeDue();
        return getVuBuffer()->getValue(i);
    }

    std::function<void(int32_t, float)> onHostValue;

private:
    AmpTestLink link_;
};

} // namespace qb::test
