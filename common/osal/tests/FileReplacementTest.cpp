// The replacement of a file as the suite writes them: what a link at the name stands for, a name
// given once the contents are in (on another file system too), and a write past the largest
// file size allowed, which fails rather than ending the process.
#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include <dirent.h>
#include <fcntl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include "osal/FileReplacement.h"
#include "osal/FileSizeLimit.h"
#include "testsupport/TempDir.h"

namespace qb::test {
namespace {

using osal::FileReplacement;

std::string bytesOf(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

void writeBytes(const std::string& path, const std::string& bytes)
{
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out << bytes;
}

std::vector<std::string> namesIn(const std::string& folder)
{
    std::vector<std::string> names;
    if (DIR* dir = ::opendir(folder.c_str())) {
        while (const dirent* entry = ::readdir(dir))
            if (std::string(entry->d_name) != "." && std::string(entry->d_name) != "..")
                names.push_back(entry->d_name);
        ::closedir(dir);
    }
    std::sort(names.begin(), names.end());
    return names;
}

bool replace(const std::string& path, FileReplacement::Links links, const std::string& bytes)
{
    FileReplacement file(path.c_str(), links);
    return file.write(bytes.data(), bytes.size()) && file.commit();
}

// A link at the name, "save" -> "document": followed, the document it names is replaced (a
// person's own link to their document); replaced, the link gives way and the document stays.
struct LinkRow {
    const char* name;
    FileReplacement::Links links;
    bool linkStays;
};

class FileReplacementLinkTest : public ::testing::TestWithParam<LinkRow> { };

TEST_P(FileReplacementLinkTest, ALinkAtTheNameIsFollowedOrReplaced)
{
    TempDir dir("replace-link");
    const std::string document = dir.file("document");
    const std::string save = dir.file("save");
    writeBytes(document, "old");
    ASSERT_EQ(::chmod(document.c_str(), 0640), 0);
    ASSERT_EQ(::symlink("document", save.c_str()), 0);

    ASSERT_TRUE(replace(save, GetParam().links, "new"));

    struct stat st { };
    ASSERT_EQ(::lstat(save.c_str(), &st), 0);
    EXPECT_EQ(S_ISLNK(st.st_mode), GetParam().linkStays);
    EXPECT_EQ(bytesOf(document), GetParam().linkStays ? "new" : "old");
    EXPECT_EQ(bytesOf(save), "new");
    ASSERT_EQ(::stat(document.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 07777, 0640u) << "the document keeps its mode";
    EXPECT_EQ(namesIn(dir.path()), (std::vector<std::string> { "document", "save" }));
}

INSTANTIATE_TEST_SUITE_P(Links, FileReplacementLinkTest,
    ::testing::Values(LinkRow { "Followed", FileReplacement::Links::kFollowed, true },
        LinkRow { "Replaced", FileReplacement::Links::kReplaced, false }),
    [](const auto& info) { return std::string(info.param.name); });

// A new file made in a folder before its name is known, then given the name of a file of mode
// 0600 in another folder, on another file system where there is one (/dev/shm): the file is
// replaced, keeps its mode, and neither folder keeps anything else.
// A folder of its own on the system's shared-memory file system, removed with its files.
class ShmFolder {
public:
    ShmFolder()
    {
        char name[] = "/dev/shm/qb318-replace-XXXXXX";
        if (::mkdtemp(name))
            path_ = name;
    }
    ~ShmFolder()
    {
        for (const std::string& name : namesIn(path_))
            ::unlink((path_ + "/" + name).c_str());
        if (!path_.empty())
            ::rmdir(path_.c_str());
    }
    ShmFolder(const ShmFolder&) = delete;
    ShmFolder& operator=(const ShmFolder&) = delete;
    const std::string& path() const { return path_; }

private:
    std::string path_;
};

TEST(FileReplacementTest, ANameGivenLaterIsReplacedOnAnyFileSystem)
{
    TempDir here("replace-here");
    ShmFolder shm;
    TempDir there("replace-there");
    struct stat hereSt { };
    struct stat shmSt { };
    const bool otherSystem = !shm.path().empty() && ::stat(here.path().c_str(), &hereSt) == 0
        && ::stat(shm.path().c_str(), &shmSt) == 0 && hereSt.st_dev != shmSt.st_dev;
    if (!otherSystem)
        std::fprintf(stderr, "no second file system here: the name lies in another folder of this one\n");
    const std::string folder = otherSystem ? shm.path() : there.path();
    const std::string target = folder + "/file";
    writeBytes(target, "old");
    ASSERT_EQ(::chmod(target.c_str(), 0600), 0);

    FileReplacement file(
        FileReplacement::InFolder { here.path().c_str() }, FileReplacement::Links::kReplaced);
    ASSERT_EQ(file.failure(), FileReplacement::Failure::kNone);
    const std::string bytes(200 * 1024, 'n');
    ASSERT_TRUE(file.write(bytes.data(), bytes.size()));
    ASSERT_TRUE(file.retarget(target.c_str()));
    EXPECT_TRUE(file.existed());
    EXPECT_TRUE(file.commit()) << std::strerror(file.error());

    EXPECT_EQ(bytesOf(target), bytes);
    struct stat st { };
    ASSERT_EQ(::stat(target.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 07777, 0600u);
    EXPECT_TRUE(namesIn(here.path()).empty());
    EXPECT_EQ(namesIn(folder), std::vector<std::string> { "file" });
    EXPECT_TRUE(file.leftOver().empty());
}

// Without a name the new file replaces nothing, and goes.
TEST(FileReplacementTest, WithoutANameNothingIsReplaced)
{
    TempDir here("replace-unnamed");
    {
        FileReplacement file(
            FileReplacement::InFolder { here.path().c_str() }, FileReplacement::Links::kReplaced);
        ASSERT_TRUE(file.write("x", 1));
        EXPECT_FALSE(file.commit());
        EXPECT_EQ(file.failure(), FileReplacement::Failure::kNotWritten);
    }
    EXPECT_TRUE(namesIn(here.path()).empty());
}

// In a process of its own whose files may not grow past 10 bytes, a write of 100: with the
// signal ignored the write stops at the limit and the next one fails with EFBIG; with the
// default the signal ends the process.
struct SizeLimitRow {
    const char* name;
    bool ignored;
};

class FileSizeLimitTest : public ::testing::TestWithParam<SizeLimitRow> { };

TEST_P(FileSizeLimitTest, AWritePastTheLimitFailsOrEndsTheProcess)
{
    TempDir dir("size-limit");
    const std::string path = dir.file("big");
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        ::signal(SIGXFSZ, SIG_DFL);
        const rlimit limit { 10, 10 };
        if (::setrlimit(RLIMIT_FSIZE, &limit) != 0)
            ::_exit(2);
        if (GetParam().ignored)
            osal::failWritesPastSizeLimit();
        const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_CLOEXEC, 0600);
        const char data[100] = {};
        const ssize_t first = ::write(fd, data, sizeof data);
        const ssize_t second = ::write(fd, data, sizeof data);
        ::_exit(first == 10 && second == -1 && errno == EFBIG ? 0 : 3);
    }
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    if (GetParam().ignored) {
        ASSERT_TRUE(WIFEXITED(status)) << "ended by signal " << WTERMSIG(status);
        EXPECT_EQ(WEXITSTATUS(status), 0);
    } else {
        ASSERT_TRUE(WIFSIGNALED(status));
        EXPECT_EQ(WTERMSIG(status), SIGXFSZ);
    }
}

INSTANTIATE_TEST_SUITE_P(Signal, FileSizeLimitTest,
    ::testing::Values(SizeLimitRow { "Ignored", true }, SizeLimitRow { "Default", false }),
    [](const auto& info) { return std::string(info.param.name); });

} // namespace
} // namespace qb::test
