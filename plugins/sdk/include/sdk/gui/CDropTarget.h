#pragma once
// The drop target of one frame: turns the window system's drag calls into the frame's drag
// calls with a DragDataContainer. Only copying is offered: a source that allows only moving
// or linking sees no drop target, and a drop that no view takes is refused, so a source never
// deletes data that went nowhere. [main-thread]

#include "sdk/gui/CDragContainer.h"

namespace Kolvarden {

class CFrame;

// Drop effects, as bits.
enum : uint32 { kDropNone = 0, kDropCopy = 1, kDropMove = 2, kDropLink = 4 };

class CDropTarget {
public:
    // The frame outlives the target.
    explicit CDropTarget(CFrame* frame);
    ~CDropTarget();
    CDropTarget(const CDropTarget&) = delete;
    CDropTarget& operator=(const CDropTarget&) = delete;

    // `effect` holds the effects the source allows and becomes the one offered (copy or none).
    // A null data object offers none.
    void dragEnter(DragData* data, uint32& effect);
    void dragOver(uint32& effect);
    void dragLeave();
    // True when a view took the drop; `effect` becomes copy then, else none.
    bool drop(uint32& effect);

    // The container of the drag in progress over any frame of the module, or null.
    static CDragContainer* currentDrag();

private:
    void endDrag();
    CFrame* frame_;
};

} // namespace Kolvarden
