// The update from the about page, end to end: the application's window on the real memory
// server and the simulated device, the update list and release notes from nginx, the packages
// from an FTP server, all on the loopback interface. The page shows the device's versions, the
// update button fetches the list, the dialog offers the firmware and the software, Start
// downloads both, the signed packages are checked and unpacked, the firmware updater updates the
// simulated device (which reports its new version) and the installer starts; the page comes back.
#include "updater/AboutView.h"
#include "updater/ConfirmUpdate.h"
#include "updater/ConfirmUpdateDlg.h"
#include "updater/DownloadUi.h"
#include "updater/LaunchContext.h"
#include "updater/MyTableWidget.h"
#include "updater/SignatureCheck.h"

#include "updater/testsupport/TestServers.h"

#include "app/areas/ToolArea.h"
#include "app/console/ToggleButtonController.h"
#include "app/core/MySettings.h"
#include "app/core/SetupData.h"
#include "app/resources/AppResources.h"
#include "app/shell/AreaManager.h"
#include "app/shell/MainWindow.h"
#include "app/testsupport/ScriptedMessageBoxes.h"
#include "app/testsupport/SimulatedDevice.h"
#include "support/DialogAnswerer.h"
#include "support/Packages.h"
#include "support/SigningKeys.h"
#include "support/TestFiles.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QSettings>
#include <QTest>

#include <gtest/gtest.h>

#include <cstdlib>

namespace qb::test {
namespace {

using namespace qb::app;

// The downloads' dialogs: no box, recorded.
class QuietDownloadUi : public updater::DownloadUi {
public:
    QStringList messages;
    updater::DownloadProgressView* createProgress(QObject* parent) override { return new Progress(parent); }
    void warning(QObject*, const QString& text) override { messages << text; }
    void critical(QObject*, const QString& text) override { messages << text; }
    Answer askOverwrite(QObject*, const QString&) override { return Answer::Yes; }
    QString saveFileName(QObject*, const QString&) override { return {}; }

private:
    class Progress : public updater::DownloadProgressView {
    public:
        using DownloadProgressView::DownloadProgressView;
        int maximum() const override { return max_; }
        void setMaximum(int maximum) override { max_ = maximum; }
        int value() const override { return value_; }
        void setValue(int value) override { value_ = value; }
        void show() override { }
        void close() override { }

    private:
        int max_ = 1;
        int value_ = 0;
    };
};

// The launchers' questions, answered Continue.
class ContinuingPrompts : public updater::UpdatePrompts {
public:
    QStringList questions;
    QStringList warnings;
    bool askContinue(QObject*, const QString& text, Qt::TextFormat) override
    {
        questions << text;
        return true;
    }
    void warn(QObject*, const QString& text) override { warnings << text; }
};

class UpdaterDeviceTest : public SimulatedDeviceTest {
protected:
    UpdaterDeviceTest()
        : SimulatedDeviceTest("updater")
    {
    }

    void SetUp() override
    {
        SimulatedDeviceTest::SetUp();
        resources::initResources();
        // The device as it was before the update.
        control("version boot V1.00");
        control("version main V1.02");
        control("version sub V1.00");
        // The firmware updater finds the simulator the way the driver does.
        ::setenv("QB318_DEVICE_SOCKET", device->socketPath().c_str(), 1);
        installLog_ = temp_.file(QStringLiteral("install.log"));
        ::setenv("QB318_INSTALL_LOG", QFile::encodeName(installLog_).constData(), 1);
        setMachineRegistryString(
            updater::kTrustedKeysRegistryKey, updater::kTrustedKeysRegistryValue, testKeys().ecPublic());
        updater::setDownloadUi(&downloads_);
        updater::setUpdatePrompts(&prompts_);
        updater::setApplicationCloser([this] { ++closes_; });
        MySettings().setValue(QStringLiteral("download"), temp_.path());
        ASSERT_NO_FATAL_FAILURE(serve());
        QSettings(QSettings::UserScope, QStringLiteral("Orvane"), QStringLiteral("QB Editor"))
            .setValue(QStringLiteral("updateURL318"), QString::fromStdString(http_->url("/xml/QB318.xml")));
    }
    void TearDown() override
    {
        window_.reset();
        updater::setApplicationCloser({});
        updater::setUpdatePrompts(nullptr);
        updater::setDownloadUi(nullptr);
        ::unsetenv("QB318_DEVICE_SOCKET");
        ::unsetenv("QB318_INSTALL_LOG");
        stopDevice();
    }

    // The maker's servers: the list and notes over HTTP, the two signed packages over FTP.
    void serve()
    {
        ftp_ = std::make_unique<FtpServer>(FtpServerKind::Pyftpdlib);
        http_ = std::make_unique<HttpServer>();
        // The list names the servers' ports, known once they run.
        std::string error;
        ASSERT_TRUE(ftp_->start(error)) << error;
        ASSERT_TRUE(http_->start(error)) << error;
        const QString firmware = temp_.file(QStringLiteral("firmware"));
        ASSERT_TRUE(QDir().mkpath(firmware));
        ASSERT_TRUE(
            QFile::copy(toolFromEnvironment("QB318_FWUPDATE"), firmware + QStringLiteral("/fwupdate.exe")));
        ASSERT_TRUE(writeFile(firmware + QStringLiteral("/qb318-firmware.txt"), "main V1.03\n"));
        const QString tools = temp_.file(QStringLiteral("tools"));
        ASSERT_TRUE(QDir().mkpath(tools));
        ASSERT_TRUE(QFile::copy(toolFromEnvironment("QB318_INSTALL"), tools + QStringLiteral("/setup.exe")));
        const QString packed = temp_.file(QStringLiteral("packed"));
        ASSERT_TRUE(QDir().mkpath(packed));
        ASSERT_TRUE(makePackage(packed + QStringLiteral("/QB318_firmware_V1.03.zip"), firmware,
            testKeys().ecPrivate(), { QStringLiteral("01030000") }));
        ASSERT_TRUE(makePackage(packed + QStringLiteral("/QB318_tools_V1.1.0.zip"), tools,
            testKeys().ecPrivate(), { QStringLiteral("01010000") }));
        for (const char* name : { "QB318_firmware_V1.03.zip", "QB318_tools_V1.1.0.zip" })
            ASSERT_TRUE(ftp_->writeContent(
                std::string("qb318/") + name, readFile(packed + u'/' + QLatin1String(name)).toStdString()));
        ASSERT_TRUE(http_->writeContent("notes.pdf", "%PDF-1.4\n"));
        const std::string list = R"(<?xml version="1.0" encoding="UTF-8"?>
<updates><os type="win64">
  <updater type="firmware" key="Main" ver="01030000" name="QB318 Firmware">
    <file>)" + ftp_->url("/qb318/QB318_firmware_V1.03.zip")
            + R"(</file>
    <releaseNotes>)"
            + http_->url("/notes.pdf") + R"(</releaseNotes>
  </updater>
  <updater type="software" key="Tools" ver="01010000" ver1="01000000" ver2="01010000" name="QB318 Tools">
    <file>)" + ftp_->url("/qb318/QB318_tools_V1.1.0.zip")
            + R"(</file>
  </updater>
</os></updates>)";
        ASSERT_TRUE(http_->writeContent("xml/QB318.xml", list));
    }

    // The window with the about page shown and the device's versions on it.
    updater::AboutView& aboutPage()
    {
        window_ = std::make_unique<MainWindow>();
        EXPECT_TRUE(window_->hasServer());
        window_->initialize(QString());
        window_->show();
        EXPECT_TRUE(pumpUntil([&] { return !window_->isBusy() && !window_->areaManager()->mask(); }));
        window_->areaManager()->toolArea()->slotAboutViewSelected();
        updater::AboutView* page = window_->areaManager()->aboutView();
        EXPECT_NE(page, nullptr);
        return *page;
    }
    static QStringList rows(const updater::AboutView& page)
    {
        QStringList out;
        for (int row = 0; row < 3; ++row)
            out << page.nameLabel(row)->text() + u' ' + page.valueLabel(row)->text();
        return out;
    }

    TempFolder temp_;
    QString installLog_;
    std::unique_ptr<FtpServer> ftp_;
    std::unique_ptr<HttpServer> http_;
    QuietDownloadUi downloads_;
    ContinuingPrompts prompts_;
    ScriptedMessageBoxes boxes_;
    std::unique_ptr<MainWindow> window_;
    int closes_ = 0;
};

TEST_F(UpdaterDeviceTest, FirmwareAndSoftwareFromTheAboutPage)
{
    updater::AboutView& page = aboutPage();
    ASSERT_TRUE(pumpUntil([&] { return page.valueLabel(1)->text() == u"V1.02"; }));
    EXPECT_EQ(rows(page),
        (QStringList {
            QStringLiteral("Boot V1.00"), QStringLiteral("Main V1.02"), QStringLiteral("Sub V1.00") }));
    ASSERT_TRUE(page.updateButton()->isEnabled());

    QStringList offered;
    DialogAnswerer answerer([&](updater::ConfirmUpdateDlg& dialog) {
        for (int row = 0; row < dialog.ui().tableWidget->rowCount(); ++row)
            offered << dialog.ui().tableWidget->item(row, 2)->data(Qt::UserRole).toString() + u' '
                    + dialog.ui().tableWidget->item(row, 3)->text();
        dialog.onStart();
    });
    int finishes = 0;
    QObject::connect(page.updateCheck(), &updater::ConfirmUpdate::finish, &page, [&] { ++finishes; });
    QTest::mouseClick(page.updateButton(), Qt::LeftButton, {}, QPoint(10, 5));
    EXPECT_TRUE(page.mouseBlocker()->isVisible());
    ASSERT_TRUE(pumpUntil([&] { return finishes > 0; }, 6 * kSlowMs));
    EXPECT_EQ(finishes, 1);
    EXPECT_EQ(offered,
        (QStringList { QStringLiteral("QB318 Firmware V1.03"), QStringLiteral("QB318 Tools V1.1.0") }));

    // Both launchers asked and ran: the firmware updater, whose device now reports its new main
    // firmware, and the installer, after which the application would close.
    EXPECT_EQ(prompts_.questions.size(), 2) << prompts_.questions.join(u'|').toStdString();
    EXPECT_TRUE(prompts_.warnings.isEmpty()) << prompts_.warnings.join(u'|').toStdString();
    EXPECT_TRUE(downloads_.messages.isEmpty()) << downloads_.messages.join(u'|').toStdString();
    EXPECT_EQ(closes_, 1);
    EXPECT_TRUE(pumpUntil([&] { return readFile(installLog_).startsWith("installed "); }));
    EXPECT_TRUE(
        readFile(installLog_).contains(QFile::encodeName(temp_.file(QStringLiteral("QB318_tools_V1.1.0")))));
    EXPECT_TRUE(pumpUntil([&] { return page.valueLabel(1)->text() == u"V1.03"; }, 3 * kSlowMs))
        << rows(page).join(u'|').toStdString();
    for (const char* folder : { "QB318_firmware_V1.03", "QB318_tools_V1.1.0" })
        EXPECT_TRUE(QFileInfo::exists(temp_.file(QLatin1String(folder)))) << folder;

    // The page is back: no blocker, the button up, the console no longer blind once the device
    // is there again.
    EXPECT_FALSE(page.mouseBlocker()->isVisible());
    EXPECT_FALSE(page.updateButton()->isChecked());
    EXPECT_TRUE(pumpUntil([&] { return !window_->areaManager()->setupData()->blindState(); }));
    for (const ShownBox& box : boxes_.shown())
        ADD_FAILURE() << "unexpected box: " << box.text.toStdString();
}

TEST_F(UpdaterDeviceTest, VersionsLateAfterATimeOutStillFillTheRows)
{
    window_ = std::make_unique<MainWindow>();
    window_->initialize(QString());
    window_->show();
    ASSERT_TRUE(pumpUntil([&] { return !window_->isBusy() && !window_->areaManager()->mask(); }));
    // The device leaves before the page's request goes out: no answer in time. (Leaving after
    // the page opened would race its request.)
    control("unplug");
    window_->areaManager()->toolArea()->slotAboutViewSelected();
    updater::AboutView* page = window_->areaManager()->aboutView();
    ASSERT_NE(page, nullptr);
    page->setVersionTimeout(100);
    ASSERT_TRUE(
        pumpUntil([&] { return page->valueLabel(0)->text() == updater::AboutView::versionUnknownText(); }));
    EXPECT_FALSE(page->updateButton()->isEnabled());
    // Back on the bus, the device is asked again by the window and its answer fills the rows.
    control("replug");
    ASSERT_TRUE(pumpUntil([&] { return page->valueLabel(1)->text() == u"V1.02"; }, 3 * kSlowMs));
    EXPECT_TRUE(page->updateButton()->isEnabled());
}

} // namespace
} // namespace qb::test
