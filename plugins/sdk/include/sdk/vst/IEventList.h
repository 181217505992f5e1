/*
 * Carries timed events into or out of a processing block as fixed-size records in an indexed list.
 * A reader takes the count, fetches each Event by index into its own storage, then uses type to
 * pick the union member to read.
 */
#pragma once
// Events (notes, data) passed with each process call.

#include <cstddef>

#include "sdk/base/FUnknown.h"
#include "sdk/vst/VstTypes.h"

namespace Kolvarden::Vst {

struct NoteOnEvent {
    int16 channel;
    int16 pitch;
    float tuning;
    float velocity;
    int32 length;
    int32 noteId;
};

struct NoteOffEvent {
    int16 channel;
    int16 pitch;
    float velocity;
    int32 noteId;
    float tuning;
};

struct DataEvent {
    uint32 size;
    uint32 type;
    const uint8* bytes;
};

struct Event {
    enum EventFlags : uint16 { kIsLive = 1 << 0 };
    enum EventTypes : uint16 { kNoteOnEvent = 0, kNoteOffEvent = 1, kDataEvent = 2 };
    int32 busIndex;
    int32 sampleOffset;
    TQuarterNotes ppqPosition;
    uint16 flags;
    uint16 type;
    // Only the member matching type is meaningful. The pointer in DataEvent needs 8-byte alignment
    // on 64-bit targets, so the union starts at 24 although type ends at 20.
    union {
        NoteOnEvent noteOn;
        NoteOffEvent noteOff;
        DataEvent data;
        uint8 payload[24]; // the largest member of the full event set
    };
};
static_assert(sizeof(Event) == 48 && offsetof(Event, noteOn) == 24);

class IEventList : public FUnknown {
public:
    static constexpr TUID iid = QB_TUID(0x3A2C4214, 0x346349FE, 0xB2C4F397, 0xB9695A44);
    virtual int32 getEventCount() = 0;
    virtual tresult getEvent(int32 index, Event& e) = 0;
    virtual tresult addEvent(Event& e) = 0;
};

} // namespace Kolvarden::Vst
