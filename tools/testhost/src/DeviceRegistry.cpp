/*
 * Keeps a list of named devices from two sources: those the host adds ready made, and those
 * created from a class id through the object manager. Each entry remembers its source, which
 * decides how drop() lets go of it. Names stay unique because both ways of adding look the name up
 * first.
 */
#include "testhost/DeviceRegistry.h"

#include <algorithm>

#include "sdk/vst/IPluginBase.h"
#include "testhost/DependencyService.h"
#include "testhost/FactoryListing.h"

namespace qb::testhost {

using namespace Kolvarden;

FUnknown* DeviceRegistry::findDevice(const char8* name)
{
    log_->add(std::string("devices.findDevice \"") + (name ? name : "null") + "\"");
    FUnknown* found = name ? device(name) : nullptr;
    // The caller gets a reference of its own, separate from the one the entry holds.
    if (found)
        found->addRef();
    log_->add("devices.findDevice -> " + log_->label(identity(found)));
    return found;
}

tresult DeviceRegistry::addDevice(const TUID classId, const char8* name)
{
    std::string uid = classId ? idText(classId) : "null";
    log_->add("devices.addDevice " + uid + " \"" + (name ? name : "null") + "\"");
    if (!classId || !name)
        return kInvalidArgument;
    if (device(name))
        return kResultFalse;
    FUnknown* made = objects_->createObject("UID", uid.c_str());
    if (!made)
        return kResultFalse;
    void* base = nullptr;
    bool ok = made->queryInterface(IPluginBase::iid, &base) == kResultOk && base;
    if (ok) {
        ok = static_cast<IPluginBase*>(base)->initialize(context_) == kResultOk;
        // Gives back only the reference from queryInterface; the entry keeps the one from
        // createObject.
        static_cast<IPluginBase*>(base)->release();
    }
    if (!ok) {
        // Reached when the object has no IPluginBase or refused to initialise, so it is returned
        // without a terminate().
        objects_->releaseObject(made);
        return kResultFalse;
    }
    log_->add("devices.addDevice -> " + log_->label(identity(made)));
    devices_.push_back({ name, made, true });
    return kResultOk;
}

tresult DeviceRegistry::removeDevice(FUnknown* device)
{
    FUnknown* self = identity(device);
    log_->add("devices.removeDevice " + log_->label(self));
    auto it = std::find_if(
        devices_.begin(), devices_.end(), [&](const Device& d) { return identity(d.object) == self; });
    if (!self || it == devices_.end())
        return kResultFalse;
    // Copied out and erased before drop(), so a device that calls back during terminate() no
    // longer finds itself in the list.
    Device gone = *it;
    devices_.erase(it);
    drop(gone);
    return kResultOk;
}

void DeviceRegistry::drop(Device& d)
{
    // A host device only gives back the reference addHostDevice() took; a module's device is
    // terminated before it returns to the object manager.
    if (!d.fromModule) {
        d.object->release();
        return;
    }
    void* base = nullptr;
    if (d.object->queryInterface(IPluginBase::iid, &base) == kResultOk && base) {
        static_cast<IPluginBase*>(base)->terminate();
        static_cast<IPluginBase*>(base)->release();
    }
    objects_->releaseObject(d.object);
}

bool DeviceRegistry::addHostDevice(const std::string& name, FUnknown* device)
{
    if (!device || this->device(name))
        return false;
    device->addRef();
    devices_.push_back({ name, device, false });
    return true;
}

FUnknown* DeviceRegistry::device(const std::string& name) const
{
    for (const Device& d : devices_)
        if (d.name == name)
            return d.object;
    // The result above is borrowed, without a new reference, and may dangle once the device is
    // removed.
    return nullptr;
}

std::vector<std::string> DeviceRegistry::deviceNames() const
{
    std::vector<std::string> out;
    for (const Device& d : devices_)
        out.push_back(d.name);
    return out;
}

void DeviceRegistry::removeAll()
{
    // The list is emptied before the first drop, so callbacks during terminate() see no
    // half-dropped entries.
    auto all = std::exchange(devices_, {});
    for (Device& d : all)
        drop(d);
}

} // namespace qb::testhost
