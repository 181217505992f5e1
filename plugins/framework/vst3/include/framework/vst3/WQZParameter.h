#pragma once
// Host parameters bound to the framework's parameter storage: the edit controllers publish
// one per storage parameter, taking info, texts and conversions from the storage (which they
// do not own). [main-thread]

#include "sdk/vst/Parameter.h"

class OParameterStorageBase;

namespace Kolvarden::Vst {

// Ids: storage index 0..0x0FFFFFFF, meter i at 0x10000000 + i, MIDI input n at 0x20000000 + n.
class WQZParameter : public Parameter {
public:
    // Then updateInfo().
    WQZParameter(int32 index, OParameterStorageBase* storage);

    // The storage's text of the value (empty when it writes none).
    void toString(ParamValue valueNormalized, String128 string) const override;
    // The storage parses the text; false (value 0.0) when it cannot.
    bool fromString(const TChar* string, ParamValue& valueNormalized) const override;
    ParamValue toPlain(ParamValue valueNormalized) const override;
    ParamValue toNormalized(ParamValue plainValue) const override;

    // Fills the info from the storage's record: title, units, id = index, automatable
    // unless the storage says otherwise, bypass flag, step count by kind, default; then
    // takes the default as the value. Nothing without a storage.
    void updateInfo();
    // Binds to another storage (null is ignored), refreshes the info and takes the storage's
    // current value.
    void rebind(OParameterStorageBase* storage, int32 index);

    int32 getIndex() const { return index_; }
    OParameterStorageBase* getStorage() const { return storage_; }

protected:
    int32 index_;
    OParameterStorageBase* storage_;
};

// The same for the hardware-linked controller.
class WQZDQParameter : public WQZParameter {
public:
    WQZDQParameter(int32 index, OParameterStorageBase* storage);
};

} // namespace Kolvarden::Vst
