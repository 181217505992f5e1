/*
 * Offers the graph's time spans as a menu whose value is the chosen item spread evenly over 0 to
 * 1. Keys go through moveBy(), which broadcasts the new value, while zoomStepChanged() takes over
 * a step from outside by setting the value directly.
 */
#include "reverb/editor/OSReverbMatrixMenu.h"

#include <algorithm>

namespace qb::reverb {
namespace {

constexpr const char* kSpanTexts[kZoomSteps] = { "500ms", "1s", "2s", "3s", "4s", "5s", "10s", "25s", "50s" };

float valueOfItem(int32_t item)
{
    // The first item gives 0 and the last gives 1; with nine items, item 4 gives 0.5.
    return float(item) / float(kZoomSteps - 1);
}

} // namespace

OSReverbMatrixMenu::OSReverbMatrixMenu(OGuiEditor* editor, const ORect& rect, int32_t tag)
    : OAnimMatrixMenu(editor, rect, tag)
{
    for (const char* text : kSpanTexts)
        addItem(text);
    setStep(1.0f / float(kZoomSteps));
    setSelectedIndex(0);
}

void OSReverbMatrixMenu::setMenuStrip(OBitmap* bitmap, int32_t frameHeight)
{
    strip_ = { bitmap, kZoomSteps, frameHeight };
    setType(0);
}

void OSReverbMatrixMenu::setType(int32_t type)
{
    strip_.show(*this, type);
    setDirty(true);
}

void OSReverbMatrixMenu::zoomStepChanged(int32_t step)
{
    setValue(valueOfItem(std::clamp(step, 0, kZoomSteps - 1)));
}

bool OSReverbMatrixMenu::moveBy(int32_t items)
{
    // A negative index means nothing is selected and counts as the first item.
    const int32_t current = getSelectedIndex() < 0 ? 0 : getSelectedIndex();
    const int32_t next = std::clamp(current + items, 0, kZoomSteps - 1);
    // At either end of the list nothing is broadcast, but the key still counts as handled.
    if (next != current)
        broadcastValue(getTag(), valueOfItem(next));
    return true;
}

bool OSReverbMatrixMenu::onWheel(OEvent& event, const OPoint& point, int32_t distance, uint32_t ticks)
{
    // Reverses the wheel direction the base class would use.
    return OAnimMatrixMenu::onWheel(event, point, -distance, ticks);
}

bool OSReverbMatrixMenu::onKeyDown(OEvent&, char, OModifierKeys, int32_t keyCode, uint32_t)
{
    switch (keyCode) {
    case kOKeyPageDown:
    case kOKeyDown:
        return moveBy(1);
    case kOKeyPageUp:
    case kOKeyUp:
        return moveBy(-1);
    default:
        return false;
    }
}

bool OSReverbMatrixMenu::onKeyRepeat(
    OEvent& event, char character, OModifierKeys modifiers, int32_t keyCode, uint32_t ticks)
{
    return onKeyDown(event, character, modifiers, keyCode, ticks);
}

} // namespace qb::reverb
