#pragma once
// The channel strip's filter section: one biquad whose coefficients come from a peaking,
// low-shelf or high-shelf design, changed without clicks by running the old and the new
// filter side by side for 10 ms.

#include <array>
#include <cmath>
#include <cstdint>

namespace qb::chstrip {

// Two doubles processed side by side, one per channel; each lane's arithmetic is the same as
// a double's.
using DoublePair = double __attribute__((vector_size(16)));

// {b0, b1, b2, c1, c2} of y = b0 x + b1 x[n-1] + b2 x[n-2] + c1 y[n-1] + c2 y[n-2]; the
// feedback coefficients carry the sign they are added with.
using BiquadCoefficients = std::array<double, 5>;

// The design set of a section and its response.
class BiquadCascade {
public:
    // dB of the design set at frequency: 10 log10 |H|^2, or -100 when |H|^2 <= 0.
    double magnitudeDb(double frequency, double sampleRate) const;
    const BiquadCoefficients& designSet() const { return design_; }

protected:
    BiquadCoefficients design_ {};
};

// Not thread-safe: the owner orders designs, processing and response queries. Nothing
// allocates. A section starts with every set zero and a design pending, so it is silent
// for its first 10 ms and fades its first design in over the next 10 ms.
class ChStripEqFilter : public BiquadCascade {
public:
    // Frequencies in Hz, gains in dB (-100 dB is linear 0), shapeExponent and
    // referenceLevel (dB) shape the gain-dependent bandwidth and corner. A design above
    // sampleRate/2 - 10 Hz at a rate below 44100 Hz becomes a pass-through {1, 0, 0, 0, 0}.
    // Every design marks itself pending for the next crossfade.
    void designPeaking(double sampleRate, double frequency, double gainDb, double q, double shapeExponent,
        double referenceLevel);
    void designLowShelf(
        double sampleRate, double frequency, double gainDb, double shapeExponent, double referenceLevel);
    void designHighShelf(
        double sampleRate, double frequency, double gainDb, double shapeExponent, double referenceLevel);

    // The design set held, marked pending as a fresh design of the same values marks it:
    // the crossfade it starts is the one a repeated design would start.
    void designAgain() { pending_ = true; }

    // [audio-thread, no-alloc] One sample. A pending design starts its 10 ms crossfade only
    // when the running one has ended.
    double process(double sampleRate, double x);
    // [audio-thread, no-alloc] count samples in place: the same as count calls of process().
    void processBlock(double sampleRate, double* samples, int32_t count);

    // [audio-thread, no-alloc] A chain of sections over a block in place: left through
    // left[0..sections), then right (unless null) through right[0..sections), the same as
    // each filter's process() on every sample. Does it only when every filter is steady (no
    // crossfade running or pending) and each section's two filters share their design set;
    // false, nothing touched, otherwise. sections: 1 or 3.
    static bool processSteadyChain(ChStripEqFilter* const* left, ChStripEqFilter* const* right,
        int32_t sections, double sampleRate, double* leftSamples, double* rightSamples, int32_t count);

    const BiquadCoefficients& currentSet() const { return current_; }
    bool isDesignPending() const { return pending_; }

private:
    template <class Lane, int Sections> friend struct SteadyChain;

    bool isFilterPassThrough(double sampleRate, double frequency);
    // Samples of a crossfade at sampleRate: 10 ms.
    static double fadeLength(double sampleRate) { return sampleRate * 10.0 / 1000.0; }
    bool isSteady(double sampleRate) const { return !pending_ && counter_ >= fadeLength(sampleRate); }

    BiquadCoefficients current_ {};
    BiquadCoefficients previous_ {};
    std::array<double, 4> state_ {}; // x[n-1], x[n-2], y[n-1], y[n-2]
    std::array<double, 4> previousState_ {}; // of the previous set
    bool pending_ = true;
    double counter_ = 0.0; // samples since the running crossfade started
    double fadeExp_ = std::exp(5.0); // exp(-10 (counter - n/2) / n) of the running crossfade
    double fadeStep_ = std::exp(-10.0 / 441.0);
};

} // namespace qb::chstrip
