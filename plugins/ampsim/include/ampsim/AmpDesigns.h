#pragma once
// Coefficient designs of the amp models: bilinear biquads and first-order sections by kind,
// a one-pole that keeps its 44.1 kHz magnitude at other rates, shelves from analogue
// corners, the passive networks of an amplifier (gain, presence, tone stack) from their
// parts and pot positions, pot tapers and decibel tables.
//
// Everything is double precision and pure: [any-thread], no allocation. Component records
// are static model tables of 32-bit floats, widened when a design reads them. The bilinear
// designs (and the one-pole's matching point) hold a corner at 0.45 x fs at most, so that a
// model stays stable at a rate whose Nyquist frequency lies below its corners.

#include <cstdint>

namespace qb::ampsim {

// The single-precision value of pi the designs use.
inline constexpr double kPiF = 3.1415927410125732;

// y = b0 x[n] + b1 x[n-1] + b2 x[n-2] + a1 y[n-1] + a2 y[n-2]: the feedback terms are added,
// so a1 and a2 are the negated denominator terms. First-order designs leave b2 = a2 = 0.
struct BiquadCoefficients {
    double b0 = 0.0;
    double b1 = 0.0;
    double b2 = 0.0;
    double a1 = 0.0;
    double a2 = 0.0;
};

// Filter kinds of a design request; any other value designs a pass-through (b0 = 1).
enum BiquadKind : int16_t {
    kLowPass = 1,
    kHighPass = 2,
    kLowShelf = 3,
    kHighShelf = 4,
    kPeaking = 5, // always second order
    kLowShelfScaled = 10, // low shelf whose corner moves with the gain
    kHighShelfScaled = 11, // high shelf whose corner moves with the gain
};

struct BiquadSpec {
    int16_t kind = 0;
    int16_t secondOrder = 0; // 1 second order, 0 first order
    double frequency = 0.0; // Hz
    double gainDb = 0.0; // dB
    double q = 1.0;
    double factor = 1.0; // multiplies b0, b1 and b2 after the design
};

// One colour section of a cabinet record (36 bytes in the model tables).
struct SectionSpec {
    int16_t mode = 0; // 1 forces one second-order design
    int16_t kind = 0; // BiquadKind
    int16_t secondKind = 0; // kind of the second first-order design, or what is combined
    int16_t combine = 0; // 1 parallel, 0 cascade
    float frequency = 0.0f; // Hz
    float gainDb = 0.0f;
    float q = 1.0f;
    float factor = 1.0f;
    float frequency2 = 0.0f;
    float gainDb2 = 0.0f;
    float factor2 = 1.0f;
};
static_assert(sizeof(SectionSpec) == 36);

// A first-order design (x + y z^-1) / (1 - z z^-1): numerator b0 = x, b1 = y, pole z.
struct SectionCoefficients {
    double x = 0.0;
    double y = 0.0;
    double z = 0.0;
};

// The pair of the corrected low-pass: a one-pole p1 = 1 - p and the zero blend q.
struct CorrectedLowPassCoefficients {
    double p1 = 0.0;
    double q = 0.0;
};

// The first-order shelf: integrator coefficient k and shelf amount h.
struct ShelfCoefficients {
    double k = 0.0;
    double h = 0.0;
};

// Gain network {R0, R1, C0, pot P, C1, R2} (ohms, farads; R2 <= 0: no pot shunt).
struct GainNetworkParts {
    float r0, r1, c0, pot, c1, r2;
};

// RC network {R0, R1, R2, pot s, C, R3}.
struct RcNetworkParts {
    float r0, r1, r2, pot, c, r3;
};

// Presence network: the RC network, then the feedback scale b/a and the loop corner f0 (Hz).
struct PresenceNetworkParts {
    RcNetworkParts rc;
    float a, b, f0, reserved;
};

// Tone stack {R1 treble, R2 middle, R3 bass, their taper curves, C1..C3, R4, R5, mode,
// output scale}. Mode 1: the middle pot's rest adds to the bass leg; mode 2: the middle leg
// follows the bass pot; other modes: independent.
struct ToneStackParts {
    float r1, r2, r3;
    int16_t taper1, taper2, taper3;
    float c1, c2, c3, r4, r5;
    int16_t mode;
    float scale;
};

// The ten tone-stack coefficients as the runtime stores them (E and D already scaled).
struct ToneStackCoefficients {
    double k[10] = {};
};

// Raw outputs of the tone-stack design, before the engine's scaling of E and D.
struct ToneStackDesign {
    double e = 0.0, d = 0.0, c = 0.0, b = 0.0;
    double dOverT = 0.0; // middle tap ratio
    double oneMinusGc = 0.0;
    double o = 1.0, r = 0.0; // bass-leg one-pole and its blend
    double kTreble = 0.0;
};

// Bilinear design by kind and order; then b0..b2 times spec.factor. First-order designs,
// the second-order low-pass, high-pass and peaking truncate fs to an integer.
BiquadCoefficients designBiquad(double fs, const BiquadSpec& spec);
// number 1..13: 2/8 high-pass, 3/9 low shelf, 4/10 high shelf, 5/11 scaled low shelf,
// 6/12 scaled high shelf, 13 peaking, any other low-pass; above 6 second order. All five
// coefficients are then scaled by 2^-shift.
BiquadCoefficients designBiquadByNumber(
    int32_t number, double fs, double f, double gainDb, double q, double factor, int32_t shift);
// One cabinet colour section; all five scaled by 2^-shift, b0..b2 also by gain.
BiquadCoefficients designSection(double fs, const SectionSpec& spec, double gain, int32_t shift);

// One-pole coefficient whose magnitude at f (at most 11025 Hz) equals that of the 44.1 kHz
// design 1 - exp(-2 pi' f / 44100). f <= 0 gives 0.
double matchedOnePole(double fs, double f);
// (1 - t) / (1 + t) with t = tan(pi' f / fs).
double allpassCoefficient(double fs, double f);
// 2t / (1 + t).
double trapezoidOnePole(double fs, double f);
// The one-pole with zero at the angular corner omega (rad/s) scaled by gain:
// {b0, b1, a1} as {x, y, z}.
SectionCoefficients designOnePoleWithZero(double fs, double omega, double gain);
// Low-pass at f whose zero corrects the bilinear droop near Nyquist.
CorrectedLowPassCoefficients designCorrectedLowPass(double fs, double f);
// Shelf of the shelf stage: variant 0 full, 1 half, other values no shelf.
ShelfCoefficients designFirstOrderShelf(double fs, double f, double gainDb, int32_t variant);
// First-order shelf from an angular corner omega, a corner ratio c (> 0) and a gain d.
SectionCoefficients designShelfFromCorners(double fs, double omega, double ratio, double gain);

// Passive networks; p is the pot position 0..1 after its taper.
SectionCoefficients designRcNetwork(double fs, const RcNetworkParts& parts, double p);
struct PresenceCoefficients {
    double x = 0.0, y = 0.0, z = 0.0, w = 0.0;
};
PresenceCoefficients designPresenceNetwork(double fs, const PresenceNetworkParts& parts, double p);
struct GainNetworkCoefficients {
    SectionCoefficients first, second;
};
// p is held to 1e-6..0.999; a position below 1e-6 closes the first section (C = 0).
GainNetworkCoefficients designGainNetwork(double fs, const GainNetworkParts& parts, double p);
ToneStackDesign designToneStack(
    double fs, const ToneStackParts& parts, double bass, double middle, double treble);
// The runtime coefficients k0..k9 of a design with E and D divided by divisor (64 or 256).
ToneStackCoefficients toneStackCoefficients(const ToneStackDesign& design, double divisor);

// Pot taper curves 0..4 (1 and unknown curves are linear); the result is held to 0..1.
double potTaper(double x, int32_t curve);
// 10^(i/40): 0.5 dB per step.
double dbStepGain(int16_t i);
// min(32767, trunc((32768 >> shift) * g)), g = 10^((i - 64)/20) for i 40..88 (1 dB steps,
// 64 = 0 dB), held at -24 dB below and +24 dB above.
int32_t dbIndexQ15(int32_t i, int32_t shift);

} // namespace qb::ampsim
