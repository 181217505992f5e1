#pragma once
// The effect base of the shipped effects: an old-style MIDI view, cached time
// information and direct meter operations.

#include "framework/OEffect.h"

class OOldMidiEvent;

class OOldEffect : public OEffect {
public:
    explicit OOldEffect(OEffectWrapper* link);

    // Also keeps the buffer as the old MIDI view when it is an OOldMidiEvent.
    void setMidiBuffer(OMidiEvent* buffer) override;
    // An OOldMidiEvent.
    OMidiEvent* newMidiEvent() override;

    virtual OOldMidiEvent* getOldMidiEvent();
    // Queue / set one meter of the effect's meter buffer (ignored without one).
    virtual void pushMeterValue(int32_t index, float value);
    virtual void resetMeterValue(int32_t index, float value);
    // notify(10000 + code, data).
    virtual int32_t notifyCustom(int32_t code, void* data);
    virtual int32_t getMeterOffset();
    // Refreshes the cached record from the host link and answers it.
    virtual const TimeInfo& refreshTimeInfo();

private:
    OOldMidiEvent* oldMidi_ = nullptr;
    TimeInfo timeInfo_ {};
};
