/*
 * Tracks which notes are held, how hard they were struck and in what order, as a history of
 * complete note states. Each event copies the latest state, changes the copy and pushes it with
 * its sample offset, so earlier states stay available to the getters. Getters come in pairs, one
 * for a sample offset and one for the block end. notesChanged() is the exception among the
 * queries, as it also remembers what it last saw.
 */
#include "framework/OMidiNoteInfo.h"

#include <cstring>

namespace {

bool isDataByte(int32_t v)
{
    return v >= 0 && v <= 127;
}

} // namespace

WQZ_MidiNote_Data WQZ_MidiNote_Data::empty()
{
    WQZ_MidiNote_Data d;
    std::memset(d.velocity, 0, sizeof d.velocity);
    // 255 cannot be a note number and marks an unused place in the order.
    std::memset(d.order, 255, sizeof d.order);
    d.count = 0;
    return d;
}

// The note must not be in the order already, or it would be listed and counted twice; noteOn()
// calls removeNote() first for this reason.
void WQZ_MidiNote_Data::addNote(int32_t note, uint8_t v)
{
    if (!isDataByte(note))
        return;
    velocity[note] = v;
    // With 127 notes counted, further notes share the uncounted last place.
    if (count < 127) {
        order[count] = uint8_t(note);
        ++count;
    } else {
        order[127] = uint8_t(note);
    }
}

void WQZ_MidiNote_Data::removeNote(int32_t note)
{
    if (!isDataByte(note))
        return;
    velocity[note] = 0;
    for (int32_t p = 0; p < 128; ++p) {
        if (order[p] != note)
            continue;
        // Closes the gap so the remaining notes keep their order: removing 64 from 60, 64, 67
        // leaves 60, 67 and a count of 2. The freed last place is then marked unused.
        std::memmove(order + p, order + p + 1, size_t(127 - p));
        order[127] = 255;
        if (count > 0)
            --count;
        return;
    }
}

OMidiNoteInfo::OMidiNoteInfo()
    : history_(WQZ_MidiNote_Data::empty())
    , lastReported_(WQZ_MidiNote_Data::empty())
{
}

void OMidiNoteInfo::beginBlock()
{
    history_.beginBlock();
}

void OMidiNoteInfo::endBlock()
{
    history_.endBlock();
}

void OMidiNoteInfo::noteOff(int32_t /*status*/, int32_t note, int32_t /*velocity*/, int32_t sampleOffset)
{
    if (!isDataByte(note))
        return;
    WQZ_MidiNote_Data state = *history_.latestPtr();
    state.removeNote(note);
    history_.push(&state, sampleOffset);
}

void OMidiNoteInfo::noteOn(int32_t /*status*/, int32_t note, int32_t velocity, int32_t sampleOffset)
{
    if (!isDataByte(note) || !isDataByte(velocity))
        return;
    WQZ_MidiNote_Data state = *history_.latestPtr();
    // Taking the note out first moves a repeated note to the end of the order, making it the last
    // note. It also covers velocity 0, which in MIDI means release.
    state.removeNote(note);
    if (velocity > 0)
        state.addNote(note, uint8_t(velocity));
    history_.push(&state, sampleOffset);
}

void OMidiNoteInfo::allNotesOff(
    int32_t /*status*/, int32_t /*data1*/, int32_t /*data2*/, int32_t sampleOffset)
{
    const WQZ_MidiNote_Data state = WQZ_MidiNote_Data::empty();
    history_.push(&state, sampleOffset);
}

int32_t OMidiNoteInfo::getVelocityAt(int32_t note, int32_t sampleOffset) const
{
    return isDataByte(note) ? history_.getAtPtr(sampleOffset)->velocity[note] : 0;
}

int32_t OMidiNoteInfo::getVelocityAtEnd(int32_t note) const
{
    return isDataByte(note) ? history_.blockEndPtr()->velocity[note] : 0;
}

bool OMidiNoteInfo::isNoteOnAt(int32_t note, int32_t sampleOffset) const
{
    // Velocity 0 can stand for "not held" because noteOn() adds a note only with a velocity above
    // 0.
    return getVelocityAt(note, sampleOffset) != 0;
}

bool OMidiNoteInfo::isNoteOnAtEnd(int32_t note) const
{
    return getVelocityAtEnd(note) != 0;
}

namespace {

int32_t lastNote(const WQZ_MidiNote_Data& d)
{
    // The newest counted note is at count - 1, so releasing it brings back the one pressed before
    // it.
    return d.count > 0 ? d.order[d.count - 1] : 255;
}

int32_t heldNote(const WQZ_MidiNote_Data& d, int32_t position)
{
    // Unused places already hold 255, so no comparison with the count is needed.
    return isDataByte(position) ? d.order[position] : 255;
}

} // namespace

int32_t OMidiNoteInfo::getLastNoteAt(int32_t sampleOffset) const
{
    return lastNote(*history_.getAtPtr(sampleOffset));
}

int32_t OMidiNoteInfo::getLastNoteAtEnd() const
{
    return lastNote(*history_.blockEndPtr());
}

int32_t OMidiNoteInfo::getHeldNoteAt(int32_t position, int32_t sampleOffset) const
{
    return heldNote(*history_.getAtPtr(sampleOffset), position);
}

int32_t OMidiNoteInfo::getHeldNoteAtEnd(int32_t position) const
{
    return heldNote(*history_.blockEndPtr(), position);
}

int32_t OMidiNoteInfo::getHeldCountAt(int32_t sampleOffset) const
{
    return history_.getAtPtr(sampleOffset)->count;
}

int32_t OMidiNoteInfo::getHeldCountAtEnd() const
{
    return history_.blockEndPtr()->count;
}

// Compares with the state seen by the previous call, whatever offset that call used, and then
// replaces it. A second call on an unchanged state therefore returns false.
bool OMidiNoteInfo::notesChanged(int32_t sampleOffset)
{
    const WQZ_MidiNote_Data& now = *history_.getAtPtr(sampleOffset);
    const bool changed = !(now == lastReported_);
    lastReported_ = now;
    return changed;
}

// The copy functions write 128 bytes, so out needs at least that much room.
void OMidiNoteInfo::copyVelocitiesAt(int32_t sampleOffset, uint8_t* out) const
{
    if (out != nullptr)
        std::memcpy(out, history_.getAtPtr(sampleOffset)->velocity, 128);
}

void OMidiNoteInfo::copyVelocitiesAtEnd(uint8_t* out) const
{
    if (out != nullptr)
        std::memcpy(out, history_.blockEndPtr()->velocity, 128);
}

void OMidiNoteInfo::copyOrderAt(int32_t sampleOffset, uint8_t* out) const
{
    if (out != nullptr)
        std::memcpy(out, history_.getAtPtr(sampleOffset)->order, 128);
}

void OMidiNoteInfo::copyOrderAtEnd(uint8_t* out) const
{
    if (out != nullptr)
        std::memcpy(out, history_.blockEndPtr()->order, 128);
}
