// qb318-amp-render: plays a WAV file through an amp model's core the way a host renders
// offline: the framework's generic component drives the model's engine on the test host's
// audio thread, with the settings given as the host's parameter changes. The shipped modules
// leave the audio to the device; this is how a person listens to the models.

#include <string>

#include "ampsim/AmpModel.h"
#include "ampsim/AmpModule.h"
#include "testhost/RenderProgram.h"
#include "version/Version.h"

int main(int argc, char** argv)
{
    if (qb::version::answered(argc, argv))
        return 0;
    using qb::ampsim::AmpModel;
    AmpModel model = AmpModel::kLead;
    qb::testhost::RenderProgram program;
    program.name = "qb318-amp-render";
    program.effect = "the amp";
    program.stateKind = "amp";
    program.about = "Plays INPUT through an amp model's engine and writes OUTPUT (32-bit float WAV at the\n"
                    "input's rate), stereo; a mono input feeds both sides. The model starts on its Init1\n"
                    "program. Settings, for example:\n"
                    "  --lead --set GAIN=7.5 --step TYPE=1\n";
    program.ownOptions = "  --clean | --crunch | --lead | --drive   the model (default: lead)\n";
    program.option = [&](const std::string& option) {
        if (option == "--clean")
            model = AmpModel::kClean;
        else if (option == "--crunch")
            model = AmpModel::kCrunch;
        else if (option == "--lead")
            model = AmpModel::kLead;
        else if (option == "--drive")
            model = AmpModel::kDrive;
        else
            return false;
        return true;
    };
    program.prepare = [&] {
        qb::ampsim::setModuleModel(model);
        return qb::testhost::RenderBuses { 2, 2 };
    };
    program.tailSeconds
        = [&](const qb::testhost::HostedEffect&) { return qb::ampsim::ampModel(model).tailSeconds; };
    return qb::testhost::runRenderProgram(argc, argv, program);
}
