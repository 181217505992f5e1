// qb318-reverb-render: plays a WAV file through a reverb build's core the way a host renders
// offline: the framework's generic component drives the core on the test host's audio
// thread, with the settings given as the host's parameter changes. The shipped modules
// leave the audio to the device; this is how a person listens to the emulation.

#include <cmath>
#include <cstddef>
#include <span>
#include <string>

#include "framework/OParameterStorageBase.h"
#include "reverb/CFxSReverb.h"
#include "reverb/ReverbModule.h"
#include "reverb/ReverbParameters.h"
#include "reverb/ReverbTexts.h"
#include "testhost/RenderProgram.h"
#include "version/Version.h"

int main(int argc, char** argv)
{
    if (qb::version::answered(argc, argv))
        return 0;
    using qb::reverb::ReverbType;
    ReverbType type = ReverbType::kHall;
    qb::testhost::RenderProgram program;
    const std::span<const int32_t> rates = qb::reverb::exactDelayRates();
    for (std::size_t i = 0; i < rates.size(); ++i)
        program.rates += (i == 0 ? "" : i + 1 < rates.size() ? ", " : " or ") + std::to_string(rates[i]);
    program.rates += " Hz";
    program.name = "qb318-reverb-render";
    program.effect = "the reverb";
    program.stateKind = "reverb";
    program.about = "Plays INPUT through the reverb's core and writes OUTPUT (32-bit float WAV at the\n"
                    "input's rate), stereo, with the reverb's tail after the sound; a mono input feeds\n"
                    "both sides. The build starts on its own preset (Large Hall, Warm Room, Plate1).\n"
                    "It runs at these sample rates only:\n  "
        + program.rates
        + "\n"
          "Settings, for example:\n"
          "  --set Mix=50 --step \"Reverb Time\"=40\n";
    program.ownOptions = "  --hall | --room | --plate   the build (default: hall)\n";
    program.option = [&](const std::string& option) {
        if (option == "--hall")
            type = ReverbType::kHall;
        else if (option == "--room")
            type = ReverbType::kRoom;
        else if (option == "--plate")
            type = ReverbType::kPlate;
        else
            return false;
        return true;
    };
    program.prepare = [&] {
        qb::reverb::setModuleType(type);
        return qb::testhost::RenderBuses { 2, 2 };
    };
    // The initial delay and the shown reverb time one and a half times: 90 dB down, where
    // even a full-scale sound has died away.
    program.tailSeconds = [&](const qb::testhost::HostedEffect& effect) {
        const OParameterStorageBase* storage = effect.storage();
        const auto step = [&](int32_t index) { return int32_t(std::lround(storage->getPlain(index))); };
        return qb::reverb::initialDelayMs(step(qb::reverb::kParamInitialDelay)) / 1000.0
            + 1.5
            * qb::reverb::reverbTimeSeconds(
                type, step(qb::reverb::kParamRoomSize), step(qb::reverb::kParamReverbTime));
    };
    return qb::testhost::runRenderProgram(argc, argv, program);
}
