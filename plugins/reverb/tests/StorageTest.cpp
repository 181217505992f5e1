// The reverb storage's device side, expressed on the memory server's interface: the type
// written on attach, the device's texts with their units, and the copy of the device block
// when the effect moves.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "memapi/testsupport/FakeMemApi.h"
#include "reverb/OSReverbStorage.h"
#include "reverb/ReverbParameters.h"
#include "support/ReverbFixtures.h"

namespace qb::test {
namespace {

using namespace qb::reverb;

// A read or write of the storage's device calls; a write that is not plain (an element
// index, flags, or not sent) shows as "setValue?".
struct Call {
    std::string op;
    uint16_t address;
    uint16_t channel;
    int32_t value;
    bool operator==(const Call&) const = default;
};

std::vector<Call> deviceCalls(const FakeMemApi& device)
{
    std::vector<Call> out;
    for (const FakeMemCall& c : device.calls()) {
        if (c.op == "getValue" || c.op == "getInitialValue")
            out.push_back({ c.op, uint16_t(c.args[0]), uint16_t(c.args[1]), 0 });
        else if (c.op == "setValue")
            out.push_back({ c.args[3] == 0 && c.args[4] == 0 && c.args[5] ? "setValue" : "setValue?",
                uint16_t(c.args[0]), uint16_t(c.args[1]), int32_t(c.args[2]) });
    }
    return out;
}

std::vector<Call> writes(const FakeMemApi& device)
{
    std::vector<Call> out;
    for (const Call& c : deviceCalls(device))
        if (c.op != "getValue" && c.op != "getInitialValue")
            out.push_back(c);
    return out;
}

class AttachPerBuild : public testing::TestWithParam<ReverbType> { };

// The device must run the build's program before any of its parameters arrive: the type is
// the first thing the storage sends.
TEST_P(AttachPerBuild, WritesTheTypeBeforeAnythingElse)
{
    FakeMemApi device;
    {
        ReverbInstance instance(GetParam());
        instance.storage().attachHostDevice(&device);
        const std::vector<Call> calls = deviceCalls(device);
        ASSERT_FALSE(calls.empty());
        EXPECT_EQ(calls.front(), (Call { "setValue", kReverbTypeAddress, 0, int32_t(GetParam()) }));
        // Afterwards the storage only reads its mapped values back.
        EXPECT_EQ(writes(device).size(), 1u);
        EXPECT_EQ(calls.size(), 1u + kReverbParameterCount);
        EXPECT_EQ(instance.storage().getDevice(), &device);
        EXPECT_EQ(instance.storage().getHostDevice(), &device);
        EXPECT_EQ(instance.storage().getUnit(), 0);
        EXPECT_EQ(device.references(), 2u); // as the host device and as the device in use
        EXPECT_EQ(instance.storage().getEffectTypeId(), 2);
    }
    EXPECT_EQ(device.references(), 0u); // released with the storage
}

INSTANTIATE_TEST_SUITE_P(StorageTest, AttachPerBuild,
    testing::Values(ReverbType::kHall, ReverbType::kRoom, ReverbType::kPlate),
    [](const auto& info) { return std::string(typeName(info.param)); });

TEST(StorageTest, DetachingWritesNothingAndReleasesTheDevice)
{
    FakeMemApi first, second;
    ReverbInstance instance(ReverbType::kPlate);
    instance.storage().attachDevice(&first, 3);
    EXPECT_EQ(instance.storage().getUnit(), 3);
    instance.storage().attachHostDevice(&second);
    // An effect moved to another device stays there; the host device waits until it returns.
    EXPECT_EQ(instance.storage().getDevice(), &first);
    EXPECT_EQ(instance.storage().getUnit(), 3);
    instance.storage().attachDevice(nullptr, 0);
    EXPECT_EQ(first.references(), 0u);
    EXPECT_EQ(instance.storage().getDevice(), &second);
    EXPECT_EQ(instance.storage().getUnit(), 0);
    instance.storage().attachHostDevice(nullptr);
    EXPECT_EQ(second.references(), 0u);
    EXPECT_EQ(instance.storage().getDevice(), nullptr);
    EXPECT_TRUE(writes(first).empty());
    EXPECT_EQ(writes(second).size(), 1u);
}

struct UnitTextRow {
    const char* name;
    int32_t index;
    float plain;
    std::u16string device; // empty: the device has no text for it
    int32_t length;
    const char* expected;
};

class UnitTexts : public testing::TestWithParam<UnitTextRow> { };

TEST_P(UnitTexts, AddTheUnitToTheDevicesText)
{
    const UnitTextRow& row = GetParam();
    FakeMemApi device;
    ReverbInstance instance(ReverbType::kHall);
    instance.storage().attachDevice(&device, 2);
    if (!row.device.empty())
        device.scriptText(reverbParameterAddress(row.index), int32_t(row.plain), row.device);
    else // the device has no text for it
        device.fail("getValueText");
    char buffer[512];
    std::memset(buffer, 'z', sizeof buffer);
    instance.storage().getUnitText(row.index, row.plain, buffer, row.length);
    EXPECT_STREQ(buffer, row.expected);
    EXPECT_EQ(buffer[row.length + 1], 'z'); // nothing beyond length + terminator
}

const UnitTextRow kUnitTextRows[] = {
    { "ReverbTimeSeconds", kParamReverbTime, 23, u"2.51", 255, "2.51s" },
    { "InfinitySign", kParamReverbTime, 69, u"\u221E", 255, "INFs" },
    { "InitialDelay", kParamInitialDelay, 127, u"200.0", 255, "200.0ms" },
    { "Hpf", kParamHpf, 4, u"32", 255, "32Hz" },
    { "Lpf", kParamLpf, 50, u"6.30k", 255, "6.30kHz" },
    { "LowFreq", kParamLowFreq, 32, u"800", 255, "800Hz" },
    { "Mix", kParamMix, 64, u"50", 255, "50%" },
    { "RoomSizeHasNoUnit", kParamRoomSize, 29, u"29", 255, "29" },
    { "NoDeviceTextIsTheNumber", kParamReverbTime, 17, u"", 255, "17s" },
    // The device's text may be of any length: the suffix gets only the room that is left.
    { "SuffixCutAtTheEnd", kParamInitialDelay, 5, u"12345678", 9, "12345678m" },
    { "NoRoomForTheSuffix", kParamMix, 5, u"1234567890", 10, "1234567890" },
    { "InfinityCut", kParamReverbTime, 7, u"12\u221E", 4, "12IN" },
};

INSTANTIATE_TEST_SUITE_P(StorageTest, UnitTexts, testing::ValuesIn(kUnitTextRows),
    [](const auto& info) { return std::string(info.param.name); });

TEST(StorageTest, LongDeviceTextsAreCutToTheBuffer)
{
    FakeMemApi device;
    ReverbInstance instance(ReverbType::kHall);
    instance.storage().attachDevice(&device, 0);
    device.scriptText(60, 6, std::u16string(300, u'7'));
    char buffer[256];
    instance.storage().getUnitText(kParamMix, 6, buffer, 255);
    EXPECT_EQ(std::string(buffer), std::string(255, '7'));
}

TEST(StorageTest, LocalTextsAlreadyCarryTheirUnit)
{
    ReverbInstance instance(ReverbType::kRoom); // Warm Room
    char value[256], unit[256];
    for (int32_t i = 0; i < kReverbParameterCount; ++i) {
        instance.storage().getValueText(i, value, 255);
        instance.storage().getUnitText(i, instance.storage().getPlain(i), unit, 255);
        EXPECT_STREQ(unit, value) << "parameter " << i;
    }
    // Reverb Time follows the build's type and the current Room Size.
    instance.storage().setPlain(kParamRoomSize, 29);
    instance.storage().plainToText(kParamReverbTime, 23, value, 255);
    EXPECT_STREQ(value, "3.67s");
    ReverbInstance hall(ReverbType::kHall);
    hall.storage().setPlain(kParamRoomSize, 29);
    hall.storage().plainToText(kParamReverbTime, 23, value, 255);
    EXPECT_STREQ(value, "2.51s");
}

TEST(StorageTest, DeviceTextsReplaceTheLocalOnes)
{
    FakeMemApi device;
    ReverbInstance instance(ReverbType::kHall);
    instance.storage().attachDevice(&device, 1);
    device.scriptText(51, 23, u"2.51");
    char buffer[256];
    instance.storage().plainToText(kParamReverbTime, 23.0f, buffer, 255);
    EXPECT_STREQ(buffer, "2.51");
    instance.storage().plainToText(kParamBypass, 1.0f, buffer, 255);
    EXPECT_STREQ(buffer, "1");
}

struct CopyRow {
    const char* name;
    bool sameObject;
    bool nullSource;
    bool useInitial;
    bool sourceOpen;
    const char* readOp; // null: nothing is read
};

class CopyDeviceBlock : public testing::TestWithParam<CopyRow> { };

TEST_P(CopyDeviceBlock, CopiesTypeBypassAndParametersInOrder)
{
    const CopyRow& row = GetParam();
    // Address 57 has no channel 4 there: a value the source cannot read is not written.
    const std::vector<FakeParameter> table = { { 57, 0, 127, 0, 0, 4 } };
    FakeMemApi source(table), target(table);
    for (const uint16_t address : reverbCopyOrder()) {
        source.setStoredValue(address, 4, address * 10);
        source.setDefault(address, address * 100);
    }
    if (row.sourceOpen)
        source.openDevice();
    source.clearCalls();
    ReverbInstance instance(ReverbType::kRoom);
    FakeMemApi& to = row.sameObject ? source : target;
    instance.storage().copyDeviceBlock(row.nullSource ? nullptr : &source, 4, &to, 7, row.useInitial);
    if (row.readOp == nullptr) {
        EXPECT_TRUE(deviceCalls(source).empty());
        EXPECT_TRUE(deviceCalls(target).empty());
        return;
    }
    std::vector<Call> reads, expected;
    const int32_t scale = std::string(row.readOp) == "getInitialValue" ? 100 : 10;
    for (const uint16_t address : reverbCopyOrder()) {
        reads.push_back({ row.readOp, address, 4, 0 });
        if (address != 57)
            expected.push_back({ "setValue", address, 7, address * scale });
    }
    EXPECT_EQ(deviceCalls(source), reads);
    EXPECT_EQ(writes(target), expected);
    EXPECT_EQ(expected.front().address, kReverbTypeAddress);
}

const CopyRow kCopyRows[] = {
    { "CurrentValues", false, false, false, true, "getValue" },
    { "InitialValuesOfAnOpenSource", false, false, true, true, "getInitialValue" },
    { "InitialAskedOfAClosedSource", false, false, true, false, "getValue" },
    { "SameObject", true, false, false, true, nullptr },
    { "NoSource", false, true, false, true, nullptr },
};

INSTANTIATE_TEST_SUITE_P(StorageTest, CopyDeviceBlock, testing::ValuesIn(kCopyRows),
    [](const auto& info) { return std::string(info.param.name); });

TEST(StorageTest, ProgramRecordsAndViewSettings)
{
    ReverbInstance instance(ReverbType::kPlate);
    OSReverbStorage& storage = instance.storage();
    ASSERT_NE(storage.getProgramRecord(4), nullptr);
    EXPECT_STREQ(storage.getProgramRecord(4)->name.data(), "Plate1");
    EXPECT_EQ(storage.getProgramRecord(6), nullptr);
    EXPECT_EQ(storage.getProgramRecord(-1), nullptr);
    EXPECT_EQ(storage.getZoomStep(), 4);
    EXPECT_FALSE(storage.getAutoZoom());
    EXPECT_TRUE(storage.isParameterBoxOpen());
    storage.setZoomStep(7);
    storage.setAutoZoom(true);
    storage.setParameterBoxOpen(false);
    EXPECT_EQ(storage.getZoomStep(), 7);
    EXPECT_TRUE(storage.getAutoZoom());
    EXPECT_FALSE(storage.isParameterBoxOpen());
}

} // namespace
} // namespace qb::test
