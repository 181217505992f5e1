/*
 * Describes a controller's parameter groups and program lists to the host, and lets the controller
 * report changes back through IUnitHandler. The host walks units and lists by index, then uses the
 * ids found in those records for the calls that name a unit or list. Units form a hierarchy
 * through parentUnitId and refer to a program list through programListId.
 */
#pragma once
// Units (groups of parameters) and program lists of an edit controller.

#include <cstddef>

#include "sdk/base/IBStream.h"
#include "sdk/vst/VstTypes.h"

namespace Kolvarden::Vst {

struct UnitInfo {
    UnitID id;
    UnitID parentUnitId;
    String128 name;
    ProgramListID programListId;
};
// Three 4-byte ids plus 256 bytes of name give 268, with no padding.
static_assert(sizeof(UnitInfo) == 268);

struct ProgramListInfo {
    ProgramListID id;
    String128 name;
    int32 programCount;
};
static_assert(sizeof(ProgramListInfo) == 264);

// The host's side. [main-thread]
class IUnitHandler : public FUnknown {
public:
    QB_TABLE_IID(IUnitHandler);
    virtual tresult notifyUnitSelection(UnitID unitId) = 0;
    virtual tresult notifyProgramListChange(ProgramListID listId, int32 programIndex) = 0;
};

class IUnitInfo : public FUnknown {
public:
    QB_TABLE_IID(IUnitInfo);
    virtual int32 getUnitCount() = 0;
    // unitIndex is a position below getUnitCount, not a UnitID; the id comes back in info.
    virtual tresult getUnitInfo(int32 unitIndex, UnitInfo& info) = 0;
    virtual int32 getProgramListCount() = 0;
    virtual tresult getProgramListInfo(int32 listIndex, ProgramListInfo& info) = 0;
    virtual tresult getProgramName(ProgramListID listId, int32 programIndex, String128 name) = 0;
    virtual tresult getProgramInfo(
        ProgramListID listId, int32 programIndex, CString attributeId, String128 attributeValue)
        = 0;
    virtual tresult hasProgramPitchNames(ProgramListID listId, int32 programIndex) = 0;
    virtual tresult getProgramPitchName(
        ProgramListID listId, int32 programIndex, int16 midiPitch, String128 name)
        = 0;
    virtual UnitID getSelectedUnit() = 0;
    virtual tresult selectUnit(UnitID unitId) = 0;
    virtual tresult getUnitByBus(
        MediaType type, BusDirection dir, int32 busIndex, int32 channel, UnitID& unitId)
        = 0;
    // The first argument holds either a program list id or a unit id, and its plain int32 type
    // doesn't tell which.
    virtual tresult setUnitProgramData(int32 listOrUnitId, int32 programIndex, IBStream* data) = 0;
};

} // namespace Kolvarden::Vst
