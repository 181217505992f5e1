// The value tables of the hardware-setup window and the channel pane, which creation, the
// user's changes and the device's changes all read: every value is found by its id, every
// device parameter leads to one value and back, the memory observer watches what a value
// follows, and every row carries what its kind needs.

#include <gtest/gtest.h>

#include <algorithm>
#include <set>
#include <span>
#include <string>
#include <vector>

#include "extension/core/DeviceTables.h"
#include "extension/core/PageValue.h"

namespace {

using namespace qb::extension;

// Walks the value tables of both windows and checks the rules that lookups and the memory observer
// depend on. Ids and device addresses must lead to exactly one row, and followed rows must be
// among the observed address and unit pairs. The last test checks fields that depend on each other
// within a row. Each failure message names the page and the value, since one loop covers all rows.
struct ValuePage {
    const char* name;
    std::span<const PageValue> values;
};
// Every test below loops over this list, so a table added here is covered by all of them.
const ValuePage kValuePages[]
    = { { "hardware setup", kHWSetupValues }, { "channel pane", kCustomPaneValues } };

std::string describe(const ValuePage& page, const PageValue& value)
{
    return std::string(page.name) + " " + value.name;
}

TEST(PageValueTable, EveryIdAndNameIsOneValue)
{
    // Declared outside the page loop, so an id must be unique across both tables, while the set of
    // names starts afresh for each page.
    std::set<int> ids;
    for (const ValuePage& page : kValuePages) {
        std::set<std::string> names;
        for (const PageValue& value : page.values) {
            EXPECT_TRUE(ids.insert(value.id).second)
                << describe(page, value) << ": id " << value.id << " twice";
            EXPECT_TRUE(names.insert(value.name).second) << describe(page, value) << ": name twice";
            // Compares addresses, so the lookup has to return the table's own row and not an equal
            // one.
            EXPECT_EQ(findPageValue(page.values, value.id), &value) << describe(page, value);
        }
    }
}

TEST(PageValueTable, EveryDeviceParameterIsOneValueAndBack)
{
    for (const ValuePage& page : kValuePages)
        for (const PageValue& value : page.values) {
            // Both sides are conditions: a value has no unit exactly when it has no address, and
            // one without the other fails.
            EXPECT_EQ(value.where == ValueUnit::kNone, value.address == kNoAddress) << describe(page, value);
            if (value.address == kNoAddress)
                continue;
            // Looks through both pages, so a parameter may not appear in the two windows either.
            // The row itself is skipped by its address.
            for (const ValuePage& other : kValuePages)
                for (const PageValue& another : other.values)
                    EXPECT_TRUE(&another == &value || another.address != value.address) << describe(
                        page, value) << " and " << describe(other, another) << " share a parameter";
            // A value that is not followed must not be found by its device address, hence the
            // null.
            EXPECT_EQ(findFollowingValue(page.values, value.address), value.followed ? &value : nullptr)
                << describe(page, value);
        }
}

TEST(PageValueTable, TheMemoryObserverWatchesWhatAValueFollows)
{
    const auto& pairs = observedPairs();
    const auto watched = [&](int address, int unit) {
        return std::any_of(pairs.begin(), pairs.end(),
            [&](const ParamUnit& p) { return p.address == address && p.unit == unit; });
    };
    for (const ValuePage& page : kValuePages)
        for (const PageValue& value : page.values) {
            if (!value.followed || value.where == ValueUnit::kNone)
                continue;
            std::vector<int> units;
            // Lists the units to be watched for the row. A channel value, for example, needs four
            // pairs, its address with units 0 to 3; one missing pair fails with that unit in the
            // message.
            switch (value.where) {
            case ValueUnit::kFixed:
                units = { value.unit };
                break;
            case ValueUnit::kChannel:
                units = { 0, 1, 2, 3 };
                break;
            case ValueUnit::kHeadAmp:
                units = { 0, 1 };
                break;
            default:
                units = { 0 }; // the first DSP instance of the effect
                break;
            }
            for (int unit : units)
                EXPECT_TRUE(watched(value.address, unit)) << describe(page, value) << " unit " << unit;
        }
}

TEST(PageValueTable, EveryValueCarriesWhatItsKindNeeds)
{
    for (const ValuePage& page : kValuePages) {
        // Looked up once per page. A page without a page selector yields end(), so the fatal check
        // below has to come before pageSelect is dereferenced.
        const auto pageSelect = std::find_if(page.values.begin(), page.values.end(),
            [](const PageValue& v) { return v.role == ValueRole::kSetupPage; });
        for (const PageValue& value : page.values) {
            const std::string what = describe(page, value);
            if (value.kind == ValueKind::kFixedTexts) {
                EXPECT_NE(value.texts, ValueTexts::kNone) << what;
            }
            if (value.kind == ValueKind::kDeviceTexts || value.kind == ValueKind::kLiveTexts) {
                EXPECT_NE(value.address, kNoAddress) << what << ": texts of no parameter";
            }
            if (value.kind == ValueKind::kStepped) {
                // The range includes steps itself: with 3 steps the start value may be 0 to 3. A
                // negative count is treated as 0, which leaves 0 as the only valid start.
                EXPECT_TRUE(value.initial >= 0 && value.initial <= std::max(value.steps, 0)) << what;
            }
            if (value.role == ValueRole::kSetupTab) {
                ASSERT_NE(pageSelect, page.values.end()) << what << ": a page button without pages";
                // steps is the last page's index, so a tab equal to it is still valid.
                EXPECT_TRUE(value.tab >= 0 && value.tab <= pageSelect->steps) << what;
            }
            if (value.write == ValueWrite::kBothOfPair) {
                EXPECT_EQ(value.where, ValueUnit::kChannel) << what;
            }
            if (value.where == ValueUnit::kEffect) {
                EXPECT_LT(value.unit, kEffectRowCount) << what;
            }
        }
    }
}

} // namespace
