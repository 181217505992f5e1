// A memory server on the simulated device as the application holds one: with the device's
// memory asked for.
#pragma once

#include "memapi/IQBMemAPI.h"

namespace qb::test {

// Asks the server for all of the device's memory, as the application and the host extension
// do once the device is open.
void requestMemory(IQBMemAPI* server);
// A new server on the simulated device (see openDeviceServer) that has asked for the device's
// memory; null when none could be opened. The caller releases it.
IQBMemAPI* openServerWithMemory();

} // namespace qb::test
