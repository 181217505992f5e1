#pragma once
// The description a channel-strip module gives the framework's plug-in factory and its VST 3
// adapters (the plug-in description functions and newPluginFactory), taken from the class
// data of the build it is set to. A module sets its build once when it loads; a test or tool
// that links this library may switch it between instances, but only while no component and
// no framework factory of the other build is alive.

#include <string>

namespace qb::chstrip {

void setModuleBuild(bool mono);
bool moduleBuildIsMono();
// The class id as the host reads it: 32 hex digits in groups of 8-4-4-4-12, upper case.
std::string classIdText(bool mono, bool controller);

} // namespace qb::chstrip
