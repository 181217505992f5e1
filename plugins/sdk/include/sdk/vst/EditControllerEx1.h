#pragma once
// An edit controller with units and program lists. The module's first one creates the
// module's update handler. [main-thread]

#include "sdk/base/TArray.h"
#include "sdk/base/TLinkedList.h"
#include "sdk/vst/EditController.h"
#include "sdk/vst/IUnitInfo.h"
#include "sdk/vst/Unit.h"

namespace Kolvarden::Vst {

class EditControllerEx1 : public EditController, public IUnitInfo {
public:
    EditControllerEx1();
    // Detaches from the program lists, then drops them and the units.
    ~EditControllerEx1() override;

    tresult queryInterface(const TUID iid, void** obj) override;
    uint32 addRef() override { return FObject::addRef(); }
    uint32 release() override { return FObject::release(); }
    QB_FOBJECT_NAME("EditControllerEx1", EditController)
    // A changed program list is reported to the host's unit handler.
    void update(FUnknown* changedUnknown, int32 message) override;

    // kResultFalse when no list has listId.
    virtual tresult renameProgram(ProgramListID listId, int32 programIndex, const TChar* newName);
    // The host unit handler's notifyUnitSelection with the selected unit; kResultFalse without one.
    virtual tresult reportSelectedUnit();

    // Appends unit, taking over the caller's reference; false (unit released) when it cannot grow.
    bool appendUnit(Unit* unit);

    int32 getUnitCount() override;
    tresult getUnitInfo(int32 unitIndex, UnitInfo& info) override;
    int32 getProgramListCount() override;
    tresult getProgramListInfo(int32 listIndex, ProgramListInfo& info) override;
    tresult getProgramName(ProgramListID listId, int32 programIndex, String128 name) override;
    tresult getProgramInfo(
        ProgramListID listId, int32 programIndex, CString attributeId, String128 attributeValue) override;
    tresult hasProgramPitchNames(ProgramListID listId, int32 programIndex) override;
    tresult getProgramPitchName(
        ProgramListID listId, int32 programIndex, int16 midiPitch, String128 name) override;
    UnitID getSelectedUnit() override { return selectedUnit_; }
    tresult selectUnit(UnitID unitId) override;
    tresult getUnitByBus(
        MediaType type, BusDirection dir, int32 busIndex, int32 channel, UnitID& unitId) override;
    tresult setUnitProgramData(int32 listOrUnitId, int32 programIndex, IBStream* data) override;

protected:
    ProgramList* findProgramList(ProgramListID listId);

    TArray<IPtr<Unit>> units_ { 0, 10 };
    TDictionary<ProgramListID, IPtr<ProgramList>> programLists_;
    UnitID selectedUnit_ = kRootUnitId;
};

} // namespace Kolvarden::Vst
