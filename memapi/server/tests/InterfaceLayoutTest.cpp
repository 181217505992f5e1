// Clients in other modules call the server through vtable slots: freeze the slot of every
// operation (0 = QueryInterface) and the layout of the shared records.
#include <gtest/gtest.h>

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>

#include "memapi/IQBMemAPI.h"

namespace {

// Slot of a virtual member function (Itanium C++ ABI: the pointer holds 1 + the byte offset
// of its vtable entry).
template <class F> std::ptrdiff_t slotOf(F member)
{
    // A virtual member pointer is two words here: the encoded table offset and a this-adjustment.
    // Only the first word is copied below, so the assertion stops the build on an ABI with another
    // pointer size instead of decoding the wrong bytes.
    static_assert(sizeof(F) == 2 * sizeof(void*));
    std::uintptr_t raw = 0;
    std::memcpy(&raw, &member, sizeof raw);
    // With 8-byte pointers, the entry at byte offset 24 is held as 25, and (25 - 1) / 8 gives slot
    // 3. The result means something only for virtual functions, because a non-virtual one holds
    // its code address here.
    return std::ptrdiff_t((raw - 1) / sizeof(void*));
}

// One row per operation: the slot decoded from the header as compiled now, next to the number that
// callers already rely on.
struct Slot {
    const char* name;
    std::ptrdiff_t actual;
    std::ptrdiff_t expected;
};

class InterfaceSlots : public ::testing::TestWithParam<Slot> { };

TEST_P(InterfaceSlots, AreFrozen)
{
    EXPECT_EQ(GetParam().actual, GetParam().expected);
}

// The interface name goes into the label because openDevice and closeDevice exist in two
// interfaces and gtest needs unique test names. The underscore is used because those names may
// hold only letters, digits and underscores.
#define QB_SLOT(I, m, n)                                                                                     \
    Slot                                                                                                     \
    {                                                                                                        \
#I "_" #m, slotOf(&I::m), n                                                                          \
    }

// The numbers on the right are the contract, so a mismatch calls for restoring the header's order,
// not for editing the row. Inserting a virtual function in the middle of an interface shifts each
// later slot by one. Operations of the smaller interfaces start at 3, after the three IUnknown
// entries.
const Slot kSlots[] = {
    QB_SLOT(IQBMemAPI, QueryInterface, 0),
    QB_SLOT(IQBMemAPI, Release, 2),
    QB_SLOT(IQBMemAPI, initialize, 3),
    QB_SLOT(IQBMemAPI, getValue, 4),
    QB_SLOT(IQBMemAPI, setValue, 5),
    QB_SLOT(IQBMemAPI, getRange, 6),
    QB_SLOT(IQBMemAPI, getDefaultValue, 7),
    QB_SLOT(IQBMemAPI, getValueText, 8),
    QB_SLOT(IQBMemAPI, getValueFromText, 9),
    QB_SLOT(IQBMemAPI, getCurrentScene, 10),
    QB_SLOT(IQBMemAPI, setCurrentScene, 11),
    QB_SLOT(IQBMemAPI, getMorphingTable, 12),
    QB_SLOT(IQBMemAPI, setMorphingTable, 13),
    QB_SLOT(IQBMemAPI, reserved, 14),
    QB_SLOT(IQBMemAPI, addObserver, 15),
    QB_SLOT(IQBMemAPI, removeObserver, 16),
    QB_SLOT(IQBMemAPI, isModified, 17),
    QB_SLOT(IQBMemAPI, isMorphEdited, 18),
    QB_SLOT(IQBMemAPI, openDevice, 19),
    QB_SLOT(IQBMemAPI, closeDevice, 20),
    QB_SLOT(IQBMemAPI, isDeviceOpen, 21),
    QB_SLOT(IQBMemAPI, clearModified, 22),
    QB_SLOT(IQBMemAPI, setAllData, 23),
    QB_SLOT(IQBMemAPI, setValueAllChannels, 24),
    QB_SLOT(IQBMemAPI, setValueNoIndex, 25),
    QB_SLOT(IQBMemAPI, getPartialScene, 26),
    QB_SLOT(IQBMemAPI, getInitialValue, 27),
    QB_SLOT(IQBMemAPI, setValueList, 28),
    QB_SLOT(IQBMemAPI, setValueImmediate, 29),
    QB_SLOT(IQBMemAPI, insertEffect, 30),
    QB_SLOT(IQBMemAPI, removeEffect, 31),
    QB_SLOT(IQBMemAPI, checkEffectResource, 32),
    QB_SLOT(IModelService, addMeterObserver, 3),
    QB_SLOT(IModelService, removeMeterObserver, 4),
    QB_SLOT(IModelService, stopMeters, 5),
    QB_SLOT(IModelService, startMeters, 6),
    QB_SLOT(IModelService, sendCommand, 7),
    QB_SLOT(IModelService, addStatusObserver, 8),
    QB_SLOT(IModelService, removeStatusObserver, 9),
    QB_SLOT(IModelService, openDevice, 10),
    QB_SLOT(IModelService, closeDevice, 11),
    QB_SLOT(IModelService, getSampleRate, 12),
    QB_SLOT(IModelService, isDeviceConnected, 13),
    // 14 and 15: the destructor (two entries in this ABI).
    QB_SLOT(IModelService, queueCommand, 16),
    QB_SLOT(IMemObserver, onValueChanged, 3),
    QB_SLOT(IMeterObserver, onMeterValues, 3),
    QB_SLOT(IStatusObserver, onStatusChanged, 3),
};

INSTANTIATE_TEST_SUITE_P(Table, InterfaceSlots, ::testing::ValuesIn(kSlots),
    [](const auto& info) { return std::string(info.param.name); });

// Callers read these records by raw offset, so inserting, resizing or reordering a field breaks
// them even though both sides still compile.
TEST(SharedRecords, LayoutIsFrozen)
{
    EXPECT_EQ(offsetof(ParamValueEntry, value), 4u);
    // Index at 8 and flags at 10 leave exactly two bytes for the index; widening it to 32 bits
    // would move the flags.
    EXPECT_EQ(offsetof(ParamValueEntry, index), 8u);
    EXPECT_EQ(offsetof(ParamValueEntry, flags), 10u);
    EXPECT_EQ(offsetof(ParamCommandData, value), 4u);
    EXPECT_EQ(offsetof(ParamCommandData, flags), 8u);
    EXPECT_EQ(offsetof(MorphTableRecord, value), 4u);
    EXPECT_EQ(offsetof(MorphTableRecord, channel), 8u);
    LPOLESTR text = nullptr;
    // This is a fatal check because a failed call could leave text null, and the string built on
    // the next line would read through it. On success the caller owns the text and frees it with
    // the task allocator.
    ASSERT_EQ(StringFromCLSID(CLSID_MemAPI, &text), S_OK);
    EXPECT_EQ(std::u16string(text), u"{7EB39A47-B511-479A-8B0C-A92FD5FA2C23}");
    CoTaskMemFree(text);
}

} // namespace
