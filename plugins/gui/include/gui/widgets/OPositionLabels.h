#pragma once
// The clickable position labels of the stepped widgets: rectangles relative to the pane's
// top-left corner, each standing for a position index. A label may lie outside the pane.
// [main-thread]

#include <cstddef>
#include <cstdint>
#include <vector>

#include "gui/platform/ORect.h"

class OPositionLabels {
public:
    // Index -1 stands for the number of entries.
    void add(const ORect& rect, int32_t index)
    {
        entries_.push_back({ index == -1 ? static_cast<int32_t>(entries_.size()) : index, rect });
    }
    // Entry i gets index i; nothing for null or a count of 0 or less.
    void addAll(const ORect* rects, int32_t count)
    {
        if (rects == nullptr || count <= 0)
            return;
        entries_.reserve(entries_.size() + static_cast<size_t>(count));
        for (int32_t i = 0; i < count; ++i)
            entries_.push_back({ i, rects[i] });
    }
    void clear() { entries_.clear(); }
    // The index of the first label under point (both in the space of the pane's rectangle,
    // whose top-left is origin), else -1.
    int32_t at(const OPoint& point, const OPoint& origin) const
    {
        for (const Entry& e : entries_) {
            if (e.rect.moved(origin).contains(point))
                return e.index;
        }
        return -1;
    }

private:
    struct Entry {
        int32_t index;
        ORect rect;
    };
    std::vector<Entry> entries_;
};
