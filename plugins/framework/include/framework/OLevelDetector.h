#pragma once
// Meter detector: smoothed RMS level averaged over a caller-started window, with a
// released peak.

#include <cstdint>

#include "framework/OFilterSection.h"

// Not thread-safe; processSample allocates nothing.
class OLevelDetector {
public:
    // Smoothers designed as one-poles at 2 Hz for sampleRate.
    explicit OLevelDetector(double sampleRate);

    // Starts a window of samples (negative = 0): clears the running sum and window peak.
    void setWindow(int32_t samples);
    // Clears the smoother states and the released peak.
    void reset();
    // Redesigns for sampleRate: the two smoothers as first-order Butterworth low-passes
    // at the smoothing frequency, the third section as a second-order low-pass (q 1/sqrt 2).
    void setSampleRate(double sampleRate);
    // [audio-thread] Answers the smoothed RMS of x; on the window's last sample it
    // stores the average and answers the released peak.
    double processSample(double x);
    // [audio-thread, no-alloc] count samples: the same as count calls of processSample, with
    // their answers dropped.
    void processBlock(const double* samples, int32_t count);
    // [audio-thread, no-alloc] The same as left.processBlock(l, count) and
    // right.processBlock(r, count), both detectors in one pair of lanes.
    static void processPair(
        OLevelDetector& left, const double* l, OLevelDetector& right, const double* r, int32_t count);
    // Peak release: rises at once, falls 8 % of the way per call.
    double smoothPeak(double x);
    // [audio-thread] Ends a window for a meter that shows only the peak: stores and answers
    // the released peak of the window's largest magnitude, as the window's last
    // processSample would. The RMS smoothing is skipped: the smoothers and the average stay
    // as they were.
    double processPeak(double windowPeak);

    // Mean RMS of the last completed window (linear, 1.0 = full scale).
    double getAverage() const { return average_; }
    // Released peak of the last completed window.
    double getPeak() const { return peakOutput_; }
    double getSampleRate() const { return sampleRate_; }

private:
    double sampleRate_;
    double average_ = 0.0;
    double sum_ = 0.0;
    double smoothingFrequency_ = 2.0;
    int32_t countdown_ = 0;
    int32_t window_ = 0;
    OFilterSection smootherA_;
    OFilterSection smootherB_;
    OFilterSection smootherC_; // designed with the rate; not on the signal path
    double peakOutput_ = 0.0;
    double windowPeak_ = 0.0;
    double releasedPeak_ = 0.0;
};

// Largest magnitude of count samples (0 for none); NaNs are passed over, as processSample
// passes them over. [audio-thread]
double blockPeak(const float* samples, int32_t count);

// Meter position of a linear level: the top 50 dB in 1 dB steps, 1.0 at full scale.
// Silence, negative and NaN levels give exactly 0.0.
float meterValueFromLevel(double level);
