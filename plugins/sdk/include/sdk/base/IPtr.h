#pragma once
// Smart pointer holding at most one reference to an interface.

#include <utility>

namespace Kolvarden {

template <class I> class IPtr {
public:
    IPtr() = default;
    // addRef false adopts a reference the caller already owns.
    IPtr(I* ptr, bool addRef = true)
        : ptr_(ptr)
    {
        if (ptr_ && addRef)
            ptr_->addRef();
    }
    IPtr(const IPtr& other)
        : IPtr(other.ptr_)
    {
    }
    IPtr(IPtr&& other) noexcept
        : ptr_(std::exchange(other.ptr_, nullptr))
    {
    }
    ~IPtr() { reset(); }

    IPtr& operator=(const IPtr& other) { return *this = other.ptr_; }
    IPtr& operator=(IPtr&& other) noexcept
    {
        if (this != &other) {
            reset();
            ptr_ = std::exchange(other.ptr_, nullptr);
        }
        return *this;
    }
    // Adds a reference to the new pointer, then releases the old one.
    IPtr& operator=(I* ptr)
    {
        if (ptr != ptr_) {
            if (ptr)
                ptr->addRef();
            I* old = std::exchange(ptr_, ptr);
            if (old)
                old->release();
        }
        return *this;
    }

    // Takes over a reference the caller owns (no addRef).
    static IPtr adopt(I* ptr) { return IPtr(ptr, false); }
    void reset()
    {
        if (I* old = std::exchange(ptr_, nullptr))
            old->release();
    }

    I* get() const { return ptr_; }
    I* operator->() const { return ptr_; }
    I& operator*() const { return *ptr_; }
    explicit operator bool() const { return ptr_ != nullptr; }
    operator I*() const { return ptr_; }
    bool operator==(const IPtr& other) const { return ptr_ == other.ptr_; }

private:
    I* ptr_ = nullptr;
};

} // namespace Kolvarden
