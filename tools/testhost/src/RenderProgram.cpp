/*
 * Runs an effect from the command line: it reads the options, starts the effect, restores a state,
 * applies the settings, renders a WAV file and saves the state. The checks along this path report
 * failure by throwing a Refusal, which runRenderProgram turns into a message and status 1. The
 * order in run matters: settings come after the restored state and so override it, and the state
 * is saved only after a successful render.
 */
#include "testhost/RenderProgram.h"

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <optional>
#include <string_view>
#include <utility>

#include "framework/OParameterStorageBase.h"
#include "framework/vst3/OVst3EffectWrapper.h"
#include "osal/FileSizeLimit.h"
#include "osal/OutputFile.h"
#include "testhost/WavRender.h"

namespace qb::testhost {

using namespace Kolvarden;

namespace {

// A refusal for the person at the command line; the program ends with status 1.
struct Refusal {
    std::string message;
};

// Never returns, so code after a failed check can rely on the checked value.
[[noreturn]] void refuse(std::string message)
{
    throw Refusal { std::move(message) };
}

// One --set or --step. The value stays text until resolve, since only the running effect can say
// what it means.
struct Setting {
    std::string name;
    std::string value;
    bool isStep;
};

struct Options {
    bool listParams = false;
    std::vector<Setting> settings;
    std::string stateIn;
    std::string stateOut;
    int32 block = 512;
    // Empty means not given, which differs from --tail 0: without the option the program's own
    // tail length is used.
    std::optional<double> tail;
    // Set only by --generate; it also decides whether one file name or two are wanted.
    std::optional<RenderSignal> signal;
    std::string input;
    std::string output;
};

// The ranges and defaults in this text are typed in by hand and must be changed together with the
// checks in parse.
std::string usage(const RenderProgram& p)
{
    return "usage: " + p.name + " [options] INPUT.wav OUTPUT.wav\n" + "       " + p.name
        + " [options] --generate SIGNAL OUTPUT.wav\n" + "       " + p.name + " [options] --params\n" + p.about
        + p.ownOptions
        + "  --set NAME=VALUE    a parameter by name or index, VALUE as its value text\n"
          "  --step NAME=STEP    a parameter by name or index, as its step (plain value)\n"
          "  --state FILE        restore a saved plug-in state first (as --save-state writes it)\n"
          "  --save-state FILE   write the plug-in state after the render\n"
          "  --block FRAMES      frames per process call, 1 to 8192 (default 512)\n"
          "  --tail S            seconds of silence played after the sound so that the effect's\n"
          "                      tail is written too, 0 to 600 (default: how long it sounds on)\n"
          "  --generate SIGNAL   play a generated signal instead of INPUT: sine:HZ, or\n"
          "                      impulse (one sample at 100 ms), at -6 dBFS\n"
          "  --seconds S         its length, 0.001 to 600 (default 2)\n"
          "  --rate HZ           its sample rate, 8000 to 384000 (default 48000)\n"
          "  --params            list the parameters with their steps and texts, and exit\n"
          "  --help              this text\n";
}

template <class T> std::optional<T> number(const std::string& text)
{
    T n {};
    const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), n);
    // The whole text has to be used up: "48k" stops at the k and gives nothing, as do an empty
    // text and a leading space.
    if (ec != std::errc() || end != text.data() + text.size())
        return std::nullopt;
    return n;
}

RenderSignal signalOf(const std::string& text)
{
    RenderSignal s;
    if (text == "impulse") {
        s.kind = RenderSignal::Kind::Impulse;
        return s;
    }
    // rfind with position 0 tests the prefix only. "sine:440" leaves "440" to be read; "sine:"
    // leaves an empty text, which is no number.
    const std::optional<double> hz
        = text.rfind("sine:", 0) == 0 ? number<double>(text.substr(5)) : std::nullopt;
    // Written as a negated range because from_chars also reads "nan", for which every comparison
    // is false. The upper limit is half the highest --rate; the actual rate may not have been read
    // yet.
    if (!hz || !(*hz > 0.0 && *hz < 192000.0))
        refuse("--generate wants sine:HZ or impulse, not \"" + text + "\"");
    s.kind = RenderSignal::Kind::Sine;
    s.frequency = *hz;
    return s;
}

// Options may come in any order, so rules that span several of them wait until after the loop. A
// repeated option replaces the earlier one, except that --set and --step add up.
Options parse(int argc, char** argv, const RenderProgram& p)
{
    Options o;
    std::vector<std::string> files;
    std::optional<double> seconds;
    std::optional<int32> rate;
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        // Takes the next argument by moving the loop's own `i`, so the loop does not see it again.
        // Whatever follows is taken: "--state --params" reads a file named "--params".
        const auto value = [&]() -> std::string {
            if (i + 1 >= argc)
                refuse(arg + " needs a value");
            return argv[++i];
        };
        if (arg == "--help" || arg == "-h") {
            std::fputs(usage(p).c_str(), stdout);
            std::exit(0);
        } else if (arg == "--params") {
            o.listParams = true;
        } else if (arg == "--set" || arg == "--step") {
            const std::string text = value();
            const std::size_t eq = text.find('=');
            // The text is split at the first equals sign, so "A=b=c" sets A to "b=c". An empty
            // name is refused here, while an empty value is left for resolve to judge.
            if (eq == std::string::npos || eq == 0)
                refuse(arg + " wants NAME=VALUE, not \"" + text + "\"");
            o.settings.push_back({ text.substr(0, eq), text.substr(eq + 1), arg == "--step" });
        } else if (arg == "--state") {
            o.stateIn = value();
        } else if (arg == "--save-state") {
            o.stateOut = value();
        } else if (arg == "--block") {
            const std::string text = value();
            const std::optional<int32> n = number<int32>(text);
            if (!n || *n < 1 || *n > 8192)
                refuse("--block wants 1 to 8192 frames, not \"" + text + "\"");
            o.block = *n;
        } else if (arg == "--tail") {
            const std::string text = value();
            o.tail = number<double>(text);
            if (!o.tail || !(*o.tail >= 0.0 && *o.tail <= 600.0))
                refuse("--tail wants 0 to 600 seconds, not \"" + text + "\"");
        } else if (arg == "--generate") {
            o.signal = signalOf(value());
        } else if (arg == "--seconds") {
            const std::string text = value();
            seconds = number<double>(text);
            if (!seconds || !(*seconds >= 0.001 && *seconds <= 600.0))
                refuse("--seconds wants 0.001 to 600, not \"" + text + "\"");
        } else if (arg == "--rate") {
            const std::string text = value();
            rate = number<int32>(text);
            if (!rate || *rate < 8000 || *rate > 384000)
                refuse("--rate wants 8000 to 384000 Hz, not \"" + text + "\"");
        } else if (p.option && p.option(arg)) {
            // The program's own options are asked for only after the common ones, so they cannot
            // replace one of those.
            continue;
        } else if (!arg.empty() && arg[0] == '-' && arg != "-") {
            // A lone "-" and an empty argument are not options and end up among the file names.
            refuse("unknown option " + arg + " (see --help)");
        } else {
            files.push_back(arg);
        }
    }
    if (o.signal) {
        // Collected apart and joined here, because --seconds and --rate may stand before
        // --generate. Left out, the signal's own defaults remain.
        o.signal->seconds = seconds.value_or(o.signal->seconds);
        o.signal->sampleRate = rate.value_or(o.signal->sampleRate);
    } else if (seconds || rate) {
        refuse("--seconds and --rate go with --generate");
    }
    // Listing needs no files, so it leaves before they are counted.
    if (o.listParams)
        return o;
    const std::size_t wanted = o.signal ? 1 : 2;
    if (files.size() != wanted)
        refuse(o.signal ? "wants OUTPUT.wav after --generate (see --help)"
                        : "wants INPUT.wav and OUTPUT.wav (see --help)");
    o.input = o.signal ? std::string() : files[0];
    // The last name is the output in both forms: the only one with a signal, the second of two
    // without.
    o.output = files.back();
    return o;
}

std::vector<uint8> readFile(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    if (!in)
        refuse("cannot read " + path + ": " + std::strerror(errno));
    std::vector<uint8> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    // The limit is 1048576 bytes; a file of exactly that size still passes.
    if (bytes.size() > (1u << 20))
        refuse(path + " is too large for a plug-in state");
    return bytes;
}

// Written beside the target and renamed over it, so a failed write never costs the old file.
void writeFileAtomically(const std::string& path, const std::vector<uint8>& bytes)
{
    const std::string error = qb::osal::writeOutputFile(
        path, std::string_view(reinterpret_cast<const char*>(bytes.data()), bytes.size()));
    if (!error.empty())
        refuse(error);
}

// The normalized value of each setting, in the order the host hands them over: the program's
// first parameters first, the others as given.
std::vector<std::pair<int32, float>> resolve(
    const HostedEffect& effect, const std::vector<Setting>& settings, const std::vector<int32>& first)
{
    OParameterStorageBase* storage = effect.storage();
    std::vector<std::pair<int32, float>> out;
    for (const Setting& s : settings) {
        const int32 index = effect.find(s.name);
        if (index < 0)
            refuse("no parameter \"" + s.name + "\" (see --params)");
        float plain = 0.0f;
        if (s.isStep) {
            // A step must be a whole number: "2.5" is refused.
            const std::optional<int32> step = number<int32>(s.value);
            if (!step)
                refuse("\"" + s.value + "\" is not a step of " + s.name);
            plain = float(*step);
        } else if (!storage->textToPlain(index, s.value.c_str(), plain)) {
            refuse("\"" + s.value + "\" is not a value of " + s.name + " (see --params)");
        }
        // A value out of range is moved to the nearest end and not refused: with a range of 0 to
        // 10, step 12 becomes 10.
        plain = std::clamp(plain, storage->getMin(index), storage->getMax(index));
        out.emplace_back(index, storage->toNormalized(index, plain));
    }
    // Stable, so the order within both groups stays as given. With 7 in `first`, settings for 3,
    // 7, 5, 7 become 7, 7, 3, 5. Of two settings for one parameter the later is still applied
    // last.
    std::stable_partition(out.begin(), out.end(),
        [&](const auto& s) { return std::find(first.begin(), first.end(), s.first) != first.end(); });
    return out;
}

int run(int argc, char** argv, const RenderProgram& p)
{
    const Options o = parse(argc, argv, p);
    // Runs after parse, when the program has seen its own options, and before the effect is made.
    const RenderBuses buses = p.prepare ? p.prepare() : RenderBuses {};
    HostedEffect effect(p.make);
    if (effect.component() == nullptr)
        refuse(p.effect + " could not be started");
    // Listing ends here, so --state, --set and --step do not affect the table.
    if (o.listParams) {
        std::fputs(effect.parameterTable().c_str(), stdout);
        return 0;
    }
    if (!o.stateIn.empty() && !effect.restoreState(readFile(o.stateIn)))
        refuse(o.stateIn + " is not a " + p.stateKind + " state");

    RenderJob job;
    job.input = o.input;
    if (o.signal)
        job.signal = *o.signal;
    job.output = o.output;
    job.inputChannels = buses.inputChannels;
    job.outputChannels = buses.outputChannels;
    job.blockSize = o.block;
    job.changes = resolve(effect, o.settings, p.firstParameters);
    job.progress = true;
    // A host's controller writes the shared values first; the points then tell the component.
    for (const auto& [index, value] : job.changes)
        effect.setFromHost(index, value);
    // Computed after the settings are applied, so the program's function can take them into
    // account. The argument of value_or is evaluated in any case, so that function also runs when
    // --tail is given. Its answer is held to the range that --tail accepts.
    job.tailSeconds = o.tail.value_or(p.tailSeconds ? std::clamp(p.tailSeconds(effect), 0.0, 600.0) : 0.0);

    const RenderResult result = renderWav(effect.component(), job);
    // Tested before `ok`, so a refused sample rate gets the message that names the rate.
    if (result.rateRefused)
        refuse(p.effect + " does not run at " + std::to_string(result.sampleRate) + " Hz"
            + (p.rates.empty() ? std::string() : "; it runs at " + p.rates));
    if (!result.ok)
        refuse(result.error);
    // The WAV file is already written at this point, so a failure here ends with status 1 but
    // leaves the sound in place.
    if (!o.stateOut.empty()) {
        std::vector<uint8> bytes;
        if (!effect.saveState(bytes))
            refuse("the state could not be saved");
        writeFileAtomically(o.stateOut, bytes);
    }
    std::printf("wrote %s: %lld frames, %d channel%s, %d Hz, peak %.4f\n", o.output.c_str(),
        (long long)result.frames, int(job.outputChannels), job.outputChannels == 1 ? "" : "s",
        int(result.sampleRate), double(result.peak));
    // A float file keeps what lies beyond full scale, but a player or a fixed-point copy
    // clips it; a model that clips inside holds its peak at full scale itself.
    if (result.clipped > 0)
        std::fprintf(stderr, "%s: warning: %s clips: peak %+.1f dBFS, %lld samples at or above 0 dBFS\n",
            p.name.c_str(), o.output.c_str(), 20.0 * std::log10(double(result.peak)),
            (long long)result.clipped);
    return 0;
}

} // namespace

// Only a Refusal is caught; any other exception goes on to the caller.
int runRenderProgram(int argc, char** argv, const RenderProgram& program)
{
    // Before anything is written: a file past the size limit is a failed write, not the end.
    qb::osal::failWritesPastSizeLimit();
    try {
        return run(argc, argv, program);
    } catch (const Refusal& r) {
        std::fprintf(stderr, "%s: %s\n", program.name.c_str(), r.message.c_str());
        return 1;
    }
}

} // namespace qb::testhost
