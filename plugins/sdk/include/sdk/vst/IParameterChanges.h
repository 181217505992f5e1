#pragma once
// Parameter changes passed with each process call, one queue of points per parameter.

#include "sdk/base/FUnknown.h"
#include "sdk/vst/VstTypes.h"

namespace Kolvarden::Vst {

class IParamValueQueue : public FUnknown {
public:
    static constexpr TUID iid = QB_TUID(0x01263A18, 0xED074F6F, 0x98C9D356, 0x4604B3C8);
    virtual ParamID getParameterId() = 0;
    virtual int32 getPointCount() = 0;
    virtual tresult getPoint(int32 index, int32& sampleOffset, ParamValue& value) = 0;
    virtual tresult addPoint(int32 sampleOffset, ParamValue value, int32& index) = 0;
};

class IParameterChanges : public FUnknown {
public:
    static constexpr TUID iid = QB_TUID(0xA4779663, 0x0BB64A56, 0xB44384A8, 0x466FEB9D);
    virtual int32 getParameterCount() = 0;
    // No reference added; valid for the process call.
    virtual IParamValueQueue* getParameterData(int32 index) = 0;
    virtual IParamValueQueue* addParameterData(const ParamID& id, int32& index) = 0;
};

} // namespace Kolvarden::Vst
