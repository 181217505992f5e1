#pragma once
// Reference-counted base object with class-name identity and change notification.

#include <atomic>

#include "sdk/base/FUID.h"
#include "sdk/base/FUnknown.h"

namespace Kolvarden {

class IUpdateHandler;

class FObject : public IDependent {
public:
    FObject() = default;
    FObject(const FObject&)
        : FObject()
    {
    }
    FObject& operator=(const FObject&) { return *this; }

    // Answers FUnknown, IDependent and the module's FObject class id with the object itself.
    tresult queryInterface(const TUID iid, void** obj) override;
    uint32 addRef() override;
    // The last release sets the count to -1000 and destroys the object.
    uint32 release() override;
    void update(FUnknown* changedUnknown, int32 message) override;

    // Cancels queued changes of this object when a module update handler exists.
    virtual ~FObject();
    virtual bool isClass(const char8* name) const { return isKindOf(name, false); }
    virtual const char8* className() const { return "FObject"; }
    // Exact byte comparison with the own name, then (askBase) the base names up to "FObject".
    virtual bool isKindOf(const char8* name, bool askBase = true) const;
    // Routed through the module update handler when there is one, else changeDelivered.
    virtual void notifyChanged(int32 message = kChanged);
    virtual void notifyChangedLater(int32 message = kChanged);
    // Hook called after a change was delivered to the dependents.
    virtual void changeDelivered(int32 message);

    void detachDependent(IDependent* dependent);
    // The object's FUnknown identity (no reference added).
    FUnknown* unknown() { return static_cast<IDependent*>(this); }
    int32 refCount() const { return refCount_.load(); }

    // Random per module load; queryInterface with it reaches the FObject behind an FUnknown.
    static const FUID& classId();
    // Returns the FObject behind unknown with no reference kept, or null.
    static FObject* unknownToObject(FUnknown* unknown);

    // The module-wide update handler (null until one exists). [any-thread]
    static IUpdateHandler* getUpdateHandler();
    static void setUpdateHandler(IUpdateHandler* handler);

    static bool classNameIs(const char8* name, const char8* own);

private:
    std::atomic<int32> refCount_ { 1 };
};

} // namespace Kolvarden

// Class-name identity of an FObject subclass: own name, then the base's chain.
#define QB_FOBJECT_NAME(NameText, Base)                                                                      \
    const ::Kolvarden::char8* className() const override                                                     \
    {                                                                                                        \
        return NameText;                                                                                     \
    }                                                                                                        \
    bool isKindOf(const ::Kolvarden::char8* name, bool askBase = true) const override                        \
    {                                                                                                        \
        return classNameIs(name, NameText) || (askBase && Base::isKindOf(name, true));                       \
    }
