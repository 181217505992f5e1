// Scene and morphing-table blobs through the MemAPI object: what the getters return, what a
// load changes and reports, and what reaches the device (a recording device side).
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <string>
#include <vector>

#include "memapi/device/DeviceCommand.h"
#include "memapi/model/ParamAddress.h"
#include "memapi/model/ParamMemoryImage.h"
#include "memapi/model/ParamTable.h"
#include "memapi/model/SceneChunk.h"
#include "memapi/model/SceneChunkWriter.h"
#include "memapi/model/SceneParamList.h"
#include "memapi/server/MemAPI.h"
#include "memapi/server/testsupport/FakeModelService.h"
#include "memapi/server/testsupport/RecordingObserver.h"

namespace qb::mem {
namespace {

using namespace qb::mem;
using qb::test::FakeModelService;
using qb::test::Journal;
using qb::test::RecordingObserver;
using Blob = std::vector<uint8_t>;

// A blob from one of the getters, freed with the task allocator.
using Getter = std::function<HRESULT(MemAPI&, uint8_t**, uint32_t*)>;

// Copies the returned buffer into a vector and frees the original, so callers have nothing to
// release. A getter that fails without touching its outputs leaves null and 0, which yields an
// empty blob; the failed expectation is recorded but the test goes on.
Blob take(MemAPI& api, const Getter& get, HRESULT expected = S_OK)
{
    uint8_t* data = nullptr;
    uint32_t size = 0;
    EXPECT_EQ(get(api, &data, &size), expected);
    Blob blob(data, data + size);
    CoTaskMemFree(data);
    return blob;
}

// The last argument of getCurrentScene leaves the master values out when true. That makes the blob
// 10 bytes shorter, 2878 instead of 2888.
const Getter kScene = [](MemAPI& a, uint8_t** b, uint32_t* s) { return a.getCurrentScene(b, s, false); };
const Getter kSceneWithoutMaster
    = [](MemAPI& a, uint8_t** b, uint32_t* s) { return a.getCurrentScene(b, s, true); };
const Getter kPartialScene = [](MemAPI& a, uint8_t** b, uint32_t* s) { return a.getPartialScene(b, s); };
const Getter kMorphingTable = [](MemAPI& a, uint8_t** b, uint32_t* s) { return a.getMorphingTable(b, s); };

// Holds one initialised object in api with its fake device side in service. Further objects made
// through create join the same list and are released together in TearDown, so tests must not
// release them themselves.
class Scenes : public ::testing::Test {
protected:
    void SetUp() override { api = create(service); }
    void TearDown() override
    {
        for (MemAPI* a : objects)
            a->Release();
    }

    // The fake is fetched straight after initialize, before a second object can bring its own.
    // Callers pass their own pointer for it, so service keeps pointing at the fake that belongs to
    // api.
    MemAPI* create(FakeModelService*& fake)
    {
        auto* a = new MemAPI(FakeModelService::create);
        EXPECT_EQ(a->initialize(), S_OK);
        fake = FakeModelService::last();
        objects.push_back(a);
        return a;
    }

    int32_t value(uint16_t address, uint16_t channel = 0, uint16_t index = 0, MemAPI* from = nullptr)
    {
        // The odd starting value makes a getValue that reports success without writing its output
        // show up as a wrong number rather than a plausible 0.
        int32_t v = -12345;
        EXPECT_EQ((from ? from : api)->getValue(address, channel, &v, index), S_OK)
            << address << "/" << channel;
        return v;
    }

    // Every element of every parameter, as the interface reads it.
    std::vector<int32_t> allValues(MemAPI* from)
    {
        // Values are appended by descriptor, then channel, then element. The order is the same for
        // each object, so two results can be compared position by position.
        std::vector<int32_t> values;
        for (const ParamDescriptor& d : paramTable())
            for (uint16_t j = 0; j < instanceCount(d); ++j)
                for (uint16_t k = 0; k < elementCount(d); ++k)
                    values.push_back(value(d.address, j, k, from));
        return values;
    }

    // A scene far from the defaults: a pair, both effect kinds, morph data, reverb and amp.
    void makeRichScene(MemAPI* a)
    {
        a->setValue(ChPairOnf, 2, 1, 0, 0, false);
        a->setValue(ChSendMixBus1Level, 0, 90, 0, 0, false);
        // A negative value checks that the sign survives the trip through the blob.
        a->setValue(ChSendMixBus1Pan, 1, -7, 0, 0, false);
        a->insertEffect(0, 0, 0);
        a->insertEffect(1, 1, 1);
        a->setValue(MorphSystemName, 1, 0xE9, 0, 0, false);
        a->setValue(MorphCompAttack, 4, 200, 0, 0, false);
        a->setValue(FxMorphValue, 0, 37, 0, 0, false);
        a->setValue(FxCompRatio, 1, 50, 0, 0, false);
        // The type is set before the time because choosing a reverb type loads that type's
        // defaults; in the other order the 40 would be lost.
        a->setValue(FxRevType, 0, 2, 0, 0, false);
        a->setValue(FxRevTime, 0, 40, 0, 0, false);
        a->setValue(GtrFxType, 0, 3, 0, 0, false);
        a->setValue(MasterMixBus1Level, 0, 80, 0, 0, false);
    }

    // Builds the scene in a second object, so api keeps its defaults and service records nothing
    // from the preparation. The source stays alive as objects.back() until TearDown.
    Blob richScene()
    {
        FakeModelService* other = nullptr;
        MemAPI* source = create(other);
        makeRichScene(source);
        return take(*source, kScene);
    }

    // isModified answers through its result code: S_OK means yes, and any other code, including a
    // failure, counts as no here.
    bool modified() { return api->isModified() == S_OK; }

    MemAPI* api = nullptr;
    FakeModelService* service = nullptr;
    std::vector<MemAPI*> objects;
};

// --- getters ------------------------------------------------------------------------------

struct GetterRow {
    const char* name;
    Getter get;
    uint32_t size;
    const char* chunk;
};

class SceneGetters : public Scenes, public ::testing::WithParamInterface<GetterRow> { };

TEST_P(SceneGetters, ReturnAWholeBlobOrNothing)
{
    const Blob blob = take(*api, GetParam().get);
    // The size check is fatal because the next line reads the chunk name as a C string, up to its
    // first zero byte, which an empty blob would not have.
    ASSERT_EQ(blob.size(), GetParam().size);
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(blob.data())), GetParam().chunk);

    uint8_t dummy = 0;
    uint8_t* data = &dummy;
    uint32_t size = 99;
    EXPECT_EQ(GetParam().get(*api, nullptr, &size), E_POINTER);
    EXPECT_EQ(GetParam().get(*api, &data, nullptr), E_POINTER);

    auto* bare = new MemAPI(FakeModelService::create); // never initialised: no image
    EXPECT_EQ(GetParam().get(*bare, nullptr, nullptr), E_FAIL) << "no image is reported first";
    EXPECT_EQ(GetParam().get(*bare, &data, &size), E_FAIL);
    // This object was made without create, so TearDown does not know it and it is released here.
    bare->Release();
}

// The full scene is two chunks with 32-byte headers: 32 + 648 + 32 + 2176 = 2888. A parameter
// added to or dropped from a list changes these sizes, and with them the format that stored scenes
// use.
const GetterRow kGetters[] = {
    { "CurrentScene", kScene, 2888, "F_CurrentScene" },
    { "CurrentSceneWithoutMaster", kSceneWithoutMaster, 2878, "F_CurrentScene" },
    { "PartialScene", kPartialScene, 2698, "F_CurrentScene" },
    { "MorphingTable", kMorphingTable, 2056, "F_MorphingTable" },
};
INSTANTIATE_TEST_SUITE_P(Blobs, SceneGetters, ::testing::ValuesIn(kGetters),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(Scenes, CurrentSceneStartsWithTheDocumentedBytes)
{
    const Blob blob = take(*api, kScene);
    // The name fills the first 24 bytes, padded with zeros. Bytes 28 to 31 hold the body length,
    // low byte first: 88 02 00 00 is 0x288, or 648. The entries of the body start at byte 32.
    const Blob head = { 'F', '_', 'C', 'u', 'r', 'r', 'e', 'n', 't', 'S', 'c', 'e', 'n', 'e', 0, 0, 0, 0, 0,
        0, 0, 0, 0, 0, 0x74, 0x27, 0, 0, 0x88, 0x02, 0, 0, 0x80, 0x01, 0x00, 0x04, 0x00, 0x00, 0x01, 0x01,
        0x00, 0x01, 0x01, 0x01 };
    ASSERT_GE(blob.size(), head.size());
    EXPECT_EQ(Blob(blob.begin(), blob.begin() + head.size()), head);
    const Blob dataLength = { 0x80, 0x08, 0x00, 0x00 };
    // The second chunk header starts at 32 + 648 = 680 and its length field 28 bytes later, at
    // 708. The value 0x880 is 2176, which ends the blob exactly at 2888.
    EXPECT_EQ(Blob(blob.begin() + 32 + 648 + 28, blob.begin() + 32 + 648 + 32), dataLength);
}

// --- loading ------------------------------------------------------------------------------

TEST_F(Scenes, ExportImportExportIsIdenticalAndChangesNothing)
{
    makeRichScene(api);
    const Blob first = take(*api, kScene);
    const std::vector<int32_t> before = allValues(api);
    Journal journal;
    RecordingObserver level("level", journal);
    api->addObserver(ChSendMixBus1Level, 0, &level);

    ASSERT_EQ(api->setCurrentScene(first.data(), uint32_t(first.size()), 0), S_OK);
    EXPECT_EQ(allValues(api), before);
    EXPECT_EQ(take(*api, kScene), first);
    EXPECT_TRUE(journal.take().empty()) << "nothing changed, nothing reported";
    // The edits made by makeRichScene do not leave the object marked as modified, because a
    // successful load clears that mark even when no value changes.
    EXPECT_FALSE(modified());
    // Observers live on the test's stack while api lives until TearDown, so they are removed
    // before they go out of scope.
    api->removeObserver(ChSendMixBus1Level, 0, &level);
}

TEST_F(Scenes, AnotherObjectLoadsTheSameScene)
{
    const Blob blob = richScene();
    ASSERT_EQ(api->setCurrentScene(blob.data(), uint32_t(blob.size()), 0), S_OK);
    EXPECT_EQ(take(*api, kScene), blob);
    // richScene appended its source object last, so objects.back() is the one the blob came from.
    // Comparing values as well as blobs also covers parameters that the scene does not carry.
    EXPECT_EQ(allValues(api), allValues(objects.back()));
}

TEST_F(Scenes, LoadReportsEveryChangedValueToItsObservers)
{
    Journal journal;
    RecordingObserver level("level", journal);
    RecordingObserver time("time", journal);
    RecordingObserver untouched("untouched", journal);
    api->addObserver(ChSendMixBus1Level, 0, &level);
    api->addObserver(FxRevTime, 0, &time);
    api->addObserver(ChSendMixBus1Level, 1, &untouched);
    // Moves the level away from its default so that the load changes it from 5 to 90. The
    // notification for the 5 itself is then dropped from the journal, leaving only what the load
    // reports.
    api->setValue(ChSendMixBus1Level, 0, 5, 0, 0, false);
    journal.take();

    const Blob blob = richScene();
    ASSERT_EQ(api->setCurrentScene(blob.data(), uint32_t(blob.size()), 0), S_OK);
    // Each changed key hears its new value (the reverb time again when the room size changes
    // its text); an unchanged key hears nothing.
    std::vector<std::string> heard;
    for (const auto& c : journal.take())
        heard.push_back(c.observer + "=" + std::to_string(c.value));
    // Only neighbouring repeats are removed, so level=90, time=40, time=40 becomes two entries,
    // while a wrong value in between would still show. The order of the reports is part of the
    // check.
    heard.erase(std::unique(heard.begin(), heard.end()), heard.end());
    EXPECT_EQ(heard, (std::vector<std::string> { "level=90", "time=40" }));
    EXPECT_EQ(value(FxRevTime), 40);
    api->removeObserver(ChSendMixBus1Level, 0, &level);
    api->removeObserver(FxRevTime, 0, &time);
    api->removeObserver(ChSendMixBus1Level, 1, &untouched);
}

TEST_F(Scenes, ReverbTypeIsAppliedBeforeTheReverbValues)
{
    FakeModelService* other = nullptr;
    MemAPI* source = create(other);
    source->setValue(FxRevType, 0, 1, 0, 0, false); // room defaults
    source->setValue(FxRevTime, 0, 40, 0, 0, false);
    const Blob blob = take(*source, kScene);
    // The target must start with another type. If it already had type 1, the load would not switch
    // types and no defaults could overwrite the time.
    ASSERT_EQ(value(FxRevType), 0);
    ASSERT_EQ(api->setCurrentScene(blob.data(), uint32_t(blob.size()), 0), S_OK);
    EXPECT_EQ(value(FxRevType), 1);
    EXPECT_EQ(value(FxRevTime), 40) << "the type's default must not overwrite the scene's value";
    EXPECT_EQ(value(FxRevDiff), 8);
}

TEST_F(Scenes, LoadingAt192kLeavesNoEffectInserted)
{
    const Blob blob = richScene(); // channel strip on channel 0, guitar effect on channel 1
    // The rate is changed on api only after the scene was made in the other object, so the blob
    // still holds both inserted effects. The load succeeds but drops them, and the rate code 5
    // stays in place.
    ASSERT_EQ(api->setValue(SysFsCode, 0, 5, 0, 0, false), S_OK);
    ASSERT_EQ(api->setCurrentScene(blob.data(), uint32_t(blob.size()), 0), S_OK);
    for (uint16_t ch = 0; ch < 4; ++ch)
        for (const uint16_t a :
            { ChFxInsPrePatch, ChFxInsPostPatch, ChGtrFxInsPrePatch, ChGtrFxInsPostPatch })
            EXPECT_EQ(value(a, ch), 0) << paramDescriptor(a)->name << " " << ch;
    EXPECT_EQ(value(SysFsCode), 5);
}

// --- sending ------------------------------------------------------------------------------

struct SendRow {
    const char* name;
    uint32_t mode;
    std::vector<uint32_t> commands;
};

class SceneSendModes : public Scenes, public ::testing::WithParamInterface<SendRow> { };

TEST_P(SceneSendModes, HandTheBlobToTheQueueThenLoad)
{
    const Blob blob = richScene();
    // Gives the load something to change and sets the modified mark. The final false keeps this
    // edit out of the device queue; otherwise the LoadOnly row would find a command.
    api->setValue(ChSendMixBus1Level, 0, 5, 0, 0, false);
    ASSERT_TRUE(modified());
    ASSERT_EQ(api->setCurrentScene(blob.data(), uint32_t(blob.size()), GetParam().mode), S_OK);
    const auto sent = service->commands();
    std::vector<uint32_t> types;
    for (const auto& c : sent)
        types.push_back(c.type);
    EXPECT_EQ(types, GetParam().commands);
    if (!sent.empty()) {
        // The caller's own bytes are sent, not a fresh export made after the load. The emptiness
        // test covers mode 0, where there is no first command.
        EXPECT_EQ(sent[0].payload, blob) << "the blob leaves as given";
    }
    EXPECT_EQ(value(ChSendMixBus1Level), 90);
    EXPECT_FALSE(modified());
}

// The mode selects what is queued besides the load: 0 nothing, 1 the blob followed by a store
// command, 2 the blob alone. In mode 1 the store has to come second, as it would otherwise precede
// the scene it is meant to keep.
const SendRow kSendRows[] = {
    { "LoadOnly", 0, {} },
    { "SendAndStore", 1, { kCmdSceneBlob, kCmdStore } },
    { "SendOnly", 2, { kCmdSceneBlob } },
};
INSTANTIATE_TEST_SUITE_P(Modes, SceneSendModes, ::testing::ValuesIn(kSendRows),
    [](const auto& info) { return std::string(info.param.name); });

// The damage function receives a valid scene and returns a broken copy, so each row differs from a
// loadable blob in one respect.
struct BadBlobRow {
    const char* name;
    std::function<Blob(const Blob&)> damage;
};

class SceneRefused : public Scenes, public ::testing::WithParamInterface<BadBlobRow> { };

TEST_P(SceneRefused, BeforeAnythingIsQueued)
{
    const Blob bad = GetParam().damage(richScene());
    api->setValue(ChSendMixBus1Level, 0, 5, 0, 0, false);
    const Blob before = take(*api, kScene);
    ASSERT_TRUE(modified());
    // The sending modes are included to show that the blob is checked before it is queued; a check
    // made only while loading would let the device receive it. All rounds use one object, so a
    // refusal must also leave it usable for the next.
    for (const uint32_t mode : { 0u, 1u, 2u }) {
        EXPECT_EQ(api->setCurrentScene(bad.data(), uint32_t(bad.size()), mode), E_FAIL) << mode;
        EXPECT_EQ(api->setAllData(bad.data(), uint32_t(bad.size())), E_FAIL);
    }
    EXPECT_TRUE(service->commands().empty());
    // Comparing a full export catches a partial load, where some values were written before the
    // error was found.
    EXPECT_EQ(take(*api, kScene), before);
    EXPECT_TRUE(modified()) << "a refused load does not count as loaded";
}

// Takes the blob by value, so the caller's scene stays intact. The checked access throws if an
// offset no longer lies inside the blob, instead of writing past it.
Blob withByte(Blob b, size_t at, uint8_t v)
{
    b.at(at) = v;
    return b;
}

// Offsets follow the scene layout. The cut leaves 2076 of the 2176 bytes that the second chunk
// declares. Byte 709 is the second byte of that length: 08 becoming 09 turns 0x880 into 0x980, or
// 2432, which is 256 bytes past the end. Bytes 33 and 39 lie in the first entries of the first
// chunk.
const BadBlobRow kBadBlobs[] = {
    { "Empty", [](const Blob&) { return Blob(); } },
    { "CutInTheDataBody", [](const Blob& b) { return Blob(b.begin(), b.end() - 100); } },
    { "DataLengthPastTheEnd", [](const Blob& b) { return withByte(b, 32 + 648 + 29, 0x09); } },
    { "EndChunkFirst",
        [](const Blob& b) {
            // Puts an empty chunk, a bare 32-byte header with length 0, in front of an intact
            // scene. The refusal shows that a scene behind the end chunk is not picked up.
            Blob end(32 + b.size(), 0);
            std::copy_n("END_CHUNK", 9, end.begin());
            std::copy(b.begin(), b.end(), end.begin() + 32);
            return end;
        } },
    { "UnknownMarker", [](const Blob& b) { return withByte(b, 33, 0x02); } },
    { "ValueSizeThree", [](const Blob& b) { return withByte(b, 39, 0x03); } },
};
INSTANTIATE_TEST_SUITE_P(Blobs, SceneRefused, ::testing::ValuesIn(kBadBlobs),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(Scenes, NullBlobIsRefused)
{
    EXPECT_EQ(api->setCurrentScene(nullptr, 10, 1), E_POINTER);
    EXPECT_EQ(api->setAllData(nullptr, 10), E_POINTER);
    // A null pointer with size 0 counts as an empty blob and gives E_FAIL, while null with a size
    // claims data that is not there and gives E_POINTER.
    EXPECT_EQ(api->setCurrentScene(nullptr, 0, 1), E_FAIL);
    EXPECT_TRUE(service->commands().empty());
}

// A valid scene grown to `size` bytes by a foreign chunk in front of it.
Blob padded(const Blob& scene, size_t size)
{
    // Lays out a header and a zero-filled body, then the scene. For a 2888-byte scene grown to
    // 14329, the length is 14329 - 2888 - 32 = 11409, or 0x2C91, stored as 91 2C 00 00. The size
    // must be at least the scene plus 32, or the unsigned subtraction wraps round.
    Blob out(32, 0);
    std::copy_n("X_Padding", 9, out.begin());
    const auto length = uint32_t(size - scene.size() - 32);
    for (unsigned i = 0; i < 4; ++i)
        out[28 + i] = uint8_t(length >> (8 * i));
    out.resize(size - scene.size());
    out.insert(out.end(), scene.begin(), scene.end());
    return out;
}

struct SizeRow {
    const char* name;
    size_t size;
    uint32_t mode;
    HRESULT result;
    size_t commands;
};

class SceneSizeLimit : public Scenes, public ::testing::WithParamInterface<SizeRow> { };

TEST_P(SceneSizeLimit, OnlyWhatOneDeviceDumpCarriesIsSent)
{
    const Blob blob = padded(richScene(), GetParam().size);
    EXPECT_EQ(api->setCurrentScene(blob.data(), uint32_t(blob.size()), GetParam().mode), GetParam().result);
    EXPECT_EQ(service->commands().size(), GetParam().commands);
    // 103 is the level of a fresh object, so reading it after a refusal shows that nothing was
    // loaded either.
    EXPECT_EQ(value(ChSendMixBus1Level), GetParam().result == S_OK ? 90 : 103);
}

// The limit of 14329 bytes belongs to sending, not to loading: one byte more fails in modes 1 and
// 2 but still loads in mode 0. The accepted row in mode 1 counts two commands, the blob and the
// store.
const SizeRow kSizeRows[] = {
    { "LargestDumpSent", 14329, 1, S_OK, 2 },
    { "OneByteMoreRefused", 14330, 1, E_FAIL, 0 },
    { "OneByteMoreRefusedWithoutStore", 14330, 2, E_FAIL, 0 },
    { "OneByteMoreLoadsWhenNotSent", 14330, 0, S_OK, 0 },
};
INSTANTIATE_TEST_SUITE_P(Sizes, SceneSizeLimit, ::testing::ValuesIn(kSizeRows),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(Scenes, AllDataLoadsWithoutSending)
{
    ParamMemoryImage image;
    int32_t level = 33;
    // Writes 33 to channel 2 of a separate image, leaving the other channels at their defaults. No
    // MemAPI object is involved, because its getters do not produce the "All" section.
    image.model().writeValue(WriteClamp, WriteModePrivate, 0, level, *paramDescriptor(ChSendMixBus1Level), 2);
    const Blob all = SceneChunkWriter::write(image.model(), kSectionAll, sceneList(SceneList::Full));
    api->setValue(ChSendMixBus1Level, 0, 5, 0, 0, false);
    ASSERT_EQ(api->setAllData(all.data(), uint32_t(all.size())), S_OK);
    EXPECT_EQ(value(ChSendMixBus1Level, 2), 33);
    // Channel 0 goes from 5 back to the default 103, since the blob carries a value for it too:
    // the load replaces the values and does not merge them.
    EXPECT_EQ(value(ChSendMixBus1Level, 0), 103);
    EXPECT_TRUE(service->commands().empty());
    EXPECT_FALSE(modified());

    const Blob scene = take(*api, kScene);
    EXPECT_EQ(api->setAllData(scene.data(), uint32_t(scene.size())), E_FAIL) << "no \"All\" section";
}

// --- morphing table -----------------------------------------------------------------------

constexpr MorphTableRecord end(int32_t notifyOnly)
{
    // setMorphingTable receives no count, so a table has to finish with this record or the read
    // would run past the array. The third field, the value in ordinary records, carries the
    // notify-only choice here.
    return { kMorphTableEnd, 0, notifyOnly, 0, 0 };
}

struct MorphRow {
    const char* name;
    int32_t notifyOnly;
    std::vector<uint32_t> commands;
    int32_t attackOfStrip1;
};

class MorphingTable : public Scenes, public ::testing::WithParamInterface<MorphRow> { };

TEST_P(MorphingTable, EndRecordChoosesRecomputeOrNotifyOnly)
{
    Journal journal;
    RecordingObserver slot("slot", journal);
    RecordingObserver attack("attack", journal);
    api->addObserver(MorphCompAttack, 9, &slot);
    api->addObserver(FxCompAttack, 1, &attack);
    // Clears the mark so that the modified check at the end can only be satisfied by the table
    // itself.
    api->clearModified();

    // Strip 1's morph set name, then its slot 0 (instance 9).
    const MorphTableRecord records[] = { { MorphSystemName, 0, 'Q', 1, 0 }, { MorphCompAttack, 0, 250, 9, 0 },
        end(GetParam().notifyOnly) };
    ASSERT_EQ(api->setMorphingTable(records), S_OK);
    EXPECT_EQ(value(MorphCompAttack, 9), 250);
    EXPECT_EQ(value(MorphSystemName, 1, 0), 'Q');
    // The table writes only the morph data. The strip's live attack follows to 250 when the end
    // record asks for a recompute, and stays at 184 when it asks for notification only.
    EXPECT_EQ(value(FxCompAttack, 1), GetParam().attackOfStrip1);

    const auto sent = service->commands();
    std::vector<uint32_t> types;
    for (const auto& c : sent)
        types.push_back(c.type);
    EXPECT_EQ(types, GetParam().commands);
    ASSERT_FALSE(sent.empty());
    // The payload equals an export taken after the call, so the blob has to be built once the
    // records are applied, not before.
    EXPECT_EQ(sent[0].payload, take(*api, kMorphingTable)) << "the new morphing data goes to the device";
    // Only the recompute row has a second command: a forced change of the morph value on channel
    // 1, the strip of the first record.
    if (sent.size() > 1) {
        EXPECT_EQ(sent[1].data.address, FxMorphValue);
        EXPECT_EQ(sent[1].data.channel, 1);
        EXPECT_EQ(sent[1].data.flags, WriteForce);
    }

    std::vector<std::string> heard;
    for (const auto& c : journal.take())
        heard.push_back(c.observer + "=" + std::to_string(c.value));
    std::vector<std::string> expected = { "slot=250" };
    if (GetParam().notifyOnly == 0)
        expected.insert(expected.begin(), "attack=250");
    // Sorting makes the check independent of the order in which observers are called. The attack
    // entry is inserted at the front above because it also sorts before slot.
    std::sort(heard.begin(), heard.end());
    EXPECT_EQ(heard, expected);
    EXPECT_TRUE(modified());
    api->removeObserver(MorphCompAttack, 9, &slot);
    api->removeObserver(FxCompAttack, 1, &attack);
}

const MorphRow kMorphRows[] = {
    { "RecomputeTheFirstRecordsStrip", 0, { kCmdMorphBlob, kCmdParamChange }, 250 },
    { "NotifyOnly", 1, { kCmdMorphBlob }, 184 },
};
INSTANTIATE_TEST_SUITE_P(EndRecord, MorphingTable, ::testing::ValuesIn(kMorphRows),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(Scenes, MorphingTableRefusals)
{
    EXPECT_EQ(api->setMorphingTable(nullptr), E_POINTER);
    // Instance 36 is out of range for this parameter. The refusal comes before anything is sent,
    // which is why the single command counted below belongs to the next table.
    const MorphTableRecord badChannel[] = { { MorphCompAttack, 0, 250, 36, 0 }, end(1) };
    EXPECT_EQ(api->setMorphingTable(badChannel), E_FAIL);
    const MorphTableRecord unknown[] = { { 200, 0, 1, 0, 0 }, end(1) };
    EXPECT_EQ(api->setMorphingTable(unknown), S_OK) << "unknown addresses are skipped";
    const auto sent = service->commands();
    // A table whose only record is skipped still succeeds and still sends the morphing blob.
    ASSERT_EQ(sent.size(), 1u) << "only the accepted table was sent";
    EXPECT_EQ(sent[0].type, kCmdMorphBlob);

    auto* bare = new MemAPI(FakeModelService::create);
    EXPECT_EQ(bare->setMorphingTable(nullptr), E_FAIL) << "no image is reported first";
    EXPECT_EQ(bare->setCurrentScene(nullptr, 0, 0), E_FAIL);
    EXPECT_EQ(bare->setAllData(nullptr, 0), E_FAIL);
    EXPECT_EQ(bare->isMorphEdited(0), E_FAIL);
    bare->Release();
}

// The operation does nothing but must stay declared: it holds slot 14, and removing it would move
// addObserver and everything after it down by one.
TEST_F(Scenes, ReservedSlotIsNotImplemented)
{
    EXPECT_EQ(api->reserved(), E_NOTIMPL);
}

} // namespace
} // namespace qb::mem
