// A value container over the test host's value factory: lookups by id and by name find the
// first value appended, also when a later one repeats its id or name.

#include <gtest/gtest.h>

#include <string>

#include "extension/IPlugController.h"
#include "extension/core/PValueContainer.h"
#include "testhost/ExtensionHost.h"

namespace {

using namespace Kolvarden;
using namespace qb::testhost;
using qb::extension::PValueContainer;

// Values are attached to it, so that they carry their ids.
class Controller : public HostObject<IPlugController> {
public:
    tresult getValueByName(const char8*, IHostValue**) override { return kResultFalse; }
    tresult valueChanged(IHostValue*, int32) override { return kResultOk; }
};

TEST(ValueContainer, LookupsFindTheFirstValueOfAnIdOrName)
{
    ExtensionHost host;
    auto controller = make<Controller>();
    PValueContainer container(controller.get(), &host.context());
    IHostValue* first = qb::extension::createOnOff(&container, 1, "a");
    IHostValue* second = qb::extension::createOnOff(&container, 2, "b");
    IHostValue* sameId = qb::extension::createOnOff(&container, 1, "c");
    IHostValue* sameName = qb::extension::createOnOff(&container, 3, "a");
    ASSERT_TRUE(first && second && sameId && sameName);

    const struct {
        const char* name;
        IHostValue* found;
        IHostValue* expected;
    } rows[] = {
        { "IdOfTwoValues", qb::extension::findValueById(&container, 1), first },
        { "IdOfOne", qb::extension::findValueById(&container, 2), second },
        { "IdOfTheLastAppended", qb::extension::findValueById(&container, 3), sameName },
        { "IdOfNone", qb::extension::findValueById(&container, 4), nullptr },
        { "IdWithoutContainer", qb::extension::findValueById(nullptr, 1), nullptr },
        { "NameOfTwoValues", qb::extension::findValueByName(&container, "a"), first },
        { "NameOfARepeatedId", qb::extension::findValueByName(&container, "c"), sameId },
        { "NameOfNone", qb::extension::findValueByName(&container, "d"), nullptr },
        { "NoName", qb::extension::findValueByName(&container, nullptr), nullptr },
    };
    for (const auto& row : rows)
        EXPECT_EQ(row.found, row.expected) << row.name;
}

} // namespace
