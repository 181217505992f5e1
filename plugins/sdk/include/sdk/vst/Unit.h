#pragma once
// A unit (named group of parameters) and the program-list contract of a controller.

#include "sdk/base/FObject.h"
#include "sdk/vst/IUnitInfo.h"

namespace Kolvarden::Vst {

class Unit : public FObject {
public:
    explicit Unit(const UnitInfo& info)
        : info_(info)
    {
    }
    QB_FOBJECT_NAME("Unit", FObject)
    const UnitInfo& getInfo() const { return info_; }

private:
    UnitInfo info_;
};

// A list of programs; this base knows no programs and answers kResultFalse.
class ProgramList : public FObject {
public:
    explicit ProgramList(const ProgramListInfo& info)
        : info_(info)
    {
    }
    QB_FOBJECT_NAME("ProgramList", FObject)

    virtual tresult getProgramName(int32 programIndex, String128 name);
    virtual tresult setProgramName(int32 programIndex, const TChar* name);
    virtual tresult getProgramInfo(int32 programIndex, CString attributeId, String128 value);
    virtual tresult hasPitchNames(int32 programIndex);
    virtual tresult getPitchName(int32 programIndex, int16 midiPitch, String128 name);

    const ProgramListInfo& getInfo() const { return info_; }
    ProgramListID getID() const { return info_.id; }

private:
    ProgramListInfo info_;
};

} // namespace Kolvarden::Vst
