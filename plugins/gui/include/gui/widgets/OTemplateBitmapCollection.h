#pragma once
// A collection of bitmaps that finds them by name. [main-thread]

#include <cstring>

#include "gui/widgets/OTemplateObjectCollection.h"

template <class T> class OTemplateBitmapCollection : public OTemplateObjectCollection<T> {
public:
    // The first bitmap whose name equals name byte for byte (case matters); null when none
    // or for a null name.
    virtual T* findByName(const char* name) const
    {
        if (name == nullptr)
            return nullptr;
        for (int32_t i = 0; i < this->count(); ++i) {
            T* entry = this->at(i);
            if (std::strcmp(entry->getName(), name) == 0)
                return entry;
        }
        return nullptr;
    }
};
