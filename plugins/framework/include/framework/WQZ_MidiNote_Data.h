#pragma once
// Held-note state after one MIDI message.

#include <cstdint>

struct WQZ_MidiNote_Data {
    uint8_t velocity[128]; // per note number; 0 = not held
    uint8_t order[128]; // held notes in press order; free places hold 255
    int32_t count; // held notes, 0..127 (a 128th note sits uncounted in order[127])

    // No note held.
    static WQZ_MidiNote_Data empty();
    // velocity[note] = velocity; the note goes to the end of the order list. note 0..127.
    void addNote(int32_t note, uint8_t velocity);
    // velocity[note] = 0; the note leaves the order list, later notes move up.
    void removeNote(int32_t note);
    bool operator==(const WQZ_MidiNote_Data&) const = default;
};
static_assert(sizeof(WQZ_MidiNote_Data) == 260);

// Controller values after one MIDI message.
struct WQZ_MidiControlChange_Data {
    uint8_t value[128]; // per controller number, 0..127
    bool operator==(const WQZ_MidiControlChange_Data&) const = default;
};
static_assert(sizeof(WQZ_MidiControlChange_Data) == 128);
