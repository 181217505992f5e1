// The three builds: their class data against the frozen list, the initial program of each,
// the presets all of them offer, and the factory without an effect.
#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "reverb/OSReverbFactory.h"
#include "reverb/ReverbBuild.h"
#include "reverb/ReverbParameters.h"
#include "support/ReverbFixtures.h"

namespace qb::test {
namespace {

using namespace qb::reverb;

// Renders the live build, parameter, address and preset tables as text lines and compares them one
// by one with a text file, so the order and spelling of the lines count as much as the values.
// liveLines() does the rendering, with guidText() for the class ids. The order of kBuildTypes sets
// the order of the build lines and also supplies the types for the BuildInstance suite. Each test
// makes its own instance or factory, so they can run in any order.
constexpr ReverbType kBuildTypes[] = { ReverbType::kHall, ReverbType::kPlate, ReverbType::kRoom };

// The middle words are split into halves to get the 8-4-4-4-12 grouping: a w2 of 0x12345678 prints
// as 1234-5678, and the low half of w3 joins w4 in the last group.
std::string guidText(const ReverbClassId& id)
{
    // The text takes 32 digits, four dashes and two braces, 38 characters, plus the terminating
    // zero.
    char text[40];
    std::snprintf(text, sizeof text, "{%08X-%04X-%04X-%04X-%04X%08X}", id.w1, id.w2 >> 16, id.w2 & 0xFFFF,
        id.w3 >> 16, id.w3 & 0xFFFF, id.w4);
    return text;
}

// The live tables in the frozen file's form.
std::vector<std::string> liveLines()
{
    std::vector<std::string> out;
    // Streams its arguments into one string with nothing between them, so every space and quote in
    // a line has to come from the caller.
    auto line = [&out](auto&&... parts) {
        std::ostringstream text;
        (text << ... << parts);
        out.push_back(text.str());
    };
    for (const ReverbType type : kBuildTypes) {
        const ReverbBuild& b = reverbBuild(type);
        const char* key = type == ReverbType::kHall ? "build hall"
            : type == ReverbType::kPlate            ? "build plate"
                                                    : "build room";
        // The highest byte comes first: 0x41424344 reads "ABCD". The final 0 ends the string for
        // the stream.
        const char code[5]
            = { char(b.uniqueId >> 24), char(b.uniqueId >> 16), char(b.uniqueId >> 8), char(b.uniqueId), 0 };
        char hex[16];
        std::snprintf(hex, sizeof hex, "0x%08X", b.uniqueId);
        line(key, " type ", int(b.type), " program ", b.initialProgram, " name \"", b.pluginName, "\" code ",
            code, " ", hex);
        line(key, " processor ", guidText(b.processorId), " controller ", guidText(b.controllerId));
        line(key, " version \"", b.version, "\" vendor \"", b.vendor, "\" category \"", b.category,
            "\" stereo ", int(b.stereo), " meters ", b.meterCount);
    }
    const auto& params = reverbParameterDescriptors();
    for (int32_t i = 0; i < kReverbParameterCount; ++i) {
        const ParameterDescriptor& p = params[size_t(i)];
        std::ostringstream list;
        // A list ends at its null entry, and a parameter without one has a null pointer and adds
        // nothing. The word list appears once, before the first string: two entries give list
        // "Off" "On".
        for (const char* const* s = p.listStrings; s != nullptr && *s != nullptr; ++s)
            list << (s == p.listStrings ? " list" : "") << " \"" << *s << "\"";
        line("parameter ", i, " \"", p.name, "\" kind ", p.kind, " range ", int(p.min), " ", int(p.max),
            " unit \"", p.units, "\" flags ", p.flags, " address ", reverbParameterAddress(i), list.str());
    }
    // Each of these two tables becomes a single line, so a changed order shows up as well as a
    // changed address.
    std::ostringstream map, copy;
    for (const ReverbAddress& e : reverbAddressMap())
        map << " " << e.index << ":" << e.address;
    for (const uint16_t a : reverbCopyOrder())
        copy << " " << a;
    line("map", map.str());
    line("copy", copy.str());
    const auto& programs = reverbProgramDescriptors();
    for (int32_t i = 0; i < kReverbProgramCount; ++i) {
        std::ostringstream values;
        for (int32_t k = 0; k < kReverbParameterCount; ++k)
            values << " " << int(programs[size_t(i)].values[k]);
        line("preset ", i, " \"", programs[size_t(i)].name, "\"", values.str());
    }
    return out;
}

TEST(BuildTest, ClassDataMatchesTheFrozenList)
{
    std::ifstream file(QB_REVERB_TESTDATA "/reverb_build.txt");
    // Stops here, so that a file that can't be opened is reported as such and not as a wrong
    // number of lines.
    ASSERT_TRUE(file.good());
    std::vector<std::string> frozen;
    // The test for an empty line must come first, as line[0] is read after it.
    for (std::string line; std::getline(file, line);)
        if (!line.empty() && line[0] != '#')
            frozen.push_back(line);
    const std::vector<std::string> live = liveLines();
    // Equal sizes are required before the loop, which indexes both lists by the live count. Inside
    // it a mismatch doesn't stop the test, so one run shows every line that differs.
    ASSERT_EQ(live.size(), frozen.size());
    for (size_t i = 0; i < live.size(); ++i)
        EXPECT_EQ(live[i], frozen[i]);
    // Every step of a parameter is one normalized step apart.
    for (const ParameterDescriptor& p : reverbParameterDescriptors())
        EXPECT_FLOAT_EQ(p.step, 1.0f / (p.max - p.min)) << p.name;
}

class BuildInstance : public testing::TestWithParam<ReverbType> { };

TEST_P(BuildInstance, StartsWithItsInitialProgram)
{
    const ReverbBuild& build = reverbBuild(GetParam());
    // No program is selected here: construction alone must bring the initial program into the
    // storage and the core.
    ReverbInstance instance(GetParam());
    EXPECT_EQ(instance.storage().getCurrentProgram(), build.initialProgram);
    EXPECT_EQ(instance.storage().getType(), GetParam());
    const Steps steps = presetSteps(build.initialProgram);
    for (size_t i = 0; i < steps.size(); ++i) {
        // The storage holds plain values as floats and the core holds whole steps, so the same
        // step is compared in both forms.
        EXPECT_EQ(instance.storage().getPlain(int32_t(i)), float(steps[i])) << "parameter " << i;
        EXPECT_EQ(instance.core().getStoredValue(int32_t(i)), steps[i]) << "parameter " << i;
    }
    EXPECT_EQ(instance.core().getCalculator().getType(), GetParam());
    // Each build offers all six presets, those named after the other types included.
    ASSERT_EQ(instance.storage().getProgramCount(), kReverbProgramCount);
    // Indexed by program number, so it needs one name per preset, in preset order.
    const char* names[] = { "Large Hall", "Medium Hall", "Warm Room", "Woody Room", "Plate1", "Plate2" };
    for (int32_t i = 0; i < kReverbProgramCount; ++i)
        EXPECT_STREQ(instance.storage().getProgramRecord(i)->name.data(), names[i]);
}

INSTANTIATE_TEST_SUITE_P(BuildTest, BuildInstance, testing::ValuesIn(kBuildTypes),
    [](const auto& info) { return std::string(typeName(info.param)); });

TEST(BuildTest, StorageWithoutAnEffectIsOnlySetUp)
{
    OSReverbFactory factory(reverbBuild(ReverbType::kPlate));
    OParameterStorageBase* storage = factory.createParameterStorage(nullptr, 2);
    // The pointer is used right below, so a null one has to end the test here.
    ASSERT_NE(storage, nullptr);
    EXPECT_EQ(storage->getParameterCount(), kReverbParameterCount);
    EXPECT_EQ(storage->getProgramCount(), kReverbProgramCount);
    EXPECT_EQ(storage->getCurrentProgram(), 0);
    EXPECT_EQ(factory.createEditor(nullptr), nullptr);
    // The test owns the storage it asked for. The checks since the null test don't return early,
    // so this line is reached even when one fails.
    delete storage;
}

TEST(BuildTest, SendAllParametersRestoresTheCoreFromTheStorage)
{
    ReverbInstance instance(ReverbType::kHall);
    // These calls go to the core and not through the effect, so the storage keeps the program's
    // values and the two differ until sendAllParameters().
    instance.core().setParameter(kParamRoomSize, 3.0f);
    instance.core().setParameter(kParamBypass, 1.0f);
    instance.effect().sendAllParameters();
    const Steps steps = presetSteps(0);
    for (size_t i = 0; i < steps.size(); ++i)
        EXPECT_EQ(instance.core().getStoredValue(int32_t(i)), steps[i]);
    // Bypass was set to 1 above and must be back at the storage's 0.
    EXPECT_EQ(instance.core().getStoredValue(kParamBypass), 0);
}

} // namespace
} // namespace qb::test
