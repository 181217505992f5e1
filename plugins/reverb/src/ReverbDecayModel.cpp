/*
 * Computes the reverb envelope in dB over time for each frequency layer, by stretching a curve
 * measured at one reference setting. The constructor turns the type's attack and decay segments
 * into table_, one entry per millisecond. The setters limit their input and run recompute(), which
 * derives the factors that map real time to a position in that table. level() then only maps the
 * time and interpolates between two entries, or extends the curve past its end.
 */
#include "reverb/ReverbDecayModel.h"

#include <algorithm>
#include <cmath>
#include <span>

#include "reverb/ReverbTexts.h"

namespace qb::reverb {
namespace {

struct AttackRecord {
    int32_t samples; // length of the rising part
    double slope; // rise per sample
};

// Time restarts at 0 in each segment, and its end should land near the next gain: 21268 *
// exp(-8.585911e-05 * 4000) is about 15086, the second Hall gain.
struct SegmentRecord {
    int32_t gain; // level at the segment's start
    double slope; // natural-log decay per sample
};

// Envelopes measured on the device at each type's reference settings, one segment per 4000
// samples at 44.1 kHz.
constexpr SegmentRecord kHallSegments[]
    = { { 21268, -8.585911e-05 }, { 15086, -5.561609e-05 }, { 12077, -3.675003e-05 },
          { 10426, -2.859895e-05 }, { 9299, -9.654691e-05 }, { 6320, -1.023373e-04 }, { 4197, -7.413425e-05 },
          { 3120, -1.41996e-04 }, { 1768, -1.444703e-04 }, { 992, -3.194689e-05 }, { 873, -8.717215e-05 },
          { 616, -3.38471e-05 }, { 538, -6.976134e-05 }, { 407, -6.090552e-05 }, { 319, -2.296696e-05 },
          { 291, -5.450054e-05 }, { 234, -1.770651e-05 }, { 218, -8.159232e-06 }, { 211, -2.620852e-05 } };
constexpr SegmentRecord kRoomSegments[] = { { 24015, -2.44e-04 }, { 9051, -3.23e-04 }, { 2489, -3.20e-04 },
    { 691, -3.24e-04 }, { 189, -3.18e-04 } };
constexpr SegmentRecord kPlateSegments[] = { { 19763, -9.93e-05 }, { 13284, -9.64e-05 }, { 9033, -7.37e-05 },
    { 6726, -6.61e-05 }, { 5162, -8.21e-05 }, { 3716, -7.45e-05 }, { 2757, -5.86e-05 }, { 2180, -5.95e-05 },
    { 1717, -4.51e-05 }, { 1433, -6.58e-05 }, { 1101, -5.76e-05 }, { 874, -4.96e-05 }, { 716, -5.45e-05 },
    { 575, -4.87e-05 }, { 473, -6.03e-05 }, { 371, -3.59e-05 }, { 321, -5.68e-05 }, { 255, -3.09e-05 },
    { 225, -4.64e-05 }, { 186, -1.49e-05 }, { 175, -1.62e-05 }, { 163, -3.74e-05 }, { 140, -2.2e-05 } };

struct Reference {
    AttackRecord attack;
    std::span<const SegmentRecord> segments;
    int32_t reverbTime; // step
    int32_t roomSize;
    int32_t decay;
};

const Reference& referenceOf(ReverbType type)
{
    static const Reference kReferences[kReverbTypeCount] = {
        { { 8199, 2.593975 }, kHallSegments, 26, 30, 51 },
        { { 2808, 8.55235 }, kRoomSegments, 2, 19, 26 },
        { { 1219, 16.212469 }, kPlateSegments, 25, 15, 0 },
    };
    const int32_t i = std::clamp(int32_t(type), 0, kReverbTypeCount - 1);
    return kReferences[i];
}

constexpr double kSamplesPerMs = ReverbDecayModel::kRate / 1000.0;
// Keeps 1 - attackRatio_ at 0.6 or more, so that divisor in recompute() cannot come near 0.
constexpr double kMaxAttackRatio = 0.4;

} // namespace

ReverbDecayModel::ReverbDecayModel(ReverbType type)
    : type_(type)
{
    const Reference& ref = referenceOf(type);
    const int32_t n = ref.attack.samples;
    const int32_t segments = int32_t(ref.segments.size());
    // Hall has 19 segments, so with 4000 samples each at 44.1 kHz, (19 * 4000 + 8199) / 44100 s
    // gives 1909 entries.
    const int32_t length = int32_t((double(segments) * kSegmentSamples + double(n)) / kRate * 1000.0);
    // Three entries at least, because entry 0 is worked out from entries 1 and 2.
    table_.assign(size_t(std::max(length, 3)), 0.0f);
    for (size_t t = 1; t < table_.size(); ++t) {
        const double a = double(t) * kSamplesPerMs;
        double c = 0.0;
        if (a < double(n)) {
            // The rising line meets the first segment: 8199 samples * 2.593975 is about 21268 for
            // Hall.
            c = a * ref.attack.slope;
        } else {
            const int32_t k = std::min(int32_t((a - double(n)) / kSegmentSamples), segments - 1);
            const SegmentRecord& s = ref.segments[size_t(k)];
            c = double(s.gain) * std::exp((a - double(n) - double(kSegmentSamples) * k) * s.slope);
        }
        table_[t] = float(20.0 * std::log10(c));
    }
    // At time 0 the amplitude is 0, whose logarithm is minus infinity, so entry 0 continues the
    // line through the next two.
    table_[0] = 2.0f * table_[1] - table_[2];
    // Converts natural-log decay per sample to dB per millisecond; Hall's last segment gives about
    // -0.01.
    lastSlopeDbPerMs_ = ref.segments.back().slope * kSamplesPerMs * 20.0 / std::log(10.0);

    referenceReverbTimeMs_ = reverbTimeSeconds(type, ref.roomSize, ref.reverbTime) * 1000.0;
    referenceAttackMs_ = double(n) / kSamplesPerMs;
    referenceDecay_ = ref.decay;
    reverbTime_ = ref.reverbTime;
    roomSize_ = ref.roomSize;
    decay_ = ref.decay;
    recompute();
}

double ReverbDecayModel::decayLaw()
{
    // The full range of 63 steps spans a factor of 16 in the attack ratio, before the cap in
    // recompute().
    return std::log(16.0) / 63.0;
}

void ReverbDecayModel::setReverbTime(int32_t step)
{
    reverbTime_ = std::clamp(step, 0, 69);
    recompute();
}

void ReverbDecayModel::setRoomSize(int32_t step)
{
    roomSize_ = std::clamp(step, 0, 31);
    recompute();
}

void ReverbDecayModel::setDecay(int32_t step)
{
    decay_ = std::clamp(step, 0, 63);
    recompute();
}

void ReverbDecayModel::setFrequencyGains(const std::array<double, kDecayLayers>& gains)
{
    // The comparison also turns NaN into 0.
    for (size_t i = 0; i < gains_.size(); ++i)
        gains_[i] = gains[i] > 0.0 ? gains[i] : 0.0;
    recompute();
}

double ReverbDecayModel::getFrequencyGain(int32_t layer) const
{
    return gains_[size_t(std::clamp(layer, 0, kDecayLayers - 1))];
}

void ReverbDecayModel::recompute()
{
    reverbTimeMs_ = reverbTimeSeconds(type_, roomSize_, reverbTime_) * 1000.0;
    const double f = std::exp(double(decay_ - referenceDecay_) * decayLaw());
    const double ratio = referenceAttackRatio();
    attackRatio_ = std::min(ratio * f, kMaxAttackRatio);
    attackMs_ = attackRatio_ * reverbTimeMs_;
    // Maps 0..attackMs_ onto the reference attack.
    attackScale_ = referenceAttackMs_ / attackMs_;
    // After the attack, u fits the rest of the reverb time to the rest of the reference time.
    const double u = referenceReverbTimeMs_ / reverbTimeMs_ * (1.0 - ratio) / (1.0 - attackRatio_);
    for (size_t i = 0; i < scales_.size(); ++i) {
        // A layer that never decays (a factor of 0 only comes from a -100 dB ratio) stays at
        // the table's last entry.
        scales_[i] = u / std::max(gains_[i], 1e-9);
        // Chosen so that at attackMs_ each layer sits at referenceAttackMs_, which joins attack
        // and decay without a jump. A gain of 0.5 doubles the scale, so that layer falls twice as
        // fast as one with a gain of 1.
        offsets_[i] = referenceAttackMs_ - attackMs_ * scales_[i];
    }
}

double ReverbDecayModel::level(int32_t layer, double tMs) const
{
    const size_t i = size_t(std::clamp(layer, 0, kDecayLayers - 1));
    const double x = tMs < attackMs_ ? tMs * attackScale_ : tMs * scales_[i] + offsets_[i];
    const double last = double(table_.size() - 1);
    // Written as a negation so that NaN also takes this branch.
    if (!(x < last)) {
        // Beyond the last entry (there is no next one to interpolate with) the measured
        // decay goes on at the last segment's rate.
        const double beyond = std::isfinite(x) ? x - last : 1e9;
        return double(table_.back()) + beyond * lastSlopeDbPerMs_;
    }
    const double xs = std::max(x, 0.0);
    const size_t k = size_t(xs);
    const double frac = xs - double(k);
    // x = 2.25 gives entry 2 plus a quarter of the step to entry 3; entry k + 1 exists because x
    // is below last.
    return double(table_[k]) + (double(table_[k + 1]) - double(table_[k])) * frac;
}

} // namespace qb::reverb
