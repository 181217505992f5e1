// qb318-reverb-decay-grid: the reverb program's decay over every Reverb Time row, a sweep of
// Room Sizes and the three rates, for whoever changes the program's tables. Each point is the
// program's impulse response at the measurement settings (nothing but the program's decay
// shapes the tail); each is held to the shown time and measured for one slope, density, gaps,
// flutter and echoes. Prints a table per type, Room Size group and rate, with --bands the octave
// bands' decay at the ratio settings against the editor's graph, and with --presets the factory
// presets' echoes on each build.
#include <algorithm>
#include <array>
#include <atomic>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <mutex>
#include <span>
#include <sstream>
#include <string>
#include <thread>
#include <tuple>
#include <vector>

#include "osal/FileSizeLimit.h"
#include "osal/OutputFile.h"
#include "osal/StartThread.h"
#include "reverb/CFxSReverb.h"
#include "reverb/ReverbDisplayModel.h"
#include "reverb/ReverbParameters.h"
#include "reverb/ReverbTables.h"
#include "reverb/ReverbTexts.h"
#include "support/ReverbAnalysis.h"
#include "version/Version.h"

namespace {

using namespace qb::reverb;
using qb::test::measurementSteps;
using qb::test::neutralRoomSize;

// Goes to stdout for --help and to stderr after the reason when an argument is refused.
constexpr const char* kUsage
    = "usage: qb318-reverb-decay-grid [OPTIONS]\n"
      "  renders the reverb program's impulse response at every Reverb Time row, Room Size and\n"
      "  rate given and prints, per type, Room Size group and rate: the share of rows whose T30\n"
      "  lies within 20 % of the shown time, the lowest and highest T30 against it, the slope of\n"
      "  the -35 to -50 dB part against T30's, how soon the tail is dense, how thin it gets once\n"
      "  dense, the deepest dip, the flutter and the most a separate echo stands over the tail\n"
      "  --types hall,room,plate  the types (default: all three)\n"
      "  --sizes LIST             Room Sizes, or 'sweep': 0, 4, 8 ... 28, the neutral size and\n"
      "                           31 (default: sweep)\n"
      "  --rows A-B               Reverb Time rows (default: 0-69)\n"
      "  --rates LIST             rates in Hz (default: 44100,48000,96000)\n"
      "  --jobs N                 rendering threads (default: 3)\n"
      "  --rows-out FILE          every point's measures, one line each\n"
      "  --point TYPE:SIZE:ROW:RATE  one point only: its measures, and its envelope (20 ms levels)\n"
      "                           and echo density over its first second\n"
      "  --bands                  also the octave bands' decay at the ratio settings (44.1 kHz,\n"
      "                           Reverb Time rows 23, 30, 46, 57, at Room Size 0, neutral and 31)\n"
      "  --presets                the factory presets on each build instead, at each rate: T30,\n"
      "                           the loudest separate echo over each channel's tail and the flutter\n";

constexpr ReverbType kTypes[] = { ReverbType::kHall, ReverbType::kRoom, ReverbType::kPlate };

const char* typeWord(ReverbType type)
{
    // Gives the same words that --types and --point read, so a printed row can be typed back in as
    // a point.
    return type == ReverbType::kHall ? "hall" : type == ReverbType::kRoom ? "room" : "plate";
}

// One render of the grid: a Room Size of 0 to 31, a Reverb Time row and a rate in Hz.
struct Point {
    ReverbType type;
    int32_t size;
    int32_t row;
    int32_t rate;
};

// A measure that cannot be taken stays or becomes NaN. Summary::add decides for each one whether
// that counts as the worst value or is passed over.
struct Measures {
    double shown = NAN;
    double t30 = NAN;
    double graph = NAN; // the editor graph's envelope's T30
    double late = NAN; // the -35 to -50 dB part, as a 60 dB time
    double early = NAN; // the 0 to -10 dB part
    double dense = NAN; // seconds from the onset
    double least = NAN; // least density once dense
    double thinnest = NAN; // where, seconds from the onset
    double dip = NAN;
    double flutter = NAN;
    double echo = NAN; // the most a 10 ms level stands over the tail, dB
    double tapRepeat = NAN; // autocorrelation at the tap line's period
    double loopRepeat = NAN; // and at the loop's
};

Measures measure(const Point& p)
{
    // One response feeds all the measures except the graph's, which comes from the editor's model,
    // and the two density figures, which use a shortened copy.
    Measures m;
    m.shown = reverbTimeSeconds(p.type, p.size, p.row);
    const auto steps = measurementSteps(p.type, p.row, p.size);
    m.graph = qb::test::graphT30Seconds(p.type, steps);
    // The time limit leaves room for a tail slower than the shown time: at 5 s shown, rendering
    // stops after 12 s at the latest, long enough for a tail of twice that time to fall its full
    // 60 dB.
    const std::vector<double> response
        = qb::test::programImpulseResponse(p.type, steps, p.rate, 70.0, 2.0 * m.shown + 2.0);
    const size_t window = size_t(p.rate / 100);
    const std::vector<double> energies = qb::test::windowEnergies(response, window);
    // Taken from the whole number of samples and not as a flat 10 ms: at 11025 Hz the window is
    // 110 samples, or 9.977 ms, and the fit would be off by the difference.
    const double seconds = double(window) / p.rate;
    m.t30 = qb::test::t30FromEnergies(energies, seconds);
    // The slopes of the first and the last part on 2 ms windows: short decays fall through
    // them within a few 10 ms windows.
    const size_t fine = size_t(p.rate / 500);
    const std::vector<double> fineEnergies = qb::test::windowEnergies(response, fine);
    // The fit gives a 60 dB time whatever range it covers, so this part and the early one compare
    // directly with T30 and the shown time.
    m.late = qb::test::decayFitSeconds(fineEnergies, double(fine) / p.rate, -35.0, -50.0);
    m.early = qb::test::decayFitSeconds(fineEnergies, double(fine) / p.rate, 0.0, -10.0);
    // Density as heard: above 48 kHz on the response taken to half its rate. Only the first
    // seconds matter to it.
    const double rate = double(p.rate);
    // The min keeps the end iterator inside a response shorter than three seconds.
    std::vector<double> head(
        response.begin(), response.begin() + std::min(response.size(), size_t(3.0 * rate)));
    // One halving at most: 96 kHz is measured at 48 kHz, 192 kHz at 96 kHz. heardRate must follow
    // the same condition, or every time taken from the density would be wrong by a factor of two.
    const std::vector<double> heard = p.rate > 48000 ? qb::test::halfRate(head) : head;
    const double heardRate = p.rate > 48000 ? rate / 2.0 : rate;
    m.dense = qb::test::echoDensityOnsetSeconds(heard, heardRate);
    // The pair comes as place first and density second, hence the order in the tie.
    std::tie(m.thinnest, m.least) = qb::test::leastEchoDensityOnceDense(heard, heardRate);
    m.dip = qb::test::deepestDipDb(response, rate);
    m.flutter = qb::test::envelopeFlutterDb(response, rate);
    m.echo = qb::test::echoOverTail(response, rate).db;
    // Both periods go through delaySamples at the point's own rate and back to seconds, so they
    // match the delays in use at that rate.
    const double period = delaySamples(p.rate, earlyLeftRow(p.type, p.size)[9]) / rate;
    const std::span<const uint16_t, kDelayLines> lines = delayRow(p.type, p.size);
    double loop = 0.0;
    for (size_t line = 5; line <= 8; ++line)
        loop += delaySamples(p.rate, lines[line]) / rate;
    // The search spans 1 ms either side of the period. That 2 ms range meets the 1 ms minimum
    // tailAutocorrelation asks for and still finds a peak that lies slightly off the computed lag.
    m.tapRepeat = qb::test::tailAutocorrelation(response, rate, period - 0.001, period + 0.001);
    m.loopRepeat = qb::test::tailAutocorrelation(response, rate, loop - 0.001, loop + 0.001);
    return m;
}

// Runs fn(i) for i in 0..count-1 on jobs threads: on those that could be started, or on this
// one when none could.
template <typename Fn> void parallel(size_t count, int32_t jobs, Fn fn)
{
    // Threads draw indices from this one counter, so each index is run once and a thread with
    // short work simply takes more. fn runs on several threads at a time and must write only to
    // what belongs to its own index.
    std::atomic<size_t> next { 0 };
    const auto work = [&] {
        for (size_t i = next++; i < count; i = next++)
            fn(i);
    };
    // A count below one still gives one thread.
    std::vector<std::thread> threads(size_t(std::max(jobs, 1)));
    size_t started = 0;
    for (std::thread& t : threads) {
        // A failed start loses no work: the threads already running draw the remaining indices
        // from the shared counter.
        if (const int error = qb::osal::startThread(t, work); error != 0) {
            std::fprintf(stderr, "qb318-reverb-decay-grid: %s; going on with %zu\n",
                qb::osal::threadStartFailure("job " + std::to_string(started + 1), error).c_str(), started);
            break;
        }
        ++started;
    }
    if (started == 0)
        work();
    // Slots after a failed start hold no thread and are not joinable. The others must be joined
    // before returning, since they use next and fn from this stack frame.
    for (std::thread& t : threads)
        if (t.joinable())
            t.join();
}

std::string groupOf(ReverbType type, int32_t size)
{
    // The two ends are tested first, so a neutral size of 0 or 31 would be listed as that end and
    // not as neutral.
    if (size == 0)
        return "0";
    if (size == 31)
        return "31";
    if (size == neutralRoomSize(type))
        return "neutral " + std::to_string(size);
    return "between";
}

// The rows whose tails the tail measures look at: 2.5 to 10 s at the neutral size, where the
// loop carries the decay.
bool isTailRow(int32_t row)
{
    // Both ends are included, which makes 36 rows.
    return row >= 22 && row <= 57;
}

// Running figures of one table line. Lowest values start at infinity and highest at zero, so the
// first point added replaces them.
struct Summary {
    int32_t tailCount = 0;
    int32_t count = 0, within = 0, withinGraph = 0, oneSlope = 0, denseSoon = 0;
    double lowest = INFINITY, highest = 0.0, lateLowest = INFINITY, lateHighest = 0.0;
    double echoShort = 0.0, echoLong = 0.0;
    double denseEarliest = INFINITY, denseLatest = 0.0, leastDensity = INFINITY, dip = 0.0, flutter = 0.0,
           tapRepeat = 0.0, loopRepeat = 0.0;
    std::vector<int32_t> sizes;

    void add(const Point& p, const Measures& m)
    {
        // count covers every row and tailCount only the tail rows; each share must be divided by
        // the counter that belongs to it.
        ++count;
        if (std::find(sizes.begin(), sizes.end(), p.size) == sizes.end())
            sizes.push_back(p.size);
        const double ratio = m.t30 / m.shown;
        // A T30 of 2.3 s against 2.0 s shown gives 1.15 and counts as within. A NaN fails the
        // comparison, so an unmeasured point lowers the share.
        within += std::fabs(ratio - 1.0) <= 0.2 ? 1 : 0;
        // The graph is held to the measured T30 here and not to the shown time, and only points
        // that already passed the first test can count.
        withinGraph += std::fabs(ratio - 1.0) <= 0.2 && std::fabs(m.graph / m.t30 - 1.0) <= 0.2 ? 1 : 0;
        // A ratio that is not finite widens the range to 0 and infinity, so a failed measurement
        // shows in the table and does not vanish from it.
        lowest = std::min(lowest, std::isfinite(ratio) ? ratio : 0.0);
        highest = std::max(highest, std::isfinite(ratio) ? ratio : INFINITY);
        // The late part's slope against T30's.
        const double slope = m.t30 / m.late;
        // Above 1 the late part falls faster than T30 says, below 1 slower: a T30 of 2.4 s with a
        // late time of 2.0 s gives 1.2, which passes, while a late time of 4.0 s gives 0.6 and
        // fails.
        oneSlope += std::fabs(slope - 1.0) <= 0.3 ? 1 : 0;
        lateLowest = std::min(lateLowest, std::isfinite(slope) ? slope : 0.0);
        lateHighest = std::max(lateHighest, std::isfinite(slope) ? slope : INFINITY);
        // A separate echo over the tail, the short rows (below 2.5 s) apart.
        double& echo = p.row < 22 ? echoShort : echoLong;
        // echo refers to the short or the long rows' maximum, so this updates the field itself. A
        // tail too short to measure counts as 0 dB.
        echo = std::max(echo, std::isfinite(m.echo) ? m.echo : 0.0);
        if (!isTailRow(p.row))
            return;
        ++tailCount;
        // NaN, a tail that never turned dense, fails this test and below sends denseLatest to
        // infinity.
        denseSoon += m.dense <= 0.15 ? 1 : 0;
        denseEarliest = std::min(denseEarliest, std::isfinite(m.dense) ? m.dense : INFINITY);
        denseLatest = std::max(denseLatest, std::isfinite(m.dense) ? m.dense : INFINITY);
        // A tail that never turned dense has no least density and counts as 0, the worst there is.
        leastDensity = std::min(leastDensity, std::isfinite(m.least) ? m.least : 0.0);
        // std::max returns its first argument when the comparison with a NaN fails, so the running
        // value must stay first; swapped, a single NaN dip would replace it. The two repeat
        // figures below rely on the same order.
        dip = std::max(dip, m.dip);
        flutter = std::max(flutter, std::isfinite(m.flutter) ? m.flutter : 0.0);
        tapRepeat = std::max(tapRepeat, m.tapRepeat);
        loopRepeat = std::max(loopRepeat, m.loopRepeat);
    }
};

// Appends to out and may leave part of the list there when it returns false, so callers clear it
// first and drop it on failure. An empty text is refused as well.
bool parseList(const std::string& text, std::vector<int32_t>& out)
{
    std::stringstream in(text);
    std::string item;
    while (std::getline(in, item, ',')) {
        char* end = nullptr;
        const long v = std::strtol(item.c_str(), &end, 10);
        // The empty item needs its own test: strtol reads nothing from it and stops at the
        // terminator, which looks like a complete number. So "1,,2" is refused, and so is "12x"
        // for its leftover letter.
        if (item.empty() || *end != 0)
            return false;
        out.push_back(int32_t(v));
    }
    return !out.empty();
}

// The octave bands' decay at the ratio settings, against the flat band and the graph.
struct BandCase {
    // Heads the case's column, so the labels must stay in step with the settings beside them.
    const char* label;
    int32_t highRatio, lowRatio;
    double hz;
};
constexpr BandCase kBandCases[] = {
    { "flat 125", 10, 10, 125 },
    { "flat 1k", 10, 10, 1000 },
    { "flat 8k", 10, 10, 8000 },
    { "LR14 125", 10, 14, 125 },
    { "LR1 125", 10, 1, 125 },
    { "HR5 8k", 5, 10, 8000 },
    { "HR1 8k", 1, 10, 8000 },
    { "HR1 1k", 1, 10, 1000 },
};

void printBands(const std::vector<ReverbType>& types, int32_t jobs)
{
    constexpr int32_t kRate = 44100;
    constexpr int32_t kRows[] = { 23, 30, 46, 57 };
    struct Job {
        ReverbType type;
        int32_t size, row;
        BandCase c;
        double measured = NAN, graph = NAN;
    };
    // The list is complete before the threads start and never resized after, so each job can
    // safely keep a reference to its own element.
    std::vector<Job> list;
    // The cases vary fastest, so the eight results of one table row lie next to each other; the
    // printing below depends on that. One type gives 3 sizes times 4 rows times 8 cases, or 96
    // renders.
    for (const ReverbType type : types)
        for (const int32_t size : { 0, neutralRoomSize(type), 31 })
            for (const int32_t row : kRows)
                for (const BandCase& c : kBandCases)
                    list.push_back({ type, size, row, c });
    parallel(list.size(), jobs, [&](size_t i) {
        Job& j = list[i];
        const auto steps = measurementSteps(j.type, j.row, j.size, j.c.highRatio, j.c.lowRatio);
        const double shown = reverbTimeSeconds(j.type, j.size, j.row);
        // At a shown time of 4 s this renders for 11 s at most, or until the tail is 80 dB down.
        const std::vector<double> r
            = qb::test::programImpulseResponse(j.type, steps, kRate, 80.0, 2.5 * shown + 1.0);
        j.measured = qb::test::octaveT30Seconds(r, kRate, j.c.hz);
        j.graph = qb::test::graphBandSeconds(j.type, steps, j.c.hz);
    });
    std::printf("\nOctave-band T30 at 44.1 kHz: measured / graph (and LR14 / LR1 at 125 Hz)\n\n");
    std::printf("| type | size | row | shown |");
    for (const BandCase& c : kBandCases)
        std::printf(" %s |", c.label);
    std::printf(" LR14/LR1 |\n|---|---|---|---|");
    // The <= adds one separator beyond the cases, for the LR14/LR1 column.
    for (size_t k = 0; k <= std::size(kBandCases); ++k)
        std::printf("---|");
    std::printf("\n");
    // Steps from one table row to the next; type, size and row are the same throughout a block, so
    // its first job can name it.
    for (size_t i = 0; i < list.size(); i += std::size(kBandCases)) {
        const Job& first = list[i];
        std::printf("| %s | %d | %d | %.2f s |", typeWord(first.type), first.size, first.row,
            reverbTimeSeconds(first.type, first.size, first.row));
        double lr14 = NAN, lr1 = NAN;
        for (size_t k = 0; k < std::size(kBandCases); ++k) {
            const Job& j = list[i + k];
            // 1.00 means that the band decays just as the graph draws it, and 1.10 that it rings a
            // tenth longer.
            std::printf(" %.2f |", j.measured / j.graph);
            // The two low-ratio cases are recognised by their setting and not by their place in
            // the row. Without one of them its value stays NaN and the last column prints NaN.
            if (j.c.lowRatio == 14)
                lr14 = j.measured;
            if (j.c.lowRatio == 1)
                lr1 = j.measured;
        }
        std::printf(" %.2f |\n", lr14 / lr1);
    }
}

// The factory presets as a person hears them on each build: where a separate echo stands over
// the tail of either channel.
void printPresets(const std::vector<int32_t>& rates, int32_t jobs)
{
    // program indexes the descriptors, and echo holds left and then right.
    struct Job {
        int32_t program;
        ReverbType type;
        int32_t rate;
        double shown = NAN, t30 = NAN, flutter = NAN;
        std::array<qb::test::EchoOverTail, 2> echo {};
    };
    std::vector<Job> list;
    // Runs through kTypes, so every preset is rendered on each build whatever --types chose.
    for (const ReverbType type : kTypes)
        for (int32_t program = 0; program < kReverbProgramCount; ++program)
            for (const int32_t rate : rates)
                list.push_back({ .program = program, .type = type, .rate = rate });
    parallel(list.size(), jobs, [&](size_t i) {
        Job& j = list[i];
        std::array<int32_t, 11> steps {};
        // The descriptors' values are converted to the whole steps that the program takes.
        for (size_t k = 0; k < steps.size(); ++k)
            steps[k] = int32_t(reverbProgramDescriptors()[size_t(j.program)].values[k]);
        j.shown = reverbTimeSeconds(j.type, steps[kStepRoomSize], steps[kStepReverbTime]);
        // A render returns a single channel, so each preset is rendered twice.
        for (size_t channel = 0; channel < 2; ++channel) {
            const std::vector<double> response
                = qb::test::programImpulseResponse(j.type, steps, j.rate, 70.0, 2.0 * j.shown + 2.0, channel);
            j.echo[channel] = qb::test::echoOverTail(response, j.rate);
            // T30 and flutter come from the left channel alone.
            if (channel == 0) {
                j.t30 = qb::test::t30Seconds(response, j.rate);
                j.flutter = qb::test::envelopeFlutterDb(response, j.rate);
            }
        }
    });
    std::printf(
        "Factory presets on each build: the most a 10 ms level of each channel's tail stands over the "
        "line\nfitted to the tail around it (dB, at seconds from the impulse); flutter of the left "
        "channel\n\n");
    std::printf("| build | preset | Room Size | rate | shown | T30 | echo left | echo right | flutter |\n");
    std::printf("|---|---|---|---|---|---|---|---|---|\n");
    for (const Job& j : list) {
        const ProgramDescriptor& program = reverbProgramDescriptors()[size_t(j.program)];
        std::printf(
            "| %s | %s | %d | %.1f kHz | %.2f s | %.2f s | %.1f dB at %.2f s | %.1f dB at %.2f s | %.2f "
            "dB |\n",
            typeWord(j.type), program.name, int32_t(program.values[kStepRoomSize]), j.rate / 1000.0, j.shown,
            j.t30, j.echo[0].db, j.echo[0].seconds, j.echo[1].db, j.echo[1].seconds, j.flutter);
    }
}

// One point's measures, envelope and density, 20 ms at a time over its first second.
void printPoint(const Point& p)
{
    const Measures m = measure(p);
    std::printf(
        "%s Room Size %d row %d at %d Hz: shown %.3f s, T30 %.3f s (%.2f), graph %.3f s, late %.2f of "
        "T30, early %.2f of shown, dense after %.3f s, least %.2f at %.3f s, dip %.1f dB, flutter %.2f dB, "
        "echo %.1f dB, repeats: tap line %.2f, loop %.2f\n",
        typeWord(p.type), p.size, p.row, p.rate, m.shown, m.t30, m.t30 / m.shown, m.graph, m.late / m.t30,
        m.early / m.shown, m.dense, m.least, m.thinnest, m.dip, m.flutter, m.echo, m.tapRepeat, m.loopRepeat);
    // measure does not hand back its response, so it is rendered again with the same arguments;
    // they must stay the same as there, or the envelope would not belong to the figures above it.
    const std::vector<double> response = qb::test::programImpulseResponse(
        p.type, measurementSteps(p.type, p.row, p.size), p.rate, 70.0, 2.0 * m.shown + 2.0);
    const size_t n = size_t(p.rate / 50);
    const std::vector<double> e = qb::test::windowEnergies(response, n);
    // Taken at the full rate, so above 48 kHz these densities can differ from the summary line,
    // whose figures come from the halved response.
    const auto profile = qb::test::echoDensityProfile(response, p.rate);
    double top = 0.0;
    for (const double v : e)
        top = std::max(top, v);
    // Fifty windows of 20 ms make the first second; a shorter response ends the list earlier.
    for (size_t k = 0; k < e.size() && k < 50; ++k) {
        double density = NAN;
        // Takes the first profile entry at or past the window's middle, 0.07 s for k = 3, and
        // leaves NaN where the profile has ended.
        for (const auto& [t, d] : profile)
            if (t >= k * 0.02 + 0.01) {
                density = d;
                break;
            }
        // The floor keeps the logarithm finite for a window of pure silence.
        const double db = 10.0 * std::log10(std::max(e[k], 1e-30) / top);
        // One mark for each whole dB above -60: a level of -12.5 dB draws 47. The max is needed
        // because a negative length turned into size_t would ask for an enormous string.
        std::printf("%4.0f ms %6.1f dB  density %.2f  %s\n", k * 20.0, db, density,
            std::string(size_t(std::max(0.0, 60.0 + db)), '#').c_str());
    }
}

} // namespace

int main(int argc, char** argv)
{
    if (qb::version::answered(argc, argv))
        return 0;
    qb::osal::failWritesPastSizeLimit();
    std::vector<ReverbType> types(std::begin(kTypes), std::end(kTypes));
    // An empty size list stands for the sweep, which is worked out later for each type because the
    // neutral size depends on it.
    std::vector<int32_t> sizes, rates = { 44100, 48000, 96000 };
    int32_t firstRow = 0, lastRow = kReverbTimeSteps - 1, jobs = 3;
    std::string rowsOut;
    bool bands = false, presets = false;
    // Returns the exit status, so a caller can print the reason and leave main in one statement.
    const auto refuse = [](const std::string& why) {
        std::fprintf(stderr, "qb318-reverb-decay-grid: %s\n%s", why.c_str(), kUsage);
        return 1;
    };
    for (int i = 1; i < argc; ++i) {
        const std::string a = argv[i];
        // An option that lacks its value matches no branch that needs one and ends in the final
        // refusal.
        const bool hasValue = i + 1 < argc;
        if (a == "--help" || a == "-h") {
            std::fputs(kUsage, stdout);
            return 0;
        } else if (a == "--bands") {
            bands = true;
        } else if (a == "--presets") {
            presets = true;
        } else if (a == "--types" && hasValue) {
            // The defaults go first, so the list replaces them and does not add to them.
            types.clear();
            std::stringstream in(argv[++i]);
            std::string item;
            while (std::getline(in, item, ',')) {
                if (item == "hall")
                    types.push_back(ReverbType::kHall);
                else if (item == "room")
                    types.push_back(ReverbType::kRoom);
                else if (item == "plate")
                    types.push_back(ReverbType::kPlate);
                else
                    return refuse("no type \"" + item + "\"");
            }
        } else if (a == "--sizes" && hasValue) {
            const std::string v = argv[++i];
            sizes.clear();
            // For 'sweep' the list just stays empty. parseList refuses an empty list, so no typed
            // value can be mistaken for the sweep.
            if (v != "sweep"
                && (!parseList(v, sizes)
                    || std::any_of(sizes.begin(), sizes.end(), [](int32_t s) { return s < 0 || s > 31; })))
                return refuse("--sizes wants 'sweep' or sizes 0..31, not \"" + v + "\"");
        } else if (a == "--rows" && hasValue) {
            // Both numbers are required and the last row is included, so a single row is written
            // as 30-30.
            if (std::sscanf(argv[++i], "%d-%d", &firstRow, &lastRow) != 2 || firstRow < 0
                || lastRow < firstRow || lastRow >= kReverbTimeSteps)
                return refuse("--rows wants A-B within 0-69");
        } else if (a == "--rates" && hasValue) {
            rates.clear();
            if (!parseList(argv[++i], rates)
                || std::any_of(rates.begin(), rates.end(), [](int32_t r) { return r < 8000 || r > 192000; }))
                return refuse("--rates wants rates of 8000..192000 Hz");
        } else if (a == "--jobs" && hasValue) {
            // atoi gives 0 for text that is no number, which the lower limit then refuses.
            jobs = std::atoi(argv[++i]);
            if (jobs < 1 || jobs > 64)
                return refuse("--jobs wants 1..64");
        } else if (a == "--point" && hasValue) {
            char word[16] = {};
            Point p {};
            // The width of 15 leaves room for the terminator in word, and all four fields must be
            // read before any of them is used.
            if (std::sscanf(argv[++i], "%15[a-z]:%d:%d:%d", word, &p.size, &p.row, &p.rate) != 4 || p.size < 0
                || p.size > 31 || p.row < 0 || p.row >= kReverbTimeSteps || p.rate < 8000 || p.rate > 192000)
                return refuse("--point wants TYPE:SIZE:ROW:RATE");
            p.type = std::strcmp(word, "room") == 0 ? ReverbType::kRoom
                : std::strcmp(word, "plate") == 0   ? ReverbType::kPlate
                                                    : ReverbType::kHall;
            // Runs at once and ends the program, so options after --point are not looked at.
            printPoint(p);
            return 0;
        } else if (a == "--rows-out" && hasValue) {
            rowsOut = argv[++i];
        } else {
            return refuse("unknown option or missing value: " + a);
        }
    }

    // Replaces the grid; of the other settings only the rates and the number of jobs matter here.
    if (presets) {
        printPresets(rates, jobs);
        return 0;
    }

    std::vector<Point> points;
    for (const ReverbType type : types) {
        std::vector<int32_t> typeSizes = sizes;
        if (typeSizes.empty()) {
            for (int32_t s = 0; s <= 28; s += 4)
                typeSizes.push_back(s);
            // The neutral size may already be one of the multiples of four. unique drops only
            // neighbouring duplicates, so the list has to be sorted before it.
            typeSizes.push_back(neutralRoomSize(type));
            typeSizes.push_back(31);
            std::sort(typeSizes.begin(), typeSizes.end());
            typeSizes.erase(std::unique(typeSizes.begin(), typeSizes.end()), typeSizes.end());
        }
        for (const int32_t rate : rates)
            for (const int32_t size : typeSizes)
                for (int32_t row = firstRow; row <= lastRow; ++row)
                    points.push_back({ type, size, row, rate });
    }
    // The longest first, so that the threads end together.
    std::vector<size_t> order(points.size());
    // Only this list of indices is sorted. points and results keep the grid's order and share
    // their indices, so the rows file and the table do not depend on the order of rendering.
    for (size_t i = 0; i < order.size(); ++i)
        order[i] = i;
    std::sort(order.begin(), order.end(), [&](size_t a, size_t b) {
        // Shown seconds times rate approximates the samples to render: 5 s costs 480000 at 96 kHz
        // and 220500 at 44.1 kHz.
        const auto cost = [&](const Point& p) { return reverbTimeSeconds(p.type, p.size, p.row) * p.rate; };
        return cost(points[a]) > cost(points[b]);
    });
    // Sized in advance, so threads write to separate elements and need no lock for them.
    std::vector<Measures> results(points.size());
    std::atomic<size_t> done { 0 };
    std::mutex printing;
    parallel(points.size(), jobs, [&](size_t k) {
        const size_t i = order[k];
        results[i] = measure(points[i]);
        // The increment's own result is used, so each thread holds a different n and the closing
        // line appears once. Reading done again could give two threads the same number.
        const size_t n = ++done;
        // About ten reports in all: 100 points report at 11, 22 and so on to 99, and then at 100.
        // The added 1 avoids a remainder by zero with fewer than ten points.
        if (n % (points.size() / 10 + 1) == 0 || n == points.size()) {
            std::lock_guard lock(printing);
            std::fprintf(stderr, "%zu of %zu\n", n, points.size());
        }
    });

    // Written before the table is printed; if that fails, the program ends with status 1 and
    // prints no table.
    if (!rowsOut.empty()) {
        std::string rows
            = "type size row rate shown t30 ratio graph/t30 late/t30 early/shown dense least dip "
              "flutter tap loop echo\n";
        for (size_t i = 0; i < points.size(); ++i) {
            const Point& p = points[i];
            const Measures& m = results[i];
            char line[1024];
            std::snprintf(line, sizeof line,
                "%s %d %d %d %.3f %.3f %.3f %.3f %.3f %.3f %.3f %.2f %.1f %.2f %.3f %.3f %.1f\n",
                typeWord(p.type), p.size, p.row, p.rate, m.shown, m.t30, m.t30 / m.shown, m.graph / m.t30,
                m.late / m.t30, m.early / m.shown, m.dense, m.least, m.dip, m.flutter, m.tapRepeat,
                m.loopRepeat, m.echo);
            rows += line;
        }
        if (const std::string error = qb::osal::writeOutputFile(rowsOut, rows); !error.empty()) {
            std::fprintf(stderr, "qb318-reverb-decay-grid: %s\n", error.c_str());
            return 1;
        }
    }

    // One line per type, Room Size group and rate.
    std::map<std::tuple<int32_t, int32_t, std::string>, Summary> table;
    for (size_t i = 0; i < points.size(); ++i) {
        const Point& p = points[i];
        const std::string group = groupOf(p.type, p.size);
        // Puts the groups in the order 0, between, neutral, 31, which their names would not sort
        // into.
        const int32_t order = group == "0" ? 0 : group == "between" ? 1 : group == "31" ? 3 : 2;
        // The map sorts by type, then group, then rate. With a type value of 1 and the group 31
        // the key begins with 13, and dividing by 10 gives the type back when printing. A Summary
        // exists only once a point is added, so its count is at least 1.
        table[{ int32_t(p.type) * 10 + order, p.rate, group }].add(p, results[i]);
    }
    std::printf(
        "Rows %d-%d. T30 against the shown time (also with the graph's T30 within 20 %% of it); late: the\n"
        "slope of the -35 to -50 dB part against T30's. Over the rows of 2.5 to 10 s only: dense: seconds\n"
        "until the tail is as dense as noise (share within 150 ms, earliest-latest); least density once\n"
        "dense; deepest dip; flutter; autocorrelation at the tap line's and the loop's period. Echo: the\n"
        "most a 10 ms level stands over the tail (every row: below 2.5 s / from 2.5 s).\n\n",
        firstRow, lastRow);
    std::printf("| type | Room Size | rate | points | T30 within 20 %% | and of the graph's | T30/shown | "
                "late within 30 %% | late slope "
                "| dense within 150 ms | dense after | least density | dip | flutter | repeats | echo |\n");
    std::printf("|---|---|---|---|---|---|---|---|---|---|---|---|---|---|---|---|\n");
    for (const auto& [key, s] : table) {
        const auto& [typeKey, rate, group] = key;
        std::string sizeText = group;
        // The sizes that were really rendered replace the word, in rising order, such as 4,8,12.
        if (group == "between") {
            sizeText.clear();
            std::vector<int32_t> sorted = s.sizes;
            std::sort(sorted.begin(), sorted.end());
            for (const int32_t size : sorted)
                sizeText += (sizeText.empty() ? "" : ",") + std::to_string(size);
        }
        // tailCount can be zero, as with --rows 0-10, so its divisor is held at 1 or more; the
        // earliest density and the least density then print as infinity.
        std::printf("| %s | %s | %.1f kHz | %d | %.1f %% | %.1f %% | %.2f-%.2f | %.1f %% | %.2f-%.2f | %.1f "
                    "%% | %.3f-%.3f s | "
                    "%.2f | %.1f dB | %.2f dB | %.2f/%.2f | %.1f/%.1f dB |\n",
            typeWord(ReverbType(typeKey / 10)), sizeText.c_str(), rate / 1000.0, s.count,
            100.0 * s.within / s.count, 100.0 * s.withinGraph / s.count, s.lowest, s.highest,
            100.0 * s.oneSlope / s.count, s.lateLowest, s.lateHighest,
            100.0 * s.denseSoon / std::max(1, s.tailCount), s.denseEarliest, s.denseLatest, s.leastDensity,
            s.dip, s.flutter, s.tapRepeat, s.loopRepeat, s.echoShort, s.echoLong);
    }
    // Takes over the chosen types but uses its own sizes, rows and rate, whatever the other
    // options say.
    if (bands)
        printBands(types, jobs);
    return 0;
}
