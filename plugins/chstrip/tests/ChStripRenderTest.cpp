// qb318-chstrip-render on WAV files the test writes and reads back: what the files hold, that
// the settings and states reach the model, and that bad input leaves the output alone.

#include <gtest/gtest.h>

#include <sndfile.h>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "testsupport/RunProgram.h"
#include "testsupport/TempDir.h"

namespace {

using qb::test::runProgram;

// The audio the tests write as input and read back as output. A default one has no channels and no
// samples, which is also what readSound returns when it fails.
struct Sound {
    int rate = 0;
    int channels = 0;
    std::vector<float> samples; // interleaved

    // The check for zero channels keeps an empty Sound from dividing by zero; it has 0 frames.
    std::size_t frames() const { return channels > 0 ? samples.size() / std::size_t(channels) : 0; }
    // Frame 3 of channel 1 in a stereo sound is sample 3 * 2 + 1 = 7. Nothing is range-checked, so
    // callers compare frames() and channels first.
    float at(std::size_t frame, int channel) const
    {
        return samples[frame * std::size_t(channels) + std::size_t(channel)];
    }
};

// Returns false when the file cannot be opened, is written short or fails to close, so that a test
// stops before it renders a broken input.
bool writeSound(const std::string& path, const Sound& sound, int format = SF_FORMAT_WAV | SF_FORMAT_FLOAT)
{
    SF_INFO info {};
    info.samplerate = sound.rate;
    info.channels = sound.channels;
    info.format = format;
    SNDFILE* file = sf_open(path.c_str(), SFM_WRITE, &info);
    if (file == nullptr) {
        return false;
    }
    const sf_count_t n = sf_writef_float(file, sound.samples.data(), sf_count_t(sound.frames()));
    // The close comes first in the condition, so the file is closed even when the write was short.
    return sf_close(file) == 0 && n == sf_count_t(sound.frames());
}

// Returns a value, so it cannot use the ASSERT macros: a file that does not open is recorded as a
// failure and an empty Sound goes back, which the callers' checks of frames or channels then stop
// on.
Sound readSound(const std::string& path)
{
    SF_INFO info {};
    SNDFILE* file = sf_open(path.c_str(), SFM_READ, &info);
    if (file == nullptr) {
        ADD_FAILURE() << "cannot read " << path << ": " << sf_strerror(nullptr);
        return {};
    }
    Sound sound { info.samplerate, info.channels,
        std::vector<float>(std::size_t(info.frames * info.channels)) };
    EXPECT_EQ(sf_readf_float(file, sound.samples.data(), info.frames), info.frames);
    // The whole format word has to match, so a render saved as 16-bit PCM would fail here. Float
    // samples are what lets the tests compare to 1e-5 and keep peaks above full scale.
    EXPECT_EQ(info.format, SF_FORMAT_WAV | SF_FORMAT_FLOAT);
    sf_close(file);
    return sound;
}

// A 440 Hz tone at -6 dBFS on the left, a 1 kHz tone at -12 dBFS on the right.
Sound tones(int rate, int channels, std::size_t frames)
{
    // At most two samples are pushed for a frame, so channels must be 1 or 2; more would break the
    // interleaving.
    Sound s { rate, channels, {} };
    for (std::size_t i = 0; i < frames; ++i) {
        const double t = double(i) / rate;
        s.samples.push_back(float(0.5 * std::sin(2 * M_PI * 440 * t)));
        if (channels > 1) {
            s.samples.push_back(float(0.25 * std::sin(2 * M_PI * 1000 * t)));
        }
    }
    return s;
}

// Every test gets a folder of its own, and output holds only the latest run, so a test must check
// it before calling render again.
class ChStripRenderTest : public testing::Test {
protected:
    // Runs the program; output is what it printed on both streams.
    int render(std::vector<std::string> args)
    {
        // The shell only joins the two streams: the program's path becomes $0 and the arguments
        // "$@", so "Total Gain=-6.0" stays one argument, and exec makes the exit status the
        // program's own.
        args.insert(args.begin(), { "/bin/sh", "-c", "exec \"$0\" \"$@\" 2>&1", QB_CHSTRIP_RENDER });
        int status = -1;
        output = runProgram(args, status);
        return status;
    }
    std::string path(const std::string& name) const { return dir.path() + "/" + name; }
    // The new file a render makes beside its output: none once it has ended.
    bool newFileLeft() const
    {
        // rfind with position 0 is a starts-with test, so only names beginning with ".qb" count.
        // Subfolders are not searched.
        for (const auto& entry : std::filesystem::directory_iterator(dir.path()))
            if (entry.path().filename().string().rfind(".qb", 0) == 0)
                return true;
        return false;
    }

    qb::test::TempDir dir { "chst-render" };
    std::string output;
};

TEST_F(ChStripRenderTest, RendersEveryFrameOfBothBuilds)
{
    // The number of output channels follows the build, not the input: the stereo strip makes two
    // from a mono file, the mono strip one from a stereo file.
    struct Row {
        const char* name;
        int inputChannels;
        bool mono;
        int outputChannels;
    };
    const Row rows[] = {
        { "StereoFromStereo", 2, false, 2 },
        { "StereoFromMono", 1, false, 2 },
        { "MonoFromStereo", 2, true, 1 },
        { "MonoFromMono", 1, true, 1 },
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        // Not a multiple of the block size, so the last block is a short one.
        const Sound in = tones(44100, row.inputChannels, 22050 + 77);
        ASSERT_TRUE(writeSound(path("in.wav"), in));
        // 22127 frames in blocks of 256 are 86 full blocks and a last one of 111.
        std::vector<std::string> args = { "--block", "256", path("in.wav"), path("out.wav") };
        if (row.mono) {
            args.insert(args.begin(), "--mono");
        }
        ASSERT_EQ(render(args), 0) << output;
        EXPECT_NE(output.find("22127 frames"), std::string::npos) << output;
        const Sound out = readSound(path("out.wav"));
        EXPECT_EQ(out.rate, 44100);
        EXPECT_EQ(out.channels, row.outputChannels);
        ASSERT_EQ(out.frames(), in.frames());
        double energy = 0.0;
        for (const float y : out.samples) {
            // An infinite sample would pass the energy check below, so each sample is checked
            // first.
            ASSERT_TRUE(std::isfinite(y));
            energy += double(y) * y;
        }
        // At unity gain the mean square would be 0.125 for the left tone alone, 0.078 for the
        // stereo pair and 0.039 for the average of both sides, so 0.01 leaves room for what the
        // strip does but catches silence.
        EXPECT_GT(energy / double(out.samples.size()), 0.01) << "the tones come through";
        EXPECT_FALSE(newFileLeft());
    }
}

TEST_F(ChStripRenderTest, BypassedStripEndsOnItsInput)
{
    // The strip's bypass crossfades to the dry signal within about 10 ms; after 50 ms the
    // output is the input. What comes out of the mono strip is the average of both sides.
    const Sound in = tones(48000, 2, 9600);
    ASSERT_TRUE(writeSound(path("in.wav"), in));
    for (const bool mono : { false, true }) {
        SCOPED_TRACE(mono ? "mono" : "stereo");
        std::vector<std::string> args = { "--step", "Bypass=1", path("in.wav"), path("out.wav") };
        if (mono) {
            args.insert(args.begin(), "--mono");
        }
        ASSERT_EQ(render(args), 0) << output;
        const Sound out = readSound(path("out.wav"));
        ASSERT_EQ(out.frames(), in.frames());
        // 2400 frames at 48 kHz are the 50 ms in which the crossfade has long ended.
        for (std::size_t i = 2400; i < out.frames(); ++i) {
            if (mono) {
                // The two sides carry different tones, so taking one side alone, or their sum
                // without the half, would fail.
                ASSERT_NEAR(out.at(i, 0), 0.5f * (in.at(i, 0) + in.at(i, 1)), 1e-5) << "frame " << i;
            } else {
                ASSERT_NEAR(out.at(i, 0), in.at(i, 0), 1e-5) << "frame " << i;
                ASSERT_NEAR(out.at(i, 1), in.at(i, 1), 1e-5) << "frame " << i;
            }
        }
    }
}

TEST_F(ChStripRenderTest, GeneratedSignalsNeedNoInputFile)
{
    // Through the bypassed strip, what comes out is the signal itself: a sine of the asked
    // frequency, or one sample at 100 ms, at -6 dBFS on every channel.
    ASSERT_EQ(render({ "--step", "Bypass=1", "--generate", "impulse", "--rate", "44100", "--seconds", "0.5",
                  path("impulse.wav") }),
        0)
        << output;
    const Sound impulse = readSound(path("impulse.wav"));
    EXPECT_EQ(impulse.rate, 44100);
    ASSERT_EQ(impulse.channels, 2);
    ASSERT_EQ(impulse.frames(), 22050u);
    // The crossfade is skipped here too: 2400 frames are 54 ms at 44.1 kHz, and the impulse at 100
    // ms, frame 4410, lies safely behind them.
    for (std::size_t i = 2400; i < impulse.frames(); ++i) {
        for (int c = 0; c < 2; ++c)
            ASSERT_NEAR(impulse.at(i, c), i == 4410 ? 0.5f : 0.0f, 1e-5) << "frame " << i;
    }

    ASSERT_EQ(render({ "--mono", "--step", "Bypass=1", "--generate", "sine:1000", path("sine.wav") }), 0)
        << output;
    const Sound sine = readSound(path("sine.wav"));
    // Neither --rate nor --seconds was given, so these are the defaults: 48 kHz and two seconds,
    // 96000 frames.
    EXPECT_EQ(sine.rate, 48000);
    ASSERT_EQ(sine.channels, 1);
    ASSERT_EQ(sine.frames(), 96000u) << "two seconds";
    // The expected phase counts from frame 0, so the sine must start at zero with the file even
    // though its first 50 ms are not compared.
    for (std::size_t i = 2400; i < sine.frames(); ++i)
        ASSERT_NEAR(sine.at(i, 0), 0.5 * std::sin(2 * M_PI * 1000 * double(i) / 48000), 1e-5)
            << "frame " << i;
}

TEST_F(ChStripRenderTest, SettingsAndStatesShapeTheSound)
{
    const Sound in = tones(48000, 2, 24000);
    ASSERT_TRUE(writeSound(path("in.wav"), in));
    ASSERT_EQ(render({ path("in.wav"), path("plain.wav"), "--save-state", path("plain.state") }), 0)
        << output;
    ASSERT_EQ(render({ "--set", "morph=120", "--set", "Total Gain=-6.0", path("in.wav"), path("set.wav"),
                  "--save-state", path("set.state") }),
        0)
        << output;
    // The state has the same size whatever the settings are.
    EXPECT_EQ(std::filesystem::file_size(path("plain.state")), 812u);
    EXPECT_EQ(std::filesystem::file_size(path("set.state")), 812u);
    const Sound plain = readSound(path("plain.wav"));
    const Sound set = readSound(path("set.wav"));
    ASSERT_EQ(set.frames(), plain.frames());
    double plainEnergy = 0.0;
    double setEnergy = 0.0;
    // Only the second half is measured, from 250 ms on, so that the start of the render does not
    // weigh in.
    for (std::size_t i = 12000; i < set.frames(); ++i) {
        plainEnergy += double(plain.at(i, 0)) * plain.at(i, 0);
        setEnergy += double(set.at(i, 0)) * set.at(i, 0);
    }
    // 6 dB less is a quarter of the energy; the limit of one half leaves room for what the morph
    // position changes in the sound.
    EXPECT_LT(setEnergy, 0.5 * plainEnergy) << "6 dB less total gain";

    // The saved state brings the same settings back: the same samples to the bit.
    ASSERT_EQ(render({ "--state", path("set.state"), path("in.wav"), path("again.wav") }), 0) << output;
    // Exact equality also needs two runs with equal settings to give equal samples; a tolerance
    // could hide a setting that the state lost or rounded.
    EXPECT_EQ(readSound(path("again.wav")).samples, set.samples);
}

TEST_F(ChStripRenderTest, BadInputLeavesTheOutputAlone)
{
    ASSERT_TRUE(writeSound(path("in.wav"), tones(48000, 2, 4800)));
    // 300 samples make 100 whole frames, so the channel count is the only thing wrong with this
    // file.
    ASSERT_TRUE(writeSound(path("three.wav"), Sound { 48000, 3, std::vector<float>(300, 0.1f) }));
    std::ofstream(path("text.wav")) << "not a sound file\n";
    // Four bytes where a state has 812.
    std::ofstream(path("bad.state")) << "2620";
    const std::string keep = "an earlier render\n";
    // The message is a fragment looked for anywhere in the printed text, so the wording around it
    // may change.
    struct Row {
        const char* name;
        std::vector<std::string> args;
        std::string message;
    };
    const Row rows[] = {
        { "MissingInput", { path("missing.wav"), path("out.wav") }, "cannot read" },
        { "NotASoundFile", { path("text.wav"), path("out.wav") }, "cannot read" },
        { "ThreeChannels", { path("three.wav"), path("out.wav") }, "has 3 channels" },
        { "UnknownParameter", { "--set", "Warmth=3", path("in.wav"), path("out.wav") },
            "no parameter \"Warmth\"" },
        { "NotAValue", { "--set", "Ratio=lots", path("in.wav"), path("out.wav") },
            "is not a value of Ratio" },
        { "DamagedState", { "--state", path("bad.state"), path("in.wav"), path("out.wav") },
            "is not a channel-strip state" },
        { "BlockTooLarge", { "--block", "9000", path("in.wav"), path("out.wav") }, "--block wants" },
        { "OneFile", { path("in.wav") }, "wants INPUT.wav and OUTPUT.wav" },
        { "UnknownSignal", { "--generate", "saw", path("out.wav") }, "--generate wants sine:HZ or impulse" },
        { "InputAndSignal", { "--generate", "impulse", path("in.wav"), path("out.wav") },
            "wants OUTPUT.wav after --generate" },
        { "RateWithoutSignal", { "--rate", "44100", path("in.wav"), path("out.wav") }, "go with --generate" },
        { "OutputFolderMissing", { path("in.wav"), path("no/such/out.wav") },
            "could not write " + path("no/such/out.wav") + ": No such file or directory." },
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        // The earlier render is written anew for each row, so damage done in one row cannot show
        // up in the next. The temporary stream closes at the end of the statement, before the
        // program runs.
        std::ofstream(path("out.wav"), std::ios::trunc) << keep;
        // Exactly 1 is wanted: any other status, such as that of a crash, fails the row.
        EXPECT_EQ(render(row.args), 1) << output;
        EXPECT_NE(output.find(row.message), std::string::npos) << output;
        std::ifstream kept(path("out.wav"));
        EXPECT_EQ(std::string(std::istreambuf_iterator<char>(kept), {}), keep);
        EXPECT_FALSE(newFileLeft());
    }
}

TEST_F(ChStripRenderTest, ListsTheParameters)
{
    ASSERT_EQ(render({ "--params" }), 0) << output;
    EXPECT_NE(output.find("Total Gain"), std::string::npos) << output;
    EXPECT_NE(output.find("Morph"), std::string::npos) << output;
    // The defaults are what a fresh strip runs: morph position 0 has set the compressor and
    // the EQ (Attack 184, Release 159, Ratio 30), not the program's 221, 164 and 120.
    std::map<std::string, std::string> defaults;
    std::istringstream lines(output);
    // Fields are split at white space, so only one-word names can be looked up: a line for "Total
    // Gain" would be stored under "Total" with its last fields shifted. Lines of fewer than four
    // words are skipped.
    for (std::string line; std::getline(lines, line);) {
        std::istringstream fields(line);
        std::string index, name, steps, value;
        if (fields >> index >> name >> steps >> value)
            defaults[name] = value;
    }
    // A name that was not listed gives an empty string here and fails with the whole listing
    // printed.
    EXPECT_EQ(defaults["Attack"], "184") << output;
    EXPECT_EQ(defaults["Release"], "159") << output;
    EXPECT_EQ(defaults["Ratio"], "30") << output;
    EXPECT_EQ(defaults["Drive"], "100") << output;
    // This run replaces output, so it has to come after the checks of the listing.
    EXPECT_EQ(render({ "--help" }), 0);
    EXPECT_EQ(output.rfind("usage: qb318-chstrip-render", 0), 0u) << output;
}

// What goes beyond full scale stays in the float file, and the program says so; a sound
// within full scale gets no warning. --tail plays silence after the sound.
TEST_F(ChStripRenderTest, ClippingOutputIsWarnedAndTheTailIsPlayedOn)
{
    const Sound in = tones(48000, 2, 4800);
    ASSERT_TRUE(writeSound(path("in.wav"), in));
    // 18 dB is a factor of 7.9, which would take the 0.5 peak to about 4.0, or +12 dBFS: far
    // enough over full scale to clip even when the strip takes some gain off.
    ASSERT_EQ(render({ "--set", "Total Gain=18", path("in.wav"), path("loud.wav") }), 0) << output;
    EXPECT_NE(output.find("warning: " + path("loud.wav") + " clips: peak +"), std::string::npos) << output;
    EXPECT_NE(output.find("above 0 dBFS"), std::string::npos) << output;
    // The same input without the added gain, so the missing warning below shows that it depends on
    // the level.
    ASSERT_EQ(render({ "--tail", "0.25", path("in.wav"), path("plain.wav") }), 0) << output;
    EXPECT_EQ(output.find("warning"), std::string::npos) << output;
    const Sound out = readSound(path("plain.wav"));
    // 0.25 s at 48 kHz adds 12000 frames to the input's 4800.
    ASSERT_EQ(out.frames(), in.frames() + 12000u);
    // The first 50 ms of the tail are left out, as the strip may still be dying away; after that
    // the samples must stay under 1e-4, which is -80 dBFS.
    for (std::size_t i = in.frames() + 2400; i < out.frames(); ++i)
        ASSERT_LT(std::fabs(out.at(i, 0)), 1e-4f) << "silence in, silence out: frame " << i;
    EXPECT_NE(render({ "--tail", "-1", path("in.wav"), path("x.wav") }), 0);
    EXPECT_NE(output.find("--tail wants 0 to 600 seconds"), std::string::npos) << output;
}

} // namespace
