#pragma once
// The object through which a plug-in reaches the host extension's service. The host makes it
// from the extension's class kOrvaneServiceGetterClassId (key "UID", value the id's text).
// VST world. [main-thread]

#include "sdk/base/FUnknown.h"

namespace Kolvarden {

class IOrvaneService;

// {32E8AB44-CD56-84DC-645D-FA251D58D21E}: the extension's service-getter class.
inline constexpr TUID kOrvaneServiceGetterClassId = QB_TUID(0x32E8AB44, 0xCD5684DC, 0x645DFA25, 0x1D58D21E);
// The same id as the host's object manager is asked for it.
inline constexpr char8 kOrvaneServiceGetterClassText[] = "32E8AB44CD5684DC645DFA251D58D21E";
inline constexpr char8 kOrvaneServiceGetterKey[] = "UID";

class IOrvaneServiceGetter : public FUnknown {
public:
    // {C564D2AB-6548-BDAA-8D56-5DBAD546D546}
    static constexpr TUID iid = QB_TUID(0xC564D2AB, 0x6548BDAA, 0x8D565DBA, 0xD546D546);
    // The extension's service without an added reference (the caller must not release it);
    // null while the extension's central object does not exist.
    virtual IOrvaneService* getService() = 0;
};

} // namespace Kolvarden
