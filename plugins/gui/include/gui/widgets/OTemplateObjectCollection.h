#pragma once
// An ordered list of object pointers without duplicates or nulls, in insertion order. It
// never owns its entries by itself: an entry is deleted only by remove or clear with the
// delete flag, and the destructor forgets the entries without deleting them. [main-thread]

#include <algorithm>
#include <cassert>
#include <cstdint>
#include <vector>

template <class T> class OTemplateObjectCollection {
public:
    OTemplateObjectCollection() = default;
    virtual ~OTemplateObjectCollection()
    {
        while (!entries_.empty())
            entries_.pop_back();
    }
    OTemplateObjectCollection(const OTemplateObjectCollection&) = delete;
    OTemplateObjectCollection& operator=(const OTemplateObjectCollection&) = delete;

    // index must be below count().
    virtual T* at(int32_t index) const
    {
        assert(index >= 0 && index < count());
        return entries_[static_cast<size_t>(index)];
    }
    // False for null or an entry already present.
    virtual bool add(T* entry)
    {
        if (entry == nullptr || contains(entry))
            return false;
        entries_.push_back(entry);
        return true;
    }
    // False for null or an absent entry; the others keep their order. With deleteIt the entry
    // is destroyed through its virtual destructor after it left the list.
    virtual bool remove(T* entry, bool deleteIt)
    {
        auto it = std::find(entries_.begin(), entries_.end(), entry);
        if (entry == nullptr || it == entries_.end())
            return false;
        entries_.erase(it);
        if (deleteIt)
            delete entry;
        return true;
    }
    // Removes from the back until the list is empty.
    virtual void clear(bool deleteIt)
    {
        while (!entries_.empty()) {
            T* last = entries_.back();
            if (!remove(last, deleteIt) && !entries_.empty() && entries_.back() == last)
                entries_.pop_back();
        }
    }
    virtual bool contains(T* entry) const
    {
        return entry != nullptr && std::find(entries_.begin(), entries_.end(), entry) != entries_.end();
    }
    virtual int32_t count() const { return static_cast<int32_t>(entries_.size()); }
    // -1 for null or an absent entry.
    virtual int32_t indexOf(T* entry) const
    {
        auto it = std::find(entries_.begin(), entries_.end(), entry);
        if (entry == nullptr || it == entries_.end())
            return -1;
        return static_cast<int32_t>(it - entries_.begin());
    }
    // Null outside 0..count() - 1.
    virtual T* getAt(int32_t index) const
    {
        return index >= 0 && index < count() ? entries_[static_cast<size_t>(index)] : nullptr;
    }

private:
    std::vector<T*> entries_;
};
