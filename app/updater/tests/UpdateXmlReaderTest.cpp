/*
 * Runs a table of update lists through UpdateXmlReader and compares the items that come out with
 * the items each row expects. A row's XML goes through documentOf, which wraps fragments in a
 * win64 section, then into a reader set up with the row's bitness and language, together with one
 * fixed set of installed versions. The row's expectations become UpdateItem values through item(),
 * and the two lists are compared whole, so the order of items counts. PrintTo sits in the
 * namespace of UpdateItem because GoogleTest finds it there by argument-dependent lookup. A
 * separate test checks the helpers that compare the packs and groups of two items.
 */
#include "updater/UpdateXmlReader.h"

#include <gtest/gtest.h>

#include <ostream>

namespace qb::updater {
// Readable failures: one line per item.
void PrintTo(const UpdateItem& item, std::ostream* os)
{
    *os << "{" << item.info.displayName.toStdString() << " v" << item.versionText.toStdString() << " file "
        << item.file.toStdString() << " notes " << item.releaseNotes.toStdString() << " flags "
        << item.info.flags << " firmware " << int(item.info.firmware) << " packs";
    // Printed in list order with repeats kept, so a failure tells { 3, 3 } from { 3 }.
    for (int p : item.info.packNumbers)
        *os << " " << p;
    *os << " groups";
    // Each entry is the group number, then its order: 5->2 is group 5 with order 2.
    for (auto it = item.info.groups.cbegin(); it != item.info.groups.cend(); ++it)
        *os << " " << it.key() << "->" << it.value();
    *os << "}";
}
} // namespace qb::updater

namespace qb::test {
namespace {

using updater::InstalledVersions;
using updater::UpdateItem;
using updater::UpdateItemInfo;
using updater::UpdateXmlReader;

// Installed: boot 1.00, main 1.02, sub 1.00, driver 1.0.0, applications 1.0.1.
constexpr InstalledVersions kInstalled { 0x01000000, 0x01020000, 0x01000000, 0x01000000, 0x01000100 };

// Rows fill this aggregate by position, so the order of the members matters. The defaults let a
// row stop after the file when it expects no notes, flags, packs or groups.
struct Expected {
    // The name attribute where the XML has one, such as "USB Driver". Without it a single key
    // stands as it is ("Main"), while a joined key gives only its newer parts, as in "Firmware
    // (Main/Sub)".
    const char* name;
    // The version as the document spells it, not reformatted. Two newer parts of a joined key are
    // expected with a slash between them: "01030000/01010000".
    const char* version;
    const char* file;
    const char* notes = "";
    // In the rows below, 1 goes with pack numbers, 2 with groups and 4 with a manual element.
    std::uint32_t flags = 0;
    // In document order, with repeats kept.
    std::vector<int> packs = {};
    // Pairs of group number and order, in that sequence, even where the XML puts the order element
    // before the number.
    std::vector<std::pair<int, int>> groups = {};
};

// Whether an item is firmware is not part of Expected. It follows from which of the row's two
// lists the item stands in, so the caller passes it.
UpdateItem item(const Expected& e, bool firmware)
{
    UpdateItem i;
    i.versionText = QString::fromLatin1(e.version);
    i.file = QString::fromLatin1(e.file);
    i.releaseNotes = QString::fromLatin1(e.notes);
    // Latin-1 maps each byte to the code point of the same value, so "\xE9" in a row becomes
    // U+00E9. That is what the reader must produce from the same byte in a document declared as
    // ISO-8859-1.
    i.info.displayName = QString::fromLatin1(e.name);
    i.info.flags = e.flags;
    i.info.firmware = firmware ? 1 : 0;
    for (int p : e.packs)
        i.info.packNumbers.append(p);
    for (auto [no, order] : e.groups)
        i.info.groups.insert(no, order);
    return i;
}

// Also filled by position: a row that changes a late member must spell out those before it. The
// ending "{}, false, false" means no software, softwareFirst false, is64Bit false.
struct ReaderCase {
    // Becomes the last part of the test's name, so it must be unique in the table and hold only
    // letters, digits and underscores.
    const char* name;
    // Raw string literals do not process escapes, so rows that need a byte such as \xFF use
    // ordinary literals. There the character after the escape must not be a hex digit, or it would
    // be taken into the escape.
    const char* document; // inside <os type="win64"> unless it starts with "<?" or "<!"
    std::vector<Expected> firmware; // expected firmware items first ...
    std::vector<Expected> software; // ... then software items, when firmwareFirst
    bool softwareFirst = false;
    // Selects the win64 or the win32 sections; the case of the type attribute does not matter.
    bool is64Bit = true;
    // No row that keeps "ja" has a file or note labelled with it, so those rows exercise the
    // choice among unlabelled, English and other languages.
    const char* language = "ja";
};

QByteArray documentOf(const ReaderCase& c)
{
    const QByteArray body(c.document);
    // Malformed lists bring their own declaration to get past the wrapper, whose closing tags
    // would otherwise follow a list meant to end in the middle. "NotXmlAtAll" begins with a
    // comment for the same reason.
    if (body.startsWith("<?") || body.startsWith("<!"))
        return body;
    return "<?xml version=\"1.0\" encoding=\"UTF-8\"?><updates><os type=\"win64\">" + body
        + "</os></updates>";
}

class UpdateXmlReaderTest : public ::testing::TestWithParam<ReaderCase> { };

TEST_P(UpdateXmlReaderTest, Reads)
{
    const ReaderCase& c = GetParam();
    UpdateXmlReader reader({ c.is64Bit, QString::fromLatin1(c.language) });
    QList<UpdateItem> expected;
    if (c.softwareFirst)
        for (const Expected& e : c.software)
            expected << item(e, false);
    for (const Expected& e : c.firmware)
        expected << item(e, true);
    if (!c.softwareFirst)
        for (const Expected& e : c.software)
            expected << item(e, false);
    // Compares whole lists, so a missing, extra or misplaced item fails as well as a wrong field.
    EXPECT_EQ(reader.read(documentOf(c), kInstalled), expected);
}

// Versions are hexadecimal with one byte per part, compared with kInstalled. In the first row Boot
// offers 01000000, which equals the installed boot version, so Boot drops out together with pack 9
// under ver1. Main offers 01030000 against 01020000 and stays: ge 01020000 holds and gives pack 1,
// lt 01020000 fails and leaves pack 2 out. In "UnconvertibleConditionCountsAsZero", "zz" reads as
// 0, so gt holds for any installed version above zero and le does not, which leaves pack 1 alone.
const ReaderCase kReaderCases[] = {
    // Worked examples.
    { "JoinedFirmwareKeyOffersOnlyNewerPart",
        R"(<updater type="firmware" key="Boot+Main" ver1="01000000" ver2="01030000"><file>http://h/fw.zip</file>
         <ver2><flag ge="01020000"><packNo>1</packNo></flag><flag lt="01020000"><packNo>2</packNo></flag></ver2>
         <ver1><flag><packNo>9</packNo></flag></ver1></updater>)",
        { { "Firmware (Main)", "01030000", "http://h/fw.zip", "", 1, { 1 } } }, {} },
    { "ToolsOfferedWhenApplicationsNewer",
        R"(<updater type="software" key="Tools" ver="01010000" ver1="01000000" ver2="01010000">
         <file>http://h/tools.zip</file><ver1><flag><manual/></flag></ver1>
         <ver2><flag eq="01000100"><packNo>7</packNo></flag><flag gt="01000100"><packNo>8</packNo></flag></ver2>
         </updater>)",
        {}, { { "Tools", "01010000", "http://h/tools.zip", "", 1, { 7 } } } },
    { "DottedDriverVersionIsNotOffered",
        R"(<updater type="software" key="Driver" ver="1.0.0"><file>http://h/drv.zip</file></updater>)", {},
        {} },
    { "HexDriverVersionIsOffered",
        R"(<updater type="software" key="driver" ver="01000100" name="USB Driver"><file>http://h/drv.zip</file>
         <flag lt="01000000"><manual/></flag><flag ge="01000000"><manual/></flag></updater>)",
        {}, { { "USB Driver", "01000100", "http://h/drv.zip", "", 4 } } },
    // Sections by bitness, anywhere in the document.
    { "UpperCaseWin64AndTwoSectionsUnderAnyRoot",
        R"(<?xml version="1.0"?><a><b><os type="WIN64"><updater type="firmware" key="Main" ver="01030000">
         <file>http://h/m.zip</file></updater></os></b><os type="win32"><updater type="firmware" key="Sub"
         ver="01010000"><file>http://h/s32.zip</file></updater></os><os type="win64"><updater type="firmware"
         key="Sub" ver="01010000"><file>http://h/s.zip</file></updater></os></a>)",
        { { "Main", "01030000", "http://h/m.zip" }, { "Sub", "01010000", "http://h/s.zip" } }, {} },
    { "Win32SectionOnA32BitSystem",
        R"(<?xml version="1.0"?><l><os type="win64"><updater type="firmware" key="Main" ver="01030000">
         <file>http://h/64.zip</file></updater></os><os type="Win32"><updater type="firmware" key="Main"
         ver="01030000"><file>http://h/32.zip</file></updater></os></l>)",
        { { "Main", "01030000", "http://h/32.zip" } }, {}, false, false },
    // Keys.
    { "UnknownKeyPartIsNeverNewer",
        R"(<updater type="firmware" key="Boot+Foo" ver1="01010000" ver2="7F000000"><file>http://h/b.zip</file>
         </updater><updater type="firmware" key="Boot+Foo" ver1="01000000" ver2="7F000000">
         <file>http://h/none.zip</file></updater>)",
        { { "Firmware (Boot)", "01010000", "http://h/b.zip" } }, {} },
    { "VersionElementPicksSlotByNumberNotKeyOrder",
        // ver1 is Main's version, but flags under <ver1> compare with the boot version (1.00).
        R"(<updater type="firmware" key="Main+Sub" ver1="01030000" ver2="01010000"><file>http://h/ms.zip</file>
         <ver1><flag eq="01000000"><packNo>1</packNo></flag><flag eq="01020000"><packNo>2</packNo></flag></ver1>
         <ver2><flag eq="01020000"><packNo>3</packNo></flag></ver2></updater>)",
        { { "Firmware (Main/Sub)", "01030000/01010000", "http://h/ms.zip", "", 1, { 1, 3 } } }, {} },
    { "EmptyKeyPartsAreDropped",
        R"(<updater type="firmware" key="+Sub+" ver1="01010000"><file>http://h/s.zip</file></updater>
         <updater type="firmware" key="++" ver1="7F000000"><file>http://h/x.zip</file></updater>)",
        { { "Firmware (Sub)", "01010000", "http://h/s.zip" } }, {} },
    { "OtherTypesAndKeysAreSkipped",
        R"(<updater type="plugin" key="Main" ver="7F000000"><file>http://h/p.zip</file></updater>
         <updater type="software" key="Editor" ver="7F000000"><file>http://h/e.zip</file></updater>
         <note><updater type="firmware" key="Main" ver="7F000000"><file>http://h/n.zip</file></updater></note>)",
        {}, {} },
    // Language of downloads and release notes.
    { "UnlabelledFileBeatsEnglishInEitherOrder",
        R"(<updater type="firmware" key="Main" ver="01030000"><file lang="en">E1</file><file>X1</file></updater>
         <updater type="firmware" key="Sub" ver="01010000"><file>X2</file><file lang="EN">E2</file></updater>)",
        { { "Main", "01030000", "X1" }, { "Sub", "01010000", "X2" } }, {} },
    { "EnglishIsTheFallback",
        R"(<updater type="firmware" key="Main" ver="01030000"><file lang="en">E</file><file lang="fr">F</file>
         <releaseNotes lang="en">N</releaseNotes></updater>)",
        { { "Main", "01030000", "E", "N" } }, {} },
    { "EnglishCountsAsSystemLanguageOnEnglishSystem",
        R"(<updater type="firmware" key="Main" ver="01030000"><file>X</file><file lang="en">E</file></updater>)",
        { { "Main", "01030000", "E" } }, {}, false, true, "en" },
    { "LaterOfSystemLanguageAndUnlabelledWins",
        R"(<updater type="firmware" key="Main" ver="01030000"><file>X</file><file lang="de">D</file></updater>
         <updater type="firmware" key="Sub" ver="01010000"><file lang="DE">D</file><file>X</file></updater>)",
        { { "Main", "01030000", "D" }, { "Sub", "01010000", "X" } }, {}, false, true, "de" },
    { "NoUsableFileDropsTheItem",
        R"(<updater type="firmware" key="Main" ver="01030000"><file lang="fr">F</file></updater>
         <updater type="firmware" key="Sub" ver="01010000"><file></file><releaseNotes>N</releaseNotes></updater>)",
        {}, {} },
    // Item information.
    { "GroupPairsAndFirstEntryWins",
        R"(<updater type="firmware" key="Main" ver="01030000"><file>F</file><flag>
         <group><order>2</order><no>5</no></group><group><no>5</no><order>1</order></group>
         <group><no>x</no><order>4</order></group><group><no>6</no></group></flag></updater>)",
        { { "Main", "01030000", "F", "", 2, {}, { { 5, 2 } } } }, {} },
    { "GtDecidesOverLt",
        // Boot is 1.00: gt 1.00 fails although lt 2.00 would hold.
        R"(<updater type="firmware" key="Main" ver="01030000"><file>F</file>
         <flag lt="02000000" gt="01000000"><manual/></flag><flag><packNo>3</packNo><packNo>3</packNo>
         <packNo>three</packNo><other><packNo>4</packNo></other></flag></updater>)",
        { { "Main", "01030000", "F", "", 1, { 3, 3 } } }, {} },
    { "UnconvertibleConditionCountsAsZero",
        R"(<updater type="firmware" key="Main" ver="01030000"><file>F</file><flag gt="zz"><packNo>1</packNo>
         </flag><flag le="zz"><packNo>2</packNo></flag></updater>)",
        { { "Main", "01030000", "F", "", 1, { 1 } } }, {} },
    // Documents that are not well formed.
    { "TruncatedListDropsTheOpenItem",
        R"(<?xml version="1.0"?><u><os type="win64"><updater type="firmware" key="Main" ver="01030000">
         <file>http://h/m.zip</file></updater><updater type="firmware" key="Sub" ver="01010000">
         <file>http://h/s.zip</file><flag><packNo>1</packNo>)",
        { { "Main", "01030000", "http://h/m.zip" } }, {} },
    { "MismatchedTagStopsReading",
        R"(<?xml version="1.0"?><u><os type="win64"><updater type="software" key="Tools" ver="01010000"
         ver2="01010000"><file>T</file></updater><updater type="firmware" key="Sub" ver="01010000">
         <file>S</file></flag></updater></os></u>)",
        {}, { { "Tools", "01010000", "T" } } },
    { "NotXmlAtAll", "<!-- --> this is not <<<", {}, {} },
    // One byte that is not UTF-8 ends the reading there, not before the first item.
    { "BadUtf8ByteKeepsTheItemsBefore",
        "<?xml version=\"1.0\" encoding=\"UTF-8\"?><u><os type=\"win64\"><updater type=\"firmware\" "
        "key=\"Main\"\n"
        "ver=\"01030000\"><file>http://h/m.zip</file></updater><updater type=\"firmware\" key=\"Sub\" "
        "ver=\"01010000\">\n"
        "<file>http://h/s\xFF.zip</file></updater></os></u>",
        { { "Main", "01030000", "http://h/m.zip" } }, {} },
    { "OtherDeclaredEncodingIsReadAsDeclared",
        "<?xml version=\"1.0\" encoding=\"ISO-8859-1\"?><u><os type=\"win64\"><updater type=\"firmware\" "
        "key=\"Main\"\n"
        "ver=\"01030000\" name=\"Firmware \xE9\"><file>http://h/m.zip</file></updater></os></u>",
        { { "Firmware \xE9", "01030000", "http://h/m.zip" } }, {} },
};

// The lambda names each test after its row instead of its index, as in
// Lists/UpdateXmlReaderTest.Reads/NotXmlAtAll, so a single row can be picked with a filter.
INSTANTIATE_TEST_SUITE_P(Lists, UpdateXmlReaderTest, ::testing::ValuesIn(kReaderCases),
    [](const auto& info) { return std::string(info.param.name); });

TEST(UpdateItemInfoTest, PacksOverlapAndSharedGroups)
{
    UpdateItemInfo a;
    UpdateItemInfo b;
    a.packNumbers = { 1, 4 };
    b.packNumbers = { 2, 3 };
    // The ranges 1 to 4 and 2 to 3 intersect, yet no number is in both lists: overlapping means
    // sharing a pack number.
    EXPECT_FALSE(updater::packsOverlap(a, b));
    // Pack 4 is now in both lists, and one common number is enough.
    b.packNumbers.append(4);
    EXPECT_TRUE(updater::packsOverlap(a, b));

    // Groups 7 and 9 are in both tables, 3 only in the first. The second table is written with 9
    // before 7, so the result cannot come from the order of writing.
    a.groups = { { 3, 30 }, { 7, 70 }, { 9, 90 } };
    b.groups = { { 9, 19 }, { 7, 17 } };
    // Start values that occur in neither table, so the orders checked below can only have been set
    // by the call.
    std::int32_t orderA = -5;
    std::int32_t orderB = -5;
    // An assertion that ends the test on failure, since the two orders mean nothing without a
    // shared group.
    ASSERT_TRUE(updater::firstSharedGroupOrders(a.groups, b.groups, orderA, orderB));
    EXPECT_EQ(orderA, 70); // group 7 comes before group 9
    EXPECT_EQ(orderB, 17);
    // Group 4 is not among 3, 7 and 9, so nothing is shared and only the return value is checked.
    b.groups = { { 4, 1 } };
    EXPECT_FALSE(updater::firstSharedGroupOrders(a.groups, b.groups, orderA, orderB));
}

} // namespace
} // namespace qb::test
