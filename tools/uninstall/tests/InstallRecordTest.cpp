#include "uninstall/InstallRecord.h"

#include <gtest/gtest.h>

#include <ostream>
#include <string>
#include <string_view>
#include <vector>

namespace {

using namespace qb::uninstall;
using Parts = std::vector<std::string>;
using namespace std::string_literals;

constexpr std::string_view kRecord = "share/qb318/installed-files.txt";
constexpr std::string_view kUninstaller = "bin/qb318-uninstall";

enum class Kind { kFile, kFolder, kStray, kUninstaller, kRecord };

struct LineCase {
    const char* name;
    std::string line;
    Kind kind;
    Parts parts; // of a file or a folder
};

void PrintTo(const LineCase& c, std::ostream* os)
{
    *os << c.name;
}

class InstallRecordLineTest : public ::testing::TestWithParam<LineCase> { };

// Each line of a record on its own: what the uninstaller would remove, and what it names and
// leaves alone. A stray keeps its bytes as they stand, for the message.
TEST_P(InstallRecordLineTest, IsReadAsItsKind)
{
    const LineCase& c = GetParam();
    const InstallRecord record = parseInstallRecord(c.line + "\n", kRecord, kUninstaller);
    const std::vector<Parts> none;
    const std::vector<Parts> one { c.parts };
    EXPECT_EQ(record.files, c.kind == Kind::kFile ? one : none);
    EXPECT_EQ(record.folders, c.kind == Kind::kFolder ? one : none);
    EXPECT_EQ(record.strays,
        c.kind == Kind::kStray ? std::vector<std::string> { c.line } : std::vector<std::string> {});
    EXPECT_EQ(record.listsUninstaller, c.kind == Kind::kUninstaller);
    EXPECT_EQ(record.listsItself, c.kind == Kind::kRecord);
    // Every component reaches the system whole: its C string is all of it.
    for (const Parts& parts : record.files)
        for (const std::string& part : parts)
            EXPECT_EQ(std::string_view(part.c_str()), part);
}

INSTANTIATE_TEST_SUITE_P(Lines, InstallRecordLineTest,
    ::testing::Values(LineCase { "File", "bin/tarnQuil_QB318", Kind::kFile, { "bin", "tarnQuil_QB318" } },
        LineCase { "Folder", "lib/qb318/", Kind::kFolder, { "lib", "qb318" } },
        LineCase { "NonAsciiName", "share/caf\xC3\xA9.txt", Kind::kFile, { "share", "caf\xC3\xA9.txt" } },
        LineCase { "ThreeDots", "share/.../x", Kind::kFile, { "share", "...", "x" } },
        LineCase { "Uninstaller", std::string(kUninstaller), Kind::kUninstaller, {} },
        LineCase { "Record", std::string(kRecord), Kind::kRecord, {} },
        // ".." up to a NUL: the system would see "..", twice, and leave the prefix.
        LineCase { "DotDotBeforeNul", "share/..\0x/..\0y/outside/victim"s, Kind::kStray, {} },
        LineCase { "NulEndsName", "bin/tarnQuil_QB318\0.bak"s, Kind::kStray, {} },
        LineCase { "NulAlone", "\0"s, Kind::kStray, {} },
        LineCase { "NulFolder", "share/..\0/"s, Kind::kStray, {} },
        LineCase { "ControlByte", "bin/x\x01y", Kind::kStray, {} },
        LineCase { "TabInName", "bin/x\ty", Kind::kStray, {} },
        LineCase { "CarriageReturn", "bin/tarnQuil_QB318\r", Kind::kStray, {} },
        LineCase { "Delete", "bin/x\x7F", Kind::kStray, {} },
        LineCase { "Escape", "bin/\x1B[2Jx", Kind::kStray, {} },
        LineCase { "Parent", "../outside", Kind::kStray, {} },
        LineCase { "ParentInside", "bin/../../x/", Kind::kStray, {} },
        LineCase { "Absolute", "/etc/passwd", Kind::kStray, {} },
        LineCase { "EmptyComponent", "share//qb318/x", Kind::kStray, {} },
        LineCase { "Dot", "./bin/x", Kind::kStray, {} }, LineCase { "DotLast", "bin/.", Kind::kStray, {} },
        LineCase { "Root", "/", Kind::kStray, {} }),
    [](const auto& info) { return std::string(info.param.name); });

struct OwnCase {
    const char* name;
    std::string text;
    bool suitesOwn;
};

void PrintTo(const OwnCase& c, std::ostream* os)
{
    *os << c.name;
}

class InstallRecordOwnTest : public ::testing::TestWithParam<OwnCase> { };

// A record is the suite's only when it lists the uninstaller and itself, as every install writes
// it: another program's list of files where the record lies (its folder renamed to the record's)
// would otherwise be taken again by the install, and its files removed by the uninstall.
TEST_P(InstallRecordOwnTest, IsTheSuitesOnlyWithTheUninstallerAndItself)
{
    const OwnCase& c = GetParam();
    EXPECT_EQ(parseInstallRecord(c.text, kRecord, kUninstaller).suitesOwn(), c.suitesOwn);
}

INSTANTIATE_TEST_SUITE_P(Records, InstallRecordOwnTest,
    ::testing::Values(OwnCase { "AnotherProgramsList", "bin/other-tool\nlib/other/libimportant.so\n", false },
        OwnCase { "UninstallerAlone", "bin/other-tool\nbin/qb318-uninstall\n", false },
        OwnCase { "ItselfAlone", "bin/other-tool\nshare/qb318/installed-files.txt\n", false },
        OwnCase {
            "Both", "bin/qb318-uninstall\nshare/qb318/installed-files.txt\nbin/tarnQuil_QB318\n", true },
        OwnCase { "BothWithoutLastLineBreak", "share/qb318/installed-files.txt\nbin/qb318-uninstall", true },
        // A line that only starts or ends as theirs is another path.
        OwnCase { "LookAlikes", "bin/qb318-uninstall.old\n/share/qb318/installed-files.txt\n", false },
        OwnCase { "Empty", "", false }),
    [](const auto& info) { return std::string(info.param.name); });

// Folders come deepest first, so that each is emptied before its turn; empty lines count for
// nothing.
TEST(InstallRecordTest, FoldersComeDeepestFirst)
{
    const InstallRecord record = parseInstallRecord(
        "lib/\n\nlib/qb318/\nshare/qb318/devsim/\nshare/qb318/\n", kRecord, kUninstaller);
    const std::vector<Parts> expected { { "share", "qb318", "devsim" }, { "share", "qb318" },
        { "lib", "qb318" }, { "lib" } };
    EXPECT_EQ(record.folders, expected);
    EXPECT_TRUE(record.files.empty());
    EXPECT_TRUE(record.strays.empty());
}

} // namespace
