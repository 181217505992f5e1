// qb318-reverb-decay-plot OUTDIR: what the reverb's ratio controls do to its decay, for a
// person to look at and listen to. Each build's impulse response at its own preset, rendered
// as a host renders it (reverb-ir-hall.wav, -room.wav, -plate.wav, 44.1 kHz, the impulse at
// 100 ms), and reverb-decay.png: per build, the octave bands' decay (T30) at the preset and
// with High Ratio 1, Low Ratio 1 and Low Ratio 14, as dots, against the times the editor's
// graph draws for the same settings (g(f) times the shown time), as lines; at the preset's
// Room Size and at Room Size 0 and 31. Prints each band's decay against the graph's.
#include <algorithm>
#include <array>
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "framework/OParameterStorageBase.h"
#include "framework/vst3/OVst3EffectWrapper.h"
#include "osal/FileSizeLimit.h"
#include "reverb/ReverbBuild.h"
#include "reverb/ReverbDisplayModel.h"
#include "reverb/ReverbModule.h"
#include "reverb/ReverbParameters.h"
#include "reverb/ReverbTexts.h"
#include "sdk/draw/Image.h"
#include "sdk/draw/Painter.h"
#include "support/ReverbAnalysis.h"
#include "testhost/HostedEffect.h"
#include "testhost/WavRender.h"
#include "testhost/WavSummary.h"
#include "version/Version.h"

namespace {

using namespace qb::reverb;
using qb::draw::Color;
using qb::draw::Point;
using qb::draw::Rect;

// Runs 36 renders, one for each mix of three builds, three Room Sizes and four variants. render()
// writes a WAV, reads it back to measure it and fills a Curve with those decays and the display
// model's times. main() gathers the four variants of one build and size in an array, which
// printCurves() and drawPanel() read by the same index as kVariants. The panels share one image,
// written only after every render has succeeded, so a failed render leaves no new PNG.
constexpr const char* kUsage
    = "usage: qb318-reverb-decay-plot OUTDIR\n"
      "  saves each build's impulse response at its preset (reverb-ir-hall.wav, reverb-ir-room.wav,\n"
      "  reverb-ir-plate.wav) and reverb-decay.png, the octave bands' decay against the editor's\n"
      "  graph at the preset and with High Ratio 1, Low Ratio 1 and Low Ratio 14, at the preset's\n"
      "  Room Size and at 0 and 31, in OUTDIR; prints each band's decay against the graph's\n";

constexpr double kRate = 44100.0;
// Curve::measured is filled in this order and printCurves() picks bands by position, so a band
// added or moved here changes which ones it prints.
constexpr double kBands[] = { 125, 250, 500, 1000, 2000, 4000, 8000 };

// A ratio of 0 means "leave it alone", so a variant cannot ask for step 0 of a ratio.
struct Variant {
    const char* label;
    int32_t highRatio; // 0: the preset's
    int32_t lowRatio;
    Color color;
};
// The unchanged preset has to stay first: main() keeps the WAV of index 0 and throws the others
// away. The key in drawPanel() has room for two rows of two.
constexpr Variant kVariants[] = {
    { "preset", 0, 0, { 240, 240, 240, 255 } },
    { "High Ratio 1", 1, 0, { 255, 96, 64, 255 } },
    { "Low Ratio 1", 0, 1, { 64, 160, 255, 255 } },
    { "Low Ratio 14", 0, 14, { 96, 220, 96, 255 } },
};

// measured[b] belongs to kBands[b] and may be non-finite, in which case no dot is drawn. graph
// runs upwards in frequency, which the lookup in printCurves() relies on.
struct Curve {
    std::array<double, std::size(kBands)> measured {};
    std::vector<std::pair<double, double>> graph; // (Hz, seconds)
};

const char* typeWord(ReverbType type)
{
    return type == ReverbType::kHall ? "hall" : type == ReverbType::kRoom ? "room" : "plate";
}

// Renders the build's preset with the variant's ratios (and Room Size, unless negative) as an
// impulse response into path and answers its band decays and the graph's times. False with a
// message on failure.
bool render(ReverbType type, const Variant& variant, int32_t roomSize, const std::string& path, Curve& curve,
    std::string& error)
{
    // HostedEffect is given no type of its own, so the build has to be chosen before it is
    // constructed.
    setModuleType(type);
    qb::testhost::HostedEffect effect;
    OParameterStorageBase* storage = effect.storage();
    if (effect.component() == nullptr || storage == nullptr) {
        error = "the reverb could not be started";
        return false;
    }
    qb::testhost::RenderJob job;
    job.signal.kind = qb::testhost::RenderSignal::Kind::Impulse;
    job.signal.seconds = 0.2;
    job.signal.sampleRate = int32_t(kRate);
    job.output = path;
    for (const auto& [index, step] : { std::pair { kParamHighRatio, variant.highRatio },
             std::pair { kParamLowRatio, variant.lowRatio }, std::pair { kParamRoomSize, roomSize } }) {
        // Room Size 0 is a real setting, so only a negative value leaves it alone, while for the
        // ratios 0 does. With roomSize 0 and the "High Ratio 1" variant, High Ratio and Room Size
        // are changed and Low Ratio is not.
        if (index == kParamRoomSize ? step >= 0 : step != 0) {
            const float normalized = storage->toNormalized(index, float(step));
            job.changes.emplace_back(index, normalized);
            // The change goes to the effect as well as to the job, because the steps read back
            // from its storage below set the tail length and the graph's times.
            effect.setFromHost(index, normalized);
        }
    }
    std::array<int32_t, kParamBypass> steps {};
    for (int32_t i = 0; i < kParamBypass; ++i)
        steps[size_t(i)] = int32_t(std::lround(storage->getPlain(i)));
    const double shown = reverbTimeSeconds(type, steps[kParamRoomSize], steps[kParamReverbTime]);
    // The tail grows with the shown time, so long settings are not cut off before their decay can
    // be measured. A shown time of 2 s with an initial delay of 20 ms gives 2.5 * 2 + 0.02 = 5.02
    // s.
    job.tailSeconds = 2.5 * shown + initialDelayMs(steps[kParamInitialDelay]) / 1000.0;
    const qb::testhost::RenderResult result = qb::testhost::renderWav(effect.component(), job);
    if (!result.ok) {
        error = result.error;
        return false;
    }

    std::vector<float> samples;
    const qb::testhost::WavSummary wav = qb::testhost::summarizeWav(path, &samples);
    if (!wav.read) {
        error = path + ": " + wav.error;
        return false;
    }
    std::vector<double> left;
    // Skips the 100 ms before the impulse: 0.1 * 44100 is frame 4410, so sample 8820 with two
    // interleaved channels. Steps of 2 from an even index stay on the left channel.
    for (size_t i = size_t(0.1 * kRate) * 2; i < samples.size(); i += 2)
        left.push_back(samples[i]);
    for (size_t b = 0; b < std::size(kBands); ++b)
        curve.measured[b] = qb::test::octaveT30Seconds(left, kRate, kBands[b]);

    ReverbDisplayModel model;
    model.setType(type);
    for (int32_t i = 0; i < kParamBypass; ++i)
        model.setStep(i, steps[size_t(i)]);
    // Steps of 5 % give 114 points evenly spaced on the log axis, the last near 15.6 kHz. Points
    // are appended, so the caller must pass a Curve whose graph is empty.
    for (double hz = 63.0; hz <= 16000.0; hz *= 1.05)
        curve.graph.emplace_back(hz, model.reverbTimeFactor(hz) * shown);
    return true;
}

// One build's panel: log frequency across, seconds up.
void drawPanel(qb::draw::Painter& p, const Rect& box, const std::string& title,
    const std::array<Curve, std::size(kVariants)>& curves)
{
    const qb::draw::FontSpec font { "DejaVu Sans", 12.0f };
    // The left margin holds the seconds labels; the bottom one holds the band labels and, below
    // them, the two rows of the key.
    const Rect plot { box.left + 46, box.top + 30, box.right - 12, box.bottom - 84 };
    double most = 0.0;
    for (const Curve& c : curves) {
        // A band without a finite decay counts as 0, so it cannot spoil the scale of the whole
        // panel.
        for (const double s : c.measured)
            most = std::max(most, std::isfinite(s) ? s : 0.0);
        for (const auto& [hz, s] : c.graph)
            most = std::max(most, s);
    }
    // A tenth of headroom, then up to a whole second: a longest time of 3.0 s gives 3.3 and so a
    // top of 4 s.
    const double top = std::ceil(most * 1.1);
    // Equal frequency ratios take equal widths. 1000 Hz lies at ln(1000/63) / ln(16000/63) = 0.499
    // of the way, pixel 190 of a plot 380 wide.
    const auto x = [&](double hz) {
        return plot.left
            + int32_t(std::lround(std::log(hz / 63.0) / std::log(16000.0 / 63.0) * plot.width()));
    };
    // Pixel rows count downwards, so longer times are subtracted from the bottom edge.
    const auto y = [&](double s) { return plot.bottom - int32_t(std::lround(s / top * plot.height())); };

    p.setBrush({ 24, 28, 36, 255 });
    p.fillRect(box);
    p.setBrush({ 235, 235, 235, 255 });
    p.drawText(font, title, float(box.left), float(box.top + 6), float(box.width()),
        qb::draw::TextHAlign::kCentre, box);
    p.setPen({ { 70, 76, 90, 255 }, 1.0f });
    const Rect labels { box.left, box.top, box.right, box.bottom };
    for (const double hz : kBands) {
        p.line({ x(hz), plot.top }, { x(hz), plot.bottom });
        const std::string text = hz >= 1000 ? std::to_string(int(hz / 1000)) + "k" : std::to_string(int(hz));
        p.drawText(font, text, float(x(hz) - 20), float(plot.bottom + 4), 40.0f,
            qb::draw::TextHAlign::kCentre, labels);
    }
    // Wider steps for taller scales keep the labels apart: a top of 4 s gets a line each second, a
    // top of 6 s one every 2 s, a top of 13 s lines at 0, 5 and 10.
    const double step = top > 12 ? 5.0 : top > 5 ? 2.0 : top > 2 ? 1.0 : 0.5;
    for (double s = 0.0; s <= top + 1e-9; s += step) {
        p.line({ plot.left, y(s) }, { plot.right, y(s) });
        char text[16];
        std::snprintf(text, sizeof text, "%g s", s);
        p.drawText(font, text, float(box.left), float(y(s) - 8), 44.0f, qb::draw::TextHAlign::kFar, labels);
    }
    p.setPen({ { 150, 156, 170, 255 }, 1.0f });
    p.strokeRect(plot);

    p.setAntialias(true);
    for (size_t v = 0; v < curves.size(); ++v) {
        const Curve& c = curves[v];
        std::vector<Point> line;
        for (const auto& [hz, s] : c.graph)
            line.push_back({ x(hz), y(std::min(s, top)) });
        p.setPen({ kVariants[v].color, 1.5f });
        for (size_t i = 1; i < line.size(); ++i)
            p.line(line[i - 1], line[i]);
        p.setBrush(kVariants[v].color);
        for (size_t b = 0; b < std::size(kBands); ++b) {
            if (!std::isfinite(c.measured[b]))
                continue;
            const Point at { x(kBands[b]), y(std::min(c.measured[b], top)) };
            p.fillRect({ at.x - 4, at.y - 4, at.x + 5, at.y + 5 });
        }
    }
    p.setAntialias(false);

    // The key: a line for the graph's times, a dot for the measured ones.
    for (size_t v = 0; v < std::size(kVariants); ++v) {
        // Fills the key row by row: index 3 lands in the right column (3 % 2 = 1) of the second
        // row (3 / 2 = 1).
        const int32_t kx = box.left + 16 + int32_t(v % 2) * (box.width() / 2);
        const int32_t ky = box.bottom - 52 + int32_t(v / 2) * 20;
        p.setPen({ kVariants[v].color, 1.5f });
        p.line({ kx, ky + 8 }, { kx + 18, ky + 8 });
        p.setBrush(kVariants[v].color);
        p.fillRect({ kx + 5, ky + 4, kx + 14, ky + 13 });
        p.setBrush({ 220, 220, 220, 255 });
        p.drawText(font, kVariants[v].label, float(kx + 22), float(ky), float(box.width() / 2 - 40),
            qb::draw::TextHAlign::kNear, labels);
    }
}

// The measured decay against the graph's at the bands the ratios move most.
void printCurves(const std::string& title, const std::array<Curve, std::size(kVariants)>& curves)
{
    for (size_t v = 0; v < curves.size(); ++v) {
        std::printf("%s, %s:", title.c_str(), kVariants[v].label);
        // Positions in kBands: 125 Hz, 1 kHz and 8 kHz.
        for (const size_t b : { size_t(0), size_t(3), size_t(6) }) {
            const double hz = kBands[b];
            double graph = 0.0;
            // Keeps the last point no more than 2 % above the band. With points 5 % apart it lies
            // between about 3 % below and 2 % above; for 1000 Hz it is the one near 1017 Hz.
            for (const auto& [at, s] : curves[v].graph)
                if (at <= hz * 1.02)
                    graph = s;
            std::printf(" %g Hz %.2f s (graph %.2f s)", hz, curves[v].measured[b], graph);
        }
        std::printf("\n");
    }
}

} // namespace

int main(int argc, char** argv)
{
    if (qb::version::answered(argc, argv))
        return 0;
    qb::osal::failWritesPastSizeLimit();
    if (argc == 2 && (std::strcmp(argv[1], "--help") == 0 || std::strcmp(argv[1], "-h") == 0)) {
        std::fputs(kUsage, stdout);
        return 0;
    }
    // A folder whose name starts with a dash has to be given as ./-name. Wrong usage exits with 2,
    // a failed run with 1.
    if (argc == 2 && argv[1][0] == '-') {
        std::fprintf(stderr, "qb318-reverb-decay-plot: unknown option %s\n%s", argv[1], kUsage);
        return 2;
    }
    if (argc != 2) {
        std::fputs(kUsage, stderr);
        return 2;
    }
    const std::filesystem::path out = argv[1];
    std::error_code ec;
    std::filesystem::create_directories(out, ec);
    if (ec) {
        std::fprintf(
            stderr, "qb318-reverb-decay-plot: cannot make %s: %s\n", out.c_str(), ec.message().c_str());
        return 1;
    }

    // The responses only measured go to a folder of their own beside OUTDIR's files, never over
    // one of them, and it goes at the end however the run ends.
    std::string scratch = (out / ".decay-plot-XXXXXX").string();
    // mkdtemp replaces the X's in the string itself, so scratch holds the real folder name
    // afterwards. OUTDIR must already exist here.
    if (::mkdtemp(scratch.data()) == nullptr) {
        std::fprintf(stderr, "qb318-reverb-decay-plot: could not make %s: %s.\n", scratch.c_str(),
            std::strerror(errno));
        return 1;
    }
    // Created only once the folder exists, so its destructor also covers the early returns in the
    // loop below. The error_code form of remove_all reports a failure there instead of throwing.
    const struct Scratch {
        std::filesystem::path path;
        ~Scratch()
        {
            std::error_code ignored;
            std::filesystem::remove_all(path, ignored);
        }
    } measured { scratch };

    constexpr ReverbType kTypes[] = { ReverbType::kHall, ReverbType::kRoom, ReverbType::kPlate };
    // The preset's Room Size, then the smallest and the largest.
    constexpr int32_t kSizes[] = { -1, 0, 31 };
    constexpr int32_t kPanelWidth = 440, kPanelHeight = 400;
    // One column per build and one row per Room Size, 1320 by 1200 pixels in all.
    qb::draw::Image image(
        kPanelWidth * int32_t(std::size(kTypes)), kPanelHeight * int32_t(std::size(kSizes)));
    qb::draw::Painter painter(image);
    for (size_t t = 0; t < std::size(kTypes); ++t) {
        const ReverbType type = kTypes[t];
        const ReverbBuild& build = reverbBuild(type);
        // Used only for the title; render() takes the values it works with from the effect's own
        // storage.
        const ProgramDescriptor& preset = reverbProgramDescriptors()[size_t(build.initialProgram)];
        for (size_t z = 0; z < std::size(kSizes); ++z) {
            // Declared inside the loop so that each panel starts with empty graphs for render() to
            // append to.
            std::array<Curve, std::size(kVariants)> curves;
            for (size_t v = 0; v < std::size(kVariants); ++v) {
                // The preset's response is kept; the others are measured and removed.
                const bool kept = v == 0 && kSizes[z] < 0;
                const std::filesystem::path wav
                    = (kept ? out : measured.path) / (std::string("reverb-ir-") + typeWord(type) + ".wav");
                std::string error;
                if (!render(type, kVariants[v], kSizes[z], wav.string(), curves[v], error)) {
                    std::fprintf(stderr, "qb318-reverb-decay-plot: %s\n", error.c_str());
                    return 1;
                }
                // All discarded renders of a build share one file name in the scratch folder, so
                // each is removed before the next is written.
                if (!kept)
                    std::filesystem::remove(wav, ec);
                else
                    std::printf("wrote %s\n", wav.c_str());
            }
            const int32_t size = kSizes[z] < 0 ? int32_t(preset.values[kParamRoomSize]) : kSizes[z];
            const std::string title = std::string(typeWord(type)) + ": " + preset.name + ", Room Size "
                + std::to_string(size) + (kSizes[z] < 0 ? " (preset)" : "");
            printCurves(title, curves);
            // The 2 pixels taken off the right and bottom leave a gap between panels: the room
            // build at Room Size 31 covers 440 to 878 across and 800 to 1198 down.
            drawPanel(painter,
                { int32_t(t) * kPanelWidth, int32_t(z) * kPanelHeight, int32_t(t + 1) * kPanelWidth - 2,
                    int32_t(z + 1) * kPanelHeight - 2 },
                title + ", octave-band T30", curves);
        }
    }
    painter.flush();
    const std::filesystem::path png = out / "reverb-decay.png";
    std::string error;
    if (!image.writePng(png.string(), &error)) {
        std::fprintf(stderr, "qb318-reverb-decay-plot: %s\n", error.c_str());
        return 1;
    }
    std::printf("wrote %s\n", png.c_str());
    return 0;
}
