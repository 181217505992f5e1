#pragma once
// The host's application object, passed to initialize as the context.

#include "sdk/base/FUnknown.h"
#include "sdk/vst/VstTypes.h"

namespace Kolvarden::Vst {

class IHostApplication : public FUnknown {
public:
    QB_TABLE_IID(IHostApplication);
    virtual tresult getName(String128 name) = 0;
    // Creates host objects (messages, attribute lists); *obj holds one reference on success.
    virtual tresult createInstance(TUID cid, TUID iid, void** obj) = 0;
};

} // namespace Kolvarden::Vst
