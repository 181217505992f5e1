#pragma once
// The description an amp module gives the framework's plug-in factory and its VST 3 adapters
// (the plug-in description functions and newPluginFactory), taken from the build data of the
// model it is set to. A module sets its model once while it loads; a test or tool that links
// this library may switch it between instances, but only while no component and no
// framework factory of another model is alive. [any-thread]

#include <string>

#include "ampsim/AmpModel.h"

namespace qb::ampsim {

void setModuleModel(AmpModel model);
AmpModel moduleModel();
// A class id as the host reads it: 32 hex digits in groups of 8-4-4-4-12, upper case.
std::string ampClassIdText(AmpModel model, bool controller);

} // namespace qb::ampsim
