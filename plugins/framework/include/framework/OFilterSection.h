#pragma once
// IIR cascade in double precision: second-order stages in direct form I, then an
// optional first-order stage, with bilinear-transform designs.

#include <cstdint>
#include <vector>

// Not thread-safe. processSample allocates nothing; designs allocate only when the order
// changes. Feedback coefficients are stored with the sign they are added with:
// y = b0*x + b1*x1 + b2*x2 + a1*y1 + a2*y2.
class OFilterSection {
public:
    // Order 2, all coefficients 0 (outputs 0 until designed).
    OFilterSection();

    // Reorganises for order (negative = 0): order/2 second-order stages plus a first-order
    // stage when odd; coefficients and states zeroed. On an allocation failure the
    // section is left empty (order 0) and std::bad_alloc passes on.
    void setOrder(int32_t order);
    // Zeroes every coefficient and state.
    void reset();
    // Zeroes the states only.
    void clearState();

    // High-pass stage from a = -2 cos(theta) k and b = k^2 into second-order stage stage.
    void designHighpassStage(double a, double b, int32_t stage);
    // Butterworth high-pass of any order at frequency; keeps the states when the order
    // is unchanged.
    void designButterworthHighpass(int32_t order, double frequency, double sampleRate);
    // Butterworth low-pass of any order at frequency (the same stage angles).
    void designButterworthLowpass(int32_t order, double frequency, double sampleRate);
    // Second-order low-pass with quality q.
    void designLowpass2(double frequency, double q, double sampleRate);
    // y = c*x + (1 - c)*y1; answers 1 - c.
    double setOnePole(double c);
    // setOnePole(1 - exp(-2 pi frequency / sampleRate)).
    void designOnePole(double frequency, double sampleRate);
    // One-pole low-pass and high-pass (x = 1 - exp(-2 pi f / fs)).
    void designOnePoleLowpass(double frequency, double sampleRate);
    void designOnePoleHighpass(double frequency, double sampleRate);
    // First-order shelves; gainDb < 0 cuts, >= 0 boosts.
    void designLowShelf1(double frequency, double gainDb, double sampleRate);
    void designHighShelf1(double frequency, double gainDb, double sampleRate);

    // [audio-thread, no-alloc] Runs x through every stage; order 0 returns x.
    double processSample(double x);
    // Response of all stages at frequency in dB: 10 log10 |H|^2, or -100 when |H|^2 is not
    // positive.
    double magnitudeDb(double frequency, double sampleRate) const;

    int32_t getOrder() const { return order_; }
    // Stage coefficients {b0, b1, b2, a1, a2}; first-order {b0, b1, a1}. For tests and
    // display code.
    const double* stageCoefficients(int32_t stage) const;
    double firstOrderB0() const { return b0_; }
    double firstOrderB1() const { return b1_; }
    double firstOrderA1() const { return a1_; }

private:
    // The level detector's block loop keeps the states of its first-order smoothers in
    // registers.
    friend class OLevelDetector;

    bool isFirstOrderOnly() const { return evenOrder_ == 0 && odd_ != 0; }
    void ensureOrder(int32_t order);
    void setFirstOrder(double b0, double b1, double a1);

    std::vector<double> states_; // per stage x1, x2, y1, y2
    std::vector<double> coefficients_; // per stage b0, b1, b2, a1, a2
    double x1_ = 0.0;
    double y1_ = 0.0;
    double b0_ = 0.0;
    double b1_ = 0.0;
    double a1_ = 0.0;
    int32_t evenOrder_ = 0;
    int32_t odd_ = 0;
    int32_t order_ = 0;
};
