#pragma once
// Root of every toolkit object: a plain reference count starting at 1 and a message hook.
// Messages are addresses of shared text constants, compared by address. [main-thread]

#include "sdk/base/Types.h"

namespace Kolvarden {

using CMessageResult = int32;
enum : CMessageResult { kMessageUnknown = 0, kMessageNotified = 1 };

class CBaseObject {
public:
    CBaseObject() = default;
    CBaseObject(const CBaseObject&) = delete;
    CBaseObject& operator=(const CBaseObject&) = delete;
    virtual ~CBaseObject() = default;
    // Destroys the object when the count was 1.
    virtual void release()
    {
        if (--nbReference_ == 0)
            delete this;
    }
    virtual void retain() { ++nbReference_; }
    virtual CMessageResult handleMessage(CBaseObject* sender, const char8* message)
    {
        (void)sender;
        (void)message;
        return kMessageUnknown;
    }

    int32 getNbReference() const { return nbReference_; }

private:
    int32 nbReference_ = 1;
};

} // namespace Kolvarden

namespace Kolvarden {

// The toolkit-object part of a reference-counted SDK object: retain and release reach the
// owner's own count and messages reach the owner, so the owner is counted once whether the
// host or the toolkit holds it. Owner needs addRef(), release() and
// handleMessage(CBaseObject*, const char8*).
template <class Owner> class CBaseObjectPart final : public CBaseObject {
public:
    explicit CBaseObjectPart(Owner& owner)
        : owner_(owner)
    {
    }
    void release() override { owner_.release(); }
    void retain() override { owner_.addRef(); }
    CMessageResult handleMessage(CBaseObject* sender, const char8* message) override
    {
        return owner_.handleMessage(sender, message);
    }

private:
    Owner& owner_;
};

} // namespace Kolvarden
