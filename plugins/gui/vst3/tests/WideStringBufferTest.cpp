// Text into and out of a caller's 16-bit buffer: cut to the capacity, ended at a terminator,
// and always terminated.
#include <gtest/gtest.h>

#include <string>

#include "gui/vst3/WideStringBuffer.h"

namespace qb::test {
namespace {

using Kolvarden::Vst::WideStringBuffer;

// Exercises WideStringBuffer, which writes text into 16-bit storage owned by the caller. The table
// runs the same text through the narrow and the wide assignment and expects equal results. The
// copy tests then read a buffer back out, print numbers into one, and use one without storage.
struct AssignCase {
    const char* name;
    const char* text;
    // Plain ASCII only, because the test widens and narrows it by simple casts.
    int32_t length;
    // Counts the terminator, so 5 leaves room for four characters. It must stay below 16, as the
    // test reads the element just past it.
    int32_t capacity;
    const char* expected;
};

class WideStringBufferTest : public testing::TestWithParam<AssignCase> { };

// The buffer's content up to its terminator, narrowed.
std::string contentOf(const char16_t* buffer)
{
    std::string out;
    // Relies on a terminator being there; without one the loop would run past the buffer.
    for (const char16_t* c = buffer; *c != 0; ++c)
        out.push_back(char(*c));
    return out;
}

TEST_P(WideStringBufferTest, NarrowAndWideTextAreCutAndTerminatedAlike)
{
    const AssignCase& c = GetParam();
    std::u16string wide;
    for (const char* p = c.text; *p != 0; ++p)
        wide.push_back(char16_t(*p));
    char16_t fromNarrow[16];
    char16_t fromWide[16];
    // The filler shows both a missing terminator and a write beyond the capacity.
    for (int i = 0; i < 16; ++i)
        fromNarrow[i] = fromWide[i] = u'#';
    WideStringBuffer(fromNarrow, c.capacity).assignNarrow(c.text, c.length);
    WideStringBuffer(fromWide, c.capacity).assignWide(wide.c_str(), c.length);
    EXPECT_EQ(contentOf(fromNarrow), c.expected);
    EXPECT_EQ(contentOf(fromWide), c.expected);
    // Nothing past the capacity is touched.
    EXPECT_EQ(fromNarrow[c.capacity], u'#');
    EXPECT_EQ(fromWide[c.capacity], u'#');
}

// A length of -1 takes the text up to its terminator. A given length is an upper bound: 6 with
// "ab" still stops after two characters.
INSTANTIATE_TEST_SUITE_P(Assign, WideStringBufferTest,
    testing::Values(AssignCase { "Fits", "gain", -1, 8, "gain" },
        AssignCase { "CutToCapacity", "frequency", -1, 5, "freq" },
        AssignCase { "CutToLength", "frequency", 4, 8, "freq" },
        AssignCase { "LengthPastTheTerminator", "ab", 6, 8, "ab" },
        AssignCase { "CapacityOne", "abc", -1, 1, "" }, AssignCase { "EmptyText", "", -1, 4, "" }),
    [](const testing::TestParamInfo<AssignCase>& info) { return std::string(info.param.name); });

TEST(WideStringBufferCopyTest, CopiesOutCutAndTerminated)
{
    char16_t buffer[8];
    WideStringBuffer text(buffer, 8);
    text.assignNarrow("\xE9t\xE9");
    // Filled without a terminator, so the string built below depends on copyToNarrow writing one
    // after two characters.
    char narrow[3] = { 'x', 'x', 'x' };
    text.copyToNarrow(narrow, 3);
    EXPECT_EQ(std::string(narrow), "\xE9t");
    char16_t wide[8];
    text.copyToWide(wide, 8);
    // The byte must widen as unsigned; sign extension would give 0xFFE9.
    EXPECT_EQ(wide[0], char16_t(0xE9));
    EXPECT_EQ(wide[3], 0);
}

TEST(WideStringBufferCopyTest, PrintsADoubleWithItsPrecision)
{
    char16_t buffer[6];
    WideStringBuffer text(buffer, 6);
    text.printDouble(3.14159, 2);
    EXPECT_EQ(contentOf(buffer), "3.14");
    // The full text would be "-1234.568", but six elements hold five characters and the
    // terminator.
    text.printDouble(-1234.5678, 3);
    EXPECT_EQ(contentOf(buffer), "-1234");
}

TEST(WideStringBufferCopyTest, ANullBufferTakesNothing)
{
    WideStringBuffer none(nullptr, 10);
    none.assignNarrow("text");
    // The capacity of 10 passed in is dropped when there is no storage behind it.
    EXPECT_EQ(none.capacity(), 0);
    char out[2] = { 'x', 'x' };
    none.copyToNarrow(out, 2);
    // Copying out still terminates the target, leaving an empty string.
    EXPECT_EQ(out[0], 0);
}

} // namespace
} // namespace qb::test
