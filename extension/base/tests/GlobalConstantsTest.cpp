// The module-wide texts: list lengths, shared literals, exact texts and the character table.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "extension/base/GlobalConstants.h"
#include "sdk/base/ConstWideStringTable.h"
#include "sdk/base/String.h"

namespace {

using namespace qb::extension;
using Kolvarden::char16;

// Copies the texts so that they compare by content instead of by address. n must not reach the
// closing null entry, from which no string can be built.
std::vector<std::u16string> entries(const char16* const* list, int n)
{
    return std::vector<std::u16string>(list, list + n);
}

TEST(GlobalConstantsTest, OptionListsEndAtTheirNullEntry)
{
    // The counts leave out the null entry that closes each list.
    EXPECT_EQ(optionCount(kReverbTypeTexts), 3);
    EXPECT_EQ(optionCount(kHpfTexts), 5);
    EXPECT_EQ(optionCount(kInputLevelTexts), 2);
    EXPECT_EQ(optionCount(kEffectTypeTexts), 5);
    EXPECT_EQ(optionCount(kChannelStripOnlyTexts), 1);
    EXPECT_EQ(optionCount(kReverbOutputTexts), 1);

    EXPECT_EQ(entries(kReverbTypeTexts, 3), (std::vector<std::u16string> { u"Hall", u"Room", u"Plate" }));
    EXPECT_EQ(entries(kHpfTexts, 5),
        (std::vector<std::u16string> { u" 40Hz", u" 60Hz", u" 80Hz", u" 100Hz", u" 120Hz" }))
        << "the leading blanks belong to the texts";
    EXPECT_EQ(entries(kInputLevelTexts, 2), (std::vector<std::u16string> { u" +4dBu", u"-10dBV" }));
    EXPECT_EQ(entries(kEffectTypeTexts, 5),
        (std::vector<std::u16string> { u"ChStrp", u"Clean", u"Crnch", u"Lead", u"Drive" }));
    EXPECT_EQ(std::u16string(kReverbOutputTexts[0]), u" Mix 1 L/R");
}

TEST(GlobalConstantsTest, OneLiteralIsOneText)
{
    // Compares the two pointers, not the characters.
    EXPECT_EQ(kEffectTypeTexts[0], kChannelStripOnlyTexts[0]) << "both lists share the text of one literal";
    // The table answers the same pointer for the same literal, and another for an equal
    // text at another address.
    static const char kHall[] = "Hall";
    auto* table = Kolvarden::ConstWideStringTable::instance();
    EXPECT_EQ(table->getString(kHall), table->getString(kHall));
    // The array has an address of its own, so its equal text must be a separate entry in the
    // table.
    EXPECT_NE(table->getString(kHall), kReverbTypeTexts[0]);
    EXPECT_EQ(table->getChar('x'), u'x');
    // Asked again to cover a repeated lookup as well as the first.
    EXPECT_EQ(table->getChar('x'), u'x');
}

TEST(GlobalConstantsTest, NamesAndTheInputPorts)
{
    // Wrapped in a string because comparing the bare pointers would test addresses.
    EXPECT_EQ(std::u16string(kOwnAsioDriverName), u"Orvane Kolvarden USB ASIO");
    EXPECT_EQ(std::u16string(kSkinResourceName), u"qb318.krf");
    EXPECT_EQ(std::u16string(kPorlixHostName), u"Porlix");
    EXPECT_EQ(std::u16string(kEmptyText), u"");
    EXPECT_EQ(entries(kInputPortNames, 4),
        (std::vector<std::u16string> {
            u"QB318 Input 1", u"QB318 Input 2", u"QB318 Input 3", u"QB318 Input 4" }));
    // Here the address is meant: the function must return the table's own entry.
    EXPECT_EQ(inputPortName(3), kInputPortNames[3]);
    EXPECT_EQ(inputPortName(4), nullptr) << "no name outside 0..3";
    EXPECT_EQ(inputPortName(-1), nullptr);
}

TEST(GlobalConstantsTest, LoadingTheConstantsInstallsTheExtensionsCodePage)
{
    // No explicit installation in this test: the constants' initialisation made it.
    Kolvarden::String s("caf\xE9");
    // Byte 0xE9 has to become U+00E9, which needs the conversions in place before the test body
    // begins. A conversion that failed or took the text for UTF-8 would not give this result.
    EXPECT_TRUE(s.toWideString());
    EXPECT_EQ(std::u16string(s.wideText()), u"caf\u00E9");
}

} // namespace
