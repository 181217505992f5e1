#include "reverb/CSReverb.h"

#include <algorithm>
#include <cmath>
#include <limits>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "framework/OOldEffect.h"

namespace qb::reverb {
namespace {

// The fixed step that lets the crossfade land exactly on 0.0 and 1.0.
constexpr double kBypassStep = 1.2e-7;

// Taps of the program's registers: a gain (coefficient, doubled for the DSP's scaling
// where marked) or a delay (between two address registers).
struct Tap {
    bool delay;
    uint8_t first; // coefficient register, or the delay's write register
    uint8_t second; // the delay's read register; for a gain 2 = doubled, 1 = as it is
};
constexpr Tap kTaps[kTapValueCount] = { { false, 80, 2 }, { false, 83, 2 }, { true, 16, 17 },
    { false, 88, 2 }, { false, 91, 2 }, { true, 20, 21 }, { false, 92, 2 }, { false, 95, 2 },
    { true, 22, 23 }, { false, 96, 2 }, { false, 99, 2 }, { true, 24, 25 }, { false, 100, 2 },
    { false, 103, 2 }, { true, 26, 27 }, { false, 148, 1 }, { false, 84, 2 }, { false, 87, 2 },
    { true, 18, 19 }, { false, 104, 2 }, { false, 107, 2 }, { true, 28, 29 }, { false, 108, 2 },
    { false, 111, 2 }, { true, 30, 31 }, { false, 112, 2 }, { false, 115, 2 }, { true, 32, 33 },
    { false, 116, 2 }, { false, 119, 2 }, { true, 34, 35 }, { false, 163, 1 } };

double finiteOrSilence(float x)
{
    return std::isfinite(x) ? double(x) : 0.0;
}

double bypassCoefficientFor(double rate)
{
    return 1.0 - std::exp(-1.0 / (rate * 0.01));
}

// (1 - mix) x output + mix x input of every frame into the channels' floats.
void mixSettled(
    const double* in, const double* out, float** outputs, int32_t frames, int32_t channels, double mix)
{
    int32_t j = 0;
#if defined(__SSE2__)
    if (channels == 2) {
        // Both channels of a frame at once, with the same operations.
        const __m128d wet = _mm_set1_pd(1.0 - mix);
        const __m128d dry = _mm_set1_pd(mix);
        for (; j < frames; ++j) {
            const __m128d y = _mm_add_pd(
                _mm_mul_pd(wet, _mm_loadu_pd(out + 2 * j)), _mm_mul_pd(dry, _mm_loadu_pd(in + 2 * j)));
            const __m128 f = _mm_cvtpd_ps(y);
            _mm_store_ss(outputs[0] + j, f);
            _mm_store_ss(outputs[1] + j, _mm_shuffle_ps(f, f, 1));
        }
        return;
    }
#endif
    for (int32_t c = 0; c < channels; ++c)
        for (j = 0; j < frames; ++j)
            outputs[c][j] = float((1.0 - mix) * out[2 * j + c] + mix * in[2 * j + c]);
}

} // namespace

CSReverb::CSReverb(OEffect* owner, ReverbType type)
    : OOldPluginCore(owner)
    , emulation_(std::make_unique<CEmuSReverb>())
    , calculator_(std::make_unique<CFxSReverb>(emulation_.get(), type))
    , bypassCoefficient_(bypassCoefficientFor(44100.0))
    , leftLevel_(std::make_unique<OLevelDetector>(44100.0))
    , rightLevel_(std::make_unique<OLevelDetector>(44100.0))
{
    setSampleRate(44100.0);
}

CSReverb::~CSReverb() = default;

int32_t CSReverb::process(OProcessRecord& record)
{
    if (record.sampleSize != 0)
        return 999;
    if (record.mode == 2)
        processParameterQueue(record.parameterChanges);
    // Hosts send flush calls without channels or frames, and layouts with fewer outputs
    // than inputs: only channels present on both sides are touched.
    const int32_t channels = std::min(std::min(record.inputChannels, record.outputChannels), 2);
    bool buffers = channels >= 1 && record.inputs != nullptr && record.outputs != nullptr;
    for (int32_t c = 0; buffers && c < channels; ++c)
        buffers = record.inputs[c] != nullptr && record.outputs[c] != nullptr;
    if (buffers && record.frames > 0)
        processBlock(record.inputs, record.outputs, record.frames, channels - 1);
    record.silenceFlags = 0;
    return 0;
}

int32_t CSReverb::processBypassed(OProcessRecord& record)
{
    return process(record);
}

void CSReverb::processBlock(float** inputs, float** outputs, int32_t frames, int32_t second)
{
    if (frames <= 0)
        return;
    if (frames > capacity_) {
        input_.assign(2 * size_t(frames), 0.0);
        output_.assign(2 * size_t(frames), 0.0);
        capacity_ = frames;
    }
    leftLevel_->setWindow(frames);
    rightLevel_->setWindow(frames);

    double* in = input_.data();
    double* out = output_.data();
    const float* left = inputs[0];
    const float* right = inputs[second != 0 ? 1 : 0];
    const double rightScale = second != 0 ? 1.0 : 0.0;
    // A sample that is not a number (or is infinite) is heard as silence: once inside the
    // program's recursions it would never leave them.
    for (int32_t j = 0; j < frames; ++j) {
        in[2 * j] = finiteOrSilence(left[j]);
        in[2 * j + 1] = finiteOrSilence(right[j]) * rightScale;
    }
    calculator_->process(in, out, frames);

    const double target = bypassTarget_;
    double mix = bypassMix_;
    const int32_t channels = second == 1 ? 2 : 1;
    if (mix == target) {
        // Settled: each step leaves the mix where it is, so the whole block mixes alike.
        mixSettled(in, out, outputs, frames, channels, mix);
    } else {
        for (int32_t j = 0; j < frames; ++j) {
            const double d = (target - mix) * bypassCoefficient_;
            mix = d > 0.0 ? std::min(mix + d + kBypassStep, target) : std::max(mix + d - kBypassStep, target);
            for (int32_t c = 0; c < channels; ++c)
                outputs[c][j] = float((1.0 - mix) * out[2 * j + c] + mix * in[2 * j + c]);
        }
    }
    bypassMix_ = mix;
    // The meters read what the host gets; the input copy is free now to hold it per channel.
    for (int32_t c = 0; c < channels; ++c)
        for (int32_t j = 0; j < frames; ++j)
            in[c * frames + j] = outputs[c][j];
    if (second == 1)
        OLevelDetector::processPair(*leftLevel_, in, *rightLevel_, in + frames, frames);
    else
        leftLevel_->processBlock(in, frames);

    if (OOldEffect* effect = getOldOwner()) {
        effect->resetMeterValue(0, meterValueFromLevel(leftLevel_->getAverage()));
        effect->resetMeterValue(1, second == 1 ? meterValueFromLevel(rightLevel_->getAverage()) : 0.0f);
    }
}

void CSReverb::setParameter(int32_t index, float plain)
{
    // Any float may arrive (a corrupt state, a direct call): clamp before converting.
    const double v = std::isnan(plain) ? 0.0 : double(plain);
    if (index >= 0 && index < kBypassIndex) {
        const uint16_t s = uint16_t(std::trunc(std::clamp(v, 0.0, 65535.0) + 0.5));
        // A host's automation sends a value every block, mostly of the step the registers
        // already hold: the same step calculates the same registers.
        const uint32_t bit = 1u << index;
        if ((calculated_ & bit) != 0 && stored_[size_t(index)] == s)
            return;
        calculator_->setValue(index, s);
        stored_[size_t(index)] = s;
        // A program the calculator leaves alone stores steps without registers: then no
        // register set is known to match its steps any more.
        calculated_ = calculator_->programCalculated() ? calculated_ | bit : 0;
    } else if (index == kBypassIndex) {
        bypassTarget_ = int16_t(std::trunc(std::clamp(v, 0.0, 1.0)));
        stored_[size_t(index)] = uint16_t(bypassTarget_);
    }
}

void CSReverb::changeProgram(int32_t index)
{
    calculator_->setProgram(uint8_t(std::clamp(index, 0, 255)));
    calculator_->applyProgram();
}

void CSReverb::setSampleRate(double rate)
{
    if (!(rate > 0.0 && rate < double(std::numeric_limits<int32_t>::max())))
        return;
    calculator_->setSampleRate(int32_t(std::lround(rate)));
    leftLevel_->setSampleRate(rate);
    rightLevel_->setSampleRate(rate);
    bypassCoefficient_ = bypassCoefficientFor(rate);
    // Every register depends on the rate: replay the stored values in index order.
    calculated_ = 0;
    const std::array<uint16_t, kCoreParameterCount> values = stored_;
    for (int32_t i = 0; i < kCoreParameterCount; ++i)
        setParameter(i, float(values[size_t(i)]));
    // The delay memory shrinks to what the type's layouts reach at this rate (a smaller
    // memory stays in the caches better): no later parameter change addresses beyond it,
    // and the registers of a program the calculator leaves alone are counted too. Where
    // the memory cannot be had, the one in place serves.
    uint32_t largest = calculator_->largestAddress();
    for (int32_t i = 0; i < CEmuSReverb::kAddressCount; ++i)
        largest = std::max(largest, emulation_->getAddress(i));
    emulation_->sizeMemory(largest);
}

bool CSReverb::supportsSampleRate(double rate) const
{
    if (!(rate > 0.0 && rate < double(std::numeric_limits<int32_t>::max())))
        return false;
    const std::span<const int32_t> rates = exactDelayRates();
    return std::find(rates.begin(), rates.end(), int32_t(std::lround(rate))) != rates.end();
}

void CSReverb::setBlockSize(int32_t frames)
{
    const size_t n = frames > 0 ? 2 * size_t(frames) : 0;
    input_ = std::vector<double>(n, 0.0);
    output_ = std::vector<double>(n, 0.0);
    capacity_ = frames > 0 ? frames : 0;
}

void CSReverb::resume()
{
    emulation_->commitMemory();
}

void CSReverb::suspend()
{
    resetMeters();
}

void CSReverb::resetMeters()
{
    if (OOldEffect* effect = getOldOwner()) {
        effect->resetMeterValue(0, 0.0f);
        effect->resetMeterValue(1, 0.0f);
    }
}

int32_t CSReverb::getTapValueAtRate(int32_t rate, int32_t index) const
{
    if (index < 0 || index >= kTapValueCount)
        return 1;
    const Tap& tap = kTaps[index];
    if (tap.delay) {
        if (rate <= 0)
            return 0;
        const uint32_t length = emulation_->getAddress(tap.second) - emulation_->getAddress(tap.first);
        const uint64_t units = uint64_t(length) * 100000u / uint64_t(rate);
        return int32_t(std::min<uint64_t>(units, uint64_t(std::numeric_limits<int32_t>::max())));
    }
    const double g = std::clamp(emulation_->getCoefficient(tap.first) * double(tap.second), -1.0, 1.0);
    return int32_t(g * 1000.0 + 1000.0);
}

int32_t CSReverb::getTapValue(int32_t index) const
{
    return getTapValueAtRate(emulation_->getSampleRate(), index);
}

uint16_t CSReverb::getStoredValue(int32_t index) const
{
    return index >= 0 && index < kCoreParameterCount ? stored_[size_t(index)] : 0;
}

} // namespace qb::reverb
