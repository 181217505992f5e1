/*
 * Runs a mono or stereo signal through a compressor, a total gain, a three-section equaliser and a
 * bypass crossfade, and publishes one reduction value and a level per channel for each block.
 * setParameter() turns steps into coefficients and targets, and processChunk() moves the audible
 * gains toward those targets sample by sample. The detector listens to the dry input through its
 * own high-pass and side-chain section, so total gain and equaliser never move the envelope.
 * Threshold and makeup are linked and must be recomputed in that order. The setters take
 * settingsMutex_, and the compute and redesign helpers rely on that lock without taking it.
 */
#include "chstrip/Channel_Strip.h"

#include <algorithm>
#include <cmath>

#include "chstrip/ChStripMeters.h"
#include "chstrip/ChStripParameters.h"
#include "chstrip/ChStripScales.h"
#include "framework/OFilterSection.h"
#include "framework/OOldEffect.h"

namespace qb::chstrip {
namespace {

// Attack and release coefficients are kept for this rate and rescaled in scaleTimeConstants(), so
// a rate change needs no second table lookup.
constexpr double kReferenceRate = 44100.0;
constexpr double kReferenceLevel = 18.0;
constexpr double kShelfShape = 0.32;
constexpr double kPeakShape = 0.70;
constexpr double kSnap = 1.2e-7;

// The reciprocal of the time in samples at the reference rate: 10 ms are 441 samples and give
// about 0.00227. A time of 0 gives infinity, which scaleTimeConstants() caps at 1.
double timeCoefficient(double ms)
{
    return 1.0 / (ms * 0.001 * kReferenceRate);
}

} // namespace

Channel_Strip::Channel_Strip(OEffect* owner, bool mono)
    : OOldPluginCore(owner)
    , mono_(mono)
    , gainReductionMeter_(kReferenceRate)
    , levelMeters_ { OLevelDetector(kReferenceRate), OLevelDetector(kReferenceRate) }
{
    attackUnscaled_ = timeCoefficient(attack(221));
    releaseUnscaled_ = timeCoefficient(release(164));
    ratioTerm_ = 1.0 - 1.0 / ratio(120);
    bands_[kLowSection] = { 100.0, 0.0, 1.0, kShelfShape, kReferenceLevel };
    bands_[kMidSection] = { 200.0, 0.0, 1.0, kPeakShape, kReferenceLevel };
    bands_[kHighSection] = { 200.0, 0.0, 1.0, kShelfShape, kReferenceLevel };
    bands_[kSideChainSection] = { 200.0, 0.0, 1.0, kPeakShape, kReferenceLevel };
    smoothing_ = 1.0 - std::exp(-1.0 / (0.01 * kReferenceRate));
    // Has to come last: it scales the time constants and designs the four sections from the values
    // set above.
    setSampleRate(kReferenceRate);
}

void Channel_Strip::setParameter(int32_t index, float plain)
{
    // NaN has to go here, because std::clamp would pass it through and its conversion to an
    // integer is undefined. The index is checked before it subscripts the descriptors.
    if (index < 0 || index >= kParamCount || std::isnan(plain)) {
        return;
    }
    // Steps outside the table would read 0 from the scales (Q 0, ratio 0: NaN audio).
    const auto& desc = parameterDescriptors()[index];
    // The conversion drops the fraction, so 3.9 within the range selects step 3.
    const int32_t step = int32_t(std::clamp(plain, desc.min, desc.max));
    std::lock_guard lock(settingsMutex_);
    switch (index) {
    case kDrive:
        driveOffset_ = driveOffset(step);
        // The threshold goes first: computeMakeupGain() derives the makeup from it and also
        // applies its upper limit.
        computeThreshold();
        computeMakeupGain();
        break;
    case kAttack:
        attackUnscaled_ = timeCoefficient(attack(step));
        scaleTimeConstants();
        break;
    case kRelease:
        releaseUnscaled_ = timeCoefficient(release(step));
        scaleTimeConstants();
        break;
    case kRatio:
        // The share of the overshoot that is taken away: a ratio of 4 gives 0.75, a ratio of 1
        // gives 0. The threshold does not depend on it, but the makeup does.
        ratioTerm_ = 1.0 - 1.0 / ratio(step);
        computeMakeupGain();
        break;
    case kKnee:
        knee_ = step;
        break;
    case kThresholdOffset:
        thresholdOffset_ = thresholdOffset(step);
        computeThreshold();
        computeMakeupGain();
        break;
    case kMakeupAmount:
        makeupAmount_ = makeupAmount(step);
        computeMakeupGain();
        break;
    case kSideChainF:
        bands_[kSideChainSection].frequency = frequency(step);
        redesign(kSideChainSection);
        break;
    case kSideChainG:
        bands_[kSideChainSection].gain = gain(step);
        redesign(kSideChainSection);
        break;
    case kSideChainQ:
        bands_[kSideChainSection].q = q(step);
        redesign(kSideChainSection);
        break;
    case kHighF:
        bands_[kHighSection].frequency = frequency(step);
        redesign(kHighSection);
        break;
    case kHighG:
        bands_[kHighSection].gain = gain(step);
        redesign(kHighSection);
        break;
    case kMidF:
        bands_[kMidSection].frequency = frequency(step);
        redesign(kMidSection);
        break;
    case kMidG:
        bands_[kMidSection].gain = gain(step);
        redesign(kMidSection);
        break;
    case kMidQ:
        bands_[kMidSection].q = q(step);
        redesign(kMidSection);
        break;
    case kLowF:
        bands_[kLowSection].frequency = frequency(step);
        redesign(kLowSection);
        break;
    case kLowG:
        bands_[kLowSection].gain = gain(step);
        redesign(kLowSection);
        break;
    case kTotalGain:
        // Decibels to a linear factor, 6 dB being about 1.995. Only the target changes here;
        // processChunk() ramps to it, which avoids a jump in the audio.
        totalTarget_ = std::pow(10.0, gain(step) / 20.0);
        break;
    case kEqBypass:
        eqBypass_ = step;
        break;
    case kCompBypass:
        compBypass_ = step;
        break;
    case kMorph: // morphing is the effect's
        break;
    case kBypass:
        // Tests the plain value and not the truncated step, so 0.5 switches the bypass on as well.
        // 1.0 stands for the dry signal alone.
        bypassTarget_ = plain != 0.0f ? 1.0 : 0.0;
        break;
    default:
        break;
    }
}

// Redoes whatever depends on the rate under one lock. The negated comparison also catches NaN, and
// a rejected rate leaves the former one in force.
void Channel_Strip::setSampleRate(double rate)
{
    // A host's 0 would divide by zero in every design and in the crossfade length.
    if (!(rate > 0.0) || !std::isfinite(rate)) {
        return;
    }
    std::lock_guard lock(settingsMutex_);
    sampleRate_ = rate;
    scaleTimeConstants();
    // The states carry over a rate change, as the coefficients alone change.
    OFilterSection highpass;
    highpass.designButterworthHighpass(1, 10.0, rate);
    highpass_.b0 = highpass.firstOrderB0();
    highpass_.b1 = highpass.firstOrderB1();
    highpass_.a1 = highpass.firstOrderA1();
    // One-pole coefficient for a 10 ms time constant at the new rate, so ramps last equally long
    // at each rate. At 44100 Hz it is about 0.002265.
    smoothing_ = 1.0 - std::exp(-1.0 / (0.01 * rate));
    for (const auto section : { kLowSection, kMidSection, kHighSection, kSideChainSection }) {
        redesign(section);
    }
}

void Channel_Strip::suspend()
{
    resetMeters();
}

// Clears the meters and sends zeros at once, as the next values would otherwise come only with the
// next block. The envelope, the ramps and the filter states are not touched. Meter 2 belongs to
// the right channel and is left out in mono.
void Channel_Strip::resetMeters()
{
    gainReductionMeter_.reset();
    for (auto& m : levelMeters_) {
        m.reset();
    }
    publish(0, 0.0);
    publish(1, 0.0);
    if (!mono_) {
        publish(2, 0.0);
    }
}

// Converts the coefficients from the reference rate to the current one: at 88200 Hz they halve,
// which keeps the times in milliseconds. The cap at 1 bounds very short times.
void Channel_Strip::scaleTimeConstants()
{
    attack_ = std::min(attackUnscaled_ * kReferenceRate / sampleRate_, 1.0);
    release_ = std::min(releaseUnscaled_ * kReferenceRate / sampleRate_, 1.0);
    // Chosen so that attack_ * 6.25 * attackRoot_ squared equals 0.00018. The envelope curves
    // subtract that same 0.00018, so their step is 0 once the envelope has met the level. With
    // attack_ at 0.0288 the root is about 0.0316. Changing either constant here means changing it
    // in computeCompressorGains() too.
    attackRoot_ = std::sqrt(0.00018 / (attack_ * 6.25));
}

void Channel_Strip::computeThreshold()
{
    double r = thresholdOffset_;
    if (r < 0.0) {
        r += driveOffset_;
        // A small drive fades a negative offset in.
        if (driveOffset_ >= -6.2) {
            // With offsets of -10 and -3.1 the sum of -13.1 is halved to -6.55. The factor is 1 at
            // a drive offset of -6.2, so the value does not jump where the fade begins.
            r = r * driveOffset_ / -6.2;
        }
    } else {
        r += driveOffset_;
    }
    // Only the lower limit is applied here. The upper limit of 0 dB follows in
    // computeMakeupGain(), which the callers run next.
    threshold_ = std::max(r, -54.0);
    thresholdLinear_ = std::pow(10.0, threshold_ / 20.0);
}

// Finishes the threshold and derives the makeup target from it. A full-scale input lies
// -threshold_ dB over the threshold: at -20 dB, a ratio term of 0.75 and an amount of 0.5, the
// makeup is 7.5 dB, a factor of about 2.37.
void Channel_Strip::computeMakeupGain()
{
    threshold_ = std::clamp(threshold_, -54.0, 0.0);
    thresholdLinear_ = std::pow(10.0, threshold_ / 20.0);
    // Makes up that fraction of the reduction a full-scale input would receive.
    makeupTarget_ = std::pow(10.0, -(ratioTerm_ * threshold_ * makeupAmount_) / 20.0);
}

void Channel_Strip::redesign(Section section)
{
    const Band& b = bands_[section];
    // Each filter of the section gets the same design, so left and right stay matched and
    // getEqResponse() can answer from the first one.
    for (auto& filter : sections_[section]) {
        switch (section) {
        case kLowSection:
            filter.designLowShelf(sampleRate_, b.frequency, b.gain, b.shape, b.reference);
            break;
        case kHighSection:
            filter.designHighShelf(sampleRate_, b.frequency, b.gain, b.shape, b.reference);
            break;
        case kMidSection:
        case kSideChainSection:
            filter.designPeaking(sampleRate_, b.frequency, b.gain, b.q, b.shape, b.reference);
            break;
        }
    }
}

// Moves one sample toward the target by a fixed fraction of the distance. That fraction alone
// shrinks with the distance, so the constant kSnap is added in the direction of travel and any
// overshoot is cut off at the target.
double Channel_Strip::smooth(double current, double target) const
{
    // The extra 1.2e-7 makes every ramp end exactly on its target.
    const double step = (target - current) * smoothing_;
    if (step > 0.0) {
        const double candidate = current + step + kSnap;
        return candidate > target ? target : candidate;
    }
    // A step of 0 lands here too: the candidate falls kSnap below the target, and the comparison
    // then returns the target.
    const double candidate = current + step - kSnap;
    return target > candidate ? target : candidate;
}

// Writes one smoothed value per sample and leaves the last one in current, so the next chunk
// continues the ramp where this one stopped. Call it once per chunk for each smoothed value.
void Channel_Strip::ramp(double& current, double target, double* values, int32_t count) const
{
    // A settled value stays exactly on its target: smooth() answers the target itself.
    if (current == target) {
        std::fill_n(values, count, target);
        return;
    }
    for (int32_t i = 0; i < count; ++i) {
        current = smooth(current, target);
        values[i] = current;
    }
}

// Gives the linear gain for a level g over the threshold, in log10 units where 1.0 is 20 dB, and a
// ratio term r. With a hard knee, g = 0.5 and r = 0.75 give 10^-0.375, about 0.42 or -7.5 dB.
double Channel_Strip::kneeGain(double g, double r) const
{
    // A threshold of 0 dB forces the hard knee, because the soft one already starts 26 dB below
    // the threshold and would reduce levels under full scale.
    const int32_t knee = threshold_ == 0.0 ? kKneeHard : knee_;
    switch (knee) {
    case kKneeSoft:
        if (g > 1.3) {
            return std::pow(10.0, -r * g);
        }
        // The parabola starts at 0 with no slope at -1.3 and meets the straight line at 1.3:
        // 0.19231 * 2.6 * 2.6 is 1.3, and the slope there is 1. The factor is 1 / (4 * 1.3), so it
        // has to change with the knee width.
        return g > -1.3 ? std::pow(10.0, -r * 0.19231 * (g + 1.3) * (g + 1.3)) : 1.0;
    case kKneeMiddle:
        if (g > 0.5) {
            return std::pow(10.0, -r * g);
        }
        // The same construction with a half width of 0.5, hence the factor 1 / (4 * 0.5) = 0.5.
        return g > -0.5 ? std::pow(10.0, -r * 0.5 * (g + 0.5) * (g + 0.5)) : 1.0;
    default:
        return g > 0.0 ? std::pow(10.0, -r * g) : 1.0;
    }
}

void Channel_Strip::publish(int32_t meter, double value)
{
    if (OOldEffect* effect = getOldOwner()) {
        effect->pushMeterValue(meter, float(value));
    }
}

void Channel_Strip::processReplacing(float** inputs, float** outputs, int32_t frames)
{
    // The last argument is the highest channel index and not a count: 0 for mono, 1 for stereo.
    processBlock(inputs, outputs, frames, mono_ ? 0 : 1);
}

int32_t Channel_Strip::process(OProcessRecord& record)
{
    if (record.sampleSize != 0) {
        return 999;
    }
    // The queue is handled before the audio, and also for a record without channels, which skips
    // the processing but still returns 0.
    if (record.mode == 2) {
        processParameterQueue(record.parameterChanges);
    }
    if (record.inputChannels >= 1 && record.outputChannels >= 1) {
        // A stereo block needs both channels on both sides.
        const int32_t channels = std::min(record.inputChannels, record.outputChannels);
        // One input with two outputs gives index 0, so only the first output is written. Six
        // inputs with two outputs give 1, a stereo pair.
        processBlock(record.inputs, record.outputs, record.frames, std::min(channels, 2) - 1);
    }
    record.silenceFlags = 0;
    return 0;
}

void Channel_Strip::processBlock(float** inputs, float** outputs, int32_t frames, int32_t channelIndex)
{
    if (!inputs || !outputs || frames <= 0) {
        return;
    }
    const bool stereo = channelIndex >= 1;
    // The windows take the length of the whole block, and the averages are read after the last
    // chunk, so the published values do not depend on how the block is split.
    gainReductionMeter_.setWindow(frames);
    levelMeters_[0].setWindow(frames);
    if (stereo) {
        levelMeters_[1].setWindow(frames);
    }
    for (int32_t done = 0; done < frames;) {
        const int32_t n = std::min(frames - done, kChunk);
        processChunk(inputs[0] + done, stereo ? inputs[1] + done : nullptr, outputs[0] + done,
            stereo ? outputs[1] + done : nullptr, n);
        done += n;
    }
    // The meter was fed reciprocal gains, so its average is turned back into a gain: 2.0 becomes
    // 0.5. An average of 0 gives infinity, which the clamp makes 1, while NaN needs its own test
    // because the clamp would let it through.
    double gr = 1.0 / gainReductionMeter_.getAverage();
    gr = std::isnan(gr) ? 1.0 : std::clamp(gr, 0.0, 1.0);
    publish(0, 1.0 - gainReductionToMeterPosition(gr));
    publish(1, levelToMeterPosition(levelMeters_[0].getAverage()));
    if (stereo) {
        publish(2, levelToMeterPosition(levelMeters_[1].getAverage()));
    }
}

// One stage after the other over the chunk, each in a loop of its own: the stages' feedback
// paths (detector, filters, smoothers, meters) no longer wait for each other sample by sample.
// Every value is computed as a sample-by-sample loop through all stages would compute it.
void Channel_Strip::processChunk(const float* inL, const float* inR, float* outL, float* outR, int32_t count)
{
    const bool stereo = inR != nullptr;
    double* const dryL = scratch_.dryL;
    double* const dryR = scratch_.dryR;
    double* const left = scratch_.left;
    double* const right = scratch_.right;
    double* const values = scratch_.values;
    double* const gains = scratch_.gains;

    // Keeps the filters and the detector out of denormals: a 15-bit generator of the
    // instance's own, no state shared between instances or threads.
    uint32_t random = random_;
    for (int32_t i = 0; i < count; ++i) {
        // The unsigned product wraps modulo 2^32, as the generator requires. Fifteen bits less
        // 16384 keep the noise within about 1.6e-12 of zero, far below audibility.
        random = random * 214013u + 2531011u;
        const double noise = (int32_t((random >> 16) & 0x7FFF) - 16384) * 1e-16;
        // What is not finite is heard as silence: in the filters' and the detector's
        // recursions it would stay for good.
        dryL[i] = (std::isfinite(inL[i]) ? double(inL[i]) : 0.0) + noise;
        // Both channels of a sample share its noise. The chunk's inputs are all copied before an
        // output is written, so a host may pass the same buffer for both.
        dryR[i] = stereo ? (std::isfinite(inR[i]) ? double(inR[i]) : 0.0) + noise : 0.0;
    }
    random_ = random;

    // The bypassed branch leaves out the makeup as well. The envelope, ratio and makeup smoothers
    // stand still meanwhile and go on from their last values.
    if (!compBypass_) {
        computeCompressorGains(dryL, stereo ? dryR : nullptr, gains, count);
        ramp(makeupGain_, makeupTarget_, values, count);
        for (int32_t i = 0; i < count; ++i) {
            const double v = values[i] * gains[i];
            left[i] = v * dryL[i];
            right[i] = v * dryR[i];
            // From here on the array holds reciprocals for the reduction meter, so the audio has
            // to be multiplied first. Makeup is not included, and the bypassed branch writes 1.0
            // for no reduction.
            gains[i] = 1.0 / gains[i];
        }
    } else {
        std::copy_n(dryL, count, left);
        std::copy_n(dryR, count, right);
        std::fill_n(gains, count, 1.0);
    }
    gainReductionMeter_.processBlock(gains, count);

    ramp(totalGain_, totalTarget_, values, count);
    for (int32_t i = 0; i < count; ++i) {
        left[i] *= values[i];
        right[i] *= values[i];
    }

    if (!eqBypass_) {
        ChStripEqFilter* const chainL[]
            = { &sections_[kLowSection][0], &sections_[kMidSection][0], &sections_[kHighSection][0] };
        ChStripEqFilter* const chainR[]
            = { &sections_[kLowSection][1], &sections_[kMidSection][1], &sections_[kHighSection][1] };
        // A false result sends the same sections through one by one in the same order, low, mid,
        // high. This relies on a refused chain having left the buffers unprocessed.
        if (!ChStripEqFilter::processSteadyChain(
                chainL, stereo ? chainR : nullptr, 3, sampleRate_, left, stereo ? right : nullptr, count)) {
            for (ChStripEqFilter* f : chainL) {
                f->processBlock(sampleRate_, left, count);
            }
            if (stereo) {
                for (ChStripEqFilter* f : chainR) {
                    f->processBlock(sampleRate_, right, count);
                }
            }
        }
    }

    // The stages above run even when fully bypassed, so their signal is ready when the crossfade
    // returns to it. At a mix of 1.0 the output is the dry copy.
    ramp(bypassMix_, bypassTarget_, values, count);
    for (int32_t i = 0; i < count; ++i) {
        const double m = values[i];
        left[i] = m * dryL[i] + (1.0 - m) * left[i];
        outL[i] = float(left[i]);
    }
    levelMeters_[0].processBlock(left, count);
    if (stereo) {
        // Reuses the left channel's mix values. A second ramp() call would advance bypassMix_
        // twice per sample and pull the channels apart.
        for (int32_t i = 0; i < count; ++i) {
            const double m = values[i];
            right[i] = m * dryR[i] + (1.0 - m) * right[i];
            outR[i] = float(right[i]);
        }
        levelMeters_[1].processBlock(right, count);
    }
}

// Filters in place with the state held in locals and stored back at the end, so chunks join
// without a break. The feedback term is added, so a1 has to carry its sign already.
void Channel_Strip::detectorHighpass(int32_t channel, double* samples, int32_t count)
{
    const double b0 = highpass_.b0, b1 = highpass_.b1, a1 = highpass_.a1;
    double x1 = highpass_.x1[size_t(channel)];
    double y1 = highpass_.y1[size_t(channel)];
    for (int32_t i = 0; i < count; ++i) {
        const double x = samples[i];
        const double y = b0 * x + b1 * x1 + a1 * y1;
        x1 = x;
        y1 = y;
        samples[i] = y;
    }
    highpass_.x1[size_t(channel)] = x1;
    highpass_.y1[size_t(channel)] = y1;
}

// Turns the dry signal into one gain per sample, the same for both channels. The scratch arrays
// change meaning on the way: a holds the left side chain, then the level, then the envelope, and b
// holds the right side chain and later the smoothed ratio term.
void Channel_Strip::computeCompressorGains(
    const double* dryL, const double* dryR, double* gains, int32_t count)
{
    double* const a = scratch_.a;
    double* const b = scratch_.b;
    // The side chain: the high-pass and the side-chain section of each channel.
    std::copy_n(dryL, count, a);
    detectorHighpass(0, a, count);
    if (dryR != nullptr) {
        std::copy_n(dryR, count, b);
        detectorHighpass(1, b, count);
    }
    ChStripEqFilter* const sideL[] = { &sections_[kSideChainSection][0] };
    ChStripEqFilter* const sideR[] = { &sections_[kSideChainSection][1] };
    if (!ChStripEqFilter::processSteadyChain(sideL, dryR != nullptr ? sideR : nullptr, 1, sampleRate_, a,
            dryR != nullptr ? b : nullptr, count)) {
        sideL[0]->processBlock(sampleRate_, a, count);
        if (dryR != nullptr) {
            sideR[0]->processBlock(sampleRate_, b, count);
        }
    }
    if (dryR == nullptr) {
        // Without a right channel b still holds older data, and the maximum below would pick it
        // up.
        std::fill_n(b, count, 0.0);
    }

    // The linked level in log10 units: the louder channel over the threshold.
    const double t = thresholdLinear_;
    for (int32_t i = 0; i < count; ++i) {
        const double x = std::max(std::fabs(a[i] / t), std::fabs(b[i] / t));
        // Twice the threshold gives 0.301, or 6 dB. The floor lies 30 dB under the threshold and
        // also keeps log10 away from 0, whose result of minus infinity would stay in the envelope.
        a[i] = x < 0.0316 ? -1.5 : std::log10(x);
    }

    // The envelope: an attack and a release curve on the level's distance from it.
    const double f = attack_ * 6.25;
    const double s = attackRoot_;
    const double releaseLimit = -0.4 * release_;
    double envelope = envelope_;
    for (int32_t i = 0; i < count; ++i) {
        const double e = a[i] - envelope;
        double h = 0.0;
        if (e > 0.0) {
            const double l = std::max(0.0, s + e);
            h = f * l * l - 0.00018;
            if (h > 0.0) {
                // Takes at most 92.5 percent of the distance in one sample, so a fast attack
                // cannot overshoot the level.
                h = std::min(h, 0.925 * e);
            }
        } else {
            // Without the limit at 0, a large drop would make l negative and its square would push
            // the envelope up again. The factors 0.125 and 8 cancel in the slope, so both curves
            // leave zero distance equally steeply.
            const double l = std::max(0.0, s + 0.125 * e);
            // Both values are zero or negative, so the maximum picks the slower fall. For a
            // release of 100 ms at 44100 Hz the limit is about 0.0000907 per sample, which is 80
            // dB per second.
            h = std::max(8.0 * (f * l * l - 0.00018), releaseLimit);
        }
        envelope += h;
        a[i] = envelope;
    }
    envelope_ = envelope;

    ramp(ratioSmoothed_, ratioTerm_, b, count);
    for (int32_t i = 0; i < count; ++i) {
        gains[i] = kneeGain(a[i], b[i]);
    }
}

double Channel_Strip::getEqResponse(double frequency, int32_t band) const
{
    std::lock_guard lock(settingsMutex_);
    // Keeps the query under half the sample rate: at 44100 Hz it stops at 21168 Hz.
    const double f = std::min(frequency, 0.48 * sampleRate_);
    switch (band) {
    case 1:
        return sections_[kLowSection][0].magnitudeDb(f, sampleRate_);
    case 2:
        return sections_[kMidSection][0].magnitudeDb(f, sampleRate_);
    case 3:
        return sections_[kHighSection][0].magnitudeDb(f, sampleRate_);
    default:
        // Any other band number asks for the whole equaliser. Sections in series multiply their
        // gains, so their decibels add.
        return sections_[kLowSection][0].magnitudeDb(f, sampleRate_)
            + sections_[kMidSection][0].magnitudeDb(f, sampleRate_)
            + sections_[kHighSection][0].magnitudeDb(f, sampleRate_);
    }
}

// The settled curve without makeup, using the target ratio term and the detector's floor of 30 dB
// under the threshold. With a hard knee, a threshold of -20 dB and a ratio of 4, an input of 0 dB
// gives -15 dB.
double Channel_Strip::getCompressorCurveDb(double inputDb) const
{
    std::lock_guard lock(settingsMutex_);
    const double b = std::max(inputDb - threshold_, -30.0) / 20.0;
    return inputDb + 20.0 * std::log10(kneeGain(b, ratioTerm_));
}

double Channel_Strip::getBandFrequency(int32_t band) const
{
    std::lock_guard lock(settingsMutex_);
    static constexpr Section kBand[] = { kLowSection, kMidSection, kHighSection };
    // Bands count from 1 as in getEqResponse(), hence the subtraction. A number outside 1 to 3
    // gives -1.0.
    return (band >= 1 && band <= 3) ? bands_[kBand[band - 1]].frequency : -1.0;
}

double Channel_Strip::getBandGain(int32_t band) const
{
    std::lock_guard lock(settingsMutex_);
    static constexpr Section kBand[] = { kLowSection, kMidSection, kHighSection };
    return (band >= 1 && band <= 3) ? bands_[kBand[band - 1]].gain : -1.0;
}

double Channel_Strip::getThreshold() const
{
    // Waits for a setter to finish, so the value between computeThreshold() and the upper limit is
    // never seen.
    std::lock_guard lock(settingsMutex_);
    return threshold_;
}

double Channel_Strip::getMakeupTarget() const
{
    std::lock_guard lock(settingsMutex_);
    // This is the value the ramp heads for, which the audio may not have reached yet.
    return makeupTarget_;
}

double Channel_Strip::getRatioTerm() const
{
    std::lock_guard lock(settingsMutex_);
    return ratioTerm_;
}

} // namespace qb::chstrip
