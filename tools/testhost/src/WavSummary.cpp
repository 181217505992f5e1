/*
 * Opens a sound file with libsndfile and reads it in blocks as floats, gathering its format, its
 * peak and whether the samples are finite, and on request appending them to the caller's vector.
 */
#include "testhost/WavSummary.h"

#include <sndfile.h>

#include <algorithm>
#include <cmath>
#include <vector>

namespace qb::testhost {

WavSummary summarizeWav(const std::string& path, std::vector<float>* samples)
{
    WavSummary s;
    SF_INFO info {};
    SNDFILE* file = sf_open(path.c_str(), SFM_READ, &info);
    if (file == nullptr) {
        s.error = sf_strerror(nullptr);
        return s;
    }
    s.floatWav = info.format == (SF_FORMAT_WAV | SF_FORMAT_FLOAT);
    s.sampleRate = info.samplerate;
    s.channels = info.channels;
    s.frames = info.frames;
    s.finite = true;
    std::vector<float> block(size_t(4096) * size_t(std::max(info.channels, 1)));
    sf_count_t total = 0;
    // Counts are in frames, so 10000 stereo frames come as 4096, 4096 and 1808, then 0 ends the
    // loop.
    for (sf_count_t n; (n = sf_readf_float(file, block.data(), 4096)) > 0;) {
        total += n;
        if (samples != nullptr)
            samples->insert(samples->end(), block.begin(), block.begin() + n * info.channels);
        for (sf_count_t i = 0; i < n * info.channels; ++i) {
            const float y = block[size_t(i)];
            s.finite = s.finite && std::isfinite(y);
            // A NaN never wins this comparison and leaves the peak unchanged; only finite records
            // it.
            s.peak = std::max(s.peak, std::fabs(y));
        }
    }
    s.read = total == info.frames;
    if (!s.read)
        s.error = "the file ends early";
    sf_close(file);
    return s;
}

} // namespace qb::testhost
