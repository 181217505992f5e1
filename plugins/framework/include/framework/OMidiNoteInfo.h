#pragma once
// Timed history of the held notes.

#include <cstdint>

#include "framework/OTemplateMidiBufferInfo.h"
#include "framework/WQZ_MidiNote_Data.h"

// [audio-thread, no-alloc] Notes and controller numbers outside 0..127 are ignored.
class OMidiNoteInfo {
public:
    OMidiNoteInfo();
    virtual ~OMidiNoteInfo() = default;

    virtual void beginBlock();
    virtual void endBlock();
    virtual void noteOff(int32_t status, int32_t note, int32_t velocity, int32_t sampleOffset);
    // Velocity 0 acts as a note off; a re-pressed note moves to the end of the order.
    virtual void noteOn(int32_t status, int32_t note, int32_t velocity, int32_t sampleOffset);
    virtual void allNotesOff(int32_t status, int32_t data1, int32_t data2, int32_t sampleOffset);
    virtual int32_t getVelocityAt(int32_t note, int32_t sampleOffset) const;
    virtual int32_t getVelocityAtEnd(int32_t note) const;
    virtual bool isNoteOnAt(int32_t note, int32_t sampleOffset) const;
    virtual bool isNoteOnAtEnd(int32_t note) const;
    // Most recently pressed held note; 255 when none.
    virtual int32_t getLastNoteAt(int32_t sampleOffset) const;
    virtual int32_t getLastNoteAtEnd() const;
    // order[position]; 255 for a position outside 0..127.
    virtual int32_t getHeldNoteAt(int32_t position, int32_t sampleOffset) const;
    virtual int32_t getHeldNoteAtEnd(int32_t position) const;
    virtual int32_t getHeldCountAt(int32_t sampleOffset) const;
    virtual int32_t getHeldCountAtEnd() const;
    // True when the state at the offset differs from the one last reported; that state
    // becomes the last reported one.
    virtual bool notesChanged(int32_t sampleOffset);
    // out: 128 bytes (null is ignored).
    virtual void copyVelocitiesAt(int32_t sampleOffset, uint8_t* out) const;
    virtual void copyVelocitiesAtEnd(uint8_t* out) const;
    virtual void copyOrderAt(int32_t sampleOffset, uint8_t* out) const;
    virtual void copyOrderAtEnd(uint8_t* out) const;

private:
    OTemplateMidiBufferInfo<WQZ_MidiNote_Data, 256> history_;
    WQZ_MidiNote_Data lastReported_;
};
