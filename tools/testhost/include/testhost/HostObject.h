#pragma once
// Reference counting and interface queries for the host's own objects. The creator holds the
// first reference; queries answer each listed interface (FUnknown as the first one).

#include <atomic>
#include <utility>

#include "sdk/base/FUnknown.h"
#include "sdk/base/IPtr.h"

namespace qb::testhost {

template <class First, class... Rest> class HostObject : public First, public Rest... {
public:
    HostObject() = default;
    HostObject(const HostObject&) = delete;
    HostObject& operator=(const HostObject&) = delete;

    Kolvarden::tresult queryInterface(const Kolvarden::TUID iid, void** obj) override
    {
        if (!obj)
            return Kolvarden::kInvalidArgument;
        *obj = nullptr;
        if (Kolvarden::iidEqual(iid, Kolvarden::FUnknown::iid) && answers(iid)) {
            *obj = static_cast<Kolvarden::FUnknown*>(static_cast<First*>(this));
        } else if (answers(iid)) {
            (void)(match<First>(iid, obj) || ... || match<Rest>(iid, obj));
        }
        if (!*obj)
            return Kolvarden::kNoInterface;
        addRef();
        return Kolvarden::kResultOk;
    }
    Kolvarden::uint32 addRef() override { return ++count_; }
    Kolvarden::uint32 release() override
    {
        Kolvarden::uint32 left = --count_;
        if (left == 0) {
            delete this;
            return 0;
        }
        onReleased(left);
        return left;
    }
    Kolvarden::uint32 refCount() const { return count_.load(); }

protected:
    virtual ~HostObject() = default;
    // Lets an object refuse some of its interfaces at run time.
    virtual bool answers(const Kolvarden::TUID) const { return true; }
    // Called after each release that left the object alive.
    virtual void onReleased(Kolvarden::uint32) { }

private:
    template <class I> bool match(const Kolvarden::TUID iid, void** obj)
    {
        if (!Kolvarden::iidEqual(iid, I::iid))
            return false;
        *obj = static_cast<I*>(this);
        return true;
    }
    std::atomic<Kolvarden::uint32> count_ { 1 };
};

// The FUnknown identity of an object (no reference kept); null for null. An object that
// refuses FUnknown is its own identity.
inline Kolvarden::FUnknown* identity(Kolvarden::FUnknown* object)
{
    if (!object)
        return nullptr;
    void* self = nullptr;
    if (object->queryInterface(Kolvarden::FUnknown::iid, &self) != Kolvarden::kResultOk || !self)
        return object;
    auto* unknown = static_cast<Kolvarden::FUnknown*>(self);
    unknown->release();
    return unknown;
}

// A new host object held by the returned pointer alone.
template <class T, class... Args> Kolvarden::IPtr<T> make(Args&&... args)
{
    return Kolvarden::IPtr<T>::adopt(new T(std::forward<Args>(args)...));
}

} // namespace qb::testhost
