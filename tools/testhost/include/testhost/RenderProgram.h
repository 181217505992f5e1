#pragma once
// The command line of an effect's render program (qb318-<effect>-render): files or a generated
// signal, parameter settings by name or step, saved states, block size, the parameter list.
// A program gives its own name, texts and options; everything else is shared.

#include <functional>
#include <string>
#include <vector>

#include "testhost/HostedEffect.h"

namespace qb::testhost {

struct RenderBuses {
    Kolvarden::int32 inputChannels = 2;
    Kolvarden::int32 outputChannels = 2;
};

struct RenderProgram {
    std::string name; // "qb318-chstrip-render"
    std::string effect; // in messages: "the channel strip could not be started"
    std::string stateKind; // in messages: "FILE is not a channel-strip state"
    std::string about; // usage lines after the synopsis: what the program plays through what
    std::string ownOptions; // usage lines of the program's own options
    // Takes one of the program's own value-less options; false for an unknown one.
    std::function<bool(const std::string& option)> option;
    // Called once the options are read and before any component is made: selects the build
    // and answers its buses.
    std::function<RenderBuses()> prepare;
    // Makes the component; null for the generic adapter.
    HostedEffect::ComponentFactory make;
    // Parameters handed over before the others when given (one that moves others, say).
    std::vector<Kolvarden::int32> firstParameters;
    // How long the effect still sounds after its input ends, in seconds, at the settings the
    // effect holds once they are applied: the default of --tail. Null: no tail.
    std::function<double(const HostedEffect& effect)> tailSeconds;
    // In the refusal of a rate the effect does not run at: the rates it does run at
    // ("44100 or 48000 Hz"); empty where it runs at every rate the program takes.
    std::string rates;
};

// The whole program: returns the exit status (0, or 1 after a message on standard error).
int runRenderProgram(int argc, char** argv, const RenderProgram& program);

} // namespace qb::testhost
