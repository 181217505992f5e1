// The two builds side by side: their description values and class ids, and everything else
// the mono build does differently (meters, stereo link, effect type, the core's channels).
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "chstrip/ChStripClassData.h"
#include "chstrip/Channel_Strip.h"
#include "support/ChStripFixtures.h"

namespace qb::test {
namespace {

using namespace qb::chstrip;

// The expected values of one build, written out as literals so that a change in the class data
// fails the test instead of moving the expectation along with it.
struct BuildRow {
    const char* name;
    bool mono;
    const char* pluginName;
    uint32_t uniqueId;
    const char* fourCharacters;
    const char* shortName;
    int32_t isStereo;
    int32_t meterCount;
    const char* processorId;
    const char* controllerId;
    const char* lastMeterName;
    int32_t stereoLink;
    int32_t effectType;
    int32_t levelMeterOnUnit3;
};

const BuildRow kBuilds[] = {
    { "Stereo", false, "Blending Ch Strip [s]", 0x63737453, "cstS", "QB Ch Strip [s]", 1, 3,
        "{CC07E3A2-F7C3-4155-A229-5F3913BE54CA}", "{DCEBD816-F33A-414F-99E4-595339E99632}", "Equalizer VU R",
        1, 1, 28 },
    { "Mono", true, "Blending Ch Strip [m]", 0x6373744D, "cstM", "QB Ch Strip [m]", 0, 2,
        "{AB16450A-7019-46C7-B106-FFEDFEB29FB1}", "{DCD609B5-5596-429F-9B38-ED760C7F5FD0}", "Equalizer VU", 0,
        0, 30 },
};

std::string guidText(const GUID& g)
{
    // Two braces, 32 digits and four hyphens make 38 characters, so 40 leaves room for the
    // terminator.
    char text[40];
    std::snprintf(text, sizeof text, "{%08X-%04X-%04X-%02X%02X-%02X%02X%02X%02X%02X%02X}", g.Data1, g.Data2,
        g.Data3, g.Data4[0], g.Data4[1], g.Data4[2], g.Data4[3], g.Data4[4], g.Data4[5], g.Data4[6],
        g.Data4[7]);
    return text;
}

class ChStripBuildTest : public ::testing::TestWithParam<BuildRow> { };

TEST_P(ChStripBuildTest, DescriptionValues)
{
    const BuildRow& b = GetParam();
    const ChStripClassData& d = chStripClassData(b.mono);
    EXPECT_STREQ(d.pluginName, b.pluginName);
    EXPECT_EQ(d.uniqueId, b.uniqueId);
    // Takes the id apart from the highest byte down: 0x63737453 gives 0x63, 0x73, 0x74, 0x53,
    // which reads as cstS.
    const char code[5]
        = { char(d.uniqueId >> 24), char(d.uniqueId >> 16), char(d.uniqueId >> 8), char(d.uniqueId), 0 };
    EXPECT_STREQ(code, b.fourCharacters);
    EXPECT_STREQ(d.version, "1.0.0");
    EXPECT_STREQ(d.vendor, "Kolvarden Media Technologies");
    EXPECT_STREQ(d.category, "Fx|Dynamics");
    EXPECT_STREQ(d.shortName, b.shortName);
    EXPECT_EQ(d.isStereo, b.isStereo);
    EXPECT_EQ(d.meterCount, b.meterCount);
    // The contact fields are checked for their form only, not for their exact text.
    EXPECT_NE(std::strlen(d.vendorUrl), 0u);
    EXPECT_NE(std::strchr(d.vendorEmail, '@'), nullptr);
    EXPECT_EQ(guidText(d.processorId), b.processorId);
    EXPECT_EQ(guidText(d.controllerId), b.controllerId);
}

TEST_P(ChStripBuildTest, WhatTheMonoBuildDoesDifferently)
{
    const BuildRow& b = GetParam();
    ChStripInstance strip(b.mono);
    OChannel_StripStorage& storage = strip.storage();
    EXPECT_EQ(storage.getEffectTypeId(), b.effectType);
    EXPECT_EQ(storage.getMeterCount(), b.meterCount);
    // The storage and the class data hold the count separately, so they are also compared with
    // each other.
    EXPECT_EQ(storage.getMeterCount(), chStripClassData(b.mono).meterCount);
    EXPECT_STREQ(storage.getMeterDescriptors()[b.meterCount - 1].name, b.lastMeterName);
    auto* core = dynamic_cast<Channel_Strip*>(strip.effect().getCore());
    // Stops the test here, as the next line would use a null pointer.
    ASSERT_NE(core, nullptr);
    EXPECT_EQ(core->isMono(), b.mono);

    FakeMemApi host;
    useStripRanges(host);
    // Registering is what writes the stereo link value read back on the next line.
    storage.registerWith(&host);
    EXPECT_EQ(host.storedValue(27, 0), b.stereoLink);
    FakeMemApi unit3;
    useStripRanges(unit3);
    storage.attachDevice(&unit3, 3, false);
    // The first meter maps to the same device meter in both builds; the second is 28 for stereo
    // and 30 for mono.
    EXPECT_EQ(storage.meterToDeviceMeter(0), 22);
    EXPECT_EQ(storage.meterToDeviceMeter(1), b.levelMeterOnUnit3);
    // Both fakes are declared after strip and so are destroyed before it. The storage therefore
    // has to let go of them here, and the zero counts show that it has.
    storage.attachHostDevice(nullptr);
    storage.attachDevice(nullptr, 0, false);
    EXPECT_EQ(host.references(), 0u);
    EXPECT_EQ(unit3.references(), 0u);
}

// Names each case after its row, so a failure tells which build it came from.
INSTANTIATE_TEST_SUITE_P(Builds, ChStripBuildTest, ::testing::ValuesIn(kBuilds),
    [](const ::testing::TestParamInfo<BuildRow>& info) { return info.param.name; });

} // namespace
} // namespace qb::test
