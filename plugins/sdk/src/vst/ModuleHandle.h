#pragma once

namespace Kolvarden {
// Stores the handle the module was loaded with in both module-wide copies.
void setModuleHandles(void* handle);
} // namespace Kolvarden
