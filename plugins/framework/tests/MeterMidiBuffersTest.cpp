/*
 * Checks two kinds of buffer that hold timed entries across audio blocks: meter values and MIDI
 * state. Meter values are pushed with a sample offset and become current once the blocks that end
 * have covered it. MIDI messages are added first, become visible to queries when beginBlock is
 * called, and are retired by endBlock, whose final state is where the next block starts. Table
 * rows drive most checks, and single tests cover full rings, bad indices and the older MIDI
 * interface.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "framework/OOldMidiEvent.h"
#include "framework/OVuBuffer.h"

namespace {

// ---- meter buffer ---------------------------------------------------------------------

enum class VuOp { Push, SetBase, EndBlock, ExpectCurrent, ExpectAt };

struct VuStep {
    VuOp op;
    // Which meaning applies depends on op; ExpectCurrent ignores it.
    int32_t offset; // sample offset, base or frames
    float value; // pushed or expected value
};

struct VuCase {
    const char* name;
    std::vector<VuStep> steps;
};

// Offsets count from the start of the coming block and drop by the frames of each block that ends.
// In the first row 100 - 64 leaves 36, so position 35 still shows 0 and 36 shows 0.7; a second
// block of 64 makes the value current. In GetAtConsumesNothing a block of 16 makes the value at 10
// current and moves the one at 20 to 4. An offset base of 100 is added to the pushed offset, so a
// push at 0 behaves like one at 100.
const VuCase kVuCases[] = {
    { "PushBeyondTheBlockWaitsForTheNext",
        { { VuOp::Push, 100, 0.7f }, { VuOp::EndBlock, 64, 0 }, { VuOp::ExpectCurrent, 0, 0.0f },
            { VuOp::ExpectAt, 35, 0.0f }, { VuOp::ExpectAt, 36, 0.7f }, { VuOp::EndBlock, 64, 0 },
            { VuOp::ExpectCurrent, 0, 0.7f } } },
    { "LastDueValueWins",
        { { VuOp::Push, 0, 0.2f }, { VuOp::Push, 10, 0.4f }, { VuOp::Push, 63, 0.9f },
            { VuOp::EndBlock, 64, 0 }, { VuOp::ExpectCurrent, 0, 0.9f } } },
    { "GetAtConsumesNothing",
        { { VuOp::Push, 10, 0.3f }, { VuOp::Push, 20, 0.6f }, { VuOp::ExpectAt, 5, 0.0f },
            { VuOp::ExpectAt, 10, 0.3f }, { VuOp::ExpectAt, 25, 0.6f }, { VuOp::ExpectCurrent, 0, 0.0f },
            { VuOp::EndBlock, 16, 0 }, { VuOp::ExpectCurrent, 0, 0.3f }, { VuOp::ExpectAt, 3, 0.3f },
            { VuOp::ExpectAt, 4, 0.6f } } },
    { "OffsetBaseDelaysByThatManySamples",
        { { VuOp::SetBase, 100, 0 }, { VuOp::Push, 0, 0.5f }, { VuOp::EndBlock, 64, 0 },
            { VuOp::ExpectCurrent, 0, 0.0f }, { VuOp::EndBlock, 64, 0 }, { VuOp::ExpectCurrent, 0, 0.5f } } },
};

class MeterBufferRows : public testing::TestWithParam<VuCase> { };

TEST_P(MeterBufferRows, ValuesBecomeCurrentWhenDue)
{
    OVuBuffer::Queue q;
    const float zero = 0.0f;
    q.reset(&zero);
    for (size_t i = 0; i < GetParam().steps.size(); ++i) {
        const VuStep& s = GetParam().steps[i];
        SCOPED_TRACE("step " + std::to_string(i));
        // No row expects -1, so a getter that leaves out untouched fails the comparison.
        float out = -1.0f;
        switch (s.op) {
        case VuOp::Push:
            // A negative answer would mean that the ring refused the value.
            EXPECT_GE(q.push(&s.value, s.offset), 0);
            break;
        case VuOp::SetBase:
            q.setOffsetBase(s.offset);
            break;
        case VuOp::EndBlock:
            // The shift has to come first: it brings the pending offsets down by the block's
            // length, and consumeDue then judges them against the new block start.
            q.shift(s.offset);
            q.consumeDue();
            break;
        case VuOp::ExpectCurrent:
            q.getCurrent(&out);
            EXPECT_EQ(out, s.value);
            break;
        case VuOp::ExpectAt:
            q.getAt(&out, s.offset);
            EXPECT_EQ(out, s.value);
            break;
        }
    }
}

INSTANTIATE_TEST_SUITE_P(Rows, MeterBufferRows, testing::ValuesIn(kVuCases),
    [](const auto& info) { return std::string(info.param.name); });

// Only indices 0 and 1 exist in the buffer of two. Pushes and resets outside them change nothing,
// and reads outside them answer 0 rather than the initial 0.25.
TEST(MeterBuffer, BadIndicesAreIgnoredOrAnswerZero)
{
    OVuBuffer vu(2, 0.25f);
    EXPECT_EQ(vu.getCount(), 2);
    vu.pushValue(-1, 0.9f, 0);
    vu.pushValue(2, 0.9f, 0);
    vu.resetValue(2, 0.9f);
    // The answer is the number of meters, not of values that changed: nothing valid was pushed
    // yet.
    EXPECT_EQ(vu.endBlock(64), 2);
    EXPECT_EQ(vu.getValue(0), 0.25f);
    EXPECT_EQ(vu.getValue(1), 0.25f);
    EXPECT_EQ(vu.getValue(2), 0.0f);
    EXPECT_EQ(vu.getValue(-1), 0.0f);
    vu.pushValue(1, 0.5f, 3);
    vu.resetValue(0, 0.75f);
    EXPECT_EQ(vu.endBlock(8), 2);
    EXPECT_EQ(vu.getValue(0), 0.75f);
    EXPECT_EQ(vu.getValue(1), 0.5f);
    EXPECT_EQ(vu.resetAll(0.0f), 2);
    EXPECT_EQ(vu.getValue(1), 0.0f);
    // A negative count is treated as no meters at all.
    EXPECT_EQ(OVuBuffer(-3, 0.0f).getCount(), 0);
}

TEST(MeterBuffer, FullRingRefusesThePushAndKeepsWhatIsPending)
{
    OVuBuffer::Queue q;
    const float zero = 0.0f;
    q.reset(&zero);
    // Value and offset are equal, so each later read shows which entry answered. The ring takes
    // 255 entries before it refuses one.
    for (int i = 1; i <= 255; ++i) {
        const float v = float(i);
        ASSERT_GE(q.push(&v, i), 0) << i;
    }
    const float extra = 1000.0f;
    // The refused value has offset 0, so it would have shown up in the reads below had it
    // displaced a pending entry.
    EXPECT_EQ(q.push(&extra, 0), -1);
    EXPECT_EQ(q.pendingCount(), 255);
    float out = 0.0f;
    q.getAt(&out, 255);
    EXPECT_EQ(out, 255.0f);
    // 300 lies beyond the last offset of 255, so one consumeDue drains the whole ring and the last
    // entry stays as the current value.
    q.shift(300);
    q.consumeDue();
    q.getCurrent(&out);
    EXPECT_EQ(out, 255.0f);
    EXPECT_EQ(q.pendingCount(), 0);
}

// ---- MIDI buffer ----------------------------------------------------------------------

struct Msg {
    int32_t status, data1, data2, offset;
};

struct NoteCase {
    const char* name;
    std::vector<Msg> messages;
    int32_t heldCount;
    // Held notes in the order they were pressed, oldest first.
    std::vector<int32_t> order;
    // 255 stands for no note held.
    int32_t lastNote;
    std::vector<std::pair<int32_t, int32_t>> velocities; // note, velocity at the block end
};

// The upper four bits of the status select the action, so 0x9F and 0x93 are both note-ons.
// Pressing 60, 64 and 60 again leaves the order 64, 60 with a count of 2, because a repeated press
// moves the note instead of adding it twice. Controller 123 clears the notes even with a data
// value of 5.
const NoteCase kNoteCases[] = {
    { "OnOnOff", { { 0x90, 60, 100, 0 }, { 0x90, 64, 90, 1 }, { 0x80, 60, 0, 2 } }, 1, { 64 }, 64,
        { { 60, 0 }, { 64, 90 } } },
    { "VelocityZeroActsAsOff", { { 0x90, 60, 100, 0 }, { 0x90, 60, 0, 5 } }, 0, {}, 255, { { 60, 0 } } },
    { "RepressedNoteMovesToTheEnd", { { 0x90, 60, 100, 0 }, { 0x90, 64, 100, 1 }, { 0x90, 60, 80, 2 } }, 2,
        { 64, 60 }, 60, { { 60, 80 } } },
    { "ControllerAllNotesOffClearsNotes", { { 0x90, 60, 100, 0 }, { 0x90, 62, 100, 0 }, { 0xB0, 123, 5, 3 } },
        0, {}, 255, { { 60, 0 }, { 62, 0 } } },
    { "OffOfAnUnheldNoteKeepsTheList", { { 0x90, 60, 100, 0 }, { 0x80, 61, 0, 1 } }, 1, { 60 }, 60,
        { { 60, 100 } } },
    { "ChannelIsNotLookedAt", { { 0x9F, 60, 100, 0 }, { 0x93, 48, 20, 0 } }, 2, { 60, 48 }, 48,
        { { 48, 20 } } },
    { "OtherStatusesAreIgnored", { { 0xA0, 60, 100, 0 }, { 0xC0, 5, 0, 0 }, { 0xF0, 1, 2, 0 } }, 0, {}, 255,
        { { 60, 0 } } },
    { "NoteNumbersBeyondSevenBitsAreIgnored", { { 0x90, 200, 100, 0 }, { 0x90, -1, 100, 0 } }, 0, {}, 255,
        {} },
};

class MidiNoteRows : public testing::TestWithParam<NoteCase> { };

TEST_P(MidiNoteRows, HeldNotesFollowTheMessages)
{
    const NoteCase& c = GetParam();
    OMidiEvent midi;
    for (const Msg& m : c.messages)
        midi.addMessage(m.status, m.data1, m.data2, m.offset);
    // The messages belong to the block only once it begins; the AtEnd queries read the state after
    // the last of them.
    midi.beginBlock();
    EXPECT_EQ(midi.getHeldCountAtEnd(), c.heldCount);
    for (size_t p = 0; p < c.order.size(); ++p)
        EXPECT_EQ(midi.getHeldNoteAtEnd(int32_t(p)), c.order[p]) << p;
    // The position just past the last held note answers 255, which also covers rows with nothing
    // held.
    EXPECT_EQ(midi.getHeldNoteAtEnd(int32_t(c.order.size())), 255);
    EXPECT_EQ(midi.getLastNoteAtEnd(), c.lastNote);
    for (const auto& [note, velocity] : c.velocities) {
        EXPECT_EQ(midi.getVelocityAtEnd(note), velocity) << note;
        EXPECT_EQ(midi.isNoteOnAtEnd(note), velocity != 0) << note;
    }
}

INSTANTIATE_TEST_SUITE_P(Rows, MidiNoteRows, testing::ValuesIn(kNoteCases),
    [](const auto& info) { return std::string(info.param.name); });

struct BendCase {
    const char* name;
    int32_t data1, data2, value;
};

// The value is data2 * 128 + data1, with seven bits taken from each. Centre gives 64 * 128 = 8192.
// In the last row 0xFF is masked to 127 and 0xC0 to 64, giving 8192 + 127 = 8319.
const BendCase kBendCases[] = {
    { "Top", 0x7F, 0x7F, 16383 },
    { "Centre", 0x00, 0x40, 8192 },
    { "Bottom", 0x00, 0x00, 0 },
    { "HighBitsMasked", 0xFF, 0xC0, 8192 + 127 },
};

class PitchBendRows : public testing::TestWithParam<BendCase> { };

TEST_P(PitchBendRows, FourteenBitValue)
{
    OMidiEvent midi;
    // Before any message the bend rests at the centre, not at 0.
    EXPECT_EQ(midi.getPitchBendAtEnd(), 8192);
    midi.addMessage(0xE0, GetParam().data1, GetParam().data2, 0);
    midi.beginBlock();
    EXPECT_EQ(midi.getPitchBendAtEnd(), GetParam().value);
}

INSTANTIATE_TEST_SUITE_P(Rows, PitchBendRows, testing::ValuesIn(kBendCases),
    [](const auto& info) { return std::string(info.param.name); });

struct SearchCase {
    const char* name;
    int32_t offset;
    int32_t heldCount;
};

// Block with note-ons at offsets 10 and 20 after one held note from the block before.
const SearchCase kSearchCases[] = {
    { "BeforeTheFirstEntryIsTheBlockStart", 5, 1 },
    { "AtTheFirstEntry", 10, 2 },
    { "BetweenEntries", 15, 2 },
    { "AtTheLastEntryIsTheBlockEnd", 20, 3 },
    { "AfterTheLastEntry", 1000, 3 },
};

class MidiStateSearch : public testing::TestWithParam<SearchCase> { };

TEST_P(MidiStateSearch, StateInForceAtTheOffset)
{
    OMidiEvent midi;
    midi.addMessage(0x90, 40, 1, 0);
    midi.beginBlock();
    // Ending the block carries note 40 over as the state at the start of the next one, hence a
    // count of 1 before offset 10.
    midi.endBlock();
    midi.addMessage(0x90, 50, 1, 10);
    midi.addMessage(0x90, 51, 1, 20);
    midi.beginBlock();
    EXPECT_EQ(midi.getHeldCountAt(GetParam().offset), GetParam().heldCount);
}

INSTANTIATE_TEST_SUITE_P(Rows, MidiStateSearch, testing::ValuesIn(kSearchCases),
    [](const auto& info) { return std::string(info.param.name); });

TEST(MidiBuffer, BlockFramingAndNextOffsets)
{
    OTemplateMidiBufferInfo<int16_t, 256> h(int16_t(0));
    const int16_t a = 1, b = 2, c = 3;
    h.push(&a, 10);
    h.push(&b, 20);
    h.beginBlock();
    h.push(&c, 5); // after beginBlock: belongs to the next block
    EXPECT_EQ(h.getCount(), 2);
    // The search is strictly after the given offset: 0 finds 10, 10 finds 20, and -1 means that no
    // later entry is in the block.
    EXPECT_EQ(h.getNextOffset(0), 10);
    EXPECT_EQ(h.getNextOffset(10), 20);
    EXPECT_EQ(h.getNextOffset(20), -1);
    // Queries by offset stay within the current block, while latestPtr also sees the entry waiting
    // for the next one.
    EXPECT_EQ(*h.getAtPtr(100), 2);
    EXPECT_EQ(*h.latestPtr(), 3);
    h.endBlock();
    h.beginBlock();
    EXPECT_EQ(h.getCount(), 1);
    // The last value of the ended block, 2, holds until the waiting entry takes over at offset 5.
    EXPECT_EQ(*h.blockStartPtr(), 2);
    EXPECT_EQ(*h.getAtPtr(4), 2);
    EXPECT_EQ(*h.getAtPtr(5), 3);
    h.endBlock();
    h.beginBlock();
    EXPECT_EQ(h.getCount(), 0);
    // A block without entries has the same state at its start and end: the last value of the block
    // before.
    EXPECT_EQ(*h.blockStartPtr(), 3);
    EXPECT_EQ(*h.blockEndPtr(), 3);
}

TEST(MidiBuffer, FullRingRefusesThePushAndKeepsWhatIsPending)
{
    OTemplateMidiBufferInfo<int16_t, 256> h(int16_t(0));
    for (int16_t i = 1; i <= 255; ++i)
        ASSERT_TRUE(h.push(&i, i));
    const int16_t extra = 999;
    // A size of 256 leaves room for 255 pending entries. The refused push must also leave
    // latestPtr on the last accepted value.
    EXPECT_FALSE(h.push(&extra, 0));
    EXPECT_EQ(*h.latestPtr(), 255);
    h.beginBlock();
    EXPECT_EQ(h.getCount(), 255);
    EXPECT_EQ(*h.blockEndPtr(), 255);
    EXPECT_EQ(*h.getAtPtr(100), 100);
}

TEST(MidiBuffer, ControllersAndNotesChangedOnce)
{
    OMidiEvent midi;
    midi.addMessage(0xB0, 7, 100, 4);
    midi.addMessage(0xB0, 300, 1, 4); // not a controller number
    midi.addMessage(0x90, 60, 100, 8);
    midi.beginBlock();
    EXPECT_EQ(midi.getControllerAt(7, 3), 0);
    EXPECT_EQ(midi.getControllerAt(7, 4), 100);
    EXPECT_EQ(midi.getControllerAtEnd(7), 100);
    EXPECT_EQ(midi.getControllerAtEnd(128), 0);
    EXPECT_TRUE(midi.notesChanged(8));
    // The first query at 8 reported the change, so asking again answers false; 100 does too, since
    // no note message follows the one at 8.
    EXPECT_FALSE(midi.notesChanged(8));
    EXPECT_FALSE(midi.notesChanged(100));
}

TEST(MidiBuffer, CountStopsAt127AndTheLastPlaceIsShared)
{
    OMidiEvent midi;
    for (int32_t note = 0; note < 128; ++note)
        midi.addMessage(0x90, note, 1, 0);
    midi.beginBlock();
    // All 128 notes are on, but the count stops at 127. Note 127 sits at position 127, outside the
    // count, so the last note answered is 126, the one at position count - 1.
    EXPECT_EQ(midi.getHeldCountAtEnd(), 127);
    EXPECT_EQ(midi.getHeldNoteAtEnd(126), 126);
    EXPECT_EQ(midi.getHeldNoteAtEnd(127), 127);
    EXPECT_EQ(midi.getLastNoteAtEnd(), 126);
}

TEST(OldMidiEvent, HeldNotesAscendingAndRememberedOffset)
{
    OOldMidiEvent midi;
    midi.addMessage(0x90, 64, 100, 0);
    midi.addMessage(0x90, 60, 100, 0);
    midi.addMessage(0x90, 72, 100, 30);
    midi.addMessage(0xB0, 1, 42, 0);
    midi.beginBlock();
    uint8_t notes[128] = {};
    // The array comes back sorted by note number, although 64 was pressed before 60. The call also
    // sets the offset that getNote uses afterwards.
    EXPECT_EQ(midi.getHeldNotes(10, notes), 2);
    EXPECT_EQ(notes[0], 60);
    EXPECT_EQ(notes[1], 64);
    EXPECT_EQ(midi.getNote(1), 60); // press order at the remembered offset 10
    // Moves the remembered offset from 10 to 40, past the press at 30; getNote(2) depends on this
    // to find 72.
    EXPECT_EQ(midi.getNoteCount(40), 3);
    EXPECT_EQ(midi.getNote(2), 72);
    EXPECT_EQ(midi.getHeldNotesAtEnd(notes), 3);
    EXPECT_EQ(notes[2], 72);
    EXPECT_EQ(midi.getLastNote(10), 60);
    // The controller has to be selected before its value is asked for, as the query takes only an
    // offset.
    midi.selectController(1);
    EXPECT_EQ(midi.getSelectedControllerValue(0), 42);
}

} // namespace
