/*
 * Connects the strip's parameters to a device and owns the manager of the morph data sets. Most
 * methods pass the current device and unit to free functions of the same name, while text and
 * number conversion have a separate path for when no device is attached. The manager calls back
 * into this object to send blocks and read the device's morph name.
 */
#include "chstrip/OChannel_StripStorage.h"

#include "chstrip/ChStripParameters.h"

namespace qb::chstrip {

OChannel_StripStorage::OChannel_StripStorage(bool mono, std::string morphRoot)
    : mono_(mono)
    , manager_(std::make_unique<PZBX_Manager>(this, std::move(morphRoot)))
{
    // The first scan happens here, so the list of data sets is ready as soon as the storage
    // exists.
    manager_->rebuild();
    setAddressMap(chStripAddressMap());
    setMeterParameters(meterDescriptors(mono), meterCount(mono));
}

OChannel_StripStorage::~OChannel_StripStorage()
{
    // While this class still exists, so that the morph-name observer goes too.
    disconnectObservers();
    // The manager holds a plain pointer to this object as its owner, so it is released while that
    // object is still whole.
    manager_.reset();
}

void OChannel_StripStorage::attachHostDevice(IQBMemAPI* server)
{
    if (server) {
        // The link is written before the base class attaches, so the base class meets a device
        // that already has it.
        writeStereoLink(server, mono_);
    }
    OJ7QParameterStorage::attachHostDevice(server);
}

void OChannel_StripStorage::onDeviceChanged(
    IQBMemAPI* oldDevice, uint16_t oldUnit, IQBMemAPI* newDevice, uint16_t newUnit, bool flag)
{
    copyProgram(oldDevice, oldUnit, newDevice, newUnit, flag);
}

bool OChannel_StripStorage::copyProgram(
    IQBMemAPI* source, uint16_t sourceUnit, IQBMemAPI* target, uint16_t targetUnit, bool useInitial)
{
    // The namespace qualifier is essential: without it the member would call itself with the same
    // arguments and never return.
    return chstrip::copyProgram(source, sourceUnit, target, targetUnit, useInitial);
}

void OChannel_StripStorage::registerMemObserversOnDevice(
    IQBMemAPI* device, uint16_t unit, IMemObserver* observer)
{
    OJ7QParameterStorage::registerMemObserversOnDevice(device, unit, observer);
    if (device && observer) {
        device->addObserver(kMorphSystemName, unit, observer);
    }
}

void OChannel_StripStorage::unregisterMemObserversOnDevice(
    IQBMemAPI* device, uint16_t unit, IMemObserver* observer)
{
    if (device && observer) {
        // Undoes the registration in reverse order, with the same name, unit and observer that
        // were used to add it.
        device->removeObserver(kMorphSystemName, unit, observer);
    }
    OJ7QParameterStorage::unregisterMemObserversOnDevice(device, unit, observer);
}

bool OChannel_StripStorage::textToPlain(int32_t index, const char* text, float& plain) const
{
    if (getDevice() != nullptr)
        return OJ7QParameterStorage::textToPlain(index, text, plain);
    // A plain number would be taken as a step: "500" Hz would select the 500th frequency.
    return chstrip::textToPlain(index, text, plain, nullptr, 0);
}

double OChannel_StripStorage::deviceValueNumber(int32_t parameter, int32_t raw) const
{
    if (getDevice() == nullptr)
        return stepNumber(parameter, raw);
    return chstrip::deviceValueNumber(getDevice(), getUnit(), parameter, raw);
}

double OChannel_StripStorage::currentDeviceValueNumber(int32_t parameter) const
{
    const float plain = getPlain(parameter);
    // Converting a float outside the int32_t range is undefined, so such values become 0. NaN
    // fails both comparisons and becomes 0 too.
    const int32_t raw = plain > -1e9f && plain < 1e9f ? int32_t(plain) : 0;
    return deviceValueNumber(parameter, raw);
}

int32_t OChannel_StripStorage::sendMorphBlock(const char* name, const uint8_t* block, int64_t size)
{
    return chstrip::sendMorphBlock(getDevice(), getUnit(), name, block, size);
}

int32_t OChannel_StripStorage::sendStateMorphBlock(const char* name, const uint8_t* block, int64_t size)
{
    // The trailing false is the only difference from sendMorphBlock; applyState sends stored state
    // this way, while the manager's sendSelection uses the other.
    return chstrip::sendMorphBlock(getDevice(), getUnit(), name, block, size, false);
}

void OChannel_StripStorage::readMorphName(MorphName& name)
{
    chstrip::readMorphName(getDevice(), getUnit(), name);
}

void OChannel_StripStorage::readMorphId(std::array<uint8_t, 4>& id)
{
    chstrip::readMorphId(getDevice(), getUnit(), id);
}

} // namespace qb::chstrip
