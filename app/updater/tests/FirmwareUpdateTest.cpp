// A signed firmware package, end to end: packed with the maker's tool, checked and unpacked,
// started by the firmware launcher, and reaching the simulated device.
#include "updater/DecompressThread.h"
#include "updater/Launcher.h"
#include "updater/SignatureCheck.h"

#include "devsim/testsupport/DevsimProcess.h"
#include "support/Packages.h"
#include "support/SigningKeys.h"
#include "support/TestFiles.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSignalSpy>

#include <gtest/gtest.h>

namespace qb::test {
namespace {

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

} // namespace
} // namespace qb::test
