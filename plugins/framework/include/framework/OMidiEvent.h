#pragma once
// The effect's MIDI buffer: incoming channel messages become timed note, controller and
// pitch-bend states that a core reads at any sample offset of the block.

#include <cstdint>

#include "framework/OMidiControlChangeInfo.h"
#include "framework/OMidiNoteInfo.h"
#include "framework/OMidiPitchBendInfo.h"

// [audio-thread, no-alloc] Owned by the effect, which brackets each block with
// beginBlock/endBlock.
class OMidiEvent {
public:
    OMidiEvent() = default;
    virtual ~OMidiEvent() = default;
    OMidiEvent(const OMidiEvent&) = delete;
    OMidiEvent& operator=(const OMidiEvent&) = delete;

    virtual void beginBlock();
    virtual void endBlock();
    virtual int32_t getVelocityAt(int32_t note, int32_t sampleOffset);
    virtual int32_t getVelocityAtEnd(int32_t note);
    virtual bool isNoteOnAt(int32_t note, int32_t sampleOffset);
    virtual bool isNoteOnAtEnd(int32_t note);
    virtual int32_t getLastNoteAt(int32_t sampleOffset);
    virtual int32_t getLastNoteAtEnd();
    virtual int32_t getHeldNoteAt(int32_t position, int32_t sampleOffset);
    virtual int32_t getHeldNoteAtEnd(int32_t position);
    virtual int32_t getHeldCountAt(int32_t sampleOffset);
    virtual int32_t getHeldCountAtEnd();
    virtual bool notesChanged(int32_t sampleOffset);
    virtual int32_t getControllerAt(int32_t controller, int32_t sampleOffset);
    virtual int32_t getControllerAtEnd(int32_t controller);
    virtual int32_t getPitchBendAt(int32_t sampleOffset);
    virtual int32_t getPitchBendAtEnd();
    // Dispatch by status & 0xF0: 0x80 note off, 0x90 note on, 0xB0 control change (123
    // also releases every note), 0xE0 pitch bend; other statuses and the channel are
    // ignored.
    virtual void addMessage(int32_t status, int32_t data1, int32_t data2, int32_t sampleOffset);

private:
    OMidiNoteInfo notes_;
    OMidiControlChangeInfo controllers_;
    OMidiPitchBendInfo pitchBend_;
};
