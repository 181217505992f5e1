// The state chunk: golden bytes, round trips, refused streams, the hardware codec's device
// writes and the stream adapter.

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>
#include <string>
#include <vector>

#include "framework/FrameworkGlobals.h"
#include "framework/OJ7QParameterStorage.h"
#include "framework/vst3/MyVstComponent.h"
#include "framework/vst3/OVst3Stream.h"
#include "framework/vst3/StateChunk.h"
#include "memapi/testsupport/FakeMemApi.h"
#include "sdk/vst/IStateCheck.h"
#include "support/ComponentFixture.h"
#include "testhost/MemoryStream.h"
#include "testhost/testsupport/FaultyStream.h"

namespace {

using namespace Kolvarden;
using namespace Kolvarden::Vst;
using Bytes = std::vector<uint8>;
using qb::test::ComponentFixture;
using qb::test::FaultyStream;
using qb::testhost::make;
using qb::testhost::MemoryStream;

// Uses the framework's own encoder, so chunks built from it cannot reveal a wrong byte order. The
// literal bytes in the golden test are what pins the format.
Bytes floatBytes(float v)
{
    uint8 b[4];
    qb::framework::vst3::encodeChunkValue(v, b);
    return Bytes(b, b + 4);
}

// Lays out a chunk as the reader expects it: four tag characters without a terminator, then four
// bytes for each value in parameter order. Three values make 16 bytes. The tag must have at least
// four characters.
Bytes chunk(const char* tag, std::initializer_list<float> values)
{
    Bytes out(tag, tag + 4);
    for (float v : values) {
        const Bytes b = floatBytes(v);
        out.insert(out.end(), b.begin(), b.end());
    }
    return out;
}

// Normalized values in index order, the same order as in a chunk, so a test can compare the whole
// storage with one vector.
std::vector<float> values(OParameterStorageBase* storage)
{
    std::vector<float> out;
    for (int32 i = 0; i < storage->getParameterCount(); ++i)
        out.push_back(storage->getNormalized(i));
    return out;
}

TEST(StateChunkTest, GenericChunkHasTheGoldenBytesAndRoundTrips)
{
    ComponentFixture f;
    // All three values are set, so the golden bytes do not depend on the toy's defaults.
    f.effect()->setParameterFromHost(kToyGain, 0.5f);
    f.effect()->setParameterFromHost(kToyMode, 1.0f);
    f.effect()->setParameterFromHost(kToyBypass, 0.0f);
    auto saved = make<MemoryStream>();
    ASSERT_EQ(f.component->getState(saved.get()), kResultOk);
    // The tag "2620", then big-endian IEEE floats: 3F 00 00 00 is 0.5, 3F 80 00 00 is 1.0 and four
    // zero bytes are 0.0. Changing these bytes means that saved sessions no longer match.
    const Bytes golden
        = { '2', '6', '2', '0', 0x3F, 0x00, 0x00, 0x00, 0x3F, 0x80, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00 };
    EXPECT_EQ(saved->bytes(), golden);

    // A second component starts from its own defaults, so the values it shows afterwards were read
    // from the bytes.
    ComponentFixture g;
    auto in = make<MemoryStream>(golden);
    ASSERT_EQ(g.component->setState(in.get()), kResultOk);
    EXPECT_EQ(values(g.storage()), (std::vector<float> { 0.5f, 1.0f, 0.0f }));
    EXPECT_TRUE(g.component->isStateRestored());
    auto again = make<MemoryStream>();
    ASSERT_EQ(g.component->getState(again.get()), kResultOk);
    EXPECT_EQ(again->bytes(), golden);
}

TEST(StateChunkTest, AnyTagIsRead)
{
    ComponentFixture f;
    // This is the tag the hardware codec writes, so the generic component can also read state
    // saved by a linked one.
    auto in = make<MemoryStream>(chunk("0000", { 0.25f, 0.5f, 1.0f }));
    ASSERT_EQ(f.component->setState(in.get()), kResultOk);
    EXPECT_EQ(values(f.storage()), (std::vector<float> { 0.25f, 0.5f, 1.0f }));
    bool bypass = false;
    f.effect()->getProperty(9, &bypass);
    EXPECT_TRUE(bypass) << "the bypass update ran for the restored value";
    // The read was bracketed by the restoring flag.
    EXPECT_FALSE(toyLogOf("effect.onAllParametersSet restoring=1").empty());
}

// One stream that setState must turn down. The rows are shared with the hardware codec's tests,
// which works because both sides have three parameters and thus the same chunk length.
struct RefusedRow {
    const char* name;
    Bytes bytes;
    int64 readLimit; // bytes the stream delivers before it reports failure; -1 none
    tresult expected;
};

class RefusedChunk : public testing::TestWithParam<RefusedRow> { };

// Nothing of a refused chunk is applied: values, bypass and the restored flag stay.
TEST_P(RefusedChunk, AppliesNothing)
{
    ComponentFixture f;
    // 0.3 occurs in none of the rows, so a first value applied too early would show up in the
    // comparison.
    f.effect()->setParameterFromHost(kToyGain, 0.3f);
    const std::vector<float> before = values(f.storage());
    auto in = make<FaultyStream>(GetParam().bytes);
    if (GetParam().readLimit >= 0)
        in->limitReads(GetParam().readLimit);
    // Setting the gain above may log as well; clearing here leaves only what setState causes.
    toyLog().clear();
    EXPECT_EQ(f.component->setState(in.get()), GetParam().expected);
    EXPECT_EQ(values(f.storage()), before);
    EXPECT_FALSE(f.component->isStateRestored());
    EXPECT_TRUE(toyLogOf("core.setParameter").empty());
}

// Works on its own copy. n must not exceed the size, because resize would then pad with zeros
// instead of cutting.
Bytes cut(Bytes b, size_t n)
{
    b.resize(n);
    return b;
}

// Has to stay above the tables that use it: objects in one source file are initialised in the
// order of their definition, and the rows copy these bytes.
const Bytes kGood = chunk("2620", { 0.5f, 1.0f, 0.0f });
// Several rows begin with a valid value and go wrong later, so a reader that applied values while
// reading would fail them. The cuts count from the tag: 9 bytes are the tag, one value and one
// byte of the next, and 15 lack just the last byte. The read limit of 10 stops two bytes into the
// second value although the data itself is complete.
const RefusedRow kRefusedRows[] = {
    { "empty", {}, -1, kResultFalse },
    { "shortTag", cut(kGood, 3), -1, kResultFalse },
    { "tagOnly", cut(kGood, 4), -1, kResultFalse },
    { "cutInsideAValue", cut(kGood, 9), -1, kResultFalse },
    { "lastValueShort", cut(kGood, 15), -1, kResultFalse },
    { "streamFailsInsideTheValues", kGood, 10, kResultFalse },
    { "notANumber", chunk("2620", { 0.5f, std::numeric_limits<float>::quiet_NaN(), 0.0f }), -1,
        kResultFalse },
    { "infinite", chunk("2620", { std::numeric_limits<float>::infinity(), 0.0f, 0.0f }), -1, kResultFalse },
    { "aboveOne", chunk("2620", { 0.5f, 1.5f, 0.0f }), -1, kResultFalse },
    { "negative", chunk("2620", { -0.25f, 0.5f, 0.0f }), -1, kResultFalse },
};
INSTANTIATE_TEST_SUITE_P(Rows, RefusedChunk, testing::ValuesIn(kRefusedRows),
    [](const testing::TestParamInfo<RefusedRow>& info) { return std::string(info.param.name); });

// The state check answers for the reader: a chunk it takes is read whole by setState, one it
// refuses setState refuses or reads only in part. Asking changes nothing.
struct CheckRow {
    // whole is the expected answer of the check, and also whether setState succeeds and ends
    // exactly at the last byte.
    const char* name;
    Bytes bytes;
    bool whole;
};

Bytes extended(Bytes b, const Bytes& more)
{
    b.insert(b.end(), more.begin(), more.end());
    return b;
}

// Builds the rows for both kinds of component. Surplus data counts as not whole, be it a single
// byte or a complete fourth value.
std::vector<CheckRow> checkRows()
{
    std::vector<CheckRow> rows = {
        { "ownTag", kGood, true },
        { "hardwareTag", chunk("0000", { 0.5f, 1.0f, 0.0f }), true },
        { "anyTag", chunk("ABCD", { 0.0f, 0.0f, 1.0f }), true },
        { "oneByteMore", extended(kGood, { 0 }), false },
        { "oneValueMore", chunk("2620", { 0.5f, 1.0f, 0.0f, 0.5f }), false },
    };
    // Rows with a read limit are left out: their bytes are a good chunk and only the failing
    // stream makes them bad, which a CheckRow cannot express.
    for (const RefusedRow& r : kRefusedRows)
        if (r.readLimit < 0)
            rows.push_back({ r.name, r.bytes, false });
    return rows;
}

class CheckedChunk : public testing::TestWithParam<CheckRow> { };

TEST_P(CheckedChunk, AnswersForTheReaderAndChangesNothing)
{
    ComponentFixture f;
    void* obj = nullptr;
    ASSERT_EQ(f.component->queryInterface(IStateCheck::iid, &obj), kResultOk);
    // queryInterface already added a reference, so the pointer adopts it instead of adding
    // another.
    auto check = IPtr<IStateCheck>::adopt(static_cast<IStateCheck*>(obj));
    f.effect()->setParameterFromHost(kToyGain, 0.3f);
    const std::vector<float> before = values(f.storage());
    toyLog().clear();
    auto in = make<MemoryStream>(GetParam().bytes);
    EXPECT_EQ(check->checkState(in.get()), GetParam().whole ? kResultOk : kResultFalse);
    EXPECT_EQ(values(f.storage()), before);
    EXPECT_FALSE(f.component->isStateRestored());
    // Even a log line would mean that the check touched the effect. The message after << is
    // evaluated only on failure, so front() is not called on an empty log.
    EXPECT_TRUE(toyLog().empty()) << toyLog().front();

    in = make<MemoryStream>(GetParam().bytes);
    const tresult read = f.component->setState(in.get());
    // Success alone is not enough, as setState may accept a chunk and leave surplus bytes unread.
    // The position alone is not enough either: for the empty chunk it is 0, which equals the size,
    // and only the result tells that nothing was restored.
    int64 at = 0;
    in->tell(&at);
    const bool readWhole = read == kResultOk && at == int64(GetParam().bytes.size());
    EXPECT_EQ(readWhole, GetParam().whole) << "setState " << read << ", read to " << at;
}

INSTANTIATE_TEST_SUITE_P(Rows, CheckedChunk, testing::ValuesIn(checkRows()),
    [](const testing::TestParamInfo<CheckRow>& info) { return std::string(info.param.name); });

TEST(StateChunkTest, WritersStopAtTheFirstFailingWrite)
{
    ComponentFixture f;
    // The limits stop the writer at once, inside the tag, right after the tag, and one byte into
    // the second value. The size check shows that nothing more arrives after the failure.
    for (int64 limit : { 0, 3, 4, 9 }) {
        auto out = make<FaultyStream>();
        out->limitWrites(limit);
        EXPECT_EQ(f.component->getState(out.get()), kResultFalse) << limit;
        EXPECT_EQ(int64(out->bytes().size()), limit);
    }
    EXPECT_EQ(f.component->getState(nullptr), kResultFalse);
    EXPECT_EQ(f.component->setState(nullptr), kResultFalse);
}

// ---- the hardware codec -----------------------------------------------------------------

enum HwParam { kHwDrive, kHwMode, kHwLink, kHwCount };

const char* const kHwModes[] = { "A", "B", "C", nullptr };
const char* const kHwOnOff[] = { "Off", "On", nullptr };
// Indexed by HwParam, so the rows must keep the order of the enum, as must the initial values
// below.
const ParameterDescriptor kHwParams[kHwCount] = {
    { kParameterContinuous, 0.0f, 10.0f, 0.0f, "Drive", "", standardFormatterSet(1), nullptr, 0, 0 },
    { kParameterList, 0.0f, 0.0f, 0.0f, "Mode", "", standardFormatterSet(7), kHwModes, 0, 0 },
    { kParameterOnOff, 0.0f, 0.0f, 0.0f, "Link", "", standardFormatterSet(7), kHwOnOff, 0, 0 },
};
const float kHwInit[kHwCount] = { 0, 0, 0 };
const ProgramDescriptor kHwPrograms[] = { { "Init", kHwInit } };

// Plain = 10 x normalized, so 0.25 is 2.5 and 0.24 is 2.4.
float linearPlain(float v, float min, float max)
{
    return min + v * (max - min);
}
// The inverse of linearPlain; min and max must differ.
float linearNormalized(float p, float min, float max)
{
    return (p - min) / (max - min);
}
// Given to kHwDrive alone, so that the rounding checks rest on arithmetic visible here.
const OFormatterSet kLinear = { nullptr, linearPlain, linearNormalized };

class HwStorage : public OJ7QParameterStorage {
public:
    int32_t getEffectTypeId() override { return 5; }
};

// Builds the codec directly on a fake device, an effect and a storage, without a host or a
// complete component. The storage is not attached to the device here; the codec gets the device
// pointer itself.
class HardwareCodecTest : public testing::Test {
protected:
    void SetUp() override
    {
        toyLog().clear();
        FrameworkGlobals::acquireOk();
        effect = new ToyEffect(&link);
        storage = new HwStorage;
        effect->attachStorage(storage, kHwParams, kHwPrograms, 1, kHwCount);
        storage->setFormatters(kHwDrive, &kLinear);
        // The link parameter is mapped to 164 on purpose, as a mapped parameter whose value must
        // not be sent.
        const AddressMapEntry map[]
            = { { kHwDrive, 29 }, { kHwMode, 33 }, { kHwLink, 164 }, { kAddressMapEnd, 0 } };
        storage->setAddressMap(map);
        device = qb::test::FakeMemApi::create();
        codec = new MyVst::Component(device, effect, storage, 2);
    }
    void TearDown() override
    {
        // The codec goes first because it was given pointers to all the others, and the fixture's
        // reference to the device goes last.
        codec->release();
        effect->releaseAll();
        delete effect;
        device->Release();
    }
    ToyLink link;
    OEffect* effect = nullptr;
    HwStorage* storage = nullptr;
    qb::test::FakeMemApi* device = nullptr;
    MyVst::Component* codec = nullptr;
};

TEST_F(HardwareCodecTest, RestoreWritesDeviceAddressesWithRoundedPlainValues)
{
    // Drive 0.25 is plain 2.5 and rounds to 3; mode 1.0 is the last of three entries, plain 2. In
    // the journal the address comes first, then the 2 handed to the codec in SetUp, then the
    // value.
    auto in = make<MemoryStream>(chunk("2620", { 0.25f, 1.0f, 1.0f }));
    ASSERT_EQ(codec->setState(in.get()), kResultOk);
    // 164 has no device address; every other value is written, even when unchanged.
    EXPECT_EQ(device->journalOf("setValue"),
        (std::vector<std::string> { "setValue 29 2 3 send", "setValue 33 2 2 send" }));
    in = make<MemoryStream>(chunk("0000", { 0.24f, 0.0f, 0.0f }));
    // Drops the first restore's entries, so that the next check sees only the second.
    device->takeJournal();
    ASSERT_EQ(codec->setState(in.get()), kResultOk);
    EXPECT_EQ(device->journalOf("setValue 29"), std::vector<std::string> { "setValue 29 2 2 send" });
    // Only the device gets the rounded number: it was sent 2, while the storage keeps 0.24 and not
    // the 0.2 that 2 would convert back to.
    EXPECT_FLOAT_EQ(storage->getNormalized(kHwDrive), 0.24f);
}

TEST_F(HardwareCodecTest, ARefusedChunkWritesNothingToTheDevice)
{
    // One codec takes all rows in turn, so the two checks after the loop cover the whole series:
    // any applied row would have left a journal entry or moved the drive from its initial 0.
    for (const RefusedRow& row : kRefusedRows) {
        auto in = make<FaultyStream>(row.bytes);
        if (row.readLimit >= 0)
            in->limitReads(row.readLimit);
        EXPECT_EQ(codec->setState(in.get()), row.expected) << row.name;
    }
    EXPECT_TRUE(device->journalOf("setValue").empty());
    EXPECT_FLOAT_EQ(storage->getNormalized(kHwDrive), 0.0f);
}

TEST_F(HardwareCodecTest, ItsCheckAnswersLikeTheGenericOneAndWritesNothing)
{
    // The same rows as for the generic component, so the two checks cannot drift apart unnoticed.
    for (const CheckRow& row : checkRows()) {
        auto in = make<MemoryStream>(row.bytes);
        EXPECT_EQ(codec->checkState(in.get()), row.whole ? kResultOk : kResultFalse) << row.name;
    }
    EXPECT_TRUE(device->journalOf("setValue").empty());
    EXPECT_FLOAT_EQ(storage->getNormalized(kHwDrive), 0.0f);
    EXPECT_EQ(codec->checkState(nullptr), kResultFalse);
}

TEST_F(HardwareCodecTest, SavesWithItsOwnTagAndRefusesWithoutItsObjects)
{
    effect->setParameterFromHost(kHwDrive, 0.5f);
    auto out = make<MemoryStream>();
    ASSERT_EQ(codec->getState(out.get()), kResultOk);
    EXPECT_EQ(out->bytes(), chunk("0000", { 0.5f, 0.0f, 0.0f }));
    // The effect and the storage are present; the device pointer is null, and that is enough to
    // refuse both reading and writing.
    auto* bare = new MyVst::Component(nullptr, effect, storage, 0);
    EXPECT_EQ(bare->setState(out.get()), kResultFalse);
    EXPECT_EQ(bare->getState(out.get()), kResultFalse);
    // Starts non-null to show that a refused query clears the pointer. Without a device even
    // FUnknown is refused.
    void* obj = this;
    EXPECT_EQ(bare->queryInterface(FUnknown::iid, &obj), kNoInterface);
    EXPECT_EQ(obj, nullptr);
    bare->release();
}

// A half goes up, so 2.5 gives 3 and not the even 2. Values beyond int32 stop at its limits;
// converting such a float directly would be undefined behaviour in C++.
TEST(HardwareCodecRounding, HalfUpAndSaturated)
{
    EXPECT_EQ(MyVst::roundedDeviceValue(2.5f), 3);
    EXPECT_EQ(MyVst::roundedDeviceValue(2.4f), 2);
    EXPECT_EQ(MyVst::roundedDeviceValue(0.0f), 0);
    EXPECT_EQ(MyVst::roundedDeviceValue(1e20f), std::numeric_limits<int32>::max());
    EXPECT_EQ(MyVst::roundedDeviceValue(-1e20f), std::numeric_limits<int32>::min());
}

// ---- the stream adapter -----------------------------------------------------------------

struct SeekRow {
    const char* name;
    int32 offset;
    int32 origin;
    int32 expected;
};

class StreamSeek : public testing::TestWithParam<SeekRow> { };

TEST_P(StreamSeek, TakesTheOrigin)
{
    auto bytes = make<MemoryStream>(Bytes(20, 7));
    OVst3Stream stream(bytes.get());
    // Starting at 5 keeps the origins apart in a 20-byte stream: 3 from the current position is 8,
    // from the start 3, and -4 from the end is 16.
    stream.seek(5, 0);
    EXPECT_EQ(stream.seek(GetParam().offset, GetParam().origin), GetParam().expected);
}

// seek returns the new position. An unknown origin counts as the start, and a target before the
// start gives 0, so a caller cannot tell a refusal from position 0 by the result.
const SeekRow kSeekRows[] = {
    { "fromStart", 3, 0, 3 },
    { "fromCurrent", 3, 1, 8 },
    { "fromEnd", -4, 2, 16 },
    { "unknownIsFromStart", 2, 5, 2 },
    { "refusedGivesZero", -30, 0, 0 },
};
INSTANTIATE_TEST_SUITE_P(Rows, StreamSeek, testing::ValuesIn(kSeekRows),
    [](const testing::TestParamInfo<SeekRow>& info) { return std::string(info.param.name); });

TEST(StreamAdapterTest, ReportsPartialCountsAndKeepsThePositionForTheSize)
{
    auto bytes = make<FaultyStream>(Bytes { 1, 2, 3, 4, 5, 6 });
    {
        OVst3Stream stream(bytes.get());
        // One reference is the test's own, the other the adapter's. The inner block ends the
        // adapter so that the last check can see its reference returned.
        EXPECT_EQ(bytes->refCount(), 2u) << "one reference held";
        stream.seek(2, 0);
        EXPECT_EQ(stream.getSize(), 6);
        EXPECT_EQ(stream.tell(), 2);
        // From position 2 four bytes remain, so a count of 3 comes from the limit and not from the
        // end of the data. The first byte read is 3, which also confirms that getSize left the
        // position alone.
        bytes->limitReads(3);
        uint8 buffer[8] = {};
        EXPECT_EQ(stream.read(buffer, 8), 3) << "a cut read still reports its count";
        EXPECT_EQ(buffer[0], 3);
    }
    EXPECT_EQ(bytes->refCount(), 1u);
}

} // namespace
