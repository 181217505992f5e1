#pragma once
// qb318-testhost extension: loads a host extension module as the host does, starts it, pumps
// the host's idle calls, and runs the bundle commands on effect modules inside that host.

namespace qb::testhost {

// Arguments after "extension"; the program's exit status.
int extensionCommand(int argc, char** argv);
extern const char* const kExtensionUsage;

} // namespace qb::testhost
