#pragma once
// Measures of a reverb's impulse response: octave-band and broadband decay times, how soon the
// tail is as dense as noise, how much it repeats itself and how much its envelope flutters.
// Responses are one channel of samples at a rate, the impulse at sample 0.

#include <array>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <utility>
#include <vector>

#include "reverb/ReverbType.h"

namespace qb::test {

// The Room Size at which a type's shown time is its base time.
int32_t neutralRoomSize(reverb::ReverbType type);
// Steps 0..10 with nothing but the program's decay shaping the tail: no initial delay, full
// diffusion, open filters, wet only, Low Freq 800 Hz as the presets have it, at the Room Size
// (the neutral one when negative).
std::array<int32_t, 11> measurementSteps(reverb::ReverbType type, int32_t reverbTime, int32_t roomSize = -1,
    int32_t highRatio = 10, int32_t lowRatio = 10);

// The program's output (channel 0 left, 1 right) for an impulse into both inputs at steps
// 0..10, from the impulse on: rendered in 10 ms blocks until the last 100 ms lie untilDb below
// the loudest 100 ms, or for mostSeconds.
std::vector<double> programImpulseResponse(reverb::ReverbType type, const std::array<int32_t, 11>& steps,
    int32_t rate, double untilDb, double mostSeconds, size_t channel = 0);

// Seconds to fall 60 dB from energies of consecutive windows of windowSeconds each, at the
// slope of the straight-line fit of the Schroeder curve between fromDb and toDb; NaN when it
// never falls that far.
double decayFitSeconds(const std::vector<double>& energies, double windowSeconds, double fromDb, double toDb);
// The T30: the fit between -5 and -35 dB.
double t30FromEnergies(const std::vector<double>& energies, double windowSeconds);
// Energies of consecutive windows of `window` samples of a response.
std::vector<double> windowEnergies(const std::vector<double>& response, std::size_t window);

// The same fit on the editor graph's envelope at the steps: its 1 kHz layer from the initial
// delay on, as energy in 10 ms windows.
double graphT30Seconds(reverb::ReverbType type, const std::array<int32_t, 11>& steps);

// What the editor's graph draws for the band around hz at the steps: its factor g(f) times the
// shown time.
double graphBandSeconds(reverb::ReverbType type, const std::array<int32_t, 11>& steps, double hz);

// The same over 10 ms windows of a response.
double t30Seconds(const std::vector<double>& response, double rate);
// The same within the octave band around centreHz (a fourth-order band-pass).
double octaveT30Seconds(const std::vector<double>& response, double rate, double centreHz);

// Seconds from the first sample above 1/1000 of the peak until the normalized echo density
// (20 ms windows) first reaches `level` (1 is Gaussian noise); NaN when it never does.
double echoDensityOnsetSeconds(const std::vector<double>& response, double rate, double level = 0.9);
// The normalized echo density of 20 ms windows, every 2.5 ms from that first sample: (seconds
// from it, density).
std::vector<std::pair<double, double>> echoDensityProfile(const std::vector<double>& response, double rate);
// Where the density is least, and how much it is there, from where it first reaches 0.9 until the
// tail is 40 dB below its level 150 ms after the onset: a tail that turned dense and then
// thins out into separate echoes. NaNs when it never turns dense.
std::pair<double, double> leastEchoDensityOnceDense(const std::vector<double>& response, double rate);

// The response at half its rate: low-passed below the new Nyquist frequency (a windowed-sinc
// filter, flat to 0.21 and 70 dB down from 0.245 of the rate), then every second sample.
std::vector<double> halfRate(const std::vector<double>& response);

// Largest normalized autocorrelation of the tail at lags within [fromSeconds, toSeconds]
// (a range of 1 ms and more):
// the tail from 150 ms after the onset until 40 dB below its start, flattened by its own
// 50 ms envelope. Decaying noise gives a few hundredths; a comb close to one.
double tailAutocorrelation(
    const std::vector<double>& response, double rate, double fromSeconds, double toSeconds);

// The envelope's ripple: the standard deviation, in dB, of the 20 ms window levels of the tail
// (from 150 ms after the onset until 40 dB below its start) around a straight line fitted
// to them over every 300 ms.
double envelopeFlutterDb(const std::vector<double>& response, double rate);

// A separate echo standing over the tail: the most that a 10 ms level of the tail (from 150 ms
// after the onset until 40 dB below its start), higher than both its neighbours, lies above the
// straight line fitted to the tail's levels within half a second either side of it, in dB, and
// where (seconds from the impulse, the window's middle). Decaying noise gives under 1 dB; 0 dB
// (and NaN seconds) when no level stands above its neighbours, NaNs when the tail holds fewer
// than three windows.
struct EchoOverTail {
    double seconds = NAN;
    double db = NAN;
};
EchoOverTail echoOverTail(const std::vector<double>& response, double rate);

// How far the envelope (20 ms windows from the onset until 40 dB below its loudest) falls
// below what it is both before and after, in dB: a gap between the early reflections and the
// tail. A build-up and a steady decay give none.
double deepestDipDb(const std::vector<double>& response, double rate);

} // namespace qb::test
