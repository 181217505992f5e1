#pragma once
// How a host reads a module's resources. A module hands its own module handle (its dlopen
// handle) to the host's translation and skin services; the host finds the module's export
// kModuleResourceFinder through it and asks for the resource by name.

#include <cstddef>

#include "sdk/base/Types.h"

namespace Kolvarden {

// Points data and size at the bytes of the resource called name (compared without regard to
// case); false when the module has none. The bytes stay valid while the module is loaded.
// [any-thread]
using ModuleResourceFinder = bool (*)(const char16* name, const void** data, size_t* size);
// The name of the module's export of that type.
inline constexpr char kModuleResourceFinder[] = "QBRes_Find";

} // namespace Kolvarden
