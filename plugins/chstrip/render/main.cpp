// qb318-chstrip-render: plays a WAV file through the channel strip's DSP model the way a host
// renders offline: the framework's generic component drives the model on the test host's
// audio thread, with the settings given as the host's parameter changes. The shipped modules
// leave the audio to the device; this is how a person listens to the model.

#include "chstrip/ChStripModule.h"
#include "chstrip/ChStripParameters.h"
#include "testhost/RenderProgram.h"
#include "version/Version.h"

int main(int argc, char** argv)
{
    if (qb::version::answered(argc, argv))
        return 0;
    bool mono = false;
    qb::testhost::RenderProgram program;
    program.name = "qb318-chstrip-render";
    program.effect = "the channel strip";
    program.stateKind = "channel-strip";
    program.about
        = "Plays INPUT through the channel strip's model and writes OUTPUT (32-bit float WAV at the\n"
          "input's rate). A mono input feeds both sides of the stereo strip; the mono strip takes the\n"
          "average of a stereo input. Settings, for example:\n"
          "  --set \"Mid F=2.00k\" --set Morph=33 --set Ratio=INF\n";
    program.ownOptions = "  --mono              the mono build (default: stereo)\n";
    program.option = [&](const std::string& option) {
        if (option != "--mono")
            return false;
        mono = true;
        return true;
    };
    program.prepare = [&] {
        qb::chstrip::setModuleBuild(mono);
        const Kolvarden::int32 channels = mono ? 1 : 2;
        return qb::testhost::RenderBuses { channels, channels };
    };
    // Morph moves the compressor and EQ parameters that the other settings may then override.
    program.firstParameters = { qb::chstrip::kMorph };
    return qb::testhost::runRenderProgram(argc, argv, program);
}
