#pragma once
// The 16-byte value record passed to and from the host's attribute stores: the SDK's typed
// value (type flags 1 integer, 2 float, 4 8-bit text, 8 object, 16 owned, 32 UTF-16 text).

#include "sdk/base/FVariant.h"

namespace Kolvarden {

using HostVariant = FVariant;

} // namespace Kolvarden
