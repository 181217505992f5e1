#pragma once
// The resources the extension module carries, generated at build time: the skin container
// and the translation tables. Found by name without regard to case. [any-thread]

#include <cstddef>

#include "sdk/base/Types.h"

namespace qb::extension {

// Points data and size at the resource's bytes (valid while the module is loaded); false
// when the module has no resource of that name.
bool findModuleResource(const Kolvarden::char16* name, const void** data, std::size_t* size);

} // namespace qb::extension
