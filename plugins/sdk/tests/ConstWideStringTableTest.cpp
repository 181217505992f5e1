/*
 * Checks that the shared table keys its wide strings by the address of the narrow literal and not
 * by its text, and that bytes above 0x7F widen as unsigned values.
 */
#include <gtest/gtest.h>

#include <string>

#include "sdk/base/ConstWideStringTable.h"

namespace {

using namespace Kolvarden;

TEST(ConstWideStringTable, KeyedByTheLiteralsAddress)
{
    ConstWideStringTable* table = ConstWideStringTable::instance();
    EXPECT_EQ(table, ConstWideStringTable::instance());
    // Two named arrays are sure to have different addresses, while equal string literals may be
    // merged into one.
    static const char kLiteral[] = "On";
    static const char kCopy[] = "On";
    const char16* a = table->getString(kLiteral);
    EXPECT_EQ(table->getString(kLiteral), a);
    const char16* b = table->getString(kCopy);
    EXPECT_NE(a, b);
    EXPECT_EQ(std::u16string(a), u"On");
    EXPECT_EQ(std::u16string(b), u"On");
    EXPECT_EQ(std::u16string(table->getString("")), u"");
}

TEST(ConstWideStringTable, HighBytesWidenWithoutSign)
{
    ConstWideStringTable* table = ConstWideStringTable::instance();
    static const char kAccent[] = "caf\xE9";
    // With a signed char, 0xE9 is negative and would widen to 0xFFE9.
    EXPECT_EQ(table->getString(kAccent)[3], 0x00E9);
    EXPECT_EQ(table->getChar(char(0xE9)), 0x00E9);
    EXPECT_EQ(table->getChar('a'), u'a');
}

} // namespace
