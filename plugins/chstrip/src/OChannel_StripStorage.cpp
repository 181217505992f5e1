#include "chstrip/OChannel_StripStorage.h"

namespace qb::chstrip {

OChannel_StripStorage::OChannel_StripStorage(bool mono, std::string morphRoot)
    : mono_(mono)
    , manager_(std::make_unique<PZBX_Manager>(this, std::move(morphRoot)))
{
    manager_->rebuild();
}

OChannel_StripStorage::~OChannel_StripStorage()
{
    manager_.reset();
    attachDevice(nullptr, 0);
}

void OChannel_StripStorage::attachDevice(IQBMemAPI* device, uint16_t unit)
{
    if (device) {
        device->AddRef();
    }
    if (device_) {
        device_->Release();
    }
    device_ = device;
    unit_ = device ? unit : 0;
}

void OChannel_StripStorage::registerWith(IQBMemAPI* server)
{
    if (!server) {
        return;
    }
    writeStereoLink(server, mono_);
    attachDevice(server, 0);
}

bool OChannel_StripStorage::copyProgram(
    IQBMemAPI* source, uint16_t sourceUnit, IQBMemAPI* target, uint16_t targetUnit, bool useInitial)
{
    return chstrip::copyProgram(source, sourceUnit, target, targetUnit, useInitial);
}

void OChannel_StripStorage::registerMemObserversOnDevice(
    IQBMemAPI* device, uint16_t unit, IMemObserver* observer)
{
    registerMemObservers(device, unit, observer);
}

void OChannel_StripStorage::unregisterMemObserversOnDevice(
    IQBMemAPI* device, uint16_t unit, IMemObserver* observer)
{
    unregisterMemObservers(device, unit, observer);
}

double OChannel_StripStorage::deviceValueNumber(int32_t parameter, int32_t raw) const
{
    return chstrip::deviceValueNumber(device_, unit_, parameter, raw);
}

double OChannel_StripStorage::currentDeviceValueNumber(int32_t parameter) const
{
    const float plain = getPlain(parameter);
    const int32_t raw = plain > -1e9f && plain < 1e9f ? int32_t(plain) : 0;
    return deviceValueNumber(parameter, raw);
}

int32_t OChannel_StripStorage::sendMorphBlock(const char* name, const uint8_t* block, int64_t size)
{
    return chstrip::sendMorphBlock(device_, unit_, name, block, size);
}

void OChannel_StripStorage::readMorphName(MorphName& name)
{
    chstrip::readMorphName(device_, unit_, name);
}

void OChannel_StripStorage::readMorphId(std::array<uint8_t, 4>& id)
{
    chstrip::readMorphId(device_, unit_, id);
}

} // namespace qb::chstrip
