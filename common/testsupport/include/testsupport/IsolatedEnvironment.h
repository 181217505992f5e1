// Every test process runs in folders of its own: the registry store, kernel objects, the
// device socket, the XDG folders, HOME and the suite's common folders all point into one
// private temporary folder, and it has no session bus, so neither the user's own set-up (a
// registered server, a running simulator, a desktop) nor a second test run at the same time
// can change a result.
#pragma once

#include <string>

namespace qb::test {

// Variables pointed into the private folder.
inline constexpr const char* kIsolatedVariables[] = { "HOME", "XDG_CONFIG_HOME", "XDG_DATA_HOME",
    "XDG_CACHE_HOME", "XDG_STATE_HOME", "XDG_RUNTIME_DIR", "QB318_REGISTRY_DIR", "QB318_KOBJ_DIR",
    "QB318_DEVICE_SOCKET", "QB318_COMMON_DATA", "QB318_COMMON_DOCUMENTS" };

// Makes the private folder and points the variables into it, once per process tree: a child
// that inherits QB318_TEST_ENV_ROOT keeps its parent's folders. There is no session bus
// (DBUS_SESSION_BUS_ADDRESS says so, AT_SPI_BUS_ADDRESS is unset). The test main calls it before
// any test; the folder is removed when the process that made it exits.
void isolateEnvironment();

// The private folder ("" before isolateEnvironment).
std::string isolatedRoot();

} // namespace qb::test
