#pragma once
// A view that reads every item of a drop and takes it when told to; counts enters and leaves.

#include <string>
#include <vector>

#include "sdk/gui/CDragContainer.h"
#include "sdk/gui/CView.h"

namespace Kolvarden {

class DropView : public CView {
public:
    explicit DropView(const CRect& size)
        : CView(size)
    {
    }
    void draw(CDrawContext*) override { }
    // Items as "type:bytes".
    bool handleDrop(CDragContainer* drag, const CPoint&) override
    {
        ++drops;
        items.clear();
        int32 size = 0, type = 0;
        for (void* item = drag->getFirst(size, type); item; item = drag->getNext(size, type))
            items.push_back(
                std::to_string(type) + ":" + std::string(static_cast<const char*>(item), size_t(size)));
        return takes;
    }
    void handleDragEnter(CDragContainer* drag, const CPoint&) override
    {
        enteredCount = drag->getCount();
        enteredType = drag->getType(0);
    }
    void handleDragLeave(CDragContainer*, const CPoint&) override { ++leaves; }

    bool takes = true;
    int drops = 0;
    int leaves = 0;
    int32 enteredCount = -1;
    int32 enteredType = -9;
    std::vector<std::string> items;
};

} // namespace Kolvarden
