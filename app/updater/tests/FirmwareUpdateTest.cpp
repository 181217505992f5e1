// A signed firmware package, end to end: packed with Info-ZIP, unpacked, checked and started
// by the firmware launcher, and reaching the simulated device.
#include "updater/DecompressThread.h"
#include "updater/Launcher.h"
#include "updater/SignatureCheck.h"

#include "devsim/testsupport/DevsimProcess.h"
#include "support/SigningKeys.h"
#include "support/TestFiles.h"

#include <QDir>
#include <QFile>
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

    // The firmware package as the maker ships it, unpacked as the updater does; the launcher.
    QString unpackedPackage()
    {
        const QString content = temp_.file(QStringLiteral("content"));
        EXPECT_TRUE(QDir().mkpath(content));
        const QString launcher = content + QStringLiteral("/fwupdate.exe");
        EXPECT_TRUE(QFile::copy(toolFromEnvironment("QB318_FWUPDATE"), launcher));
        EXPECT_TRUE(SigningKeys::sign(launcher, testKeys().ecPrivate()));
        const QString archive = temp_.file(QStringLiteral("QB318_firmware_V1.03.zip"));
        int status = -1;
        runProgram(commandLine(toolFromEnvironment("QB318_ZIP"),
                       { QStringLiteral("-q"), QStringLiteral("-r"), archive, QStringLiteral(".") }),
            status, content.toStdString());
        EXPECT_EQ(status, 0);
        updater::DecompressThread thread(archive);
        thread.start();
        EXPECT_TRUE(thread.wait(QDeadlineTimer(60000)));
        EXPECT_EQ(thread.errorText(), QString());
        EXPECT_EQ(thread.targetFolder(), temp_.file(QStringLiteral("QB318_firmware_V1.03/")));
        return thread.targetFolder() + QStringLiteral("fwupdate.exe");
    }

    bool runFirmwareUpdater(const QString& launcher)
    {
        updater::FirmUpdater firmware(nullptr, launcher, {});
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
    const QString launcher = unpackedPackage();
    EXPECT_TRUE(runFirmwareUpdater(launcher));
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
