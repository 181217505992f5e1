// A memory server on the simulated device, as the host extension's service makes one for a
// plug-in: for tests of the plug-ins and their editors against the real server module.
#pragma once

#include "memapi/IQBMemAPI.h"

namespace qb::test {

// A new server object created through COM (the server module registered in the test's
// registry, see registerModule), initialized, and opened once its driver lists the device
// (waiting up to timeoutMs). Null on failure; the caller releases it.
IQBMemAPI* openDeviceServer(int timeoutMs);

} // namespace qb::test
