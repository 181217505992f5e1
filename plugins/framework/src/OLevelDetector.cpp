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

void OLevelDetector::setWindow(int32_t samples)
{
    window_ = countdown_ = samples > 0 ? samples : 0;
    sum_ = 0.0;
    windowPeak_ = 0.0;
}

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
    smootherA_.designButterworthLowpass(1, smoothingFrequency_, sampleRate);
    smootherB_.designButterworthLowpass(1, smoothingFrequency_, sampleRate);
    smootherC_.designLowpass2(smoothingFrequency_, kSmootherC_Q, sampleRate);
}

double OLevelDetector::processSample(double x)
{
    const double m = smootherA_.processSample(smootherB_.processSample(x * x));
    const double rms = m > 0.0 ? std::sqrt(m) : 0.0;
    sum_ += rms;
    const double peak = std::fabs(x);
    if (peak > windowPeak_)
        windowPeak_ = peak;
    // Without a started window the detector only smooths.
    if (countdown_ > 0 && --countdown_ == 0) {
        average_ = sum_ / window_;
        peakOutput_ = smoothPeak(windowPeak_);
        return peakOutput_;
    }
    return rms;
}

void OLevelDetector::processBlock(const float* samples, int32_t count)
{
    OFilterSection& a = smootherA_;
    OFilterSection& b = smootherB_;
    if (a.getOrder() != 1 || b.getOrder() != 1) {
        for (int32_t i = 0; i < count; ++i)
            processSample(samples[i]);
        return;
    }
    // processSample with both first-order stages inline and their states in registers: the
    // same operations in the same order.
    const double bb0 = b.b0_, bb1 = b.b1_, ba1 = b.a1_;
    const double ab0 = a.b0_, ab1 = a.b1_, aa1 = a.a1_;
    double bx1 = b.x1_, by1 = b.y1_, ax1 = a.x1_, ay1 = a.y1_;
    double sum = sum_;
    double windowPeak = windowPeak_;
    int32_t countdown = countdown_;
    for (int32_t i = 0; i < count; ++i) {
        const double x = samples[i];
        const double squared = x * x;
        const double yb = bb0 * squared + bb1 * bx1 + ba1 * by1;
        bx1 = squared;
        by1 = yb;
        const double m = ab0 * yb + ab1 * ax1 + aa1 * ay1;
        ax1 = yb;
        ay1 = m;
        sum += m > 0.0 ? std::sqrt(m) : 0.0;
        const double peak = std::fabs(x);
        if (peak > windowPeak)
            windowPeak = peak;
        if (countdown > 0 && --countdown == 0) {
            average_ = sum / window_;
            peakOutput_ = smoothPeak(windowPeak);
        }
    }
    countdown_ = countdown;
    b.x1_ = bx1;
    b.y1_ = by1;
    a.x1_ = ax1;
    a.y1_ = ay1;
    sum_ = sum;
    windowPeak_ = windowPeak;
}

void OLevelDetector::processPair(OLevelDetector& left, const float* leftSamples, OLevelDetector& right,
    const float* rightSamples, int32_t count)
{
#if defined(__SSE2__)
    const bool firstOrder = left.smootherA_.getOrder() == 1 && left.smootherB_.getOrder() == 1
        && right.smootherA_.getOrder() == 1 && right.smootherB_.getOrder() == 1;
    if (firstOrder && left.countdown_ == right.countdown_ && left.window_ == right.window_) {
        // Lane 0 the left detector, lane 1 the right: processBlock's operations on pairs.
        auto pair = [](double l, double r) { return _mm_set_pd(r, l); };
        const OFilterSection& la = left.smootherA_;
        const OFilterSection& lb = left.smootherB_;
        const OFilterSection& ra = right.smootherA_;
        const OFilterSection& rb = right.smootherB_;
        const __m128d bb0 = pair(lb.b0_, rb.b0_), bb1 = pair(lb.b1_, rb.b1_), ba1 = pair(lb.a1_, rb.a1_);
        const __m128d ab0 = pair(la.b0_, ra.b0_), ab1 = pair(la.b1_, ra.b1_), aa1 = pair(la.a1_, ra.a1_);
        __m128d bx1 = pair(lb.x1_, rb.x1_), by1 = pair(lb.y1_, rb.y1_);
        __m128d ax1 = pair(la.x1_, ra.x1_), ay1 = pair(la.y1_, ra.y1_);
        __m128d sum = pair(left.sum_, right.sum_);
        __m128d windowPeak = pair(left.windowPeak_, right.windowPeak_);
        const __m128d zero = _mm_setzero_pd();
        const __m128d magnitude = _mm_castsi128_pd(_mm_set1_epi64x(0x7FFFFFFFFFFFFFFFLL));
        int32_t countdown = left.countdown_;
        for (int32_t i = 0; i < count; ++i) {
            const __m128d x = pair(leftSamples[i], rightSamples[i]);
            const __m128d squared = _mm_mul_pd(x, x);
            const __m128d yb = _mm_add_pd(
                _mm_add_pd(_mm_mul_pd(bb0, squared), _mm_mul_pd(bb1, bx1)), _mm_mul_pd(ba1, by1));
            bx1 = squared;
            by1 = yb;
            const __m128d m
                = _mm_add_pd(_mm_add_pd(_mm_mul_pd(ab0, yb), _mm_mul_pd(ab1, ax1)), _mm_mul_pd(aa1, ay1));
            ax1 = yb;
            ay1 = m;
            // m > 0 ? sqrt(m) : 0, NaN included: the maximum answers its second operand then.
            sum = _mm_add_pd(sum, _mm_sqrt_pd(_mm_max_pd(m, zero)));
            // A larger magnitude replaces the peak; NaN never does.
            windowPeak = _mm_max_pd(_mm_and_pd(x, magnitude), windowPeak);
            if (countdown > 0 && --countdown == 0) {
                alignas(16) double sums[2], peaks[2];
                _mm_store_pd(sums, sum);
                _mm_store_pd(peaks, windowPeak);
                left.average_ = sums[0] / left.window_;
                left.peakOutput_ = left.smoothPeak(peaks[0]);
                right.average_ = sums[1] / right.window_;
                right.peakOutput_ = right.smoothPeak(peaks[1]);
            }
        }
        auto store = [](__m128d v, double& l, double& r) {
            alignas(16) double lanes[2];
            _mm_store_pd(lanes, v);
            l = lanes[0];
            r = lanes[1];
        };
        store(bx1, left.smootherB_.x1_, right.smootherB_.x1_);
        store(by1, left.smootherB_.y1_, right.smootherB_.y1_);
        store(ax1, left.smootherA_.x1_, right.smootherA_.x1_);
        store(ay1, left.smootherA_.y1_, right.smootherA_.y1_);
        store(sum, left.sum_, right.sum_);
        store(windowPeak, left.windowPeak_, right.windowPeak_);
        left.countdown_ = right.countdown_ = countdown;
        return;
    }
#endif
    left.processBlock(leftSamples, count);
    right.processBlock(rightSamples, count);
}

double OLevelDetector::smoothPeak(double x)
{
    const double g = x > releasedPeak_ ? 1.0 : 0.08;
    releasedPeak_ = releasedPeak_ + (x - releasedPeak_) * g;
    return releasedPeak_;
}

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
            lanes[j] = a > lanes[j] ? a : lanes[j];
        }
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
    double v = 20.0 * std::log10(level) + 50.0 + 0.025;
    if (!(v >= 0.0))
        return 0.0f;
    if (v > 50.0)
        v = 50.0;
    return float(int16_t(v)) / 50.0f;
}
