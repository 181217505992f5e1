#include "devsim/DumpBlob.h"
#include "devsim/DeviceMemory.h"

#include "memapi/model/ParamTable.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <functional>
#include <map>
#include <ostream>

namespace {

using namespace qb;
using namespace qb::devsim;
using Bytes = std::vector<std::uint8_t>;

TEST(AllList, NamesEveryAddressOnceWithAllItsInstances)
{
    std::map<std::uint16_t, std::uint32_t> seen;
    std::uint32_t repeat = 1;
    for (const mem::SceneListEntry& e : allDataList()) {
        if (e.marker) {
            repeat = e.value;
            continue;
        }
        EXPECT_FALSE(seen.contains(e.value)) << e.value;
        seen[e.value] = repeat;
    }
    ASSERT_EQ(seen.size(), std::size_t(mem::ParamAddressCount));
    for (const auto& [address, count] : seen)
        EXPECT_EQ(count, mem::instanceCount(*mem::paramDescriptor(address)))
            << mem::paramDescriptor(address)->name;
}

TEST(SceneDump, DefaultSceneHasTheDocumentedSizeAndFirstBytes)
{
    DeviceMemory memory;
    const Bytes blob = memory.dump(kDumpModeScene);
    ASSERT_EQ(blob.size(), 2888u);
    const Bytes head { 'F', '_', 'C', 'u', 'r', 'r', 'e', 'n', 't', 'S', 'c', 'e', 'n', 'e', 0, 0, 0, 0, 0, 0,
        0, 0, 0, 0, 0x74, 0x27, 0, 0, 0x88, 0x02, 0, 0, 0x80, 0x01, 0x00, 0x04, 0x00, 0x00, 0x01, 0x01, 0x00,
        0x01, 0x01, 0x01 };
    EXPECT_TRUE(std::equal(head.begin(), head.end(), blob.begin()));
    const std::size_t data = 32 + 0x288;
    EXPECT_EQ(std::memcmp(&blob[data], "D_CurrentScene", 14), 0);
    EXPECT_EQ(Bytes(blob.begin() + data + 28, blob.begin() + data + 32), (Bytes { 0x80, 0x08, 0x00, 0x00 }));
    // ChPairOnf of the four channels, then ChFaderLinkOnf (1 by default).
    EXPECT_EQ(Bytes(blob.begin() + data + 32, blob.begin() + data + 40), (Bytes { 0, 0, 0, 0, 1, 1, 1, 1 }));
    EXPECT_EQ(memory.dump(kDumpModeMorphing).size(), 2056u);
    EXPECT_TRUE(memory.dump(4).empty());
}

// A device state reached through the device's own operations, so the rules shaped it.
struct StateCase {
    const char* name;
    std::function<void(DeviceMemory&)> build;
};

void PrintTo(const StateCase& c, std::ostream* os)
{
    *os << c.name;
}

void set(DeviceMemory& m, std::uint16_t address, std::uint16_t channel, std::int32_t value,
    std::uint16_t index = 0)
{
    ASSERT_TRUE(m.write(address, channel, index, value, false));
}

class AllDump : public ::testing::TestWithParam<StateCase> { };

// The "All" dump, loaded into fresh memory by a reader that runs every rule while loading,
// must give the device's memory byte for byte: that is what the server's image gets.
TEST_P(AllDump, LoadsIntoDefaultsByteForByte)
{
    DeviceMemory source;
    GetParam().build(source);
    const Bytes blob = source.dump(kDumpModeAll);
    DeviceMemory target;
    ASSERT_TRUE(readChunkBlob(target.model(), blob, "All"));
    const ImageBytes a = source.snapshot(), b = target.snapshot();
    for (std::size_t i = 0; i < a.size(); ++i)
        ASSERT_EQ(a[i], b[i]) << "first difference at image offset " << i;
    EXPECT_TRUE(target.changesSince(a).empty());
}

INSTANTIATE_TEST_SUITE_P(DeviceStates, AllDump,
    ::testing::Values(StateCase { "Defaults", [](DeviceMemory&) {} },
        StateCase { "PairedStereoStripAndMonoStrip",
            [](DeviceMemory& m) {
                ASSERT_EQ(m.insertEffect(mem::EffectKindChannelStrip, 0, 0), 0);
                set(m, mem::ChPairOnf, 0, 1);
                ASSERT_EQ(m.insertEffect(mem::EffectKindChannelStrip, 2, 1), 0);
                set(m, mem::ChSendMixBus1Level, 2, 90);
                set(m, mem::ChSendMixBus1Pan, 1, -7);
            } },
        StateCase { "MorphPositionOverEditedSlots",
            [](DeviceMemory& m) {
                ASSERT_EQ(m.insertEffect(mem::EffectKindChannelStrip, 1, 0), 0);
                set(m, mem::MorphCompAttack, 1, 250);
                set(m, mem::MorphEqMidGain, 0, 300);
                set(m, mem::FxMorphValue, 0, 7);
                set(m, mem::FxCompRatio, 0, 99); // edited by hand after the morph
                set(m, mem::MorphSystemName, 0, 'X', 3);
            } },
        StateCase { "RoomReverbWithEditsAndLeadAmp",
            [](DeviceMemory& m) {
                set(m, mem::FxRevType, 0, 1);
                set(m, mem::FxRevTime, 0, 40);
                ASSERT_EQ(m.insertEffect(mem::EffectKindGuitar, 3, 1), 0);
                set(m, mem::GtrFxType, 0, 2);
                set(m, mem::GtrFxLeadBass, 0, 3);
            } },
        StateCase { "SoloFaderLinkAndHighRate",
            [](DeviceMemory& m) {
                set(m, mem::ChSendMixBus1SoloOnf, 2, 1);
                set(m, mem::ChFaderLinkOnf, 0, 0);
                set(m, mem::HaInputGain, 0, 1);
                ASSERT_EQ(m.insertEffect(mem::EffectKindChannelStrip, 3, 0), 0);
                set(m, mem::SysFsCode, 0, 5);
            } }),
    [](const auto& info) { return std::string(info.param.name); });

TEST(SceneDump, SceneFromAnotherDeviceLoadsItsValues)
{
    DeviceMemory source;
    set(source, mem::ChSendMixBus1Level, 3, 17);
    set(source, mem::FxRevType, 0, 2);
    set(source, mem::FxRevTime, 0, 33);
    DeviceMemory target;
    ASSERT_TRUE(target.loadDump(kDumpModeScene, source.dump(kDumpModeScene)));
    EXPECT_EQ(target.read(mem::ChSendMixBus1Level, 3), 17);
    EXPECT_EQ(target.read(mem::FxRevType, 0), 2);
    // The reverb-type rule ran first; the later value won.
    EXPECT_EQ(target.read(mem::FxRevTime, 0), 33);
    EXPECT_FALSE(target.loadDump(kDumpModeAll, source.dump(kDumpModeAll)));
}

// A blob written by hand: one section with the given format words and data bytes.
Bytes handBlob(const char* name, const Bytes& format, const Bytes& data, bool bigEndian = false)
{
    Bytes out;
    auto header = [&](const std::string& chunk, std::uint32_t length) {
        Bytes h(32, 0);
        std::memcpy(h.data(), chunk.data(), chunk.size());
        h[16] = bigEndian ? 1 : 0;
        const std::uint32_t tag = 10100;
        for (int i = 0; i < 4; ++i) {
            h[24 + i] = std::uint8_t(tag >> (bigEndian ? 24 - 8 * i : 8 * i));
            h[28 + i] = std::uint8_t(length >> (bigEndian ? 24 - 8 * i : 8 * i));
        }
        out.insert(out.end(), h.begin(), h.end());
    };
    header(std::string("F_") + name, std::uint32_t(format.size()));
    out.insert(out.end(), format.begin(), format.end());
    header(std::string("D_") + name, std::uint32_t(data.size()));
    out.insert(out.end(), data.begin(), data.end());
    return out;
}

TEST(BlobReader, SkipsUnknownAddressesAndForeignSignsButReadsTheirBytes)
{
    DeviceMemory m;
    // 2 instances: address 200 (two bytes each), FxRevTime marked signed (dropped),
    // then ChSendMixBus1Level (kept).
    const Bytes format { 0x80, 0x01, 0x00, 0x02, 0x00, 0xC8, 0x01, 0x02, 0x00, 0x33, 0x00, 0x01, 0x00, 0x0A,
        0x01, 0x01 };
    const Bytes data { 1, 2, 3, 4, 60, 61, 77, 78 };
    ASSERT_TRUE(readChunkBlob(m.model(), handBlob("CurrentScene", format, data), "CurrentScene"));
    EXPECT_EQ(m.read(mem::FxRevTime, 0), 23);
    EXPECT_EQ(m.read(mem::ChSendMixBus1Level, 0), 77);
    EXPECT_EQ(m.read(mem::ChSendMixBus1Level, 1), 78);
}

TEST(BlobReader, BigEndianBlobLoadsTheSameValues)
{
    DeviceMemory m;
    const Bytes format { 0x00, 0x1E, 0x01, 0x02 }; // FxCompAttack, two unsigned bytes
    ASSERT_TRUE(readChunkBlob(m.model(), handBlob("X", format, { 0x00, 0xC8 }, true), "X"));
    EXPECT_EQ(m.read(mem::FxCompAttack, 0), 200);
}

TEST(BlobReader, RefusesWhatItCannotReadWithoutReadingPastTheBlob)
{
    DeviceMemory m;
    const Bytes format { 0x00, 0x0A, 0x01, 0x01 };
    Bytes blob = handBlob("S", format, { 5 });
    EXPECT_FALSE(readChunkBlob(m.model(), blob, "Other"));
    Bytes shortData = handBlob("S", format, {});
    EXPECT_FALSE(readChunkBlob(m.model(), shortData, "S"));
    // The data chunk claims more bytes than the blob has.
    blob[32 + 4 + 28] = 0x40;
    EXPECT_FALSE(readChunkBlob(m.model(), blob, "S"));
    // END_CHUNK first: nothing after it counts.
    Bytes ended(32, 0);
    std::memcpy(ended.data(), "END_CHUNK", 9);
    const Bytes good = handBlob("S", format, { 5 });
    ended.insert(ended.end(), good.begin(), good.end());
    EXPECT_FALSE(readChunkBlob(m.model(), ended, "S"));
    EXPECT_EQ(m.read(mem::ChSendMixBus1Level, 0), 103);
    // An unknown marker ends the walk with an error.
    EXPECT_FALSE(readChunkBlob(m.model(), handBlob("S", { 0x80, 0x02, 0x00, 0x01 }, {}), "S"));
}

// A dump that fails halfway (here an unknown marker after a value that did load) leaves
// the device as it was, as the server does with a damaged blob.
TEST(SceneDump, DamagedDumpChangesNothing)
{
    std::string_view name;
    std::span<const mem::SceneListEntry> list;
    ASSERT_TRUE(dumpSection(kDumpModeScene, name, list));
    const Bytes damaged
        = handBlob(std::string(name).c_str(), { 0x00, 0x0A, 0x01, 0x01, 0x80, 0x02, 0x00, 0x01 }, { 5 });
    DeviceMemory m;
    const ImageBytes before = m.snapshot();
    EXPECT_FALSE(m.loadDump(kDumpModeScene, damaged));
    EXPECT_EQ(m.read(mem::ChSendMixBus1Level, 0), 103);
    EXPECT_TRUE(m.snapshot() == before);
    // The same blob without the damage does load.
    EXPECT_TRUE(
        m.loadDump(kDumpModeScene, handBlob(std::string(name).c_str(), { 0x00, 0x0A, 0x01, 0x01 }, { 5 })));
    EXPECT_EQ(m.read(mem::ChSendMixBus1Level, 0), 5);
}

} // namespace

namespace {

// A scene that leaves a paired channel's strip alone in the last slot, then one that pairs
// again: the pairing rule must not run over that layout, and a later insert must work.
struct BrokenLayoutCase {
    const char* name;
    Bytes format;
    Bytes data;
};

void PrintTo(const BrokenLayoutCase& c, std::ostream* os)
{
    *os << c.name;
}

class BrokenLayout : public ::testing::TestWithParam<BrokenLayoutCase> { };

TEST_P(BrokenLayout, IsClearedInsteadOfCorruptingTheSlots)
{
    DeviceMemory m;
    const BrokenLayoutCase& c = GetParam();
    readChunkBlob(m.model(), handBlob("CurrentScene", c.format, c.data), "CurrentScene");
    EXPECT_TRUE(m.effectSlotsValid());
    // Pair channels 0 and 1 and give them a stereo strip: the rules work on a sound layout.
    std::int32_t one = 1;
    ASSERT_TRUE(m.write(mem::ChPairOnf, 0, 0, one, false));
    EXPECT_EQ(m.insertEffect(mem::EffectKindChannelStrip, 0, 0), 0);
    EXPECT_TRUE(m.effectSlotsValid());
}

INSTANTIATE_TEST_SUITE_P(Scenes, BrokenLayout,
    ::testing::Values(
        // ChPairOnf first (pairs 2-3), then a strip of channel 3 alone in slot 4.
        BrokenLayoutCase { "PairThenLoneStrip",
            { 0x80, 0x01, 0x00, 0x04, 0x00, 0x00, 0x01, 0x01, 0x00, 0x06, 0x01, 0x01 },
            { 0, 0, 1, 1, 0, 0, 0, 4 } },
        // The insert parameters first, then the pairing that would insert over them.
        BrokenLayoutCase { "LoneStripThenPair",
            { 0x80, 0x01, 0x00, 0x04, 0x00, 0x06, 0x01, 0x01, 0x00, 0x00, 0x01, 0x01 },
            { 0, 0, 0, 4, 1, 1, 1, 1 } },
        BrokenLayoutCase {
            "TwoGuitars", { 0x80, 0x01, 0x00, 0x04, 0x00, 0xA2, 0x01, 0x01 }, { 1, 0, 1, 0 } }),
    [](const auto& info) { return std::string(info.param.name); });

} // namespace
