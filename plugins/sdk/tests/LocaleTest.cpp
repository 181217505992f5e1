// Parameter texts while the process runs under a comma-decimal locale taken from the
// environment, as a host that calls setlocale(LC_ALL, "") does.

#include <gtest/gtest.h>

#include <clocale>
#include <string>

#include "HostFixtures.h"
#include "sdk/vst/EditController.h"

namespace {

using namespace qb::test;
using namespace Kolvarden::Vst;

class LocaleTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // setlocale returns null when the environment names a locale that is not installed. A
        // fatal failure in SetUp keeps the test body from running under the wrong separator.
        if (!std::setlocale(LC_ALL, "") || std::string(std::localeconv()->decimal_point) != ",")
            GTEST_FAIL() << "no comma-decimal locale from the environment (LC_ALL=de_DE.UTF-8 not installed; "
                            "scripts/setup-deps makes it)";
    }
    // The locale belongs to the whole process, so it is put back for whatever runs next.
    void TearDown() override { std::setlocale(LC_ALL, "C"); }
};

class OneParameter : public EditController {
public:
    OneParameter()
    {
        auto* p = new Parameter;
        p->getInfo().id = 1;
        parameters_.insert(p);
    }
};

TEST_F(LocaleTest, ValueTextsKeepThePointBothWays)
{
    auto controller = make<OneParameter>();
    String128 text {};
    ASSERT_EQ(controller->getParamStringByValue(1, 0.25, text), kResultOk);
    EXPECT_EQ(std::u16string(text), u"0.2500");
    for (std::u16string input : { std::u16string(u"0,75"), std::u16string(u"0.75") }) {
        // Reset in each pass, so a call that left the value alone could not pass on the 0.75 from
        // the pass before.
        ParamValue value = 0;
        ASSERT_EQ(controller->getParamValueByString(1, input.data(), value), kResultOk);
        EXPECT_DOUBLE_EQ(value, 0.75);
    }
}

} // namespace
