/*
 * Implements the processing half of a plug-in around four bus lists, one for each pairing of audio
 * or event with input or output. Host queries go through getBusList, which picks the list, and
 * then to the bus itself. The lists live from constructor to destructor; terminate only empties
 * them, so later calls find zero buses rather than null lists.
 */
#include "sdk/vst/Component.h"

namespace Kolvarden::Vst {

Component::Component()
    : audioInputs_(new BusList(kAudio, kInput))
    , audioOutputs_(new BusList(kAudio, kOutput))
    , eventInputs_(new BusList(kEvent, kInput))
    , eventOutputs_(new BusList(kEvent, kOutput))
{
}

Component::~Component()
{
    // Emptying comes before the release because the lists are reference counted: one held
    // elsewhere would otherwise keep its buses alive.
    for (BusList* list : { eventOutputs_, eventInputs_, audioOutputs_, audioInputs_ }) {
        list->removeAll();
        list->release();
    }
}

tresult Component::queryInterface(const TUID iid, void** obj)
{
    if (!obj)
        return kInvalidArgument;
    if (queryAs<IComponent>(this, iid, obj))
        return kResultOk;
    return ComponentBase::queryInterface(iid, obj);
}

tresult Component::terminate()
{
    // Buses go while the host context is still held; the base call drops it.
    releaseBuses();
    return ComponentBase::terminate();
}

tresult Component::getControllerClassId(TUID classId)
{
    if (!controllerClass_.isSet())
        return kResultFalse;
    controllerClass_.toBytes(classId);
    return kResultOk;
}

tresult Component::setIoMode(IoMode)
{
    return kNotImplemented;
}

BusList* Component::getBusList(MediaType type, BusDirection dir)
{
    // Any direction other than kInput selects the output list; an unknown media type gives null,
    // which callers turn into a count of 0 or kResultFalse.
    if (type == kAudio)
        return dir == kInput ? audioInputs_ : audioOutputs_;
    if (type == kEvent)
        return dir == kInput ? eventInputs_ : eventOutputs_;
    return nullptr;
}

int32 Component::getBusCount(MediaType type, BusDirection dir)
{
    BusList* list = getBusList(type, dir);
    return list ? list->count() : 0;
}

tresult Component::getBusInfo(MediaType type, BusDirection dir, int32 index, BusInfo& info)
{
    BusList* list = getBusList(type, dir);
    Bus* bus = list ? list->busAt(index) : nullptr;
    if (!bus)
        return kResultFalse;
    // Bus::getInfo writes neither of these.
    info.mediaType = type;
    info.direction = dir;
    return bus->getInfo(info) ? kResultOk : kResultFalse;
}

tresult Component::getRoutingInfo(RoutingInfo&, RoutingInfo&)
{
    return kNotImplemented;
}

tresult Component::activateBus(MediaType type, BusDirection dir, int32 index, TBool state)
{
    BusList* list = getBusList(type, dir);
    Bus* bus = list ? list->busAt(index) : nullptr;
    if (!bus)
        return kResultFalse;
    bus->setActive(state != 0);
    return kResultOk;
}

tresult Component::setActive(TBool)
{
    return kResultOk;
}
tresult Component::setState(IBStream*)
{
    return kNotImplemented;
}
tresult Component::getState(IBStream*)
{
    return kNotImplemented;
}

EventBus* Component::createEventInputBus(const TChar* name, int32 channels, BusType busType, int32 flags)
{
    // append returns the pointer it was given or null, so the downcast is exact and a failed
    // append yields null.
    return static_cast<EventBus*>(eventInputs_->append(new EventBus(name, busType, flags, channels)));
}

void Component::clearAudioBuses()
{
    audioInputs_->removeAll();
    audioOutputs_->removeAll();
}

void Component::clearEventBuses()
{
    eventInputs_->removeAll();
    eventOutputs_->removeAll();
}

int32 Component::releaseBuses()
{
    clearAudioBuses();
    clearEventBuses();
    return 0;
}

} // namespace Kolvarden::Vst
