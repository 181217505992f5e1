// Where named objects live: the private folder, names that cannot leave it.

#include "osal/CDQEvent.h"
#include "osal/CDQMutex.h"
#include "osal/ObjectFolder.h"

#include "support/KobjFolder.h"

#include <filesystem>
#include <functional>
#include <string>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// Checks how an object's name becomes a file in the private folder, and which folders and names
// are refused. Each test creates events or mutexes through the public classes, then looks at the
// disk below base_, where folder_ is the object folder. Refusal tests put the obstacle in place
// first, because the folder is examined when an object is created. Where a test goes on to repair
// the folder, the same object is created again, which shows that a refusal does not last.
struct HostileName {
    const char* label;
    const char* name;
};

// Each row must work as an ordinary name, not be refused. The last one holds the byte 0xFF, which
// never occurs in valid UTF-8, so names have to be handled as bytes.
const HostileName kNames[] = {
    { "ParentPath", "../escaped" },
    { "Slash", "a/b" },
    { "Absolute", "/tmp/qb318-absolute" },
    { "DotDot", ".." },
    { "Dot", "." },
    { "Backslash", "Global\\name" },
    { "SpaceAndPercent", "a name%2F" },
    { "NonAscii", "\xC3\xBC\xFF" },
};

class HostileNames : public KobjFolder, public ::testing::WithParamInterface<HostileName> { };

TEST_P(HostileNames, StayInsideTheFolderAndNameOneObject)
{
    CDQEvent a;
    CDQEvent b;
    ASSERT_TRUE(a.create(GetParam().name, false));
    ASSERT_TRUE(b.open(GetParam().name));
    // Set through one handle and awaited through the other: this passes only if both calls turned
    // the name into the same object.
    a.set();
    EXPECT_EQ(b.wait(0), DQ_WAIT_OBJECT_0);
    // Exactly one plain file in the object folder, nothing beside it.
    const auto files = listFolder(folder_);
    // Two handles are open, yet one file is expected, since both stand for one object.
    ASSERT_EQ(files.size(), 1u);
    EXPECT_TRUE(std::filesystem::is_regular_file(folder_ + "/" + files[0]));
    EXPECT_EQ(listFolder(base_), std::vector<std::string> { "kobj" });
    EXPECT_FALSE(std::filesystem::exists("/tmp/qb318-absolute"));
}

INSTANTIATE_TEST_SUITE_P(Names, HostileNames, ::testing::ValuesIn(kNames),
    [](const ::testing::TestParamInfo<HostileName>& info) { return std::string(info.param.label); });

class ObjectFolder : public KobjFolder { };

TEST_F(ObjectFolder, EscapedNamesDoNotCollide)
{
    CDQEvent slash;
    CDQEvent escaped;
    // If the slash became %2F while a percent sign stayed as it was, both names would give the
    // same file, and setting one event would end the wait on the other.
    ASSERT_TRUE(slash.create("a/b", false));
    ASSERT_TRUE(escaped.create("a%2Fb", false));
    slash.set();
    EXPECT_EQ(escaped.wait(0), DQ_WAIT_TIMEOUT);
    EXPECT_EQ(listFolder(folder_).size(), 2u);
}

TEST_F(ObjectFolder, OverlongNameIsRefused)
{
    CDQMutex mutex;
    // 300 bytes exceed the 255 that common Linux file systems allow for one file name, while 150
    // leave room for a suffix. The same mutex object is used again after the refusal.
    EXPECT_FALSE(mutex.create(std::string(300, 'n').c_str()));
    EXPECT_TRUE(mutex.create(std::string(150, 'n').c_str()));
}

TEST_F(ObjectFolder, FolderOthersCanEnterIsRefused)
{
    ASSERT_EQ(mkdir(folder_.c_str(), 0700), 0);
    // The mode given to mkdir is reduced by the umask, so chmod sets exactly 0755 whatever the
    // umask of the test run.
    ASSERT_EQ(chmod(folder_.c_str(), 0755), 0);
    CDQEvent event;
    EXPECT_FALSE(event.create("any", false));
    ASSERT_EQ(chmod(folder_.c_str(), 0700), 0);
    EXPECT_TRUE(event.create("any", false));
}

TEST_F(ObjectFolder, SymlinkedFolderOrObjectIsRefused)
{
    // The folder behind the link is private and would be accepted by itself, so the link alone is
    // the reason for the refusal.
    const std::string real = base_ + "/real";
    ASSERT_EQ(mkdir(real.c_str(), 0700), 0);
    ASSERT_EQ(symlink(real.c_str(), folder_.c_str()), 0);
    CDQEvent event;
    EXPECT_FALSE(event.create("any", false));

    // Removes only the link; a real private folder then takes its place, so that the next refusal
    // can come only from the planted object.
    ASSERT_EQ(unlink(folder_.c_str()), 0);
    ASSERT_EQ(mkdir(folder_.c_str(), 0700), 0);
    // Nothing exists at this path, so the link dangles. An open that followed it with O_CREAT
    // would make the file, which the last check would find.
    const std::string target = base_ + "/target";
    ASSERT_EQ(symlink(target.c_str(), (folder_ + "/planted.kobj").c_str()), 0);
    EXPECT_FALSE(event.create("planted", false));
    EXPECT_FALSE(std::filesystem::exists(target));
}

// A relative folder would name a different place for each working directory: refused, and
// nothing is created where the program happens to run.
TEST_F(ObjectFolder, RelativeFolderIsRefused)
{
    // The working directory belongs to the whole process, so it is put back at the end for the
    // tests that follow. The checks in between are EXPECTs, which carry on after a failure and so
    // still reach that step.
    const std::string cwd = std::filesystem::current_path().string();
    ASSERT_EQ(chdir(base_.c_str()), 0);
    env_.set("QB318_KOBJ_DIR", "relative-kobj");
    CDQEvent event;
    EXPECT_FALSE(event.create("any", false));
    EXPECT_FALSE(std::filesystem::exists(base_ + "/relative-kobj"));
    ASSERT_EQ(chdir(cwd.c_str()), 0);
}

// A refused folder or object is told in words, with its path and the reason, once on stderr
// and as the latest refusal for the program to show.
struct RefusalRow {
    const char* name;
    // Runs before the first create and builds the obstacle, either at the folder's own path or
    // inside it.
    std::function<void(const std::string& base, const std::string& folder)> make;
    const char* path; // below the test folder
    // Searched for as a part of the message, so a row may give just the piece it cares about, as
    // GroupWritable does with the mode.
    const char* reason;
};

class ObjectFolderRefusal : public KobjFolder, public ::testing::WithParamInterface<RefusalRow> { };

TEST_P(ObjectFolderRefusal, IsToldWithPathAndReason)
{
    GetParam().make(base_, folder_);
    CDQEvent event;
    testing::internal::CaptureStderr();
    // The same refusal twice: the captured text must still hold a single line, equal to the latest
    // refusal with the program's prefix.
    EXPECT_FALSE(event.create("any", false));
    EXPECT_FALSE(event.create("any", false));
    const std::string told = testing::internal::GetCapturedStderr();

    const std::string refusal = qb::osal::lastRefusal();
    EXPECT_NE(refusal.find(base_ + "/" + GetParam().path), std::string::npos) << refusal;
    EXPECT_NE(refusal.find(GetParam().reason), std::string::npos) << refusal;
    EXPECT_EQ(told, "qb318: " + refusal + "\n") << "once";
}

INSTANTIATE_TEST_SUITE_P(Refusals, ObjectFolderRefusal,
    ::testing::Values(RefusalRow { "OpenToOthers",
                          [](const std::string&, const std::string& folder) {
                              mkdir(folder.c_str(), 0700);
                              chmod(folder.c_str(), 0755);
                          },
                          "kobj", "is open to other users (mode 0755)" },
        RefusalRow { "GroupWritable",
            [](const std::string&, const std::string& folder) {
                mkdir(folder.c_str(), 0700);
                chmod(folder.c_str(), 0770);
            },
            "kobj", "(mode 0770)" },
        RefusalRow { "SymbolicLink",
            [](const std::string& base, const std::string& folder) {
                mkdir((base + "/real").c_str(), 0700);
                symlink((base + "/real").c_str(), folder.c_str());
            },
            "kobj", "is a symbolic link" },
        RefusalRow { "AFile",
            [](const std::string&, const std::string& folder) { close(creat(folder.c_str(), 0600)); }, "kobj",
            "is not a folder" },
        RefusalRow { "PlantedObject",
            [](const std::string& base, const std::string& folder) {
                mkdir(folder.c_str(), 0700);
                // The test creates an event named "any", whose file is any.kobj, so the link lies
                // exactly where the object would go.
                symlink((base + "/target").c_str(), (folder + "/any.kobj").c_str());
            },
            "kobj/any.kobj", "is a symbolic link" }),
    [](const ::testing::TestParamInfo<RefusalRow>& info) { return std::string(info.param.name); });

TEST_F(ObjectFolder, FolderIsCreatedPrivate)
{
    CDQMutex mutex;
    ASSERT_TRUE(mutex.create("any"));
    struct stat st;
    ASSERT_EQ(stat(folder_.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0700u);
    // Closing the last handle removes the object's file, while the folder itself stays.
    mutex.close();
    EXPECT_EQ(listFolder(folder_), std::vector<std::string> {});
}

} // namespace
