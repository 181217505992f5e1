// The scene memory over the recording fake server: what a store and a recall send and in which
// order, when the memory counts as modified, the slot queries, and imports.
#include "app/testsupport/SceneFixture.h"

#include "app/core/SceneMemory.h"
#include "app/testsupport/QtPrinters.h"
#include "app/testsupport/ScriptedMessageBoxes.h"
#include "testsupport/TempDir.h"

#include <QFile>
#include <QXmlStreamReader>

#include <gtest/gtest.h>

#include <functional>

namespace {

using namespace qb::app;
using namespace qb::test;

using Calls = std::vector<std::string>;

// Builds the eight effect removals a recall sends, channel by channel with block 0 before block 1:
// (0,0), (1,0), (0,1) and so on up to (1,3). The tests compare whole journals, so this
// interleaving is part of what they check.
Calls removals()
{
    Calls calls;
    for (int channel = 0; channel < 4; ++channel) {
        calls.push_back("removeEffect(0," + std::to_string(channel) + ")");
        calls.push_back("removeEffect(1," + std::to_string(channel) + ")");
    }
    return calls;
}

// Takes the left list by value, so a chain of lists grows one copy and leaves named operands
// unchanged. It lets an expected journal be written as a sum of steps in the order they happen.
Calls operator+(Calls a, const Calls& b)
{
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

// Expects one signal per channel, also for channels whose value is 0. `values` is indexed without
// a check and needs at least four entries; { 1, 0, 1, 0 } gives signal(0,1), signal(1,0),
// signal(2,1), signal(3,0).
Calls effectSignals(const char* signal, const std::vector<int>& values)
{
    Calls calls;
    for (int channel = 0; channel < 4; ++channel)
        calls.push_back(std::string(signal) + "(" + std::to_string(channel) + ","
            + std::to_string(values[channel]) + ")");
    return calls;
}

TEST(SceneMemoryTest, StartsWithTheServersImageAsInitialDataAndEmptySlots)
{
    SceneFixture fixture(sceneBlob(42));
    SceneMemory& scenes = fixture.scenes();

    const SceneRecord* initial = scenes.scene(0);
    ASSERT_NE(initial, nullptr);
    EXPECT_EQ(initial->name, QStringLiteral("Initial Data"));
    EXPECT_EQ(initial->blob, bytesOf(sceneBlob(42)));
    // Initial data carries 0 in these fields, while a scene stored from the device carries -1, as
    // the store test below expects.
    EXPECT_EQ(initial->io, 0);
    EXPECT_EQ(initial->extFx, 0);
    EXPECT_TRUE(initial->muteStatus.isEmpty());
    // Slots 1 to 21 exist from the start and hold an empty record rather than no record, so
    // dereferencing the pointer is fine here.
    for (int slot = 1; slot <= 21; ++slot) {
        EXPECT_EQ(*scenes.scene(slot), SceneRecord::empty(slot)) << slot;
        EXPECT_EQ(scenes.sceneName(slot), QStringLiteral("---"));
    }
    // 22 is the first number past the list. It yields a null pointer and an empty name, which is
    // different from an empty slot with its "---".
    EXPECT_EQ(scenes.scene(22), nullptr);
    EXPECT_EQ(scenes.sceneName(22), QString());
    EXPECT_EQ(scenes.defaultSceneName(7), QStringLiteral("Scene 7"));
    EXPECT_EQ(scenes.defaultSceneName(-1), QString());
    EXPECT_EQ(scenes.currentScene(), 1);
    EXPECT_FALSE(scenes.isModified());
}

TEST(SceneMemoryTest, AnUnreadableImageLeavesInitialDataEmpty)
{
    FakeMemApi api;
    // The failure is set before SetupData is built, so no earlier successful read can fill scene
    // 0.
    api.fail("getCurrentScene");
    SetupData setup(nullptr, fakeServer(api));
    // Scene 0 still has a record, only one without data, and recalling it is refused in the same
    // way as an empty slot.
    EXPECT_FALSE(setup.sceneMemory()->scene(0)->hasData());
    EXPECT_FALSE(setup.sceneMemory()->recallScene(0, 1));
}

TEST(SceneMemoryTest, StoreReadsTheDeviceKeepsTheMixerStateAndSendsTheStoreCommand)
{
    SceneFixture fixture;
    SceneMemory& scenes = fixture.scenes();
    // The three hex strings are the mute status, the insert points and the channel effect types.
    // They differ from each other, so a mix-up between the record's fields would show.
    fixture.setMixerState("0001ff010000", "00010100", "00030001");
    fixture.api.setScene(sceneBlob(5));
    fixture.clearCalls();

    ASSERT_TRUE(scenes.storeScene(5, QStringLiteral("Live A")));

    // The device is read before the store command goes out. With the calls in this order, a failed
    // read can stop the store before anything is sent.
    EXPECT_EQ(fixture.journal(), (Calls { "getCurrentScene(0)", "sendCommand(1,0)" }));
    const SceneRecord& stored = *scenes.scene(5);
    EXPECT_EQ(stored.number, 5);
    EXPECT_EQ(stored.name, QStringLiteral("Live A"));
    EXPECT_EQ(stored.blob, bytesOf(sceneBlob(5)));
    EXPECT_EQ(stored.io, -1);
    EXPECT_EQ(stored.chStripPatch, -1);
    EXPECT_EQ(stored.extFx, -1);
    EXPECT_EQ(stored.muteStatus, QByteArray::fromHex("0001ff010000"));
    // The mute status is flat bytes with its shape kept beside it: 6 bytes make 6 rows of 1
    // column.
    EXPECT_EQ(stored.muteRows, 6);
    EXPECT_EQ(stored.muteColumns, 1);
    EXPECT_EQ(stored.insertPoints, QByteArray::fromHex("00010100"));
    EXPECT_EQ(stored.chFxTypes, QByteArray::fromHex("00030001"));
    EXPECT_EQ(stored.insertPointCount, 4);
    EXPECT_EQ(stored.chFxTypeCount, 4);
    // A successful store also makes its slot the current one; the memory starts at slot 1.
    EXPECT_EQ(scenes.currentScene(), 5);
}

TEST(SceneMemoryTest, AStoreThatCannotReadTheDeviceChangesNothing)
{
    SceneFixture fixture;
    SceneMemory& scenes = fixture.scenes();
    fixture.api.fail("getCurrentScene");
    fixture.clearCalls();

    EXPECT_FALSE(scenes.storeScene(3, QStringLiteral("A")));
    EXPECT_FALSE(scenes.storeScene(22, QStringLiteral("A")));
    EXPECT_FALSE(scenes.storeScene(-1, QStringLiteral("A")));

    // One read for three attempts: slot 3 gets as far as the failing read, while 22 and -1 are
    // turned down before the device is asked. No store command follows in any case.
    EXPECT_EQ(fixture.journal(), (Calls { "getCurrentScene(0)" }));
    EXPECT_FALSE(scenes.scene(3)->hasData());
    EXPECT_EQ(scenes.currentScene(), 1);
    EXPECT_FALSE(scenes.isModified());
}

TEST(SceneMemoryTest, RecallOfInitialDataRemovesEffectsLoadsTheSceneThenResetsTheChannelEffects)
{
    SceneFixture fixture(sceneBlob(9));
    // Non-zero types are set first, so that the zeros expected at the end prove a reset and not an
    // untouched default.
    fixture.setup().setChFxTypes(QByteArray::fromHex("01020304"), false);
    fixture.clearCalls();

    ASSERT_TRUE(fixture.scenes().recallScene(0, 1));

    // Initial data has no mute status, hence setStatusRecalled(0) and no setMuteStatus. The
    // removals come before the load, and the effect signals come after the recall has been
    // announced. In "setCurrentScene(2888,1)" the first number is the size of the blob in bytes
    // and the second is the 1 passed to recallScene.
    const Calls expected = Calls { "MuteSolo::setStatusRecalled(0)" } + removals()
        + Calls { "setCurrentScene(2888,1)", "MuteSolo::slotSceneRecall()", "sceneRecall()" }
        + effectSignals("fxInsPointChanged", { 0, 0, 0, 0 })
        + effectSignals("chFxTypeChanged", { 0, 0, 0, 0 });
    EXPECT_EQ(fixture.journal(), expected);
    const std::vector<FakeMemCall> calls = fixture.api.calls();
    // The journal text shows just the size of the blob, so the recorded call is looked up to
    // compare its bytes.
    const auto load
        = std::find_if(calls.begin(), calls.end(), [](auto& c) { return c.op == "setCurrentScene"; });
    // Has to be fatal, because the next line dereferences the iterator.
    ASSERT_NE(load, calls.end());
    EXPECT_EQ(load->bytes, sceneBlob(9));
    EXPECT_EQ(fixture.setup().chFxTypeBytes(), QByteArray::fromHex("00000000"));
}

TEST(SceneMemoryTest, RecallOfAStoredSceneHandsBackItsMuteStatusAndChannelEffects)
{
    SceneFixture fixture;
    SceneMemory& scenes = fixture.scenes();
    fixture.setMixerState("01ff00010101", "01000100", "02000401");
    // A blob of 100 bytes instead of the default 2888 makes the stored scene recognisable in the
    // journal as setCurrentScene(100,1).
    fixture.api.setScene(sceneBlob(3, 100));
    ASSERT_TRUE(scenes.storeScene(3, QStringLiteral("A")));
    // The mixer state is overwritten after the store, so the values seen after the recall can come
    // from nothing but the record.
    fixture.muteSolo->saved = QByteArray(6, '\xFF');
    fixture.setup().setFxInsPoints({}, true);
    fixture.setup().setChFxTypes({}, true);
    fixture.clearCalls();

    ASSERT_TRUE(scenes.recallScene(3, 1));

    // The mute status is handed over before the flag says that one was recalled. The signals
    // repeat the stored bytes per channel: "01000100" gives 1, 0, 1, 0 and "02000401" gives 2, 0,
    // 4, 1.
    const Calls expected = Calls { "MuteSolo::setMuteStatus()", "MuteSolo::setStatusRecalled(1)" }
        + removals() + Calls { "setCurrentScene(100,1)", "MuteSolo::slotSceneRecall()", "sceneRecall()" }
        + effectSignals("fxInsPointChanged", { 1, 0, 1, 0 })
        + effectSignals("chFxTypeChanged", { 2, 0, 4, 1 });
    EXPECT_EQ(fixture.journal(), expected);
    EXPECT_EQ(fixture.muteSolo->saved, QByteArray::fromHex("01ff00010101"));
}

TEST(SceneMemoryTest, ASceneWithoutChannelEffectsLeavesTheSetupDataAlone)
{
    SceneFixture fixture;
    SceneMemory& scenes = fixture.scenes();
    ASSERT_TRUE(scenes.storeScene(4, QStringLiteral("A")));
    // As a file may give it: the scene without mute status and effect arrays.
    QXmlStreamReader reader("<Dev><SceneData><Scene No=\"4\" name=\"A\" sz=\"64\">"
        + bytesOf(sceneBlob(4, 64)).toBase64() + "</Scene></SceneData></Dev>");
    // Moves the reader onto the root element, which is where readSettings is given it.
    reader.readNextStartElement();
    ASSERT_TRUE(scenes.readSettings(reader));
    fixture.setup().setChFxTypes(QByteArray::fromHex("01010101"), false);
    fixture.clearCalls();

    ASSERT_TRUE(scenes.recallScene(4, 1));

    // With no effect arrays in the record no effect signals follow the announcement. This differs
    // from initial data, whose recall sets the types to zero; here the 01 bytes set before the
    // recall stay.
    const Calls expected = Calls { "MuteSolo::setStatusRecalled(0)" } + removals()
        + Calls { "setCurrentScene(64,1)", "MuteSolo::slotSceneRecall()", "sceneRecall()" };
    EXPECT_EQ(fixture.journal(), expected);
    EXPECT_EQ(fixture.setup().chFxTypeBytes(), QByteArray::fromHex("01010101"));
}

TEST(SceneMemoryTest, NothingIsSentForAnEmptySlotOrANumberOutsideTheList)
{
    SceneFixture fixture;
    fixture.clearCalls();
    // 2 and 21 are valid but empty, 22 and -1 lie outside the list. The caller gets the same false
    // for both kinds.
    for (int slot : { 2, 21, 22, -1 })
        EXPECT_FALSE(fixture.scenes().recallScene(slot, 1)) << slot;
    EXPECT_TRUE(fixture.journal().empty());
}

// A scene the server refuses is a failed recall: no announcement, and the mixer keeps its mute
// status and channel effects.
TEST(SceneMemoryTest, ASceneTheServerRefusesIsAFailedRecallThatKeepsTheMixerState)
{
    SceneFixture fixture;
    SceneMemory& scenes = fixture.scenes();
    // The record is stored with one state and the mixer then moved to another, so any value
    // written back from the record would be noticed below.
    fixture.muteSolo->saved = QByteArray::fromHex("000000000000");
    fixture.setup().setChFxTypes(QByteArray::fromHex("01010101"), false);
    ASSERT_TRUE(scenes.storeScene(3, QStringLiteral("A")));
    fixture.muteSolo->saved = QByteArray::fromHex("010101010101");
    fixture.setup().setChFxTypes(QByteArray::fromHex("02020202"), false);
    // Set after the store, so that the slot holds a loadable scene and the recall fails at the
    // load itself.
    fixture.api.fail("setCurrentScene");
    fixture.clearCalls();

    EXPECT_FALSE(scenes.recallScene(3, 1));

    // The journal is searched for the two announcements instead of being compared whole, since
    // calls made before the refused load are not the point here.
    const Calls calls = fixture.journal();
    EXPECT_EQ(std::count(calls.begin(), calls.end(), "sceneRecall()"), 0);
    EXPECT_EQ(std::count(calls.begin(), calls.end(), "MuteSolo::slotSceneRecall()"), 0);
    EXPECT_EQ(fixture.muteSolo->saved, QByteArray::fromHex("010101010101"));
    EXPECT_FALSE(fixture.muteSolo->statusRecalled);
    EXPECT_EQ(fixture.setup().chFxTypeBytes(), QByteArray::fromHex("02020202"));
}

// A scene the server would refuse is found before the recall takes the channel effects out of
// the device: nothing at all is sent, and the mixer keeps its state.
struct UnloadableRow {
    // Becomes the suffix of the test name, so it must be unique in the list and made of letters,
    // digits or underscores.
    const char* name;
    std::vector<std::uint8_t> blob;
};

class UnloadableSceneTest : public ::testing::TestWithParam<UnloadableRow> { };

TEST_P(UnloadableSceneTest, IsNotRecalledAndNothingReachesTheDevice)
{
    SceneFixture fixture;
    SceneMemory& scenes = fixture.scenes();
    fixture.muteSolo->saved = QByteArray::fromHex("000000000000");
    fixture.setup().setChFxTypes(QByteArray::fromHex("01010101"), false);
    fixture.api.setScene(GetParam().blob);
    // The store accepts the blob as the device gave it. The check on its contents belongs to the
    // recall, which is why this assertion expects success even for a damaged scene.
    ASSERT_TRUE(scenes.storeScene(3, QStringLiteral("A")));
    fixture.muteSolo->saved = QByteArray::fromHex("010101010101");
    fixture.setup().setChFxTypes(QByteArray::fromHex("02020202"), false);
    fixture.clearCalls();

    EXPECT_FALSE(scenes.recallScene(3, 1));

    // An empty journal is stricter than in the refused case above: not even the effect removals or
    // setStatusRecalled may appear.
    EXPECT_EQ(fixture.journal(), Calls {});
    EXPECT_EQ(fixture.muteSolo->saved, QByteArray::fromHex("010101010101"));
    EXPECT_EQ(fixture.setup().chFxTypeBytes(), QByteArray::fromHex("02020202"));
}

// Changes a single byte and keeps the size, so the damage can be found through the chunk lengths
// but not through the total length.
std::vector<std::uint8_t> damaged()
{
    std::vector<std::uint8_t> blob = sceneBlob(3);
    blob[60] = 0x7F; // the data chunk's length now runs past the end
    return blob;
}

// Each row fails for a different reason: the usual 2888 bytes without any chunk, a chunk that
// overruns the blob, and a blob of 14330 bytes that is too long.
INSTANTIATE_TEST_SUITE_P(Blobs, UnloadableSceneTest,
    ::testing::Values(UnloadableRow { "NoChunks", std::vector<std::uint8_t>(2888, 7) },
        UnloadableRow { "ChunkPastTheEnd", damaged() },
        UnloadableRow { "LongerThanOneDump", sceneBlob(3, 14330) }),
    [](const ::testing::TestParamInfo<UnloadableRow>& info) { return std::string(info.param.name); });

TEST(SceneMemoryTest, SlotQueriesKeepInitialDataAndCurrentSceneApart)
{
    SceneFixture fixture;
    SceneMemory& scenes = fixture.scenes();
    EXPECT_EQ(scenes.firstEmptySlot(false), 1);
    // Fills 1 to 20 and leaves 21 free, so the search has to run to the very last slot before it
    // finds one.
    for (int slot = 1; slot <= 20; ++slot)
        ASSERT_TRUE(scenes.storeScene(slot, scenes.defaultSceneName(slot)));
    EXPECT_EQ(scenes.firstEmptySlot(false), 21);
    EXPECT_EQ(scenes.firstEmptySlot(true), 21);
    ASSERT_TRUE(scenes.storeScene(21, QStringLiteral("x")));
    EXPECT_EQ(scenes.firstEmptySlot(false), -1);
    EXPECT_FALSE(scenes.hasEmptySlot(false));
    // Slot 21 is filled by now, as the -1 above shows, yet hasSceneData answers false for it as it
    // does for 0. It is therefore no substitute for hasData() on the record.
    EXPECT_FALSE(scenes.hasSceneData(0));
    EXPECT_FALSE(scenes.hasSceneData(21));
    EXPECT_TRUE(scenes.hasSceneData(20));
    // The flag decides about slot 0, which holds the server's image: with false it counts as
    // filled, with true as empty.
    EXPECT_FALSE(scenes.isSceneEmpty(0, false));
    EXPECT_TRUE(scenes.isSceneEmpty(0, true));

    scenes.clearSlots(false, 5, 4); // not a range
    // The upper end lies past the list. The whole request is dropped rather than cut down to 19 to
    // 21, so slot 19 keeps its data.
    scenes.clearSlots(false, 19, 22);
    EXPECT_TRUE(scenes.hasSceneData(19));
    // Both ends are included, and 21 is the highest end accepted.
    scenes.clearSlots(false, 19, 21);
    EXPECT_FALSE(scenes.hasSceneData(19));
    EXPECT_EQ(scenes.firstEmptySlot(false), 19);
}

// The modified flag: each row starts from slot 3 holding "A" (the device state as stored), slot 5
// empty, and a memory that counts as unchanged (just saved).
struct ModifiedCase {
    const char* name;
    // Runs on the fixture after the save; whatever it does is the sole difference from the
    // unchanged state.
    std::function<void(SceneFixture&)> action;
    bool modified;
};

class SceneMemoryModifiedTest : public testing::TestWithParam<ModifiedCase> { };

TEST_P(SceneMemoryModifiedTest, FollowsTheRule)
{
    SceneFixture fixture;
    SceneMemory& scenes = fixture.scenes();
    ASSERT_TRUE(scenes.storeScene(3, QStringLiteral("A")));
    TempDir dir("scenes-modified");
    ScriptedMessageBoxes boxes;
    // The store into the empty slot has set the modified flag, and saving clears it. The assertion
    // after it makes sure that each row really starts from there.
    ASSERT_TRUE(scenes.saveSceneFile(nullptr, QString::fromStdString(dir.file("saved.QB318"))));
    ASSERT_FALSE(scenes.isModified());

    GetParam().action(fixture);

    EXPECT_EQ(scenes.isModified(), GetParam().modified);
}

// Replaces slot 3 with a scene that has the same blob and the given name, so the name alone
// decides whether the slot changes. It must return void for the ASSERT macros, and a failed one
// leaves just this helper, not the calling test.
void importInto3(SceneFixture& fixture, const char* name)
{
    SceneMemory& scenes = fixture.scenes();
    const QByteArray blob = scenes.scene(3)->blob.toBase64();
    TempDir dir("scenes-import");
    const QString path = QString::fromStdString(dir.file("other.QB318"));
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    // The sz attribute is the size of the raw blob, not of its Base64 text: 2888 bytes would be
    // 3852 characters.
    file.write("<QB318File><SceneData><Scene No=\"1\" name=\"" + QByteArray(name) + "\" sz=\""
        + QByteArray::number(scenes.scene(3)->blob.size()) + "\">" + blob
        + "</Scene></SceneData></QB318File>");
    // Closing writes out the buffered data before the scene memory opens the same path.
    file.close();
    ScriptedMessageBoxes boxes;
    ASSERT_TRUE(scenes.readSceneFile(nullptr, path, true));
    scenes.selectImport(1, 3);
    // The store made slot 3 current. Moving to 9 keeps applyImport from recalling the replaced
    // scene, so the row tests the flag without a recall.
    scenes.setCurrentScene(9);
    scenes.applyImport();
}

// The rows set the limits of the rule. Storing under another name counts as a change, but renaming
// a slot does not. Importing an identical scene leaves the flag clear, and a value changed
// directly on the server sets it without any slot being touched.
INSTANTIATE_TEST_SUITE_P(Actions, SceneMemoryModifiedTest,
    testing::Values(ModifiedCase { "StoreSameStateSameName",
                        [](SceneFixture& f) { f.scenes().storeScene(3, QStringLiteral("A")); }, false },
        ModifiedCase { "StoreSameStateOtherName",
            [](SceneFixture& f) { f.scenes().storeScene(3, QStringLiteral("B")); }, true },
        ModifiedCase { "StoreOtherState",
            [](SceneFixture& f) {
                f.api.setScene(sceneBlob(77));
                f.scenes().storeScene(3, QStringLiteral("A"));
            },
            true },
        ModifiedCase { "StoreIntoEmptySlot",
            [](SceneFixture& f) { f.scenes().storeScene(5, QStringLiteral("A")); }, true },
        ModifiedCase { "StoreWithOtherMuteStatus",
            [](SceneFixture& f) {
                // Blob and name stay as stored, so the flag is expected to stay clear: mute status
                // and channel effect types do not count towards it.
                f.muteSolo->saved = QByteArray(6, '\0');
                f.setup().setChFxType(1, 2);
                f.scenes().storeScene(3, QStringLiteral("A"));
            },
            false },
        ModifiedCase {
            "Rename", [](SceneFixture& f) { f.scenes().setSceneName(3, QStringLiteral("Z")); }, false },
        ModifiedCase {
            "InitializeWithData", [](SceneFixture& f) { f.scenes().initializeAllScenes(); }, true },
        ModifiedCase { "InitializeWithANameOnly",
            [](SceneFixture& f) {
                // With slot 3 cleared no slot holds data, and the name given to slot 8 is all that
                // is left to lose. The next row, without such a name, ends unmodified.
                f.scenes().clearSlots(false, 3, 3);
                f.scenes().setSceneName(8, QStringLiteral("named"));
                f.scenes().initializeAllScenes();
            },
            true },
        ModifiedCase { "InitializeAllEmpty",
            [](SceneFixture& f) {
                f.scenes().clearSlots(false, 1, 20);
                f.scenes().initializeAllScenes();
            },
            false },
        ModifiedCase { "ImportTheSameScene", [](SceneFixture& f) { importInto3(f, "A"); }, false },
        ModifiedCase { "ImportAnotherScene", [](SceneFixture& f) { importInto3(f, "Imported"); }, true },
        ModifiedCase { "ServerImageChanged",
            [](SceneFixture& f) { f.setup().memApi()->setValue(10, 0, 5, 0, 0, true); }, true }),
    [](const testing::TestParamInfo<ModifiedCase>& info) { return std::string(info.param.name); });

TEST(SceneMemoryTest, ApplyingAnImportRecallsOnlyWhenTheCurrentSlotIsReplaced)
{
    SceneFixture fixture;
    SceneMemory& scenes = fixture.scenes();
    TempDir dir("scenes-import");
    const QString path = QString::fromStdString(dir.file("other.QB318"));
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(sceneFileOf(sceneElement(1, "One", 1) + sceneElement(2, "Two", 2)));
    file.close();
    ScriptedMessageBoxes boxes;

    ASSERT_TRUE(scenes.readSceneFile(nullptr, path, true));
    EXPECT_EQ(scenes.importSceneName(2), QStringLiteral("Two"));
    EXPECT_EQ(scenes.scene(1)->name, QStringLiteral("---"))
        << "an import changes no slot before it is applied";
    scenes.setCurrentScene(1);
    // Import row 1 goes to slot 7 while slot 1 is current, so the current scene is not affected.
    scenes.selectImport(1, 7);
    scenes.selectImport(-1, 8); // no current row in the import list
    fixture.clearCalls();
    EXPECT_FALSE(scenes.importOverwritesModifiedCurrent());
    // The result tells whether the current scene was recalled, not whether a slot changed: slot 7
    // is replaced and the answer is still false.
    EXPECT_FALSE(scenes.applyImport());
    EXPECT_TRUE(fixture.journal().empty()) << "nothing for the device";
    EXPECT_EQ(scenes.scene(7)->name, QStringLiteral("One"));
    // The record takes the number of its new slot, 7, instead of the 1 it had in the file.
    EXPECT_EQ(scenes.scene(7)->number, 7);
    EXPECT_FALSE(scenes.scene(8)->hasData());
    EXPECT_EQ(scenes.importSceneName(1), QStringLiteral("---")) << "the import list is emptied";

    // Applying emptied the import list, so the file has to be read again before another row can be
    // chosen.
    ASSERT_TRUE(scenes.readSceneFile(nullptr, path, true));
    scenes.setCurrentScene(7);
    scenes.selectImport(2, 7);
    // Changes the server's image so that the current scene counts as modified, which together with
    // slot 7 as target makes the overwrite query answer true.
    fixture.setup().memApi()->setValue(10, 0, 9, 0, 0, true);
    EXPECT_TRUE(scenes.importOverwritesModifiedCurrent());
    fixture.clearCalls();
    EXPECT_TRUE(scenes.applyImport());
    const Calls calls = fixture.journal();
    // The target is the current slot, so its new scene is loaded into the device exactly once; 96
    // is the blob size of the imported scene.
    EXPECT_EQ(std::count(calls.begin(), calls.end(), "setCurrentScene(96,1)"), 1);
    EXPECT_EQ(scenes.scene(7)->name, QStringLiteral("Two"));

    scenes.selectImport(1, 3);
    // Drops the pending choice, so the following apply has nothing to do and slot 3 stays empty.
    scenes.clearImportSelection();
    EXPECT_FALSE(scenes.applyImport());
    EXPECT_FALSE(scenes.scene(3)->hasData());
}

} // namespace
