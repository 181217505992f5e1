#pragma once
// Common interface of the SDK containers and their iterators. Equality is pointer identity
// for pointer and IPtr elements and key equality for dictionary pairs (their operator==).

#include "sdk/base/Types.h"

namespace Kolvarden {

template <class T> class TIterator {
public:
    virtual ~TIterator() = default;
    virtual bool done() const = 0;
    // Each of these returns the container's null element at an end.
    virtual T& next() = 0; // the current element, then one forward
    virtual T& previous() = 0; // the current element, then one back
    virtual T& current() = 0;
    virtual void first() = 0;
    virtual void last() = 0;
};

template <class T> class TContainer {
public:
    virtual ~TContainer() = default;
    // A new empty container of the same kind; owned by the caller.
    virtual TContainer* newInstance() const = 0;
    virtual int32 count() const = 0;
    virtual bool isEmpty() const { return count() == 0; }
    // Capacity of an array, bucket count of a hash table, element count of a list.
    virtual int32 size() const = 0;
    // False on allocation failure (container unchanged) or when refused.
    virtual bool add(const T& element) = 0;
    virtual bool removeAtIterator(TIterator<T>& it)
    {
        if (it.done())
            return false;
        T copy = it.current();
        return remove(copy);
    }
    virtual bool remove(const T& element) = 0;
    virtual bool removeAt(int32 index) = 0;
    virtual void removeAll() = 0;
    // The null element when index is out of range.
    virtual T& at(int32 index)
    {
        if (index < 0 || index >= count())
            return nullElement_;
        TIterator<T>* it = newIterator();
        T* found = &nullElement_;
        for (int32 i = 0; i <= index; ++i)
            found = &it->next();
        delete it;
        return *found;
    }
    virtual T& lookup(const T& element)
    {
        TIterator<T>* it = newIterator();
        T* found = &nullElement_;
        while (!it->done()) {
            T& e = it->next();
            if (e == element) {
                found = &e;
                break;
            }
        }
        delete it;
        return *found;
    }
    virtual bool contains(const T& element) { return &lookup(element) != &nullElement_; }
    virtual int32 countOf(const T& element)
    {
        TIterator<T>* it = newIterator();
        int32 n = 0;
        while (!it->done())
            if (it->next() == element)
                ++n;
        delete it;
        return n;
    }
    // A new iterator over this container, deleted by the caller.
    virtual TIterator<T>* newIterator() = 0;

    T& nullElement() { return nullElement_; }

protected:
    TContainer() = default;
    explicit TContainer(const T& nullElement)
        : nullElement_(nullElement)
    {
    }
    T nullElement_ {};
};

} // namespace Kolvarden
