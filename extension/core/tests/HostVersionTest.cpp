// Which hosts the extension starts in, with which pane style and work-around.

#include <gtest/gtest.h>

#include "extension/core/HostVersion.h"

namespace {

using namespace qb::extension;

// Feeds pairs of host name and version text through parseHostVersion and then checkHost, and
// compares the three answers a host gets: whether it is supported, whether it has the newer pane
// style and whether it needs the legacy work-around. Each table row becomes a test of its own, so
// a wrong limit shows up under the name of its row. A separate test covers the parser alone, with
// texts it refuses and one it splits into three numbers.
struct HostRow {
    const char* name;
    const char* host;
    const char* version;
    bool supported;
    bool newerPaneStyle;
    bool legacyHostBuild;
};

class HostCheckTest : public testing::TestWithParam<HostRow> { };

TEST_P(HostCheckTest, NameAndVersionDecide)
{
    const HostRow& row = GetParam();
    const auto version = parseHostVersion(row.version);
    // A fatal check, because the next line dereferences the optional.
    ASSERT_TRUE(version) << row.version;
    const HostCheck check = checkHost(row.host, *version);
    EXPECT_EQ(check.supported, row.supported);
    EXPECT_EQ(check.newerPaneStyle, row.newerPaneStyle);
    EXPECT_EQ(check.legacyHostBuild, row.legacyHostBuild);
}

const HostRow kHostRows[] = {
    { "Porlix54Refused", "Porlix", "Version 5.4.9", false, false, false },
    { "Porlix55OldPanes", "Porlix", "Version 5.5.0", true, false, true },
    { "Porlix555LastLegacy", "Porlix", "Version 5.5.5", true, false, true },
    { "Porlix556NotLegacy", "Porlix", "Version 5.5.6", true, false, false },
    { "Porlix60NewerPanes", "Porlix", "Version 6.0.0", true, true, true },
    { "Porlix602LastLegacy", "Porlix", "Version 6.0.2", true, true, true },
    { "Porlix603NotLegacy", "Porlix", "Version 6.0.3", true, true, false },
    { "Tavelo64Refused", "Tavelo", "Version 6.4.9", false, false, false },
    { "Tavelo65OldPanes", "Tavelo", "Version 6.5.0", true, false, true },
    { "Tavelo654LastLegacy", "Tavelo", "Version 6.5.4", true, false, true },
    { "Tavelo655NotLegacy", "Tavelo", "Version 6.5.5", true, false, false },
    { "TaveloPlus65", "Tavelo Plus", "Version 6.5.5", true, false, false },
    { "TaveloQS65Refused", "Tavelo QS", "Version 6.5.9", false, false, false },
    { "TaveloCore701NewerAndLegacy", "Tavelo Core", "Version 7.0.1", true, true, true },
    { "TaveloCore702LastLegacy", "Tavelo Core", "Version 7.0.2", true, true, true },
    { "TaveloCore703NotLegacy", "Tavelo Core", "Version 7.0.3", true, true, false },
    { "TaveloQS70", "Tavelo QS", "Version 7.0.5", true, true, false },
    { "NameOfOtherCaseRefused", "tavelo", "Version 8.0.0", false, false, false },
    { "UnknownHostRefused", "Other Host", "Version 9.0.0", false, false, false },
    { "MinorMissingCountsZero", "Porlix", "Version 6", true, true, true },
};
INSTANTIATE_TEST_SUITE_P(Rows, HostCheckTest, testing::ValuesIn(kHostRows),
    [](const auto& info) { return std::string(info.param.name); });

TEST(HostVersionText, NeedsTheLeadAndAMajorNumber)
{
    EXPECT_FALSE(parseHostVersion("7.0.1"));
    EXPECT_FALSE(parseHostVersion("Version x"));
    EXPECT_FALSE(parseHostVersion(""));
    // Text after the third number is ignored, and 12 shows that a part may have several digits.
    const auto v = parseHostVersion("Version 7.12.3 beta");
    ASSERT_TRUE(v);
    EXPECT_EQ(v->major, 7);
    EXPECT_EQ(v->minor, 12);
    EXPECT_EQ(v->patch, 3);
}

} // namespace
