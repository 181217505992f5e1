#pragma once
// A read-only host parameter that shows one device meter of a device-linked storage.
// [main-thread]

#include "sdk/vst/Parameter.h"

class OJ7QParameterStorage;

namespace Kolvarden::Vst {

class WQZDQMeterParameter : public Parameter {
public:
    // Title and units from the storage's meter record; id 0x10000000 + meterIndex, read-only,
    // no unit, value 0.0.
    WQZDQMeterParameter(int32 meterIndex, OJ7QParameterStorage* storage);

    // The storage's meter text.
    void toString(ParamValue valueNormalized, String128 string) const override;
    // A meter takes no typed value: false and 0.0.
    bool fromString(const TChar* string, ParamValue& valueNormalized) const override;

private:
    int32 meterIndex_;
    OJ7QParameterStorage* storage_;
};

} // namespace Kolvarden::Vst
