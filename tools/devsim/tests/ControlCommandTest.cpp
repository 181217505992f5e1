/*
 * Checks how parseControlLine turns one line of text into a command or refuses it. A table of
 * lines runs through a single parameterised test body, which compares the verb and the numeric
 * arguments, or for a refused line expects no command and an error text. Results that the table
 * has no column for, such as the rate, the status word and the version text, are checked in a
 * separate test.
 */
#include "devsim/ControlCommand.h"

#include <gtest/gtest.h>

#include <ostream>

namespace {

using namespace qb::devsim;

struct LineCase {
    const char* name;
    const char* line;
    ControlVerb verb; // Count: refused
    // Rows may leave these out; the body still compares them, so an omitted number is expected to
    // be 0.
    std::uint16_t address = 0;
    std::uint16_t channel = 0;
    std::int32_t value = 0;
    std::uint16_t index = 0;
};

// GoogleTest finds this by name and prints the case name in place of the raw bytes.
void PrintTo(const LineCase& c, std::ostream* os)
{
    *os << c.name;
}

class ControlLines : public ::testing::TestWithParam<LineCase> { };

TEST_P(ControlLines, ParseOrRefuse)
{
    const LineCase& c = GetParam();
    std::string error;
    const auto cmd = parseControlLine(c.line, error);
    if (c.verb == ControlVerb::Count) {
        EXPECT_FALSE(cmd.has_value());
        EXPECT_FALSE(error.empty());
        return;
    }
    // Stops here on a refusal, since the lines below dereference cmd.
    ASSERT_TRUE(cmd.has_value()) << error;
    EXPECT_EQ(cmd->verb, c.verb);
    EXPECT_EQ(cmd->address, c.address);
    EXPECT_EQ(cmd->channel, c.channel);
    EXPECT_EQ(cmd->value, c.value);
    EXPECT_EQ(cmd->index, c.index);
}

// Several refused rows sit just past a limit: 4294967296 is 2^32, and 2097152 is 2^21, one above
// the status the next test accepts.
INSTANTIATE_TEST_SUITE_P(Lines, ControlLines,
    ::testing::Values(LineCase { "Info", "info", ControlVerb::Info },
        LineCase { "UpperCaseVerb", "UNPLUG", ControlVerb::Unplug },
        LineCase { "SetByName", "set chsendmixbus1level 2 90", ControlVerb::Set, 10, 2, 90 },
        LineCase { "SetByAddressWithIndex", "set 65 1 88 7\r", ControlVerb::Set, 65, 1, 88, 7 },
        LineCase { "SetNegative", "set ChSendMixBus1Pan 0 -16", ControlVerb::Set, 12, 0, -16 },
        LineCase { "Get", "get FxRevTime 0", ControlVerb::Get, 51, 0 },
        LineCase { "Rate", "rate 96000", ControlVerb::Rate },
        LineCase { "DumpList", "dump list", ControlVerb::Dump },
        LineCase { "Empty", "   ", ControlVerb::Count },
        LineCase { "UnknownVerb", "explode", ControlVerb::Count },
        LineCase { "UnknownParameter", "set NoSuchThing 0 1", ControlVerb::Count },
        LineCase { "Address163", "get 163 0", ControlVerb::Count },
        LineCase { "ValueTooLarge", "set 10 0 4294967296", ControlVerb::Count },
        LineCase { "CommaDecimal", "rate 48,000", ControlVerb::Count },
        LineCase { "StatusTooWide", "status 2097152", ControlVerb::Count },
        LineCase { "ExtraArgument", "info now", ControlVerb::Count },
        LineCase { "DumpFormat", "dump pdf", ControlVerb::Count },
        LineCase { "Version", "version Main V1.03", ControlVerb::Version },
        LineCase { "VersionOfNoPart", "version dsp V1.03", ControlVerb::Count },
        LineCase { "VersionTooLong", "version sub V1.0.3.4", ControlVerb::Count }),
    [](const auto& info) { return std::string(info.param.name); });

TEST(ControlLines, RateAndStatusKeepTheirNumbers)
{
    std::string error;
    EXPECT_EQ(parseControlLine("rate 176400", error)->rateHz, 176400u);
    EXPECT_EQ(parseControlLine("status 2097151", error)->word, 2097151u);
    EXPECT_TRUE(parseControlLine("dump list", error)->listing);
    EXPECT_FALSE(parseControlLine("dump", error)->listing);
    // The part name is matched without regard to case, while the version text keeps its own.
    const auto version = parseControlLine("version SUB v2.01", error);
    EXPECT_EQ(version->part, 2);
    EXPECT_EQ(version->text, "v2.01");
}

} // namespace
