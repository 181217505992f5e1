#pragma once
// A coefficient that glides to its target: every coefficient a parameter change moves is
// one, and the runtime always reads current.

namespace qb::ampsim {

struct Smoother {
    double target = 0.0;
    double current = 0.0;
    double coefficient = 0.0; // one-pole step per sample
    double minimumStep = 0.0; // the glide moves at least this far per sample
};

inline constexpr double kSmootherFrequency = 4.547284088; // Hz
inline constexpr double kSmootherMinimumStep = 1.2e-7;

// Designs the glide for fs and lands current on target. [any-thread]
void initSmoother(
    Smoother& s, double fs, double frequency = kSmootherFrequency, double minimumStep = kSmootherMinimumStep);

// One sample of glide: a one-pole step, then at least the minimum step toward the target,
// landing exactly on it without overshoot. Answers whether current equals target.
// [audio-thread, no-alloc]
inline bool advanceSmoother(Smoother& s)
{
    if (s.current == s.target)
        return true;
    double c = s.current + s.coefficient * (s.target - s.current);
    const double rest = s.target - c;
    if (rest <= s.minimumStep && rest >= -s.minimumStep)
        c = s.target;
    else
        c += rest > 0.0 ? s.minimumStep : -s.minimumStep;
    s.current = c;
    return c == s.target;
}

} // namespace qb::ampsim
