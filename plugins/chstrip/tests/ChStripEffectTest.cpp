// The channel-strip effect: its slots and their queries, the morph between them, the links of
// the three bypasses, and its state data: saved, loaded, written to the device in order, and
// refused whole when damaged.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <filesystem>
#include <limits>
#include <random>
#include <string>
#include <vector>

#include "chstrip/ChStripDevice.h"
#include "chstrip/ChStripFile.h"
#include "chstrip/ChStripParameters.h"
#include "chstrip/Channel_Strip.h"
#include "chstrip/MorphBlock.h"
#include "chstrip/PZBX_Manager.h"
#include "framework/OMemoryStream.h"
#include "memapi/model/ParamMemoryModel.h"
#include "support/ChStripFixtures.h"
#include "testsupport/TempDir.h"

namespace qb::test {
namespace {

using namespace qb::chstrip;
using Row = std::array<int32_t, 17>;

// Reads parameters 1 to 17, which are the morph's columns 0 to 16. Parameter 0, Drive, is not
// morphed and stays out.
Row plainsOf(ChStripInstance& strip)
{
    Row row {};
    for (int32_t j = 0; j < 17; ++j) {
        row[std::size_t(j)] = strip.plain(j + 1);
    }
    return row;
}

// Brings a slot of the morph table into the int32_t form of plainsOf, so the two can be compared
// directly.
Row rowOf(const MorphRow& r)
{
    Row row {};
    std::copy(r.begin(), r.end(), row.begin());
    return row;
}

TEST(ChStripEffectTest, StartsWithTheDevicesOwnDataSet)
{
    ChStripInstance strip;
    OChannel_StripEffect& e = strip.effect();
    EXPECT_STREQ(e.getProgramName(), "01 Basic");
    EXPECT_FALSE(OChannel_StripEffect(nullptr).getMorphingFlag());
    // The same slots as the device's default memory.
    std::array<uint8_t, qb::mem::kImageSize> image {};
    // The model works on the image passed to it and fills it with the device's defaults. On unit 0
    // the slot number is itself the channel, and address 66 + j holds column j.
    qb::mem::ParamMemoryModel model(image);
    model.buildDefaultImage();
    for (int32_t s = 0; s < kMorphSlots; ++s) {
        EXPECT_TRUE(e.isSlotFilled(s));
        for (int32_t j = 0; j < kMorphColumns; ++j) {
            // Starts at -1, which getSlotValue also gives for a bad index.
            int32_t v = -1;
            ASSERT_EQ(model.getValue(uint16_t(66 + j), uint16_t(s), 0, v), 0);
            EXPECT_EQ(e.getSlotValue(s, j), v) << s << "/" << j;
        }
    }
    // Slots run from 0 to 8. Outside the table a slot counts as not filled, a slot value reads -1
    // and a parameter identifier reads -2.
    EXPECT_FALSE(e.isSlotFilled(9));
    EXPECT_FALSE(e.isSlotFilled(10));
    EXPECT_FALSE(e.isSlotFilled(-1));
    EXPECT_EQ(e.getSlotValue(10, 0), -1);
    EXPECT_EQ(e.getSlotValue(0, 17), -1);
    EXPECT_EQ(e.getMorphParameterId(0, 16), 17);
    EXPECT_EQ(e.getMorphParameterId(0, 0), 1);
    EXPECT_EQ(e.getMorphParameterId(10, 0), -2);
    EXPECT_EQ(e.getMorphParameterId(0, 17), -2);

    // A name longer than 255 characters is cut, and a null name leaves the current one in place.
    e.setProgramName(std::string(300, 'p').c_str());
    EXPECT_EQ(std::string(e.getProgramName()), std::string(255, 'p'));
    e.setProgramName(nullptr);
    EXPECT_EQ(std::string(e.getProgramName()).size(), 255u);
}

struct MorphCase {
    const char* name;
    int32_t morph; // plain 0..120
    std::vector<int32_t> filled; // slots left filled (empty: all)
    Row expected;
};

// These rows are copied into kMorphCases below, so they must be defined ahead of it: within a file
// such constants are initialised from top to bottom.
const Row kSlot0 = rowOf(initialMorphTable()[0]);
const Row kSlot2 = rowOf(initialMorphTable()[2]);
const Row kSlot4 = rowOf(initialMorphTable()[4]);
const Row kSlot8 = rowOf(initialMorphTable()[8]);

// The range 0 to 120 spans nine slots, 15 steps apart. Morph 33 is 2 + 3/15, so it blends slots 2
// and 3 with a weight of 0.2 on slot 3; 69 is 4 + 9/15. With slots 1 and 2 empty, 20 is 1 + 5/15,
// which gives slot 3 a weight of one third against slot 0. A single filled slot applies at any
// position.
const MorphCase kMorphCases[] = {
    { "Zero", 0, {}, kSlot0 },
    { "Seven", 7, {}, { 175, 164, 37, 1, 100, 70, 39, 166, 12, 113, 166, 63, 194, 12, 31, 166, 180 } },
    { "ThirtyIsSlot2Whole", 30, {}, kSlot2 },
    // Double precision, as the device computes it: exact arithmetic would give 235 and 100.
    { "ThirtyThree", 33, {}, { 153, 171, 62, 1, 100, 88, 70, 234, 12, 114, 114, 70, 252, 16, 28, 103, 180 } },
    { "SixtyNine", 69, {}, { 206, 85, 78, 0, 96, 60, 57, 99, 12, 112, 244, 75, 136, 17, 31, 248, 180 } },
    { "OneTwenty", 120, {}, kSlot8 },
    { "OnlySlot4AtZero", 0, { 4 }, kSlot4 },
    { "OnlySlot4AtFifty", 50, { 4 }, kSlot4 },
    { "OnlySlot4AtOneTwenty", 120, { 4 }, kSlot4 },
    // Slots 1 and 2 empty: between slot 0 and 3, weighted by the fraction past slot 1.
    { "EmptySlotsBetween", 20, { 0, 3, 4, 5, 6, 7, 8 },
        { 183, 151, 44, 1, 100, 68, 43, 133, 12, 114, 178, 70, 182, 13, 31, 174, 180 } },
};

class MorphTest : public ::testing::TestWithParam<MorphCase> { };

TEST_P(MorphTest, AppliesTheSlots)
{
    const MorphCase& c = GetParam();
    ChStripInstance strip;
    if (!c.filled.empty()) {
        MorphTable table = initialMorphTable();
        for (int32_t s = 0; s < kMorphSlots; ++s) {
            if (std::find(c.filled.begin(), c.filled.end(), s) == c.filled.end()) {
                // One empty mark in any column tested, here column 5, is enough to make the whole
                // slot count as empty.
                table[std::size_t(s)][5] = kMorphEmpty;
            }
        }
        const auto block = makeMorphBlock(table, {});
        strip.effect().loadMorphBlock(block.data(), 512);
    }
    // Setting Morph is what applies the slots. The parameters are then read back as plain values.
    strip.setPlain(kMorph, c.morph);
    EXPECT_EQ(plainsOf(strip), c.expected);
    EXPECT_TRUE(strip.effect().getMorphingFlag());
    // Every morphed parameter is reported to the host, in column order.
    std::vector<int32_t> reported;
    for (int32_t j = 1; j <= 17; ++j) {
        reported.push_back(j);
    }
    // The match is exact: Morph itself and Drive are not in the list, and no parameter appears
    // twice.
    EXPECT_EQ(strip.link().changed, reported);
}

INSTANTIATE_TEST_SUITE_P(Cases, MorphTest, ::testing::ValuesIn(kMorphCases),
    [](const ::testing::TestParamInfo<MorphCase>& info) { return info.param.name; });

TEST(ChStripEffectTest, MorphWithoutFilledSlotsChangesNothing)
{
    ChStripInstance strip;
    MorphTable table = initialMorphTable();
    for (auto& row : table) {
        // Marks each of the nine slots as empty through its first column, so there is nothing left
        // to blend.
        row[0] = kMorphEmpty;
    }
    const auto block = makeMorphBlock(table, {});
    strip.effect().loadMorphBlock(block.data(), 512);
    const Row before = plainsOf(strip);
    strip.setPlain(kMorph, 60);
    EXPECT_EQ(plainsOf(strip), before);
    // The flag stays clear and the host hears of no change, because no slot was applied.
    EXPECT_FALSE(strip.effect().getMorphingFlag());
    EXPECT_TRUE(strip.link().changed.empty());
    // No check follows this call. It only has to return when the position is not a number.
    strip.effect().applyMorph(kMorph, std::numeric_limits<float>::quiet_NaN());
}

TEST(ChStripEffectTest, SlotValuesOutsideTheRangesAreHeldToThem)
{
    ChStripInstance strip;
    MorphTable table = initialMorphTable();
    table[0][0] = 20; // Attack below its 57
    table[0][3] = 7; // Knee above Hard
    table[0][13] = 1000; // Mid Q above its 60
    table[0][10] = int16_t(-32768); // High G as a negative 16-bit value
    const auto block = makeMorphBlock(table, {});
    strip.effect().loadMorphBlock(block.data(), 512);
    // Position 0 takes slot 0 alone, so the values set above arrive without being blended with a
    // neighbour. They end at the nearest limit: 20 becomes 57, 7 becomes 2, 1000 becomes 60 and
    // -32768 becomes 0.
    strip.setPlain(kMorph, 0);
    EXPECT_EQ(strip.plain(kAttack), 57);
    EXPECT_EQ(strip.plain(kKnee), 2);
    EXPECT_EQ(strip.plain(kMidQ), 60);
    EXPECT_EQ(strip.plain(kHighG), 0);
    for (int32_t i = 1; i <= 17; ++i) {
        // The normalized values must stay within 0 to 1 as well, for each of the 17 morphed
        // parameters.
        const float n = strip.storage().getNormalized(i);
        EXPECT_TRUE(n >= 0.0f && n <= 1.0f) << i;
    }
}

TEST(ChStripEffectTest, BypassLinks)
{
    struct Step {
        int32_t index;
        int32_t value;
        int32_t eq, comp, bypass; // afterwards
    };
    // The steps run on one strip and build on each other, so their order matters. The second finds
    // the equalizer already bypassed by the first, which is why bypassing the compressor turns
    // Bypass on. In the sixth only one section is bypassed and Bypass stays off.
    const std::vector<Step> steps = {
        { kEqBypass, 1, 1, 0, 0 },
        { kCompBypass, 1, 1, 1, 1 }, // both sections bypassed: Bypass on
        { kCompBypass, 0, 1, 0, 0 }, // one back on: Bypass off
        { kBypass, 1, 1, 1, 1 }, // Bypass sets both
        { kBypass, 0, 0, 0, 0 }, // and clears both, whatever they were before
        { kCompBypass, 1, 0, 1, 0 },
        { kBypass, 0, 0, 0, 0 },
    };
    ChStripInstance strip;
    for (const Step& s : steps) {
        strip.setPlain(s.index, s.value);
        EXPECT_EQ(strip.plain(kEqBypass), s.eq) << s.index << "=" << s.value;
        EXPECT_EQ(strip.plain(kCompBypass), s.comp) << s.index << "=" << s.value;
        EXPECT_EQ(strip.plain(kBypass), s.bypass) << s.index << "=" << s.value;
    }
}

std::vector<uint8_t> saved(ChStripInstance& strip)
{
    // The buffer has to be larger than the state. It is then shortened to the position the stream
    // reached, so the size of the result is the number of bytes written.
    std::vector<uint8_t> buffer(1000);
    OMemoryStream stream(buffer.data(), int32_t(buffer.size()), 0);
    strip.effect().writeExtraState(&stream);
    buffer.resize(std::size_t(stream.tell()));
    return buffer;
}

// Takes the bytes by value, so the stream works on a copy and the caller's state can be used
// again.
void load(ChStripInstance& strip, std::vector<uint8_t> bytes)
{
    OMemoryStream stream(bytes.data(), 0, int32_t(bytes.size()));
    strip.effect().readExtraState(&stream);
}

// A strip moved away from its defaults in every part the state holds.
void customise(ChStripInstance& strip)
{
    MorphTable table = initialMorphTable();
    // Slot 5, column 2 gets a value that can be recognised later among the records sent to the
    // server.
    table[5][2] = 99;
    const auto block = makeMorphBlock(table, {});
    strip.effect().loadMorphBlock(block.data(), 512);
    // Morph has to be set before the single parameters. It rewrites parameters 1 to 17, and the 90
    // for the mid frequency would be lost if it came first.
    strip.setPlain(kMorph, 50);
    strip.setPlain(kDrive, 150);
    strip.setPlain(kMidF, 90);
    strip.setPlain(kEqBypass, 1);
    strip.effect().setProgramName("Warm Vocal");
}

// What a load may change, gathered for comparison: the normalized values of all parameters, the
// program name and the morph table. The default comparison is exact, down to the floats.
struct Snapshot {
    std::vector<float> values;
    std::string name;
    MorphTable morph;
    bool operator==(const Snapshot&) const = default;
};

Snapshot snapshot(ChStripInstance& strip)
{
    Snapshot s;
    for (int32_t i = 0; i < kParamCount; ++i) {
        s.values.push_back(strip.storage().getNormalized(i));
    }
    s.name = strip.effect().getProgramName();
    s.morph = strip.effect().getMorphTable();
    return s;
}

TEST(ChStripEffectTest, StateRoundTrip)
{
    ChStripInstance source;
    customise(source);
    EXPECT_EQ(source.effect().getChunkSize(), kChStripDataSize);
    // Drops whatever customise reported, so that only the two notifications of the save are left.
    source.link().notifications.clear();
    const auto state = saved(source);
    EXPECT_EQ(state.size(), std::size_t(kChStripDataSize));
    EXPECT_EQ(source.link().notifications, (std::vector<int32_t> { kNotifySaveBegin, kNotifySaveEnd }));

    ChStripInstance target;
    load(target, state);
    EXPECT_EQ(snapshot(target), snapshot(source));
    EXPECT_EQ(target.link().notifications.front(), kNotifyLoadBegin);
    EXPECT_EQ(target.link().notifications.back(), kNotifyLoadEnd);
    // Saving the loaded strip again shows that nothing was rounded or lost on the way through.
    EXPECT_EQ(saved(target), state) << "saved again byte for byte";
}

TEST(ChStripEffectTest, StoredValuesAreHeldToTheNormalizedRange)
{
    ChStripInstance source;
    auto state = saved(source);
    // The parameter values start at byte 632 as 4-byte floats in index order, so Drive, index 0,
    // is at 632 and index 2 would be at 640. The copy by memcpy avoids any demand on alignment.
    const auto setValue = [&](int32_t index, float v) { std::memcpy(&state[632 + 4 * index], &v, 4); };
    setValue(kDrive, std::numeric_limits<float>::quiet_NaN());
    setValue(kRatio, 1.5f);
    setValue(kMidG, -3.0f);
    ChStripInstance target;
    // A value that differs from the stored one, so it can be seen that the NaN left it alone. The
    // other two are held to the ends of the range: 1.5 gives Ratio its top value 120, and -3 gives
    // the mid gain 0.
    target.setPlain(kDrive, 33);
    load(target, state);
    EXPECT_EQ(target.plain(kDrive), 33) << "NaN is not applied";
    EXPECT_EQ(target.plain(kRatio), 120);
    EXPECT_EQ(target.plain(kMidG), 0);
}

TEST(ChStripEffectTest, DamagedStateAppliesNothing)
{
    ChStripInstance source;
    customise(source);
    const auto state = saved(source);

    ChStripInstance target;
    FakeMemApi server;
    useStripRanges(server);
    target.storage().attachDevice(&server, 1, false);
    // Forgets the calls made while attaching. The checks at the end then cover everything from
    // here on.
    server.clearCalls();
    target.setPlain(kRelease, 250);
    const Snapshot before = snapshot(target);

    // The fixed seed makes the sequence of damage the same on each run, so a reported run number
    // can be repeated.
    std::mt19937 random(7);
    int damaged = 0;
    // Goes on until 300 states were really damaged, with 3000 tries as the upper bound.
    for (int run = 0; run < 3000 && damaged < 300; ++run) {
        auto bytes = state;
        // Damage late in the document, so that much of it reads before the error is found.
        const std::size_t at = 300 + random() % (bytes.size() - 300);
        switch (run % 3) {
        case 0:
            bytes.resize(at);
            break;
        case 1:
            // The header takes the 8 bytes from 624 to 631, right before the values. The random
            // byte may equal the one it replaces, in which case nothing is damaged.
            bytes[624 + random() % 8] = uint8_t(random()); // the "PRM " header
            break;
        default:
            // Four extra bytes shift everything behind them, so later parts are no longer where
            // the reader expects them.
            bytes.insert(bytes.begin() + std::ptrdiff_t(at), 4, 0xFF);
            break;
        }
        ChStripFileError error;
        ChStripValues v {};
        MorphName n {};
        MorphTable t {};
        OMemoryStream probe(bytes.data(), 0, int32_t(bytes.size()));
        // A state that still reads well is skipped, since the load would rightly apply it. Only
        // states the file reader refuses are counted and loaded into the strip.
        if (readChStripFile(0, probe, error, v, n, t)) {
            continue;
        }
        ++damaged;
        target.link().notifications.clear();
        load(target, bytes);
        ASSERT_EQ(snapshot(target), before) << "run " << run;
        // A refused load announces its beginning but no end, and the strip matches the snapshot
        // taken before the first one.
        ASSERT_EQ(target.link().notifications, (std::vector<int32_t> { kNotifyLoadBegin }));
    }
    // Makes sure the loop met enough refused states, as otherwise the checks inside it might have
    // run rarely or not at all.
    EXPECT_EQ(damaged, 300);
    EXPECT_TRUE(serverCalls(server, "setValue").empty());
    EXPECT_TRUE(morphTables(server).empty());
    // The server is declared after the strip and so is destroyed first. Detaching here ends the
    // strip's use of it before that happens.
    target.storage().attachDevice(nullptr, 0, false);
}

// The state data of a customised strip.
std::vector<uint8_t> customisedState()
{
    ChStripInstance source;
    customise(source);
    return saved(source);
}

// A PZBX folder in dir holding the data sets (name, identifier), each with the initial slots.
std::string morphFolder(
    const TempDir& dir, const std::vector<std::pair<std::string, std::array<uint8_t, 4>>>& sets)
{
    const std::string root = dir.path() + "/PZBX";
    // The folder is created even when there are no sets, so a strip can be given an existing but
    // empty one.
    std::filesystem::create_directories(root);
    for (const auto& [name, id] : sets) {
        writeFile(root + "/" + name + ".pzqx", makeMorphBlock(initialMorphTable(), id));
    }
    return root;
}

TEST(ChStripEffectTest, LoadSelectsSendsAndWritesInOrder)
{
    TempDir dir("chst");
    // One name is the beginning of the other, so the selection must go by the whole name.
    const std::string root = morphFolder(dir, { { "Warm Vocal", {} }, { "Warm Vocal 2", {} } });
    const auto state = customisedState();

    ChStripInstance target(false, root);
    FakeMemApi server;
    useStripRanges(server);
    target.storage().attachDevice(&server, 2, false);
    server.clearCalls();
    load(target, state);

    PZBX_Data* selected = target.storage().getMorphDataManager()->getSelection();
    ASSERT_NE(selected, nullptr);
    EXPECT_STREQ(selected->getName(), "Warm Vocal");

    // The morph block first, with the state's name and slots, on unit 2 (reads aside).
    std::vector<ServerCall> all = serverCalls(server);
    // Reads may fall anywhere between the writes and are removed, so that the order of the writes
    // can be compared directly.
    std::erase_if(all, [](const ServerCall& call) { return call.op == "getValue"; });
    ASSERT_FALSE(all.empty());
    EXPECT_EQ(all[0].op, "setMorphingTable");
    const auto tables = morphTables(server);
    ASSERT_EQ(tables.size(), 1u);
    const auto& records = tables[0];
    ASSERT_EQ(records.size(), 414u);
    EXPECT_EQ(records[0].value, 'W');
    // The name has ten characters, so record 10 is its end.
    EXPECT_EQ(records[10].value, 0);
    // The slot values begin at record 260 with 17 per slot, which puts slot 5, column 2 at 347.
    // This is the 99 set by customise, and its channel on unit 2 is 23.
    EXPECT_EQ(records[260 + 17 * 5 + 2].value, 99);
    EXPECT_EQ(records[260 + 17 * 5 + 2].channel, 2 * 9 + 5);
    // The server keeps the strip's values: the state's own follow.
    EXPECT_EQ(records.back().address, kMorphTableEnd);
    EXPECT_EQ(records.back().value, 1);

    // Then Morph and parameters 0..19, each with its plain value.
    std::vector<ServerCall> expected;
    // The expected write uses the address from the parameter map and the value the loaded strip
    // now holds.
    const auto write = [&](int32_t index) {
        expected.push_back({ "setValue", uint16_t(deviceAddress(index)), 2, 0, target.plain(index), true });
    };
    write(kMorph);
    for (int32_t i = 0; i < kMorph; ++i) {
        write(i);
    }
    // Everything after the morph table. The comparison is exact, so a repeated or additional write
    // would fail it.
    const std::vector<ServerCall> calls(all.begin() + 1, all.end());
    EXPECT_EQ(calls, expected);
    // The values set after Morph in customise reach the device as they were saved, not as the
    // morph at 50 would compute them.
    EXPECT_EQ(server.storedValue(29, 2), 150);
    EXPECT_EQ(server.storedValue(43, 2), 90);
    EXPECT_EQ(server.storedValue(39, 2), 50);
    EXPECT_EQ(target.link().notifications.back(), kNotifyLoadEnd);
    target.storage().attachDevice(nullptr, 0, false);
}

// The state names its data set but holds no identifier: a load must not take the device's
// away from a set of that name.
struct IdentifierCase {
    const char* name;
    const char* onDevice; // the device's MorphSystemName
    std::array<uint8_t, 4> deviceId;
    bool installed; // "Warm Vocal" is among the installed data sets, with the id "WV01"
    std::array<uint8_t, 4> sent;
};

// The device's own identifier wins when its set has the name in the state, even though the
// installed set of that name has another. If the device holds a different set, the installed one
// supplies the identifier. If the name is found in neither place, four zeros are sent.
const IdentifierCase kIdentifierCases[] = {
    { "TheDevicesSetKeepsItsOwn", "Warm Vocal", { 'D', 'V', '0', '7' }, true, { 'D', 'V', '0', '7' } },
    { "AnotherSetOnTheDeviceTakesTheInstalledOnes", "01 Basic", { '0', '0', '0', '1' }, true,
        { 'W', 'V', '0', '1' } },
    { "ASetNowhereHasNone", "01 Basic", { '0', '0', '0', '1' }, false, { 0, 0, 0, 0 } },
};

class IdentifierTest : public ::testing::TestWithParam<IdentifierCase> { };

TEST_P(IdentifierTest, LoadSendsTheDataSetsIdentifier)
{
    const IdentifierCase& c = GetParam();
    TempDir dir("chst");
    const std::string root
        = c.installed ? morphFolder(dir, { { "Warm Vocal", { 'W', 'V', '0', '1' } } }) : morphFolder(dir, {});
    const auto state = customisedState();

    ChStripInstance target(false, root);
    FakeMemApi server;
    useStripRanges(server);
    // The comparison with <= also stores the terminating zero, so the name on the device has a
    // definite end.
    for (uint16_t i = 0; i <= std::strlen(c.onDevice); ++i) {
        server.setStoredValue(kMorphSystemName, 2, c.onDevice[i], i);
    }
    for (uint16_t i = 0; i < 4; ++i) {
        server.setStoredValue(kMorphSystemId, 2, c.deviceId[i], i);
    }
    // The name and identifier are already on the device when the strip attaches, as the load has
    // to find them there.
    target.storage().attachDevice(&server, 2, false);
    load(target, state);

    const auto tables = morphTables(server);
    ASSERT_EQ(tables.size(), 1u);
    for (int i = 0; i < 4; ++i) {
        // The identifier's four records follow the 256 of the name, at positions 256 to 259.
        EXPECT_EQ(tables[0][std::size_t(256 + i)].address, kMorphSystemId);
        EXPECT_EQ(tables[0][std::size_t(256 + i)].value, c.sent[std::size_t(i)]) << i;
    }
    target.storage().attachDevice(nullptr, 0, false);
}

INSTANTIATE_TEST_SUITE_P(ChStripEffectTest, IdentifierTest, ::testing::ValuesIn(kIdentifierCases),
    [](const auto& info) { return std::string(info.param.name); });

TEST(ChStripEffectTest, PropertyAnswersTheMorphDataManager)
{
    ChStripInstance strip;
    PZBX_Manager* manager = nullptr;
    // The answer is written through the pointer passed in, so its type has to match the property:
    // a manager here, the effect itself for property 0.
    ASSERT_TRUE(strip.effect().getProperty(kPropertyMorphDataManager, &manager));
    EXPECT_EQ(manager, strip.storage().getMorphDataManager());
    OEffect* self = nullptr;
    ASSERT_TRUE(strip.effect().getProperty(0, &self));
    EXPECT_EQ(self, &strip.effect());

    // An effect made with a null argument still has to answer: the manager is refused and a
    // normalized value reads 0.
    OChannel_StripEffect bare(nullptr);
    EXPECT_FALSE(bare.getProperty(kPropertyMorphDataManager, &manager));
    EXPECT_EQ(bare.getNormalized(3), 0.0f);
}

} // namespace
} // namespace qb::test
