/*
 * Passes component calls on to the effect instance that current_ names when the call arrives.
 * target() looks the instance up afresh and no pointer to it is kept here, so after the editor has
 * made its instance again the next call meets the new one. queryInterface splits its answers: the
 * controller comes from the instance, the state check from the instance's component, and the
 * component interfaces from this object itself.
 */
#include "ModuleComponent.h"

#include "HostedModule.h"
#include "sdk/vst/IEditController.h"
#include "sdk/vst/IStateCheck.h"

namespace qb::fxeditors {

using namespace Kolvarden;
using namespace Kolvarden::Vst;

IComponent* ModuleComponent::target() const
{
    HostedModule* module = current_();
    return module ? module->component() : nullptr;
}

tresult ModuleComponent::queryInterface(const TUID iid, void** obj)
{
    if (!obj)
        return kInvalidArgument;
    *obj = nullptr;
    if (iidEqual(iid, IEditController::iid)) {
        HostedModule* module = current_();
        IEditController* controller = module ? module->controller() : nullptr;
        if (!controller)
            return kNoInterface;
        // controller() hands out a plain pointer and the caller will release what it gets, so the
        // reference is added here.
        controller->addRef();
        *obj = controller;
        return kResultOk;
    }
    if (iidEqual(iid, IStateCheck::iid)) {
        IComponent* c = target();
        return c ? c->queryInterface(iid, obj) : kNoInterface;
    }
    if (queryAs<IComponent>(this, iid, obj) || queryAs<IPluginBase>(this, iid, obj)
        || queryAs<FUnknown>(this, iid, obj))
        return kResultOk;
    return kNoInterface;
}

tresult ModuleComponent::getControllerClassId(TUID classId)
{
    IComponent* c = target();
    return c ? c->getControllerClassId(classId) : kResultFalse;
}

tresult ModuleComponent::setIoMode(IoMode mode)
{
    IComponent* c = target();
    return c ? c->setIoMode(mode) : kResultFalse;
}

int32 ModuleComponent::getBusCount(MediaType type, BusDirection dir)
{
    // A count has no failure code, so a missing instance reads as no buses.
    IComponent* c = target();
    return c ? c->getBusCount(type, dir) : 0;
}

tresult ModuleComponent::getBusInfo(MediaType type, BusDirection dir, int32 index, BusInfo& bus)
{
    IComponent* c = target();
    return c ? c->getBusInfo(type, dir, index, bus) : kResultFalse;
}

tresult ModuleComponent::getRoutingInfo(RoutingInfo& in, RoutingInfo& out)
{
    IComponent* c = target();
    return c ? c->getRoutingInfo(in, out) : kResultFalse;
}

tresult ModuleComponent::activateBus(MediaType type, BusDirection dir, int32 index, TBool state)
{
    IComponent* c = target();
    return c ? c->activateBus(type, dir, index, state) : kResultFalse;
}

tresult ModuleComponent::setActive(TBool state)
{
    IComponent* c = target();
    return c ? c->setActive(state) : kResultFalse;
}

tresult ModuleComponent::setState(IBStream* state)
{
    IComponent* c = target();
    return c ? c->setState(state) : kResultFalse;
}

tresult ModuleComponent::getState(IBStream* state)
{
    IComponent* c = target();
    return c ? c->getState(state) : kResultFalse;
}

} // namespace qb::fxeditors
