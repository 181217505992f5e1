#include "updater/Version.h"

#include "registry/Registry.h"
#include "support/TestFiles.h"
#include "updater/UpdateXmlReader.h"
#include "version/Version.h"

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <string>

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

// The maker's list offering the driver and the applications package at one packed version.
QByteArray softwareList(std::uint32_t packed)
{
    const QByteArray hex = QByteArray::number(packed, 16).rightJustified(8, '0').toUpper();
    return "<?xml version=\"1.0\"?><updates><os type=\"win64\"><updater type=\"software\" key=\"Driver\" "
           "ver=\""
        + hex + "\"><file>http://h/drv.zip</file></updater><updater type=\"software\" key=\"Tools\" ver=\""
        + hex + "\" ver1=\"" + hex + "\" ver2=\"" + hex
        + "\"><file>http://h/tools.zip</file></updater></os></updates>";
}

qsizetype offeredSoftware(std::uint32_t listed)
{
    return updater::UpdateXmlReader({ true, QStringLiteral("en") })
        .read(softwareList(listed), updater::collectInstalledVersions({}))
        .size();
}

// What the install records is what the update check compares with: this very version is not
// offered again, a newer one is; uninstalling removes the record.
TEST(InstalledVersionsTest, TheInstallRecordsWhatTheUpdateCheckReads)
{
    TempRegistry registry;
    const std::string program = toolFromEnvironment("QB318_RECORD_VERSIONS").toStdString();
    const std::uint32_t ours = updater::packVersion(QString::fromLatin1(version::text()), 3);
    ASSERT_NE(ours, 0u);
    EXPECT_EQ(offeredSoftware(ours), 2) << "nothing recorded: every item is offered";

    int status = -1;
    const std::string said = runProgram({ program }, status);
    ASSERT_EQ(status, 0) << said;
    EXPECT_NE(said.find(version::text()), std::string::npos) << said;
    const updater::InstalledVersions v = updater::collectInstalledVersions({});
    EXPECT_EQ(v[updater::kUsbDriver], ours);
    EXPECT_EQ(v[updater::kApplications], ours);
    EXPECT_EQ(offeredSoftware(ours), 0);
    EXPECT_EQ(offeredSoftware(ours + 0x100), 2);

    // Once more changes nothing; -u removes both values.
    runProgram({ program }, status);
    EXPECT_EQ(status, 0);
    EXPECT_EQ(updater::installedApplicationsVersionText(), QString::fromLatin1(version::text()));
    runProgram({ program, "-u" }, status);
    EXPECT_EQ(status, 0);
    EXPECT_EQ(updater::installedDriverVersionText(), QString());
    EXPECT_EQ(updater::installedApplicationsVersionText(), QString());
    EXPECT_EQ(offeredSoftware(ours), 2);
    // Nothing of the record stays: no key, and no file of the store it emptied.
    EXPECT_FALSE(std::filesystem::exists(registry.dir())) << registry.dir();
}

// The files of a folder, name and bytes.
std::map<std::string, std::string> filesIn(const std::filesystem::path& folder)
{
    std::map<std::string, std::string> files;
    for (const auto& entry : std::filesystem::directory_iterator(folder)) {
        std::ifstream in(entry.path(), std::ios::binary);
        files[entry.path().filename().string()] = std::string(std::istreambuf_iterator<char>(in), {});
    }
    return files;
}

// Under a limit on the size of the files it writes (`ulimit -f`; prlimit --fsize below the new
// store's size, SIGXFSZ at its default as a user's shell leaves it): the record fails with
// status 1 and the reason, the machine's store stays byte for byte and nothing is left beside it.
TEST(InstalledVersionsTest, ARecordPastTheFileSizeLimitChangesNothing)
{
    TempRegistry registry;
    setMachineString(u"SOFTWARE\\Orvane\\Other Product", u"notes", QString(300, u'x'));
    const std::map<std::string, std::string> before = filesIn(registry.dir());
    std::size_t largest = 0;
    for (const auto& [name, bytes] : before)
        largest = std::max(largest, bytes.size());
    ASSERT_GT(largest, 0u);

    int status = -1;
    const std::string said
        = runProgram({ "/bin/sh", "-c", "exec \"$@\" 2>&1", "sh", "/usr/bin/env", "--default-signal=XFSZ",
                         "/usr/bin/prlimit", "--fsize=" + std::to_string(largest), "--",
                         toolFromEnvironment("QB318_RECORD_VERSIONS").toStdString() },
            status);

    EXPECT_EQ(status, 1) << said;
    EXPECT_NE(said.find("File too large"), std::string::npos) << said;
    EXPECT_EQ(filesIn(registry.dir()), before) << "the store as it was, nothing beside it";
}

// Uninstalling takes only what recording wrote: what else the machine's store holds stays.
TEST(InstalledVersionsTest, ForgettingKeepsWhatTheRecordDidNotWrite)
{
    TempRegistry registry;
    setMachineString(u"SOFTWARE\\Orvane\\Other Product", u"version", QStringLiteral("2.0"));
    setMachineString(kApplicationsKey, u"Language", QStringLiteral("ja"));
    const QString prefix = QStringLiteral("/opt/qb318");
    ASSERT_TRUE(
        updater::recordInstalledVersions(QStringLiteral("1.0.1"), QStringLiteral("1.0.1"), prefix, nullptr));
    QString problem;
    QStringList keptFor;
    ASSERT_TRUE(updater::forgetInstalledVersions(prefix, &keptFor, &problem)) << problem.toStdString();
    EXPECT_EQ(keptFor, QStringList());
    EXPECT_EQ(updater::installedApplicationsVersionText(), QString());
    std::u16string text;
    EXPECT_EQ(RegGetString(HKEY_LOCAL_MACHINE, u"SOFTWARE\\Orvane\\Other Product", u"version", text),
        ERROR_SUCCESS);
    EXPECT_EQ(text, u"2.0");
    EXPECT_EQ(RegGetString(HKEY_LOCAL_MACHINE, kApplicationsKey, u"Language", text), ERROR_SUCCESS);
    EXPECT_EQ(text, u"ja");
    HKEY driver = nullptr;
    EXPECT_EQ(RegOpenKeyEx(
                  HKEY_LOCAL_MACHINE, u"SOFTWARE\\Orvane\\Orvane Kolvarden USB Driver", 0, KEY_READ, &driver),
        ERROR_FILE_NOT_FOUND);
}

// The record is the machine's, one for every install: uninstalling one install leaves what
// another recorded, the last to record, and says which; and what names no install, which no
// uninstall can tell for its own.
TEST(InstalledVersionsTest, ForgettingLeavesAnotherInstallsRecord)
{
    TempRegistry registry;
    const QString first = QStringLiteral("/opt/first"), second = QStringLiteral("/home/someone/qb318");
    ASSERT_TRUE(
        updater::recordInstalledVersions(QStringLiteral("1.0.0"), QStringLiteral("1.0.0"), first, nullptr));
    ASSERT_TRUE(
        updater::recordInstalledVersions(QStringLiteral("1.0.1"), QStringLiteral("1.0.1"), second, nullptr));
    QStringList keptFor;
    ASSERT_TRUE(updater::forgetInstalledVersions(first, &keptFor, nullptr));
    EXPECT_EQ(keptFor, QStringList { second });
    EXPECT_EQ(updater::installedDriverVersionText(), QStringLiteral("1.0.1"));
    EXPECT_EQ(updater::installedApplicationsVersionText(), QStringLiteral("1.0.1"));

    keptFor.clear();
    ASSERT_TRUE(updater::forgetInstalledVersions(second, &keptFor, nullptr));
    EXPECT_EQ(keptFor, QStringList());
    EXPECT_EQ(updater::installedApplicationsVersionText(), QString());

    setMachineString(kApplicationsKey, u"version", QStringLiteral("0.9.0"));
    ASSERT_TRUE(updater::forgetInstalledVersions(first, &keptFor, nullptr));
    EXPECT_EQ(keptFor, QStringList { QString() });
    EXPECT_EQ(updater::installedApplicationsVersionText(), QStringLiteral("0.9.0"));
}

} // namespace
} // namespace qb::test
