#pragma once
// Runs an editor headless the way the editor view adapter runs it in a host window: input
// arrives as the adapter passes it (with a framework event on a scripted platform half), a
// timer tick moves the capture pane, runs the editor's idle and paints when the editor is
// dirty, and a paint draws through an on-screen canvas onto an offscreen window whose image
// the test reads or saves.

#include <cstdint>
#include <memory>
#include <string>

#include "gui/testsupport/FakeEventImp.h"
#include "sdk/draw/PlatformWindow.h"

class OGuiEditor;

namespace qb::test {

class EditorHarness {
public:
    // The editor is not owned and must outlive the harness's use of it.
    explicit EditorHarness(OGuiEditor& editor);
    ~EditorHarness();

    // Opens the editor at (0, 0) and makes a window of its size (once).
    void open();
    void close();
    // At a window point: the pointer moves there; press and release also set the physical
    // buttons. Results are the editor's.
    bool press(const OPoint& at, OMouseButtons buttons = kOMousePrimary, OModifierKeys modifiers = 0);
    bool move(const OPoint& at, OModifierKeys modifiers = 0);
    bool release(const OPoint& at, OModifierKeys modifiers = 0);
    // A click: press and release at one point.
    void click(const OPoint& at, OMouseButtons buttons = kOMousePrimary, OModifierKeys modifiers = 0);
    // At the pointer.
    bool wheel(int32_t distance);
    bool keyDown(int32_t keyCode, char character = 0, OModifierKeys modifiers = 0);
    bool keyRepeat(int32_t keyCode, char character = 0, OModifierKeys modifiers = 0);
    bool keyUp(int32_t keyCode, char character = 0, OModifierKeys modifiers = 0);
    // Timer ticks of periodMs each: the clock advances, a pane holding the mouse gets a move,
    // the editor's idle runs, and a dirty editor is painted.
    void tick(int32_t count = 1, uint32_t periodMs = 30);
    // A paint of the whole window.
    void paint();

    // The window's pixel, premultiplied 0xAARRGGBB (opaque everywhere the editor drew).
    uint32_t pixel(int32_t x, int32_t y) const;
    // The frame a frame-coded strip shows at that pixel, or -1 when it is no frame code.
    int32_t frameAt(int32_t x, int32_t y) const;
    // The window as a PNG at path (qb::draw::Image::writePng); false with the reason in error.
    bool savePng(const std::string& path, std::string* error = nullptr) const;
    qb::draw::OffscreenWindow* window() const { return window_.get(); }
    int32_t paints() const { return paints_; }

    FakeInput input;

private:
    void setButtons(OMouseButtons buttons, bool down);

    OGuiEditor& editor_;
    std::unique_ptr<qb::draw::OffscreenWindow> window_;
    int32_t paints_ = 0;
};

} // namespace qb::test
