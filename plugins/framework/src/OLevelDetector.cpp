/*
 * Measures the level of a signal as a smoothed RMS value and a peak that falls slowly. Each sample
 * is squared, filtered by smootherB_ and then smootherA_, and square-rooted, while the largest
 * absolute sample is kept. setWindow starts a countdown, at whose end the mean RMS goes to
 * average_ and the released peak to peakOutput_; the next window needs another setWindow call.
 * processBlock and processPair follow the same steps on local copies of the state, for one
 * detector or two at once. The free functions find the peak of a float block and turn a level into
 * a meter position.
 */
#include "framework/OLevelDetector.h"

#include <cmath>
#include <cstdint>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace {

constexpr double kSmootherC_Q = 0.707106781;

} // namespace

OLevelDetector::OLevelDetector(double sampleRate)
    : sampleRate_(sampleRate)
{
    smootherA_.designOnePole(2.0, sampleRate);
    smootherB_.designOnePole(smoothingFrequency_, sampleRate);
    smootherC_.designLowpass2(smoothingFrequency_, kSmootherC_Q, sampleRate);
}

// A count of zero or below means no window. releasedPeak_ is left alone, so the peak's fall
// continues from one window into the next.
void OLevelDetector::setWindow(int32_t samples)
{
    window_ = countdown_ = samples > 0 ? samples : 0;
    sum_ = 0.0;
    windowPeak_ = 0.0;
}

// Clears the smoothing memory and the released peak but keeps the coefficients and the window in
// progress.
void OLevelDetector::reset()
{
    smootherA_.clearState();
    smootherB_.clearState();
    smootherC_.clearState();
    releasedPeak_ = 0.0;
}

void OLevelDetector::setSampleRate(double sampleRate)
{
    sampleRate_ = sampleRate;
    // The orders stay at 1, 1 and 2, so the filters keep their memory and the level carries on
    // across the change.
    smootherA_.designButterworthLowpass(1, smoothingFrequency_, sampleRate);
    smootherB_.designButterworthLowpass(1, smoothingFrequency_, sampleRate);
    smootherC_.designLowpass2(smoothingFrequency_, kSmootherC_Q, sampleRate);
}

double OLevelDetector::processSample(double x)
{
    const double m = smootherA_.processSample(smootherB_.processSample(x * x));
    // The comparison also fails for NaN, so neither a negative nor a NaN value reaches the sum.
    const double rms = m > 0.0 ? std::sqrt(m) : 0.0;
    sum_ += rms;
    const double peak = std::fabs(x);
    if (peak > windowPeak_)
        windowPeak_ = peak;
    // Without a started window the detector only smooths.
    if (countdown_ > 0 && --countdown_ == 0) {
        // With a window of 4 this runs on the fourth sample and divides the sum by 4. window_ is
        // above zero here because the countdown started from it. The sample that closes the window
        // returns the released peak instead of the RMS value.
        average_ = sum_ / window_;
        peakOutput_ = smoothPeak(windowPeak_);
        return peakOutput_;
    }
    return rms;
}

void OLevelDetector::processBlock(const double* samples, int32_t count)
{
    // The loop below knows just the first-order stage. If either smoother has second-order stages,
    // the samples take the general path, which runs the whole cascade.
    if (!smootherA_.isFirstOrderOnly() || !smootherB_.isFirstOrderOnly()) {
        for (int32_t i = 0; i < count; ++i)
            processSample(samples[i]);
        return;
    }
    // processSample's arithmetic, with the two smoothers' states and the window in registers
    // rather than stored and reloaded on every sample.
    const double bB0 = smootherB_.b0_, bB1 = smootherB_.b1_, bA1 = smootherB_.a1_;
    const double aB0 = smootherA_.b0_, aB1 = smootherA_.b1_, aA1 = smootherA_.a1_;
    double bX1 = smootherB_.x1_, bY1 = smootherB_.y1_;
    double aX1 = smootherA_.x1_, aY1 = smootherA_.y1_;
    double sum = sum_;
    double windowPeak = windowPeak_;
    int32_t countdown = countdown_;
    for (int32_t i = 0; i < count; ++i) {
        const double x = samples[i];
        const double squared = x * x;
        const double b = bB0 * squared + bB1 * bX1 + bA1 * bY1;
        bX1 = squared;
        bY1 = b;
        const double m = aB0 * b + aB1 * aX1 + aA1 * aY1;
        aX1 = b;
        aY1 = m;
        sum += m > 0.0 ? std::sqrt(m) : 0.0;
        const double peak = std::fabs(x);
        if (peak > windowPeak)
            windowPeak = peak;
        if (countdown > 0 && --countdown == 0) {
            // A window may end in the middle of a block. The results go straight to the members,
            // and smoothPeak works on releasedPeak_, which has no local copy.
            average_ = sum / window_;
            peakOutput_ = smoothPeak(windowPeak);
        }
    }
    // Without these stores the next call would resume from the state before this block.
    smootherB_.x1_ = bX1;
    smootherB_.y1_ = bY1;
    smootherA_.x1_ = aX1;
    smootherA_.y1_ = aY1;
    sum_ = sum;
    windowPeak_ = windowPeak;
    countdown_ = countdown;
}

// The two detectors must be different objects, because both states are loaded before the loop and
// stored back separately after it.
void OLevelDetector::processPair(
    OLevelDetector& left, const double* l, OLevelDetector& right, const double* r, int32_t count)
{
#if defined(__SSE2__)
    if (left.smootherA_.isFirstOrderOnly() && left.smootherB_.isFirstOrderOnly()
        && right.smootherA_.isFirstOrderOnly() && right.smootherB_.isFirstOrderOnly()) {
        // processBlock's arithmetic lane by lane (lane 0 left, lane 1 right); sqrt is exact in
        // either form, and a lane whose m is not above zero adds zero as before.
        const auto pair = [](double a, double b) { return _mm_set_pd(b, a); };
        // _mm_set_pd takes the high lane first, so pair swaps its arguments to put the left side
        // in lane 0.
        const __m128d bB0 = pair(left.smootherB_.b0_, right.smootherB_.b0_);
        const __m128d bB1 = pair(left.smootherB_.b1_, right.smootherB_.b1_);
        const __m128d bA1 = pair(left.smootherB_.a1_, right.smootherB_.a1_);
        const __m128d aB0 = pair(left.smootherA_.b0_, right.smootherA_.b0_);
        const __m128d aB1 = pair(left.smootherA_.b1_, right.smootherA_.b1_);
        const __m128d aA1 = pair(left.smootherA_.a1_, right.smootherA_.a1_);
        __m128d bX1 = pair(left.smootherB_.x1_, right.smootherB_.x1_);
        __m128d bY1 = pair(left.smootherB_.y1_, right.smootherB_.y1_);
        __m128d aX1 = pair(left.smootherA_.x1_, right.smootherA_.x1_);
        __m128d aY1 = pair(left.smootherA_.y1_, right.smootherA_.y1_);
        __m128d sum = pair(left.sum_, right.sum_);
        __m128d windowPeak = pair(left.windowPeak_, right.windowPeak_);
        // -0.0 has nothing but the sign bit set, so the andnot below clears that bit and yields
        // the absolute value.
        const __m128d sign = _mm_set1_pd(-0.0);
        const __m128d zero = _mm_setzero_pd();
        OLevelDetector* const sides[2] = { &left, &right };
        for (int32_t i = 0; i < count; ++i) {
            const __m128d x = pair(l[i], r[i]);
            const __m128d squared = _mm_mul_pd(x, x);
            const __m128d b = _mm_add_pd(
                _mm_add_pd(_mm_mul_pd(bB0, squared), _mm_mul_pd(bB1, bX1)), _mm_mul_pd(bA1, bY1));
            bX1 = squared;
            bY1 = b;
            const __m128d m
                = _mm_add_pd(_mm_add_pd(_mm_mul_pd(aB0, b), _mm_mul_pd(aB1, aX1)), _mm_mul_pd(aA1, aY1));
            aX1 = b;
            aY1 = m;
            // The comparison gives a mask of all ones or all zeros, so the NaN that the square
            // root makes of a negative m is masked to zero.
            sum = _mm_add_pd(sum, _mm_and_pd(_mm_cmpgt_pd(m, zero), _mm_sqrt_pd(m)));
            // max answers its second operand where either is NaN or both are equal, as the
            // scalar compare keeps the old peak.
            windowPeak = _mm_max_pd(_mm_andnot_pd(sign, x), windowPeak);
            // The windows are counted separately, since the two sides may have different lengths
            // or positions. The lanes are unpacked just when one of them ends.
            for (int side = 0; side < 2; ++side) {
                OLevelDetector& d = *sides[side];
                if (d.countdown_ > 0 && --d.countdown_ == 0) {
                    alignas(16) double sums[2], peaks[2];
                    _mm_store_pd(sums, sum);
                    _mm_store_pd(peaks, windowPeak);
                    d.average_ = sums[side] / d.window_;
                    d.peakOutput_ = d.smoothPeak(peaks[side]);
                }
            }
        }
        // _mm_store_pd requires 16-byte alignment. Each row holds one quantity, with the left
        // value first.
        alignas(16) double v[6][2];
        _mm_store_pd(v[0], bX1);
        _mm_store_pd(v[1], bY1);
        _mm_store_pd(v[2], aX1);
        _mm_store_pd(v[3], aY1);
        _mm_store_pd(v[4], sum);
        _mm_store_pd(v[5], windowPeak);
        for (int side = 0; side < 2; ++side) {
            OLevelDetector& d = *sides[side];
            d.smootherB_.x1_ = v[0][side];
            d.smootherB_.y1_ = v[1][side];
            d.smootherA_.x1_ = v[2][side];
            d.smootherA_.y1_ = v[3][side];
            d.sum_ = v[4][side];
            d.windowPeak_ = v[5][side];
        }
        return;
    }
#endif
    left.processBlock(l, count);
    right.processBlock(r, count);
}

double OLevelDetector::smoothPeak(double x)
{
    // A higher peak is taken over at once, while a lower one closes 8 percent of the gap per call:
    // from 1.0 with silence following, the results are 0.92 and then 0.8464. The speed of the fall
    // thus depends on how often windows end.
    const double g = x > releasedPeak_ ? 1.0 : 0.08;
    releasedPeak_ = releasedPeak_ + (x - releasedPeak_) * g;
    return releasedPeak_;
}

// Accepts a peak found elsewhere and shares releasedPeak_ with the window path, so using both
// advances the same release twice.
double OLevelDetector::processPeak(double windowPeak)
{
    peakOutput_ = smoothPeak(windowPeak);
    return peakOutput_;
}

double blockPeak(const float* samples, int32_t count)
{
    // Eight running maxima, so that the compares need not wait for each other; the largest
    // of them is the same value whichever order they meet in.
    float lanes[8] = {};
    int32_t i = 0;
    for (; i + 8 <= count; i += 8)
        for (int32_t j = 0; j < 8; ++j) {
            const float a = std::fabs(samples[i + j]);
            // A NaN sample fails the comparison and leaves the lane as it was.
            lanes[j] = a > lanes[j] ? a : lanes[j];
        }
    // Takes the samples left over from the groups of eight: with a count of 11 the last three go
    // into lane 0. A count of zero skips both loops and returns 0.
    for (; i < count; ++i) {
        const float a = std::fabs(samples[i]);
        lanes[0] = a > lanes[0] ? a : lanes[0];
    }
    float peak = 0.0f;
    for (const float lane : lanes)
        peak = lane > peak ? lane : peak;
    return peak;
}

float meterValueFromLevel(double level)
{
    // Silence is the normal case: log10(0) and NaN never reach the integer conversion.
    if (!(level > 0.0))
        return 0.0f;
    // Maps -50 to 0 dB onto 0 to 50 steps. The 0.025 lifts results that rounding left just under a
    // whole step before the fraction is cut: a level of 0.1 gives 30.025, so 30 steps and 0.6.
    double v = 20.0 * std::log10(level) + 50.0 + 0.025;
    if (!(v >= 0.0))
        return 0.0f;
    // Levels above 1.0 stay at full scale, and the limit keeps even an infinite level within the
    // range of int16_t.
    if (v > 50.0)
        v = 50.0;
    return float(int16_t(v)) / 50.0f;
}
