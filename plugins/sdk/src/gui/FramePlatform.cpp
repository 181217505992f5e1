/*
 * Keeps a non-owning pointer to the platform in use and falls back to the X11 one while it is
 * null.
 */
#include "sdk/gui/FramePlatform.h"

namespace Kolvarden {

namespace {
FramePlatform* gCurrent = nullptr;
} // namespace

FramePlatform& FramePlatform::current()
{
    return gCurrent ? *gCurrent : x11FramePlatform();
}

void FramePlatform::setCurrent(FramePlatform* platform)
{
    gCurrent = platform;
}

} // namespace Kolvarden
