#pragma once
// A parameter the edit controller publishes, and the set that holds them. [main-thread]

#include "sdk/base/FObject.h"
#include "sdk/base/IPtr.h"
#include "sdk/base/TArray.h"
#include "sdk/base/THashDictionary.h"
#include "sdk/vst/IEditController.h"

namespace Kolvarden::Vst {

class Parameter : public FObject {
public:
    Parameter(); // info all zero, value 0.0, precision 4
    QB_FOBJECT_NAME("Parameter", FObject)

    // Clamps to 0..1; false (nobody notified) when unchanged, else stores, notifies, true.
    virtual bool setNormalized(ParamValue value);
    // "On"/"Off" for a two-state parameter, else the value with `precision` decimals in the C
    // locale; at most 127 characters, terminated.
    virtual void toString(ParamValue valueNormalized, String128 string) const;
    // Parses the number in text (a decimal comma counts, leading non-number text is skipped).
    virtual bool fromString(const TChar* string, ParamValue& valueNormalized) const;
    virtual ParamValue toPlain(ParamValue valueNormalized) const { return valueNormalized; }
    virtual ParamValue toNormalized(ParamValue plainValue) const { return plainValue; }

    const ParameterInfo& getInfo() const { return info_; }
    ParameterInfo& getInfo() { return info_; }
    ParamValue getNormalized() const { return valueNormalized_; }
    int32 getPrecision() const { return precision_; }
    void setPrecision(int32 precision) { precision_ = precision; }

protected:
    ParameterInfo info_;
    ParamValue valueNormalized_ = 0.0;
    int32 precision_ = 4;
};

class ParameterSet {
public:
    ParameterSet();
    ~ParameterSet();
    ParameterSet(const ParameterSet&) = delete;
    ParameterSet& operator=(const ParameterSet&) = delete;

    // Appends p, taking over the caller's reference; the first parameter of an id stays the
    // one found by that id. Null (p released) when it cannot be appended.
    Parameter* insert(Parameter* p);
    // Null for an unknown id.
    Parameter* lookup(ParamID id);
    // The parameter at an array position, or null.
    Parameter* at(int32 index);
    int32 count() const;
    // Empties the array and the index map; the array object stays.
    void removeAll();

private:
    TArray<IPtr<Parameter>>* params_ = nullptr;
    THashDictionary<ParamID, int32> indexMap_;
};

} // namespace Kolvarden::Vst
