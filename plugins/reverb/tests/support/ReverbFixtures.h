#pragma once
// Fixtures of the reverb's tests: register snapshots of a reference calculation, one effect
// instance built the way the module builds it, and a comma-decimal process locale.

#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "framework/OEffectWrapper.h"
#include "reverb/CEmuSReverb.h"
#include "reverb/CSReverb.h"
#include "reverb/OSReverbEffect.h"
#include "reverb/OSReverbFactory.h"
#include "reverb/OSReverbStorage.h"
#include "reverb/ReverbType.h"

namespace qb::test {

using qb::reverb::ReverbType;

// Every register of an emulation.
struct Registers {
    std::array<double, reverb::CEmuSReverb::kCoefficientCount> c {};
    std::array<uint32_t, reverb::CEmuSReverb::kAddressCount> a {};
    bool operator==(const Registers&) const = default;
};
Registers registersOf(const reverb::CEmuSReverb& emulation);

// Steps 0..10 of the calculator.
using Steps = std::array<int32_t, 11>;
// A preset's steps (program 0..5).
Steps presetSteps(int32_t program);
// The registers a fresh calculator of type derives at rate from steps.
Registers calculated(ReverbType type, int32_t rate, const Steps& steps);

inline const char* typeName(ReverbType type)
{
    return type == ReverbType::kHall ? "Hall" : type == ReverbType::kRoom ? "Room" : "Plate";
}

// An effect link that answers nothing.
class SilentLink : public OEffectWrapper {
public:
    int32_t notify(int32_t, void*) override { return 0; }
    int32_t query(int32_t, void*) override { return 0; }
    void parameterChanged(int32_t) override { }
    void getTimeInfo(TimeInfo*) override { }
    void getHostName(char* buffer) override { buffer[0] = 0; }
    bool queryFlag() override { return false; }
};

// One instance of a build, made and torn down in the component adapter's order, with a
// stereo layout and a meter buffer of two meters.
class ReverbInstance {
public:
    explicit ReverbInstance(ReverbType type);
    ~ReverbInstance();
    ReverbInstance(const ReverbInstance&) = delete;
    ReverbInstance& operator=(const ReverbInstance&) = delete;

    reverb::OSReverbEffect& effect() { return *effect_; }
    reverb::CSReverb& core();
    reverb::OSReverbStorage& storage() { return *effect_->getReverbStorage(); }
    float meter(int32_t index);

private:
    reverb::OSReverbFactory factory_;
    SilentLink link_;
    reverb::OSReverbEffect* effect_;
};

// Stereo float buffers for process records.
struct StereoBlock {
    explicit StereoBlock(int32_t frames, float left = 0.0f, float right = 0.0f);
    std::vector<float> in[2];
    std::vector<float> out[2];
    float* inputs[2];
    float* outputs[2];
    OProcessRecord record(int32_t channels);
};

// The process runs with a comma decimal separator (as a host that set LC_ALL from the
// environment); restores the previous locale. active() is false where de_DE.UTF-8 is
// missing.
class CommaDecimalLocale {
public:
    CommaDecimalLocale();
    ~CommaDecimalLocale();
    CommaDecimalLocale(const CommaDecimalLocale&) = delete;
    CommaDecimalLocale& operator=(const CommaDecimalLocale&) = delete;
    bool active() const { return active_; }

private:
    std::string previous_;
    bool active_ = false;
};

} // namespace qb::test
