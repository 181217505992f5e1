#pragma once
// Offline rendering of a sound through an effect's component on the test host's audio thread,
// as a host bounces a track: a WAV file (anything libsndfile reads) or a generated signal in,
// a 32-bit float WAV file out. [main-thread]

#include <string>
#include <utility>
#include <vector>

#include "sdk/base/Types.h"

namespace Kolvarden::Vst {
class IAudioProcessor;
class IComponent;
} // namespace Kolvarden::Vst

namespace qb::testhost {

// A test signal on every input channel alike: a sine from the first frame, or one sample at
// 100 ms (the middle of a shorter signal), past an effect's start-up fade.
struct RenderSignal {
    enum class Kind { Sine, Impulse };
    Kind kind = Kind::Sine;
    double frequency = 440.0; // Hz, sine only
    double seconds = 2.0;
    float level = 0.5f; // peak, linear (0.5 is -6 dBFS)
    Kolvarden::int32 sampleRate = 48000;
};

struct RenderJob {
    std::string input; // sound file; empty: the signal below
    RenderSignal signal;
    // Written beside output and renamed over it once complete (qb::osal::FileReplacement): a
    // failed render leaves output as it was and nothing beside it.
    std::string output;
    // The component's buses. A mono file feeds every input channel, a one-channel bus takes the
    // average of a stereo file.
    Kolvarden::int32 inputChannels = 2;
    Kolvarden::int32 outputChannels = 2;
    Kolvarden::int32 blockSize = 512; // 1 to 8192
    // Silence played after the sound so that the effect's tail is written too; 0 to 600.
    double tailSeconds = 0.0;
    // Normalized parameter changes at the first sample, in this order.
    std::vector<std::pair<Kolvarden::int32, float>> changes;
    bool progress = false; // a percentage on standard error
};

struct RenderResult {
    bool ok = false;
    std::string error; // what went wrong, for a person
    Kolvarden::int64 frames = 0;
    Kolvarden::int32 sampleRate = 0;
    float peak = 0.0f; // largest absolute output sample
    Kolvarden::int64 clipped = 0; // output samples at or beyond full scale (0 dBFS and above)
    bool rateRefused = false; // the component refused the input's rate (sampleRate holds it)
};

// The component must be initialized; it is set up for the job's buses, rate and block size,
// processes, and is left inactive. A component that refuses the setup leaves nothing written.
RenderResult renderWav(Kolvarden::Vst::IComponent* component, const RenderJob& job);

} // namespace qb::testhost
