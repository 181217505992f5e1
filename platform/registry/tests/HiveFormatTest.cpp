/*
 * Tests the text format of a hive purely in memory: a Key tree becomes a string through
 * serializeHive, and parseHive reads a string into a caller's Key and reports ok, line and
 * message. One test sends awkward names and texts through both directions, a table of malformed
 * files checks the refusals and their line numbers, and the last test cuts a valid file at each
 * possible length. The trees are built by hand with text and put, so no registry handle takes
 * part.
 */
#include <gtest/gtest.h>

#include "Hive.h"
#include "registry/Registry.h"

using namespace qb::registry;

namespace {

Value text(std::u16string name, std::u16string t)
{
    Value v;
    v.name = std::move(name);
    v.type = REG_SZ;
    v.text = std::move(t);
    return v;
}

void put(Key& key, Value v)
{
    // Values are keyed by their folded name, so a second value whose name differs just in case
    // replaces the first. std::move is only a cast here: foldName still reads an intact name,
    // because the move happens in the assignment, after the subscript is evaluated.
    key.values[foldName(v.name)] = std::move(v);
}

TEST(HiveFormat, AwkwardNamesAndTextsRoundTrip)
{
    Key root;
    put(root, text(u"", u"root default"));
    Key& clsid = root.childOrNew(u"CLSID").childOrNew(u"{7EB39A47-B511-479A-8B0C-A92FD5FA2C23}");
    put(clsid, text(u"", u"MemAPI"));
    Key& odd = root.childOrNew(u"with \"quotes\" and \u00E9\U0001F3B5 ");
    put(odd, text(u"back\\slash", u"line\nbreak\ttab\r\x01\x7F end"));
    // Two unpaired surrogates, which are not valid UTF-16 and must still survive. The literal is
    // split because a hex escape takes as many hex digits as follow: joined, \xD800b would swallow
    // the b.
    put(odd,
        text(u"lone",
            std::u16string(u"a\xD800"
                           u"b\xDC00")));
    Value number;
    number.name = u"Count";
    number.type = REG_DWORD;
    number.number = 0xFFFFFFFFu;
    put(odd, number);
    root.childOrNew(u"empty");

    const std::string file = serializeHive(root);
    Key back;
    const ParseResult r = parseHive(file, back);
    ASSERT_TRUE(r.ok) << r.message << " at line " << r.line << "\n" << file;
    // Equal text alone would miss something the serializer drops both times, so the lookups below
    // also check the parsed tree itself, using names in another case.
    EXPECT_EQ(serializeHive(back), file);
    const Key* o = back.child(u"WITH \"QUOTES\" AND \u00E9\U0001F3B5 ");
    ASSERT_NE(o, nullptr);
    EXPECT_EQ(o->value(u"LONE")->text,
        std::u16string(u"a\xD800"
                       u"b\xDC00"));
    EXPECT_EQ(o->value(u"back\\slash")->text, u"line\nbreak\ttab\r\x01\x7F end");
    EXPECT_EQ(o->value(u"count")->number, 0xFFFFFFFFu);
    EXPECT_NE(back.child(u"empty"), nullptr);
    EXPECT_EQ(file.find('\t'), std::string::npos); // one record per line, nothing raw
}

struct BadHive {
    const char* name;
    const char* text;
    // Counted from 1, with 0 for an empty file. For a duplicate it is the second occurrence: in
    // valueTwice the header is 1, the key 2, "v" 3 and the clashing "V" 4.
    size_t line;
};
// GoogleTest finds this by argument-dependent lookup and prints the case's name instead of the
// struct's raw bytes.
void PrintTo(const BadHive& c, std::ostream* os)
{
    *os << c.name;
}

const BadHive kBadHives[] = {
    { "empty", "", 0 },
    { "badHeader", "qb318-registry 2\nend\n", 1 },
    { "noEnd", "qb318-registry 1\nkey\n", 2 },
    { "cutMidLine", "qb318-registry 1\nkey \"a\"\nen", 3 },
    { "afterEnd", "qb318-registry 1\nend\nkey\n", 3 },
    { "unknownRecord", "qb318-registry 1\nkeys\nend\n", 2 },
    { "blankLine", "qb318-registry 1\n\nend\n", 2 },
    { "valueBeforeKey", "qb318-registry 1\nvalue \"\" sz \"x\"\nend\n", 2 },
    { "keyTwice", "qb318-registry 1\nkey \"a\"\nkey \"A\"\nend\n", 3 },
    { "valueTwice", "qb318-registry 1\nkey\nvalue \"v\" sz \"1\"\nvalue \"V\" dword 2\nend\n", 4 },
    { "emptyKeyName", "qb318-registry 1\nkey \"\"\nend\n", 2 },
    { "backslashInKeyName", "qb318-registry 1\nkey \"a\\\\b\"\nend\n", 2 },
    { "unterminatedQuote", "qb318-registry 1\nkey \"a\nend\n", 2 },
    { "unknownEscape", "qb318-registry 1\nkey \"a\\q\"\nend\n", 2 },
    { "shortUnicodeEscape", "qb318-registry 1\nkey \"a\\u12\"\nend\n", 2 },
    { "rawControl", "qb318-registry 1\nkey \"a\x01\"\nend\n", 2 },
    { "invalidUtf8", "qb318-registry 1\nkey \"\xC0\xAF\"\nend\n", 2 },
    { "negativeDword", "qb318-registry 1\nkey\nvalue \"v\" dword -1\nend\n", 3 },
    { "hugeDword", "qb318-registry 1\nkey\nvalue \"v\" dword 4294967296\nend\n", 3 },
    { "unknownType", "qb318-registry 1\nkey\nvalue \"v\" binary 00\nend\n", 3 },
    { "zeroInText", "qb318-registry 1\nkey\nvalue \"v\" sz \"a\\u0000\"\nend\n", 3 },
    { "trailingText", "qb318-registry 1\nkey \"a\" x\nend\n", 2 },
    { "doubleSpace", "qb318-registry 1\nkey  \"a\"\nend\n", 2 },
};

class BadHiveFile : public testing::TestWithParam<BadHive> { };

TEST_P(BadHiveFile, IsRefusedWithItsLine)
{
    Key root;
    const ParseResult r = parseHive(GetParam().text, root);
    EXPECT_FALSE(r.ok);
    EXPECT_EQ(r.line, GetParam().line) << r.message;
    EXPECT_FALSE(r.message.empty());
}

INSTANTIATE_TEST_SUITE_P(Cases, BadHiveFile, testing::ValuesIn(kBadHives),
    [](const auto& info) { return std::string(info.param.name); });

TEST(HiveFormat, EveryTruncationOfAValidFileIsDetected)
{
    Key root;
    put(root.childOrNew(u"CLSID").childOrNew(u"{X}"), text(u"", u"MemAPI"));
    put(root.childOrNew(u"CLSID").childOrNew(u"{X}").childOrNew(u"InprocServer32"),
        text(u"ThreadingModel", u"Both"));
    const std::string file = serializeHive(root);
    // Stops short of the full size, since the whole file is valid. The last pass drops a single
    // byte, so even a missing final newline has to be refused.
    for (size_t n = 0; n < file.size(); ++n) {
        Key partial;
        EXPECT_FALSE(parseHive(file.substr(0, n), partial).ok) << "cut at " << n;
    }
}

} // namespace
