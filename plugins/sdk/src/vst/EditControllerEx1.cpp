/*
 * Adds units and program lists to the controller. Both are held by reference in collections that
 * the host reads by index, while programs are reached by list id, with each question passed on to
 * the list. Changes travel the other way: a changed program list arrives in update, which tells
 * the host through IUnitHandler. The constructor also sees to it that the module has an update
 * handler, unless the module's singletons are already released.
 */
#include "sdk/vst/EditControllerEx1.h"

#include <cstring>
#include <mutex>

#include "sdk/base/ModuleSingletons.h"
#include "sdk/base/UpdateHandler.h"
#include "sdk/vst/IEditController.h"

namespace Kolvarden::Vst {

// These defaults answer kResultFalse; a list that has names, attributes or pitch names overrides
// the matching method.
tresult ProgramList::getProgramName(int32, String128)
{
    return kResultFalse;
}
tresult ProgramList::setProgramName(int32, const TChar*)
{
    return kResultFalse;
}
tresult ProgramList::getProgramInfo(int32, CString, String128)
{
    return kResultFalse;
}
tresult ProgramList::hasPitchNames(int32)
{
    return kResultFalse;
}
tresult ProgramList::getPitchName(int32, int16, String128)
{
    return kResultFalse;
}

namespace {

// The module's update handler, made by the first controller and released at unload. Hosts
// may build two controllers at once on two threads: only one may make it.
FObject* gModuleUpdateHandler = nullptr;
std::mutex gUpdateHandlerMutex;

// The returned interface carries a reference from queryInterface, which the caller must release.
// Null covers both no handler and a handler without IUnitHandler.
IUnitHandler* unitHandlerOf(IComponentHandler* handler)
{
    IUnitHandler* unitHandler = nullptr;
    if (!handler
        || handler->queryInterface(IUnitHandler::iid, reinterpret_cast<void**>(&unitHandler)) != kResultOk)
        return nullptr;
    return unitHandler;
}

} // namespace

EditControllerEx1::EditControllerEx1()
{
    std::lock_guard guard(gUpdateHandlerMutex);
    // After the singletons are released none is made, as nothing would be left to release it.
    if (!FObject::getUpdateHandler() && !moduleSingletonsReleased()) {
        gModuleUpdateHandler = new UpdateHandler;
        registerModuleSingleton(&gModuleUpdateHandler);
    }
}

EditControllerEx1::~EditControllerEx1()
{
    // A list can outlive the controller if something else holds a reference, so it must forget
    // this dependent first; otherwise a later change would reach a destroyed object.
    for (auto* node = programLists_.head(); node; node = node->next)
        if (ProgramList* list = node->element.value.get())
            list->detachDependent(this);
    programLists_.removeAll();
    units_.removeAll();
}

tresult EditControllerEx1::queryInterface(const TUID iid, void** obj)
{
    if (!obj)
        return kInvalidArgument;
    if (queryAs<IUnitInfo>(this, iid, obj))
        return kResultOk;
    return EditController::queryInterface(iid, obj);
}

void EditControllerEx1::update(FUnknown* changedUnknown, int32)
{
    if (!changedUnknown)
        return;
    FObject* object = nullptr;
    if (changedUnknown->queryInterface(FObject::classId().bytes(), reinterpret_cast<void**>(&object))
            != kResultOk
        || !object)
        return;
    object->release(); // only the identity is needed; the caller keeps the object alive
    // The kind check is what makes the static_cast below valid; other objects are ignored.
    if (!object->isKindOf("ProgramList", true))
        return;
    if (IUnitHandler* unitHandler = unitHandlerOf(componentHandler_)) {
        // -1 stands in for a program index: the whole list is reported as changed, not one
        // program.
        unitHandler->notifyProgramListChange(static_cast<ProgramList*>(object)->getID(), -1);
        unitHandler->release();
    }
}

ProgramList* EditControllerEx1::findProgramList(ProgramListID listId)
{
    return programLists_.lookup(listId).get();
}

// kResultFalse can mean an unknown list or a list that refuses the change; callers cannot tell
// them apart.
tresult EditControllerEx1::renameProgram(ProgramListID listId, int32 programIndex, const TChar* newName)
{
    ProgramList* list = findProgramList(listId);
    return list ? list->setProgramName(programIndex, newName) : kResultFalse;
}

tresult EditControllerEx1::reportSelectedUnit()
{
    IUnitHandler* unitHandler = unitHandlerOf(componentHandler_);
    if (!unitHandler)
        return kResultFalse;
    // selectUnit only records the choice, so the host hears of it when this is called.
    tresult r = unitHandler->notifyUnitSelection(selectedUnit_);
    unitHandler->release();
    return r;
}

bool EditControllerEx1::appendUnit(Unit* unit)
{
    if (!unit)
        return false;
    // The unit's reference is taken over in either case: on false the temporary has already
    // dropped it, so the caller must not release it again.
    return units_.add(IPtr<Unit>::adopt(unit));
}

int32 EditControllerEx1::getUnitCount()
{
    return units_.count();
}

tresult EditControllerEx1::getUnitInfo(int32 unitIndex, UnitInfo& info)
{
    Unit* unit = units_.at(unitIndex).get();
    if (!unit)
        return kResultFalse;
    std::memcpy(&info, &unit->getInfo(), sizeof info);
    return kResultOk;
}

int32 EditControllerEx1::getProgramListCount()
{
    return programLists_.count();
}

tresult EditControllerEx1::getProgramListInfo(int32 listIndex, ProgramListInfo& info)
{
    // listIndex is a position, unlike the ids that findProgramList takes.
    ProgramList* list = programLists_.at(listIndex).value.get();
    if (!list)
        return kResultFalse;
    std::memcpy(&info, &list->getInfo(), sizeof info);
    return kResultOk;
}

tresult EditControllerEx1::getProgramName(ProgramListID listId, int32 programIndex, String128 name)
{
    ProgramList* list = findProgramList(listId);
    return list ? list->getProgramName(programIndex, name) : kResultFalse;
}

tresult EditControllerEx1::getProgramInfo(
    ProgramListID listId, int32 programIndex, CString attributeId, String128 attributeValue)
{
    ProgramList* list = findProgramList(listId);
    return list ? list->getProgramInfo(programIndex, attributeId, attributeValue) : kResultFalse;
}

tresult EditControllerEx1::hasProgramPitchNames(ProgramListID listId, int32 programIndex)
{
    ProgramList* list = findProgramList(listId);
    return list ? list->hasPitchNames(programIndex) : kResultFalse;
}

tresult EditControllerEx1::getProgramPitchName(
    ProgramListID listId, int32 programIndex, int16 midiPitch, String128 name)
{
    ProgramList* list = findProgramList(listId);
    return list ? list->getPitchName(programIndex, midiPitch, name) : kResultFalse;
}

tresult EditControllerEx1::selectUnit(UnitID unitId)
{
    selectedUnit_ = unitId;
    return kResultOk;
}

tresult EditControllerEx1::getUnitByBus(MediaType, BusDirection, int32, int32, UnitID&)
{
    return kResultFalse;
}
tresult EditControllerEx1::setUnitProgramData(int32, int32, IBStream*)
{
    return kResultFalse;
}

} // namespace Kolvarden::Vst
