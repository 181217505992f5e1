#pragma once
// The module's drawing start-up holder: frames and bitmaps hold it while they live. Its end
// releases the cached back-end fonts of the standard fonts. [main-thread]

#include "sdk/base/Types.h"

namespace Kolvarden::GDIPlusGlobals {

// Starts drawing when nothing holds it yet, else adds a reference.
void acquire();
// Drops a reference; the last one ends drawing.
void release();
// True while anything holds it.
bool isActive();
// Counts start-ups since the module loaded: a new holder gets a new generation.
uint32 generation();

} // namespace Kolvarden::GDIPlusGlobals
