// The settings file: what the area manager's part writes and reads back, the output channel
// limited to the device's mixes, refused content applied nowhere, damaged scenes that cost
// themselves only with a copy of the file kept, and a failed save that keeps the old file.
#include "app/testsupport/SceneFixture.h"
#include "app/testsupport/WriteFailures.h"

#include "app/core/SceneMemory.h"
#include "app/core/SettingsFile.h"
#include "app/testsupport/QtPrinters.h"
#include "app/testsupport/ScriptedMessageBoxes.h"
#include "testsupport/TempDir.h"

#include <QFile>
#include <QFileInfo>
#include <QSignalSpy>
#include <QWidget>
#include <QXmlStreamReader>

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

namespace {

using namespace qb::app;
using namespace qb::test;

// Puts the given markup inside the root and Dev elements. Version 0.9 and ID 3 differ from the
// 1.0.0 and 0 that a save writes, so a successful load of such a document also shows that the
// loader does not insist on the written values.
QByteArray settingsDocument(const QByteArray& dev)
{
    return "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<QB318SettingFile><Version>0.9</Version><Dev "
           "ID=\"3\">"
        + dev + "</Dev></QB318SettingFile>\n";
}

// Loads through the same two steps a save uses in reverse: loadSettingsFile deals with the file,
// and the callback hands its reader to readAreaSettings, which fills the fixture's setup. The
// whole result is returned so that tests can look at reason, notice and keptAs as well as the
// outcome.
SettingsFileLoad loadFile(SceneFixture& fixture, const QString& path, int* listUpdates = nullptr)
{
    return loadSettingsFile(path, [&](QXmlStreamReader& reader, QString& why) {
        return readAreaSettings(
            reader, fixture.setup(),
            [&] {
                // The counter is optional, since most tests do not care how often the scene list
                // is told to update.
                if (listUpdates)
                    ++*listUpdates;
            },
            &why);
    });
}

// True also for a file with damaged scenes, because their outcome is still kRead. A test that has
// to tell a clean load from one with a notice needs loadFile instead.
bool load(SceneFixture& fixture, const QString& path, int* listUpdates = nullptr)
{
    return loadFile(fixture, path, listUpdates).outcome == SettingsFileLoad::Outcome::kRead;
}

// Two fixtures stand for two runs of the program. The first one fills scenes and settings, saves
// and is destroyed; the second starts from another device state and loads the file, so whatever
// matches afterwards can only have come through the file.
TEST(SettingsFileTest, TheAreaSettingsWrittenAtCloseAreReadAtTheNextStart)
{
    TempDir dir("settings-roundtrip");
    const QString path = QString::fromStdString(dir.file("qb318_setting.xml"));
    // Declared outside the block because the records are compared after the first fixture is gone;
    // they are copied into it by value.
    std::vector<SceneRecord> stored;
    {
        SceneFixture fixture;
        SceneMemory& scenes = fixture.scenes();
        // Both ends of the range 1 to 20 and one slot between. Each blob gets its own seed and
        // size, for example seed 4 and 34 bytes for slot 4, so a record read into the wrong slot
        // would show.
        for (int slot : { 1, 4, 20 }) {
            fixture.api.setScene(sceneBlob(slot, 30 + slot));
            ASSERT_TRUE(scenes.storeScene(slot, scenes.defaultSceneName(slot)));
        }
        // The order matters: scene 4 is made current first and the device state is changed after
        // that. The file must then carry both the number 4 and a current mix that is no longer the
        // one stored in scene 4.
        scenes.setCurrentScene(4);
        fixture.api.setScene(sceneBlob(50, 64));
        fixture.setup().setKnobMouseControl(1);
        fixture.setup().setSamplingFrequency(3);
        QWidget strip2;
        strip2.move(120, 80);
        QWidget reverb;
        reverb.move(300, 40);
        // Window positions are taken from live widgets at the save. Index 2 becomes the FX2
        // element; an effect without a window, such as FX4 below, is written as -1, -1.
        fixture.effects->windows[2] = &strip2;
        fixture.master->window = &reverb;

        ASSERT_TRUE(saveSettingsFile(
            path, [&](QXmlStreamWriter& writer) { writeAreaSettings(writer, fixture.setup()); }));

        const QByteArray bytes = readFileBytes(path);
        // Compares the bytes and not the parsed content, so the declaration, the line breaks, the
        // four-space indentation and the order of the first elements are all fixed by this check.
        EXPECT_TRUE(bytes.startsWith("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<QB318SettingFile>\n"
                                     "    <Version>1.0.0</Version>\n    <Dev ID=\"0\">\n        <SceneData>"))
            << bytes.constData();
        EXPECT_TRUE(bytes.contains("<View mode=\"0\" outCh=\"0\"/>"));
        EXPECT_TRUE(bytes.contains("<LumQ x=\"300\" y=\"40\"/>"));
        EXPECT_TRUE(bytes.contains("<MouseControl Knob=\"1\" Slider=\"0\"/>"));
        EXPECT_TRUE(bytes.contains("<Layout DigitalMode=\"0\" fs=\"3\"/>"));
        EXPECT_TRUE(bytes.contains("<FX2 x=\"120\" y=\"80\"/>"));
        EXPECT_TRUE(bytes.contains("<FX4 x=\"-1\" y=\"-1\"/>"));
        // Starts at 0 so that the position in the vector equals the slot number; the lookup by
        // stored[slot] below depends on that.
        for (int slot = 0; slot < kSceneSlotCount; ++slot)
            stored.push_back(*scenes.scene(slot));
    }

    // A different starting blob from any used above, so the current mix found after the load
    // cannot be left over from construction.
    SceneFixture fixture(sceneBlob(7));
    SetupData& setup = fixture.setup();
    QSignalSpy knob(&setup, &SetupData::knobMouseControlChanged);
    QSignalSpy slider(&setup, &SetupData::sliderMouseControlChanged);
    int listUpdates = 0;
    // Building the fixture may already have called the device. Clearing here leaves only the calls
    // made by the load in the journal that is counted below.
    fixture.clearCalls();

    ASSERT_TRUE(load(fixture, path, &listUpdates));

    SceneMemory& scenes = fixture.scenes();
    for (int slot : { 1, 4, 20 })
        EXPECT_EQ(*scenes.scene(slot), stored[slot]) << slot;
    EXPECT_EQ(scenes.currentScene(), 4);
    // Slot 21 holds the current mix. It must equal the blob the device had at the save, seed 50
    // with 64 bytes, and not the blob of scene 4.
    EXPECT_EQ(scenes.scene(21)->blob, bytesOf(sceneBlob(50, 64)));
    const std::vector<std::string> calls = fixture.journal();
    // The first number in the journal entry is the size of the blob, 64 here. Exactly one recall
    // is wanted: none would leave the device on its old mix, and a second would send the same
    // state again.
    EXPECT_EQ(std::count(calls.begin(), calls.end(), "setCurrentScene(64,1)"), 1)
        << "the current state recalled";
    EXPECT_EQ(setup.samplingFrequency(), 3);
    EXPECT_EQ(setup.knobMouseControl(), 1);
    EXPECT_EQ(knob.count(), 1);
    // The slider mode is read as 0, the value it already had, and is still announced once, since
    // the mode setters signal without comparing. The same holds for the knob setter.
    EXPECT_EQ(slider.count(), 1);
    EXPECT_EQ(listUpdates, 1);
    EXPECT_EQ(scenes.viewSettings().lumQWindowPosition, QPoint(300, 40));
    EXPECT_EQ(scenes.viewSettings().fxWindowPositions[2], QPoint(-1, -1))
        << "window positions are written only";
}

// Elements are matched by name wherever they stand, and the unknown one is skipped together with
// the SceneData inside it. Layout lacks DigitalMode, MouseControl lacks Knob and LumQ lacks x;
// these three must come out as 0 and must not cause a refusal.
TEST(SettingsFileTest, SettingsElementsAreReadInAnyOrderWithMissingAttributesAsZero)
{
    TempDir dir("settings-elements");
    const QString path = QString::fromStdString(dir.file("qb318_setting.xml"));
    ASSERT_TRUE(writeFileBytes(path,
        settingsDocument("<Unknown><SceneData/></Unknown><Layout fs=\"5\"/><MouseControl Slider=\"1\"/>"
                         "<FX0 x=\"9\" y=\"9\"/><View mode=\"2\"/><LumQ y=\"12\"/>"
                         "<SceneData>"
            + sceneElement(2, "two") + "</SceneData>")));
    SceneFixture fixture;
    SceneMemory& scenes = fixture.scenes();
    // Stored before the load and absent from the file, so it shows whether reading SceneData
    // touches slots the file does not mention.
    ASSERT_TRUE(scenes.storeScene(5, QStringLiteral("five")));

    ASSERT_TRUE(load(fixture, path));

    const ViewSettings& view = scenes.viewSettings();
    EXPECT_EQ(view.samplingFrequency, 5);
    EXPECT_EQ(view.digitalMode, 0);
    EXPECT_EQ(view.knobMouseControl, 0);
    EXPECT_EQ(view.sliderMouseControl, 1);
    EXPECT_EQ(view.viewMode, 2);
    EXPECT_EQ(view.lumQWindowPosition, QPoint(0, 12));
    // The file gives 9, 9 for FX0, yet the position stays at -1, -1: these elements are accepted
    // but not taken over.
    EXPECT_EQ(view.fxWindowPositions[0], QPoint(-1, -1));
    EXPECT_EQ(scenes.sceneName(2), QStringLiteral("two"));
    EXPECT_EQ(scenes.sceneName(5), QStringLiteral("five")) << "slots are replaced, not emptied first";
    EXPECT_EQ(fixture.setup().samplingFrequency(), 5);
}

// The settings file is outside input too: an output index beyond the device's one mix would
// point the console at other parameters, so it reads as 0.
TEST(SettingsFileTest, AnOutputChannelBeyondTheMixesReadsAsZero)
{
    TempDir dir("settings-output");
    const QString path = QString::fromStdString(dir.file("qb318_setting.xml"));
    SceneFixture fixture;
    QSignalSpy output(&fixture.setup(), &SetupData::outputChannelChanged);
    // The first index past the only mix, one further out, a negative one and a large one. The same
    // fixture serves all four, so an index let through once would also show in the checks after
    // the loop.
    for (const char* outCh : { "1", "7", "-1", "99999" }) {
        ASSERT_TRUE(
            writeFileBytes(path, settingsDocument("<View mode=\"3\" outCh=\"" + QByteArray(outCh) + "\"/>")));
        // The load itself has to succeed: a bad output index costs only that value and does not
        // refuse the file.
        ASSERT_TRUE(load(fixture, path)) << outCh;
        EXPECT_EQ(fixture.scenes().viewSettings().outputChannel, 0) << outCh;
    }
    EXPECT_EQ(fixture.setup().outputChannel(), 0);
    EXPECT_EQ(output.count(), 0);
}

TEST(SettingsFileTest, RefusedOrMissingSettingsApplyNothing)
{
    TempDir dir("settings-refused");
    const QString path = QString::fromStdString(dir.file("qb318_setting.xml"));
    SceneFixture fixture;
    SceneMemory& scenes = fixture.scenes();
    // Gives the test something to lose. Storing also makes scene 5 the current one, which is why 5
    // is expected as the current scene at the end.
    ASSERT_TRUE(scenes.storeScene(5, QStringLiteral("five")));
    QSignalSpy knob(&fixture.setup(), &SetupData::knobMouseControlChanged);
    int listUpdates = 0;
    ScriptedMessageBoxes boxes;
    fixture.clearCalls();

    // The first entry is the telling one. Its first 120 bytes hold the complete MouseControl
    // element with Knob 1 and break off five characters into SceneData, so a valid setting has
    // been seen before the error. It must still not be applied. The others lack a Dev element,
    // have a different root, or are not XML.
    const QByteArray refused[] = {
        settingsDocument("<MouseControl Knob=\"1\"/><SceneData><Scene No=\"1\" sz=\"1\">").left(120),
        "<QB318SettingFile><Version>1.0.0</Version></QB318SettingFile>",
        "<QB318File><Dev/></QB318File>",
        "garbage",
    };
    for (const QByteArray& document : refused) {
        // Written anew in each round, because a refused file is moved aside and the path is free
        // again afterwards.
        ASSERT_TRUE(writeFileBytes(path, document));
        EXPECT_FALSE(load(fixture, path, &listUpdates)) << document.constData();
    }
    // A missing file fails the same check, since load is true for kRead alone.
    EXPECT_FALSE(load(fixture, QString::fromStdString(dir.file("missing.xml")), &listUpdates));

    EXPECT_EQ(scenes.sceneName(5), QStringLiteral("five"));
    EXPECT_FALSE(scenes.scene(1)->hasData());
    EXPECT_EQ(scenes.currentScene(), 5);
    EXPECT_EQ(scenes.viewSettings().knobMouseControl, 0);
    EXPECT_EQ(scenes.viewSettings().samplingFrequency, 0);
    EXPECT_EQ(knob.count(), 0);
    EXPECT_EQ(listUpdates, 0);
    EXPECT_TRUE(fixture.journal().empty());
    EXPECT_TRUE(boxes.shown().empty()) << "no message at start-up";
}

// A settings file that is refused keeps what the user stored in it: it is moved aside whole
// (never over an older one) and the next save writes a new file beside it.
struct RefusedFileRow {
    // Becomes the last part of the test's name, so it must be unique in the suite and made of
    // letters, digits and underscores, as GoogleTest requires.
    const char* name;
    QByteArray content;
};

class RefusedSettingsFileTest : public ::testing::TestWithParam<RefusedFileRow> { };

TEST_P(RefusedSettingsFileTest, IsMovedAsideWholeAndTheNextSaveKeepsIt)
{
    TempDir dir("settings-aside");
    const QString path = QString::fromStdString(dir.file("qb318_setting.xml"));
    // Occupies the first name a refused file would be given, which forces the move on to the name
    // ending in -2.
    const QString older = path + QStringLiteral(".unreadable");
    ASSERT_TRUE(writeFileBytes(older, "older"));
    ASSERT_TRUE(writeFileBytes(path, GetParam().content));
    SceneFixture fixture;
    fixture.clearCalls();

    // The fixture starts without scenes, so the empty slot 1 checked below shows that even the
    // complete scenes at the head of the truncated file were not taken.
    const SettingsFileLoad loaded = loadFile(fixture, path);

    EXPECT_EQ(loaded.outcome, SettingsFileLoad::Outcome::kRefused);
    EXPECT_FALSE(loaded.reason.isEmpty());
    EXPECT_EQ(loaded.keptAs, path + QStringLiteral(".unreadable-2"));
    EXPECT_EQ(readFileBytes(loaded.keptAs), GetParam().content);
    EXPECT_EQ(readFileBytes(older), "older");
    EXPECT_FALSE(fixture.scenes().scene(1)->hasData());
    EXPECT_TRUE(fixture.journal().empty());

    // The path is free after the move, so this save creates a new file. The one set aside must
    // keep its bytes, and the new one must load.
    ASSERT_TRUE(saveSettingsFile(
        path, [&](QXmlStreamWriter& writer) { writeAreaSettings(writer, fixture.setup()); }));
    EXPECT_EQ(readFileBytes(loaded.keptAs), GetParam().content);
    EXPECT_TRUE(load(fixture, path));
}

// Three intact records whose sz of 64 equals the decoded length, so a refusal of a document built
// from them is not caused by the scenes.
QByteArray threeScenes()
{
    QByteArray scenes;
    for (int slot = 1; slot <= 3; ++slot)
        scenes += "<Scene No=\"" + QByteArray::number(slot) + "\" name=\"Song " + QByteArray::number(slot)
            + "\" sz=\"64\">" + bytesOf(sceneBlob(slot, 64)).toBase64() + "</Scene>";
    return "<SceneData>" + scenes + "</SceneData>";
}

// Chopping 40 bytes removes the closing tags of the document, 38 bytes with the line break, and
// the last two characters of the third Scene's end tag, so scenes 1 and 2 are still complete. The
// oversized document is well-formed: its comment alone has as many bytes as the limit allows, and
// the rest takes it over.
INSTANTIATE_TEST_SUITE_P(Files, RefusedSettingsFileTest,
    ::testing::Values(RefusedFileRow { "Truncated", settingsDocument(threeScenes()).chopped(40) },
        RefusedFileRow { "NoSettingsFile", "<QB318File><Dev/></QB318File>" },
        RefusedFileRow { "LargerThanASettingsFileMayBe",
            settingsDocument(threeScenes() + "<!--" + QByteArray(kMaxSceneFileBytes, 'x') + "-->") }),
    [](const ::testing::TestParamInfo<RefusedFileRow>& info) { return std::string(info.param.name); });

// A scene of the settings file that is damaged, named too long, numbered outside 1 to 20 or
// replaced by a later one of its number, or a current scene number or current mix that cannot
// be taken, costs that part only: the scenes and the settings are read, the notice names it,
// and the file as it was is copied beside it before anything replaces it, once however often
// it is met. A save then leaves the damage out, the copy stays, and the next start has nothing
// to say.
struct DamagedSettingsRow {
    const char* name;
    QByteArray record; // between scenes 1 and 3
    // The whole second line of the notice. It is compared exactly, so each row causes one fault
    // and expects one line.
    const char* line; // the notice's line about it
    const char* keptName = nullptr; // slot 2 holds the record of seed 2 under this name; else it is empty
    QByteArray current = {}; // after "SceneData"
    // The value 1 is what remains when the file names no current scene, and also when the number
    // it names is rejected.
    int currentScene = 1; // the current scene afterwards
};

class SettingsFileDamagedSceneTest : public ::testing::TestWithParam<DamagedSettingsRow> { };

TEST_P(SettingsFileDamagedSceneTest, CostsThatPartOnlyAndTheFileAsItWasIsCopiedOnce)
{
    TempDir dir("settings-damaged");
    const QString path = QString::fromStdString(dir.file("qb318_setting.xml"));
    // The damaged record stands between two good scenes and the mouse setting comes last. Reading
    // scene 3 and Knob 1 therefore shows that the reader went on past the damage and stayed in
    // step with the elements.
    const QByteArray original = settingsDocument("<SceneData>" + sceneElement(1, "Verse", 1)
        + GetParam().record + sceneElement(3, "Bridge", 3) + "</SceneData>" + GetParam().current
        + "<MouseControl Knob=\"1\"/>");
    ASSERT_TRUE(writeFileBytes(path, original));
    SceneFixture fixture;
    fixture.clearCalls();

    const SettingsFileLoad loaded = loadFile(fixture, path);

    EXPECT_EQ(loaded.outcome, SettingsFileLoad::Outcome::kRead) << loaded.reason.toStdString();
    EXPECT_EQ(loaded.notice,
        QStringLiteral("Some scenes of the settings file could not be read as they were:\n")
            + QString::fromUtf8(GetParam().line));
    EXPECT_EQ(loaded.keptAs, path + QStringLiteral(".unreadable"));
    // The copy holds the document as it was on disk, damage included, and not a rewritten version
    // of what could be read.
    EXPECT_EQ(readFileBytes(loaded.keptAs), original);
    SceneMemory& scenes = fixture.scenes();
    EXPECT_EQ(scenes.sceneName(1), QStringLiteral("Verse"));
    EXPECT_EQ(scenes.scene(1)->blob, bytesOf(sceneBlob(1, 96)));
    // A row without a keptName expects slot 2 empty; with one, the slot must hold exactly the
    // record of seed 2.
    EXPECT_EQ(scenes.hasSceneData(2), GetParam().keptName != nullptr);
    if (GetParam().keptName) {
        EXPECT_EQ(scenes.sceneName(2), QString::fromUtf8(GetParam().keptName));
        EXPECT_EQ(scenes.scene(2)->blob, bytesOf(sceneBlob(2, 96)));
    }
    EXPECT_EQ(scenes.sceneName(3), QStringLiteral("Bridge"));
    EXPECT_EQ(scenes.scene(3)->blob, bytesOf(sceneBlob(3, 96)));
    EXPECT_EQ(scenes.currentScene(), GetParam().currentScene);
    EXPECT_FALSE(scenes.scene(kCurrentSceneSlot)->hasData());
    // Other device calls are allowed here; only a recall of the current state is ruled out.
    for (const std::string& call : fixture.journal())
        EXPECT_EQ(call.find("setCurrentScene"), std::string::npos) << "nothing damaged is recalled";
    EXPECT_EQ(fixture.setup().knobMouseControl(), 1);

    // The next start, before anything was saved, meets the same file: no second copy.
    const SettingsFileLoad second = loadFile(fixture, path);
    EXPECT_EQ(second.notice, loaded.notice);
    EXPECT_EQ(second.keptAs, loaded.keptAs);
    EXPECT_FALSE(QFileInfo::exists(path + QStringLiteral(".unreadable-2")));

    ASSERT_TRUE(saveSettingsFile(
        path, [&](QXmlStreamWriter& writer) { writeAreaSettings(writer, fixture.setup()); }));
    // Parsed directly and not loaded into the fixture, so the notes of the saved file can be
    // checked on their own. No notes means that a reader finds nothing left to report.
    const std::optional<DevSettingsContent> saved = parseSettingsFile(readFileBytes(path));
    ASSERT_TRUE(saved);
    EXPECT_TRUE(saved->scenes.notes.empty());
    // The entry for a slot may itself be empty, which counts the same as a record without data.
    EXPECT_EQ(saved->scenes.scenes[2] && saved->scenes.scenes[2]->hasData(), GetParam().keptName != nullptr)
        << "the damage is not carried on";
    EXPECT_EQ(readFileBytes(loaded.keptAs), original);

    const SettingsFileLoad again = loadFile(fixture, path);
    EXPECT_EQ(again.notice, QString());
    EXPECT_EQ(again.keptAs, QString());
    EXPECT_FALSE(QFileInfo::exists(path + QStringLiteral(".unreadable-2")));
}

// Announces 2888 bytes, but 1000 base64 characters decode to only 750. As 1000 is a multiple of 4,
// the encoding itself is valid and the length is the only fault.
QByteArray cutCurrentData()
{
    return "<CurrentData sz=\"2888\">" + bytesOf(sceneBlob(5, 2888)).toBase64().left(1000) + "</CurrentData>";
}

// The sizes decide which check is met. In CutSlot 750 decoded bytes stand against an sz of 2888,
// so the data is short. In SlotTheServerRefuses and CurrentDataTheServerRefuses sz agrees with the
// data, 2000 and 4 bytes, so only the check of the content can object. The long name has 17
// characters and loses its last one. In SameNumberTwice the later record has seed 2, the one the
// test expects in the slot. CutCurrentData still takes scene number 3, because number and mix are
// judged separately.
INSTANTIATE_TEST_SUITE_P(Records, SettingsFileDamagedSceneTest,
    ::testing::Values(DamagedSettingsRow { "CutSlot",
                          "<Scene No=\"2\" name=\"Chorus\" sz=\"2888\">"
                              + bytesOf(sceneBlob(2, 2888)).toBase64().left(1000) + "</Scene>",
                          "Scene 2 \"Chorus\" is damaged and was left empty: its data is cut short." },
        // Its size 2888 cut to 2000 (sz too): the memory server would refuse it.
        DamagedSettingsRow { "SlotTheServerRefuses",
            "<Scene No=\"2\" name=\"Chorus\" sz=\"2000\">" + bytesOf(sceneBlob(2, 2888)).left(2000).toBase64()
                + "</Scene>",
            "Scene 2 \"Chorus\" is damaged and was left empty: its data is not a scene the device can "
            "take." },
        // As an earlier build wrote it from an imported scene file.
        DamagedSettingsRow { "NameLongerThanTheStoreDialogAllows", sceneElement(2, "Seventeen chars!!", 2),
            "The name of scene 2 was longer than 16 characters and was cut to \"Seventeen chars!\".",
            "Seventeen chars!" },
        DamagedSettingsRow { "SlotNumberZero", sceneElement(0, "zero"),
            "A scene numbered 0 (\"zero\") was skipped: scenes are numbered 1 to 20." },
        DamagedSettingsRow { "SameNumberTwice",
            sceneElement(2, "Old chorus", 4) + sceneElement(2, "Chorus", 2),
            "Scene 2 \"Old chorus\" was replaced by a later scene of the same number, \"Chorus\".",
            "Chorus" },
        DamagedSettingsRow { "CurrentSceneOutOfRange", sceneElement(2, "Chorus", 2),
            "The current scene number 30 is outside 0 to 20 and was not read.", "Chorus",
            "<CurrentScene>30</CurrentScene>" },
        DamagedSettingsRow { "CutCurrentData", sceneElement(2, "Chorus", 2),
            "The current mix is damaged and was not read: its data is cut short.", "Chorus",
            "<CurrentScene>3</CurrentScene>" + cutCurrentData(), 3 },
        DamagedSettingsRow { "CurrentDataOfAnImpossibleSize", sceneElement(2, "Chorus", 2),
            "The current mix is damaged and was not read: its size is impossible.", "Chorus",
            "<CurrentData sz=\"-5\">AQ==</CurrentData>" },
        DamagedSettingsRow { "CurrentDataTheServerRefuses", sceneElement(2, "Chorus", 2),
            "The current mix is damaged and was not read: its data is not a scene the device can take.",
            "Chorus", "<CurrentData sz=\"4\">AQIDBA==</CurrentData>" }),
    [](const ::testing::TestParamInfo<DamagedSettingsRow>& info) { return std::string(info.param.name); });

// The copy never replaces an older one (one of the same size is another file all the same), and
// without a copy nothing is said to be kept.
TEST(SettingsFileTest, TheCopyOfADamagedFileTakesTheNextFreeName)
{
    TempDir dir("settings-damaged-copy");
    const QString path = QString::fromStdString(dir.file("qb318_setting.xml"));
    // The scene numbered 0 is the damage that makes the load want a copy.
    const QByteArray original
        = settingsDocument("<SceneData>" + sceneElement(0, "zero") + sceneElement(1, "one") + "</SceneData>");
    // Swapping one three-letter word for another keeps the length and changes the bytes, so
    // comparing sizes would wrongly take this file for the copy.
    const QByteArray older = QByteArray(original).replace("one", "two");
    ASSERT_TRUE(writeFileBytes(path, original));
    ASSERT_TRUE(writeFileBytes(path + QStringLiteral(".unreadable"), older));
    SceneFixture fixture;

    SettingsFileLoad loaded = loadFile(fixture, path);
    EXPECT_EQ(loaded.keptAs, path + QStringLiteral(".unreadable-2"));
    EXPECT_EQ(readFileBytes(loaded.keptAs), original);
    EXPECT_EQ(readFileBytes(path + QStringLiteral(".unreadable")), older);

    // With its copy gone, the next load has to make one again, and in a read-only folder it
    // cannot.
    ASSERT_TRUE(QFile::remove(loaded.keptAs));
    {
        ReadOnlyFolder readOnly(dir.path());
        ASSERT_TRUE(readOnly.ok());
        loaded = loadFile(fixture, path);
    }
    // Failing to copy does not fail the load: the scenes are read and the notice is given, but
    // keptAs stays empty so that no file is named that does not exist.
    EXPECT_EQ(loaded.outcome, SettingsFileLoad::Outcome::kRead);
    EXPECT_FALSE(loaded.notice.isEmpty());
    EXPECT_EQ(loaded.keptAs, QString());
    EXPECT_FALSE(QFileInfo::exists(path + QStringLiteral(".unreadable-3")));
}

// The copy of a damaged file is the owner's only, whatever the file's mode and the umask: it
// holds what the settings file held, which may have been closed to others.
struct CopyModeRow {
    const char* name;
    mode_t file;
    // In force only while the file is loaded.
    mode_t umask;
};

class SettingsFileCopyModeTest : public ::testing::TestWithParam<CopyModeRow> { };

TEST_P(SettingsFileCopyModeTest, IsTheOwnersOnly)
{
    TempDir dir("settings-copy-mode");
    const QString path = QString::fromStdString(dir.file("qb318_setting.xml"));
    ASSERT_TRUE(writeFileBytes(path,
        settingsDocument("<SceneData>" + sceneElement(0, "zero") + sceneElement(1, "one") + "</SceneData>")));
    // Set explicitly, because the mode of a newly written file depends on the umask the tests run
    // under, while chmod ignores it.
    ASSERT_EQ(::chmod(QFile::encodeName(path).constData(), GetParam().file), 0);
    SceneFixture fixture;

    // The umask belongs to the whole process. It is put back directly after the load, before any
    // assertion can leave the test, so that later tests do not inherit it.
    const mode_t umaskBefore = ::umask(GetParam().umask);
    const SettingsFileLoad loaded = loadFile(fixture, path);
    ::umask(umaskBefore);

    ASSERT_EQ(loaded.keptAs, path + QStringLiteral(".unreadable"));
    struct stat st { };
    ASSERT_EQ(::stat(QFile::encodeName(loaded.keptAs).constData(), &st), 0);
    // The mask 07777 takes in the set-id and sticky bits too, so the mode has to be 0600 exactly.
    EXPECT_EQ(st.st_mode & 07777, 0600u);
}

// With umask 0 nothing is trimmed from the mode a file is created with, so the copy must ask for
// 0600 itself. The 0644 row also rules out taking over the mode of the source.
INSTANTIATE_TEST_SUITE_P(Modes, SettingsFileCopyModeTest,
    ::testing::Values(CopyModeRow { "PrivateFile", 0600, 022 }, CopyModeRow { "PrivateFileNoUmask", 0600, 0 },
        CopyModeRow { "OpenFileNoUmask", 0644, 0 }),
    [](const ::testing::TestParamInfo<CopyModeRow>& info) { return std::string(info.param.name); });

// Only a regular file is read or replaced as the settings file, also through a link: a FIFO
// would hold the start-up for ever, and a save renames its file over whatever is there.
TEST(SettingsFileTest, OnlyARegularFileIsReadOrReplaced)
{
    TempDir dir("settings-special");
    const QString pipe = QString::fromStdString(dir.file("qb318_setting.xml"));
    const QString link = QString::fromStdString(dir.file("linked.xml"));
    const QString regular = QString::fromStdString(dir.file("real.xml"));
    const QString regularLink = QString::fromStdString(dir.file("linked-real.xml"));
    ASSERT_EQ(::mkfifo(QFile::encodeName(pipe).constData(), 0600), 0);
    // The target is a bare name, which is resolved from the folder of the link; both lie in the
    // same temporary folder.
    ASSERT_EQ(::symlink("qb318_setting.xml", QFile::encodeName(link).constData()), 0);
    ASSERT_TRUE(writeFileBytes(regular, "x"));
    ASSERT_EQ(::symlink("real.xml", QFile::encodeName(regularLink).constData()), 0);
    SceneFixture fixture;
    auto writeDev = [&](QXmlStreamWriter& writer) { writeAreaSettings(writer, fixture.setup()); };

    // Opening a FIFO for reading waits for a writer, so a load that opened the path before
    // checking its kind would hang here instead of failing.
    for (const QString& path : { pipe, link }) {
        SCOPED_TRACE(path.toStdString());
        const SettingsFileLoad loaded = loadFile(fixture, path);
        EXPECT_EQ(loaded.outcome, SettingsFileLoad::Outcome::kRefused);
        EXPECT_EQ(loaded.reason, QStringLiteral("it is not a regular file"));
        EXPECT_EQ(loaded.keptAs, QString()) << "left where it is";
        QString error;
        EXPECT_FALSE(saveSettingsFile(path, writeDev, &error));
        EXPECT_EQ(error, QStringLiteral("it is not a regular file"));
    }
    struct stat st { };
    // Uses lstat because stat would follow the link and report on the FIFO behind it. Both entries
    // must still be what they were after the refused saves.
    ASSERT_EQ(::lstat(QFile::encodeName(pipe).constData(), &st), 0);
    EXPECT_TRUE(S_ISFIFO(st.st_mode));
    ASSERT_EQ(::lstat(QFile::encodeName(link).constData(), &st), 0);
    EXPECT_TRUE(S_ISLNK(st.st_mode));

    // A link to a regular file is the user's own arrangement: the file behind it is replaced.
    EXPECT_TRUE(saveSettingsFile(regularLink, writeDev));
    ASSERT_EQ(::lstat(QFile::encodeName(regularLink).constData(), &st), 0);
    EXPECT_TRUE(S_ISLNK(st.st_mode));
    // The target began as a single x. Finding XML in it while the link is still a link shows that
    // the save replaced the target and not the link.
    EXPECT_TRUE(readFileBytes(regular).startsWith("<?xml"));
}

TEST(SettingsFileTest, AFailedSaveKeepsTheOldSettings)
{
    TempDir dir("settings-savefail");
    const QString path = QString::fromStdString(dir.file("qb318_setting.xml"));
    const QByteArray old = settingsDocument("<View mode=\"3\" outCh=\"0\"/>");
    ASSERT_TRUE(writeFileBytes(path, old));
    SceneFixture fixture;
    // Twenty stored scenes make the document larger than the 2048 bytes allowed below, so the
    // first save fails part way through its writing.
    for (int slot = 1; slot <= 20; ++slot)
        ASSERT_TRUE(fixture.scenes().storeScene(slot, QStringLiteral("x")));
    auto writeDev = [&](QXmlStreamWriter& writer) { writeAreaSettings(writer, fixture.setup()); };

    {
        // Each obstacle has a block of its own, so it is gone before the file is compared and
        // before the last save, which has to succeed.
        FileSizeLimit full(2048);
        ASSERT_TRUE(full.ok());
        EXPECT_FALSE(saveSettingsFile(path, writeDev));
    }
    EXPECT_EQ(readFileBytes(path), old);
    {
        ReadOnlyFolder readOnly(dir.path());
        ASSERT_TRUE(readOnly.ok());
        EXPECT_FALSE(saveSettingsFile(path, writeDev));
    }
    EXPECT_EQ(readFileBytes(path), old);
    // Hidden files are counted as well: the settings file must be the only one left, with no
    // partly written file beside it after either failure.
    EXPECT_EQ(QDir(QString::fromStdString(dir.path())).entryList(QDir::Files | QDir::Hidden).size(), 1);

    EXPECT_TRUE(saveSettingsFile(path, writeDev));
    EXPECT_NE(readFileBytes(path), old);
}

TEST(SettingsFileTest, TheSettingsFileLivesInTheSettingsFolder)
{
    EXPECT_EQ(settingsFilePath(), MySettings::settingsFolder() + QStringLiteral("/qb318_setting.xml"));
}

} // namespace
