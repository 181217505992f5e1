#pragma once
// Messages between the two halves of a plug-in, created by the host, with their attributes.

#include "sdk/base/FUnknown.h"
#include "sdk/vst/VstTypes.h"

namespace Kolvarden::Vst {

// Named values of a message. Strings and binary data are copied in and out.
class IAttributeList : public FUnknown {
public:
    static constexpr TUID iid = QB_TUID(0x1E5F0AEB, 0xCC7F4533, 0xA2544011, 0x38AD5EE4);
    using AttrID = const char8*;
    virtual tresult setInt(AttrID id, int64 value) = 0;
    virtual tresult getInt(AttrID id, int64& value) = 0;
    virtual tresult setFloat(AttrID id, double value) = 0;
    virtual tresult getFloat(AttrID id, double& value) = 0;
    virtual tresult setString(AttrID id, const TChar* string) = 0;
    // sizeInBytes bounds the copy including the terminator.
    virtual tresult getString(AttrID id, TChar* string, uint32 sizeInBytes) = 0;
    virtual tresult setBinary(AttrID id, const void* data, uint32 sizeInBytes) = 0;
    // The data stays owned by the list and valid while the attribute is unchanged.
    virtual tresult getBinary(AttrID id, const void*& data, uint32& sizeInBytes) = 0;
};

class IMessage : public FUnknown {
public:
    QB_TABLE_IID(IMessage);
    virtual FIDString getMessageID() = 0;
    virtual void setMessageID(FIDString id) = 0;
    // Owned by the message; no reference added.
    virtual IAttributeList* getAttributes() = 0;
};

} // namespace Kolvarden::Vst
