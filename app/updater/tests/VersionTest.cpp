#include "updater/Version.h"

#include "support/TestFiles.h"

#include <gtest/gtest.h>

namespace qb::test {
namespace {

using updater::packFirmwareText;
using updater::packVersion;

struct PackCase {
    const char* name;
    const char* text;
    bool firmware; // firmware texts as the device reports them, else software texts
    std::uint32_t packed;
};

class VersionPackingTest : public ::testing::TestWithParam<PackCase> { };

TEST_P(VersionPackingTest, Packs)
{
    const PackCase& c = GetParam();
    const QString text = QString::fromLatin1(c.text);
    EXPECT_EQ(c.firmware ? packFirmwareText(text) : packVersion(text, 3), c.packed) << c.text;
}

const PackCase kPackCases[] = {
    { "ThreeComponents", "1.0.1", false, 0x01000100 },
    { "LetterCutsComponent", "2.1.0a", false, 0x02010000 },
    { "TwoDigitComponent", "1.5.12", false, 0x01050C00 },
    { "MissingThirdRepeatsSecond", "3.0", false, 0x03000000 },
    { "SingleComponentRepeats", "1", false, 0x01010100 },
    { "Empty", "", false, 0 },
    { "NotANumber", "x.y.z", false, 0 },
    { "MainFirmware", "Main,V1.02", true, 0x01020000 },
    { "BootFirmware", "Boot,V1.02", true, 0x01020000 },
    { "FirmwareWithLetter", "Boot,V1.02b", true, 0x01020000 },
    { "FirmwareWithoutVIsPackedWhole", "Boot,1.02", true, 0x00020000 },
    { "FirmwareTwoComponentsOnly", "Sub,V2.10.7", true, 0x020A0000 },
};

INSTANTIATE_TEST_SUITE_P(Examples, VersionPackingTest, ::testing::ValuesIn(kPackCases),
    [](const auto& info) { return std::string(info.param.name); });

const char16_t kDriverKey[] = u"SOFTWARE\\Orvane\\Orvane Kolvarden USB Driver\\env";
const char16_t kApplicationsKey[] = u"SOFTWARE\\Orvane\\Kolvarden QB318 Applications";

TEST(InstalledVersionsTest, SlotsComeFromFirmwareTextsAndRegistry)
{
    TempRegistry registry;
    setMachineString(kDriverKey, u"version", QStringLiteral("1.2.3"));
    setMachineString(kApplicationsKey, u"version", QStringLiteral("1.0.1"));
    const updater::InstalledVersions v = updater::collectInstalledVersions(
        { QStringLiteral("Boot,V1.00"), QStringLiteral("Main,V1.10"), QStringLiteral("Sub,V1.02") });
    const updater::InstalledVersions expected { 0x01000000, 0x010A0000, 0x01020000, 0x01020300, 0x01000100 };
    EXPECT_EQ(v, expected);
}

TEST(InstalledVersionsTest, MissingValuesAndTextsAreZero)
{
    TempRegistry registry;
    // Only two firmware texts: the sub firmware slot stays 0, as do both registry slots.
    const updater::InstalledVersions v
        = updater::collectInstalledVersions({ QStringLiteral("Boot,V1.00"), QStringLiteral("Sub,V1.02") });
    const updater::InstalledVersions expected { 0x01000000, 0x01020000, 0, 0, 0 };
    EXPECT_EQ(v, expected);
    EXPECT_EQ(updater::installedDriverVersionText(), QString());
}

} // namespace
} // namespace qb::test
