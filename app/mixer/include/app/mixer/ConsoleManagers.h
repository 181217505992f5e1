// The console's managers as the setup data creates them in the application: mute and solo,
// the channel effects with their editor windows, and the master effect.
#pragma once

#include "app/core/SetupData.h"

namespace qb::app {

void addConsoleManagers(SetupDataParts& parts);

} // namespace qb::app
