#pragma once
// qb318-testhost editor: opens a module's editor in an X11 window, optionally clicks into it,
// and saves what it shows as a PNG.

#include <string>
#include <utility>
#include <vector>

#include "CommandHost.h"

namespace qb::testhost {

// Opens module's editor in host (null: the program's own, with the registered memory server
// when registeredServer), clicks at each point and saves it as png; the exit status.
int runEditorIn(VstModule& module, const std::string& png, const std::vector<std::pair<int, int>>& clicks,
    const CommandHost* host, bool registeredServer = false);

// Arguments after "editor"; the program's exit status.
int editorCommand(int argc, char** argv);
extern const char* const kEditorUsage;

} // namespace qb::testhost
