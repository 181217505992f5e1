// Feeds host MIDI messages and meter pushes from the input through the timed buffers,
// with block framing and state queries at input-chosen offsets.
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <memory>

#include "framework/OOldMidiEvent.h"
#include "framework/OVuBuffer.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    auto midi = std::make_unique<OOldMidiEvent>();
    auto vu = std::make_unique<OVuBuffer>(3, 0.0f);
    uint8_t notes[128];
    // Records of 8 bytes: op, status, data1, data2, int32 offset.
    for (size_t i = 0; i + 8 <= size; i += 8) {
        int32_t offset;
        std::memcpy(&offset, data + i + 4, 4);
        const int32_t d1 = int8_t(data[i + 2]); // negative and >127 values reach the buffers
        const int32_t d2 = data[i + 3];
        switch (data[i] % 6) {
        case 0:
            midi->addMessage(data[i + 1], d1, d2, offset);
            break;
        case 1:
            midi->beginBlock();
            break;
        case 2:
            midi->endBlock();
            break;
        case 3:
            (void)midi->getHeldNotes(offset, notes);
            (void)midi->getNote(d1);
            (void)midi->getHeldNoteAt(d1, offset);
            (void)midi->getControllerAt(d1, offset);
            (void)midi->notesChanged(offset);
            break;
        case 4:
            vu->pushValue(data[i + 1] % 4, float(d2), offset);
            break;
        case 5:
            vu->setOffsetBase(d1 * 1000);
            vu->endBlock(offset);
            break;
        }
    }
    return 0;
}
