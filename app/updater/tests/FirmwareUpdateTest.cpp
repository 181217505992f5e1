// A signed firmware package, end to end: packed with the maker's tool, checked and unpacked,
// started by the firmware launcher, and reaching the simulated device.
#include "updater/DecompressThread.h"
#include "updater/Launcher.h"
#include "updater/PrivateFolder.h"
#include "updater/SignatureCheck.h"

#include "devsim/testsupport/DevsimProcess.h"
#include "support/Packages.h"
#include "support/SigningKeys.h"
#include "support/TestFiles.h"
#include "testsupport/ChildProcess.h"
#include "testsupport/RunProgram.h"
#include "testsupport/ScopedEnv.h"
#include "testsupport/Wait.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QScopeGuard>
#include <QSignalSpy>

#include <gtest/gtest.h>

#include <csignal>
#include <cstring>
#include <string_view>

#include <sys/wait.h>

namespace qb::test {
namespace {

QStringList privateEntries()
{
    return QDir(updater::privateTempFolder()).entryList(QDir::NoDotAndDotDot | QDir::AllEntries);
}

// Whether a process that is not this one's child has ended: gone, or ended and not yet
// collected by its new parent (its files closed all the same).
bool hasEnded(pid_t pid)
{
    QFile stat(QStringLiteral("/proc/%1/stat").arg(pid));
    if (!stat.open(QIODevice::ReadOnly))
        return true;
    const QByteArray text = stat.readAll();
    const qsizetype name = text.lastIndexOf(')');
    return name < 0 || text.mid(name + 2, 1) == "Z";
}

class AlwaysContinue : public updater::UpdatePrompts {
public:
    bool askContinue(QObject*, const QString&, Qt::TextFormat) override { return true; }
    void warn(QObject*, const QString& text) override { warnings << text; }
    QStringList warnings;
};

class FirmwareUpdateTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        setMachineString(
            updater::kTrustedKeysRegistryKey, updater::kTrustedKeysRegistryValue, testKeys().ecPublic());
        updater::setUpdatePrompts(&prompts_);
        socket_ = QFile::encodeName(temp_.file(QStringLiteral("device.sock"))).toStdString();
        ::setenv("QB318_DEVICE_SOCKET", socket_.c_str(), 1);
    }
    void TearDown() override
    {
        ::unsetenv("QB318_DEVICE_SOCKET");
        updater::setUpdatePrompts(nullptr);
    }

    // The firmware package as the maker ships it, checked and unpacked as the updater does;
    // the launcher and the checked package.
    std::pair<QString, updater::VerifiedPackage> unpackedPackage()
    {
        const QString content = temp_.file(QStringLiteral("content"));
        EXPECT_TRUE(QDir().mkpath(content));
        const QString launcher = content + QStringLiteral("/fwupdate.exe");
        EXPECT_TRUE(QFile::copy(toolFromEnvironment("QB318_FWUPDATE"), launcher));
        EXPECT_TRUE(writeFile(content + QStringLiteral("/qb318-firmware.txt"), "main V1.03\n"));
        const QString archive = temp_.file(QStringLiteral("QB318_firmware_V1.03.zip"));
        EXPECT_TRUE(makePackage(archive, content, testKeys().ecPrivate(), { QStringLiteral("01030000") }));
        return unpacked(archive);
    }
    // The same with this firmware, signed as the maker signs but packed without the maker's tool,
    // which would refuse what the device refuses.
    std::pair<QString, updater::VerifiedPackage> unpackedPackage(const QByteArray& firmware)
    {
        const QString archive = temp_.file(QStringLiteral("QB318_firmware_V1.03.zip"));
        EXPECT_TRUE(writeFirmwarePackage(
            archive, toolFromEnvironment("QB318_FWUPDATE"), firmware, testKeys().ecPrivate()));
        return unpacked(archive);
    }
    std::pair<QString, updater::VerifiedPackage> unpacked(const QString& archive)
    {
        updater::DecompressThread thread(archive,
            updater::PackageCheck { updater::trustedKeysPath(), QStringLiteral("QB318_firmware_V1.03.zip"),
                { QStringLiteral("01030000") } });
        thread.start();
        EXPECT_TRUE(thread.wait(QDeadlineTimer(60000)));
        EXPECT_EQ(thread.errorText(), QString());
        EXPECT_EQ(thread.targetFolder(), temp_.file(QStringLiteral("QB318_firmware_V1.03/")));
        return { thread.targetFolder() + QStringLiteral("fwupdate.exe"), thread.package() };
    }

    bool runFirmwareUpdater(const std::pair<QString, updater::VerifiedPackage>& launcher)
    {
        updater::FirmUpdater firmware(nullptr, launcher.first, launcher.second, {});
        QSignalSpy finished(&firmware, &updater::UpdateAction::finished);
        firmware.execute();
        EXPECT_TRUE(pumpUntil([&] { return !finished.isEmpty(); }, 60000));
        return !finished.isEmpty() && finished[0][0].toBool();
    }

    TempFolder temp_;
    TempRegistry registry_;
    AlwaysContinue prompts_;
    std::string socket_;
};

TEST_F(FirmwareUpdateTest, SignedUpdaterRestartsTheConnectedDevice)
{
    qb::test::DevsimProcess device(socket_);
    std::string error;
    ASSERT_TRUE(device.start(error)) << error;
    const auto launcher = unpackedPackage();
    ASSERT_EQ(launcher.second.entries.size(), 2);
    // A module put beside the unpacked updater later is never imported by it.
    const QString ran = temp_.file(QStringLiteral("planted-ran"));
    ASSERT_TRUE(writeFile(QFileInfo(launcher.first).absolutePath() + QStringLiteral("/socket.py"),
        "open('" + QFile::encodeName(ran) + "', 'w').close()\nraise SystemExit(1)\n"));
    EXPECT_TRUE(runFirmwareUpdater(launcher));
    EXPECT_FALSE(QFileInfo::exists(ran));
    EXPECT_TRUE(prompts_.warnings.isEmpty());
    const auto info = device.control("info", error);
    ASSERT_TRUE(info) << error;
    EXPECT_EQ(info->front().rfind("plugged 1", 0), 0u) << info->front();

    // Without a connected device the updater does nothing, and the update stops.
    ASSERT_TRUE(device.control("unplug", error)) << error;
    EXPECT_FALSE(runFirmwareUpdater(launcher));
    ASSERT_TRUE(device.stop(error)) << error;
    EXPECT_FALSE(runFirmwareUpdater(launcher));
}

bool pluggedIn(DevsimProcess& device)
{
    std::string error;
    const auto info = device.control("info", error);
    EXPECT_TRUE(info) << error;
    return info && !info->empty() && info->front().rfind("plugged 1", 0) == 0;
}

// A firmware whose line the device would refuse, in a package signed as the maker's: the
// updater refuses it before the device leaves the bus, and the update stops.
class RefusedFirmwareTest : public FirmwareUpdateTest,
                            public ::testing::WithParamInterface<RefusedFirmware> { };

TEST_P(RefusedFirmwareTest, StopsTheUpdateWithTheDeviceOnTheBus)
{
    DevsimProcess device(socket_);
    std::string error;
    ASSERT_TRUE(device.start(error)) << error;
    // Off the bus the flash would hold, and the device would stay away until the test ends.
    const QString hold = temp_.file(QStringLiteral("flash-hold"));
    const ScopedEnv slowFlash("QB318_FWUPDATE_HOLD", QFile::encodeName(hold).toStdString());
    const auto release = qScopeGuard([&] { writeFile(hold, {}); });
    EXPECT_FALSE(runFirmwareUpdater(unpackedPackage(GetParam().text)));
    EXPECT_FALSE(QFileInfo::exists(hold + QStringLiteral(".flashing"))) << "the device left the bus";
    EXPECT_TRUE(pluggedIn(device));
}

INSTANTIATE_TEST_SUITE_P(Firmware, RefusedFirmwareTest, ::testing::ValuesIn(refusedFirmware()),
    [](const auto& info) { return std::string(info.param.name); });

// What fails once the device is off the bus (here the flash cannot say it holds) stops the
// update, and the device is back on the bus.
TEST_F(FirmwareUpdateTest, AFailureOffTheBusPutsTheDeviceBack)
{
    DevsimProcess device(socket_);
    std::string error;
    ASSERT_TRUE(device.start(error)) << error;
    const QString hold = temp_.file(QStringLiteral("flash-hold"));
    ASSERT_TRUE(QDir().mkpath(hold + QStringLiteral(".flashing")));
    const ScopedEnv slowFlash("QB318_FWUPDATE_HOLD", QFile::encodeName(hold).toStdString());
    EXPECT_FALSE(runFirmwareUpdater(unpackedPackage()));
    EXPECT_TRUE(QFileInfo::exists(hold + QStringLiteral(".flashing.part"))) << "the device left the bus";
    EXPECT_TRUE(pluggedIn(device));
}

// A stop signal while the device is off the bus, from whoever may send one (a shutdown, a closed
// terminal, Ctrl+C): the device is back on the bus, and the updater ends by that signal.
class StoppedFlashTest : public FirmwareUpdateTest, public ::testing::WithParamInterface<int> { };

TEST_P(StoppedFlashTest, PutsTheDeviceBackAndEndsByTheSignal)
{
    DevsimProcess device(socket_);
    std::string error;
    ASSERT_TRUE(device.start(error)) << error;
    const QString folder = temp_.file(QStringLiteral("package"));
    ASSERT_TRUE(QDir().mkpath(folder));
    ASSERT_TRUE(writeFile(folder + QStringLiteral("/qb318-firmware.txt"), "main V1.03\n"));
    const QString hold = temp_.file(QStringLiteral("flash-hold"));
    const QString flashing = hold + QStringLiteral(".flashing");
    const auto release = qScopeGuard([&] { writeFile(hold, {}); });

    ChildProcess updater;
    updater.setWorkingDirectory(QFile::encodeName(folder).toStdString());
    ASSERT_TRUE(updater.start(toolFromEnvironment("QB318_FWUPDATE").toStdString(), { "-r" },
        { "QB318_FWUPDATE_HOLD=" + QFile::encodeName(hold).toStdString() }, error))
        << error;
    ASSERT_TRUE(waitUntil([&] { return QFileInfo::exists(flashing) || updater.waitExit(0) != -1; }, 60000));
    ASSERT_TRUE(QFileInfo::exists(flashing)) << "the updater ended before the flash";
    ASSERT_FALSE(pluggedIn(device));

    const int status = updater.stop(GetParam(), 60000);
    EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == GetParam()) << status;
    EXPECT_TRUE(pluggedIn(device));
}

INSTANTIATE_TEST_SUITE_P(Signals, StoppedFlashTest, ::testing::Values(SIGTERM, SIGHUP, SIGINT),
    [](const auto& info) { return std::string(sigabbrev_np(info.param)); });

// The application killed while the firmware is flashed: the updater runs on from its private
// copy, which the application's next start leaves alone while the updater runs and removes once
// it has ended. A copy that another instance, still running, makes meanwhile stays.
TEST_F(FirmwareUpdateTest, CopyOfAnUpdaterThatOutlivedItsApplicationGoesAtTheNextStart)
{
    qb::test::DevsimProcess device(socket_);
    std::string error;
    ASSERT_TRUE(device.start(error)) << error;
    const auto launcher = unpackedPackage();
    const QString hold = temp_.file(QStringLiteral("flash-hold"));
    const QString flashing = hold + QStringLiteral(".flashing");
    const ScopedEnv slowFlash("QB318_FWUPDATE_HOLD", QFile::encodeName(hold).toStdString());
    // Whatever fails below, the flash does not hold on after the test.
    const auto release = qScopeGuard([&] { writeFile(hold, {}); });
    ASSERT_TRUE(privateEntries().isEmpty()) << privateEntries().join(u' ').toStdString();

    ChildProcess application;
    ASSERT_TRUE(application.start(
        toolFromEnvironment("QB318_LAUNCH_PROBE").toStdString(), { launcher.first.toStdString() }, {}, error))
        << error;
    ASSERT_TRUE(waitUntil(
        [&] {
            if (application.running())
                application.waitExit(0);
            return QFileInfo::exists(flashing) || !application.running();
        },
        60000));
    ASSERT_TRUE(QFileInfo::exists(flashing)) << "the application ended before the flash";
    const pid_t flasher = readFile(flashing).trimmed().toInt();
    ASSERT_GT(flasher, 0);
    const QStringList copy = privateEntries();
    ASSERT_FALSE(copy.isEmpty());
    const int status = application.stop(SIGKILL, 60000);
    ASSERT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL) << status;

    // A start while the updater still runs leaves its copy alone.
    updater::removeUnusedStagedPackages();
    EXPECT_EQ(privateEntries(), copy);
    EXPECT_FALSE(hasEnded(flasher));
    ASSERT_TRUE(writeFile(hold, {}));
    ASSERT_TRUE(waitUntil([&] { return hasEnded(flasher); }, 60000));
    const auto info = device.control("info", error);
    ASSERT_TRUE(info) << error;
    EXPECT_EQ(info->front().rfind("plugged 1", 0), 0u) << info->front();

    // Another instance, running, is making a copy of its own when the next start comes.
    const QString making = updater::stagePackage(launcher.second);
    ASSERT_FALSE(making.isEmpty());
    QStringList others = privateEntries();
    for (const QString& entry : copy)
        others.removeAll(entry);
    updater::removeUnusedStagedPackages();
    EXPECT_EQ(privateEntries(), others);
    updater::removeStagedPackage(making);
    EXPECT_TRUE(privateEntries().isEmpty()) << privateEntries().join(u' ').toStdString();
}

// A line the updater or the installer cannot write, into a log on a full file system or a
// pipe whose reader went away, is lost: each ends as it would have, the updater's error about a
// missing device (written the same way) included, with its own exit code.
struct LostLineRow {
    const char* name;
    const char* program; // the environment variable naming it
    const char* argument;
    const char* start; // a shell command that runs "$0" "$@" with its output and error elsewhere
};

class LostLineTest : public FirmwareUpdateTest, public ::testing::WithParamInterface<LostLineRow> { };

TEST_P(LostLineTest, EndsAsItWouldHave)
{
    const LostLineRow& row = GetParam();
    const QString log = temp_.file(QStringLiteral("install.log"));
    const ScopedEnv installLog("QB318_INSTALL_LOG", QFile::encodeName(log).toStdString());
    int status = -1;
    runProgram({ "/bin/sh", "-c", row.start, toolFromEnvironment(row.program).toStdString(), row.argument },
        status, temp_.path().toStdString());
    // The updater did nothing (no simulator listens) and says so with its code; the installer
    // recorded its installation.
    EXPECT_EQ(status, 0);
    if (std::string_view(row.program) == "QB318_INSTALL") {
        EXPECT_TRUE(readFile(log).startsWith("installed ")) << readFile(log).toStdString();
    }
}

constexpr const char* kFull = "exec \"$0\" \"$@\" >/dev/full 2>&1";
// The pipe's reading end is opened only to open its writing end without waiting, then closed.
constexpr const char* kNoReader = "mkfifo output && exec \"$0\" \"$@\" 3<>output >output 2>&1 3<&-";

const LostLineRow kLostLineRows[] = {
    { "UpdaterOnAFullFileSystem", "QB318_FWUPDATE", "-r", kFull },
    { "UpdaterIntoAPipeWithoutReader", "QB318_FWUPDATE", "-r", kNoReader },
    { "InstallerOnAFullFileSystem", "QB318_INSTALL", "tools", kFull },
    { "InstallerIntoAPipeWithoutReader", "QB318_INSTALL", "tools", kNoReader },
};

INSTANTIATE_TEST_SUITE_P(Outputs, LostLineTest, ::testing::ValuesIn(kLostLineRows),
    [](const auto& info) { return std::string(info.param.name); });

} // namespace
} // namespace qb::test
