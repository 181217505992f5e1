/*
 * Ties the reverb's parameters to a device's addresses and turns their values into text. The
 * constructor builds the address map first and then reads the device through it. Without a device
 * the reverb time is formatted here, since it depends on the type and the room size as well as on
 * its own step.
 */
#include "reverb/OSReverbStorage.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "memapi/IQBMemAPI.h"
#include "reverb/ReverbParameters.h"
#include "reverb/ReverbTexts.h"

namespace qb::reverb {
namespace {

// Cuts toward zero, so 2.9 gives 2 and -2.9 gives -2. NaN is caught first because clamp() would
// pass it on, and converting it to an integer is undefined.
int32_t truncated(float plain)
{
    if (std::isnan(plain))
        return 0;
    return int32_t(std::trunc(std::clamp(double(plain), -2147483648.0, 2147483647.0)));
}

} // namespace

OSReverbStorage::OSReverbStorage(ReverbType type)
    : type_(type)
{
    // map_ needs one slot more than reverbAddressMap() has entries, for the end mark.
    size_t n = 0;
    for (const ReverbAddress& entry : reverbAddressMap())
        map_[n++] = { entry.index, entry.address };
    map_[n] = { kAddressMapEnd, 0 };
    setAddressMap(map_.data());
    readAllFromDevice();
}

void OSReverbStorage::plainToText(int32_t i, float plain, char* buffer, int32_t length) const
{
    if (buffer == nullptr || length < 1 || !validIndex(i))
        return;
    if (getDevice() == nullptr && i == kParamReverbTime) {
        char text[256] = {};
        formatReverbTime(
            reverbTimeSeconds(type_, truncated(getPlain(kParamRoomSize)), truncated(plain)), text);
        copyText(text, buffer, length);
        return;
    }
    OJ7QParameterStorage::plainToText(i, plain, buffer, length);
}

void OSReverbStorage::getUnitText(int32_t i, float plain, char* buffer, int32_t length) const
{
    if (buffer == nullptr || length < 1)
        return;
    // plainToText() returns without writing for a bad index, so the buffer must already hold an
    // empty string.
    buffer[0] = 0;
    plainToText(i, plain, buffer, length);
    if (getDevice() == nullptr)
        return;
    // The device's text may be of any length: the suffix only takes what room is left.
    const size_t used = std::strlen(buffer);
    const char* suffix = unitSuffix(i);
    const size_t room = size_t(length) - used;
    const size_t n = std::min(std::strlen(suffix), room);
    std::memcpy(buffer + used, suffix, n);
    buffer[used + n] = 0;
}

void OSReverbStorage::attachHostDevice(IQBMemAPI* device)
{
    // The type is written before the base class takes the device; null is only passed on.
    if (device != nullptr)
        device->setValue(kReverbTypeAddress, 0, int32_t(type_), 0, 0, true);
    OJ7QParameterStorage::attachHostDevice(device);
}

void OSReverbStorage::copyDeviceBlock(
    IQBMemAPI* source, uint16_t sourceUnit, IQBMemAPI* target, uint16_t targetUnit, bool useInitial) const
{
    if (source == nullptr || target == nullptr || source == target)
        return;
    // Initial values are used only if the source answers S_OK to being open; otherwise its current
    // values are copied.
    const bool initial = useInitial && source->isDeviceOpen() == S_OK;
    for (const uint16_t address : reverbCopyOrder()) {
        int32_t value = 0;
        const HRESULT read = initial ? source->getInitialValue(address, sourceUnit, &value, 0)
                                     : source->getValue(address, sourceUnit, &value, 0);
        // A failed read skips that address, and the target keeps the value it had.
        if (SUCCEEDED(read))
            target->setValue(address, targetUnit, value, 0, 0, true);
    }
}

ProgramRecord* OSReverbStorage::getProgramRecord(int32_t i)
{
    std::vector<ProgramRecord>& programs = getProgramRecords();
    // Points into the vector, so it is valid only until the vector reallocates.
    return i >= 0 && size_t(i) < programs.size() ? &programs[size_t(i)] : nullptr;
}

} // namespace qb::reverb
