/*
 * Renders a sound file or a generated signal through an effect and writes the result as a float
 * WAV file. renderWav checks the job, sets up the processor and runs a plan on the audio thread,
 * whose before callback feeds each block and whose after callback writes it out. The callbacks
 * share counters and failure flags with renderWav, which judges them once the run is over. Output
 * passes through libsndfile's virtual I/O into a replacement file, and only the final commit puts
 * that in place of the target.
 */
#include "testhost/WavRender.h"

#include <sndfile.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <numbers>
#include <utility>

#include <sys/stat.h>
#include <unistd.h>

#include "osal/FileReplacement.h"
#include "osal/OutputFile.h"
#include "sdk/base/IPtr.h"
#include "sdk/vst/IAudioProcessor.h"
#include "sdk/vst/IComponent.h"
#include "sdk/vst/SpeakerArrangementNames.h"
#include "testhost/AudioThread.h"

namespace qb::testhost {

using namespace Kolvarden;
using namespace Kolvarden::Vst;

namespace {

using qb::osal::FileReplacement;

// The output file's bytes go through the replacement's own writes, so that a write that fails
// keeps its reason (a full disk, the file-size limit) for the message.
FileReplacement& replacementOf(void* user)
{
    return *static_cast<FileReplacement*>(user);
}

SF_VIRTUAL_IO replacementIo()
{
    SF_VIRTUAL_IO io {};
    io.get_filelen = [](void* user) -> sf_count_t {
        struct stat st { };
        return ::fstat(replacementOf(user).fd(), &st) == 0 ? sf_count_t(st.st_size) : -1;
    };
    // Seeking is needed even for plain writing: a WAV header holds lengths known only at the end,
    // so libsndfile goes back to fill them in.
    io.seek = [](sf_count_t offset, int whence, void* user) -> sf_count_t {
        return ::lseek(replacementOf(user).fd(), off_t(offset), whence);
    };
    // Written only: the file is open for writing alone.
    io.read = [](void*, sf_count_t, void*) -> sf_count_t { return 0; };
    io.write = [](const void* data, sf_count_t count, void* user) -> sf_count_t {
        // Reports all or nothing: a failed write counts as 0 bytes, which libsndfile sees as a
        // short write.
        return replacementOf(user).write(data, std::size_t(count)) ? count : 0;
    };
    io.tell = [](void* user) -> sf_count_t { return ::lseek(replacementOf(user).fd(), 0, SEEK_CUR); };
    return io;
}

// Why the output could not be written: the system's reason where a write failed, else
// libsndfile's.
std::string outputError(const std::string& path, const FileReplacement& file, const std::string& library)
{
    const std::string why = qb::osal::outputFailure(path, file);
    return why.empty() ? "could not write " + path + ": " + library + "." : why;
}

// Owns the libsndfile handle. The destructor covers the early returns, while close() lets the
// success path see whether the last writes went through.
class SoundFile {
public:
    explicit SoundFile(SNDFILE* file)
        : file_(file)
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

// Where the input frames come from: a sound file or the generated signal, interleaved.
class Source {
public:
    // An empty input path selects the generated mono signal; 0.5 seconds at 48000 Hz makes 24000
    // frames. A file that cannot be opened leaves its reason in error_, which has to be checked
    // before anything is read.
    explicit Source(const RenderJob& job)
        : job_(job)
    {
        if (job.input.empty()) {
            const RenderSignal& s = job.signal;
            channels_ = 1;
            rate_ = s.sampleRate;
            frames_ = sf_count_t(std::llround(s.seconds * s.sampleRate));
            return;
        }
        SF_INFO info {};
        file_ = sf_open(job.input.c_str(), SFM_READ, &info);
        if (file_ == nullptr) {
            // There is no handle to ask after a failed open, so the null argument fetches
            // libsndfile's global error.
            error_ = "cannot read " + job.input + ": " + sf_strerror(nullptr);
            return;
        }
        channels_ = info.channels;
        rate_ = info.samplerate;
        frames_ = info.frames;
    }
    ~Source()
    {
        if (file_ != nullptr)
            sf_close(file_);
    }
    Source(const Source&) = delete;
    Source& operator=(const Source&) = delete;

    const std::string& error() const { return error_; }
    std::string name() const { return job_.input.empty() ? "the generated signal" : job_.input; }
    int channels() const { return channels_; }
    int rate() const { return rate_; }
    sf_count_t frames() const { return frames_; }

    // Up to count frames; negative on a read error.
    sf_count_t read(float* frames, sf_count_t count)
    {
        if (file_ != nullptr)
            return sf_readf_float(file_, frames, count);
        const RenderSignal& s = job_.signal;
        // Shrinks to what is left of the signal and becomes 0 at its end.
        const sf_count_t n = std::min(count, frames_ - position_);
        for (sf_count_t i = 0; i < n; ++i, ++position_) {
            if (s.kind == RenderSignal::Kind::Impulse) {
                // At 48000 Hz the impulse falls on frame 4800; in a signal only 4800 frames long
                // it falls on frame 2400.
                frames[i] = position_ == impulseAt() ? s.level : 0.0f;
            } else {
                // Time comes from the running position, so the sine continues without a jump from
                // one block to the next.
                const double t = double(position_) / rate_;
                frames[i] = float(s.level * std::sin(2.0 * std::numbers::pi * s.frequency * t));
            }
        }
        return n;
    }
    // 100 ms in (or the middle of a shorter signal): past an effect's start-up fade.
    sf_count_t impulseAt() const { return std::min(sf_count_t(rate_ / 10), frames_ / 2); }
    std::string readError() const { return file_ != nullptr ? sf_strerror(file_) : "no more frames"; }

private:
    // Held by reference, so the job must outlive the source.
    const RenderJob& job_;
    SNDFILE* file_ = nullptr;
    std::string error_;
    int channels_ = 0;
    int rate_ = 0;
    sf_count_t frames_ = 0;
    sf_count_t position_ = 0;
};

// Any count but 1 maps to stereo; renderWav has limited the counts to 1 or 2 before it calls this.
SpeakerArrangement arrangementOf(int32 channels)
{
    return channels == 1 ? SpeakerArr::kMono : SpeakerArr::kStereo;
}

RenderResult failed(std::string error)
{
    RenderResult r;
    r.error = std::move(error);
    return r;
}

} // namespace

RenderResult renderWav(IComponent* component, const RenderJob& job)
{
    Source in(job);
    if (!in.error().empty())
        return failed(in.error());
    // The block callback converts between mono and stereo only, so wider input is turned away
    // here.
    if (in.channels() < 1 || in.channels() > 2)
        return failed(
            in.name() + " has " + std::to_string(in.channels()) + " channels; the effect takes 1 or 2");
    if (in.rate() < 8000 || in.rate() > 384000)
        return failed(in.name() + " has an unusable sample rate of " + std::to_string(in.rate()) + " Hz");
    if (job.blockSize < 1 || job.blockSize > 8192)
        return failed("the block size must be 1 to 8192 frames");
    // Written as a negated range so that NaN, which fails both comparisons, is refused as well.
    if (!(job.tailSeconds >= 0.0 && job.tailSeconds <= 600.0))
        return failed("the tail must be 0 to 600 seconds");
    const int32 inChannels = job.inputChannels;
    const int32 outChannels = job.outputChannels;
    if (inChannels < 1 || inChannels > 2 || outChannels < 1 || outChannels > 2)
        return failed("the effect's buses must have 1 or 2 channels");
    IAudioProcessor* raw = nullptr;
    if (component == nullptr
        || component->queryInterface(IAudioProcessor::iid, reinterpret_cast<void**>(&raw)) != kResultOk
        || raw == nullptr)
        return failed("the component does not process audio");
    const IPtr<IAudioProcessor> processor(raw, false); // owns the reference just taken

    // Arrangements and setup are given while the component is still inactive; activation follows
    // only just before the run.
    SpeakerArrangement inArrangement = arrangementOf(inChannels);
    SpeakerArrangement outArrangement = arrangementOf(outChannels);
    processor->setBusArrangements(&inArrangement, 1, &outArrangement, 1);
    const int32 block = job.blockSize;
    ProcessSetup setup { kOffline, kSample32, block, double(in.rate()) };
    if (processor->setupProcessing(setup) != kResultOk) {
        RenderResult r = failed("the effect does not run at " + std::to_string(in.rate()) + " Hz");
        r.sampleRate = in.rate();
        // The flag and the rate let a caller tell this refusal from other failures without reading
        // the message.
        r.rateRefused = true;
        return r;
    }

    SF_INFO outInfo {};
    outInfo.samplerate = in.rate();
    outInfo.channels = outChannels;
    outInfo.format = SF_FORMAT_WAV | SF_FORMAT_FLOAT;
    // Made beside the output and renamed over it only once whole: a failed render leaves the
    // old file as it was.
    FileReplacement file(job.output.c_str());
    SF_VIRTUAL_IO io = replacementIo();
    // If the replacement file could not be made, the handle stays null and the check below reports
    // the system's reason. Being declared after file, out is also destroyed first, so libsndfile's
    // last writes still have a file to go to.
    SoundFile out(file.failure() == FileReplacement::Failure::kNone
            ? sf_open_virtual(&io, SFM_WRITE, &outInfo, &file)
            : nullptr);
    if (out.get() == nullptr)
        return failed(outputError(job.output, file, sf_strerror(nullptr)));

    // One second of sound at 48000 Hz with a tail of 0.5 seconds gives 48000 and 72000.
    const sf_count_t sound = in.frames();
    const sf_count_t total = sound + sf_count_t(std::llround(job.tailSeconds * in.rate()));
    // Progress is shown only on a terminal, which keeps the carriage returns out of redirected
    // output.
    const bool progress = job.progress && isatty(STDERR_FILENO) != 0;
    // Both buffers are interleaved and hold one full block, but this one has the source's channel
    // count and the next the effect's output count.
    std::vector<float> frames(std::size_t(block) * std::size_t(in.channels()));
    std::vector<float> written(std::size_t(block) * std::size_t(outChannels));
    sf_count_t done = 0;
    sf_count_t fed = 0; // frames handed to the effect, the tail's silence included
    // Counts samples, not frames: a stereo frame with both channels at full scale adds 2.
    sf_count_t clipped = 0;
    bool readFailed = false;
    bool writeFailed = false;
    int lastPercent = -1;

    ProcessPlan plan;
    plan.setup = setup;
    plan.inputChannels = { inChannels };
    plan.outputChannels = { outChannels };
    plan.blockSize = block;
    // One block more than the sound needs; the last one ends the run with a flush call.
    plan.blocks = int32((total + block - 1) / block) + 1;
    // Fills one block and returns its frame count. With 1000 frames of sound, a tail of 500 and
    // blocks of 512, the four calls return 512, 512, 476 and 0.
    plan.before = [&](int32 index, AudioBuffers& buffers, ParameterChanges& changes, EventList&) -> int32 {
        // The changes go in at offset 0 of the first block, so they are handed over together with
        // the first frame.
        if (index == 0) {
            for (const auto& [id, value] : job.changes)
                changes.add(ParamID(id), 0, value);
        }
        // Nothing more to write to: flush calls to the end.
        if (writeFailed)
            return 0;
        // The inner minimum stops the difference going negative once the tail has pushed fed past
        // the sound. In the example above, the calls want 512, 488, 0 and 0 frames.
        const sf_count_t wanted = std::min(sf_count_t(block), sound - std::min(fed, sound));
        sf_count_t got = wanted > 0 ? in.read(frames.data(), wanted) : 0;
        // A short read is an error too, since no more was asked for than the source said it had.
        if (got < 0 || got < wanted) {
            readFailed = true;
            return 0;
        }
        // Past the sound, silence until the tail is written.
        const sf_count_t silent = std::min(sf_count_t(block) - got, total - fed - got);
        std::fill_n(frames.begin() + got * in.channels(), silent * in.channels(), 0.0f);
        got += silent;
        fed += got;
        for (sf_count_t i = 0; i < got; ++i) {
            const float* f = frames.data() + i * in.channels();
            if (inChannels == 1) {
                // A mono bus gets the mean of a stereo source, so 0.8 and 0.4 become 0.6. In the
                // other direction, a mono source is copied to both channels.
                buffers.channel(0, 0)[i] = in.channels() == 1 ? f[0] : 0.5f * (f[0] + f[1]);
            } else {
                buffers.channel(0, 0)[i] = f[0];
                buffers.channel(0, 1)[i] = in.channels() == 1 ? f[0] : f[1];
            }
        }
        return int32(got);
    };
    plan.after = [&](int32, int32 samples, AudioBuffers& buffers, ParameterChanges&) {
        // The closing flush call carries no samples, so it writes nothing.
        if (samples <= 0 || writeFailed)
            return;
        for (int32 i = 0; i < samples; ++i) {
            for (int32 c = 0; c < outChannels; ++c) {
                const float v = buffers.channel(0, c)[i];
                written[std::size_t(i * outChannels + c)] = v;
                clipped += std::fabs(v) >= 1.0f ? 1 : 0;
            }
        }
        if (sf_writef_float(out.get(), written.data(), samples) != samples)
            writeFailed = true;
        done += samples;
        const int percent = total > 0 ? int(done * 100 / total) : 100;
        // Prints only when the whole percentage changes, and the carriage return rewrites the same
        // line.
        if (progress && percent != lastPercent) {
            std::fprintf(stderr, "\rrendering %s: %3d%%", in.name().c_str(), percent);
            lastPercent = percent;
        }
    };

    // Activation comes before processing starts, and the two are undone in reverse order after the
    // run.
    component->setActive(true);
    processor->setProcessing(true);
    const ProcessReport report = runOnAudioThread(processor.get(), plan);
    processor->setProcessing(false);
    component->setActive(false);
    if (progress)
        std::fputc('\n', stderr);

    // Fetched before closing, as the handle is gone afterwards.
    const std::string library = sf_strerror(out.get());
    // Closing completes the header and the last data, so its result counts as a write result and
    // it has to come before the commit.
    const bool closed = out.close();
    // Checked first because a failed read also leaves done short of total, which the later check
    // would blame on the effect.
    if (readFailed)
        return failed("reading " + in.name() + " failed: " + in.readError());
    if (report.failures != 0)
        return failed("the effect refused to process (" + std::to_string(report.firstFailure) + ")");
    if (writeFailed || !closed)
        return failed(outputError(job.output, file, library));
    if (done != total)
        return failed("the effect stopped after " + std::to_string(done) + " of " + std::to_string(total)
            + " frames; " + job.output + " was not written");
    // Reached only with every frame written and the file closed; the earlier returns skip it and
    // so leave the old output alone.
    if (!file.commit())
        return failed(qb::osal::outputFailure(job.output, file));
    RenderResult r;
    r.ok = true;
    r.frames = done;
    r.sampleRate = in.rate();
    r.peak = report.peak;
    r.clipped = clipped;
    return r;
}

} // namespace qb::testhost
