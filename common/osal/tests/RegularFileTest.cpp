// Only a regular file is opened for a user's choice, links followed, and nothing else is
// waited on: a FIFO, a device, a folder or a missing name each give -1 at once.
#include <gtest/gtest.h>

#include <cerrno>
#include <string>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "osal/RegularFile.h"
#include "testsupport/TempDir.h"

namespace qb::test {
namespace {

// Opens one path per row and checks the descriptor, the errno and the "not regular" flag that come
// back. A row's make function builds the path inside a fresh temporary folder, or names one
// outside it, and links are built on top of the other makers. Rows that must not open stop after
// the error checks; the others go on to check the descriptor's flags and read the contents.
struct RegularFileRow {
    const char* name;
    std::string (*make)(const TempDir& dir); // the path to open
    bool opens;
    bool notRegular;
    int error; // errno when it does not open
};

class RegularFileTest : public ::testing::TestWithParam<RegularFileRow> { };

std::string regularFile(const TempDir& dir)
{
    const std::string path = dir.file("preset.vstpreset");
    const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_CLOEXEC, 0600);
    EXPECT_EQ(::write(fd, "abc", 3), 3);
    ::close(fd);
    return path;
}

std::string fifo(const TempDir& dir)
{
    const std::string path = dir.file("pipe.vstpreset");
    // Nobody opens the other end, so a plain blocking open for reading would hang the test here.
    EXPECT_EQ(::mkfifo(path.c_str(), 0600), 0);
    return path;
}

std::string linkTo(const TempDir& dir, const std::string& target)
{
    // The link has a file name of its own, so it can lie beside the file or FIFO it points to.
    const std::string path = dir.file("link.vstpreset");
    EXPECT_EQ(::symlink(target.c_str(), path.c_str()), 0);
    return path;
}

TEST_P(RegularFileTest, OpensOnlyARegularFile)
{
    TempDir dir("regular-file");
    const std::string path = GetParam().make(dir);
    // Starts as the opposite of the expected value, so a call that leaves the flag untouched
    // fails. The Missing row expects false and therefore starts with true.
    bool notRegular = !GetParam().notRegular;
    errno = 0;
    const int fd = osal::openRegularFile(path.c_str(), &notRegular);
    // Saved at once, because the checks below may make calls that change errno.
    const int error = errno;
    EXPECT_EQ(notRegular, GetParam().notRegular);
    if (!GetParam().opens) {
        EXPECT_EQ(fd, -1);
        EXPECT_EQ(error, GetParam().error);
        return;
    }
    ASSERT_GE(fd, 0);
    EXPECT_EQ(::fcntl(fd, F_GETFL) & O_NONBLOCK, 0) << "blocking again";
    EXPECT_NE(::fcntl(fd, F_GETFD) & FD_CLOEXEC, 0);
    char bytes[4] = {};
    // Asks for 4 bytes and gets 3, so reading starts at the beginning and the file holds nothing
    // more.
    EXPECT_EQ(::read(fd, bytes, sizeof bytes), 3);
    ::close(fd);
}

INSTANTIATE_TEST_SUITE_P(Paths, RegularFileTest,
    ::testing::Values(RegularFileRow { "Regular", regularFile, true, false, 0 },
        RegularFileRow { "LinkToARegularFile", [](const TempDir& d) { return linkTo(d, regularFile(d)); },
            true, false, 0 },
        RegularFileRow { "Fifo", fifo, false, true, EINVAL },
        RegularFileRow {
            "LinkToAFifo", [](const TempDir& d) { return linkTo(d, fifo(d)); }, false, true, EINVAL },
        RegularFileRow { "Folder", [](const TempDir& d) { return d.path(); }, false, true, EINVAL },
        RegularFileRow {
            "Device", [](const TempDir&) { return std::string("/dev/null"); }, false, true, EINVAL },
        RegularFileRow {
            "Missing", [](const TempDir& d) { return d.file("none.vstpreset"); }, false, false, ENOENT }),
    [](const ::testing::TestParamInfo<RegularFileRow>& info) { return std::string(info.param.name); });

} // namespace
} // namespace qb::test
