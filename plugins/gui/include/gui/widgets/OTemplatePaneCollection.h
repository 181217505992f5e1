#pragma once
// A collection of panes (or controls) that finds them by tag. [main-thread]

#include <cstdint>

#include "gui/widgets/OTemplateObjectCollection.h"

template <class T> class OTemplatePaneCollection : public OTemplateObjectCollection<T> {
public:
    // The first entry at an index >= start with that tag; null when start is outside
    // 0..count() - 1 or nothing matches.
    virtual T* findByTag(int32_t tag, int32_t start) const
    {
        if (start < 0)
            return nullptr;
        for (int32_t i = start; i < this->count(); ++i) {
            T* entry = this->at(i);
            if (entry->getTag() == tag)
                return entry;
        }
        return nullptr;
    }
};
