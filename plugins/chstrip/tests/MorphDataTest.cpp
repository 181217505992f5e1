// The morph-data tree over a folder made by the test: what the scan lists and leaves out,
// the sorted rows with expansion and collapse, the lookups by name and by the device's name,
// and the send of the selection.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <sys/stat.h>
#include <vector>

#include "chstrip/MorphBlock.h"
#include "chstrip/PZBX_Collection.h"
#include "chstrip/PZBX_Manager.h"
#include "support/ChStripFixtures.h"
#include "testsupport/RunProgram.h"
#include "testsupport/ScopedEnv.h"
#include "testsupport/TempDir.h"

namespace qb::test {
namespace {

using namespace qb::chstrip;
namespace fs = std::filesystem;

// The device side of the manager, scripted.
class FakeOwner : public PZBX_Owner {
public:
    std::string deviceName;
    std::vector<std::string> sent;
    int32_t result = kMorphBlockOk;

    void readMorphName(MorphName& name) override { name = morphName(deviceName.c_str()); }
    void readMorphId(std::array<uint8_t, 4>& id) override { id = { '0', '0', '0', '1' }; }
    int32_t sendMorphBlock(const char* name, const uint8_t* block, int64_t size) override
    {
        sent.push_back(name);
        return result != kMorphBlockOk ? result : checkMorphBlock(block, size);
    }
};

std::vector<uint8_t> block(uint8_t marker)
{
    MorphTable t = initialMorphTable();
    t[0][0] = marker;
    return makeMorphBlock(t, { '0', '0', '0', marker });
}

// The visible rows as "depth:name".
std::vector<std::string> rows(const PZBX_Manager& m)
{
    std::vector<std::string> out;
    for (const auto& row : m.getRows()) {
        out.push_back(std::to_string(row->depth()) + ":" + row->item()->getName());
    }
    return out;
}

// The tree every test starts from:
//   PZBX/01 Basic.pzqx, Warm.PZQX, Warm.pzqx.bak, alpha.pzqx, Beta.pzqx, Empty.pzqx (0 bytes),
//        Big.pzqx (600 bytes), Link.pzqx -> Beta.pzqx, Dangling.pzqx -> nowhere, Fifo.pzqx,
//        Bad<FF>.pzqx (not UTF-8: read in the system code page), notes.txt
//   PZBX/Vocals/01 Basic 2.pzqx, Lead.pzqx, Deep/Hidden.pzqx
//   PZBX/drums/Kick.pzqx
//   PZBX/x.pzqx/ (a folder) with In.pzqx
class MorphDataTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_FALSE(dir.path().empty());
        fs::create_directories(root + "/Vocals/Deep");
        fs::create_directories(root + "/drums");
        fs::create_directories(root + "/x.pzqx");
        writeFile(root + "/01 Basic.pzqx", block(1));
        writeFile(root + "/Warm.PZQX", block(2));
        writeFile(root + "/Warm.pzqx.bak", block(3));
        writeFile(root + "/alpha.pzqx", block(4));
        writeFile(root + "/Beta.pzqx", block(5));
        writeFile(root + "/Empty.pzqx", {});
        writeFile(root + "/Big.pzqx", std::vector<uint8_t>(600, 7));
        writeFile(root + "/notes.txt", block(6));
        writeFile(root + "/Bad\xFF.pzqx", block(6));
        fs::create_symlink(root + "/Beta.pzqx", root + "/Link.pzqx");
        fs::create_symlink(root + "/missing.pzqx", root + "/Dangling.pzqx");
        ASSERT_EQ(::mkfifo((root + "/Fifo.pzqx").c_str(), 0600), 0);
        writeFile(root + "/Vocals/01 Basic 2.pzqx", block(8));
        writeFile(root + "/Vocals/Lead.pzqx", block(9));
        writeFile(root + "/Vocals/Deep/Hidden.pzqx", block(10));
        writeFile(root + "/drums/Kick.pzqx", block(11));
        writeFile(root + "/x.pzqx/In.pzqx", block(12));
    }

    PZBX_Data* top(PZBX_Manager& m, const std::string& name)
    {
        for (PZBX_Data* node : m.topLevel()) {
            if (node->getName() == name) {
                return node;
            }
        }
        return nullptr;
    }

    TempDir dir { "pzbx" };
    std::string root = dir.path() + "/Orvane/PZBX";
    FakeOwner owner;
};

TEST_F(MorphDataTest, ListsCollectionsFirstThenDataSetsByName)
{
    PZBX_Manager manager(&owner, root);
    manager.rebuild();
    // Empty.pzqx holds no data, so it counts as a collection; alpha sorts before Beta.
    const std::vector<std::string> expected = { "0:drums", "0:Empty", "0:Vocals", "0:x.pzqx", "0:01 Basic",
        "0:alpha", "0:Bad\xC3\xBF", "0:Beta", "0:Big", "0:Link", "0:Warm" };
    EXPECT_EQ(rows(manager), expected);

    PZBX_Data* warm = top(manager, "Warm");
    ASSERT_NE(warm, nullptr);
    EXPECT_FALSE(warm->isCollection());
    EXPECT_EQ(warm->getSize(), 512);
    uint8_t id[4];
    ASSERT_TRUE(warm->getId(id));
    EXPECT_EQ(id[3], 2);
    EXPECT_EQ(warm->getHandle()[32 + 1], 2) << "the whole file is held";

    // A longer file is read only as far as tells that it is not a morph block.
    PZBX_Data* big = top(manager, "Big");
    EXPECT_EQ(big->getSize(), 513);
    EXPECT_EQ(big->getFileSize(), 600u);
    EXPECT_EQ(manager.sendMorphBlock(big->getName(), big->getHandle(), big->getSize()), kMorphBlockBadSize);

    PZBX_Data* empty = top(manager, "Empty");
    EXPECT_TRUE(empty->isCollection());
    EXPECT_TRUE(empty->children().empty());
    EXPECT_EQ(empty->getHandle(), nullptr);
}

TEST_F(MorphDataTest, ExpandingShowsOneLevelAndCollapseAllHidesIt)
{
    PZBX_Manager manager(&owner, root);
    manager.rebuild();
    top(manager, "Vocals")->setExpanded(true);
    top(manager, "x.pzqx")->setExpanded(true);
    manager.refreshRows();
    const std::vector<std::string> expanded = { "0:drums", "0:Empty", "0:Vocals", "1:01 Basic 2", "1:Lead",
        "0:x.pzqx", "1:In", "0:01 Basic", "0:alpha", "0:Bad\xC3\xBF", "0:Beta", "0:Big", "0:Link", "0:Warm" };
    EXPECT_EQ(rows(manager), expanded) << "the folder inside a collection is left out";

    manager.collapseAll();
    manager.refreshRows();
    EXPECT_EQ(rows(manager).size(), 11u);
    EXPECT_FALSE(top(manager, "Vocals")->isExpanded());
}

TEST_F(MorphDataTest, LookupsByName)
{
    PZBX_Manager manager(&owner, root);
    manager.rebuild();
    EXPECT_EQ(manager.findByExactName("Lead"), top(manager, "Vocals")->children()[1].get());
    EXPECT_EQ(manager.findByExactName("01 Basic"), top(manager, "01 Basic"));
    EXPECT_EQ(manager.findByExactName("warm"), nullptr) << "exact means exact";
    EXPECT_EQ(manager.findByExactName("Vocals"), nullptr) << "a collection is no data set";
    EXPECT_EQ(manager.findByExactName("Hidden"), nullptr);

    // The prefix search goes into the collections first, as they come first.
    const auto list = manager.topLevel();
    EXPECT_STREQ(manager.findByName("01 Basic", 8, nullptr, list)->getName(), "01 Basic 2");
    EXPECT_STREQ(manager.findByName("Wa", 2, nullptr, list)->getName(), "Warm");
    EXPECT_EQ(manager.findByName("wa", 2, nullptr, list), nullptr) << "case-sensitive";
    EXPECT_STREQ(manager.findByName("", 0, nullptr, list)->getName(), "Kick");

    EXPECT_TRUE(isSameMorphData(top(manager, "Warm"), manager.findByExactName("Warm")));
    EXPECT_FALSE(isSameMorphData(top(manager, "Warm"), nullptr));
}

TEST_F(MorphDataTest, DeviceNameSelectsItsDataSet)
{
    PZBX_Manager manager(&owner, root);
    manager.rebuild();
    struct Row {
        const char* device;
        const char* found; // null: none
    };
    const Row rows[] = {
        { "01 Basic", "01 Basic" }, // the exact name wins over the prefix found first
        { "01 Bas", "01 Basic 2" }, // no exact name: the first that begins with it
        { "Lead", "Lead" }, { "Nothing", nullptr },
        { "", nullptr }, // no device, or a device without a name, names nothing
    };
    for (const Row& row : rows) {
        owner.deviceName = row.device;
        PZBX_Data* found = manager.findDeviceSelection();
        if (row.found) {
            ASSERT_NE(found, nullptr) << row.device;
            EXPECT_STREQ(found->getName(), row.found);
        } else {
            EXPECT_EQ(found, nullptr) << row.device;
        }
    }
    PZBX_Manager orphan(nullptr, root);
    orphan.rebuild();
    EXPECT_EQ(orphan.findDeviceSelection(), nullptr);
}

TEST_F(MorphDataTest, RefusedSendKeepsThePreviousSelection)
{
    PZBX_Manager manager(&owner, root);
    manager.rebuild();
    PZBX_Data* basic = top(manager, "01 Basic");
    PZBX_Data* warm = top(manager, "Warm");
    manager.setSelection(basic);
    ASSERT_EQ(manager.sendSelection(), kMorphBlockOk);
    EXPECT_EQ(manager.getSelection(), basic);

    owner.result = kMorphBlockNoDevice;
    manager.setSelection(warm);
    EXPECT_EQ(manager.sendSelection(), kMorphBlockNoDevice);
    EXPECT_EQ(manager.getSelection(), basic);
    EXPECT_EQ(owner.sent, (std::vector<std::string> { "01 Basic", "Warm" }));

    owner.result = kMorphBlockOk;
    manager.setSelection(top(manager, "Big"));
    EXPECT_EQ(manager.sendSelection(), kMorphBlockBadSize);
    EXPECT_EQ(manager.getSelection(), basic);
}

TEST_F(MorphDataTest, NoFolderGivesAnEmptyTree)
{
    PZBX_Manager manager(&owner, dir.file("nowhere"));
    manager.rebuild();
    EXPECT_TRUE(manager.getRows().empty());
    owner.deviceName = "01 Basic";
    EXPECT_EQ(manager.findDeviceSelection(), nullptr);
    EXPECT_EQ(manager.sendSelection(), kMorphBlockBadSize);
}

// Names are 8-bit bytes on disk: read as the suite reads such names, in the system code
// page when they are not UTF-8, never left out.
TEST_F(MorphDataTest, NamesInTheSystemCodePageAreListed)
{
    ScopedEnv codePage("QB318_CODEPAGE", "CP932");
    const std::string vocals = "\x83\x7B\x81\x5B\x83\x4A\x83\x8B"; // a collection named in CP932
    const std::string other = dir.path() + "/cp932";
    fs::create_directories(other + "/" + vocals);
    writeFile(other + "/" + vocals + "/\x83\x4C\x83\x62\x83\x4E.pzqx", block(1));
    PZBX_Manager manager(&owner, other);
    manager.rebuild();
    ASSERT_EQ(manager.topLevel().size(), 1u);
    PZBX_Data* collection = manager.topLevel()[0];
    EXPECT_STREQ(collection->getName(), "\xE3\x83\x9C\xE3\x83\xBC\xE3\x82\xAB\xE3\x83\xAB");
    ASSERT_EQ(collection->children().size(), 1u);
    EXPECT_STREQ(collection->children()[0]->getName(), "\xE3\x82\xAD\xE3\x83\x83\xE3\x82\xAF");
}

// The strips of one host list the same folder: one scan, one copy of the data sets, while
// each strip keeps its own expansion. A folder that changed is read again.
TEST_F(MorphDataTest, StripsOfOneProcessShareOneScan)
{
    PZBX_Manager first(&owner, root);
    first.rebuild();
    PZBX_Manager second(&owner, root);
    second.rebuild();
    EXPECT_EQ(top(first, "Warm")->getHandle(), top(second, "Warm")->getHandle()) << "one copy of the bytes";
    EXPECT_NE(top(first, "Warm"), top(second, "Warm"));
    top(first, "Vocals")->setExpanded(true);
    first.refreshRows();
    second.refreshRows();
    EXPECT_EQ(rows(first).size(), 13u);
    EXPECT_EQ(rows(second).size(), 11u) << "expansion is each strip's own";

    writeFile(root + "/Vocals/Added.pzqx", block(13));
    PZBX_Manager third(&owner, root);
    third.rebuild();
    const auto& vocals = top(third, "Vocals")->children();
    EXPECT_EQ(vocals.size(), 3u) << "the changed collection is read again";
    EXPECT_NE(top(third, "Warm")->getHandle(), top(first, "Warm")->getHandle());
    EXPECT_EQ(top(first, "Vocals")->children().size(), 2u) << "a strip keeps the tree it has";
}

// A folder larger than the scanner takes: the first data sets by name, and a word of it.
TEST_F(MorphDataTest, ACapKeepsTheFirstDataSetsByNameAndSaysSo)
{
    PZBX_Data::List list;
    testing::internal::CaptureStderr();
    PZBX_PosixCollectionImp scanner(root, 3);
    ASSERT_TRUE(scanner.enumerate(list));
    const std::string said = testing::internal::GetCapturedStderr();
    std::vector<std::string> names;
    for (const auto& node : list) {
        names.push_back(node->getName());
    }
    EXPECT_EQ(names, (std::vector<std::string> { "01 Basic", "alpha", "Bad\xC3\xBF" }));
    EXPECT_NE(
        said.find(root + " holds more than 3 data sets; the first 3 by name are listed"), std::string::npos)
        << said;

    list.clear();
    testing::internal::CaptureStderr();
    PZBX_PosixCollectionImp all(root, 12);
    ASSERT_TRUE(all.enumerate(list));
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "") << "a tree within the cap is listed without a word";
}

TEST_F(MorphDataTest, StorageScansTheCommonDocumentsFolder)
{
    ScopedEnv env("QB318_COMMON_DOCUMENTS", dir.path());
    EXPECT_EQ(commonDocumentsFolder(), dir.path());
    EXPECT_EQ(PZBX_PosixCollectionImp().getRootFolder(), root);
    OChannel_StripStorage storage(false);
    EXPECT_EQ(storage.getMorphDataManager()->getRows().size(), 11u);
    ScopedEnv unset("QB318_COMMON_DOCUMENTS", "");
    EXPECT_EQ(commonDocumentsFolder(), "/var/lib/qb318/documents");
}

// ---- the morph data that ships ------------------------------------------------------------------

TEST(ShippedMorphData, AFreshInstallHasItWhereAnInstalledModuleLooks)
{
    // Installed by its own install rule, as `cmake --install` does on a new machine.
    TempDir prefix("pzbx-install");
    int status = -1;
    const std::string out = runProgram({ QB_CMAKE_COMMAND, "--install", QB_BUILD_DIR, "--prefix",
                                           prefix.path(), "--component", "morphdata" },
        status);
    ASSERT_EQ(status, 0) << out;
    const std::string documents = installedDocumentsFolder(
        prefix.path() + "/lib/vst3/QB318-ChStrip_m.vst3/Contents/x86_64-linux/QB318-ChStrip_m.so");
    ASSERT_EQ(documents, prefix.path() + "/share/qb318/documents");

    FakeOwner owner;
    PZBX_Manager manager(&owner, documents + "/Orvane/PZBX");
    manager.rebuild();
    EXPECT_EQ(rows(manager),
        (std::vector<std::string> {
            "0:01 Basic", "0:02 Vocal", "0:03 Drums", "0:04 Bass", "0:05 Acoustic Guitar", "0:06 Mix Bus" }));
    for (const auto& row : manager.getRows()) {
        EXPECT_EQ(checkMorphBlock(row->item()->getHandle(), row->item()->getSize()), kMorphBlockOk)
            << row->item()->getName();
    }
    // The set a device starts with is the strip's own start table.
    const PZBX_Data* basic = manager.findByExactName("01 Basic");
    ASSERT_NE(basic, nullptr);
    const MorphBlock expected = packMorphBlock(initialMorphTable(), { 'Q', 'B', '0', '1' });
    EXPECT_TRUE(std::equal(expected.begin(), expected.end(), basic->getHandle()));
}

struct ModulePlace {
    const char* name;
    const char* module;
    const char* documents;
};

class InstalledDocumentsTest : public testing::TestWithParam<ModulePlace> { };

TEST_P(InstalledDocumentsTest, OnlyAnInstalledModuleHasThem)
{
    EXPECT_EQ(installedDocumentsFolder(GetParam().module), GetParam().documents);
}

INSTANTIATE_TEST_SUITE_P(Places, InstalledDocumentsTest,
    testing::Values(ModulePlace { "Installed", "/opt/qb/lib/vst3/S.vst3/Contents/x86_64-linux/S.so",
                        "/opt/qb/share/qb318/documents" },
        ModulePlace { "CopiedToTheUsersFolder", "/home/u/.vst3/S.vst3/Contents/x86_64-linux/S.so", "" },
        ModulePlace { "InTheBuildTree", "/src/build/vst3/S.vst3/Contents/x86_64-linux/S.so", "" },
        ModulePlace { "NotABundle", "/opt/qb/lib/vst3/S/Contents/x86_64-linux/S.so", "" },
        ModulePlace { "TheApplicationsEffectPlugIn", "/opt/qb/bin/fx/QB318FxChStrip.so",
            "/opt/qb/share/qb318/documents" },
        ModulePlace { "AnFxFolderOutsideBin", "/opt/qb/lib/fx/QB318FxChStrip.so", "" },
        ModulePlace { "AProgram", "/opt/qb/bin/chstrip_effect_tests", "" }),
    [](const testing::TestParamInfo<ModulePlace>& info) { return std::string(info.param.name); });

} // namespace
} // namespace qb::test
