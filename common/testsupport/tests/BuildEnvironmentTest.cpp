// A test program takes the variables the build names for it over the shell's, but for the display
// and temporary folders a user may choose; it starts again with them only when that changed any.
#include <gtest/gtest.h>

#include <cstdlib>
#include <ostream>
#include <string>
#include <vector>

#include "testsupport/RunProgram.h"

namespace {

struct Row {
    const char* name;
    std::vector<std::string> shell; // the whole environment the probe is started with
    std::vector<std::string> expected; // what it runs with, as the probe prints it
};

void PrintTo(const Row& row, std::ostream* os)
{
    *os << row.name;
}

// The probe's named variables as the build has them.
const std::vector<std::string> kBuilds = { "LC_ALL=de_DE.UTF-8", "http_proxy=", "no_proxy=*", "DISPLAY=:99",
    "TMPDIR=/build/tmp", "QB318_TEST_TMP=/build/test-tmp" };

const Row kRows[] = {
    { "NothingInTheShell", {},
        { "LC_ALL=de_DE.UTF-8", "LANG unset", "http_proxy=", "no_proxy=*", "DISPLAY=:99", "TMPDIR=/build/tmp",
            "QB318_TEST_TMP=/build/test-tmp", "starts=2" } },
    { "ShellLocaleAndProxy", { "LC_ALL=C.UTF-8", "LANG=C", "http_proxy=http://127.0.0.1:9", "no_proxy=" },
        { "LC_ALL=de_DE.UTF-8", "LANG=C", "http_proxy=", "no_proxy=*", "DISPLAY=:99", "TMPDIR=/build/tmp",
            "QB318_TEST_TMP=/build/test-tmp", "starts=2" } },
    { "UsersDisplayAndFolders",
        { "LC_ALL=C", "DISPLAY=:0", "TMPDIR=/home/user/tmp", "QB318_TEST_TMP=/fast/tmp" },
        { "LC_ALL=de_DE.UTF-8", "LANG unset", "http_proxy=", "no_proxy=*", "DISPLAY=:0",
            "TMPDIR=/home/user/tmp", "QB318_TEST_TMP=/fast/tmp", "starts=2" } },
    { "UsersEmptyDisplay",
        { "LC_ALL=de_DE.UTF-8", "http_proxy=", "no_proxy=*", "DISPLAY=", "TMPDIR=/build/tmp",
            "QB318_TEST_TMP=/build/test-tmp" },
        { "LC_ALL=de_DE.UTF-8", "LANG unset", "http_proxy=", "no_proxy=*", "DISPLAY=", "TMPDIR=/build/tmp",
            "QB318_TEST_TMP=/build/test-tmp", "starts=1" } },
    // Nothing to change: not started again (nor again and again).
    { "AllAsTheBuildNamesThem", kBuilds,
        { "LC_ALL=de_DE.UTF-8", "LANG unset", "http_proxy=", "no_proxy=*", "DISPLAY=:99", "TMPDIR=/build/tmp",
            "QB318_TEST_TMP=/build/test-tmp", "starts=1" } },
};

class BuildEnvironmentTest : public testing::TestWithParam<Row> { };

TEST_P(BuildEnvironmentTest, RunsWithTheBuildsValuesAndTheUsersOwn)
{
    const char* probe = std::getenv("QB318_ENVIRONMENT_PROBE");
    ASSERT_TRUE(probe && *probe) << "QB318_ENVIRONMENT_PROBE names no probe";
    std::vector<std::string> argv = { "/usr/bin/env", "-i" };
    argv.insert(argv.end(), GetParam().shell.begin(), GetParam().shell.end());
    argv.push_back(probe);
    int status = -1;
    const std::string out = qb::test::runProgram(argv, status);
    ASSERT_EQ(status, 0) << out;
    std::string expected;
    for (const std::string& line : GetParam().expected)
        expected += line + "\n";
    EXPECT_EQ(out, expected);
}

INSTANTIATE_TEST_SUITE_P(Shells, BuildEnvironmentTest, testing::ValuesIn(kRows),
    [](const testing::TestParamInfo<Row>& info) { return std::string(info.param.name); });

} // namespace
