// Ids: text form, words, the byte layout hosts compare, and the interface-id table.

#include <gtest/gtest.h>

#include <cstring>

#include "sdk/base/FUID.h"
#include "sdk/base/InterfaceIds.h"
#include "sdk/vst/IPluginFactory.h"

namespace {

using namespace Kolvarden;

std::string text(const FUID& id)
{
    // 32 hex digits and the terminator. The buffer is filled with x first, so a digit that
    // toString skips shows up in the result, and the terminator has to come from toString too.
    char buf[33];
    std::memset(buf, 'x', sizeof buf);
    id.toString(buf);
    return buf;
}

struct TextCase {
    const char* label;
    const char* text;
    uint32 w1, w2, w3, w4;
};

void PrintTo(const TextCase& c, std::ostream* os)
{
    *os << c.label;
}

// The text is the four words in order, eight upper-case digits each: 0xCC07E3A2 supplies the
// leading "CC07E3A2". The Zero row is valid text for an id that counts as not set.
const TextCase kTexts[] = {
    { "ChannelStripComponent", "CC07E3A2F7C34155A2295F3913BE54CA", 0xCC07E3A2, 0xF7C34155, 0xA2295F39,
        0x13BE54CA },
    { "ChannelStripController", "DCEBD816F33A414F99E4595339E99632", 0xDCEBD816, 0xF33A414F, 0x99E45953,
        0x39E99632 },
    { "ServiceGetter", "32E8AB44CD5684DC645DFA251D58D21E", 0x32E8AB44, 0xCD5684DC, 0x645DFA25, 0x1D58D21E },
    { "Zero", "00000000000000000000000000000000", 0, 0, 0, 0 },
};

class FUIDTextTest : public ::testing::TestWithParam<TextCase> { };

// Starts from the words and from the text separately, then compares the two ids, so an error made
// the same way in both directions still has to get past the literal values in the table.
TEST_P(FUIDTextTest, WordsAndTextAgreeBothWays)
{
    const TextCase& c = GetParam();
    FUID fromWords(c.w1, c.w2, c.w3, c.w4);
    EXPECT_EQ(text(fromWords), c.text);
    FUID parsed;
    ASSERT_TRUE(parsed.fromString(c.text));
    EXPECT_EQ(parsed.getWord1(), c.w1);
    EXPECT_EQ(parsed.getWord2(), c.w2);
    EXPECT_EQ(parsed.getWord3(), c.w3);
    EXPECT_EQ(parsed.getWord4(), c.w4);
    EXPECT_TRUE(parsed == fromWords);
    // Parsing and being set are different things: the Zero row parses successfully, yet isSet must
    // be false for it.
    EXPECT_EQ(parsed.isSet(), c.w1 || c.w2 || c.w3 || c.w4);
    // Lower-case digits read the same.
    std::string lower = c.text;
    // The cast to unsigned char is needed because std::tolower is undefined for negative values
    // other than EOF.
    for (char& ch : lower)
        ch = char(std::tolower(static_cast<unsigned char>(ch)));
    FUID fromLower;
    ASSERT_TRUE(fromLower.fromString(lower.c_str()));
    EXPECT_TRUE(fromLower == fromWords);
}

INSTANTIATE_TEST_SUITE_P(Examples, FUIDTextTest, ::testing::ValuesIn(kTexts),
    [](const auto& info) { return std::string(info.param.label); });

struct BadText {
    const char* label;
    const char* text;
};

void PrintTo(const BadText& c, std::ostream* os)
{
    *os << c.label;
}

// The rows fail for different reasons. ThirtyOne and ThirtyThree miss the length of 32 by one, and
// Braced is 34 characters long. NonHexDigit and SignInside have the right length; in SignInside
// the minus opens the second group of eight, where a strtoul-style parser would take it as a sign.
const BadText kBadTexts[] = {
    { "Null", nullptr },
    { "Empty", "" },
    { "ThirtyOne", "CC07E3A2F7C34155A2295F3913BE54C" },
    { "ThirtyThree", "CC07E3A2F7C34155A2295F3913BE54CA0" },
    { "NonHexDigit", "CC07E3A2F7C34155A2295F3913BE54CG" },
    { "Braced", "{CC07E3A2-F7C3-4155-A229-5F3913BE}" },
    { "SignInside", "CC07E3A2-7C34155A2295F3913BE54CA" },
};

class FUIDBadTextTest : public ::testing::TestWithParam<BadText> { };

TEST_P(FUIDBadTextTest, IsRefusedAndTheIdKept)
{
    // Sixteen different bytes, so a refused text that had already overwritten part of the id would
    // be visible in the text compared below.
    FUID id(0x01020304, 0x05060708, 0x090A0B0C, 0x0D0E0F10);
    EXPECT_FALSE(id.fromString(GetParam().text));
    EXPECT_EQ(text(id), "0102030405060708090A0B0C0D0E0F10");
}

INSTANTIATE_TEST_SUITE_P(Texts, FUIDBadTextTest, ::testing::ValuesIn(kBadTexts),
    [](const auto& info) { return std::string(info.param.label); });

TEST(FUID, MemoryHoldsTheWordsBigEndian)
{
    // The first word, 0x7A4D811C, must lie in memory as 7A 4D 81 1C, highest byte first, whatever
    // the byte order of the machine. The raw compare checks the bytes themselves and not the word
    // accessors.
    const uint8 factory[16]
        = { 0x7A, 0x4D, 0x81, 0x1C, 0x52, 0x11, 0x4A, 0x1F, 0xAE, 0xD9, 0xD2, 0xEE, 0x0B, 0x43, 0xBF, 0x9F };
    EXPECT_EQ(std::memcmp(IPluginFactory::iid, factory, 16), 0);
    const uint8 unknown[16] = { 0, 0, 0, 0, 0, 0, 0, 0, 0xC0, 0, 0, 0, 0, 0, 0, 0x46 };
    EXPECT_EQ(std::memcmp(FUnknown::iid, unknown, 16), 0);
    FUID id;
    ASSERT_TRUE(id.fromString("7A4D811C52114A1FAED9D2EE0B43BF9F"));
    EXPECT_EQ(std::memcmp(id.bytes(), factory, 16), 0);
    TUID out;
    id.toBytes(out);
    EXPECT_TRUE(FUID(out) == id);
    EXPECT_TRUE(id == IPluginFactory::iid);
    // A null byte pointer is accepted and gives an id that is not set.
    EXPECT_FALSE(FUID(nullptr).isSet());
}

TEST(FUID, CreateNewGivesDistinctSetIds)
{
    FUID a, b;
    ASSERT_TRUE(a.createNew());
    ASSERT_TRUE(b.createNew());
    EXPECT_TRUE(a.isSet());
    EXPECT_FALSE(a == b);
    FUID copy;
    // Declared first and assigned afterwards, so this goes through assignment and not through the
    // copy constructor.
    copy = a;
    EXPECT_TRUE(copy == a);
}

TEST(InterfaceIds, TableHoldsThePublishedIds)
{
    struct Row {
        Iid id;
        const char* text;
    };
    // Each text is written out independently of the table under test. For FUnknown it splits into
    // the words 00000000, 00000000, C0000000 and 00000046.
    const Row rows[] = {
        { Iid::FUnknown, "0000000000000000C000000000000046" },
        { Iid::IDependent, "F52B7AAEDE72416D8AF18ACE9DD7BD5E" },
        { Iid::IPluginBase, "22888DDB156E45AE8358B34808190625" },
        { Iid::IConnectionPoint, "70A4156F6E6E4026989148BFAA60D8D1" },
        { Iid::IComponent, "E831FF31F2D54301928EBBEE25697802" },
        { Iid::IAudioProcessor, "42043F99B7DA453CA569E79D9AAEC33D" },
        { Iid::IEditController, "DCD7BBE37742448DA874AACC979C759E" },
        { Iid::IEditController2, "7F4EFE59F3204967AC27A3AEAFB63038" },
        { Iid::IUnitInfo, "3D4BD6B5913A4FD2A886E768A5EB92C1" },
        { Iid::IUnitHandler, "4B5147F84654486B8DAB30BA163A3C56" },
        { Iid::IPluginFactory, "7A4D811C52114A1FAED9D2EE0B43BF9F" },
        { Iid::IPluginFactory2, "0007B650F24B4C0BA464EDB9F00B2ABB" },
        { Iid::IPluginFactory3, "4555A2ABC1234E579B12291036878931" },
        { Iid::IHostApplication, "58E595CCDB2D49698B6AAF8C36A664E5" },
        { Iid::IMessage, "936F033BC6C047DBBB0882F813C1E613" },
        { Iid::IComponentHandler2, "F040B4B3A36045ECABCDC045B4D5A2CC" },
        { Iid::IComponentHandler3, "69F11617D26B400DA4B6B9647B6EBBAB" },
        { Iid::IUpdateHandler, "F5246D5686544D60B026AFB57B697B37" },
        { Iid::IUpdateManager, "030B780CD6E6418D8CE00BC209C834D4" },
        { Iid::IPlugView, "5BC32507D06049EAA6151B522B755B29" },
        { Iid::IMidiMapping, "DF0FF9F749B74669B63AB7327ADBF5E5" },
        { Iid::IXmlRepresentationController, "A81A047148C34DC4AC30C9E13C8393D5" },
        { Iid::IParameterFinder, "0F618302215D4587A512073C77B9D383" },
    };
    // Ties the number of rows to the enumeration: adding an id before Count without adding a row
    // here stops the build.
    static_assert(sizeof(rows) / sizeof(rows[0]) == size_t(Iid::Count));
    for (const Row& row : rows) {
        IidWords w = iidWords(row.id);
        // The failure message uses the enumerator as an index, so kInterfaceIds has to be in the
        // order of Iid to name the right entry.
        EXPECT_EQ(text(FUID(w.w1, w.w2, w.w3, w.w4)), row.text) << kInterfaceIds[int(row.id)].name;
    }
}

} // namespace
