#pragma once
// Coefficients that glide to their targets: every coefficient a parameter change moves is
// one, and the runtime always reads current.

#include <array>
#include <cstddef>
#include <cstring>

namespace qb::ampsim {

inline constexpr double kSmootherFrequency = 4.547284088; // Hz
inline constexpr double kSmootherMinimumStep = 1.2e-7;

// The one-pole step per sample of a glide at frequency. [any-thread]
double smootherCoefficient(double fs, double frequency = kSmootherFrequency);

// One sample of glide from current toward target: a one-pole step, then at least the minimum
// step toward the target, landing exactly on it without overshoot; a value on its target
// stays as it is. For a double and, lane by lane with the same arithmetic, for a pair of
// them (the choices then made without branches).
template <class V> inline V glide(V current, V target, V coefficient, V minimumStep)
{
    const V c = current + coefficient * (target - current);
    const V rest = target - c;
    const V landed = ((rest <= minimumStep) & (rest >= -minimumStep))
        ? target
        : c + (rest > 0.0 ? minimumStep : -minimumStep);
    return current == target ? current : landed;
}

// N coefficients gliding at one rate, stored side by side so that a sample's glide of all of
// them runs two at a time.
template <size_t N> struct SmootherBank {
    std::array<double, N> target {};
    std::array<double, N> current {};
    double coefficient = 0.0;
    double minimumStep = 0.0;

    // Designs the glide for fs and lands every current on its target. [any-thread]
    void init(double fs, double frequency = kSmootherFrequency, double step = kSmootherMinimumStep)
    {
        coefficient = smootherCoefficient(fs, frequency);
        minimumStep = step;
        current = target;
    }

    // One sample of glide of every coefficient; answers whether each equals its target.
    // [audio-thread, no-alloc]
    bool advance()
    {
        using Pair = double __attribute__((vector_size(16)));
        using Mask = long long __attribute__((vector_size(16)));
        const Pair k = { coefficient, coefficient };
        const Pair m = { minimumStep, minimumStep };
        Mask open = { 0, 0 };
        for (size_t i = 0; i + 2 <= N; i += 2) {
            Pair c, t;
            std::memcpy(&c, &current[i], sizeof c);
            std::memcpy(&t, &target[i], sizeof t);
            const Pair next = glide(c, t, k, m);
            std::memcpy(&current[i], &next, sizeof next);
            open |= next != t;
        }
        bool settled = (open[0] | open[1]) == 0;
        if constexpr (N % 2 != 0) {
            current[N - 1] = glide(current[N - 1], target[N - 1], coefficient, minimumStep);
            settled &= current[N - 1] == target[N - 1];
        }
        return settled;
    }
};

} // namespace qb::ampsim
