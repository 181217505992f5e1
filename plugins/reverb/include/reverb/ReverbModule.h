#pragma once
// The description a reverb module gives the framework's plug-in factory and its VST 3
// adapters (the plug-in description functions and newPluginFactory), taken from the build of
// the reverb type it is set to. A module sets its type once while it loads; a test or tool
// that links this library may switch it between instances, but only while no component and
// no framework factory of another build is alive. [any-thread]

#include <string>

#include "reverb/ReverbType.h"

namespace qb::reverb {

void setModuleType(ReverbType type);
ReverbType moduleType();
// A class id as the host reads it: 32 hex digits in groups of 8-4-4-4-12, upper case.
std::string reverbClassIdText(ReverbType type, bool controller);

} // namespace qb::reverb
