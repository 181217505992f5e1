/*
 * Defines both directions of parameter editing between host and plug-in. The host lists parameters
 * by index through IEditController, then uses the id found in ParameterInfo for values, texts and
 * conversions. Edits made in the plug-in's own editor travel the other way, through the
 * IComponentHandler handed over in setComponentHandler. The interfaces ending in 2 are separate,
 * so a caller has to query for them and cope when they are absent.
 */
#pragma once
// The editing side of a plug-in: parameters, value texts, and the host's handler that hears
// about edits.

#include <cstddef>

#include "sdk/base/IBStream.h"
#include "sdk/vst/IPluginBase.h"
#include "sdk/vst/VstTypes.h"

namespace Kolvarden {
// Declared in the outer namespace because the view type lives there; inside Vst this would name a
// different class. A declaration is enough for the pointer createView returns.
class IPlugView;
}

namespace Kolvarden::Vst {

struct ParameterInfo {
    enum ParameterFlags : int32 {
        kNoFlags = 0,
        kCanAutomate = 1 << 0,
        kIsReadOnly = 1 << 1,
        kIsWrapAround = 1 << 2,
        kIsList = 1 << 3,
        kIsProgramChange = 1 << 15,
        kIsBypass = 1 << 16,
    };
    ParamID id;
    String128 title;
    String128 shortTitle;
    String128 units;
    // With 3 steps the four states sit at normalized 0, 1/3, 2/3 and 1.
    int32 stepCount; // 0 continuous, 1 two states, n: n + 1 states
    ParamValue defaultNormalizedValue;
    UnitID unitId;
    int32 flags;
};
static_assert(sizeof(ParameterInfo) == 792 && offsetof(ParameterInfo, defaultNormalizedValue) == 776);

// Flags combine into one restartComponent call: changed latency and parameter titles give 8 + 16 =
// 24.
enum RestartFlags : int32 {
    kReloadComponent = 1 << 0,
    kIoChanged = 1 << 1,
    kParamValuesChanged = 1 << 2,
    kLatencyChanged = 1 << 3,
    kParamTitlesChanged = 1 << 4,
    kMidiCCAssignmentChanged = 1 << 5,
    kNoteExpressionChanged = 1 << 6,
    kIoTitlesChanged = 1 << 7,
    kPrefetchableSupportChanged = 1 << 8,
    kRoutingInfoChanged = 1 << 9,
};

// The host's side: edits of one parameter go begin, perform..., end. [main-thread]
class IComponentHandler : public FUnknown {
public:
    static constexpr TUID iid = QB_TUID(0x93A0BEA3, 0x0BD045DB, 0x8E890B0C, 0xC1E46AC6);
    virtual tresult beginEdit(ParamID id) = 0;
    virtual tresult performEdit(ParamID id, ParamValue valueNormalized) = 0;
    virtual tresult endEdit(ParamID id) = 0;
    virtual tresult restartComponent(int32 flags) = 0;
};

class IComponentHandler2 : public FUnknown {
public:
    QB_TABLE_IID(IComponentHandler2);
    virtual tresult setDirty(TBool state) = 0;
    // C++ takes a default argument from the static type of the call, so "editor" applies to calls
    // made through this interface, whatever an override declares.
    virtual tresult requestOpenEditor(FIDString name = "editor") = 0;
    virtual tresult startGroupEdit() = 0;
    virtual tresult finishGroupEdit() = 0;
};

class IEditController : public IPluginBase {
public:
    QB_TABLE_IID(IEditController);
    virtual tresult setComponentState(IBStream* state) = 0;
    virtual tresult setState(IBStream* state) = 0;
    virtual tresult getState(IBStream* state) = 0;
    virtual int32 getParameterCount() = 0;
    virtual tresult getParameterInfo(int32 paramIndex, ParameterInfo& info) = 0;
    // The array parameter is passed as a pointer, so sizeof does not give its room; the text must
    // fit 128 characters including the terminator.
    virtual tresult getParamStringByValue(ParamID id, ParamValue valueNormalized, String128 string) = 0;
    virtual tresult getParamValueByString(ParamID id, TChar* string, ParamValue& valueNormalized) = 0;
    virtual ParamValue normalizedParamToPlain(ParamID id, ParamValue valueNormalized) = 0;
    virtual ParamValue plainParamToNormalized(ParamID id, ParamValue plainValue) = 0;
    virtual ParamValue getParamNormalized(ParamID id) = 0;
    virtual tresult setParamNormalized(ParamID id, ParamValue value) = 0;
    virtual tresult setComponentHandler(IComponentHandler* handler) = 0;
    // A new view holding one reference for the caller, or null.
    virtual IPlugView* createView(FIDString name) = 0;
};

class IEditController2 : public FUnknown {
public:
    QB_TABLE_IID(IEditController2);
    virtual tresult setKnobMode(KnobMode mode) = 0;
    // A true onlyCheck asks whether help exists without opening it; openAboutBox follows the same
    // rule.
    virtual tresult openHelp(TBool onlyCheck) = 0;
    virtual tresult openAboutBox(TBool onlyCheck) = 0;
};

} // namespace Kolvarden::Vst
