/*
 * Sorts incoming MIDI messages into three histories, for notes, controllers and pitch bend, and
 * answers queries from them. Messages enter through addMessage(), and each getter passes its
 * question on to the history concerned. beginBlock() and endBlock() reach all three, which keeps
 * them on the same block.
 */
#include "framework/OMidiEvent.h"

void OMidiEvent::beginBlock()
{
    notes_.beginBlock();
    controllers_.beginBlock();
    pitchBend_.beginBlock();
}

void OMidiEvent::endBlock()
{
    notes_.endBlock();
    controllers_.endBlock();
    pitchBend_.endBlock();
}

int32_t OMidiEvent::getVelocityAt(int32_t note, int32_t sampleOffset)
{
    return notes_.getVelocityAt(note, sampleOffset);
}

int32_t OMidiEvent::getVelocityAtEnd(int32_t note)
{
    return notes_.getVelocityAtEnd(note);
}

bool OMidiEvent::isNoteOnAt(int32_t note, int32_t sampleOffset)
{
    return notes_.isNoteOnAt(note, sampleOffset);
}

bool OMidiEvent::isNoteOnAtEnd(int32_t note)
{
    return notes_.isNoteOnAtEnd(note);
}

int32_t OMidiEvent::getLastNoteAt(int32_t sampleOffset)
{
    return notes_.getLastNoteAt(sampleOffset);
}

int32_t OMidiEvent::getLastNoteAtEnd()
{
    return notes_.getLastNoteAtEnd();
}

int32_t OMidiEvent::getHeldNoteAt(int32_t position, int32_t sampleOffset)
{
    return notes_.getHeldNoteAt(position, sampleOffset);
}

int32_t OMidiEvent::getHeldNoteAtEnd(int32_t position)
{
    return notes_.getHeldNoteAtEnd(position);
}

int32_t OMidiEvent::getHeldCountAt(int32_t sampleOffset)
{
    return notes_.getHeldCountAt(sampleOffset);
}

int32_t OMidiEvent::getHeldCountAtEnd()
{
    return notes_.getHeldCountAtEnd();
}

bool OMidiEvent::notesChanged(int32_t sampleOffset)
{
    return notes_.notesChanged(sampleOffset);
}

int32_t OMidiEvent::getControllerAt(int32_t controller, int32_t sampleOffset)
{
    return controllers_.getValueAt(controller, sampleOffset);
}

int32_t OMidiEvent::getControllerAtEnd(int32_t controller)
{
    return controllers_.getValueAtEnd(controller);
}

int32_t OMidiEvent::getPitchBendAt(int32_t sampleOffset)
{
    return pitchBend_.getValueAt(sampleOffset);
}

int32_t OMidiEvent::getPitchBendAtEnd()
{
    return pitchBend_.getValueAtEnd();
}

// Other message kinds, such as program change (0xC0), are ignored. Data bytes are passed on as
// they come; range checks and masking happen in the receiving history.
void OMidiEvent::addMessage(int32_t status, int32_t data1, int32_t data2, int32_t sampleOffset)
{
    // The low four bits hold the MIDI channel and are masked off, so all channels share one state:
    // 0x93 is handled as a note-on just like 0x90.
    switch (status & 0xF0) {
    case 0x80:
        notes_.noteOff(status, data1, data2, sampleOffset);
        break;
    case 0x90:
        notes_.noteOn(status, data1, data2, sampleOffset);
        break;
    case 0xB0:
        controllers_.controlChange(status, data1, data2, sampleOffset);
        // Controller 123 is All Notes Off in MIDI. It is recorded as a controller change first and
        // then also empties the note state at the same offset.
        if (data1 == 123)
            notes_.allNotesOff(status, data1, data2, sampleOffset);
        break;
    case 0xE0:
        pitchBend_.pitchBend(status, data1, data2, sampleOffset);
        break;
    default:
        break;
    }
}
