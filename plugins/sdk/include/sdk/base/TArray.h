/*
 * Stores elements in one heap block, either in the order they are added or sorted by a comparator.
 * The base class does the shifting and growing; subclasses choose where add inserts and, for
 * sorted arrays, how an element is found. Adding runs addPosition, then insertAt, which calls grow
 * when the block is full; removing runs indexOf, then removeAt. Growing moves the elements to a
 * new block, so references and data() pointers handed out earlier become invalid.
 */
#pragma once
// Growable arrays: growth step 0 refuses to grow, -1 doubles, n adds n elements.

#include <algorithm>
#include <functional>
#include <new>
#include <utility>

#include "sdk/base/TContainer.h"

namespace Kolvarden {

template <class T> class TArrayBase : public TContainer<T> {
public:
    TArrayBase(int32 capacity, int32 growth)
        : growth_(growth)
    {
        if (capacity > 0) {
            // T must be default-constructible, since every slot is built at once. If the
            // allocation fails, capacity_ stays 0 and the first insertion tries again through
            // grow.
            storage_ = new (std::nothrow) T[capacity];
            if (storage_)
                capacity_ = capacity;
        }
    }
    TArrayBase(const TArrayBase&) = delete;
    TArrayBase& operator=(const TArrayBase&) = delete;
    ~TArrayBase() override { delete[] storage_; }

    int32 count() const override { return count_; }
    int32 size() const override { return capacity_; }
    int32 growth() const { return growth_; }

    bool add(const T& element) override { return insertAt(addPosition(element), element); }
    bool remove(const T& element) override { return removeAt(indexOf(element)); }
    bool removeAt(int32 index) override
    {
        if (index < 0 || index >= count_)
            return false;
        for (int32 i = index; i + 1 < count_; ++i)
            storage_[i] = std::move(storage_[i + 1]);
        // Overwriting the vacated slot with the null element lets go of whatever the old object
        // there still held.
        storage_[--count_] = this->nullElement_;
        return true;
    }
    void removeAll() override
    {
        for (int32 i = 0; i < count_; ++i)
            storage_[i] = this->nullElement_;
        count_ = 0;
    }
    T& at(int32 index) override
    {
        return index < 0 || index >= count_ ? this->nullElement_ : storage_[index];
    }
    TIterator<T>* newIterator() override { return new Iterator(*this); }

    // Position at which add inserts.
    virtual int32 addPosition(const T& element) = 0;
    // First equal element or -1.
    virtual int32 indexOf(const T& element)
    {
        for (int32 i = 0; i < count_; ++i)
            if (storage_[i] == element)
                return i;
        return -1;
    }

    // False when index is outside 0..count or the array cannot grow.
    bool insertAt(int32 index, const T& element)
    {
        if (index < 0 || index > count_)
            return false;
        if (count_ == capacity_ && !grow())
            return false;
        // Runs from the back so that no element is overwritten before it has moved: inserting at 1
        // into a, b, c moves c to 3, then b to 2.
        for (int32 i = count_; i > index; --i)
            storage_[i] = std::move(storage_[i - 1]);
        storage_[index] = element;
        ++count_;
        return true;
    }
    // Keeps the first min(count, capacity) elements; 0 frees everything. False on failure.
    bool resize(int32 capacity)
    {
        if (capacity <= 0) {
            delete[] std::exchange(storage_, nullptr);
            capacity_ = count_ = 0;
            return capacity == 0;
        }
        T* fresh = new (std::nothrow) T[capacity];
        if (!fresh)
            return false;
        int32 keep = std::min(count_, capacity);
        for (int32 i = 0; i < keep; ++i)
            fresh[i] = std::move(storage_[i]);
        delete[] std::exchange(storage_, fresh);
        capacity_ = capacity;
        count_ = keep;
        return true;
    }
    T* data() { return storage_; }

protected:
    bool grow()
    {
        // With growth -1 the capacity goes 0, 10, 20, 40; with 10 it goes 0, 10, 20, 30.
        int32 next;
        if (growth_ == -1)
            next = capacity_ < 1 ? 10 : capacity_ * 2;
        else if (growth_ > 0)
            next = capacity_ + growth_;
        else
            return false;
        return next > capacity_ && resize(next);
    }

    class Iterator : public TIterator<T> {
    public:
        explicit Iterator(TArrayBase& a)
            : a_(a)
        {
        }
        // Both ends count as done, and next() or previous() cannot step back in from there;
        // first() or last() must reset pos_. Since pos_ is an index, removing the element next()
        // just returned makes the walk skip its successor.
        bool done() const override { return pos_ < 0 || pos_ >= a_.count_; }
        T& next() override { return done() ? a_.nullElement_ : a_.storage_[pos_++]; }
        T& previous() override { return done() ? a_.nullElement_ : a_.storage_[pos_--]; }
        T& current() override { return done() ? a_.nullElement_ : a_.storage_[pos_]; }
        void first() override { pos_ = 0; }
        void last() override { pos_ = a_.count_ - 1; }

    private:
        TArrayBase& a_;
        int32 pos_ = 0;
    };

    int32 capacity_ = 0;
    int32 growth_;
    int32 count_ = 0;
    T* storage_ = nullptr;
};

template <class T> class TArray : public TArrayBase<T> {
public:
    explicit TArray(int32 capacity = 0, int32 growth = 10)
        : TArrayBase<T>(capacity, growth)
    {
    }
    TContainer<T>* newInstance() const override { return new TArray<T>(0, 10); }
    int32 addPosition(const T&) override { return this->count_; }
};

// Kept sorted by Less; equal keys stay in insertion order.
template <class T, class Less = std::less<T>> class TOrderedArray : public TArrayBase<T> {
public:
    explicit TOrderedArray(int32 capacity = 0, int32 growth = 10)
        : TArrayBase<T>(capacity, growth)
    {
    }
    TContainer<T>* newInstance() const override { return new TOrderedArray(0, 10); }
    int32 addPosition(const T& element) override
    {
        // upper_bound lands behind equal keys: adding 5 to 2, 5, 5, 9 gives position 3. The search
        // relies on the existing order, so a direct insertAt must not break it.
        return int32(std::upper_bound(this->storage_, this->storage_ + this->count_, element, Less {})
            - this->storage_);
    }
    // First element with an equal key, or -1.
    int32 indexOf(const T& element) override
    {
        // Two elements match when neither sorts before the other. This also governs remove, while
        // the inherited lookup and contains use operator==.
        Less less;
        if (this->count_ > 3) {
            T* end = this->storage_ + this->count_;
            // In 2, 5, 5, 9 a search for 5 gives 1; a search for 6 stops at the 9, and less(6, 9)
            // turns that into -1.
            T* it = std::lower_bound(this->storage_, end, element, less);
            return it != end && !less(element, *it) ? int32(it - this->storage_) : -1;
        }
        for (int32 i = 0; i < this->count_; ++i)
            if (!less(this->storage_[i], element) && !less(element, this->storage_[i]))
                return i;
        return -1;
    }
};

} // namespace Kolvarden
