// The whole test binary also runs with LC_ALL=de_DE.UTF-8 adopted by setlocale(LC_ALL, "").
// This test proves the comma locale is really in force there, so the text tables around it
// are checked under it.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "memapi/model/ParamAddress.h"
#include "memapi/texts/ParamValueText.h"
#include "memapi/texts/testsupport/ProcessLocale.h"

namespace qb::mem {
namespace {

TEST(ProcessLocale, TextsKeepThePointUnderACommaLocale)
{
    const char* wanted = std::getenv("LC_ALL");
    ASSERT_TRUE(wanted && std::strncmp(wanted, "de_DE", 5) == 0) << "runs with LC_ALL=de_DE.UTF-8";
    if (!qb::test::environmentLocaleActive())
        GTEST_FAIL() << "locale " << wanted << " is not installed; scripts/setup-deps makes it";
    ASSERT_TRUE(qb::test::commaDecimalLocale());
    char printed[16];
    std::snprintf(printed, sizeof printed, "%4.2f", 2.6);
    EXPECT_STREQ(printed, "2,60"); // what the process locale would have done

    EXPECT_EQ(reverbTimeText(23, { 0, 30 }), "2.60");
    EXPECT_EQ(paramValueText(ChSendMixBus1Level, 44), u"-19.50");
    EXPECT_EQ(paramValueFromText(FxRevTime, u"2.6", { 0, 30 }), 23);
    EXPECT_EQ(paramValueFromText(FxRevTime, u"2,6", { 0, 30 }), std::nullopt); // not ours
}

} // namespace
} // namespace qb::mem
