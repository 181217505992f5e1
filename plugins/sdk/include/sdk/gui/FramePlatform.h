#pragma once
// Makes the native windows of frames. The X11 platform embeds a child window in the host's
// X11 window; the offscreen platform keeps the window as an image and takes injected input
// (tests, screenshots). [main-thread]

#include <memory>

#include "sdk/gui/FrameWindow.h"

namespace Kolvarden {

class CFrame;

class FramePlatform {
public:
    virtual ~FramePlatform() = default;
    // The window of `frame` inside `parent` (the host's window: an X11 window id for the X11
    // platform), as large as the frame; null when it cannot be made. The frame outlives it.
    virtual std::unique_ptr<FrameWindow> createWindow(CFrame& frame, void* parent) = 0;

    // The platform of new frames: X11 unless a test chose another.
    static FramePlatform& current();
    // Null goes back to X11. The platform must outlive every frame made with it.
    static void setCurrent(FramePlatform* platform);
};

// The module's X11 platform (one connection per module, shared by its frames).
FramePlatform& x11FramePlatform();

} // namespace Kolvarden
