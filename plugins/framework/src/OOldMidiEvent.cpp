/*
 * Offers older query names on top of OMidiEvent. Some of them rely on remembered state: getNote()
 * uses the offset of the last held-count query, and getSelectedControllerValue() uses the
 * controller chosen by selectController().
 */
#include "framework/OOldMidiEvent.h"

int32_t OOldMidiEvent::getHeldCountAt(int32_t sampleOffset)
{
    // Remembered for getNote(), which takes no offset; call getNoteCount() or this method for the
    // wanted offset first.
    currentOffset_ = sampleOffset;
    return OMidiEvent::getHeldCountAt(sampleOffset);
}

int32_t OOldMidiEvent::getNoteCount(int32_t sampleOffset)
{
    return getHeldCountAt(sampleOffset);
}

int32_t OOldMidiEvent::getNote(int32_t position)
{
    return getHeldNoteAt(position, currentOffset_);
}

// Notes come out by ascending number, not in the order pressed: 67 then 60 is written as 60, 67.
// Passing null returns just the count, which is the room out needs.
int32_t OOldMidiEvent::getHeldNotes(int32_t sampleOffset, uint8_t* out)
{
    const int32_t n = getHeldCountAt(sampleOffset);
    if (out == nullptr)
        return n;
    int32_t written = 0;
    for (int32_t note = 0; note <= 127 && written < n; ++note)
        if (isNoteOnAt(note, sampleOffset))
            out[written++] = uint8_t(note);
    return n;
}

int32_t OOldMidiEvent::getHeldNotesAtEnd(uint8_t* out)
{
    const int32_t n = getHeldCountAtEnd();
    if (out == nullptr)
        return n;
    int32_t written = 0;
    for (int32_t note = 0; note <= 127 && written < n; ++note)
        if (isNoteOnAtEnd(note))
            out[written++] = uint8_t(note);
    return n;
}

int32_t OOldMidiEvent::getLastNote(int32_t sampleOffset)
{
    return getLastNoteAt(sampleOffset);
}

bool OOldMidiEvent::getNotesChanged(int32_t sampleOffset)
{
    return notesChanged(sampleOffset);
}

void OOldMidiEvent::selectController(int32_t controller)
{
    selectedController_ = controller;
}

int32_t OOldMidiEvent::getControllerValue(int32_t controller, int32_t sampleOffset)
{
    return getControllerAt(controller, sampleOffset);
}

int32_t OOldMidiEvent::getSelectedControllerValue(int32_t sampleOffset)
{
    return getControllerValue(selectedController_, sampleOffset);
}
