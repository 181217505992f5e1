// Scene files: the format against a checked-in golden file, the conversions of older or foreign
// records, malformed files refused with nothing changed and the reason given, damaged records
// that cost themselves only, the save dialog's name rule and overwrite question, saves that
// fail without losing the old file, and files and folders named in bytes that are no UTF-8,
// which a save replaces by their own bytes and never by a look-alike name.
//
// The golden file app/core/testdata/twenty-scenes.QB318 is regenerated only by the command in
// app/core/testdata/README.md (then review the diff).
#include "app/testsupport/SceneFixture.h"
#include "app/testsupport/WriteFailures.h"

#include "app/core/RegularFile.h"
#include "app/core/SceneFileFormat.h"
#include "app/core/SceneMemory.h"
#include "app/testsupport/QtPrinters.h"
#include "app/testsupport/ScriptedFileDialogs.h"
#include "app/testsupport/ScriptedMessageBoxes.h"
#include "testsupport/TempDir.h"

#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QXmlStreamWriter>

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <map>
#include <tuple>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

using namespace qb::app;
using namespace qb::test;

const QString kGolden = QStringLiteral(QB318_SCENE_TESTDATA "/twenty-scenes.QB318");

QString tempPath(const TempDir& dir, const char* name)
{
    return QString::fromStdString(dir.file(name));
}

std::vector<SceneRecord> slotsOf(const SceneMemory& scenes)
{
    std::vector<SceneRecord> records;
    for (int slot = 0; slot < kSceneSlotCount; ++slot)
        records.push_back(*scenes.scene(slot));
    return records;
}

// Twenty stored scenes of varied names, mute states and channel effects, one of them imported
// with carried values, and a current state of its own.
void fillTwentyScenes(SceneFixture& fixture, const TempDir& dir)
{
    SceneMemory& scenes = fixture.scenes();
    const QString names[] = { QStringLiteral("Live A"), QStringLiteral("Ballad & Key <2>"),
        QStringLiteral("Say \"hi\" 'there'"), QStringLiteral("B\u00fchne"), QStringLiteral("  padded  ") };
    for (int slot = 1; slot <= 19; ++slot) {
        fixture.api.setScene(sceneBlob(slot, 40 + 7 * slot));
        QByteArray mute(6, '\xFF');
        mute[slot % 6] = char(slot & 1);
        fixture.muteSolo->saved = mute;
        fixture.setup().setFxInsPoint(slot % 4, slot & 1);
        fixture.setup().setChFxType((slot + 1) % 4, slot % 5);
        const QString name = slot <= 5 ? names[slot - 1] : scenes.defaultSceneName(slot);
        ASSERT_TRUE(scenes.storeScene(slot, name));
    }
    const QString other = tempPath(dir, "other.QB318");
    const QByteArray imported = bytesOf(sceneBlob(4, 64));
    ASSERT_TRUE(writeFileBytes(other,
        "<QB318File><SceneData><Scene No=\"4\" name=\"From elsewhere\" sz=\"64\" IO=\"2\" ChStripPatch=\"7\" "
        "ExtFX=\"0\">"
            + imported.toBase64()
            + "<MuteStatus ChSz=\"6\" OutChSz=\"1\">AAEAAQAB</MuteStatus>"
              "<FxInsPosStatus ChSz=\"4\">AAAAAQ==</FxInsPosStatus><ChFxTypeStatus "
              "ChSz=\"4\">AQIDBA==</ChFxTypeStatus>"
              "</Scene></SceneData></QB318File>"));
    ScriptedMessageBoxes boxes;
    ASSERT_TRUE(scenes.readSceneFile(nullptr, other, true));
    scenes.selectImport(4, 20);
    scenes.applyImport();
    ASSERT_TRUE(boxes.shown().empty());
    fixture.api.setScene(sceneBlob(99, 200));
    fixture.muteSolo->saved = QByteArray::fromHex("0100ff000101");
    scenes.setCurrentScene(7);
}

TEST(SceneFileTest, TwentyScenesWriteTheGoldenFileAndReadBackToTheSameBytes)
{
    TempDir dir("scenes-golden");
    ScriptedMessageBoxes boxes;
    SceneFixture first;
    fillTwentyScenes(first, dir);
    const QString written = tempPath(dir, "first.QB318");
    ASSERT_TRUE(first.scenes().saveSceneFile(nullptr, written));
    const QByteArray bytes = readFileBytes(written);

    if (const char* out = std::getenv("QB318_WRITE_SCENE_GOLDEN")) {
        ASSERT_TRUE(writeFileBytes(QString::fromLocal8Bit(out), bytes));
        GTEST_SKIP() << "golden file written to " << out;
    }
    EXPECT_EQ(bytes, readFileBytes(kGolden)) << "the format changed; see the header for regenerating";

    SceneFixture second(sceneBlob(1234));
    ASSERT_TRUE(second.scenes().readSceneFile(nullptr, written, false));
    const std::vector<SceneRecord> before = slotsOf(first.scenes());
    const std::vector<SceneRecord> after = slotsOf(second.scenes());
    for (int slot = 1; slot <= 20; ++slot)
        EXPECT_EQ(after[slot], before[slot]) << "slot " << slot;
    EXPECT_EQ(after[21].blob, bytesOf(sceneBlob(99, 200)));
    EXPECT_EQ(second.scenes().currentScene(), 7);
    EXPECT_EQ(second.scenes().lastFileName(), QStringLiteral("first.QB318"));
    EXPECT_FALSE(second.scenes().isModified());

    const QString again = tempPath(dir, "second.QB318");
    ASSERT_TRUE(second.scenes().saveSceneFile(nullptr, again));
    EXPECT_EQ(readFileBytes(again), bytes);
    EXPECT_TRUE(boxes.shown().empty());
}

TEST(SceneFileTest, ReadingTheCurrentDataRecallsItIntoTheDevice)
{
    ScriptedMessageBoxes boxes;
    SceneFixture fixture;
    fixture.clearCalls();
    ASSERT_TRUE(fixture.scenes().readSceneFile(nullptr, kGolden, false));
    const std::vector<FakeMemCall> calls = fixture.api.calls();
    const auto load
        = std::find_if(calls.begin(), calls.end(), [](auto& c) { return c.op == "setCurrentScene"; });
    ASSERT_NE(load, calls.end());
    EXPECT_EQ(load->bytes, sceneBlob(99, 200));
    EXPECT_EQ(load->args, (std::vector<std::int64_t> { 200, 1 }));
    EXPECT_EQ(fixture.scenes().scene(21)->name, QStringLiteral("Current Scene"));
    EXPECT_EQ(fixture.muteSolo->saved, QByteArray::fromHex("0100ff000101"));
}

TEST(SceneFileTest, EmptySlotsAreLeftOutAndTheCurrentStateOnlyWhenReadable)
{
    SceneFixture fixture;
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    QXmlStreamWriter writer(&buffer);
    const std::vector<SceneRecord> slots = slotsOf(fixture.scenes());
    writeSceneFile(writer, slots, 3, nullptr);
    EXPECT_TRUE(bytes.contains("<SceneData/>")) << bytes.constData();
    EXPECT_FALSE(bytes.contains("Initial Data"));
    EXPECT_FALSE(bytes.contains("CurrentScene"));
    EXPECT_TRUE(bytes.startsWith("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<!DOCTYPE QB318>\n<QB318File>\n"
                                 "    <Header>QB318 File</Header>\n    <Version>1.0.0</Version>\n"))
        << bytes.constData();

    // The device memory cannot be read: no "CurrentScene" and "CurrentData" either.
    TempDir dir("scenes-unreadable");
    ScriptedMessageBoxes boxes;
    fixture.api.fail("getCurrentScene");
    const QString path = tempPath(dir, "a.QB318");
    ASSERT_TRUE(fixture.scenes().saveSceneFile(nullptr, path));
    EXPECT_FALSE(readFileBytes(path).contains("CurrentData"));
}

// One "Scene" of slot 1 as a file may hold it, and what is read from it.
struct ConversionCase {
    const char* name;
    const char* scene;
    std::function<void(const SceneRecord&)> check;
};

class SceneFileConversionTest : public testing::TestWithParam<ConversionCase> { };

TEST_P(SceneFileConversionTest, ReadsAsExpected)
{
    const QByteArray document
        = QByteArray("<?xml version=\"1.0\"?><QB318File><Version>2.7</Version><SceneData>") + GetParam().scene
        + "</SceneData></QB318File>";
    QString why;
    const std::optional<SceneFileContent> content = parseSceneFile(document, false, &why);
    ASSERT_TRUE(content) << why.toStdString();
    ASSERT_TRUE(content->scenes[1]);
    GetParam().check(*content->scenes[1]);
}

INSTANTIATE_TEST_SUITE_P(Records, SceneFileConversionTest,
    testing::Values(
        ConversionCase { "MuteThreeByTwoKept",
            R"(<Scene No="1" sz="1">AA==<MuteStatus ChSz="3" OutChSz="2">AQIDBAUG</MuteStatus></Scene>)",
            [](const SceneRecord& r) {
                EXPECT_EQ(r.muteRows, 3);
                EXPECT_EQ(r.muteColumns, 2);
                EXPECT_EQ(r.muteStatus, QByteArray::fromHex("010203040506"));
            } },
        ConversionCase { "MuteEightChannelsCut",
            R"(<Scene No="1" sz="1">AA==<MuteStatus ChSz="8" OutChSz="1">AQIDBAUGBwg=</MuteStatus></Scene>)",
            [](const SceneRecord& r) {
                EXPECT_EQ(r.muteRows, 6);
                EXPECT_EQ(r.muteColumns, 1);
                EXPECT_EQ(r.muteStatus, QByteArray::fromHex("010203040506"));
            } },
        ConversionCase { "MuteFourChannelsFilledWithOnes",
            R"(<Scene No="1" sz="1">AA==<MuteStatus ChSz="4" OutChSz="1">AAAAAA==</MuteStatus></Scene>)",
            [](const SceneRecord& r) {
                EXPECT_EQ(r.muteRows, 6);
                EXPECT_EQ(r.muteStatus, QByteArray::fromHex("000000000101"));
            } },
        ConversionCase { "MuteSecondOutputDropped",
            R"(<Scene No="1" sz="1">AA==<MuteStatus ChSz="2" OutChSz="2">AAAFBQ==</MuteStatus></Scene>)",
            [](const SceneRecord& r) {
                EXPECT_EQ(r.muteColumns, 1);
                EXPECT_EQ(r.muteStatus, QByteArray::fromHex("000001010101"));
            } },
        ConversionCase { "MuteSizesWithoutBytes",
            R"(<Scene No="1" sz="1">AA==<MuteStatus ChSz="6" OutChSz="1"></MuteStatus></Scene>)",
            [](const SceneRecord& r) {
                EXPECT_EQ(r.muteRows, 6);
                EXPECT_EQ(r.muteColumns, 1);
                EXPECT_TRUE(r.muteStatus.isEmpty());
            } },
        ConversionCase { "InsertPointsOfTwoChannelsFilledWithOnes",
            R"(<Scene No="1" sz="1">AA==<FxInsPosStatus ChSz="2">AAA=</FxInsPosStatus></Scene>)",
            [](const SceneRecord& r) {
                EXPECT_EQ(r.insertPointCount, 4);
                EXPECT_EQ(r.insertPoints, QByteArray::fromHex("00000101"));
            } },
        ConversionCase { "EffectTypesOfSixChannelsCut",
            R"(<Scene No="1" sz="1">AA==<ChFxTypeStatus ChSz="6">AQIDBAUG</ChFxTypeStatus></Scene>)",
            [](const SceneRecord& r) {
                EXPECT_EQ(r.chFxTypeCount, 4);
                EXPECT_EQ(r.chFxTypes, QByteArray::fromHex("01020304"));
            } },
        ConversionCase { "NoChannelArrays",
            R"(<Scene No="1" sz="1">AA==<FxInsPosStatus ChSz="0">AAA=</FxInsPosStatus></Scene>)",
            [](const SceneRecord& r) {
                EXPECT_EQ(r.insertPointCount, 0);
                EXPECT_TRUE(r.insertPoints.isEmpty());
                EXPECT_TRUE(r.chFxTypes.isEmpty());
                EXPECT_TRUE(r.muteStatus.isEmpty());
            } },
        ConversionCase { "LongBlobCut", R"(<Scene No="1" sz="2">AQIDBA==</Scene>)",
            [](const SceneRecord& r) { EXPECT_EQ(r.blob, QByteArray::fromHex("0102")); } },
        ConversionCase { "Base64ReadLeniently", "<Scene No=\"1\" sz=\"4\">AQ ID\n!!BA==</Scene>",
            [](const SceneRecord& r) { EXPECT_EQ(r.blob, QByteArray::fromHex("01020304")); } },
        ConversionCase { "CarriedValuesMissingOrNotNumbers",
            R"(<Scene No="1" sz="1" name="x" IO="abc" ExtFX=" 12 ">AA==</Scene>)",
            [](const SceneRecord& r) {
                EXPECT_EQ(r.io, 0);
                EXPECT_EQ(r.chStripPatch, -1);
                EXPECT_EQ(r.extFx, 12);
                EXPECT_EQ(r.name, QStringLiteral("x"));
            } },
        ConversionCase { "SizeNotANumberReadsAsEmpty", R"(<Scene No="1" sz="lots">AQID</Scene>)",
            [](const SceneRecord& r) { EXPECT_FALSE(r.hasData()); } },
        ConversionCase { "ChildrenInAnotherOrder",
            R"(<Scene No="1" sz="1">AA==<ChFxTypeStatus ChSz="4">AQEBAQ==</ChFxTypeStatus><Other><MuteStatus/></Other>)"
            R"(<MuteStatus ChSz="6" OutChSz="1">AAAAAAAA</MuteStatus></Scene>)",
            [](const SceneRecord& r) {
                EXPECT_EQ(r.chFxTypes, QByteArray::fromHex("01010101"));
                EXPECT_EQ(r.muteStatus, QByteArray(6, '\0'));
            } }),
    [](const testing::TestParamInfo<ConversionCase>& info) { return std::string(info.param.name); });

TEST(SceneFileTest, SlotsOneToTwentyTakeNamesAsLongAsTheStoreDialogAllowsAndTheLaterRecordWins)
{
    const std::optional<SceneFileContent> content
        = parseSceneFile(sceneFileOf(sceneElement(1, "first") + sceneElement(20, "Sixteen chars!!!")
                             + sceneElement(1, "again")),
            false);
    ASSERT_TRUE(content);
    EXPECT_EQ(content->scenes[1]->name, QStringLiteral("again"));
    EXPECT_EQ(content->scenes[20]->name, QStringLiteral("Sixteen chars!!!"));
}

TEST(SceneFileTest, ReadingForImportLeavesTheSlotsCurrentSceneAndModifiedFlag)
{
    TempDir dir("scenes-import");
    ScriptedMessageBoxes boxes;
    SceneFixture fixture;
    SceneMemory& scenes = fixture.scenes();
    ASSERT_TRUE(scenes.storeScene(2, QStringLiteral("mine")));
    ASSERT_TRUE(scenes.storeScene(21, QStringLiteral("current")));
    const std::vector<SceneRecord> before = slotsOf(scenes);
    fixture.clearCalls();

    ASSERT_TRUE(scenes.readSceneFile(nullptr, kGolden, true));

    EXPECT_EQ(slotsOf(scenes), before);
    EXPECT_EQ(scenes.currentScene(), 21);
    EXPECT_TRUE(scenes.isModified());
    EXPECT_FALSE(scenes.importMode());
    EXPECT_TRUE(fixture.journal().empty());
    EXPECT_EQ(scenes.importSceneName(1), QStringLiteral("Live A"));
    EXPECT_FALSE(scenes.importScene(21)->hasData()) << "the file's current data is not imported";
}

// Malformed files: each is refused whole with "Invalid file." and the reason, and nothing
// changes. An import skips the current state, so damage there refuses only a full read.
struct MalformedCase {
    const char* name;
    std::function<QByteArray(const QByteArray& golden)> make;
    const char* why; // the reason the box gives
    bool inScenes = true;
};

class SceneFileMalformedTest : public testing::TestWithParam<MalformedCase> { };

QByteArray sceneFile(const QByteArray& scenes, const QByteArray& after = {})
{
    return "<?xml version=\"1.0\"?><!DOCTYPE QB318><QB318File><Header>QB318 File</Header><SceneData>" + scenes
        + "</SceneData>" + after + "</QB318File>";
}

// A current state as the writers put it, its Base64 text cut to `keep` characters.
QByteArray cutCurrentData(int keep)
{
    const QByteArray blob = bytesOf(sceneBlob(5, 2888));
    return "<CurrentScene>1</CurrentScene><CurrentData sz=\"2888\" IO=\"0\">" + blob.toBase64().left(keep)
        + "</CurrentData>";
}

TEST_P(SceneFileMalformedTest, IsRefusedWithEverySlotUnchanged)
{
    TempDir dir("scenes-malformed");
    const QString path = tempPath(dir, "bad.QB318");
    ASSERT_TRUE(writeFileBytes(path, GetParam().make(readFileBytes(kGolden))));
    SceneFixture fixture;
    SceneMemory& scenes = fixture.scenes();
    ASSERT_TRUE(scenes.storeScene(3, QStringLiteral("kept")));
    ASSERT_TRUE(scenes.storeScene(21, QStringLiteral("kept too")));
    scenes.setCurrentScene(3);
    const std::vector<SceneRecord> before = slotsOf(scenes);
    fixture.clearCalls();

    for (const bool forImport : { false, true }) {
        if (forImport && !GetParam().inScenes)
            continue;
        ScriptedMessageBoxes boxes;
        EXPECT_FALSE(scenes.readSceneFile(nullptr, path, forImport)) << forImport;
        ASSERT_EQ(boxes.shown().size(), 1u);
        EXPECT_EQ(boxes.shown()[0].title, QStringLiteral("tarnQuil QB318"));
        const QString text = boxes.shown()[0].text;
        EXPECT_TRUE(text.startsWith(QStringLiteral("Invalid file.\n%1 could not be read: ").arg(path)))
            << text.toStdString();
        EXPECT_TRUE(text.contains(QString::fromUtf8(GetParam().why))) << text.toStdString();
        EXPECT_TRUE(
            text.endsWith(forImport ? QStringLiteral(".\nNothing was imported.")
                                    : QStringLiteral(".\nNothing was loaded, and the device keeps its mix.")))
            << text.toStdString();
        EXPECT_EQ(boxes.shown()[0].buttons, QMessageBox::Ok);
    }
    EXPECT_EQ(slotsOf(scenes), before);
    for (int slot = 0; slot < kSceneSlotCount; ++slot)
        EXPECT_FALSE(scenes.importScene(slot)->hasData()) << slot;
    EXPECT_EQ(scenes.currentScene(), 3);
    EXPECT_TRUE(scenes.isModified());
    EXPECT_EQ(scenes.lastFileName(), QString());
    EXPECT_TRUE(fixture.journal().empty()) << "nothing reached the device";
}

const char* const kDamagedAt = "it is damaged at line ";

INSTANTIATE_TEST_SUITE_P(Files, SceneFileMalformedTest,
    testing::Values(MalformedCase { "TruncatedXml", [](const QByteArray& g) { return g.left(g.size() / 2); },
                        kDamagedAt },
        MalformedCase { "TruncatedBeforeTheRootEnds",
            [](const QByteArray& g) { return g.left(g.size() - 14); }, kDamagedAt },
        MalformedCase { "Empty", [](const QByteArray&) { return QByteArray(); }, kDamagedAt },
        MalformedCase { "Garbage",
            [](const QByteArray&) { return QByteArray::fromHex("00ff13e2c0de7f0a3c3e26"); }, kDamagedAt },
        MalformedCase { "SettingsFileRoot",
            [](const QByteArray&) { return QByteArray("<QB318SettingFile><Dev/></QB318SettingFile>"); },
            "it is not a scene file" },
        MalformedCase { "MismatchedTags",
            [](const QByteArray&) { return sceneFile(R"(<Scene No="1" sz="1">AA==</SceneData>)"); },
            kDamagedAt },
        MalformedCase { "UnknownEntity",
            [](const QByteArray&) { return sceneFile(R"(<Scene No="1" name="&nope;" sz="1">AA==</Scene>)"); },
            kDamagedAt },
        MalformedCase {
            "TrailingContent", [](const QByteArray& g) { return g + "<QB318File/>"; }, kDamagedAt },
        MalformedCase { "LargerThanAFileMayBe",
            [](const QByteArray& g) {
                return g.left(g.indexOf("<QB318File>")) + "<!--" + QByteArray(kMaxSceneFileBytes, 'x') + "-->"
                    + g.mid(g.indexOf("<QB318File>"));
            },
            "it is larger than a scene file can be" },
        // The current state is recalled at once: zeros in place of what is missing would set
        // the master to minus infinity and off.
        MalformedCase { "CutCurrentData",
            [](const QByteArray&) { return sceneFile({}, cutCurrentData(1000)); },
            "the current mix it holds is damaged: its data is cut short", false },
        MalformedCase { "CurrentDataWithoutItsText",
            [](const QByteArray&) { return sceneFile({}, cutCurrentData(0)); },
            "the current mix it holds is damaged: its data is cut short", false },
        MalformedCase { "ShortEffectTypesOfTheCurrentData",
            [](const QByteArray&) {
                return sceneFile({},
                    R"(<CurrentData sz="1">AA==<ChFxTypeStatus ChSz="3">AA==</ChFxTypeStatus></CurrentData>)");
            },
            "the current mix it holds is damaged: its effect settings are cut short", false },
        // Read whole, but the server would not take it: the recall would take the channel
        // effects out of the device before finding that out.
        MalformedCase { "CurrentDataTheServerRefuses",
            [](const QByteArray&) { return sceneFile({}, R"(<CurrentData sz="4">AQIDBA==</CurrentData>)"); },
            "the current mix it holds is damaged: its data is not a scene the device can take", false }),
    [](const testing::TestParamInfo<MalformedCase>& info) { return std::string(info.param.name); });

// The current scene's number only selects a slot, as in the settings file: one outside 0 to 20
// costs itself only. Every scene and the current mix are read, the box names the number, and
// the current scene stays as it was.
struct CurrentSceneRow {
    const char* name;
    const char* number;
};

class SceneFileCurrentSceneTest : public testing::TestWithParam<CurrentSceneRow> { };

TEST_P(SceneFileCurrentSceneTest, OutsideTheSlotsItCostsTheNumberOnly)
{
    TempDir dir("scenes-current");
    const QString path = tempPath(dir, "current.QB318");
    const QByteArray current = bytesOf(sceneBlob(7, 96));
    ASSERT_TRUE(writeFileBytes(path,
        sceneFile(sceneElement(1, "Verse", 1) + sceneElement(3, "Bridge", 3),
            QByteArray("<CurrentScene>") + GetParam().number + "</CurrentScene><CurrentData sz=\"96\">"
                + current.toBase64() + "</CurrentData>")));
    ScriptedMessageBoxes boxes;
    SceneFixture fixture;
    SceneMemory& scenes = fixture.scenes();
    scenes.setCurrentScene(5);
    fixture.clearCalls();

    ASSERT_TRUE(scenes.readSceneFile(nullptr, path, false));

    ASSERT_EQ(boxes.shown().size(), 1u);
    EXPECT_EQ(boxes.shown()[0].icon, QMessageBox::Warning);
    EXPECT_EQ(boxes.shown()[0].text,
        QStringLiteral("Some scenes of %1 could not be read as they were:\nThe current scene number %2 is "
                       "outside 0 to 20 and was not read.")
            .arg(path, QLatin1String(GetParam().number)));
    EXPECT_EQ(scenes.sceneName(1), QStringLiteral("Verse"));
    EXPECT_EQ(scenes.sceneName(3), QStringLiteral("Bridge"));
    EXPECT_EQ(scenes.scene(3)->blob, bytesOf(sceneBlob(3, 96)));
    const std::vector<FakeMemCall> calls = fixture.api.calls();
    const auto load
        = std::find_if(calls.begin(), calls.end(), [](auto& c) { return c.op == "setCurrentScene"; });
    ASSERT_NE(load, calls.end()) << "the current mix is read with the rest";
    EXPECT_EQ(load->bytes, sceneBlob(7, 96));
    EXPECT_EQ(scenes.currentScene(), 5);
    EXPECT_EQ(scenes.lastFileName(), QStringLiteral("current.QB318"));
}

INSTANTIATE_TEST_SUITE_P(Numbers, SceneFileCurrentSceneTest,
    testing::Values(CurrentSceneRow { "TwentyOne", "21" }, CurrentSceneRow { "Thirty", "30" },
        CurrentSceneRow { "MinusOne", "-1" }),
    [](const testing::TestParamInfo<CurrentSceneRow>& info) { return std::string(info.param.name); });

// A "Scene" that is damaged, named too long, numbered outside 1 to 20 or replaced by a later one
// of its number costs that record only: the record between "Verse" (1) and "Bridge" (3) is left
// empty, cut, skipped or dropped, the rest and the current state are read, and one box names it
// with the reason. What is left empty is never recalled nor saved again.
struct RecordCase {
    const char* name;
    QByteArray record;
    const char* line; // the box's line about it
    const char* keptName = nullptr; // slot 2 holds the record under this name; else it is empty
};

// Scene 2 of 2888 bytes with its Base64 text cut to `keep` characters, "sz" as written.
QByteArray cutScene(int keep)
{
    return "<Scene No=\"2\" name=\"Chorus\" sz=\"2888\">" + bytesOf(sceneBlob(2, 2888)).toBase64().left(keep)
        + "</Scene>";
}

const char* const kCutLine = "Scene 2 \"Chorus\" is damaged and was left empty: its data is cut short.";
const char* const kImpossibleSize
    = "Scene 2 \"Chorus\" is damaged and was left empty: its size is impossible.";

const RecordCase kRecordCases[] = {
    { "CutSlot", cutScene(1000), kCutLine },
    { "CutInsideAGroupOfFour", cutScene(1003), kCutLine },
    { "CutToNothing", cutScene(0), kCutLine },
    // Its size 2888 cut to 2000 (sz too): the memory server would refuse it.
    { "SlotTheServerRefuses",
        "<Scene No=\"2\" name=\"Chorus\" sz=\"2000\">" + bytesOf(sceneBlob(2, 2888)).left(2000).toBase64()
            + "</Scene>",
        "Scene 2 \"Chorus\" is damaged and was left empty: its data is not a scene the device can take." },
    { "NameLongerThanTheStoreDialogAllows", sceneElement(2, "Seventeen chars!!", 2),
        "The name of scene 2 was longer than 16 characters and was cut to \"Seventeen chars!\".",
        "Seventeen chars!" },
    { "LongNameNotCutInsideACharacter", sceneElement(2, "Fifteen chars!!\xF0\x9F\x8E\xB5x", 2),
        "The name of scene 2 was longer than 16 characters and was cut to \"Fifteen chars!!\".",
        "Fifteen chars!!" },
    { "SlotNumberZero", sceneElement(0, "zero"),
        "A scene numbered 0 (\"zero\") was skipped: scenes are numbered 1 to 20." },
    { "SlotNumberTwentyOne", sceneElement(21, "last"),
        "A scene numbered 21 (\"last\") was skipped: scenes are numbered 1 to 20." },
    { "SlotNumberTwentyTwo", R"(<Scene No="22" name="x" sz="1">AA==</Scene>)",
        "A scene numbered 22 (\"x\") was skipped: scenes are numbered 1 to 20." },
    { "SlotNumberNegative", R"(<Scene No="-1" name="x" sz="1">AA==</Scene>)",
        "A scene numbered -1 (\"x\") was skipped: scenes are numbered 1 to 20." },
    { "SlotNumberBeyondAnyInteger", R"(<Scene No="99999999999999999999999" name="x" sz="1">AA==</Scene>)",
        "A scene numbered 99999999999999999999999 (\"x\") was skipped: scenes are numbered 1 to 20." },
    { "SlotNumberNotANumber", R"(<Scene No="first" name="x" sz="1">AA==</Scene>)",
        "A scene numbered first (\"x\") was skipped: scenes are numbered 1 to 20." },
    { "NoSlotNumber", R"(<Scene name="unnumbered" sz="1">AA==</Scene>)",
        "A scene without a number (\"unnumbered\") was skipped." },
    { "NegativeSize", R"(<Scene No="2" name="Chorus" sz="-1">AA==</Scene>)", kImpossibleSize },
    { "HugeSize", R"(<Scene No="2" name="Chorus" sz="1073741824">AA==</Scene>)", kImpossibleSize },
    { "SizeJustOverTheLimit", R"(<Scene No="2" name="Chorus" sz="1048577">AA==</Scene>)", kImpossibleSize },
    { "NegativeMuteSize",
        R"(<Scene No="2" name="Chorus" sz="1">AA==<MuteStatus ChSz="-6" OutChSz="-1">AAAAAAAA</MuteStatus></Scene>)",
        "Scene 2 \"Chorus\" is damaged and was left empty: its mute settings have an impossible size." },
    { "HugeMuteSizes",
        R"(<Scene No="2" name="Chorus" sz="1">AA==<MuteStatus ChSz="4000" OutChSz="4000">AAAAAAAA</MuteStatus></Scene>)",
        "Scene 2 \"Chorus\" is damaged and was left empty: its mute settings have an impossible size." },
    { "ShortMuteStatus",
        R"(<Scene No="2" name="Chorus" sz="1">AA==<MuteStatus ChSz="6" OutChSz="1">AAA=</MuteStatus></Scene>)",
        "Scene 2 \"Chorus\" is damaged and was left empty: its mute settings are cut short." },
    { "ShortInsertPoints",
        R"(<Scene No="2" name="Chorus" sz="1">AA==<FxInsPosStatus ChSz="4">AA==</FxInsPosStatus></Scene>)",
        "Scene 2 \"Chorus\" is damaged and was left empty: its effect settings are cut short." },
    { "NegativeArraySize",
        R"(<Scene No="2" name="Chorus" sz="1">AA==<FxInsPosStatus ChSz="-4">AAAAAA==</FxInsPosStatus></Scene>)",
        "Scene 2 \"Chorus\" is damaged and was left empty: its effect settings have an impossible size." },
    { "SameNumberTwice", sceneElement(2, "Old chorus", 4) + sceneElement(2, "Chorus", 2),
        "Scene 2 \"Old chorus\" was replaced by a later scene of the same number, \"Chorus\".", "Chorus" },
    { "SameNumberThreeTimes",
        sceneElement(2, "First", 4) + cutScene(100) + sceneElement(2, "Seventeen chars!!", 2),
        "Scene 2 \"First\" was replaced by a later scene of the same number, \"Seventeen chars!\".\n"
        "Scene 2 \"Chorus\" was replaced by a later scene of the same number, \"Seventeen chars!\".\n"
        "The name of scene 2 was longer than 16 characters and was cut to \"Seventeen chars!\".",
        "Seventeen chars!" },
    { "CarriedValueBeyond32Bits", R"(<Scene No="2" name="Chorus" sz="1" IO="4294967296">AA==</Scene>)",
        "Scene 2 \"Chorus\" is damaged and was left empty: it holds a number too large to be read." },
};

class SceneFileDamagedSceneTest : public testing::TestWithParam<std::tuple<RecordCase, bool>> { };

TEST_P(SceneFileDamagedSceneTest, CostsThatRecordOnlyWithAWarningNamingIt)
{
    const RecordCase& row = std::get<0>(GetParam());
    const bool forImport = std::get<1>(GetParam());
    TempDir dir("scenes-damaged");
    const QString path = tempPath(dir, "damaged.QB318");
    const QByteArray current = bytesOf(sceneBlob(7, 96));
    ASSERT_TRUE(writeFileBytes(path,
        sceneFile(sceneElement(1, "Verse", 1) + row.record + sceneElement(3, "Bridge", 3),
            "<CurrentScene>3</CurrentScene><CurrentData sz=\"96\">" + current.toBase64()
                + "</CurrentData>")));
    ScriptedMessageBoxes boxes;
    SceneFixture fixture;
    SceneMemory& scenes = fixture.scenes();
    fixture.clearCalls();

    ASSERT_TRUE(scenes.readSceneFile(nullptr, path, forImport));

    ASSERT_EQ(boxes.shown().size(), 1u);
    EXPECT_EQ(boxes.shown()[0].icon, QMessageBox::Warning);
    EXPECT_EQ(boxes.shown()[0].text,
        QStringLiteral("Some scenes of %1 could not be read as they were:\n").arg(path)
            + QString::fromUtf8(row.line));
    const auto name
        = [&](int slot) { return forImport ? scenes.importSceneName(slot) : scenes.sceneName(slot); };
    EXPECT_EQ(name(1), QStringLiteral("Verse"));
    EXPECT_EQ(name(3), QStringLiteral("Bridge"));
    EXPECT_EQ(scenes.isSceneEmpty(2, forImport), row.keptName == nullptr);
    if (forImport) {
        EXPECT_TRUE(fixture.journal().empty()) << "nothing reached the device";
        scenes.setCurrentScene(9);
        for (int slot = 1; slot <= 3; ++slot)
            scenes.selectImport(slot, slot);
        scenes.applyImport();
    } else {
        const std::vector<FakeMemCall> calls = fixture.api.calls();
        const auto load
            = std::find_if(calls.begin(), calls.end(), [](auto& c) { return c.op == "setCurrentScene"; });
        ASSERT_NE(load, calls.end()) << "the current state is read with the rest";
        EXPECT_EQ(load->bytes, sceneBlob(7, 96));
        EXPECT_EQ(scenes.currentScene(), 3);
    }
    EXPECT_EQ(scenes.sceneName(3), QStringLiteral("Bridge"));
    EXPECT_EQ(scenes.hasSceneData(2), row.keptName != nullptr);
    if (row.keptName) {
        EXPECT_EQ(scenes.sceneName(2), QString::fromUtf8(row.keptName));
    } else {
        EXPECT_FALSE(scenes.recallScene(2, 1));
    }

    const QString saved = tempPath(dir, "saved.QB318");
    ASSERT_TRUE(scenes.saveSceneFile(nullptr, saved));
    const std::optional<SceneFileContent> content = parseSceneFile(readFileBytes(saved), true);
    ASSERT_TRUE(content);
    EXPECT_TRUE(content->notes.empty());
    EXPECT_TRUE(content->scenes[1] && content->scenes[3]);
    if (row.keptName) {
        ASSERT_TRUE(content->scenes[2]);
        EXPECT_EQ(content->scenes[2]->name, QString::fromUtf8(row.keptName));
    } else {
        EXPECT_FALSE(content->scenes[2]) << "the damaged scene is not carried on";
    }
}

INSTANTIATE_TEST_SUITE_P(Records, SceneFileDamagedSceneTest,
    testing::Combine(testing::ValuesIn(kRecordCases), testing::Bool()),
    [](const testing::TestParamInfo<std::tuple<RecordCase, bool>>& info) {
        return std::string(std::get<0>(info.param).name) + (std::get<1>(info.param) ? "Import" : "Open");
    });

// Several notes in one box, in the file's order; a later record of a slot replaces an earlier
// damaged one: what was said of its damage goes, and that it was replaced is said in its place.
TEST(SceneFileTest, EveryRecordLeftOutIsNamedOnceAndALaterRecordOfTheSlotReplacesIt)
{
    const std::optional<SceneFileContent> content = parseSceneFile(
        sceneFile(cutScene(100) + sceneElement(0, "zero") + sceneElement(4, "Seventeen chars!!")
            + sceneElement(2, "again", 2) + R"(<Scene No="5" name="five" sz="9">AA==</Scene>)"),
        false);
    ASSERT_TRUE(content);
    ASSERT_EQ(content->notes.size(), 4u);
    EXPECT_EQ(content->notes[0].kind, SceneFileNote::Kind::kSkipped);
    EXPECT_EQ(content->notes[1].kind, SceneFileNote::Kind::kNameCut);
    EXPECT_EQ(content->notes[1].slot, 4);
    EXPECT_EQ(content->notes[2].kind, SceneFileNote::Kind::kReplaced);
    EXPECT_EQ(content->notes[2].slot, 2);
    EXPECT_EQ(content->notes[2].name, QStringLiteral("Chorus"));
    EXPECT_EQ(content->notes[2].keptName, QStringLiteral("again"));
    EXPECT_EQ(content->notes[3].kind, SceneFileNote::Kind::kEmptied);
    EXPECT_EQ(content->notes[3].slot, 5);
    ASSERT_TRUE(content->scenes[2]);
    EXPECT_EQ(content->scenes[2]->name, QStringLiteral("again"));
    EXPECT_EQ(content->scenes[2]->blob, bytesOf(sceneBlob(2, 96)));
    ASSERT_TRUE(content->scenes[5]);
    EXPECT_FALSE(content->scenes[5]->hasData());
}

TEST(SceneFileTest, AFileThatCannotBeOpenedIsAnInvalidFile)
{
    TempDir dir("scenes-missing");
    ScriptedMessageBoxes boxes;
    SceneFixture fixture;
    const QString missing = tempPath(dir, "none.QB318");
    const QString folder = QString::fromStdString(dir.path());
    EXPECT_FALSE(fixture.scenes().readSceneFile(nullptr, missing, false));
    EXPECT_FALSE(fixture.scenes().readSceneFile(nullptr, folder, false));
    ASSERT_EQ(boxes.shown().size(), 2u);
    EXPECT_TRUE(boxes.shown()[0].text.startsWith(
        QStringLiteral("Invalid file.\n%1 could not be read: No such file or directory.").arg(missing)))
        << boxes.shown()[0].text.toStdString();
    EXPECT_TRUE(boxes.shown()[1].text.startsWith(
        QStringLiteral("Invalid file.\n%1 could not be read: it is not a regular file.").arg(folder)))
        << boxes.shown()[1].text.toStdString();
}

// Neither a FIFO nor a link to one is read (the open would wait for a writer) or replaced by a
// save: only regular files are scene files.
TEST(SceneFileTest, OnlyRegularFilesAreReadOrReplaced)
{
    TempDir dir("scenes-special");
    const QString pipe = tempPath(dir, "pipe.QB318");
    const QString link = tempPath(dir, "link.QB318");
    ASSERT_EQ(::mkfifo(QFile::encodeName(pipe).constData(), 0600), 0);
    ASSERT_EQ(::symlink(QFile::encodeName(pipe).constData(), QFile::encodeName(link).constData()), 0);
    ScriptedMessageBoxes boxes;
    SceneFixture fixture;
    SceneMemory& scenes = fixture.scenes();
    ASSERT_TRUE(scenes.storeScene(1, QStringLiteral("x")));

    for (const QString& path : { pipe, link }) {
        SCOPED_TRACE(path.toStdString());
        EXPECT_FALSE(scenes.readSceneFile(nullptr, path, false));
        EXPECT_FALSE(scenes.saveSceneFile(nullptr, path));
    }

    struct stat st { };
    ASSERT_EQ(::lstat(QFile::encodeName(pipe).constData(), &st), 0);
    EXPECT_TRUE(S_ISFIFO(st.st_mode));
    ASSERT_EQ(::lstat(QFile::encodeName(link).constData(), &st), 0);
    EXPECT_TRUE(S_ISLNK(st.st_mode));
    ASSERT_EQ(boxes.shown().size(), 4u);
    EXPECT_TRUE(boxes.shown()[0].text.startsWith(
        QStringLiteral("Invalid file.\n%1 could not be read: it is not a regular file.").arg(pipe)));
    const QString refused = QStringLiteral("Failed to write file (%1).\nIt is not a regular file.\nThe file "
                                           "was not changed.");
    EXPECT_EQ(boxes.shown()[1].text, refused.arg(pipe));
    EXPECT_EQ(boxes.shown()[3].text, refused.arg(link));
    EXPECT_TRUE(scenes.isModified());
    EXPECT_EQ(scenes.lastFileName(), QString());
}

// The save dialog's choice and the file written: one ".QB318" ending of any case is taken off
// before the ending is added.
struct NameCase {
    const char* chosen;
    const char* written;
};

class SceneFileNameTest : public testing::TestWithParam<NameCase> { };

TEST_P(SceneFileNameTest, GetsTheEnding)
{
    TempDir dir("scenes-name");
    ScriptedMessageBoxes boxes;
    ScriptedFileDialogs dialogs;
    SceneFixture fixture;
    dialogs.answer(tempPath(dir, GetParam().chosen));

    ASSERT_TRUE(fixture.scenes().writeSceneFile(nullptr, QString()));

    EXPECT_TRUE(QFileInfo::exists(tempPath(dir, GetParam().written)));
    EXPECT_EQ(QDir(QString::fromStdString(dir.path())).entryList(QDir::Files).size(), 1);
    EXPECT_EQ(fixture.scenes().lastFileName(), QString::fromLatin1(GetParam().written));
}

INSTANTIATE_TEST_SUITE_P(Names, SceneFileNameTest,
    testing::Values(NameCase { "a.qb318", "a.QB318" }, NameCase { "a", "a.QB318" },
        NameCase { "a.QB318.QB318", "a.QB318.QB318" }, NameCase { "a.QB318.txt", "a.QB318.txt.QB318" }));

TEST(SceneFileTest, SaveDialogStartsAtTheWorkingFolderAndAsksBeforeOverwriting)
{
    TempDir dir("scenes-overwrite");
    ScriptedMessageBoxes boxes;
    ScriptedFileDialogs dialogs;
    SceneFixture fixture;
    SceneMemory& scenes = fixture.scenes();
    const QString existing = tempPath(dir, "show.QB318");
    ASSERT_TRUE(writeFileBytes(existing, "old"));
    scenes.rememberWorkingFolder(existing);

    // No to the question shows the dialog again; cancelling it then saves nothing.
    dialogs.answer(tempPath(dir, "show"));
    boxes.answer(QMessageBox::No);
    EXPECT_FALSE(scenes.writeSceneFile(nullptr, QStringLiteral("proposed.QB318")));
    ASSERT_EQ(dialogs.shown().size(), 2u);
    const FileDialogRequest& request = dialogs.shown()[0];
    EXPECT_TRUE(request.save);
    EXPECT_EQ(request.title, QStringLiteral("Save Scene File"));
    EXPECT_EQ(request.filter, QStringLiteral("Scene Files (*.QB318)"));
    EXPECT_EQ(
        request.start, QDir(QString::fromStdString(dir.path())).filePath(QStringLiteral("proposed.QB318")));
    ASSERT_EQ(boxes.shown().size(), 1u);
    EXPECT_EQ(
        boxes.shown()[0].text, existing + QStringLiteral(" already exists.\nDo you want to overwrite it?"));
    EXPECT_EQ(boxes.shown()[0].buttons, QMessageBox::Yes | QMessageBox::No);
    EXPECT_EQ(boxes.shown()[0].defaultButton, QMessageBox::Yes);
    EXPECT_EQ(readFileBytes(existing), QByteArray("old"));

    // Yes overwrites; the next dialog proposes the file's name.
    dialogs.answer(existing);
    boxes.answer(QMessageBox::Yes);
    EXPECT_TRUE(scenes.writeSceneFile(nullptr, QString()));
    EXPECT_TRUE(readFileBytes(existing).contains("<QB318File>"));
    EXPECT_FALSE(scenes.writeSceneFile(nullptr, QString()));
    EXPECT_EQ(dialogs.shown().back().start, existing);
}

TEST(SceneFileTest, TheFirstSaveProposesAFileNameInAFolderThatExists)
{
    // The user's documents folder is not there: the dialog must neither start in it nor take
    // its name for the file's.
    ScriptedFileDialogs dialogs;
    SceneFixture fixture;
    ASSERT_FALSE(QFileInfo::exists(QDir::homePath() + QStringLiteral("/Documents")));
    EXPECT_FALSE(fixture.scenes().writeSceneFile(nullptr, QString()));
    ASSERT_EQ(dialogs.shown().size(), 1u);
    const QFileInfo start(dialogs.shown()[0].start);
    EXPECT_EQ(start.fileName(), QStringLiteral("Untitled.QB318"));
    EXPECT_TRUE(start.dir().exists()) << start.absolutePath().toStdString();
}

TEST(SceneFileTest, OpenDialogReadsTheChosenFileAndRemembersItsFolder)
{
    TempDir dir("scenes-open");
    ScriptedMessageBoxes boxes;
    ScriptedFileDialogs dialogs;
    SceneFixture fixture;
    SceneMemory& scenes = fixture.scenes();
    EXPECT_EQ(scenes.workingFolder(), MySettings::documentsFolder());

    EXPECT_FALSE(scenes.openSceneFile(nullptr, true));
    ASSERT_EQ(dialogs.shown().size(), 1u);
    EXPECT_FALSE(dialogs.shown()[0].save);
    EXPECT_EQ(dialogs.shown()[0].title, QStringLiteral("Open Scene File"));
    EXPECT_EQ(dialogs.shown()[0].start, MySettings::documentsFolder());

    const QString copy = tempPath(dir, "copy.QB318");
    ASSERT_TRUE(QFile::copy(kGolden, copy));
    dialogs.answer(copy);
    EXPECT_TRUE(scenes.openSceneFile(nullptr, false));
    EXPECT_EQ(scenes.sceneName(1), QStringLiteral("Live A"));
    EXPECT_EQ(scenes.workingFolder(), QString::fromStdString(dir.path()));

    // A folder that is gone, or a relative one, is not a working folder.
    MySettings().setValue(QStringLiteral("WorkingFolder"), QStringLiteral("relative/folder"));
    EXPECT_EQ(scenes.workingFolder(), MySettings::documentsFolder());
    scenes.rememberWorkingFolder(QString::fromStdString(dir.path()) + QStringLiteral("/gone/x.QB318"));
    EXPECT_EQ(scenes.workingFolder(), MySettings::documentsFolder());
}

// A save that fails keeps the file that was there, says so, and leaves the memory modified.
struct SaveFailureCase {
    const char* name;
    bool sizeLimit; // else a read-only folder
};

class SceneFileSaveFailureTest : public testing::TestWithParam<SaveFailureCase> { };

TEST_P(SceneFileSaveFailureTest, KeepsTheOldFile)
{
    TempDir dir("scenes-savefail");
    const QString path = tempPath(dir, "show.QB318");
    ASSERT_TRUE(QFile::copy(kGolden, path));
    ScriptedMessageBoxes boxes;
    SceneFixture fixture;
    SceneMemory& scenes = fixture.scenes();
    for (int slot = 1; slot <= 20; ++slot)
        ASSERT_TRUE(scenes.storeScene(slot, QStringLiteral("x")));
    bool saved;
    if (GetParam().sizeLimit) {
        FileSizeLimit full(1024);
        ASSERT_TRUE(full.ok());
        saved = scenes.saveSceneFile(nullptr, path);
    } else {
        ReadOnlyFolder readOnly(dir.path());
        ASSERT_TRUE(readOnly.ok());
        saved = scenes.saveSceneFile(nullptr, path);
    }

    EXPECT_FALSE(saved);
    EXPECT_EQ(readFileBytes(path), readFileBytes(kGolden));
    EXPECT_EQ(QDir(QString::fromStdString(dir.path())).entryList(QDir::Files | QDir::Hidden).size(), 1)
        << "no partial file left behind";
    ASSERT_EQ(boxes.shown().size(), 1u);
    EXPECT_EQ(boxes.shown()[0].title, QStringLiteral("tarnQuil QB318"));
    EXPECT_EQ(boxes.shown()[0].text,
        QStringLiteral("Failed to write file (%1).\n%2.\nThe file was not changed.")
            .arg(path, QString::fromLatin1(GetParam().sizeLimit ? "File too large" : "Permission denied")))
        << "the file named, the file system's reason";
    EXPECT_TRUE(scenes.isModified());
    EXPECT_EQ(scenes.lastFileName(), QString());
    const std::vector<std::string> calls = fixture.journal();
    EXPECT_EQ(std::count(calls.begin(), calls.end(), "clearModified()"), 0);
}

INSTANTIATE_TEST_SUITE_P(Failures, SceneFileSaveFailureTest,
    testing::Values(SaveFailureCase { "ReadOnlyFolder", false }, SaveFailureCase { "FullDisk", true }),
    [](const testing::TestParamInfo<SaveFailureCase>& info) { return std::string(info.param.name); });

// --- Names of any bytes: a scene file named in bytes that are no UTF-8 (Latin-1, as an older
// system or an unpacked archive names files) is saved to by its own bytes. The file dialog shows
// such a name as the system's tools do, U+FFFD for each such byte, and answers with what it
// showed; so does the script here.

// The bytes of a path below the test's folder.
QByteArray bytePath(const TempDir& dir, const char* below)
{
    return QByteArray::fromStdString(dir.path()) + '/' + below;
}

// Writes a scene file there, its folders made.
void writeSceneFileAt(const QByteArray& path, const char* sceneName)
{
    const QByteArray folder = path.left(path.lastIndexOf('/'));
    ASSERT_TRUE(std::filesystem::create_directories(folder.toStdString()) || isFolder(decodeFileName(folder)))
        << folder.constData();
    ASSERT_TRUE(writeFileBytes(decodeFileName(path), sceneFileOf(sceneElement(1, sceneName))));
}

QString overwriteQuestion(const QByteArray& path)
{
    return QFile::decodeName(path) + QStringLiteral(" already exists.\nDo you want to overwrite it?");
}

// A folder of scene files named in any bytes, the scene memory, its dialogs and boxes scripted.
class SceneFileBytesTest : public testing::Test {
protected:
    QByteArray path(const char* below) const { return bytePath(dir, below); }
    // Every file below the folder with its content.
    std::map<QByteArray, QByteArray> files() const
    {
        return filesBelow(QByteArray::fromStdString(dir.path()));
    }

    TempDir dir { "scenes-bytes" };
    ScriptedMessageBoxes boxes;
    ScriptedFileDialogs dialogs;
    SceneFixture fixture;
    SceneMemory& scenes = fixture.scenes();
};

// A scene file opened (from the command line) whose name is no UTF-8, a scene stored, Save with
// the proposed name left as it was (or its ending taken off): the question names the opened
// file, and after yes that file holds the scenes; look-alike names beside it (the shown name
// really holding U+FFFD, another byte in the same place, a folder that shows alike) keep what
// they held and no file is added.
struct OpenedNameRow {
    const char* name;
    const char* opened; // below the test's folder
    std::vector<const char*> lookAlikes;
    const char* answer = nullptr; // below the test's folder, as the dialog shows it; nullptr: the proposal
};

void PrintTo(const OpenedNameRow& row, std::ostream* os)
{
    *os << row.name;
}

class SceneFileOpenedNameTest : public SceneFileBytesTest,
                                public testing::WithParamInterface<OpenedNameRow> { };

TEST_P(SceneFileOpenedNameTest, SaveReplacesTheOpenedFileOnly)
{
    const OpenedNameRow& row = GetParam();
    const QByteArray opened = path(row.opened);
    ASSERT_NO_FATAL_FAILURE(writeSceneFileAt(opened, "Verse"));
    for (const char* lookAlike : row.lookAlikes)
        ASSERT_NO_FATAL_FAILURE(writeSceneFileAt(path(lookAlike), "Other"));
    const std::map<QByteArray, QByteArray> before = files();
    ASSERT_TRUE(scenes.readSceneFile(nullptr, decodeFileName(opened), false));
    fixture.api.setScene(sceneBlob(7, 200));
    ASSERT_TRUE(scenes.storeScene(2, QStringLiteral("Live A")));
    const SceneRecord stored = *scenes.scene(2);

    dialogs.answer(row.answer ? QString::fromUtf8(path(row.answer)) : QFile::decodeName(opened));
    boxes.answer(QMessageBox::Yes);
    ASSERT_TRUE(scenes.writeSceneFile(nullptr, QString()));

    ASSERT_EQ(dialogs.shown().size(), 1u);
    EXPECT_EQ(dialogs.shown()[0].start, QFile::decodeName(opened)) << "the opened file proposed";
    ASSERT_EQ(boxes.shown().size(), 1u);
    EXPECT_EQ(boxes.shown()[0].text, overwriteQuestion(opened));
    const std::optional<SceneFileContent> content
        = parseSceneFile(readFileBytes(decodeFileName(opened)), false);
    ASSERT_TRUE(content) << "the opened file holds the scenes";
    ASSERT_TRUE(content->scenes[1] && content->scenes[2]);
    EXPECT_EQ(content->scenes[1]->name, QStringLiteral("Verse"));
    EXPECT_EQ(*content->scenes[2], stored);
    EXPECT_EQ(content->scenes[2]->blob, bytesOf(sceneBlob(7, 200)));
    std::map<QByteArray, QByteArray> after = files();
    ASSERT_EQ(after.count(opened), 1u);
    after[opened] = before.at(opened);
    EXPECT_EQ(after, before) << "no file added, every other file as it was";
    EXPECT_EQ(scenes.lastFilePath(), decodeFileName(opened));
    EXPECT_FALSE(scenes.isModified());
}

// Names as long as a name may be: the new file beside it must not need a longer one.
const std::string kLongestName = "scenes/" + std::string(249, 'n') + ".QB318";
const std::string kLongLatin1Name = "scenes/" + std::string(243, 'n') + "\xe9.qb318";

INSTANTIATE_TEST_SUITE_P(Names, SceneFileOpenedNameTest,
    testing::Values(OpenedNameRow { "Latin1Name", "scenes/Sc\xe8ne.QB318",
                        { "scenes/Sc\xef\xbf\xbdne.QB318", "scenes/Sc\xe9ne.QB318" } },
        OpenedNameRow { "Latin1NameInALatin1Folder", "D\xe9mo/Sc\xe8ne.QB318",
            { "D\xe9mo/Sc\xef\xbf\xbdne.QB318", "D\xef\xbf\xbdmo/Sc\xe8ne.QB318",
                "D\xe8mo/Sc\xe8ne.QB318" } },
        OpenedNameRow {
            "StrayBytes", "scenes/Live \xff\xfe.QB318", { "scenes/Live \xef\xbf\xbd\xef\xbf\xbd.QB318" } },
        // The ending is added again, as to any other name.
        OpenedNameRow { "Latin1NameItsEndingTakenOff", "scenes/Sc\xe8ne.QB318",
            { "scenes/Sc\xef\xbf\xbdne.QB318" }, "scenes/Sc\xef\xbf\xbdne" },
        // The opened file's own ending, whatever its letters: the other spelling is another file.
        OpenedNameRow { "EndingInSmallLetters", "scenes/lower.qb318", {} },
        OpenedNameRow {
            "EndingInSmallLettersBesideCapitals", "scenes/lower.qb318", { "scenes/lower.QB318" } },
        OpenedNameRow { "TheLongestName", kLongestName.c_str(), {} },
        OpenedNameRow { "ALongLatin1NameEndingInSmallLetters", kLongLatin1Name.c_str(), {} }),
    [](const testing::TestParamInfo<OpenedNameRow>& info) { return std::string(info.param.name); });

// A name the user types gets the ending as ever, also after opening a file of another ending:
// "lower" typed over the proposal "lower.qb318" writes "lower.QB318", and the opened file keeps
// what it held.
TEST_F(SceneFileBytesTest, ATypedNameGetsTheEndingAfterOpeningAnother)
{
    const QByteArray opened = path("lower.qb318");
    ASSERT_NO_FATAL_FAILURE(writeSceneFileAt(opened, "Verse"));
    ASSERT_TRUE(scenes.readSceneFile(nullptr, decodeFileName(opened), false));
    ASSERT_TRUE(scenes.storeScene(2, QStringLiteral("Live A")));
    dialogs.answer(QString::fromUtf8(path("lower")));

    ASSERT_TRUE(scenes.writeSceneFile(nullptr, QString()));

    EXPECT_TRUE(boxes.shown().empty());
    const std::map<QByteArray, QByteArray> after = files();
    ASSERT_EQ(after.size(), 2u);
    EXPECT_EQ(after.at(opened), sceneFileOf(sceneElement(1, "Verse")));
    const std::optional<SceneFileContent> content = parseSceneFile(after.at(path("lower.QB318")), false);
    ASSERT_TRUE(content && content->scenes[2]);
    EXPECT_EQ(content->scenes[2]->name, QStringLiteral("Live A"));
    EXPECT_EQ(scenes.lastFilePath(), decodeFileName(path("lower.QB318")));
}

// What the save dialog's answer names when it is not the proposal (nothing was opened): with
// U+FFFD, the one file or folder shown so, after the question when it exists; a name that shows
// as no entry, or as several, is refused and the dialog shows again. A name without U+FFFD is
// the name it reads; its ending in other letters is kept for a file that is there.
struct DialogAnswerRow {
    const char* name;
    std::vector<const char*> files; // below the test's folder, each a scene file
    const char* answer; // below the test's folder, as the dialog shows it (UTF-8)
    const char* written; // below the test's folder; nullptr: refused
    const char* refusal; // its first line, "%1" for the test's folder
};

void PrintTo(const DialogAnswerRow& row, std::ostream* os)
{
    *os << row.name;
}

class SceneFileDialogAnswerTest : public SceneFileBytesTest,
                                  public testing::WithParamInterface<DialogAnswerRow> { };

TEST_P(SceneFileDialogAnswerTest, NamesOneFileOrIsRefused)
{
    const DialogAnswerRow& row = GetParam();
    for (const char* file : row.files)
        ASSERT_NO_FATAL_FAILURE(writeSceneFileAt(path(file), "Other"));
    const std::map<QByteArray, QByteArray> before = files();
    ASSERT_TRUE(scenes.storeScene(2, QStringLiteral("Live A")));
    dialogs.answer(QString::fromUtf8(path(row.answer)));
    const bool exists = row.written && before.count(path(row.written));
    if (exists)
        boxes.answer(QMessageBox::Yes);

    EXPECT_EQ(scenes.writeSceneFile(nullptr, QString()), row.written != nullptr);

    std::map<QByteArray, QByteArray> after = files();
    if (!row.written) {
        ASSERT_EQ(boxes.shown().size(), 1u);
        EXPECT_EQ(boxes.shown()[0].icon, QMessageBox::Warning);
        const QString first = QString::fromUtf8(row.refusal).arg(QString::fromStdString(dir.path()));
        EXPECT_TRUE(boxes.shown()[0].text.startsWith(first + QLatin1Char('\n')))
            << boxes.shown()[0].text.toStdString();
        EXPECT_EQ(dialogs.shown().size(), 2u) << "the dialog again, cancelled";
        EXPECT_EQ(after, before) << "nothing written";
        EXPECT_TRUE(scenes.isModified());
        return;
    }
    const QByteArray written = path(row.written);
    ASSERT_EQ(boxes.shown().size(), exists ? 1u : 0u);
    if (exists) {
        EXPECT_EQ(boxes.shown()[0].text, overwriteQuestion(written));
    }
    ASSERT_EQ(after.count(written), 1u);
    const std::optional<SceneFileContent> content = parseSceneFile(after[written], false);
    ASSERT_TRUE(content && content->scenes[2]);
    EXPECT_EQ(*content->scenes[2], *scenes.scene(2));
    after.erase(written);
    std::map<QByteArray, QByteArray> others = before;
    others.erase(written);
    EXPECT_EQ(after, others) << "every other file as it was";
}

INSTANTIATE_TEST_SUITE_P(Answers, SceneFileDialogAnswerTest,
    testing::Values(
        DialogAnswerRow { "ShownAsNothingIsRefused", { "Sc\xe8ne.QB318" }, "Autre\xef\xbf\xbd.QB318", nullptr,
            "Nothing in %1 is named Autre\xef\xbf\xbd.QB318." },
        DialogAnswerRow { "ShownAsSeveralIsRefused", { "Sc\xe8ne.QB318", "Sc\xe9ne.QB318" },
            "Sc\xef\xbf\xbdne.QB318", nullptr, "Several names in %1 show as Sc\xef\xbf\xbdne.QB318." },
        DialogAnswerRow { "AFolderShownAsSeveralIsRefused", { "D\xe9mo/a.QB318", "D\xe8mo/a.QB318" },
            "D\xef\xbf\xbdmo/a.QB318", nullptr, "Several names in %1 show as D\xef\xbf\xbdmo." },
        DialogAnswerRow { "TheOneFileShownSo", { "Sc\xe8ne.QB318", "other.QB318" }, "Sc\xef\xbf\xbdne.QB318",
            "Sc\xe8ne.QB318", nullptr },
        DialogAnswerRow { "TheOneFileReallyNamedSo", { "Sc\xef\xbf\xbdne.QB318" }, "Sc\xef\xbf\xbdne.QB318",
            "Sc\xef\xbf\xbdne.QB318", nullptr },
        DialogAnswerRow { "ANewFileInTheOneFolderShownSo", { "D\xe9mo/a.QB318" }, "D\xef\xbf\xbdmo/b.QB318",
            "D\xe9mo/b.QB318", nullptr },
        DialogAnswerRow { "ANameWithoutTheSignIsItsUtf8", { "Sc\xe8ne.QB318" }, "Sc\xc3\xa8ne.QB318",
            "Sc\xc3\xa8ne.QB318", nullptr },
        // A chosen name with the ending in other letters names that file when it is there (the
        // dialog lists it); otherwise the name gets the ending.
        DialogAnswerRow {
            "AnExistingFileEndingInSmallLetters", { "other.qb318" }, "other.qb318", "other.qb318", nullptr },
        DialogAnswerRow { "AnExistingFileEndingInMixedLetters", { "other.Qb318", "other.QB318" },
            "other.Qb318", "other.Qb318", nullptr },
        DialogAnswerRow { "AnExistingFileShownSoEndingInSmallLetters", { "Sc\xe8ne.qb318" },
            "Sc\xef\xbf\xbdne.qb318", "Sc\xe8ne.qb318", nullptr },
        DialogAnswerRow { "CapitalsBesideSmallLettersAreANewFile", { "other.qb318" }, "other.QB318",
            "other.QB318", nullptr },
        DialogAnswerRow { "NoEndingBesideSmallLetters", { "other.qb318" }, "other", "other.QB318", nullptr },
        DialogAnswerRow { "SmallLettersOfNoFile", { "other.qb318" }, "new.qb318", "new.QB318", nullptr }),
    [](const testing::TestParamInfo<DialogAnswerRow>& info) { return std::string(info.param.name); });

// The working folder of a save into a folder whose name is no UTF-8 is kept by its bytes, in the
// settings file too: the next start's first save proposes a new file in it, and the answer left as
// it was writes there.
TEST(SceneFileTest, AWorkingFolderNamedInAnyBytesIsTheNextStartsToo)
{
    TempDir dir("scenes-folder");
    const QByteArray opened = bytePath(dir, "D\xe9mo/Sc\xe8ne.QB318");
    ASSERT_NO_FATAL_FAILURE(writeSceneFileAt(opened, "Verse"));
    ScriptedMessageBoxes boxes;
    ScriptedFileDialogs dialogs;
    {
        SceneFixture first;
        ASSERT_TRUE(first.scenes().readSceneFile(nullptr, decodeFileName(opened), false));
        dialogs.answer(QFile::decodeName(opened));
        boxes.answer(QMessageBox::Yes);
        ASSERT_TRUE(first.scenes().writeSceneFile(nullptr, QString()));
    }
    // The next start reads the settings file afresh: one changed since it was last read is.
    const QString settings = MySettings().fileName();
    struct stat st { };
    ASSERT_EQ(::stat(QFile::encodeName(settings).constData(), &st), 0);
    const timespec times[2] = { st.st_atim, { st.st_mtim.tv_sec - 60, 0 } };
    ASSERT_EQ(::utimensat(AT_FDCWD, QFile::encodeName(settings).constData(), times, 0), 0);

    SceneFixture next;
    const QByteArray fresh = bytePath(dir, "D\xe9mo/Untitled.QB318");
    EXPECT_EQ(next.scenes().workingFolder(), decodeFileName(bytePath(dir, "D\xe9mo")));
    dialogs.answer(QFile::decodeName(fresh));
    ASSERT_TRUE(next.scenes().writeSceneFile(nullptr, QString()));
    ASSERT_EQ(dialogs.shown().size(), 2u);
    EXPECT_EQ(dialogs.shown()[1].start, QFile::decodeName(fresh));
    EXPECT_TRUE(parseSceneFile(readFileBytes(decodeFileName(fresh)), false)) << "written in that folder";
    EXPECT_EQ(filesBelow(QByteArray::fromStdString(dir.path())).size(), 2u);
}

// A save replaces the file through a new one beside it, as QSaveFile did: an old file keeps its
// permissions, a new one gets the umask's, and a link keeps leading to the file, which holds the
// scenes.
struct ReplacedFileRow {
    const char* name;
    mode_t oldMode; // 0: no file before
    bool throughLink; // saved through a link beside the file
    mode_t umask;
    mode_t expected;
};

void PrintTo(const ReplacedFileRow& row, std::ostream* os)
{
    *os << row.name;
}

class SceneFileReplacedTest : public SceneFileBytesTest,
                              public testing::WithParamInterface<ReplacedFileRow> { };

TEST_P(SceneFileReplacedTest, KeepsModeAndLink)
{
    const ReplacedFileRow& row = GetParam();
    const QByteArray file = path("Sc\xe8ne.QB318");
    const QByteArray link = path("link.QB318");
    if (row.oldMode) {
        ASSERT_NO_FATAL_FAILURE(writeSceneFileAt(file, "Verse"));
        ASSERT_EQ(::chmod(file.constData(), row.oldMode), 0);
    }
    if (row.throughLink) {
        ASSERT_EQ(::symlink("Sc\xe8ne.QB318", link.constData()), 0);
    }
    ASSERT_TRUE(scenes.storeScene(2, QStringLiteral("Live A")));
    const mode_t umaskBefore = ::umask(row.umask);
    const bool saved = scenes.saveSceneFile(nullptr, decodeFileName(row.throughLink ? link : file));
    ::umask(umaskBefore);

    ASSERT_TRUE(saved);
    EXPECT_TRUE(boxes.shown().empty());
    struct stat st { };
    ASSERT_EQ(::lstat(file.constData(), &st), 0);
    EXPECT_TRUE(S_ISREG(st.st_mode));
    EXPECT_EQ(st.st_mode & 07777, row.expected);
    const std::optional<SceneFileContent> content
        = parseSceneFile(readFileBytes(decodeFileName(file)), false);
    ASSERT_TRUE(content && content->scenes[2]);
    EXPECT_EQ(content->scenes[2]->name, QStringLiteral("Live A"));
    if (row.throughLink) {
        ASSERT_EQ(::lstat(link.constData(), &st), 0);
        EXPECT_TRUE(S_ISLNK(st.st_mode)) << "the link stays";
    }
    EXPECT_EQ(files().size(), row.throughLink ? 2u : 1u) << "nothing left beside it";
}

INSTANTIATE_TEST_SUITE_P(Files, SceneFileReplacedTest,
    testing::Values(ReplacedFileRow { "ANewFileTakesTheUmask", 0, false, 027, 0640 },
        ReplacedFileRow { "AnOldFileKeepsItsMode", 0604, false, 077, 0604 },
        ReplacedFileRow { "AnOldFileOpenToItsGroup", 0660, false, 022, 0660 },
        ReplacedFileRow { "ALinkLeadsToTheFileReplaced", 0640, true, 022, 0640 },
        ReplacedFileRow { "ALinkToNothingMakesTheFile", 0, true, 022, 0644 }),
    [](const testing::TestParamInfo<ReplacedFileRow>& info) { return std::string(info.param.name); });

} // namespace
