// qb318-chstrip-render: plays a WAV file through the channel strip's DSP model the way a host
// renders offline: the framework's generic component drives the model on the test host's
// audio thread, with the settings given as the host's parameter changes. The shipped modules
// leave the audio to the device; this is how a person listens to the model.

#include <sndfile.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <optional>
#include <string>
#include <unistd.h>
#include <utility>
#include <vector>

#include "chstrip/ChStripModule.h"
#include "chstrip/ChStripParameters.h"
#include "framework/OEffect.h"
#include "framework/OParameterStorageBase.h"
#include "framework/vst3/OVst3EffectWrapper.h"
#include "sdk/vst/SpeakerArrangementNames.h"
#include "testhost/AudioThread.h"
#include "testhost/HostApplication.h"
#include "testhost/MemoryStream.h"

namespace {

using namespace Kolvarden;
using namespace Kolvarden::Vst;

constexpr const char* kUsage
    = "usage: qb318-chstrip-render [options] INPUT.wav OUTPUT.wav\n"
      "       qb318-chstrip-render [--mono] --params\n"
      "Plays INPUT through the channel strip's model and writes OUTPUT (32-bit float WAV at the\n"
      "input's rate). A mono input feeds both sides of the stereo strip; the mono strip takes the\n"
      "average of a stereo input.\n"
      "  --mono              the mono build (default: stereo)\n"
      "  --set NAME=VALUE    a parameter by name or index, VALUE as its value text\n"
      "                      (e.g. --set \"Mid F=2.00k\" --set Morph=33 --set Ratio=INF)\n"
      "  --step NAME=STEP    a parameter by name or index, as its step (plain value)\n"
      "  --state FILE        restore a saved plug-in state first (as --save-state writes it)\n"
      "  --save-state FILE   write the plug-in state after the render\n"
      "  --block FRAMES      frames per process call, 1 to 8192 (default 512)\n"
      "  --params            list the parameters with their steps and texts, and exit\n"
      "  --help              this text\n";

struct Setting {
    std::string name;
    std::string value;
    bool isStep;
};

struct Options {
    bool mono = false;
    bool listParams = false;
    std::vector<Setting> settings;
    std::string stateIn;
    std::string stateOut;
    int32 block = 512;
    std::string input;
    std::string output;
};

[[noreturn]] void fail(const std::string& message)
{
    std::fprintf(stderr, "qb318-chstrip-render: %s\n", message.c_str());
    std::exit(1);
}

bool sameNameNoCase(const std::string& a, const std::string& b)
{
    return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
        return std::tolower(static_cast<unsigned char>(x)) == std::tolower(static_cast<unsigned char>(y));
    });
}

Options parse(int argc, char** argv)
{
    Options o;
    std::vector<std::string> files;
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        const auto value = [&]() -> std::string {
            if (i + 1 >= argc)
                fail(arg + " needs a value");
            return argv[++i];
        };
        if (arg == "--help" || arg == "-h") {
            std::fputs(kUsage, stdout);
            std::exit(0);
        } else if (arg == "--mono") {
            o.mono = true;
        } else if (arg == "--params") {
            o.listParams = true;
        } else if (arg == "--set" || arg == "--step") {
            const std::string text = value();
            const std::size_t eq = text.find('=');
            if (eq == std::string::npos || eq == 0)
                fail(arg + " wants NAME=VALUE, not \"" + text + "\"");
            o.settings.push_back({ text.substr(0, eq), text.substr(eq + 1), arg == "--step" });
        } else if (arg == "--state") {
            o.stateIn = value();
        } else if (arg == "--save-state") {
            o.stateOut = value();
        } else if (arg == "--block") {
            const std::string text = value();
            int32 n = 0;
            const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), n);
            if (ec != std::errc() || end != text.data() + text.size() || n < 1 || n > 8192)
                fail("--block wants 1 to 8192 frames, not \"" + text + "\"");
            o.block = n;
        } else if (!arg.empty() && arg[0] == '-' && arg != "-") {
            fail("unknown option " + arg + " (see --help)");
        } else {
            files.push_back(arg);
        }
    }
    if (o.listParams)
        return o;
    if (files.size() != 2)
        fail("wants INPUT.wav and OUTPUT.wav (see --help)");
    o.input = files[0];
    o.output = files[1];
    return o;
}

// The component of one build with the test host's application, torn down on every path.
class Strip {
public:
    explicit Strip(bool mono)
    {
        qb::chstrip::setModuleBuild(mono);
        host_ = qb::testhost::make<qb::testhost::HostApplication>();
        component_ = new OVst3EffectWrapper;
        if (component_->initialize(host_.get()) != kResultOk || component_->getStorage() == nullptr) {
            component_->release();
            component_ = nullptr;
        }
    }
    ~Strip()
    {
        if (component_ != nullptr) {
            component_->terminate();
            component_->release();
        }
    }
    Strip(const Strip&) = delete;
    Strip& operator=(const Strip&) = delete;

    OVst3EffectWrapper* component() const { return component_; }
    OParameterStorageBase* storage() const { return component_->getStorage(); }

    // By name (letter case ignored) or by index; -1 when there is none.
    int32 find(const std::string& name) const
    {
        int32 index = -1;
        const auto [end, ec] = std::from_chars(name.data(), name.data() + name.size(), index);
        if (ec == std::errc() && end == name.data() + name.size())
            return index >= 0 && index < storage()->getParameterCount() ? index : -1;
        for (int32 i = 0; i < storage()->getParameterCount(); ++i) {
            char text[128] = {};
            storage()->getName(i, text, sizeof text);
            if (sameNameNoCase(text, name))
                return i;
        }
        return -1;
    }

    std::string valueText(int32 index, float plain) const
    {
        char text[128] = {};
        storage()->plainToText(index, plain, text, sizeof text);
        return text;
    }

private:
    IPtr<qb::testhost::HostApplication> host_;
    OVst3EffectWrapper* component_ = nullptr;
};

void listParams(const Strip& strip)
{
    OParameterStorageBase* s = strip.storage();
    std::printf("%-5s %-20s %-11s %-12s %s\n", "index", "name", "steps", "default", "range");
    for (int32 i = 0; i < s->getParameterCount(); ++i) {
        char name[128] = {};
        s->getName(i, name, sizeof name);
        const float lo = s->getMin(i);
        const float hi = s->getMax(i);
        const float def = s->getDefaultPlain(i);
        const std::string steps = std::to_string(int(lo)) + ".." + std::to_string(int(hi));
        std::printf("%-5d %-20s %-11s %-12s %s .. %s\n", int(i), name, steps.c_str(),
            (std::to_string(int(def)) + " " + strip.valueText(i, def)).c_str(),
            strip.valueText(i, lo).c_str(), strip.valueText(i, hi).c_str());
    }
}

std::vector<uint8> readFile(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    if (!in)
        fail("cannot read " + path + ": " + std::strerror(errno));
    std::vector<uint8> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    if (bytes.size() > (1u << 20))
        fail(path + " is too large for a plug-in state");
    return bytes;
}

// Written beside the target and renamed over it, so a failed write never costs the old file.
void writeFileAtomically(const std::string& path, const std::vector<uint8>& bytes)
{
    const std::string part = path + ".part";
    {
        std::ofstream out(part, std::ios::binary | std::ios::trunc);
        out.write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
        if (!out.flush())
            fail("cannot write " + part + ": " + std::strerror(errno));
    }
    if (std::rename(part.c_str(), path.c_str()) != 0)
        fail("cannot rename " + part + " to " + path + ": " + std::strerror(errno));
}

// The normalized value of each setting, in the order the host hands them over: Morph first,
// since it moves the compressor and EQ parameters that the other settings may then override.
std::vector<std::pair<int32, float>> resolve(const Strip& strip, const std::vector<Setting>& settings)
{
    std::vector<std::pair<int32, float>> out;
    for (const Setting& s : settings) {
        const int32 index = strip.find(s.name);
        if (index < 0)
            fail("no parameter \"" + s.name + "\" (see --params)");
        float plain = 0.0f;
        if (s.isStep) {
            int32 step = 0;
            const auto [end, ec] = std::from_chars(s.value.data(), s.value.data() + s.value.size(), step);
            if (ec != std::errc() || end != s.value.data() + s.value.size())
                fail("\"" + s.value + "\" is not a step of " + s.name);
            plain = float(step);
        } else if (!strip.storage()->textToPlain(index, s.value.c_str(), plain)) {
            fail("\"" + s.value + "\" is not a value of " + s.name + " (see --params)");
        }
        plain = std::clamp(plain, strip.storage()->getMin(index), strip.storage()->getMax(index));
        out.emplace_back(index, strip.storage()->toNormalized(index, plain));
    }
    std::stable_partition(
        out.begin(), out.end(), [](const auto& s) { return s.first == qb::chstrip::kMorph; });
    return out;
}

class SoundFile {
public:
    SoundFile(const std::string& path, int mode, SF_INFO& info)
        : file_(sf_open(path.c_str(), mode, &info))
    {
    }
    ~SoundFile()
    {
        if (file_ != nullptr)
            sf_close(file_);
    }
    SoundFile(const SoundFile&) = delete;
    SoundFile& operator=(const SoundFile&) = delete;
    SNDFILE* get() const { return file_; }
    // Closes now; false when the last writes could not be completed.
    bool close() { return file_ == nullptr || sf_close(std::exchange(file_, nullptr)) == 0; }

private:
    SNDFILE* file_;
};

int render(const Options& o)
{
    SF_INFO inInfo {};
    SoundFile in(o.input, SFM_READ, inInfo);
    if (in.get() == nullptr)
        fail("cannot read " + o.input + ": " + sf_strerror(nullptr));
    if (inInfo.channels < 1 || inInfo.channels > 2)
        fail(o.input + " has " + std::to_string(inInfo.channels) + " channels; the strip takes 1 or 2");
    if (inInfo.samplerate < 8000 || inInfo.samplerate > 384000)
        fail(o.input + " has an unusable sample rate of " + std::to_string(inInfo.samplerate) + " Hz");

    Strip strip(o.mono);
    if (strip.component() == nullptr)
        fail("the channel strip could not be started");
    if (!o.stateIn.empty()) {
        auto stream = qb::testhost::make<qb::testhost::MemoryStream>(readFile(o.stateIn));
        if (strip.component()->setState(stream.get()) != kResultOk)
            fail(o.stateIn + " is not a channel-strip state");
    }
    const std::vector<std::pair<int32, float>> settings = resolve(strip, o.settings);
    // A host's controller writes the shared values first; the points then tell the component.
    for (const auto& [index, value] : settings)
        strip.component()->getEffect()->setParameterFromHost(index, value);

    const int32 channels = o.mono ? 1 : 2;
    SpeakerArrangement arrangement = o.mono ? SpeakerArr::kMono : SpeakerArr::kStereo;
    strip.component()->setBusArrangements(&arrangement, 1, &arrangement, 1);

    SF_INFO outInfo {};
    outInfo.samplerate = inInfo.samplerate;
    outInfo.channels = channels;
    outInfo.format = SF_FORMAT_WAV | SF_FORMAT_FLOAT;
    const std::string part = o.output + ".part";
    SoundFile out(part, SFM_WRITE, outInfo);
    if (out.get() == nullptr)
        fail("cannot write " + part + ": " + sf_strerror(nullptr));

    const sf_count_t total = inInfo.frames;
    const bool progress = isatty(STDERR_FILENO) != 0;
    std::vector<float> frames(std::size_t(o.block) * std::size_t(inInfo.channels));
    std::vector<float> written(std::size_t(o.block) * std::size_t(channels));
    sf_count_t done = 0;
    bool readFailed = false;
    bool writeFailed = false;
    int lastPercent = -1;

    qb::testhost::ProcessPlan plan;
    plan.setup = { kOffline, kSample32, o.block, double(inInfo.samplerate) };
    plan.inputChannels = { channels };
    plan.outputChannels = { channels };
    plan.blockSize = o.block;
    // One block more than the file needs; the last one ends the run with a flush call.
    plan.blocks = int32((total + o.block - 1) / o.block) + 1;
    plan.before = [&](int32 block, qb::testhost::AudioBuffers& buffers,
                      qb::testhost::ParameterChanges& changes, qb::testhost::EventList&) -> int32 {
        if (block == 0) {
            for (const auto& [index, value] : settings)
                changes.add(ParamID(index), 0, value);
        }
        const sf_count_t got = sf_readf_float(in.get(), frames.data(), o.block);
        if (got < 0 || (got == 0 && done < total)) {
            readFailed = got < 0 || done < total;
            return 0;
        }
        for (sf_count_t i = 0; i < got; ++i) {
            const float* f = frames.data() + i * inInfo.channels;
            if (channels == 1) {
                buffers.channel(0, 0)[i] = inInfo.channels == 1 ? f[0] : 0.5f * (f[0] + f[1]);
            } else {
                buffers.channel(0, 0)[i] = f[0];
                buffers.channel(0, 1)[i] = inInfo.channels == 1 ? f[0] : f[1];
            }
        }
        return int32(got);
    };
    plan.after
        = [&](int32, int32 samples, qb::testhost::AudioBuffers& buffers, qb::testhost::ParameterChanges&) {
              if (samples <= 0 || writeFailed)
                  return;
              for (int32 i = 0; i < samples; ++i)
                  for (int32 c = 0; c < channels; ++c)
                      written[std::size_t(i * channels + c)] = buffers.channel(0, c)[i];
              if (sf_writef_float(out.get(), written.data(), samples) != samples)
                  writeFailed = true;
              done += samples;
              const int percent = total > 0 ? int(done * 100 / total) : 100;
              if (progress && percent != lastPercent) {
                  std::fprintf(stderr, "\rrendering %s: %3d%%", o.input.c_str(), percent);
                  lastPercent = percent;
              }
          };

    ProcessSetup setup = plan.setup;
    strip.component()->setupProcessing(setup);
    strip.component()->setActive(true);
    strip.component()->setProcessing(true);
    const qb::testhost::ProcessReport report = qb::testhost::runOnAudioThread(strip.component(), plan);
    strip.component()->setProcessing(false);
    strip.component()->setActive(false);
    if (progress)
        std::fputc('\n', stderr);

    const bool closed = out.close();
    if (readFailed || writeFailed || !closed || report.failures != 0 || done != total) {
        std::remove(part.c_str());
        fail(readFailed ? "reading " + o.input + " failed: " + sf_strerror(in.get())
                        : "writing " + part + " failed");
    }
    if (std::rename(part.c_str(), o.output.c_str()) != 0) {
        const std::string why = std::strerror(errno);
        std::remove(part.c_str());
        fail("cannot rename " + part + " to " + o.output + ": " + why);
    }
    if (!o.stateOut.empty()) {
        auto stream = qb::testhost::make<qb::testhost::MemoryStream>();
        if (strip.component()->getState(stream.get()) != kResultOk)
            fail("the state could not be saved");
        writeFileAtomically(o.stateOut, stream->bytes());
    }
    std::printf("wrote %s: %lld frames, %d channel%s, %d Hz, peak %.4f\n", o.output.c_str(), (long long)done,
        int(channels), channels == 1 ? "" : "s", inInfo.samplerate, double(report.peak));
    return 0;
}

} // namespace

int main(int argc, char** argv)
{
    const Options options = parse(argc, argv);
    if (options.listParams) {
        Strip strip(options.mono);
        if (strip.component() == nullptr)
            fail("the channel strip could not be started");
        listParams(strip);
        return 0;
    }
    return render(options);
}
