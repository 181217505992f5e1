// The channel strip's device side against the shared fake memory server: the parameter map, the
// meter positions, the copy between two servers, the observers, the device's numbers and
// the morph name, identifier and block.
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "chstrip/ChStripDevice.h"
#include "chstrip/ChStripMeters.h"
#include "chstrip/ChStripParameters.h"
#include "chstrip/MorphBlock.h"
#include "com/testsupport/StubUnknown.h"
#include "support/ChStripFixtures.h"

namespace qb::test {
namespace {

using namespace qb::chstrip;
using Call = ServerCall;

// The map is walked up to the entry whose index is kAddressMapEnd, so both the order and the
// length of the table are checked. Each entry is also compared with deviceAddress, because the two
// lookups must give the same address for a parameter.
TEST(ChStripDeviceTest, AddressMapInTableOrder)
{
    // Pairs of parameter index and device address. The addresses run from 28 to 48 without a gap
    // while the indices jump: 19 comes first, 20 sits at 39 between 9 and 18, and 21 stands apart
    // at 164. An address can therefore not be worked out from an index by adding a constant.
    const std::vector<std::pair<int32_t, int32_t>> expected
        = { { 19, 28 }, { 0, 29 }, { 1, 30 }, { 2, 31 }, { 3, 32 }, { 4, 33 }, { 5, 34 }, { 6, 35 },
              { 7, 36 }, { 8, 37 }, { 9, 38 }, { 20, 39 }, { 18, 40 }, { 10, 41 }, { 11, 42 }, { 12, 43 },
              { 13, 44 }, { 14, 45 }, { 15, 46 }, { 16, 47 }, { 17, 48 }, { 21, 164 } };
    std::vector<std::pair<int32_t, int32_t>> map;
    for (const ChStripAddressEntry* e = chStripAddressMap(); e->index != kAddressMapEnd; ++e) {
        map.emplace_back(e->index, e->address);
        EXPECT_EQ(deviceAddress(e->index), e->address) << "the parameter table agrees";
    }
    EXPECT_EQ(map, expected);
}

// One expectation for meterToDeviceMeter: the build, the unit and the position for each of the
// three meters, where -1 means that the meter has no position.
struct MeterRow {
    bool mono;
    int32_t unit;
    std::vector<int32_t> positions; // meters 0..2
};

TEST(ChStripDeviceTest, MeterPositionsOfBothBuilds)
{
    // Meter 0 sits at 16 + 2 * unit in both builds, so unit 3 gives 22. In stereo, units 0 and 1
    // share positions 24 and 26, and units 2 and 3 share 28 and 30. In mono, meter 1 has its own
    // position at 24 + 2 * unit and meter 2 has none. Unit 4 is past the last unit in both builds.
    const MeterRow rows[] = {
        { false, 0, { 16, 24, 26 } },
        { false, 1, { 18, 24, 26 } },
        { false, 2, { 20, 28, 30 } },
        { false, 3, { 22, 28, 30 } },
        { false, 4, { -1, -1, -1 } },
        { true, 0, { 16, 24, -1 } },
        { true, 1, { 18, 26, -1 } },
        { true, 3, { 22, 30, -1 } },
        { true, 4, { -1, -1, -1 } },
    };
    for (const MeterRow& row : rows) {
        for (int32_t m = 0; m < 3; ++m) {
            EXPECT_EQ(meterToDeviceMeter(m, row.unit, row.mono), row.positions[std::size_t(m)])
                << (row.mono ? "mono" : "stereo") << " unit " << row.unit << " meter " << m;
        }
    }
}

TEST(ChStripDeviceTest, MeterParametersOfBothBuilds)
{
    EXPECT_STREQ(meterDescriptors(false)[0].name, "Compressor GR");
    EXPECT_STREQ(meterDescriptors(false)[1].name, "Equalizer VU L");
    EXPECT_STREQ(meterDescriptors(false)[2].name, "Equalizer VU R");
    EXPECT_STREQ(meterDescriptors(true)[1].name, "Equalizer VU");
    EXPECT_EQ(meterCount(false), 3);
    EXPECT_EQ(meterCount(true), 2);
    for (const bool mono : { false, true }) {
        for (int32_t m = 0; m < meterCount(mono); ++m) {
            const ParameterDescriptor& d = meterDescriptors(mono)[m];
            EXPECT_EQ(d.kind, kParameterContinuous);
            EXPECT_EQ(d.max, 8191.0f);
            EXPECT_STREQ(d.units, "dB");
            // Half of the maximum 8191 is 4095.5, yet the plain value expected is the whole number
            // 4096.
            EXPECT_EQ(d.formatters->toPlain(0.5f, 0, 0), 4096.0f);
            // Gain reduction keeps 13 bits; a level above full scale reads 1.
            EXPECT_EQ(d.formatters->toNormalized(8192.0f, 0, 0), m == 0 ? 0.0f : 1.0f);
            char text[256];
            // The same top value reads differently by meter: no reduction for meter 0, an overload
            // for the level meters.
            d.formatters->text(8191.0f, text);
            EXPECT_STREQ(text, m == 0 ? "0" : "OVER");
        }
    }
}

// The reads and the writes copyProgram must make, each in order, for one unit pair.
struct Copy {
    std::vector<Call> reads;
    std::vector<Call> writes;
};
// Builds the full call list for one unit pair: 256 name characters, 17 slot columns of 9 slots
// (153), the single address 39 and the 20 other addresses from 28 to 48, which makes 430 reads and
// as many writes.
Copy expectedCopy(const char* read, uint16_t from, uint16_t to)
{
    Copy copy;
    // Adds a read and its matching write together, so both lists keep the same order. The value
    // stays 0 because the recorded calls are compared with their values cleared. The last field is
    // true for writes and false for reads.
    const auto one = [&](uint16_t kind, uint16_t a, uint16_t b, uint16_t index) {
        copy.reads.push_back({ read, kind, a, index, 0, false });
        copy.writes.push_back({ "setValue", kind, b, index, 0, true });
    };
    for (uint16_t i = 0; i < 256; ++i) {
        one(65, from, to, i);
    }
    // A unit's nine slots lie side by side as channels, at unit * 9 + slot. Slot 8 of unit 1 is
    // channel 17, and its copy on unit 3 goes to channel 35.
    for (uint16_t kind = 66; kind <= 82; ++kind) {
        for (uint16_t s = 0; s < 9; ++s) {
            one(kind, uint16_t(from * 9 + s), uint16_t(to * 9 + s), 0);
        }
    }
    // Address 39 is Morph. It goes ahead of the other parameter addresses, and the loop below
    // leaves it out so that it is copied just once.
    one(39, from, to, 0);
    for (uint16_t kind = 28; kind <= 48; ++kind) {
        if (kind != 39) {
            one(kind, from, to, 0);
        }
    }
    return copy;
}

// The calls of one operation with their values cleared, for comparing order only.
std::vector<Call> withoutValues(const std::vector<Call>& calls, const std::string& skip = "")
{
    std::vector<Call> out;
    // The loop variable is a copy, so clearing its value leaves the recorded calls as they were.
    for (Call c : calls) {
        if (c.op != skip) {
            c.value = 0;
            out.push_back(c);
        }
    }
    return out;
}

TEST(ChStripDeviceTest, CopyProgramReadsAndWritesInOrder)
{
    struct Row {
        const char* name;
        bool useInitial;
        bool sourceOpen;
        const char* read;
    };
    // Initial values are read only when they are asked for and the source is open. The third row
    // asks for them on a closed source and must fall back to getValue.
    const Row rows[] = {
        { "CurrentImage", false, true, "getValue" },
        { "InitialImageOfAnOpenDevice", true, true, "getInitialValue" },
        { "ClosedDeviceReadsTheCurrentImage", true, false, "getValue" },
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        FakeMemApi source;
        FakeMemApi target;
        useStripRanges(target);
        if (row.sourceOpen) {
            source.openDevice();
        }
        // The current and the default value differ at both probed places, so the target shows
        // which image was read. Channel 1 * 9 + 8 is the last slot of unit 1, which also checks
        // the channel arithmetic.
        source.setStoredValue(65, 1, 'W');
        source.setDefault(65, 'I');
        source.setStoredValue(70, 1 * 9 + 8, 55);
        source.setDefault(70, 44);
        source.clearCalls();
        // The result follows useInitial, also in the third row where the current image is read
        // instead. It does not tell which image was used.
        EXPECT_EQ(copyProgram(&source, 1, &target, 3, row.useInitial), row.useInitial);

        const Copy expected = expectedCopy(row.read, 1, 3);
        ASSERT_EQ(expected.reads.size(), 430u);
        // The source is also asked whether it is open. That query is dropped here, since only the
        // order of the reads matters.
        EXPECT_EQ(withoutValues(serverCalls(source), "isDeviceOpen"), expected.reads);
        EXPECT_EQ(withoutValues(serverCalls(target)), expected.writes) << "the target is only written";
        const bool initial = row.useInitial && row.sourceOpen;
        EXPECT_EQ(target.storedValue(65, 3, 0), initial ? 'I' : 'W');
        EXPECT_EQ(target.storedValue(70, 3 * 9 + 8, 0), initial ? 44 : 55);
    }
}

TEST(ChStripDeviceTest, CopyProgramNeedsTwoServersAndWritesOnlyWhatItRead)
{
    FakeMemApi a;
    FakeMemApi b;
    // With the same server on both sides the call returns true but touches nothing, even though
    // the units differ. The empty call lists below confirm this, and also that a null server on
    // either side stops the copy before its first read.
    EXPECT_TRUE(copyProgram(&a, 0, &a, 1, true));
    EXPECT_FALSE(copyProgram(nullptr, 0, &b, 1, false));
    EXPECT_FALSE(copyProgram(&a, 0, nullptr, 1, false));
    EXPECT_TRUE(a.calls().empty());
    EXPECT_TRUE(b.calls().empty());

    // A value that could not be read is not made up on the target.
    a.setStoredValue(39, 0, 60);
    // With each read failing, all 430 are still tried, so one failure does not end the copy, and
    // no write follows.
    a.fail("getValue");
    copyProgram(&a, 0, &b, 2, false);
    EXPECT_EQ(serverCalls(a, "getValue").size(), 430u);
    EXPECT_TRUE(b.calls().empty());
    a.clearFailures();
    copyProgram(&a, 0, &b, 2, false);
    // The name and the slots take the first 256 + 153 = 409 writes, so position 409 holds Morph,
    // with the 60 stored on unit 0 now written to unit 2.
    EXPECT_EQ(serverCalls(b, "setValue").at(256 + 153), (Call { "setValue", 39, 2, 0, 60, true }));
}

// An observer that ignores its notifications. The tests use only its reference count, to see that
// registering and removing it balance.
class CountingObserver : public CountedUnknown<IMemObserver> {
public:
    HRESULT onValueChanged(uint16_t, uint16_t, int32_t, const char16_t*) override { return S_OK; }
};

TEST(ChStripDeviceTest, ObserversOnEveryMappedKindAndTheMorphName)
{
    ChStripInstance strip;
    FakeMemApi server;
    CountingObserver observer;
    strip.storage().registerMemObserversOnDevice(&server, 2, &observer);
    std::vector<uint16_t> added;
    for (const Call& c : serverCalls(server, "addObserver")) {
        EXPECT_EQ(c.channel, 2);
        added.push_back(c.address);
    }
    // The 21 addresses from 28 to 48 in rising order, then 65 for the morph name. Address 164 is
    // in the parameter map but gets no observer.
    const std::vector<uint16_t> expected
        = { 28, 29, 30, 31, 32, 33, 34, 35, 36, 37, 38, 39, 40, 41, 42, 43, 44, 45, 46, 47, 48, 65 };
    EXPECT_EQ(added, expected);
    // One reference is held for each of the 22 registrations.
    EXPECT_EQ(observer.refs, 22u);

    strip.storage().unregisterMemObserversOnDevice(&server, 2, &observer);
    std::vector<uint16_t> removed;
    for (const Call& c : serverCalls(server, "removeObserver")) {
        removed.push_back(c.address);
    }
    // Removal starts with the morph name and then goes through 28 to 48. The end() - 1 leaves out
    // the 65 that closes the list of additions, as it is already at the front here.
    std::vector<uint16_t> expectedRemoval = { 65 };
    expectedRemoval.insert(expectedRemoval.end(), expected.begin(), expected.end() - 1);
    EXPECT_EQ(removed, expectedRemoval);
    EXPECT_EQ(observer.refs, 0u);
}

TEST(ChStripDeviceTest, RegisterWithWritesTheStereoLinkFirst)
{
    for (const bool mono : { false, true }) {
        SCOPED_TRACE(mono ? "mono" : "stereo");
        ChStripInstance strip(mono);
        FakeMemApi server;
        useStripRanges(server);
        CountingObserver observer;
        // The observer is added before there is a server, so registerWith has to put it on the
        // server when that arrives.
        strip.storage().addMemObserver(&observer);
        strip.storage().registerWith(&server);
        const std::vector<Call> calls = serverCalls(server);
        ASSERT_FALSE(calls.empty());
        // The link at address 27 must be the very first call, ahead of any read or observer: 1 for
        // stereo, 0 for mono.
        EXPECT_EQ(calls[0], (Call { "setValue", 27, 0, 0, mono ? 0 : 1, true }));
        EXPECT_EQ(serverCalls(server, "setValue").size(), 1u) << "written once";
        EXPECT_EQ(server.observerCount(65, 0), 1) << "the morph name is observed too";
        EXPECT_EQ(server.observerCount(28, 0), 1);
        EXPECT_EQ(strip.storage().getDevice(), &server);
        EXPECT_EQ(strip.storage().getHostDevice(), &server);
        EXPECT_EQ(strip.storage().getUnit(), 0);
        EXPECT_EQ(strip.storage().getEffectTypeId(), mono ? 0 : 1);

        strip.storage().removeMemObserver(&observer);
        // Detaching the host's server also clears the current device, and has to give back each
        // reference and observer taken on the way in.
        strip.storage().attachHostDevice(nullptr);
        EXPECT_EQ(strip.storage().getDevice(), nullptr);
        EXPECT_EQ(server.references(), 0u);
        EXPECT_EQ(server.observerCount(), 0);
        EXPECT_EQ(observer.refs, 0u);
    }
    ChStripInstance strip;
    // Registering with no server is accepted and leaves the strip without a device.
    strip.storage().registerWith(nullptr);
    EXPECT_EQ(strip.storage().getDevice(), nullptr);
}

TEST(ChStripDeviceTest, MovingToAnotherServerTakesTheStripAlong)
{
    // The effect moves from the host's server to another one at unit 2: the strip's memory
    // of unit 0 goes with it, as copyProgram writes it.
    ChStripInstance strip;
    FakeMemApi host;
    FakeMemApi other;
    useStripRanges(host);
    useStripRanges(other);
    // Two probes on the host: the first character of the morph name, and address 29, which belongs
    // to Drive.
    host.setStoredValue(65, 0, 'B');
    host.setStoredValue(29, 0, 150);
    strip.storage().registerWith(&host);
    other.clearCalls();
    strip.storage().attachDevice(&other, 2, false);
    // Exactly the 430 writes of copyProgram and no more, so the stereo link is not written to the
    // new server.
    EXPECT_EQ(serverCalls(other, "setValue").size(), 430u);
    EXPECT_EQ(other.storedValue(65, 2), 'B');
    EXPECT_EQ(other.storedValue(29, 2), 150);
    EXPECT_EQ(strip.plain(kDrive), 150) << "read back from the new server";
    // The strip may refer to two servers at this point, the host's and the current one. Both are
    // detached before the reference counts are checked.
    strip.storage().attachHostDevice(nullptr);
    strip.storage().attachDevice(nullptr, 0, false);
    EXPECT_EQ(host.references(), 0u);
    EXPECT_EQ(other.references(), 0u);
}

struct NumberCase {
    const char* name;
    int32_t parameter;
    int32_t raw;
    const char16_t* text; // the device's text of raw; null: it has none
    double expected;
};

const NumberCase kNumberCases[] = {
    { "MidFrequencyInKilohertz", kMidF, 70, u" 2.00k", 2000.0 },
    { "LowFrequencyCapitalK", kLowF, 32, u"1.25K", 1250.0 },
    { "SideChainFrequencyInHertz", kSideChainF, 60, u"500.0", 500.0 },
    { "RatioInfinite", kRatio, 120, u" INF", 3000.0 },
    { "RatioInfinitySign", kRatio, 120, u"\u221E", 3000.0 },
    { "DriveNumber", kDrive, 100, u"5.00", 5.0 },
    { "NegativeGain", kMidG, 100, u"-8.0", -8.0 },
    { "KiloOnlyForFrequencies", kAttack, 200, u"6.6k", 200.0 },
    { "InfiniteOnlyForRatio", kKnee, 1, u"INF", 1.0 },
    { "AnyOtherUnit", kHighF, 100, u"5.00kHz", 100.0 },
    { "NoNumber", kKnee, 2, u"Hard", 2.0 },
    { "NoText", kDrive, 7, nullptr, 7.0 },
    { "PluginOnlyParameter", kBypass, 1, u"9", 1.0 },
};

class DeviceNumberTest : public ::testing::TestWithParam<NumberCase> { };

TEST_P(DeviceNumberTest, Number)
{
    const NumberCase& c = GetParam();
    FakeMemApi server;
    // Answers only for the exact address and raw value of the case. Asking with another address or
    // value yields no text, and the raw number would come back.
    server.setTextFormatter([&](uint16_t address, int32_t value) -> std::optional<std::u16string> {
        if (c.text && address == deviceAddress(c.parameter) && value == c.raw) {
            return c.text;
        }
        return std::nullopt;
    });
    EXPECT_DOUBLE_EQ(deviceValueNumber(&server, 1, c.parameter, c.raw), c.expected);
    // Without a server there is no text to read, so the raw value itself is the number.
    EXPECT_DOUBLE_EQ(deviceValueNumber(nullptr, 1, c.parameter, c.raw), double(c.raw));
}

// The case names become test names, so they have to be unique and made of letters and digits.
INSTANTIATE_TEST_SUITE_P(Cases, DeviceNumberTest, ::testing::ValuesIn(kNumberCases),
    [](const ::testing::TestParamInfo<NumberCase>& info) { return info.param.name; });

TEST(ChStripDeviceTest, StorageAnswersTheNumberOfItsCurrentValue)
{
    ChStripInstance strip;
    FakeMemApi server;
    useStripRanges(server);
    strip.storage().attachDevice(&server, 3, false);
    // Mid frequency is set to raw 84 first. The storage must then pass this current value, with
    // address 43 and its own unit 3, when it asks for the text.
    strip.setPlain(kMidF, 84);
    server.setTextFormatter([](uint16_t address, int32_t value) -> std::optional<std::u16string> {
        if (address == 43 && value == 84) {
            return u"2.00k";
        }
        return std::nullopt;
    });
    EXPECT_DOUBLE_EQ(strip.storage().currentDeviceValueNumber(kMidF), 2000.0);
    EXPECT_EQ(serverCalls(server, "getValueText").at(0), (Call { "getValueText", 43, 3, 0, 84, false }));
    strip.storage().attachDevice(nullptr, 0, false);
}

// Stores one character per index and no end mark. The cast through uint8_t keeps bytes above 127
// positive, so 0xC3 is stored as 195.
void storeName(FakeMemApi& server, uint16_t unit, const std::string& name)
{
    for (std::size_t i = 0; i < name.size(); ++i) {
        server.setStoredValue(65, unit, int32_t(uint8_t(name[i])), uint16_t(i));
    }
}

TEST(ChStripDeviceTest, MorphNameIsReadUpToItsEnd)
{
    FakeMemApi server;
    storeName(server, 2, "Warm Vocal");
    MorphName name;
    // Filled with x beforehand, so that any byte the read fails to clear behind the name shows up.
    name.fill('x');
    readMorphName(&server, 2, name);
    EXPECT_EQ(serverCalls(server, "getValue").size(), 11u) << "ten characters and the end";
    EXPECT_STREQ(name.data(), "Warm Vocal");
    EXPECT_TRUE(std::all_of(name.begin() + 10, name.end(), [](char c) { return c == 0; }));

    // 256 characters: cut to 255, and never inside a character.
    FakeMemApi full;
    // The last character takes two bytes, which makes 256 in all. A plain cut at 255 would leave
    // its first byte alone at the end, so that byte goes too and 254 characters remain.
    storeName(full, 0, std::string(254, 'a') + "\xC3\xA9");
    readMorphName(&full, 0, name);
    EXPECT_EQ(serverCalls(full, "getValue").size(), 256u);
    EXPECT_EQ(std::string(name.data()), std::string(254, 'a'));

    // A null server clears the name left from the previous read.
    readMorphName(nullptr, 0, name);
    EXPECT_TRUE(std::all_of(name.begin(), name.end(), [](char c) { return c == 0; }));
}

TEST(ChStripDeviceTest, MorphIdentifierBytes)
{
    FakeMemApi server;
    // The 200 lies above 127 and checks that the bytes come through unsigned.
    const int32_t id[] = { '0', '0', 200, '1' };
    for (uint16_t i = 0; i < 4; ++i) {
        server.setStoredValue(64, 1, id[i], i);
    }
    std::array<uint8_t, 4> bytes {};
    readMorphId(&server, 1, bytes);
    EXPECT_EQ(bytes, (std::array<uint8_t, 4> { '0', '0', 200, '1' }));
    readMorphId(nullptr, 1, bytes);
    EXPECT_EQ(bytes, (std::array<uint8_t, 4> {}));
}

TEST(ChStripDeviceTest, SendMorphBlockResults)
{
    const auto good = makeMorphBlock(initialMorphTable(), { '0', '0', '0', '1' });
    // One block is a byte short and the other has its tag in lower case, so each is refused for a
    // reason of its own.
    const auto shortBlock = makeMorphBlock(initialMorphTable(), {}, "PZBX", 511);
    const auto badTag = makeMorphBlock(initialMorphTable(), {}, "pzbx");

    EXPECT_EQ(sendMorphBlock(nullptr, 0, "A", good.data(), 512), kMorphBlockNoDevice);
    FakeMemApi server;
    EXPECT_EQ(sendMorphBlock(&server, 0, "A", shortBlock.data(), 511), kMorphBlockBadSize);
    EXPECT_EQ(sendMorphBlock(&server, 0, "A", badTag.data(), 512), kMorphBlockBadTag);
    EXPECT_TRUE(server.calls().empty()) << "a refused block writes nothing";

    EXPECT_EQ(sendMorphBlock(&server, 2, "01 Basic", good.data(), 512), kMorphBlockOk);
    const auto tables = morphTables(server);
    ASSERT_EQ(tables.size(), 1u);
    const auto& records = tables[0];
    // 256 name records, 4 for the identifier, 9 * 17 = 153 slot values and one closing record make
    // 414.
    ASSERT_EQ(records.size(), 414u);
    EXPECT_EQ(records[0].address, 65);
    EXPECT_EQ(records[0].value, '0');
    EXPECT_EQ(records[0].channel, 2);
    // The slot values begin after the 256 + 4 records of name and identifier. The first belongs to
    // slot 0 of unit 2, channel 2 * 9 = 18.
    EXPECT_EQ(records[260].channel, 18);

    server.fail("setMorphingTable");
    EXPECT_EQ(sendMorphBlock(&server, 2, "01 Basic", good.data(), 512), kMorphBlockSendFailed);
}

TEST(ChStripDeviceTest, MorphEditedAsTheServerSays)
{
    FakeMemApi server;
    EXPECT_FALSE(isMorphEdited(nullptr, 1));
    EXPECT_FALSE(isMorphEdited(&server, 1));
    // The fake is told to answer S_OK here, which is the one result that counts as edited.
    server.fail("isMorphEdited", S_OK);
    EXPECT_TRUE(isMorphEdited(&server, 1));
    EXPECT_EQ(serverCalls(server, "isMorphEdited").back().channel, 1);
    server.fail("isMorphEdited", E_FAIL);
    EXPECT_FALSE(isMorphEdited(&server, 1)) << "a failed comparison is no edit";
}

TEST(ChStripDeviceTest, DisplayTextOfDeviceTexts)
{
    EXPECT_EQ(wideToDisplayText(u"\u221E"), "INF");
    EXPECT_EQ(wideToDisplayText(u" 2.00k"), " 2.00k");
    EXPECT_EQ(wideToDisplayText(nullptr), "");
    // The text is cut to 255 characters, and a null pointer above gives an empty one.
    EXPECT_EQ(wideToDisplayText(std::u16string(300, u'x').c_str()).size(), 255u);
}

} // namespace
} // namespace qb::test
