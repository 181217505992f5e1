#include "sdk/gui/GDIPlusGlobals.h"

#include "sdk/gui/CFontDesc.h"

namespace Kolvarden::GDIPlusGlobals {

namespace {
// Drawing runs on the GUI thread only, so the holder is a plain count.
int32 gReferences = 0;
uint32 gGeneration = 0;

void shutDown()
{
    int32 n = 0;
    CFontDesc* const* fonts = standardFonts(n);
    for (int32 i = 0; i < n; ++i)
        fonts[i]->freePlatformFont();
}
} // namespace

void acquire()
{
    if (gReferences++ == 0)
        ++gGeneration;
}

void release()
{
    if (gReferences <= 0)
        return;
    if (--gReferences == 0)
        shutDown();
}

bool isActive()
{
    return gReferences > 0;
}

uint32 generation()
{
    return gGeneration;
}

} // namespace Kolvarden::GDIPlusGlobals
