// The device link of the parameter storage against the test host's fake memory server.

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "com/ComTestHooks.h"
#include "com/testsupport/StubUnknown.h"
#include "framework/OJ7QParameterStorage.h"
#include "framework/OPluginCore.h"
#include "framework/TaskMemory.h"
#include "memapi/testsupport/FakeMemApi.h"

using qb::test::FakeMemApi;

namespace {

// The values index kParams and kInit, so all three must keep the same order. kLocal is
// deliberately absent from kMap and serves as the parameter without an address.
enum Param { kDrive, kMode, kComp, kLink, kFreq, kLocal, kParamCount };

const char* const kModes[] = { "Low", "Mid", "High", nullptr };
const char* const kOnOff[] = { "Off", "On", nullptr };

const ParameterDescriptor kParams[kParamCount] = {
    { kParameterContinuous, 0.0f, 200.0f, 0.005f, "Drive", "", standardFormatterSet(1), nullptr, 0, 0 },
    { kParameterList, 0.0f, 0.0f, 0.0f, "Mode", "", standardFormatterSet(7), kModes, 0, 0 },
    { kParameterOnOff, 0.0f, 0.0f, 0.0f, "Comp", "", standardFormatterSet(7), kOnOff, 0, 0 },
    { kParameterOnOff, 0.0f, 0.0f, 0.0f, "Link", "", standardFormatterSet(7), kOnOff, 0, 0 },
    { kParameterContinuous, 60.0f, 124.0f, 0.0f, "Freq", "Hz", standardFormatterSet(1), nullptr, 0, 0 },
    { kParameterContinuous, 0.0f, 1.0f, 0.0f, "Local", "", standardFormatterSet(1), nullptr, 0, 0 },
};
const float kInit[kParamCount] = { 0, 0, 0, 0, 60, 0 };
const ProgramDescriptor kPrograms[] = { { "Init", kInit } };

// Map order is not index order, as in the shipped effects; 164 exists only in the plug-in.
const AddressMapEntry kMap[] = {
    { kComp, 28 },
    { kDrive, 29 },
    { kMode, 33 },
    { kFreq, 41 },
    { kLink, 164 },
    { kAddressMapEnd, 0 },
};

// A storage with the six parameters and the map above. It logs each device change as "old->new"
// unit numbers, which lets a test check both how many changes happened and in which order.
class TestStorage : public OJ7QParameterStorage {
public:
    TestStorage()
    {
        setup(kParams, kPrograms, 1, kParamCount);
        setAddressMap(kMap);
    }
    int32_t getEffectTypeId() override { return 1; }
    void onDeviceChanged(IQBMemAPI*, uint16_t oldUnit, IQBMemAPI*, uint16_t newUnit, bool) override
    {
        changes.push_back(std::to_string(oldUnit) + "->" + std::to_string(newUnit));
    }
    std::vector<std::string> changes;
};

// Keeps the index and plain value of each parameter call in arrival order, so tests can compare
// the sequence and not just the final values.
class RecordingCore : public OPluginCore {
public:
    RecordingCore()
        : OPluginCore(nullptr)
    {
    }
    void onParameter(int32_t index, float plain) override { seen.push_back({ index, plain }); }
    std::vector<std::pair<int32_t, float>> seen;
};

// A counted memory observer that counts its calls.
class CountingObserver final : public qb::test::CountedUnknown<IMemObserver, IMeterObserver> {
public:
    HRESULT onValueChanged(uint16_t address, uint16_t channel, int32_t value, const char16_t*) override
    {
        // Logged as address/channel=value, for example "29/0=77".
        changes.push_back(
            std::to_string(address) + "/" + std::to_string(channel) + "=" + std::to_string(value));
        return S_OK;
    }
    HRESULT onMeterValues(const int32_t*, uint32_t count) override
    {
        // Adds the number of values in the report, so a single report of three values raises the
        // total by 3.
        meterCalls += int(count);
        return S_OK;
    }
    int meterCalls = 0;
    std::vector<std::string> changes;
};

// Each test starts with one fake device, attached as the host device.
class DeviceStorageTest : public testing::Test {
protected:
    void SetUp() override
    {
        device = FakeMemApi::create();
        device->openDevice();
        // Drops the entries made by opening the device, so that a test's journal starts empty.
        device->takeJournal();
    }
    void TearDown() override
    {
        // The storage has to go first: its destructor takes its observers off the device, which
        // the next checks count, and the device must still exist while that happens.
        storage.reset();
        EXPECT_EQ(device->observerCount(), 0) << "nothing stays registered";
        EXPECT_EQ(device->meterObserverCount(), 0);
        device->Release();
        if (other != nullptr)
            other->Release();
    }
    std::string text(int32_t index)
    {
        char buffer[256] = {};
        // Passing 255 for a zeroed buffer of 256 keeps the last byte 0.
        storage->getValueText(index, buffer, 255);
        return buffer;
    }
    FakeMemApi* device = nullptr;
    FakeMemApi* other = nullptr;
    std::unique_ptr<TestStorage> storage = std::make_unique<TestStorage>();
};

TEST_F(DeviceStorageTest, AttachingReadsRangeDefaultAndValueOfEveryMappedAddress)
{
    // The three values differ from those in kInit, so finding them in the storage later shows that
    // they were read from the device.
    device->setValue(29, 0, 150, 0, 0, false);
    device->setValue(33, 0, 2, 0, 0, false);
    device->setValue(41, 0, 100, 0, 0, false);
    device->takeJournal();
    RecordingCore core;
    storage->setCore(&core); // no device yet: nothing read
    EXPECT_TRUE(core.seen.empty());

    storage->attachHostDevice(device);

    EXPECT_EQ(storage->getDevice(), device);
    EXPECT_EQ(storage->getUnit(), 0);
    EXPECT_FLOAT_EQ(storage->getMin(kDrive), 0.0f);
    EXPECT_FLOAT_EQ(storage->getMax(kDrive), 200.0f);
    EXPECT_FLOAT_EQ(storage->getPlain(kDrive), 150.0f);
    // Device defaults: kInit has 0 for Drive and 60 for Freq, so neither 100 here nor 112 below
    // can stem from the program.
    EXPECT_FLOAT_EQ(storage->getDefaultPlain(kDrive), 100.0f);
    EXPECT_FLOAT_EQ(storage->getMin(kFreq), 60.0f);
    EXPECT_FLOAT_EQ(storage->getMax(kFreq), 124.0f);
    EXPECT_FLOAT_EQ(storage->getPlain(kFreq), 100.0f);
    EXPECT_FLOAT_EQ(storage->getDefaultPlain(kFreq), 112.0f);
    EXPECT_EQ(storage->getStep(kMode), 2);
    // Values reach the core in map order; 164 is never asked of the device.
    ASSERT_EQ(core.seen.size(), 4u);
    EXPECT_EQ(core.seen[0], (std::pair<int32_t, float> { kComp, 0.0f }));
    EXPECT_EQ(core.seen[1], (std::pair<int32_t, float> { kDrive, 150.0f }));
    EXPECT_EQ(core.seen[2], (std::pair<int32_t, float> { kMode, 2.0f }));
    EXPECT_EQ(core.seen[3], (std::pair<int32_t, float> { kFreq, 100.0f }));
    EXPECT_TRUE(device->journalOf("getValue 164").empty());
    // One range query for each of 28, 29, 33 and 41.
    EXPECT_EQ(device->journalOf("getRange").size(), 4u);
}

struct StepRow {
    const char* name;
    int32_t kind;
    float step;
};

class DeviceStep : public testing::TestWithParam<StepRow> { };

// A device range of 0..3: a list parameter has four entries, a continuous one three steps.
TEST_P(DeviceStep, FollowsTheKindOfTheParameter)
{
    auto* server = FakeMemApi::create({ { 30, 0, 3, 0, 1, 4 } });
    {
        // The enclosing block ends the storage's life before the server is released below, so the
        // storage can still unregister from a live device.
        class OneParam : public OJ7QParameterStorage {
        public:
            explicit OneParam(int32_t kind)
            {
                const ParameterDescriptor d[] = {
                    { kind, 0.0f, 1.0f, 0.0f, "P", "", standardFormatterSet(1), nullptr, 0, 0 },
                };
                const float init[] = { 0 };
                const ProgramDescriptor programs[] = { { "Init", init } };
                setup(d, programs, 1, 1);
                const AddressMapEntry map[] = { { 0, 30 }, { kAddressMapEnd, 0 } };
                setAddressMap(map);
            }
            int32_t getEffectTypeId() override { return 5; }
        } storage(GetParam().kind);
        storage.attachHostDevice(server);
        EXPECT_FLOAT_EQ(storage.getStepSize(0), GetParam().step);
    }
    server->Release();
}

// For the range 0..3 a list has 3 + 1 = 4 entries, hence a step of 1 / 4 = 0.25. A continuous
// parameter divides by the distance 3 instead. On/off follows the list rule here, even though the
// device range has more than two values.
const StepRow kStepRows[] = {
    { "list", kParameterList, 0.25f },
    { "continuous", kParameterContinuous, 1.0f / 3.0f },
    { "onoff", kParameterOnOff, 0.25f },
};
INSTANTIATE_TEST_SUITE_P(Rows, DeviceStep, testing::ValuesIn(kStepRows),
    [](const testing::TestParamInfo<StepRow>& info) { return std::string(info.param.name); });

TEST_F(DeviceStorageTest, WritesOnlyDeviceAddressesAndOnlyValuesThatDiffer)
{
    storage->attachHostDevice(device);
    // Sets the fake directly, so that the first write below finds an equal value. The journal is
    // emptied afterwards to keep this call out of the expected setValue entries.
    device->setValue(28, 0, 1, 0, 0, false);
    device->takeJournal();

    storage->writeToDevice(28, 1); // the device holds it already
    storage->writeToDevice(164, 1); // plug-in only
    storage->writeToDevice(29, 42);

    EXPECT_EQ(device->journalOf("setValue"), std::vector<std::string> { "setValue 29 0 42 send" });
    EXPECT_TRUE(device->journalOf("getValue 164").empty());
    EXPECT_EQ(device->storedValue(29, 0), 42);
}

TEST_F(DeviceStorageTest, NothingIsReadOrWrittenWithoutADevice)
{
    // The fixture's device exists but was never attached, so its journal must stay empty through
    // all of these calls.
    storage->writeToDevice(29, 5);
    storage->readAllFromDevice();
    EXPECT_EQ(storage->readDeviceValue(29), 0);
    EXPECT_EQ(storage->readDeviceDefault(29), 0);
    EXPECT_FALSE(storage->isLinked());
    // The link flag is separate from the device: it can be switched on with none attached.
    storage->setHardwareLinked(1);
    EXPECT_TRUE(storage->isLinked());
    EXPECT_TRUE(device->journal().empty());
}

TEST_F(DeviceStorageTest, ObserversFollowTheDeviceAndUnit)
{
    CountingObserver observer;
    // Added while there is no device; the registration has to be made up for when one is attached.
    storage->addMemObserver(&observer);
    storage->attachHostDevice(device);
    // One registration per device address of the map (28, 29, 33, 41), on unit 0.
    EXPECT_EQ(device->observerCount(), 4);
    EXPECT_EQ(device->journalOf("addObserver"),
        (std::vector<std::string> {
            "addObserver 28 0", "addObserver 29 0", "addObserver 33 0", "addObserver 41 0" }));

    other = FakeMemApi::create();
    // Moves to another device and another unit in one call. The old registrations must be removed,
    // and the new ones must carry unit 2.
    storage->attachDevice(other, 2, true);
    EXPECT_EQ(device->observerCount(), 0) << "removed from the old device";
    EXPECT_EQ(other->observerCount(), 4);
    EXPECT_EQ(other->journalOf("addObserver 28"), std::vector<std::string> { "addObserver 28 2" });
    // The first attachment is logged too, although the unit stays 0, because the device itself
    // changed.
    EXPECT_EQ(storage->changes, (std::vector<std::string> { "0->0", "0->2" }));
    EXPECT_EQ(other->journalOf("getValue 29"), std::vector<std::string> { "getValue 29 2" }) << "read back";

    // The same device and unit again changes nothing.
    other->takeJournal();
    // An empty journal shows that neither observers nor values were touched a second time.
    storage->attachDevice(other, 2, false);
    EXPECT_TRUE(other->journal().empty());

    // Null goes back to the host device at unit 0.
    storage->attachDevice(nullptr, 5, false);
    // The unit 5 passed along with null is ignored.
    EXPECT_EQ(storage->getDevice(), device);
    EXPECT_EQ(storage->getUnit(), 0);
    EXPECT_EQ(other->observerCount(), 0);
    EXPECT_EQ(device->observerCount(), 4);

    // A change the device reports on its own thread reaches the observer there.
    device->changeFromDevice(29, 0, 77);
    // The report arrives on another thread, so the test has to wait for it before looking at the
    // observer's log.
    ASSERT_TRUE(device->waitForDeviceThread());
    EXPECT_EQ(observer.changes, std::vector<std::string> { "29/0=77" });

    storage->removeMemObserver(&observer);
    EXPECT_EQ(device->observerCount(), 0);
    // The observer is a local object, so a reference still held by the storage would outlive it.
    EXPECT_EQ(observer.refs, 0u) << "the storage's references are given back";
}

TEST_F(DeviceStorageTest, DestructorUnregistersWhatIsStillRegistered)
{
    CountingObserver memory;
    CountingObserver meters;
    storage->addMemObserver(&memory);
    storage->addMeterObserver(&meters);
    storage->attachHostDevice(device);
    EXPECT_EQ(device->observerCount(), 4);
    EXPECT_EQ(device->meterObserverCount(), 1);
    device->metersFromDevice({ 1, 2, 3 });
    ASSERT_TRUE(device->waitForDeviceThread());
    // One report with three values, counted by value.
    EXPECT_EQ(meters.meterCalls, 3);

    storage.reset();
    EXPECT_EQ(device->observerCount(), 0);
    EXPECT_EQ(device->meterObserverCount(), 0);
    EXPECT_EQ(memory.refs, 0u);
    EXPECT_EQ(meters.refs, 0u);
    // Sent after the storage is gone; the total staying at 3 proves that the meter observer is no
    // longer reached.
    device->metersFromDevice({ 4 });
    ASSERT_TRUE(device->waitForDeviceThread());
    EXPECT_EQ(meters.meterCalls, 3) << "no call after the storage is gone";
}

TEST_F(DeviceStorageTest, AnotherDeviceInUseStaysWhenTheHostDeviceChanges)
{
    other = FakeMemApi::create();
    // The other device is chosen before any host device exists. Attaching the host device
    // afterwards must just record it and leave the device and unit in use alone.
    storage->attachDevice(other, 1, false);
    storage->attachHostDevice(device);
    EXPECT_EQ(storage->getDevice(), other);
    EXPECT_EQ(storage->getHostDevice(), device);
    EXPECT_EQ(storage->getUnit(), 1);
    // Removing an observer the storage never held releases nothing.
    CountingObserver stranger;
    // An extra Release on an observer that was never added would upset its count, so the count
    // must still be 0.
    storage->removeMemObserver(&stranger);
    EXPECT_EQ(stranger.refs, 0u);
}

TEST_F(DeviceStorageTest, TextsComeFromTheDevice)
{
    EXPECT_EQ(text(kMode), "Low") << "without a device: the storage's own text";
    storage->attachHostDevice(device);
    // Address 41 belongs to kFreq. The scripted texts cover a number with a suffix, one with a
    // space before the suffix, and the infinity sign alone and inside a longer text.
    device->scriptText(41, 100, u"2.5k");
    device->scriptText(41, 101, u"2.5 k");
    device->scriptText(41, 102, u"\u221E");
    device->scriptText(41, 103, u"-\u221E dB");
    device->scriptText(28, 1, u"On");

    storage->setPlain(kComp, 1.0f);
    EXPECT_EQ(text(kComp), "On");
    storage->setPlain(kDrive, 150.0f);
    EXPECT_EQ(text(kDrive), "150") << "the fake's own text";

    char buffer[256] = {};
    storage->plainToText(kFreq, 102.0f, buffer, 255);
    // The display text is made of single bytes, so the infinity sign is spelled out as INF, with
    // the text around it kept.
    EXPECT_STREQ(buffer, "INF");
    storage->plainToText(kFreq, 103.0f, buffer, 255);
    EXPECT_STREQ(buffer, "-INF dB");
    // The plug-in-only address has no device text: On/Off; other failures give the number.
    storage->plainToText(kLink, 1.0f, buffer, 255);
    EXPECT_STREQ(buffer, "On");
    storage->plainToText(kLink, 0.0f, buffer, 255);
    EXPECT_STREQ(buffer, "Off");
    // 500 lies above the range end of 124, so the plain number is the expected fallback.
    storage->plainToText(kFreq, 500.0f, buffer, 255); // outside the range: no device text
    EXPECT_STREQ(buffer, "500");

    // The scripted "2.5k" is read as 2.5 * 1000. In the next check "2.5 k" does not parse as a
    // number, and the device value 101 itself comes back.
    EXPECT_DOUBLE_EQ(storage->deviceValueToNumber(kFreq, 100), 2500.0);
    EXPECT_DOUBLE_EQ(storage->deviceValueToNumber(kFreq, 101), 101.0) << "a space before the k";
    EXPECT_DOUBLE_EQ(storage->deviceValueToNumber(kFreq, 70), 70.0);
    storage->setPlain(kFreq, 100.0f);
    EXPECT_DOUBLE_EQ(storage->currentDeviceNumber(kFreq), 2500.0);
}

// The storage links no COM library; it frees the server's texts with the process's own
// task allocator, found where the server loaded it.
TEST_F(DeviceStorageTest, ServerTextsGoBackToTheProcessTaskAllocator)
{
    // Needs the library with the task allocator to be loaded in this process already; without it
    // the counts below would say nothing about the storage.
    ASSERT_TRUE(qb::framework::taskMemFromProcess());
    storage->attachHostDevice(device);
    // The test compares with a starting count instead of 0, since other blocks may be alive at
    // this point.
    const int64_t before = CoTaskMemLiveBlocks();
    for (int i = 0; i < 3; ++i)
        text(kDrive);
    storage->deviceValueToNumber(kFreq, 100);
    EXPECT_EQ(CoTaskMemLiveBlocks(), before) << "every text was freed where it was allocated";
    // The count rising by 1 shows that the block came from the process allocator and not from the
    // malloc fallback; it then has to go back through the matching free.
    void* block = qb::framework::taskMemAlloc(16);
    EXPECT_EQ(CoTaskMemLiveBlocks(), before + 1);
    qb::framework::taskMemFree(block);
    EXPECT_EQ(CoTaskMemLiveBlocks(), before);
}

TEST_F(DeviceStorageTest, TypedTextsAreParsedByTheDeviceThenByTheStorage)
{
    float plain = 0;
    storage->attachHostDevice(device);
    device->scriptText(41, 100, u"2.5k");
    // Going by the script, "2.5k" stands for the device value 100. The storage's own parser would
    // make it 2500, so the result also shows who did the parsing.
    EXPECT_TRUE(storage->textToPlain(kFreq, "2.5k", plain));
    EXPECT_FLOAT_EQ(plain, 100.0f);
    EXPECT_FALSE(device->journalOf("getValueFromText 41 0 2.5k").empty());
    // The device refuses "12.5": the storage's own number parser takes it.
    EXPECT_TRUE(storage->textToPlain(kDrive, "12.5", plain));
    EXPECT_FLOAT_EQ(plain, 12.5f);
    // A long text reaches the device cut to 255 characters and terminated.
    const std::string longText(400, '7');
    storage->textToPlain(kDrive, longText.c_str(), plain);
    const std::vector<std::string> asked = device->journalOf("getValueFromText 29");
    ASSERT_FALSE(asked.empty());
    // The journal entry is the fixed prefix plus the text as the device saw it: 255 of the 400
    // digits.
    EXPECT_EQ(asked.back().size(), std::string("getValueFromText 29 0 ").size() + 255);
}

struct WideRow {
    const char* name;
    std::u16string text;
    // Counts the terminator as well, so a length of 4 leaves room for three characters.
    int32_t length;
    const char* expected;
};

class WideToDisplay : public testing::TestWithParam<WideRow> { };

TEST_P(WideToDisplay, Converts)
{
    TestStorage storage;
    char buffer[16];
    // The filler makes a missing terminator visible: without one, the comparison would run on into
    // the x characters.
    std::memset(buffer, 'x', sizeof buffer);
    storage.wideToDisplayText(GetParam().text.c_str(), buffer, GetParam().length);
    EXPECT_STREQ(buffer, GetParam().expected);
}

// In infinityCut the text expands to "-INF", and a length of 3 keeps two characters, "-I". In
// lowByteKept, U+00B5 becomes the single byte B5. A length of 1 leaves room for the terminator
// alone.
const WideRow kWideRows[] = {
    { "ascii", u"2.50", 16, "2.50" },
    { "infinity", u"\u221E", 16, "INF" },
    { "infinityCut", u"-\u221E", 3, "-I" },
    { "lowByteKept", u"\u00B5s", 16, "\xB5s" },
    { "cutAtLength", u"abcdef", 4, "abc" },
    { "lengthOne", u"abc", 1, "" },
};
INSTANTIATE_TEST_SUITE_P(Rows, WideToDisplay, testing::ValuesIn(kWideRows),
    [](const testing::TestParamInfo<WideRow>& info) { return std::string(info.param.name); });

TEST_F(DeviceStorageTest, MapLookupsAnswerNoneForUnmappedEntries)
{
    EXPECT_EQ(storage->addressToIndex(29), kDrive);
    // 99 is in no map entry, and kLocal below is a valid parameter without an address; each lookup
    // direction has its own "none" value.
    EXPECT_EQ(storage->addressToIndex(99), OJ7QParameterStorage::kNoIndex);
    EXPECT_EQ(storage->indexToAddress(kLink), 164);
    EXPECT_EQ(storage->indexToAddress(kLocal), OJ7QParameterStorage::kNoAddress);
    int a = 1, b = 2;
    // The entry with the null pointer ends the table. Key 8 falls between two present keys, so a
    // lookup that took the nearest one would fail here.
    const KeyedPointer table[] = { { 7, &a }, { 9, &b }, { 0, nullptr } };
    storage->setPointerTable(table);
    EXPECT_EQ(storage->findPointer(9), &b);
    EXPECT_EQ(storage->findPointer(8), nullptr);
}

TEST_F(DeviceStorageTest, MeterRecordsComeFromTheirDescriptors)
{
    const ParameterDescriptor meters[] = {
        { kParameterContinuous, -60.0f, 0.0f, 0.0f, "Level", "dB", standardFormatterSet(1), nullptr, 0, 0 },
        { kParameterContinuous, 0.0f, 1.0f, 0.0f, "GR", "", standardFormatterSet(7), nullptr, 0, 0 },
    };
    storage->setMeterParameters(meters, 2);
    ASSERT_EQ(storage->getMeterList().size(), 2u);
    EXPECT_STREQ(storage->getMeterList()[0].units.data(), "dB");
    EXPECT_EQ(storage->meterToDeviceMeter(0), OJ7QParameterStorage::kNoAddress);
    // With two meters defined, 5 is out of range: the value passes through, and the text buffer
    // below is left as it was.
    EXPECT_FLOAT_EQ(storage->meterToPlain(5, 0.3f), 0.3f) << "bad index: unchanged";
    char buffer[256] = "untouched";
    storage->getMeterText(5, 0.5f, buffer, 255);
    EXPECT_STREQ(buffer, "untouched");
    storage->startMeters(); // no device: nothing
    storage->attachHostDevice(device);
    storage->startMeters();
    // Exactly one entry: the call without a device left no trace, and attaching did not start the
    // meters by itself.
    EXPECT_EQ(device->journalOf("startMeters").size(), 1u);
}

} // namespace
