#pragma once
// Where the program's bundle commands run a plug-in: the context it is initialised with and
// the run loop that context offers (a host extension's context, when one is loaded).

#include <string>

#include "sdk/base/FUnknown.h"
#include "testhost/RunLoop.h"
#include "testhost/VstModule.h"

namespace qb::testhost {

struct CommandHost {
    Kolvarden::FUnknown* context;
    RunLoop* loop;
};

// Runs "list", "create", "params" or "process" on module in host (null: the program's own);
// the exit status, 2 for an unknown command.
int runBundleCommand(const std::string& command, VstModule& module, const CommandHost* host);

// Says why a command failed, on standard error; the exit status 1.
int fail(const std::string& why);

} // namespace qb::testhost
