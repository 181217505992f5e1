#pragma once
// The controller's XML description of its parameters for a host's remote surface. [main-thread]

#include "sdk/base/FUnknown.h"
#include "sdk/base/IBStream.h"
#include "sdk/base/InterfaceIds.h"

namespace Kolvarden::Vst {

// Which representation the host asks for; each text zero-terminated within its field.
struct RepresentationInfo {
    static constexpr int32 kNameSize = 64;
    char8 vendor[kNameSize];
    char8 name[kNameSize];
    char8 version[kNameSize];
    char8 host[kNameSize];
};

class IXmlRepresentationController : public FUnknown {
public:
    QB_TABLE_IID(IXmlRepresentationController);
    // Writes the representation into stream: kResultOk, or kResultFalse when the controller
    // has none by that name.
    virtual tresult getXmlRepresentationStream(RepresentationInfo& info, IBStream* stream) = 0;
};

} // namespace Kolvarden::Vst
