/*
 * Plays input into an editor and reads back what it paints, without a real window or clock. The
 * input calls update the shared FakeInput where needed, then build a short-lived FakeEventImp and
 * OEvent on it and hand them to the editor's handler with the current ticks. Painting goes to an
 * offscreen window that the first open creates, so there are no pixels to read before that. The
 * input calls do not paint; a change shows after a tick that finds the editor dirty, or after a
 * direct paint.
 */
#include "gui/testsupport/EditorHarness.h"

#include "gui/platform/OCairoCanvasImp.h"
#include "gui/platform/OCanvas.h"
#include "gui/platform/OEvent.h"
#include "gui/widgets/OGuiEditor.h"
#include "sdk/draw/FrameCode.h"

namespace qb::test {

EditorHarness::EditorHarness(OGuiEditor& editor)
    : editor_(editor)
{
}

EditorHarness::~EditorHarness() = default;

void EditorHarness::open()
{
    editor_.open({});
    int32_t w = 0;
    int32_t h = 0;
    editor_.getSize(w, h);
    // The window is kept over close, so the last picture can still be read, and a reopened editor
    // paints into it at the size of the first open.
    if (!window_)
        window_ = std::make_unique<qb::draw::OffscreenWindow>(w, h);
}

void EditorHarness::close()
{
    editor_.close();
}

// Maps logical buttons to physical ones: with buttonsSwapped set, kOMousePrimary changes
// input.right. Each bit is handled alone, so buttons not in the mask stay as they were.
void EditorHarness::setButtons(OMouseButtons buttons, bool down)
{
    if ((buttons & kOMousePrimary) != 0)
        (input.buttonsSwapped ? input.right : input.left) = down;
    if ((buttons & kOMouseMiddle) != 0)
        input.middle = down;
    if ((buttons & kOMouseSecondary) != 0)
        (input.buttonsSwapped ? input.left : input.right) = down;
}

bool EditorHarness::press(const OPoint& at, OMouseButtons buttons, OModifierKeys modifiers)
{
    input.setPointer(at);
    setButtons(buttons, true);
    FakeEventImp imp(input);
    OEvent event(&imp);
    return editor_.onMouseDown(event, at, buttons, modifiers, input.ticks);
}

bool EditorHarness::move(const OPoint& at, OModifierKeys modifiers)
{
    input.setPointer(at);
    FakeEventImp imp(input);
    OEvent event(&imp);
    return editor_.onMouseMoved(event, at, event.getMouseButtons(), modifiers, input.ticks);
}

bool EditorHarness::release(const OPoint& at, OModifierKeys modifiers)
{
    input.setPointer(at);
    FakeEventImp imp(input);
    OEvent event(&imp);
    // Read while the buttons are still down, so the handler learns which ones went up; after
    // setButtons they would be gone.
    const OMouseButtons buttons = event.getMouseButtons();
    setButtons(buttons, false);
    return editor_.onMouseUp(event, at, buttons, modifiers, input.ticks);
}

void EditorHarness::click(const OPoint& at, OMouseButtons buttons, OModifierKeys modifiers)
{
    press(at, buttons, modifiers);
    release(at, modifiers);
}

bool EditorHarness::wheel(int32_t distance)
{
    FakeEventImp imp(input);
    OEvent event(&imp);
    return editor_.onWheel(event, input.pointer(), distance, input.ticks);
}

bool EditorHarness::keyDown(int32_t keyCode, char character, OModifierKeys modifiers)
{
    FakeEventImp imp(input);
    OEvent event(&imp);
    return editor_.onKeyDown(event, character, modifiers, keyCode, input.ticks);
}

bool EditorHarness::keyRepeat(int32_t keyCode, char character, OModifierKeys modifiers)
{
    FakeEventImp imp(input);
    OEvent event(&imp);
    return editor_.onKeyRepeat(event, character, modifiers, keyCode, input.ticks);
}

bool EditorHarness::keyUp(int32_t keyCode, char character, OModifierKeys modifiers)
{
    FakeEventImp imp(input);
    OEvent event(&imp);
    return editor_.onKeyUp(event, character, modifiers, keyCode, input.ticks);
}

void EditorHarness::tick(int32_t count, uint32_t periodMs)
{
    for (int32_t i = 0; i < count; ++i) {
        input.advance(periodMs);
        // Time passes for a closed editor too, but it gets no events and no paint.
        if (!editor_.isOpen())
            continue;
        FakeEventImp imp(input);
        OEvent event(&imp);
        OPoint at;
        event.getMousePosition(at);
        const OMouseButtons buttons = event.getMouseButtons();
        const OModifierKeys modifiers = event.getModifiers();
        // While a pane holds the capture it gets a move on every tick, even with the pointer at
        // rest, before onIdle.
        if (editor_.getCapturePane() != nullptr)
            editor_.onMouseMoved(event, at, buttons, modifiers, input.ticks);
        editor_.onIdle(event, at, buttons, modifiers, input.ticks);
        if (editor_.isDirty())
            paint();
    }
}

void EditorHarness::paint()
{
    if (!window_)
        return;
    OCairoOnscreenCanvasImp imp(*window_);
    OOnscreenCanvas canvas(&imp);
    editor_.draw(canvas, input.ticks, {});
    ++paints_;
}

uint32_t EditorHarness::pixel(int32_t x, int32_t y) const
{
    if (!window_)
        return 0;
    window_->image().flush();
    return window_->image().pixel(x, y);
}

int32_t EditorHarness::frameAt(int32_t x, int32_t y) const
{
    const uint32_t p = pixel(x, y);
    // Only opaque pixels are decoded; without a window pixel() gives 0, so the answer is -1.
    if ((p >> 24) != 0xFF)
        return -1;
    return qb::draw::frameCodeIndex(p & 0xFFFFFFu);
}

bool EditorHarness::savePng(const std::string& path, std::string* error) const
{
    if (!window_) {
        if (error != nullptr)
            *error = "could not write " + path + ": the editor has no window.";
        return false;
    }
    return window_->image().writePng(path, error);
}

} // namespace qb::test
