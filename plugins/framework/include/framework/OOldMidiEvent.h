#pragma once
// MIDI buffer with the older query set: a remembered sample offset and a selected
// controller.

#include <cstdint>

#include "framework/OMidiEvent.h"

// [audio-thread, no-alloc]
class OOldMidiEvent : public OMidiEvent {
public:
    OOldMidiEvent() = default;

    // Also remembers sampleOffset as the current sample offset.
    int32_t getHeldCountAt(int32_t sampleOffset) override;

    virtual int32_t getNoteCount(int32_t sampleOffset);
    // Held note at position at the current sample offset.
    virtual int32_t getNote(int32_t position);
    // Writes the held notes in ascending note order into out (at most 128 bytes, null is
    // ignored); answers the held count.
    virtual int32_t getHeldNotes(int32_t sampleOffset, uint8_t* out);
    virtual int32_t getHeldNotesAtEnd(uint8_t* out);
    virtual int32_t getLastNote(int32_t sampleOffset);
    virtual bool getNotesChanged(int32_t sampleOffset);
    virtual void selectController(int32_t controller);
    virtual int32_t getControllerValue(int32_t controller, int32_t sampleOffset);
    virtual int32_t getSelectedControllerValue(int32_t sampleOffset);

private:
    int32_t currentOffset_ = 0;
    int32_t selectedController_ = 0;
};
