// The manifest parser: accepted shapes and the errors it names with their line.
#include <gtest/gtest.h>

#include "Manifest.h"

namespace qb::resgen {
namespace {

TEST(ManifestTest, ReadsEntriesWithQuotedValuesAndComments)
{
    std::string error;
    const auto m = parseManifest("# images\n\nknob K.png size=40x40 frames=64\n"
                                 "button b_1.PNG size=60x24 label=\"ON AIR\"   # lamp\n",
        error);
    // A failed parse ends the test here, before m is dereferenced, and prints the parser's
    // message.
    ASSERT_TRUE(m) << error;
    ASSERT_EQ(m->entries.size(), 2u);
    EXPECT_EQ(m->entries[0].kind, "knob");
    EXPECT_EQ(m->entries[0].name, "K.png");
    EXPECT_EQ(m->entries[0].options.at("frames"), "64");
    EXPECT_EQ(m->entries[1].line, 4);
    EXPECT_EQ(m->entries[1].options.at("label"), "ON AIR");
}

// Long entries (a panel's captions) go on over backslash-ended lines; the entry and its errors
// keep the first line's number.
TEST(ManifestTest, ABackslashContinuesTheEntryOnTheNextLine)
{
    std::string error;
    // Two blanks follow the second backslash, which still continues the entry, even inside the
    // open quote.
    const auto m = parseManifest("panel P.png size=40x40 \\\n   captions=\"1,2,A;\\  \n3,4,B\"\n"
                                 "led L.png size=4x4\n",
        error);
    ASSERT_TRUE(m) << error;
    ASSERT_EQ(m->entries.size(), 2u);
    EXPECT_EQ(m->entries[0].line, 1);
    // Inside the quotes, the backslash, the blanks after it and the line break come out as a
    // single space.
    EXPECT_EQ(m->entries[0].options.at("captions"), "1,2,A; 3,4,B");
    EXPECT_EQ(m->entries[1].line, 4);
    EXPECT_FALSE(parseManifest("led A.png \\\n size=1x1 \\\n frames\n", error));
    EXPECT_EQ(error, "line 1: expected key=value, got \"frames\"");
}

// The name becomes the test's suffix, so it must be unique within the suite and hold only letters,
// digits or underscores.
struct BadCase {
    const char* name;
    const char* text;
    const char* error;
};

class ManifestErrorTest : public testing::TestWithParam<BadCase> { };

TEST_P(ManifestErrorTest, RefusesWithTheLineAndReason)
{
    std::string error;
    EXPECT_FALSE(parseManifest(GetParam().text, error));
    EXPECT_EQ(error, GetParam().error);
}

// In "Twice", A.png and a.PNG clash although their case differs; the error quotes the second
// spelling and its line.
INSTANTIATE_TEST_SUITE_P(Cases, ManifestErrorTest,
    testing::Values(BadCase { "NameOnly", "knob\n", "line 1: expected <kind> <NAME.png> [key=value ...]" },
        BadCase { "NotPng", "knob K.bmp size=1x1\n",
            "line 1: bad image name \"K.bmp\" (letters, digits, _ - . and .png)" },
        BadCase { "PathInName", "knob ../K.png\n",
            "line 1: bad image name \"../K.png\" (letters, digits, _ - . and .png)" },
        BadCase { "Twice", "knob A.png\nled a.PNG\n", "line 2: image \"a.PNG\" named twice" },
        BadCase { "NoEquals", "knob A.png frames\n", "line 1: expected key=value, got \"frames\"" },
        BadCase { "KeyTwice", "knob A.png size=1x1 size=2x2\n", "line 1: key \"size\" given twice" },
        BadCase { "OpenQuote", "button A.png label=\"x\n", "line 1: unterminated quote" }),
    [](const auto& info) { return std::string(info.param.name); });

} // namespace
} // namespace qb::resgen
