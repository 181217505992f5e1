#pragma once
// Base interface of every class a module's factory creates.

#include "sdk/base/FUnknown.h"

namespace Kolvarden {

class IPluginBase : public FUnknown {
public:
    QB_TABLE_IID(IPluginBase);
    // The context is the host application object; held by the plug-in as it needs.
    virtual tresult initialize(FUnknown* context) = 0;
    virtual tresult terminate() = 0;
};

} // namespace Kolvarden
