/*
 * Adapts the effect base class to an older interface by supplying OOldMidiEvent objects and
 * forwarding older calls to the base.
 */
#include "framework/OOldEffect.h"

#include "framework/OOldMidiEvent.h"
#include "framework/OVuBuffer.h"

OOldEffect::OOldEffect(OEffectWrapper* link)
    : OEffect(link)
{
}

void OOldEffect::setMidiBuffer(OMidiEvent* buffer)
{
    OEffect::setMidiBuffer(buffer);
    // Null when the buffer is of another type, so users of getOldMidiEvent() have to check.
    oldMidi_ = dynamic_cast<OOldMidiEvent*>(getMidiBuffer());
}

OMidiEvent* OOldEffect::newMidiEvent()
{
    return new OOldMidiEvent();
}

OOldMidiEvent* OOldEffect::getOldMidiEvent()
{
    return oldMidi_;
}

void OOldEffect::pushMeterValue(int32_t index, float value)
{
    if (OVuBuffer* vu = getVuBuffer())
        vu->pushValue(index, value, 0);
}

void OOldEffect::resetMeterValue(int32_t index, float value)
{
    if (OVuBuffer* vu = getVuBuffer())
        vu->resetValue(index, value);
}

int32_t OOldEffect::notifyCustom(int32_t code, void* data)
{
    // Code 5 becomes 10005; unsigned addition avoids signed overflow.
    return notify(int32_t(uint32_t(10000) + uint32_t(code)), data);
}

int32_t OOldEffect::getMeterOffset()
{
    return meterOffsetValue();
}

const TimeInfo& OOldEffect::refreshTimeInfo()
{
    // Refills the member, so the returned reference shows new content after the next call.
    getTimeInfo(&timeInfo_);
    return timeInfo_;
}
