#pragma once
// Reference counting and interface queries for the extension's objects. An object starts with
// one reference for its maker; the last release deletes it through its virtual destructor.
// Counting is [any-thread].

#include <atomic>

#include "sdk/base/FUnknown.h"

namespace qb::extension {

// A counted object that is no interface (held through IPtr).
class RefCounted {
public:
    RefCounted(const RefCounted&) = delete;
    RefCounted& operator=(const RefCounted&) = delete;

    Kolvarden::uint32 addRef() { return ++count_; }
    // The references left; at 0 the object is gone.
    Kolvarden::uint32 release()
    {
        const Kolvarden::uint32 left = --count_;
        if (left == 0)
            delete this;
        return left;
    }

protected:
    RefCounted() = default;
    virtual ~RefCounted() = default;

private:
    std::atomic<Kolvarden::uint32> count_ { 1 };
};

// The interfaces a query hands out; the first stands for the object, also as FUnknown.
template <class... I> struct Answers;
// Interfaces the object implements but hands out by registration only, never to a query.
template <class... I> struct Carries;

template <class Answered, class Carried = Carries<>> class RefCountedUnknown;

// The count and queryInterface of an object implementing the interfaces of both lists. All
// parts share the one count; its last release deletes the whole object.
template <class Primary, class... Parts, class... Others>
class RefCountedUnknown<Answers<Primary, Parts...>, Carries<Others...>>
    : private RefCounted, public Primary, public Parts..., public Others... {
public:
    // FUnknown and Primary: the object as Primary; each of Parts: that part; a reference added.
    // Anything else kNoInterface with *obj null; kInvalidArgument for a null obj.
    Kolvarden::tresult queryInterface(const Kolvarden::TUID iid, void** obj) override
    {
        if (!obj)
            return Kolvarden::kInvalidArgument;
        if (Kolvarden::iidEqual(iid, Kolvarden::FUnknown::iid) || Kolvarden::iidEqual(iid, Primary::iid)) {
            addRef();
            *obj = static_cast<Primary*>(this);
            return Kolvarden::kResultOk;
        }
        if ((Kolvarden::queryAs<Parts>(this, iid, obj) || ...))
            return Kolvarden::kResultOk;
        *obj = nullptr;
        return Kolvarden::kNoInterface;
    }
    Kolvarden::uint32 addRef() override { return RefCounted::addRef(); }
    Kolvarden::uint32 release() override { return RefCounted::release(); }

protected:
    RefCountedUnknown() = default;
    ~RefCountedUnknown() override = default;
};

} // namespace qb::extension
