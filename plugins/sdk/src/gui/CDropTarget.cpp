/*
 * Turns the steps of a drag into calls on the frame, adding the mouse position to each. One
 * container, shared by the whole module, wraps the dragged data: entering creates it, moving and
 * dropping reuse it, and leaving or dropping releases it. The reported effect is either copy or
 * none.
 */
#include "sdk/gui/CDropTarget.h"

#include "sdk/gui/CFrame.h"

namespace Kolvarden {

namespace {
// The drag in progress over any frame of the module.
CDragContainer* gCurrentDrag = nullptr;

// Only a copy is ever offered: nothing here may let a source delete what it dragged.
uint32 narrow(uint32 allowed)
{
    return (allowed & kDropCopy) ? kDropCopy : kDropNone;
}
} // namespace

CDropTarget::CDropTarget(CFrame* frame)
    : frame_(frame)
{
}

CDropTarget::~CDropTarget()
{
    endDrag();
}

CDragContainer* CDropTarget::currentDrag()
{
    return gCurrentDrag;
}

void CDropTarget::endDrag()
{
    if (gCurrentDrag) {
        gCurrentDrag->release();
        gCurrentDrag = nullptr;
    }
}

void CDropTarget::dragEnter(DragData* data, uint32& effect)
{
    // A drag left over from an earlier enter is released before the pointer is overwritten.
    endDrag();
    if (!data || !frame_) {
        effect = kDropNone;
        return;
    }
    gCurrentDrag = new DragDataContainer(data);
    CPoint where;
    frame_->getMouseLocation(where);
    frame_->handleDragEnter(gCurrentDrag, where);
    // The effect depends on what the source allows, not on any answer from the views.
    effect = narrow(effect);
}

void CDropTarget::dragOver(uint32& effect)
{
    if (!gCurrentDrag || !frame_) {
        effect = kDropNone;
        return;
    }
    CPoint where;
    frame_->getMouseLocation(where);
    frame_->handleDragMove(gCurrentDrag, where);
    effect = narrow(effect);
}

void CDropTarget::dragLeave()
{
    if (gCurrentDrag && frame_) {
        CPoint where;
        frame_->getMouseLocation(where);
        frame_->handleDragLeave(gCurrentDrag, where);
    }
    // Released only after the frame has passed the leave on, since the views still receive the
    // container.
    endDrag();
}

bool CDropTarget::drop(uint32& effect)
{
    bool taken = false;
    // When the source does not allow a copy, the views are not asked and the result is none.
    if (gCurrentDrag && frame_ && narrow(effect) == kDropCopy) {
        CPoint where;
        frame_->getMouseLocation(where);
        taken = frame_->handleDrop(gCurrentDrag, where);
    }
    endDrag();
    effect = taken ? kDropCopy : kDropNone;
    return taken;
}

} // namespace Kolvarden
