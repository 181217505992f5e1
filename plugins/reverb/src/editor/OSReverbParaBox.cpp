/*
 * Shows a parameter box that slides out from under its title bar and back. Clicks and the wheel
 * only choose a direction through setState(); onIdle() then moves offset_ step by step and enters
 * the final state at the end of the way. The value fields are separate controls that are visible
 * only while the box is fully open. Drawing depends on state_, offset_ and type_ alone.
 */
#include "reverb/editor/OSReverbParaBox.h"

#include <algorithm>

#include "gui/platform/OBitmap.h"
#include "gui/platform/OCanvas.h"
#include "gui/widgets/OView.h"
#include "reverb/editor/OSReverbGraph.h"

namespace qb::reverb {
namespace {

constexpr ORect kWindow { 0, 0, 530, 450 };

ORect unite(const ORect& a, const ORect& b)
{
    return { std::min(a.left, b.left), std::min(a.top, b.top), std::max(a.right, b.right),
        std::max(a.bottom, b.bottom) };
}

int32_t typeRows(int32_t type, int32_t frames, int32_t height)
{
    return reverbTypeOffset(type, frames, height);
}

} // namespace

OSReverbParaBox::OSReverbParaBox(OGuiEditor* editor)
    : OControl(editor, kWindow, kONoTag)
{
    // The drawing area covers the open box in every state, while hitTest() accepts only the title
    // bar and the fold button.
    const ORect all = unite(unite(kBox, kTitleBar), kFoldButton);
    setDrawRect(all);
    setMouseRect(all);
}

void OSReverbParaBox::setType(int32_t type)
{
    type_ = type >= 0 && type <= 2 ? type : 0;
    setDirty(true);
}

void OSReverbParaBox::addValueField(OControl* field)
{
    if (field == nullptr)
        return;
    fields_.push_back(field);
    if (state_ == kOpen)
        field->show();
    else
        field->hide();
}

void OSReverbParaBox::setOpen(bool open)
{
    setState(open ? kOpen : kClosed);
}

// Every change of state goes through here, which keeps offset_ and the fields' visibility in line
// with it.
void OSReverbParaBox::setState(State state)
{
    if (state == state_)
        return;
    const State before = state_;
    state_ = state;
    // A slide starts from its proper end, but reversing one halfway matches neither test and goes
    // on from the current offset. On a direct jump from closed to open both run, and the second
    // has to win.
    if (before == kClosed || state == kClosed)
        offset_ = 0;
    if (before == kOpen || state == kOpen)
        offset_ = fullOffset();
    if (state == kOpen) {
        for (OControl* f : fields_)
            f->show();
    } else if (before == kOpen) {
        // The fields do not slide with the picture, so they disappear as soon as closing begins.
        for (OControl* f : fields_)
            f->hide();
    }
    setDirty(true);
}

void OSReverbParaBox::setDirty(bool dirty)
{
    OControl::setDirty(dirty);
    // The box slides over the graph: what it uncovers draws again.
    if (dirty)
        redrawLayerOf(this);
}

void OSReverbParaBox::toggle()
{
    setState(state_ == kClosed || state_ == kClosing ? kOpening : kClosing);
}

bool OSReverbParaBox::hitTest(OEvent&, const OPoint& point, OMouseButtons, OModifierKeys, uint32_t)
{
    return kTitleBar.contains(point) || kFoldButton.contains(point);
}

bool OSReverbParaBox::onMouseDown(
    OEvent&, const OPoint& point, OMouseButtons buttons, OModifierKeys, uint32_t)
{
    if ((buttons & kOMousePrimary) == 0 || !(kTitleBar.contains(point) || kFoldButton.contains(point)))
        return false;
    toggle();
    return false;
}

bool OSReverbParaBox::onWheel(OEvent&, const OPoint& point, int32_t distance, uint32_t)
{
    if (!(kTitleBar.contains(point) || kFoldButton.contains(point)) || distance == 0)
        return false;
    // A negative distance opens and a positive one closes. Turning further in a direction already
    // taken changes nothing but is still handled.
    if (distance < 0 && (state_ == kClosed || state_ == kClosing))
        setState(kOpening);
    else if (distance > 0 && (state_ == kOpen || state_ == kOpening))
        setState(kClosing);
    return true;
}

void OSReverbParaBox::onIdle(OEvent&, const OPoint&, OMouseButtons, OModifierKeys, uint32_t ticks)
{
    if (state_ != kOpening && state_ != kClosing)
        return;
    // Moves at most one step per call, so rare idle calls make the slide slower rather than jumpy.
    if (ticks - lastStep_ < kStepMs)
        return;
    lastStep_ = ticks;
    if (state_ == kOpening) {
        // Testing before adding keeps offset_ from passing the full height; the branch below
        // guards zero the same way.
        if (offset_ + kStepPixels >= fullOffset()) {
            setState(kOpen);
            return;
        }
        offset_ += kStepPixels;
    } else {
        if (offset_ - kStepPixels <= 0) {
            setState(kClosed);
            return;
        }
        offset_ -= kStepPixels;
    }
    setDirty(true);
}

void OSReverbParaBox::onDraw(OCanvas& canvas, uint32_t)
{
    const int32_t boxHeight = kBox.bottom - kBox.top;
    const int32_t titleHeight = kTitleBar.bottom - kTitleBar.top;
    const int32_t foldHeight = kFoldButton.bottom - kFoldButton.top;
    const bool open = state_ == kOpen;
    if (open) {
        canvas.drawBitmap(
            art_.open, unite(kTitleBar, kBox), { 0, typeRows(type_, 1, titleHeight + boxHeight) });
    } else {
        canvas.drawBitmap(art_.closedTitle, kTitleBar, { 0, typeRows(type_, 1, titleHeight) });
        if (state_ != kClosed) {
            // The box slides out from under the title bar: its lowest offset rows show.
            const ORect shown { kBox.left, kBox.top, kBox.right, kBox.top + offset_ };
            // With a box 100 high and an offset of 30, source rows 70 to 99 of the type's picture
            // fill the top 30 rows under the title bar.
            canvas.drawBitmap(art_.moving, shown, { 0, typeRows(type_, 1, boxHeight) + boxHeight - offset_ });
        }
    }
    // The plate and the fold button show the state being moved to, so they switch when the slide
    // starts.
    OBitmap* plate = open || state_ == kOpening ? art_.typeOpen : art_.typeClosed;
    if (plate != nullptr) {
        const int32_t w = int32_t(plate->getWidth());
        // The plate picture stacks one row for each of the three types.
        const int32_t h = int32_t(plate->getHeight()) / 3;
        const ORect where { kTitleBar.right - w - 4, kTitleBar.top + (titleHeight - h) / 2,
            kTitleBar.right - 4, kTitleBar.top + (titleHeight - h) / 2 + h };
        canvas.drawBitmap(plate, where, { 0, typeRows(type_, 1, h) });
    }
    canvas.drawBitmap(art_.foldButton, kFoldButton,
        { 0, typeRows(type_, 2, foldHeight) + (open || state_ == kOpening ? foldHeight : 0) });
}

} // namespace qb::reverb
