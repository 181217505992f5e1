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
  virtual void release() {
    if (--nbReference_ == 0) delete this;
  }
  virtual void retain() { ++nbReference_; }
  virtual CMessageResult handleMessage(CBaseObject* sender, const char8* message) {
    (void)sender;
    (void)message;
    return kMessageUnknown;
  }

  int32 getNbReference() const { return nbReference_; }

private:
  int32 nbReference_ = 1;
};

}  // namespace Kolvarden
