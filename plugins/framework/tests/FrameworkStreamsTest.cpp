/*
 * Runs table rows of stream operations against a memory stream or a null stream and checks the
 * answer of each one. A row gives the starting bytes and a list of steps, which the parameterised
 * test carries out in order through an OStream reference. The steps share one stream, so position
 * and size carry over and a row cannot be reordered freely. Separate tests cover replacing the
 * line-reading hook and passing null pointers.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "framework/OMemoryStream.h"
#include "framework/ONullStream.h"

namespace {

enum class Op { Write, Read, Seek, Tell, Size, ReadLine, WriteLine };

struct Step {
    Op op;
    int32_t a = 0; // length / offset
    int32_t b = 0; // origin
    // For Write, this must hold at least a bytes, because a is passed as the length.
    const char* text = nullptr; // bytes to write, or delimiters for ReadLine
    int32_t expect = 0; // the operation's answer
    const char* expectText = nullptr; // ReadLine: the buffer's text
};

struct StreamCase {
    const char* name;
    bool nullStream;
    // Must not exceed 64, the size of the memory the test puts behind the stream.
    int32_t capacity;
    std::string initial; // readable data of a memory stream
    std::vector<Step> steps;
    // Compared from the start of the memory, over this string's own length.
    std::string finalBytes; // memory stream contents after the steps (when not empty)
};

// Some rows rest on arithmetic. NullStreamCounts writes 4 + 0 + 10 bytes for a size of 14; reading
// 5 answers 0 yet moves the position to 5, and reading 100 stops it at 14. ReadLineCrLf answers 2
// for "ab" but leaves the position at 4, as the line end is consumed without being counted.
// WriteLineOwnLength passes length 0 to mean the text's own length: the answer is 3, the size 5
// with the CR LF.
const StreamCase kCases[] = {
    { "MemoryWritePastCapacity", false, 8, "",
        { { Op::Write, 10, 0, "0123456789", 8 }, { Op::Size, 0, 0, nullptr, 8 },
            { Op::Write, 1, 0, "x", 0 } },
        "01234567" },
    { "MemorySeekClamps", false, 20, std::string(20, 'a'),
        { { Op::Seek, -5, 0, nullptr, 0 }, { Op::Seek, 100, 2, nullptr, 20 }, { Op::Seek, 3, 7, nullptr, 20 },
            { Op::Seek, -3, 1, nullptr, 17 }, { Op::Seek, -100, 1, nullptr, 0 } },
        "" },
    { "MemoryReadStopsAtSize", false, 10, "abc",
        { { Op::Read, 10, 0, nullptr, 3 }, { Op::Read, 1, 0, nullptr, 0 }, { Op::Tell, 0, 0, nullptr, 3 } },
        "" },
    { "NullStreamCounts", true, 0, "",
        { { Op::Write, 4, 0, "abcd", 4 }, { Op::Write, 0, 0, "", 0 }, { Op::Write, 10, 0, "0123456789", 10 },
            { Op::Size, 0, 0, nullptr, 14 }, { Op::Seek, 0, 0, nullptr, 0 }, { Op::Read, 5, 0, nullptr, 0 },
            { Op::Tell, 0, 0, nullptr, 5 }, { Op::Read, 100, 0, nullptr, 0 },
            { Op::Tell, 0, 0, nullptr, 14 } },
        "" },
    { "ReadLineCrLf", false, 6, "ab\r\ncd",
        { { Op::ReadLine, 16, 0, nullptr, 2, "ab" }, { Op::Tell, 0, 0, nullptr, 4 },
            { Op::ReadLine, 16, 0, nullptr, 2, "cd" }, { Op::Tell, 0, 0, nullptr, 6 } },
        "" },
    { "ReadLineDelimiter", false, 4, "a,b\n",
        { { Op::ReadLine, 16, 0, ",", 1, "a" }, { Op::Tell, 0, 0, nullptr, 2 } }, "" },
    { "ReadLineEarliestLineEnd", false, 6, "a\nb\r\nc",
        { { Op::ReadLine, 16, 0, nullptr, 1, "a" }, { Op::Tell, 0, 0, nullptr, 2 },
            { Op::ReadLine, 16, 0, nullptr, 1, "b" }, { Op::Tell, 0, 0, nullptr, 5 } },
        "" },
    { "ReadLineWithoutEndTakesWhatFits", false, 5, "abcde",
        { { Op::ReadLine, 3, 0, nullptr, 3, "abc" }, { Op::Tell, 0, 0, nullptr, 3 } }, "" },
    { "WriteLineOwnLength", false, 16, "",
        { { Op::WriteLine, 0, 0, "xyz", 3 }, { Op::Size, 0, 0, nullptr, 5 } }, "xyz\r\n" },
};

class FrameworkStreams : public testing::TestWithParam<StreamCase> { };

TEST_P(FrameworkStreams, StepsGiveTheirAnswers)
{
    const StreamCase& c = GetParam();
    std::vector<char> memory(64, 0);
    std::memcpy(memory.data(), c.initial.data(), c.initial.size());
    OMemoryStream memoryStream(memory.data(), c.capacity, int32_t(c.initial.size()));
    ONullStream nullStream;
    // The cast gives both branches the common base type, which the conditional operator needs.
    OStream& s = c.nullStream ? static_cast<OStream&>(nullStream) : memoryStream;

    for (size_t i = 0; i < c.steps.size(); ++i) {
        const Step& st = c.steps[i];
        SCOPED_TRACE("step " + std::to_string(i));
        char buffer[64];
        // The non-zero fill means that the string comparison after ReadLine relies on the
        // terminator readLine writes.
        std::memset(buffer, 0x55, sizeof buffer);
        switch (st.op) {
        case Op::Write:
            EXPECT_EQ(s.write(st.text, st.a), st.expect);
            break;
        case Op::Read:
            EXPECT_EQ(s.read(buffer, st.a), st.expect);
            break;
        case Op::Seek:
            EXPECT_EQ(s.seek(st.a, st.b), st.expect);
            break;
        case Op::Tell:
            EXPECT_EQ(s.tell(), st.expect);
            break;
        case Op::Size:
            EXPECT_EQ(s.getSize(), st.expect);
            break;
        case Op::ReadLine:
            // The length excludes the terminator: length 3 on "abcde" yields "abc" plus a zero, so
            // a may be at most 63 here.
            EXPECT_EQ(s.readLine(buffer, st.a, st.text), st.expect);
            EXPECT_STREQ(buffer, st.expectText);
            break;
        case Op::WriteLine:
            EXPECT_EQ(s.writeLine(st.text, st.a), st.expect);
            break;
        }
    }
    if (!c.finalBytes.empty()) {
        EXPECT_EQ(std::string(memory.data(), c.finalBytes.size()), c.finalBytes);
    }
}

INSTANTIATE_TEST_SUITE_P(Rows, FrameworkStreams, testing::ValuesIn(kCases),
    [](const auto& info) { return std::string(info.param.name); });

int32_t upperLine(OStream& stream, char* buffer, int32_t length, const char* delimiters)
{
    // Calls the default directly; going through stream.readLine would enter this installed hook
    // again.
    const int32_t n = OStream::readLineHook(stream, buffer, length, delimiters);
    // The shift suits lower-case letters only, which is all the test data holds besides line ends.
    for (int32_t i = 0; i < n; ++i)
        buffer[i] = char(buffer[i] - 'a' + 'A');
    return n;
}

TEST(FrameworkStreamHooks, ReplacedHookRunsAndNullRestoresTheDefault)
{
    char data[] = "ab\ncd\n";
    OMemoryStream s(data, 6, 6);
    char buffer[17];
    s.setReadLineHook(upperLine);
    EXPECT_EQ(s.readLine(buffer, 16, nullptr), 2);
    EXPECT_STREQ(buffer, "AB");
    // The position survives the change of hook, so the next read starts at "cd".
    s.setReadLineHook(nullptr);
    EXPECT_EQ(s.readLine(buffer, 16, nullptr), 2);
    EXPECT_STREQ(buffer, "cd");
}

TEST(FrameworkStreamHooks, BadArgumentsReadAndWriteNothing)
{
    char data[8] = {};
    OMemoryStream s(data, 8, 0);
    EXPECT_EQ(s.readLine(nullptr, 16, nullptr), 0);
    EXPECT_EQ(s.writeLine(nullptr, 0), 0);
    EXPECT_EQ(s.write(nullptr, 4), 0);
    EXPECT_EQ(s.getSize(), 0);
    // With null memory the stated capacity and size of 100 count for nothing: size and writes both
    // answer 0.
    OMemoryStream empty(nullptr, 100, 100);
    EXPECT_EQ(empty.getSize(), 0);
    EXPECT_EQ(empty.write("abc", 3), 0);
}

} // namespace
