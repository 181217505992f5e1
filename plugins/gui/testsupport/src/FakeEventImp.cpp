/*
 * Answers an event's questions from the FakeInput it refers to and writes cursor changes back
 * there, so a test sees both sides.
 */
#include "gui/testsupport/FakeEventImp.h"

namespace qb::test {

void FakeEventImp::getMousePosition(OPoint& point)
{
    mouseInside_ = input_.pointerOverWindow;
    point = input_.pointer();
}

OMouseButtons FakeEventImp::getMouseButtons()
{
    return detail::mouseButtonsOf(input_.left, input_.middle, input_.right, swapped_);
}

OModifierKeys FakeEventImp::getModifiers()
{
    return input_.modifiers & (kOModShift | kOModControl | kOModAlt);
}

void FakeEventImp::setCursor(OCursorKind kind)
{
    const OCursorKind shape = kind == kOCursorHand ? kOCursorHand : kOCursorArrow;
    input_.windowCursor = shape;
    if (input_.pointerOverWindow)
        input_.shownCursor = shape;
}

void FakeEventImp::setMousePosition(const OPoint& point)
{
    OPoint now;
    getCursorPosition(now);
    if (now == point)
        return;
    const OPoint p = detail::clampedCursorPoint(point);
    input_.setPointer(p);
    // Recorded in screen coordinates: with the window at (100, 50), moving to (10, 20) logs (110,
    // 70).
    input_.warps.push_back(input_.cursor);
}

} // namespace qb::test
