#pragma once
// Module-wide objects released once when the module unloads.

#include "sdk/base/FObject.h"

namespace Kolvarden {

// Adds the address of a module-wide pointer; at unload the object there is released and the
// pointer nulled. Ignored once unload has begun. [any-thread]
void registerModuleSingleton(FObject** address);
// True once module unload has begun.
bool moduleSingletonsReleased();
// The unload step; runs from the module's static teardown and is idempotent.
void releaseModuleSingletons();

} // namespace Kolvarden
