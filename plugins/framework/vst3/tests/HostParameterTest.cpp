// Host parameters over the framework's storage: the info table, texts both ways, meters and
// the placeholders.

#include <gtest/gtest.h>

#include <string>

#include "framework/OJ7QParameterStorage.h"
#include "framework/vst3/OVst3EffectWrapper.h"
#include "framework/vst3/WQZDQMeterParameter.h"
#include "framework/vst3/WQZMidiParameter.h"
#include "framework/vst3/WQZParameter.h"
#include "framework/vst3/WQZVuParameter.h"
#include "memapi/testsupport/FakeMemApi.h"
#include "sdk/base/String.h"

namespace {

using namespace Kolvarden;
using namespace Kolvarden::Vst;

// Converts the UTF-16 text of the host interface to a std::string, so it compares with plain
// literals. toMultiByte() changes s in place and must run before narrowText(), and the result is a
// std::string of its own because s ends with the call.
std::string narrow(const char16* text)
{
    String s(text);
    s.toMultiByte();
    return s.narrowText();
}

// The null entry ends each list, since a descriptor carries no count. Four texts before it give
// the three steps that the listOfFour row expects.
const char* const kFour[] = { "A", "B", "C", "D", nullptr };
const char* const kOnOff[] = { "Off", "On", nullptr };

// The descriptor is the input, stepCount and flags are the expected answers. The name becomes the
// test's suffix, so it has to be unique and made of characters googletest accepts in a test name.
struct InfoRow {
    const char* name;
    ParameterDescriptor descriptor;
    int32 stepCount;
    int32 flags;
};

class HostParameterInfo : public testing::TestWithParam<InfoRow> { };

TEST_P(HostParameterInfo, ComesFromTheStorage)
{
    const InfoRow& r = GetParam();
    OParameterStorageBase storage;
    // The same descriptor sits at both indices and the test looks at index 1, so an id of 1 cannot
    // be a zero left over from initialisation. The program values differ too, which tells the two
    // defaults apart.
    const ParameterDescriptor descriptors[] = { r.descriptor, r.descriptor };
    const float init[] = { 0, 1 };
    const ProgramDescriptor programs[] = { { "Init", init } };
    storage.setup(descriptors, programs, 1, 2);
    WQZParameter p(1, &storage);
    const ParameterInfo& info = p.getInfo();
    EXPECT_EQ(info.id, 1u);
    EXPECT_EQ(narrow(info.title), r.descriptor.name);
    EXPECT_EQ(narrow(info.units), r.descriptor.units);
    EXPECT_EQ(info.stepCount, r.stepCount);
    EXPECT_EQ(info.flags, r.flags);
    EXPECT_EQ(info.unitId, r.descriptor.unitId);
    EXPECT_DOUBLE_EQ(info.defaultNormalizedValue, storage.getDefaultNormalized(1));
    // Nothing has edited the storage yet, so the parameter's current value has to start at the
    // default.
    EXPECT_DOUBLE_EQ(p.getNormalized(), info.defaultNormalizedValue);
}

// Two descriptor bits decide the flags: 0x08 takes away the automation flag (1) and 0x10 adds the
// bypass flag (0x10000). Hence 0 gives 1, 0x08 gives 0, 0x10 gives 0x10001 and 0x18 gives 0x10000.
// A continuous parameter has a step count of 0, an on/off one 1.
const InfoRow kInfoRows[] = {
    { "listOfFour", { kParameterList, 0, 0, 0, "Mode", "", standardFormatterSet(7), kFour, 0, 0 }, 3, 1 },
    { "onOff", { kParameterOnOff, 0, 0, 0, "Power", "", standardFormatterSet(7), kOnOff, 0, 2 }, 1, 1 },
    { "continuous",
        { kParameterContinuous, 0, 10, 0.1f, "Gain", "dB", standardFormatterSet(1), nullptr, 0, 0 }, 0, 1 },
    { "bypassNotAutomatable",
        { kParameterOnOff, 0, 0, 0, "Bypass", "", standardFormatterSet(7), kOnOff, 0x18, 0 }, 1, 0x10000 },
    { "notAutomatable",
        { kParameterContinuous, 0, 1, 0, "Trim", "", standardFormatterSet(1), nullptr, 0x08, 0 }, 0, 0 },
    { "bypassAutomatable", { kParameterOnOff, 0, 0, 0, "Off", "", standardFormatterSet(7), kOnOff, 0x10, 0 },
        1, 0x10001 },
};
INSTANTIATE_TEST_SUITE_P(Rows, HostParameterInfo, testing::ValuesIn(kInfoRows),
    [](const testing::TestParamInfo<InfoRow>& info) { return std::string(info.param.name); });

TEST(HostParameterTest, TextsAndConversionsGoThroughTheStorage)
{
    OParameterStorageBase storage;
    const ParameterDescriptor descriptors[] = {
        { kParameterList, 0, 0, 0, "Mode", "", standardFormatterSet(7), kFour, 0, 0 },
        { kParameterContinuous, 0, 1, 0, "Raw", "", standardFormatterSet(7), nullptr, 0, 0 },
    };
    const float init[] = { 0, 0 };
    const ProgramDescriptor programs[] = { { "Init", init } };
    storage.setup(descriptors, programs, 1, 2);
    // Without a text formatter the second parameter has no way to write or parse text, which the
    // checks on raw below rely on.
    storage.setTextFormatter(1, nullptr);
    WQZParameter mode(0, &storage);
    String128 text;
    // Four entries span three steps, so 2/3 is entry 2, "C".
    mode.toString(2.0 / 3.0, text);
    EXPECT_EQ(narrow(text), "C");
    ParamValue v = -1;
    // The typed text is taken as an entry number here, not as a label: "1" is the second of four
    // entries, or 1/3.
    EXPECT_TRUE(mode.fromString(u"1", v));
    EXPECT_FLOAT_EQ(float(v), 1.0f / 3.0f);
    EXPECT_DOUBLE_EQ(mode.toPlain(1.0), 3.0);
    EXPECT_FLOAT_EQ(float(mode.toNormalized(2.0)), 2.0f / 3.0f);
    WQZParameter raw(1, &storage);
    // The buffer still holds "C" from the call above, so an empty result means that toString wrote
    // it.
    raw.toString(0.5, text);
    EXPECT_EQ(narrow(text), "") << "a storage that writes no text";
    EXPECT_FALSE(raw.fromString(u"12.5 dB", v));

    // Rebinding takes the new storage's info and current value.
    OParameterStorageBase other;
    other.setup(descriptors, programs, 1, 2);
    // Set before the rebind, so that the 1.0 read from mode afterwards can only come from the new
    // storage; the old one still has 0.
    other.setNormalized(0, 1.0f);
    mode.rebind(&other, 0);
    EXPECT_EQ(mode.getStorage(), &other);
    EXPECT_DOUBLE_EQ(mode.getNormalized(), 1.0);
    // A null storage is ignored and the parameter stays bound to the last one.
    mode.rebind(nullptr, 0);
    EXPECT_EQ(mode.getStorage(), &other);
}

// The smallest storage with a device side: one parameter with plain values from 60 to 124, mapped
// to address 41, and one meter. The address map has no count and ends at the kAddressMapEnd entry.
class DeviceParameterStorage : public OJ7QParameterStorage {
public:
    DeviceParameterStorage()
    {
        const ParameterDescriptor descriptors[] = {
            { kParameterContinuous, 60, 124, 0, "Freq", "Hz", standardFormatterSet(1), nullptr, 0, 0 },
        };
        const float init[] = { 60 };
        const ProgramDescriptor programs[] = { { "Init", init } };
        setup(descriptors, programs, 1, 1);
        const AddressMapEntry map[] = { { 0, 41 }, { kAddressMapEnd, 0 } };
        setAddressMap(map);
        const ParameterDescriptor meters[] = {
            { kParameterContinuous, 0, 1, 0, "Level", "dB", standardFormatterSet(1), nullptr, 0, 0 },
        };
        setMeterParameters(meters, 1);
    }
    int32_t getEffectTypeId() override { return 1; }
};

TEST(HostParameterTest, DeviceTextsReachTheHostBothWays)
{
    // The inner block ends the storage and its parameters before the test gives up its own
    // reference to the device.
    auto* device = qb::test::FakeMemApi::create();
    {
        DeviceParameterStorage storage;
        storage.attachHostDevice(device);
        // The text is scripted for the plain value 100 at address 41, so the host text matches
        // only if the normalized value is turned back into exactly that plain value and address.
        device->scriptText(41, 100, u"2.5k");
        WQZDQParameter freq(0, &storage);
        const float normalized = storage.toNormalized(0, 100.0f);
        String128 text;
        freq.toString(normalized, text);
        EXPECT_EQ(narrow(text), "2.5k");
        ParamValue v = 0;
        EXPECT_TRUE(freq.fromString(u"2.5k", v));
        EXPECT_FLOAT_EQ(float(v), normalized);

        WQZDQMeterParameter meter(0, &storage);
        EXPECT_EQ(meter.getInfo().id, 0x10000000u);
        EXPECT_EQ(meter.getInfo().flags, ParameterInfo::kIsReadOnly);
        EXPECT_EQ(meter.getInfo().unitId, -1);
        EXPECT_EQ(narrow(meter.getInfo().title), "Level");
        EXPECT_EQ(narrow(meter.getInfo().units), "dB");
        // Starts at 1 to show that the refused conversion still writes 0 to its output.
        v = 1;
        EXPECT_FALSE(meter.fromString(u"5", v));
        EXPECT_DOUBLE_EQ(v, 0.0);
        EXPECT_DOUBLE_EQ(meter.toPlain(0.3), 0.3);
    }
    device->Release();
}

TEST(HostParameterTest, PlaceholdersAreReadOnlyWithTheirIds)
{
    // VU placeholders count up from the same id base as the meters: 0x10000000 + 3.
    WQZVuParameter vu(3);
    EXPECT_EQ(narrow(vu.getInfo().title), "VU");
    EXPECT_EQ(vu.getInfo().id, 0x10000003u);
    EXPECT_EQ(vu.getInfo().flags, ParameterInfo::kIsReadOnly);
    // 129 is 0x81, added to the base 0x20000000.
    WQZMidiParameter bend(129);
    EXPECT_EQ(narrow(bend.getInfo().title), "MIDI");
    EXPECT_EQ(bend.getInfo().id, 0x20000081u);
    EXPECT_EQ(bend.getInfo().flags, ParameterInfo::kIsReadOnly);
}

} // namespace
