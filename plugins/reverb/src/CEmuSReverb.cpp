#include "reverb/CEmuSReverb.h"

#include <algorithm>
#include <cstring>

namespace qb::reverb {
namespace {

constexpr uint32_t kMask = CEmuSReverb::kMemoryCells - 1;

// The program adds a tiny noise to both inputs so that its recursive sections never decay
// into denormal numbers: 128 values of 1e-13 .. 4.5e-13 with alternating signs, read
// through a 127-entry index sequence. Any sub-audible noise of this size serves.
struct NoiseTables {
    std::array<float, 128> values {};
    std::array<uint8_t, 127> sequence {};
};

constexpr NoiseTables makeNoiseTables()
{
    NoiseTables t;
    uint32_t s = 0x2545F491u;
    auto next = [&s]() {
        s = s * 1664525u + 1013904223u;
        return s >> 8; // 24 bits
    };
    for (size_t i = 0; i < t.values.size(); ++i) {
        const double magnitude = 1.0e-13 + 3.5e-13 * double(next()) / double(1u << 24);
        t.values[i] = float(i % 2 == 0 ? magnitude : -magnitude);
    }
    for (size_t i = 0; i < t.sequence.size(); ++i)
        t.sequence[i] = uint8_t(next() & 127u);
    return t;
}

constexpr NoiseTables kNoise = makeNoiseTables();

// Register, cell and state ids of one side of the program; the right side runs the same
// blocks as the left on its own registers.
struct Side {
    int inputGainC; // c0 / c1
    int inputC; // high-pass and low-shelf triples: c4 / c10
    int inputS; // their states: s0 / s3
    int diffuserC; // 13 diffuser coefficients: c46 / c59
    int diffuserM; // their three lines, write then read: m0..m5 / m6..m11
    int directC; // direct and diffused weights: c120 / c122
    int earlyM; // the diffused signal's line (m36 / m41) and its four taps above it
    int earlyC; // the taps' gains and the weight of the last two: c124 / c129
    int earlyApC; // early all-pass: c72 / c76
    int earlyApM; // its line: m12 / m14
    int earlyS; // early damping states: s6 / s8
    int entryM; // four loop-entry taps of the tap line: m49 / m63
    int entryLastM; // the tap line's last tap: m59 / m73
    int entryC; // the four taps' gains: c137 / c152
    int entryLastC; // the last tap's gain: c147 / c162
    int entryApC; // loop-entry all-pass: c80 / c84
    int entryApM; // its line: m16 / m18
    int dampC; // damping of the feedback tap: c22 / c25
    int entryS; // its states: s10 / s12
    int tapLineM; // the tap line: m46 / m60
    int feedbackC; // feedback into it: c148 / c163
    int chainC; // three nested all-pass elements: c92 / c108
    int chainM; // their four lines' reads: m21 / m29 (each write one below)
    int loopFilterC; // the loop's two sections: c28, c31 / c37, c40
    int loopFilter2C;
    int loopS; // their states: s14 / s17
    int outerC; // the loop's outer all-pass element: c88 / c104
    int outerM; // its line's write: m20 / m28
    int ownWeightC; // weight of this side's early signal and first two taps: c164 / c168
    int ownGainC; // their gains: c134 / c149
    int ownTapM; // the taps: m47 / m61
    int entryWeightC; // weight of the loop entry: c165 / c169
    int otherAC; // weight of the other side's first two taps: c170 / c166
    int otherAGainC; // their gains: c156 / c141
    int otherAM; // the taps: m67 / m53
    int otherBC; // weight of the other side's next four taps: c171 / c167
    int otherBGainC; // their gains: c158 / c143
    int otherBM; // the taps: m69 / m55
    int outEarlyC; // output weights of the early taps and the loop: c172, c173 / c174, c175
    int outLoopC;
    int outFilterC; // output low-pass: c34 / c43
    int outS; // its states: s20 / s22
    int outGainC; // c2 / c3
    int blendC; // filtered and unfiltered reverb: c176 / c178
    int dryC; // dry and wet gains: c180 / c182
};

constexpr Side kLeft
    = { 0, 4, 0, 46, 0, 120, 36, 124, 72, 12, 6, 49, 59, 137, 147, 80, 16, 22, 10, 46, 148, 92, 21, 28, 31,
          14, 88, 20, 164, 134, 47, 165, 170, 156, 67, 171, 158, 69, 172, 173, 34, 20, 2, 176, 180 };
constexpr Side kRight
    = { 1, 10, 3, 59, 6, 122, 41, 129, 76, 14, 8, 63, 73, 152, 162, 84, 18, 25, 12, 60, 163, 108, 29, 37, 40,
          17, 104, 28, 168, 149, 61, 169, 166, 141, 53, 167, 143, 55, 174, 175, 43, 22, 3, 178, 182 };

// One frame's view of the registers, states and memory.
struct Frame {
    const double* c;
    const uint32_t* a;
    double* s;
    double* mem;
    uint32_t w;

    double& m(int k) const { return mem[(w + a[k]) & kMask]; }
    // A first-order section: out := cA in + cB previous in + cC previous out.
    double section(int first, double in, int previousIn, int previousOut) const
    {
        return c[first] * in + c[first + 1] * s[previousIn] + c[first + 2] * s[previousOut];
    }
};

// Within each block all memory reads happen before the block's writes; a cell written by
// an earlier block of the same frame is read new.

// 1. Input scaling, high-pass and low-shelf sections; answers the scaled input x and
// the filtered input u.
template <const Side& S> double input(const Frame& f, double in, double noise, double& u)
{
    const double x = (in + noise) * f.c[S.inputGainC];
    const double hp = f.section(S.inputC, x, S.inputS, S.inputS + 1);
    u = f.section(S.inputC + 3, hp, S.inputS + 1, S.inputS + 2);
    f.s[S.inputS] = x;
    f.s[S.inputS + 1] = hp;
    f.s[S.inputS + 2] = u;
    return x;
}

// 2.-3. Input diffusers. The second element's input term repeats the first element's
// product with its own coefficient (c54 / c67).
template <const Side& S> void diffusers(const Frame& f, double u)
{
    const double* k = f.c + S.diffuserC; // k[0] = c46 / c59
    const int m = S.diffuserM;
    const double r1 = f.m(m + 1), r3 = f.m(m + 3), r5 = f.m(m + 5);
    const double w0 = 2.0 * (k[3] * r1 + k[1] * u);
    const double p = 2.0 * (k[2] * r1 + k[0] * u);
    const double w2 = 2.0 * (k[5] * 2.0 * (k[2] * r1 + k[8] * u) + k[7] * r3);
    const double q = 2.0 * (k[4] * p + k[6] * r3);
    const double w4 = 2.0 * (k[12] * r5 + k[10] * q);
    const double r = 2.0 * (k[11] * r5 + k[9] * q);
    f.m(m) = w0;
    f.m(m + 2) = w2;
    f.m(m + 4) = w4;
    f.m(S.earlyM) = f.c[S.directC + 1] * r + f.c[S.directC] * u;
}

// 4.-5. Early part: four taps of the diffused signal, an all-pass and the damping
// section; answers the early signal d.
template <const Side& S> double early(const Frame& f)
{
    const double* g = f.c + S.earlyC;
    const double* k = f.c + S.earlyApC;
    const int t = S.earlyM;
    const double m1 = f.m(t + 1), m2 = f.m(t + 2), m3 = f.m(t + 3), m4 = f.m(t + 4),
                 line = f.m(S.earlyApM + 1);
    const double e = g[0] * m1 + g[1] * m2 + g[4] * (g[2] * m3 + g[3] * m4);
    f.m(S.earlyApM) = 2.0 * (k[3] * line + k[1] * e);
    const double v = 2.0 * (k[2] * line + k[0] * e);
    const double d = f.c[16] * v + f.c[17] * f.s[S.earlyS] + f.c[18] * f.s[S.earlyS + 1];
    f.s[S.earlyS] = v;
    f.s[S.earlyS + 1] = d;
    return d;
}

// 6.-7. Loop entry: four taps and the last tap through an all-pass; the damped fourth tap
// feeds the tap line back. Answers the entry signal j.
template <const Side& S> double entry(const Frame& f, double d)
{
    const double* g = f.c + S.entryC;
    const double* k = f.c + S.entryApC;
    const int t = S.entryM;
    const double m0 = f.m(t), m1 = f.m(t + 1), m2 = f.m(t + 2), m3 = f.m(t + 3), last = f.m(S.entryLastM),
                 line = f.m(S.entryApM + 1);
    const double gIn = g[0] * m0 + g[1] * m1 + g[2] * m2 + g[3] * m3 + f.c[S.entryLastC] * last;
    f.m(S.entryApM) = 2.0 * (k[3] * line + k[1] * gIn);
    const double j = 2.0 * (k[2] * line + k[0] * gIn);
    const double kd
        = f.c[S.dampC] * m3 + f.c[S.dampC + 1] * f.s[S.entryS] + f.c[S.dampC + 2] * f.s[S.entryS + 1];
    f.s[S.entryS] = m3;
    f.s[S.entryS + 1] = kd;
    f.m(S.tapLineM) = f.c[S.feedbackC] * kd + d;
    return j;
}

// 8.-9. Loop: three nested all-pass elements, two sections and the outer element, fed
// from both tap lines. Answers the loop's output o.
template <const Side& S> double loop(const Frame& f, double d, double j)
{
    const double* k = f.c + S.chainC; // k[0] = c92 / c108
    const int m = S.chainM;
    const double r1 = f.m(m), r3 = f.m(m + 2), r5 = f.m(m + 4), r7 = f.m(m + 6);
    const double own0 = f.m(S.ownTapM), own1 = f.m(S.ownTapM + 1);
    const double a0 = f.m(S.otherAM), a1 = f.m(S.otherAM + 1);
    const double b0 = f.m(S.otherBM), b1 = f.m(S.otherBM + 1), b2 = f.m(S.otherBM + 2),
                 b3 = f.m(S.otherBM + 3);
    const double w4 = 2.0 * (k[7] * r5 + k[5] * r3);
    const double t1 = 2.0 * (k[6] * r5 + k[4] * r3);
    const double w2 = 2.0 * (k[1] * r1 + k[3] * t1);
    const double t2 = 2.0 * (k[0] * r1 + k[2] * t1);
    const double w6 = 2.0 * (k[9] * t2 + k[11] * r7);
    const double t3 = 2.0 * (k[8] * t2 + k[10] * r7);
    const int st = S.loopS;
    const double y1 = f.section(S.loopFilterC, t3, st, st + 1);
    const double y2 = f.section(S.loopFilter2C, y1, st + 1, st + 2);
    f.s[st] = t3;
    f.s[st + 1] = y1;
    f.s[st + 2] = y2;
    const double* c = f.c;
    const double h = c[S.otherBC]
            * (c[S.otherBGainC] * b0 + c[S.otherBGainC + 1] * b1 + c[S.otherBGainC + 2] * b2
                + c[S.otherBGainC + 3] * b3)
        + c[S.ownWeightC] * (c[S.ownGainC] * d + c[S.ownGainC + 1] * own0 + c[S.ownGainC + 2] * own1)
        + c[S.entryWeightC] * j + c[S.otherAC] * (c[S.otherAGainC] * a0 + c[S.otherAGainC + 1] * a1);
    f.m(m + 3) = w4;
    f.m(m + 1) = w2;
    f.m(m + 5) = w6;
    const double* o = c + S.outerC;
    f.m(S.outerM) = 2.0 * (o[1] * h + o[3] * y2);
    return 2.0 * (o[0] * h + o[2] * y2);
}

// 10. Output low-pass and the dry/wet stage (x4 for the DSP's scaling).
template <const Side& S> double output(const Frame& f, double x, double o)
{
    const double* c = f.c;
    const double taps = c[S.earlyC + 2] * f.m(S.earlyM + 3) + c[S.earlyC + 3] * f.m(S.earlyM + 4);
    const double z = 2.0 * (c[S.outEarlyC] * taps + c[S.outLoopC] * o);
    const double w = f.section(S.outFilterC, z, S.outS, S.outS + 1);
    f.s[S.outS] = z;
    f.s[S.outS + 1] = w;
    return 4.0 * c[S.outGainC] * (c[S.dryC + 1] * (c[S.blendC] * w + c[S.blendC + 1] * z) + c[S.dryC] * x);
}

} // namespace

CEmuSReverb::CEmuSReverb()
    : memory_(std::make_unique<double[]>(kMemoryCells))
{
    bindRegisters(values_.data(), raw_.data(), kCoefficientCount, addressRegs_.data(), kAddressCount);
}

CEmuSReverb::~CEmuSReverb() = default;

void CEmuSReverb::clearMemory()
{
    states_.fill(0.0);
    std::fill_n(memory_.get(), kMemoryCells, 0.0);
}

bool CEmuSReverb::isFloatRegister(uint16_t) const
{
    return true;
}

int32_t CEmuSReverb::getMemorySize() const
{
    return kMemoryCells;
}

double CEmuSReverb::getCoefficient(int32_t i) const
{
    return values_[i >= 0 && i < kCoefficientCount ? size_t(i) : 0];
}

int16_t CEmuSReverb::getRawCoefficient(int32_t i) const
{
    return int16_t(raw_[i >= 0 && i < kCoefficientCount ? size_t(i) : 0]);
}

uint32_t CEmuSReverb::getAddress(int32_t i) const
{
    return addressRegs_[i >= 0 && i < kAddressCount ? size_t(i) : 0];
}

void CEmuSReverb::setWritePosition(int32_t position)
{
    writePosition_ = int32_t(uint32_t(position) & kMask);
}

double CEmuSReverb::nextNoise()
{
    const double n = kNoise.values[(kNoise.sequence[noiseSequence_] + noiseStep_) & 127u];
    noiseStep_ = (noiseStep_ + 1) & 127u;
    noiseSequence_ = noiseSequence_ + 1 == kNoise.sequence.size() ? 0 : noiseSequence_ + 1;
    return n;
}

void CEmuSReverb::process(const double* in, double* out, int32_t frames)
{
    if (in == nullptr || out == nullptr || frames <= 0)
        return;

    // Local copies for the block: nothing the program writes can alias them, so the
    // compiler keeps them out of the memory traffic of the delay lines.
    double c[kCoefficientCount];
    std::memcpy(c, values_.data(), sizeof c);
    uint32_t a[kAddressCount];
    std::memcpy(a, addressRegs_.data(), sizeof a);
    double s[24];
    std::memcpy(s, states_.data(), sizeof s);
    Frame f { c, a, s, memory_.get(), uint32_t(writePosition_) };

    for (int32_t i = 0; i < frames; ++i) {
        const double nL = nextNoise();
        const double nR = nextNoise();
        double uL = 0.0, uR = 0.0;
        const double xL = input<kLeft>(f, in[2 * i], nL, uL);
        const double xR = input<kRight>(f, in[2 * i + 1], nR, uR);
        diffusers<kLeft>(f, uL);
        diffusers<kRight>(f, uR);
        const double dL = early<kLeft>(f);
        const double dR = early<kRight>(f);
        const double jL = entry<kLeft>(f, dL);
        const double jR = entry<kRight>(f, dR);
        const double oL = loop<kLeft>(f, dL, jL);
        const double oR = loop<kRight>(f, dR, jR);
        out[2 * i] = output<kLeft>(f, xL, oL);
        out[2 * i + 1] = output<kRight>(f, xR, oR);
        // 11. The origin moves down one cell per frame.
        f.w = (f.w - 1) & kMask;
    }

    std::memcpy(states_.data(), s, sizeof s);
    writePosition_ = int32_t(f.w);
}

} // namespace qb::reverb
