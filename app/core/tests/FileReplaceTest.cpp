// What the application does to a file it may not replace, or cannot replace whole: the scene
// file and the settings file on a full file system, a file the user may not write (as an
// ordinary user, which the tests may not be), and a folder that takes new names but lets none
// go. The old file stays byte for byte, and the user is told which file, why, and that it was
// not changed. The saves that need a process apart run in qb_save_probe.
#include "app/testsupport/SceneFixture.h"

#include "app/core/RegularFile.h"
#include "app/core/SceneFileFormat.h"
#include "app/core/SceneMemory.h"
#include "app/testsupport/QtPrinters.h"
#include "app/testsupport/ScriptedMessageBoxes.h"
#include "testsupport/AppendOnlyFolder.h"
#include "testsupport/ChildProcess.h"
#include "testsupport/OtherUser.h"
#include "testsupport/TempDir.h"

#include <QFile>

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

using namespace qb::app;
using namespace qb::test;

constexpr int kProbeMs = 60000;
constexpr uid_t kNobody = 65534;

struct ProbeRun {
    int status = -1;
    std::vector<std::string> lines;
    bool has(const std::string& line) const
    {
        return std::find(lines.begin(), lines.end(), line) != lines.end();
    }
    // The lines that start with prefix, without it.
    std::vector<std::string> after(const std::string& prefix) const
    {
        std::vector<std::string> found;
        for (const std::string& line : lines)
            if (line.rfind(prefix, 0) == 0)
                found.push_back(line.substr(prefix.size()));
        return found;
    }
    std::string text() const
    {
        std::string all;
        for (const std::string& line : lines)
            all += line + "\n";
        return all;
    }
};

// Runs the probe (program, by default the build's) with args (as user, through setpriv, when the
// tests run as root and asUser is set) and env added to the environment.
ProbeRun runProbe(const std::vector<std::string>& args, const std::vector<std::string>& env, bool asUser,
    std::string program = QB_SAVE_PROBE)
{
    std::vector<std::string> all = args;
    if (asUser && ::geteuid() == 0) {
        all.insert(all.begin(),
            { "--reuid=" + std::to_string(kNobody), "--regid=" + std::to_string(kNobody), "--clear-groups",
                "--", program });
        program = "/usr/bin/setpriv";
    }
    ProbeRun run;
    ChildProcess probe;
    std::string error;
    if (!probe.start(program, all, env, error)) {
        run.lines.push_back("cannot start: " + error);
        return run;
    }
    probe.closeInput();
    for (std::string line; probe.readLine(line, kProbeMs);)
        run.lines.push_back(line);
    const int status = probe.waitExit(kProbeMs);
    run.status = status != -1 && WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    return run;
}

QByteArray bytesOfFile(const std::string& path)
{
    return readFileBytes(decodeFileName(QByteArray::fromStdString(path)));
}

// An old file of size bytes, as a user's file may be: not what a save of the probe writes.
QByteArray oldContent(int size)
{
    QByteArray bytes;
    while (bytes.size() < size)
        bytes += "<!-- kept as it was, byte for byte -->\n";
    return bytes.left(size);
}

// --- A full file system: the probe mounts a tmpfs of its own over the folder (where it may:
// CI runs as root), filled up to some bytes, or else limits the size of its files.
struct FullRow {
    const char* name;
    const char* kind; // "scene" or "settings"
    const char* file;
    int scenes; // stored before the save
    int free; // bytes left on the file system
};

class FullFileSystemTest : public testing::TestWithParam<FullRow> { };

TEST_P(FullFileSystemTest, KeepsTheOldFileByteForByteAndSaysSo)
{
    const FullRow& row = GetParam();
    TempDir dir("full");
    const std::string file = dir.file(row.file);
    const QByteArray old = oldContent(8771);
    ASSERT_TRUE(writeFileBytes(QString::fromStdString(file), old));

    const ProbeRun run = runProbe(
        { "--full", std::to_string(row.free), row.kind, file, std::to_string(row.scenes) }, {}, false);

    ASSERT_EQ(run.status, 0) << run.text();
    const std::vector<std::string> how = run.after("full: ");
    ASSERT_EQ(how.size(), 1u) << run.text();
    const std::string reason = how[0] == "tmpfs" ? "No space left on device" : "File too large";
    EXPECT_TRUE(run.has("not saved")) << run.text();
    EXPECT_TRUE(run.has("unchanged")) << "the old file byte for byte\n" << run.text();
    EXPECT_EQ(run.after("entry: "), std::vector<std::string> { row.file }) << "nothing left beside it";
    if (std::string(row.kind) == "scene") {
        EXPECT_EQ(run.after("box: "),
            std::vector<std::string> {
                "Failed to write file (" + file + ").\\n" + reason + ".\\nThe file was not changed." });
    } else {
        EXPECT_EQ(run.after("error: "), std::vector<std::string> { reason });
        EXPECT_EQ(run.after("note: "), std::vector<std::string> { "The file was not changed." });
    }
    EXPECT_EQ(bytesOfFile(file), old) << "outside the probe's file system too";
}

INSTANTIATE_TEST_SUITE_P(Files, FullFileSystemTest,
    testing::Values(FullRow { "SettingsWithoutScenesAndNoRoomLeft", "settings", "qb318_setting.xml", 0, 0 },
        // The last bytes of the file are those that find no room.
        FullRow {
            "SettingsOfTwentyScenesWithEightyKilobytesLeft", "settings", "qb318_setting.xml", 20, 80 * 1024 },
        FullRow { "SceneFileOfTwentyScenesWithEightyKilobytesLeft", "scene", "show.QB318", 20, 80 * 1024 }),
    [](const testing::TestParamInfo<FullRow>& info) { return std::string(info.param.name); });

// --- A file the user may not write, in a folder the user may write: a file of root's, and the
// user's own file without write permission. Save and the settings save refuse it with the
// system's reason, and it stays as it was, its owner too; the user's own writable file is
// replaced and stays theirs, but not in a folder the user may not write, where its new file
// would be made.
struct UserRow {
    const char* name;
    const char* kind;
    bool rootsFile; // else the user's own
    mode_t mode;
    bool saved;
    bool rootsFolder = false; // else the user's own
};

class OrdinaryUserSaveTest : public testing::TestWithParam<UserRow> { };

TEST_P(OrdinaryUserSaveTest, WritesOnlyWhatTheUserMayWrite)
{
    const UserRow& row = GetParam();
    const bool root = ::geteuid() == 0;
    if ((row.rootsFile || row.rootsFolder) && !root)
        GTEST_SKIP() << "a file or folder of another user's needs the tests to run as root";
    const uid_t user = root ? kNobody : ::geteuid();
    const gid_t group = root ? kNobody : ::getegid();
    TempDir dir("user-save", { user, group });
    ASSERT_FALSE(dir.path().empty()) << dir.error();
    const std::string folder = dir.file("work");
    const std::string home = dir.file("home");
    const std::string runtime = dir.file("run");
    for (const std::string& made : { folder, home, runtime }) {
        ASSERT_EQ(::mkdir(made.c_str(), made == runtime ? 0700 : 0755), 0);
        if (made != folder || !row.rootsFolder) {
            ASSERT_EQ(::chown(made.c_str(), user, group), 0);
        }
    }
    std::vector<std::string> env { "HOME=" + home, "XDG_CONFIG_HOME=" + home + "/.config",
        "XDG_RUNTIME_DIR=" + runtime };
    std::string error;
    const std::string probe = programForUser(QB_SAVE_PROBE, { user, group }, dir.path(), env, error);
    ASSERT_FALSE(probe.empty()) << error;
    const std::string file
        = folder + "/" + (std::string(row.kind) == "scene" ? "show.QB318" : "qb318_setting.xml");
    const QByteArray old = oldContent(2000);
    ASSERT_TRUE(writeFileBytes(QString::fromStdString(file), old));
    const uid_t owner = row.rootsFile ? 0 : user;
    const gid_t ownerGroup = row.rootsFile ? 0 : group;
    ASSERT_EQ(::chown(file.c_str(), owner, ownerGroup), 0);
    ASSERT_EQ(::chmod(file.c_str(), row.mode), 0);

    const ProbeRun run = runProbe({ row.kind, file, "2" }, env, true, probe);

    ASSERT_EQ(run.status, 0) << run.text();
    struct stat st { };
    ASSERT_EQ(::stat(file.c_str(), &st), 0);
    EXPECT_EQ(st.st_uid, owner) << "the file's owner";
    EXPECT_EQ(st.st_mode & 07777, row.mode);
    EXPECT_EQ(run.after("entry: "), std::vector<std::string> { file.substr(folder.size() + 1) })
        << "nothing left beside it";
    if (row.saved) {
        EXPECT_TRUE(run.has("saved")) << run.text();
        EXPECT_TRUE(run.has("changed")) << run.text();
        EXPECT_NE(bytesOfFile(file), old);
        return;
    }
    EXPECT_TRUE(run.has("not saved")) << run.text();
    EXPECT_EQ(bytesOfFile(file), old) << "the file as it was";
    if (std::string(row.kind) == "scene") {
        EXPECT_EQ(run.after("box: "),
            std::vector<std::string> {
                "Failed to write file (" + file + ").\\nPermission denied.\\nThe file was not changed." });
    } else {
        EXPECT_EQ(run.after("error: "), std::vector<std::string> { "Permission denied" });
        EXPECT_EQ(run.after("note: "), std::vector<std::string> { "The file was not changed." });
    }
}

INSTANTIATE_TEST_SUITE_P(Files, OrdinaryUserSaveTest,
    testing::Values(UserRow { "SceneFileOfRoot", "scene", true, 0644, false },
        UserRow { "SceneFileOfTheUserReadOnly", "scene", false, 0444, false },
        UserRow { "SettingsFileOfRoot", "settings", true, 0644, false },
        UserRow { "SettingsFileOfTheUserReadOnly", "settings", false, 0444, false },
        UserRow { "SceneFileOfTheUserWritable", "scene", false, 0640, true },
        UserRow { "SceneFileOfTheUserInAFolderOfRoot", "scene", false, 0644, false, true }),
    [](const testing::TestParamInfo<UserRow>& info) { return std::string(info.param.name); });

// --- A folder that takes new names but lets none go (append-only): the new file cannot take
// the old one's name nor be removed. The old file stays, and the box names the new file, which
// holds the scenes.
TEST(FileReplaceTest, ANewFileThatCannotBeRemovedIsNamed)
{
    TempDir dir("append-only");
    const std::string folder = dir.file("scenes");
    ASSERT_EQ(::mkdir(folder.c_str(), 0755), 0);
    const QString file = QString::fromStdString(folder + "/show.QB318");
    const QByteArray old = sceneFileOf(sceneElement(1, "Verse"));
    ASSERT_TRUE(writeFileBytes(file, old));
    ScriptedMessageBoxes boxes;
    SceneFixture fixture;
    ASSERT_TRUE(fixture.scenes().storeScene(2, QStringLiteral("Live A")));
    std::map<QByteArray, QByteArray> after;
    {
        AppendOnlyFolder appendOnly(folder);
        if (!appendOnly.ok())
            GTEST_SKIP() << "no append-only folder here (it takes root and a file system that has them)";
        EXPECT_FALSE(fixture.scenes().saveSceneFile(nullptr, file));
        after = filesBelow(QByteArray::fromStdString(folder));
    }

    EXPECT_EQ(readFileBytes(file), old);
    ASSERT_EQ(after.size(), 2u) << "the new file is left beside the old one";
    after.erase(QFile::encodeName(file));
    ASSERT_EQ(after.size(), 1u);
    const QString left = QFile::decodeName(after.begin()->first);
    const std::optional<SceneFileContent> content = parseSceneFile(after.begin()->second, false);
    ASSERT_TRUE(content && content->scenes[2]) << "it holds the scenes";
    EXPECT_EQ(content->scenes[2]->name, QStringLiteral("Live A"));
    ASSERT_EQ(boxes.shown().size(), 1u);
    EXPECT_EQ(boxes.shown()[0].text,
        QStringLiteral(
            "Failed to write file (%1).\nOperation not permitted.\nThe file was not changed.\nThe new "
            "contents are left in %2, which could not be removed.")
            .arg(file, left));
    EXPECT_TRUE(fixture.scenes().isModified());
}

// A file of another user's that root saves over stays that user's, with its mode: root
// replacing it must not take it from its owner.
TEST(FileReplaceTest, RootSavingOverAnotherUsersFileLeavesItTheirs)
{
    if (::geteuid() != 0)
        GTEST_SKIP() << "only root may save over another user's file";
    TempDir dir("other-user");
    const std::string file = dir.file("show.QB318");
    ASSERT_TRUE(writeFileBytes(QString::fromStdString(file), sceneFileOf(sceneElement(1, "Verse"))));
    ASSERT_EQ(::chown(file.c_str(), kNobody, kNobody), 0);
    ASSERT_EQ(::chmod(file.c_str(), 0640), 0);
    ScriptedMessageBoxes boxes;
    SceneFixture fixture;
    ASSERT_TRUE(fixture.scenes().storeScene(2, QStringLiteral("Live A")));

    ASSERT_TRUE(fixture.scenes().saveSceneFile(nullptr, QString::fromStdString(file)));

    struct stat st { };
    ASSERT_EQ(::stat(file.c_str(), &st), 0);
    EXPECT_EQ(st.st_uid, kNobody);
    EXPECT_EQ(st.st_gid, kNobody);
    EXPECT_EQ(st.st_mode & 07777, 0640u);
    EXPECT_TRUE(bytesOfFile(file).contains("Live A"));
}

} // namespace
