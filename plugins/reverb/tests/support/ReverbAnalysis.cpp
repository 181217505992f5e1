/*
 * Renders the reverb's impulse response and reduces it, or the display model's curve, to figures
 * such as decay times, echo density, repetition, flutter and dips. A response is one channel of
 * samples, and the rate passed to a measure must be the one it was rendered at. Most measures cut
 * the response into equal windows, take the energy of each and work on those levels in decibels,
 * often after finding the onset or the usable part of the tail. Several return NAN when there is
 * too little signal to judge, so callers must expect it.
 */
#include "support/ReverbAnalysis.h"

#include <algorithm>
#include <cmath>
#include <complex>
#include <numbers>

#include "reverb/CEmuSReverb.h"
#include "reverb/CFxSReverb.h"
#include "reverb/ReverbDisplayModel.h"
#include "reverb/ReverbParameters.h"
#include "reverb/ReverbTexts.h"

namespace qb::test {
namespace {

// A biquad in direct form I.
struct Biquad {
    // Already divided by a0, which is why run() contains no division.
    double b0, b1, b2, a1, a2;
    // The filter's memory lasts from one run() to the next, so an object serves a single signal,
    // fed in order.
    double x1 = 0, x2 = 0, y1 = 0, y2 = 0;
    double run(double x)
    {
        const double y = b0 * x + b1 * x1 + b2 * x2 - a1 * y1 - a2 * y2;
        x2 = x1;
        x1 = x;
        y2 = y1;
        y1 = y;
        return y;
    }
};

// Butterworth sections (q = 1/sqrt 2) from the usual bilinear designs.
Biquad lowPass(double hz, double rate)
{
    // The design's alpha is sin(w) / (2q); with q = 1/sqrt 2 that becomes sin(w) / sqrt 2.
    const double w = 2.0 * std::numbers::pi * hz / rate, alpha = std::sin(w) / std::numbers::sqrt2;
    const double c = std::cos(w), a0 = 1.0 + alpha;
    return { (1.0 - c) / 2.0 / a0, (1.0 - c) / a0, (1.0 - c) / 2.0 / a0, -2.0 * c / a0, (1.0 - alpha) / a0 };
}

Biquad highPass(double hz, double rate)
{
    const double w = 2.0 * std::numbers::pi * hz / rate, alpha = std::sin(w) / std::numbers::sqrt2;
    const double c = std::cos(w), a0 = 1.0 + alpha;
    // The three numerator terms sum to zero, which blocks a constant signal completely, while the
    // gain at half the sample rate is 1.
    return { (1.0 + c) / 2.0 / a0, -(1.0 + c) / a0, (1.0 + c) / 2.0 / a0, -2.0 * c / a0, (1.0 - alpha) / a0 };
}

// The first sample above a thousandth of the peak (-60 dB). The comparison is strict, so silence
// has no onset and yields r.size().
size_t onsetOf(const std::vector<double>& r)
{
    double peak = 0.0;
    for (const double v : r)
        peak = std::max(peak, std::fabs(v));
    for (size_t i = 0; i < r.size(); ++i)
        if (std::fabs(r[i]) > peak * 1e-3)
            return i;
    return r.size();
}

// Energy of consecutive windows of n samples from `from` on.
std::vector<double> windowEnergies(const std::vector<double>& r, size_t from, size_t n)
{
    std::vector<double> e;
    // Only whole windows count; a shorter remainder is dropped. n must be at least 1, because it
    // is what moves the loop on.
    for (size_t at = from; at + n <= r.size(); at += n) {
        double sum = 0.0;
        for (size_t i = at; i < at + n; ++i)
            sum += r[i] * r[i];
        e.push_back(sum);
    }
    return e;
}

// Slope and intercept of the least-squares line through (x, y).
std::pair<double, double> fitLine(const std::vector<double>& x, const std::vector<double>& y)
{
    const double n = double(x.size());
    double sx = 0, sy = 0, sxx = 0, sxy = 0;
    for (size_t i = 0; i < x.size(); ++i) {
        sx += x[i];
        sy += y[i];
        sxx += x[i] * x[i];
        sxy += x[i] * y[i];
    }
    const double d = n * sxx - sx * sx;
    // A line needs two points with different x; otherwise the denominator is zero.
    if (x.size() < 2 || d == 0.0)
        return { NAN, NAN };
    const double slope = (n * sxy - sx * sy) / d;
    return { slope, (sy - slope * sx) / n };
}

// The tail the repetition and flutter measures look at: from 150 ms after the onset until its
// 20 ms level is 40 dB below the level there. [first, last) in samples.
std::pair<size_t, size_t> tailSpan(const std::vector<double>& r, double rate)
{
    const size_t first = onsetOf(r) + size_t(0.15 * rate);
    const size_t n = size_t(0.02 * rate);
    const std::vector<double> e = windowEnergies(r, first, n);
    if (e.empty())
        return { first, first };
    size_t k = 0;
    // Energies are compared, so 40 dB is a factor of 1e-4. A silent first window stops this at
    // once and gives an empty span.
    while (k < e.size() && e[k] > e[0] * 1e-4)
        ++k;
    return { first, first + k * n };
}

// The tail's levels (dB) over consecutive windows of windowSeconds, and where the first starts.
std::pair<std::vector<double>, size_t> tailLevels(
    const std::vector<double>& r, double rate, double windowSeconds)
{
    // The response is cut at the end of the span before it is windowed, so no window reaches past
    // it. The floor of 1e-300 keeps a silent window at -3000 dB instead of minus infinity, which
    // would spoil the line fits.
    const auto [first, last] = tailSpan(r, rate);
    std::vector<double> level;
    for (const double e :
        windowEnergies(std::vector<double>(r.begin(), r.begin() + last), first, size_t(windowSeconds * rate)))
        level.push_back(10.0 * std::log10(std::max(e, 1e-300)));
    return { level, first };
}

// The straight line through levels [from, to] against their index.
std::pair<double, double> lineThrough(const std::vector<double>& level, size_t from, size_t to)
{
    // x is the window index, so the slope is in dB per window; `to` is included.
    std::vector<double> x, y;
    for (size_t j = from; j <= to; ++j) {
        x.push_back(double(j));
        y.push_back(level[j]);
    }
    return fitLine(x, y);
}

// In-place radix-2 transform: bit-reversed reordering, then butterflies of doubling length. The
// size must be a power of two. The inverse only flips the sign of the angle and does not divide by
// n, so callers must scale or use ratios.
void fft(std::vector<std::complex<double>>& a, bool inverse)
{
    const size_t n = a.size();
    for (size_t i = 1, j = 0; i < n; ++i) {
        size_t bit = n >> 1;
        for (; j & bit; bit >>= 1)
            j ^= bit;
        j ^= bit;
        // Swapping only when i < j exchanges a pair once; without the test the second visit would
        // undo it. With n = 8, index 1 trades with 4.
        if (i < j)
            std::swap(a[i], a[j]);
    }
    for (size_t len = 2; len <= n; len <<= 1) {
        const double angle = 2.0 * std::numbers::pi / double(len) * (inverse ? 1.0 : -1.0);
        const std::complex<double> step(std::cos(angle), std::sin(angle));
        for (size_t i = 0; i < n; i += len) {
            std::complex<double> w(1.0);
            for (size_t k = 0; k < len / 2; ++k) {
                const std::complex<double> u = a[i + k], v = a[i + k + len / 2] * w;
                a[i + k] = u + v;
                a[i + k + len / 2] = u - v;
                w *= step;
            }
        }
    }
}

} // namespace

int32_t neutralRoomSize(reverb::ReverbType type)
{
    // At these sizes the reverb time table applies unscaled: a plate of 15 at time step 69 gives
    // 30.0 s.
    return type == reverb::ReverbType::kRoom ? 19 : type == reverb::ReverbType::kPlate ? 15 : 30;
}

std::array<int32_t, 11> measurementSteps(
    reverb::ReverbType type, int32_t reverbTime, int32_t roomSize, int32_t highRatio, int32_t lowRatio)
{
    using namespace reverb;
    std::array<int32_t, 11> s {};
    s[kStepReverbTime] = reverbTime;
    s[kStepInitialDelay] = 0;
    s[kStepDecay] = 32;
    // A negative room size asks for the type's neutral one.
    s[kStepRoomSize] = roomSize < 0 ? neutralRoomSize(type) : roomSize;
    s[kStepDiffusion] = 10;
    // The filters stand at their outermost steps, 20 Hz and 20 kHz, and the mix at 100%, so the
    // response is as little coloured by them as the steps allow.
    s[kStepHpf] = 0;
    s[kStepLpf] = 60;
    s[kStepHighRatio] = highRatio;
    s[kStepLowRatio] = lowRatio;
    s[kStepLowFreq] = 32;
    s[kStepMix] = 127;
    return s;
}

std::vector<double> programImpulseResponse(reverb::ReverbType type, const std::array<int32_t, 11>& steps,
    int32_t rate, double untilDb, double mostSeconds, size_t channel)
{
    // Declared before the calculator that receives its address, so it is destroyed after it.
    reverb::CEmuSReverb emulation;
    reverb::CFxSReverb calculator(&emulation, type);
    calculator.setSampleRate(rate);
    for (size_t i = 0; i < steps.size(); ++i)
        calculator.setValue(int32_t(i), uint16_t(steps[i]));
    // Blocks of 10 ms, 480 frames at 48 kHz, in interleaved stereo, so a second takes 100 blocks.
    const size_t block = size_t(rate / 100);
    const size_t most = size_t(mostSeconds * 100.0);
    // untilDb is a positive drop: 60 becomes an energy ratio of 1e-6.
    const double below = std::pow(10.0, -untilDb / 10.0);
    std::vector<double> in(2 * block, 0.0), out(2 * block);
    std::vector<double> response, energy;
    double loudest = 0.0;
    for (size_t k = 0; k < most; ++k) {
        // A unit impulse on both channels in the very first frame; resetting it to zero afterwards
        // leaves silent input for the remaining blocks.
        in[0] = in[1] = k == 0 ? 1.0 : 0.0;
        calculator.process(in.data(), out.data(), int32_t(block));
        double e = 0.0;
        for (size_t i = 0; i < block; ++i) {
            const double v = out[2 * i + channel];
            response.push_back(v);
            e += v * v;
        }
        energy.push_back(e);
        // The stop is judged on the last ten blocks together, 100 ms, so a short gap between
        // reflections does not end the rendering. Silence before the first sound does not either,
        // since 0 < 0 is false.
        if (energy.size() >= 10) {
            double recent = 0.0;
            for (size_t j = energy.size() - 10; j < energy.size(); ++j)
                recent += energy[j];
            loudest = std::max(loudest, recent);
            if (recent < loudest * below)
                break;
        }
    }
    return response;
}

double decayFitSeconds(const std::vector<double>& energies, double windowSeconds, double fromDb, double toDb)
{
    std::vector<double> curve(energies.size());
    double sum = 0.0;
    // Backward integration: curve[k] is the energy from window k to the end, so it cannot rise
    // with k. The final sum is the total, which puts the curve's start at 0 dB.
    for (size_t k = energies.size(); k-- > 0;) {
        sum += energies[k];
        curve[k] = sum;
    }
    if (!(sum > 0.0))
        return NAN;
    std::vector<double> x, y;
    for (size_t k = 0; k < curve.size(); ++k) {
        const double db = 10.0 * std::log10(curve[k] / sum);
        // Skipping above fromDb and stopping below toDb picks one connected stretch, because the
        // curve only falls.
        if (db > fromDb)
            continue;
        if (db < toDb)
            break;
        x.push_back(double(k) * windowSeconds);
        y.push_back(db);
    }
    if (x.size() < 3)
        return NAN;
    const double slope = fitLine(x, y).first;
    // The slope is in dB per second and is extended to a 60 dB fall: -30 dB/s gives 2 s. A curve
    // that does not fall has no decay time.
    return slope < 0.0 ? -60.0 / slope : NAN;
}

double t30FromEnergies(const std::vector<double>& energies, double windowSeconds)
{
    return decayFitSeconds(energies, windowSeconds, -5.0, -35.0);
}

std::vector<double> windowEnergies(const std::vector<double>& response, size_t window)
{
    return windowEnergies(response, 0, window);
}

double graphT30Seconds(reverb::ReverbType type, const std::array<int32_t, 11>& steps)
{
    reverb::ReverbDisplayModel model;
    model.setType(type);
    for (int32_t i = 0; i < reverb::kParamBypass; ++i)
        model.setStep(i, steps[size_t(i)]);
    std::vector<double> energy;
    const double top = model.level(1, model.attackMs());
    for (double t = 0.0;; t += 10.0) {
        // The model is sampled in the middle of each 10 ms window and turned from decibels back
        // into energy, so it passes through the same fit as a rendered response.
        const double db = model.level(1, t + 5.0);
        energy.push_back(std::pow(10.0, db / 10.0));
        // The loop ends only here, so the level has to fall 80 dB below its value at the attack.
        // That lies far beneath the -35 dB where the fit stops, so the missing remainder hardly
        // bends the curve.
        if (t > model.attackMs() && db < top - 80.0)
            break;
    }
    return t30FromEnergies(energy, 0.01);
}

double graphBandSeconds(reverb::ReverbType type, const std::array<int32_t, 11>& steps, double hz)
{
    reverb::ReverbDisplayModel model;
    model.setType(type);
    for (int32_t i = 0; i < reverb::kParamBypass; ++i)
        model.setStep(i, steps[size_t(i)]);
    // The factor at hz scales the overall reverb time, taken from the room size and time steps.
    return model.reverbTimeFactor(hz)
        * reverb::reverbTimeSeconds(type, steps[reverb::kStepRoomSize], steps[reverb::kStepReverbTime]);
}

double t30Seconds(const std::vector<double>& response, double rate)
{
    const size_t n = size_t(rate / 100.0);
    // The true window length is passed, not 0.01: at 22050 Hz n is 220, which is 9.977 ms.
    return t30FromEnergies(windowEnergies(response, 0, n), double(n) / rate);
}

double octaveT30Seconds(const std::vector<double>& response, double rate, double centreHz)
{
    // The band runs from centre / sqrt 2 to centre x sqrt 2, about 707 to 1414 Hz around 1 kHz.
    // Two sections a side double the steepness. The copies are made before any sample runs, so
    // they start with empty memories.
    Biquad h1 = highPass(centreHz / std::numbers::sqrt2, rate), h2 = h1;
    Biquad l1 = lowPass(centreHz * std::numbers::sqrt2, rate), l2 = l1;
    std::vector<double> band(response.size());
    for (size_t i = 0; i < band.size(); ++i)
        band[i] = l2.run(l1.run(h2.run(h1.run(response[i]))));
    return t30Seconds(band, rate);
}

std::vector<std::pair<double, double>> echoDensityProfile(const std::vector<double>& response, double rate)
{
    const size_t onset = onsetOf(response);
    const size_t n = size_t(0.02 * rate);
    // The share of Gaussian noise lying beyond one standard deviation, about 0.317. Dividing by it
    // makes dense, noise-like reverberation read near 1 and a few separate echoes read near 0.
    const double gauss = std::erfc(1.0 / std::numbers::sqrt2);
    const size_t step = std::max<size_t>(1, n / 8);
    std::vector<std::pair<double, double>> profile;
    for (size_t at = onset; at + n <= response.size(); at += step) {
        double energy = 0.0;
        for (size_t i = at; i < at + n; ++i)
            energy += response[i] * response[i];
        const double sigma = std::sqrt(energy / double(n));
        // A silent window has no spread to measure against and gets no entry.
        if (sigma == 0.0)
            continue;
        size_t outside = 0;
        for (size_t i = at; i < at + n; ++i)
            outside += std::fabs(response[i]) > sigma ? 1 : 0;
        // Times are those of the window's centre, counted from the onset.
        profile.emplace_back(double(at + n / 2 - onset) / rate, double(outside) / double(n) / gauss);
    }
    return profile;
}

double echoDensityOnsetSeconds(const std::vector<double>& response, double rate, double level)
{
    for (const auto& [seconds, density] : echoDensityProfile(response, rate))
        if (density >= level)
            return seconds;
    return NAN;
}

std::pair<double, double> leastEchoDensityOnceDense(const std::vector<double>& response, double rate)
{
    const auto [first, last] = tailSpan(response, rate);
    // The tail's end is converted to seconds from the onset, the time base of the density profile.
    const double until = double(last - onsetOf(response)) / rate;
    std::pair<double, double> least { NAN, NAN };
    bool dense = false;
    for (const auto& [seconds, density] : echoDensityProfile(response, rate)) {
        dense = dense || density >= 0.9;
        // The negated comparison lets the first dense window replace NAN, as comparisons with NAN
        // are false. After that only a lower density replaces it.
        if (dense && seconds <= until && !(density >= least.second))
            least = { seconds, density };
    }
    return least;
}

std::vector<double> halfRate(const std::vector<double>& response)
{
    // A Blackman-windowed sinc with its cutoff at 0.227 of the rate: 21.8 kHz at 96 kHz.
    constexpr int kHalf = 80;
    constexpr double kCutoff = 0.227;
    std::array<double, 2 * kHalf + 1> taps {};
    double sum = 0.0;
    for (int k = -kHalf; k <= kHalf; ++k) {
        const double x = 2.0 * std::numbers::pi * double(k + kHalf) / double(2 * kHalf);
        const double window = 0.42 - 0.5 * std::cos(x) + 0.08 * std::cos(2.0 * x);
        const double sinc = k == 0 ? 2.0 * kCutoff
                                   : std::sin(2.0 * std::numbers::pi * kCutoff * k) / (std::numbers::pi * k);
        taps[size_t(k + kHalf)] = sinc * window;
        sum += sinc * window;
    }
    std::vector<double> out;
    // Only every second output is computed. The taps are centred on sample i, so the result is not
    // delayed, and samples beyond either end count as zero.
    for (size_t i = 0; i < response.size(); i += 2) {
        double y = 0.0;
        for (int k = -kHalf; k <= kHalf; ++k) {
            const ptrdiff_t j = ptrdiff_t(i) - k;
            if (j >= 0 && size_t(j) < response.size())
                y += taps[size_t(k + kHalf)] * response[size_t(j)];
        }
        // Dividing by the sum of the taps gives a constant signal a gain of 1.
        out.push_back(y / sum);
    }
    return out;
}

double tailAutocorrelation(
    const std::vector<double>& response, double rate, double fromSeconds, double toSeconds)
{
    const auto [first, last] = tailSpan(response, rate);
    if (last <= first)
        return NAN;
    // Flattened by the 50 ms RMS envelope around each sample.
    const size_t half = size_t(0.025 * rate);
    // Running sums with a leading zero, so the energy of samples a to b - 1 is squares[b] -
    // squares[a] without another loop.
    std::vector<double> squares(response.size() + 1, 0.0);
    for (size_t i = 0; i < response.size(); ++i)
        squares[i + 1] = squares[i] + response[i] * response[i];
    std::vector<double> y(last - first);
    for (size_t i = first; i < last; ++i) {
        // The envelope window is clipped at both ends, and the mean uses the clipped length b - a.
        const size_t a = i > half ? i - half : 0, b = std::min(response.size(), i + half);
        const double rms = std::sqrt((squares[b] - squares[a]) / double(b - a));
        y[i - first] = rms > 0.0 ? response[i] / rms : 0.0;
    }
    size_t n = 1;
    // Padding to at least twice the length keeps the circular correlation from wrapping the tail's
    // end onto its start.
    while (n < 2 * y.size())
        n <<= 1;
    std::vector<std::complex<double>> a(n);
    for (size_t i = 0; i < y.size(); ++i)
        a[i] = y[i];
    fft(a, false);
    // The inverse transform of the power spectrum is the autocorrelation. Its missing 1/n cancels
    // when the values are divided by lag zero.
    for (auto& v : a)
        v = std::norm(v);
    fft(a, true);
    const double zero = a[0].real();
    double worst = 0.0;
    // Lags stop at half the tail, so at least half the samples still overlap and the correction
    // below at most doubles a value.
    const size_t from = size_t(fromSeconds * rate), to = std::min(size_t(toSeconds * rate), y.size() / 2);
    for (size_t lag = from; lag <= to; ++lag) {
        // Normalized by the energy the overlapping parts hold.
        const double overlap = double(y.size() - lag) / double(y.size());
        worst = std::max(worst, a[lag].real() / zero / overlap);
    }
    return worst;
}

double envelopeFlutterDb(const std::vector<double>& response, double rate)
{
    const std::vector<double> level = tailLevels(response, rate, 0.02).first;
    constexpr size_t kSide = 7; // 15 windows: 300 ms
    if (level.size() < 2 * kSide + 1)
        return NAN;
    double sum = 0.0;
    size_t count = 0;
    for (size_t k = kSide; k + kSide < level.size(); ++k) {
        const auto [slope, intercept] = lineThrough(level, k - kSide, k + kSide);
        // How far the middle window strays from the line through its 15 neighbours, itself
        // included. A steady decay gives nearly 0; the result is the RMS of these distances.
        const double d = level[k] - (slope * double(k) + intercept);
        sum += d * d;
        ++count;
    }
    return std::sqrt(sum / double(count));
}

EchoOverTail echoOverTail(const std::vector<double>& response, double rate)
{
    constexpr double kWindow = 0.01;
    const auto [level, first] = tailLevels(response, rate, kWindow);
    // The tail's own course around each window: a line over half a second either side follows a
    // decay that bends (the plate's first part falls faster than the rest) but not one echo.
    constexpr size_t kSide = 50;
    EchoOverTail echo;
    // Three levels are the fewest that hold a peak with a neighbour on both sides.
    if (level.size() >= 3)
        echo.db = 0.0;
    for (size_t k = 1; k + 1 < level.size(); ++k) {
        // Strict on the left but not on the right, so two equal windows in a row count as one
        // peak, at the first.
        if (!(level[k] > level[k - 1] && level[k] >= level[k + 1]))
            continue;
        const auto [slope, intercept]
            = lineThrough(level, k > kSide ? k - kSide : 0, std::min(level.size() - 1, k + kSide));
        const double above = level[k] - (slope * double(k) + intercept);
        // The time is the peak window's centre, counted from the start of the response and not
        // from the onset.
        if (above > echo.db)
            echo = { double(first) / rate + (double(k) + 0.5) * kWindow, above };
    }
    return echo;
}

double deepestDipDb(const std::vector<double>& response, double rate)
{
    const size_t n = size_t(0.02 * rate);
    std::vector<double> level;
    for (const double e : windowEnergies(response, onsetOf(response), n))
        level.push_back(10.0 * std::log10(std::max(e, 1e-300)));
    if (level.empty())
        return NAN;
    const double loudest = *std::max_element(level.begin(), level.end());
    size_t end = level.size();
    // Drops the end of the tail once it stays more than 40 dB below the loudest window, so the
    // final fade is not searched for dips.
    while (end > 0 && level[end - 1] < loudest - 40.0)
        --end;
    // later[k] is the loudest level from window k on. The extra entry of minus infinity means
    // nothing follows the last window.
    std::vector<double> later(end + 1, -INFINITY);
    for (size_t k = end; k-- > 0;)
        later[k] = std::max(later[k + 1], level[k]);
    double earlier = -INFINITY, deepest = 0.0;
    for (size_t k = 0; k < end; ++k) {
        // A dip is measured from the lower of the loudest levels before and after it: 0, -12, -3
        // dB gives min(0, -3) + 12 = 9 dB. The first and last windows lack one side and cannot
        // count.
        deepest = std::max(deepest, std::min(earlier, later[k + 1]) - level[k]);
        earlier = std::max(earlier, level[k]);
    }
    return deepest;
}

} // namespace qb::test
