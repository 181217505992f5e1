#pragma once
// Connection between a plug-in's component and its edit controller, set up by the host.

#include "sdk/vst/IMessage.h"

namespace Kolvarden::Vst {

class IConnectionPoint : public FUnknown {
public:
    QB_TABLE_IID(IConnectionPoint);
    virtual tresult connect(IConnectionPoint* other) = 0;
    virtual tresult disconnect(IConnectionPoint* other) = 0;
    virtual tresult notify(IMessage* message) = 0;
};

} // namespace Kolvarden::Vst
