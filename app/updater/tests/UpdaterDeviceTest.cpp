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
#include "updater/Downloader.h"
#include "updater/LaunchContext.h"
#include "updater/Launcher.h"
#include "updater/MyTableWidget.h"
#include "updater/PrivateFolder.h"
#include "updater/SignatureCheck.h"
#include "updater/UpdaterProcess.h"
#include "updater/WidgetUpdatePrompts.h"

#include "updater/testsupport/TestServers.h"

#include "app/areas/ToolArea.h"
#include "app/console/ToggleButtonController.h"
#include "app/core/MyMessageBox.h"
#include "app/core/MySettings.h"
#include "app/core/SceneFileFormat.h"
#include "app/core/SettingsFile.h"
#include "app/core/SetupData.h"
#include "app/resources/AppResources.h"
#include "app/shell/AreaManager.h"
#include "app/shell/MainWindow.h"
#include "app/shell/StopSignals.h"
#include "app/testsupport/ProgramAsUser.h"
#include "app/testsupport/ScriptedMessageBoxes.h"
#include "app/testsupport/SimulatedDevice.h"
#include "com/testsupport/StubUnknown.h"
#include "support/DialogAnswerer.h"
#include "support/Packages.h"
#include "support/RecordingDownloadUi.h"
#include "support/SigningKeys.h"
#include "support/TestFiles.h"
#include "testsupport/ChildProcess.h"
#include "testsupport/ScopedEnv.h"
#include "testsupport/Wait.h"
#include "testsupport/Xdotool.h"
#include "testsupport/XvfbServer.h"

#include <QAbstractButton>
#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QLabel>
#include <QMessageBox>
#include <QPointer>
#include <QProgressDialog>
#include <QSettings>
#include <QTest>

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <ostream>
#include <string>
#include <utility>
#include <vector>

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

namespace qb::test {
namespace {

using namespace qb::app;

// The launchers' questions, answered Continue (after beforeAnswer, when set).
class ContinuingPrompts : public updater::UpdatePrompts {
public:
    QStringList questions;
    QStringList warnings;
    std::function<void()> beforeAnswer;
    bool askContinue(QObject*, const QString& text, Qt::TextFormat) override
    {
        questions << text;
        if (beforeAnswer)
            beforeAnswer();
        return true;
    }
    void warn(QObject*, const QString& text) override { warnings << text; }
};

// The launchers' boxes as the program shows them, modal, but for the firmware's question, which a
// person answered Continue before the test looks: the questions asked and each box's answer.
class ModalPrompts : public updater::WidgetUpdatePrompts {
public:
    QStringList asked;
    QList<bool> answers;
    QStringList warnings;
    bool askContinue(QObject* parent, const QString& text, Qt::TextFormat format) override
    {
        if (text == updater::FirmUpdater::confirmText())
            return true;
        asked << text;
        answers << WidgetUpdatePrompts::askContinue(parent, text, format);
        return answers.back();
    }
    void warn(QObject* parent, const QString& text) override
    {
        warnings << text;
        WidgetUpdatePrompts::warn(parent, text);
    }
};

// A person who reads each question of the launchers for a while before pressing Continue, in
// the real message boxes, and looks at the screen meanwhile.
class PatientPerson : public QObject {
public:
    explicit PatientPerson(int readingMs)
        : readingMs_(readingMs)
    {
        connect(&eyes_, &QTimer::timeout, this, &PatientPerson::look);
        eyes_.start(20);
    }
    int answered() const { return answered_; }
    // Progress dialogs seen while a question was open.
    QStringList progressSeen() const { return progressSeen_; }
    // How long the longest question stayed open before it was answered.
    qint64 longestOpenMs() const { return longest_; }

private:
    void look()
    {
        QMessageBox* box = nullptr;
        QAbstractButton* go = nullptr;
        for (QWidget* window : QApplication::topLevelWidgets()) {
            auto* candidate = qobject_cast<QMessageBox*>(window);
            for (QAbstractButton* button :
                candidate && candidate->isVisible() ? candidate->buttons() : QList<QAbstractButton*>()) {
                if (button->text() == u"Continue") {
                    box = candidate;
                    go = button;
                }
            }
        }
        if (!go)
            return;
        if (box != reading_) {
            reading_ = box;
            open_.start();
        }
        for (QWidget* window : QApplication::topLevelWidgets())
            if (auto* progress = qobject_cast<QProgressDialog*>(window);
                progress && progress->isVisible() && !progressSeen_.contains(progress->labelText()))
                progressSeen_ << progress->labelText();
        if (open_.elapsed() < readingMs_)
            return;
        longest_ = std::max(longest_, open_.elapsed());
        reading_ = nullptr;
        ++answered_;
        // A window put over the question keeps the mouse from it; the test notes that above and
        // goes on.
        if (QApplication::activeModalWidget() == box)
            QTest::mouseClick(go, Qt::LeftButton);
        else
            go->click();
    }

    int readingMs_;
    QTimer eyes_;
    QPointer<QMessageBox> reading_;
    QElapsedTimer open_;
    int answered_ = 0;
    qint64 longest_ = 0;
    QStringList progressSeen_;
};

// This process's standard output and error as one pipe, as in `tarnQuil_QB318 2>&1 | tee log`,
// whose reader can end (Ctrl+C in that terminal ends tee). What this process prints meanwhile
// is lost rather than ending it: only the programs it starts are under test.
class OutputThroughPipe {
public:
    OutputThroughPipe()
    {
        int ends[2];
        if (::pipe2(ends, O_CLOEXEC) != 0)
            return;
        reader_ = ends[0];
        std::fflush(stdout);
        std::fflush(stderr);
        savedOut_ = ::fcntl(STDOUT_FILENO, F_DUPFD_CLOEXEC, 3);
        savedErr_ = ::fcntl(STDERR_FILENO, F_DUPFD_CLOEXEC, 3);
        struct sigaction ignore { };
        ignore.sa_handler = SIG_IGN;
        ::sigaction(SIGPIPE, &ignore, &pipeAction_);
        if (savedOut_ >= 0 && savedErr_ >= 0) {
            ::dup2(ends[1], STDOUT_FILENO);
            ::dup2(ends[1], STDERR_FILENO);
        }
        ::close(ends[1]);
    }
    ~OutputThroughPipe()
    {
        std::fflush(stdout);
        std::fflush(stderr);
        for (const auto& [saved, fd] :
            { std::pair { savedOut_, STDOUT_FILENO }, std::pair { savedErr_, STDERR_FILENO } })
            if (saved >= 0) {
                ::dup2(saved, fd);
                ::close(saved);
            }
        ::sigaction(SIGPIPE, &pipeAction_, nullptr);
        endReader();
    }
    OutputThroughPipe(const OutputThroughPipe&) = delete;
    OutputThroughPipe& operator=(const OutputThroughPipe&) = delete;

    bool isSet() const { return reader_ >= 0 && savedOut_ >= 0 && savedErr_ >= 0; }
    void endReader()
    {
        if (reader_ >= 0)
            ::close(std::exchange(reader_, -1));
    }

private:
    int reader_ = -1;
    int savedOut_ = -1;
    int savedErr_ = -1;
    struct sigaction pipeAction_ { };
};

// A slow flash: once the device is off the bus, the updater holds until release(), or the end
// of this object whatever fails before.
class HeldFlash {
public:
    explicit HeldFlash(const TempFolder& temp)
        : hold_(temp.file(QStringLiteral("flash-hold")))
        , slow_("QB318_FWUPDATE_HOLD", QFile::encodeName(hold_).toStdString())
    {
    }
    ~HeldFlash() { release(); }
    HeldFlash(const HeldFlash&) = delete;
    HeldFlash& operator=(const HeldFlash&) = delete;

    bool release() const { return writeFile(hold_, {}); }
    // The device is off the bus and the updater holds.
    bool begun() const { return QFileInfo::exists(flashing()); }
    // The updater's process id, once begun.
    pid_t flasher() const { return readFile(flashing()).trimmed().toInt(); }

private:
    QString flashing() const { return hold_ + QStringLiteral(".flashing"); }

    QString hold_;
    ScopedEnv slow_;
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
        if (firmwareLauncher_) {
            ASSERT_TRUE(QFile::copy(
                toolFromEnvironment("QB318_FWUPDATE"), firmware + QStringLiteral("/qb318-fwupdate")));
            ASSERT_TRUE(writeFile(firmware + QStringLiteral("/fwupdate.exe"),
                QByteArray("#!/bin/sh\n") + firmwareLauncher_ + '\n', true));
        } else {
            ASSERT_TRUE(QFile::copy(
                toolFromEnvironment("QB318_FWUPDATE"), firmware + QStringLiteral("/fwupdate.exe")));
        }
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
        // The same, and the driver: two installers, each of which closes the application.
        ASSERT_TRUE(makePackage(packed + QStringLiteral("/QB318_driver_V1.1.0.zip"), tools,
            testKeys().ecPrivate(), { QStringLiteral("01010000") }));
        ASSERT_TRUE(ftp_->writeContent("qb318/QB318_driver_V1.1.0.zip",
            readFile(packed + QStringLiteral("/QB318_driver_V1.1.0.zip")).toStdString()));
        std::string three = list;
        three.insert(three.find("</os>"),
            R"(  <updater type="software" key="Driver" ver="01010000" name="QB318 Driver">
    <file>)" + ftp_->url("/qb318/QB318_driver_V1.1.0.zip")
                + R"(</file>
  </updater>
)");
        ASSERT_TRUE(http_->writeContent("xml/three.xml", three));
    }

    // Presses the update button; the dialog is answered with Start, the software row unticked
    // unless withTools. The answerer lives as long as the returned object.
    std::unique_ptr<DialogAnswerer> startUpdate(updater::AboutView& page, bool withTools)
    {
        auto answerer = std::make_unique<DialogAnswerer>([withTools](updater::ConfirmUpdateDlg& dialog) {
            if (!withTools)
                dialog.ui()
                    .tableWidget->item(1, updater::ConfirmUpdateDlg::kDownload)
                    ->setCheckState(Qt::Unchecked);
            dialog.onStart();
        });
        QObject::connect(page.updateCheck(), &updater::ConfirmUpdate::finish, &page, [this] { ++finishes_; });
        QTest::mouseClick(page.updateButton(), Qt::LeftButton, {}, QPoint(10, 5));
        return answerer;
    }
    // Starts the update (answerer as startUpdate gives it, the tools too when withTools) and waits
    // until its firmware's flash holds: the updater's process id, or 0 with a failure when no
    // flash began.
    pid_t startHeldFlash(updater::AboutView& page, const HeldFlash& flash,
        std::unique_ptr<DialogAnswerer>& answerer, bool withTools = false)
    {
        answerer = startUpdate(page, withTools);
        if (!pumpUntil([&] { return flash.begun() || finishes_ > 0; }, 6 * kSlowMs) || finishes_ > 0) {
            ADD_FAILURE()
                << "no flash began: "
                << (prompts_.warnings + downloads_.warnings + downloads_.criticals).join(u'|').toStdString();
            return 0;
        }
        return flash.flasher();
    }
    // The main firmware's version as the device answers it when asked again, after it left the
    // bus and came back.
    QString askedAgain(updater::AboutView& page)
    {
        page.valueLabel(1)->clear();
        control("unplug");
        control("replug");
        EXPECT_TRUE(pumpUntil([&] { return !page.valueLabel(1)->text().isEmpty(); }, 3 * kSlowMs));
        return page.valueLabel(1)->text();
    }
    static bool inPrivateCopy(const QByteArray& log)
    {
        const QString base = updater::privateTempFolder();
        return log.contains(QFile::encodeName(base + QStringLiteral("/launch-")))
            || log.contains(
                QFile::encodeName(QFileInfo(base).canonicalFilePath() + QStringLiteral("/launch-")));
    }

    // An ordinary user's settings for an update: the list at listPath on the server, the download
    // folder Downloads in the user's home.
    void setUpdateSettings(const ProgramAsUser& user, const std::string& listPath)
    {
        const QString config = QString::fromStdString(user.configFolder());
        const QString downloads = QString::fromStdString(user.home()) + QStringLiteral("/Downloads");
        ASSERT_TRUE(QDir().mkpath(downloads));
        QSettings(config + QStringLiteral("/Orvane/QB Editor.conf"), QSettings::IniFormat)
            .setValue(QStringLiteral("updateURL318"), QString::fromStdString(http_->url(listPath)));
        QSettings(config + QStringLiteral("/Orvane/tarnQuil QB318.conf"), QSettings::IniFormat)
            .setValue(QStringLiteral("download"), downloads);
    }

    // A list that offers the firmware package alone, at kFirmwareOnly below the server's root.
    static constexpr const char* kFirmwareOnly = "xml/firmware.xml";
    void serveFirmwareOnly()
    {
        const std::string list = R"(<?xml version="1.0" encoding="UTF-8"?>
<updates><os type="win64">
  <updater type="firmware" key="Main" ver="01030000" name="QB318 Firmware">
    <file>)" + ftp_->url("/qb318/QB318_firmware_V1.03.zip")
            + R"(</file>
  </updater>
</os></updates>)";
        ASSERT_TRUE(http_->writeContent(kFirmwareOnly, list));
    }

    // The program (app, on the X server person drives) as a person starts an update: once it runs
    // and has the device, its window (main, the person's host window from then on) goes to the
    // about page (Alt+A), whose update button, at (18, 168) of the page at (2, 29), works once the
    // device's versions are in: pressed until the dialog comes, which Return starts (beforeStart
    // called first, when set).
    static void startUpdateAsAPerson(
        ChildProcess& app, Xdotool& person, std::string& main, const std::function<void()>& beforeStart = {})
    {
        std::string line;
        ASSERT_TRUE(app.waitForLine("console up", line, kSlowMs)) << "the program runs and took the device";
        ASSERT_TRUE(app.writeLine("window"));
        ASSERT_TRUE(app.waitForLine("window ", line, kSlowMs));
        main = line.substr(7);
        person.setHostWindow(main);
        ASSERT_TRUE(person.run({ "windowfocus", "--sync", main, "key", "alt+a" }));
        std::vector<std::string> dialog;
        ASSERT_TRUE(waitUntil(
            [&] {
                if (!(dialog = person.windowsNamed("^Confirm Update$")).empty())
                    return true;
                EXPECT_TRUE(person.run(Xdotool::clickAt(2 + 18 + 20, 29 + 168 + 10)));
                return false;
            },
            3 * kSlowMs))
            << "the update dialog";
        if (beforeStart) {
            ASSERT_NO_FATAL_FAILURE(beforeStart());
        }
        ASSERT_TRUE(person.run({ "windowfocus", "--sync", dialog.front(), "key", "Return" }));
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
    // Changes a setting of the window that only a save keeps, and removes the settings file: the
    // value a save writes.
    int changeASettingOnlyTheSaveKeeps()
    {
        SetupData* setup = window_->areaManager()->setupData();
        const int knob = setup->knobMouseControl() == 0 ? 1 : 0;
        setup->setKnobMouseControl(knob);
        QFile::remove(settingsFilePath());
        return knob;
    }
    static void expectSaved(int knob)
    {
        QString why;
        const std::optional<DevSettingsContent> saved = parseSettingsFile(readFile(settingsFilePath()), &why);
        ASSERT_TRUE(saved) << why.toStdString();
        ASSERT_TRUE(saved->mouseControl);
        EXPECT_EQ(saved->mouseControl->first, knob);
    }
    static QStringList rows(const updater::AboutView& page)
    {
        QStringList out;
        for (int row = 0; row < 3; ++row)
            out << page.nameLabel(row)->text() + u' ' + page.valueLabel(row)->text();
        return out;
    }

    // Set before SetUp: the firmware package's launcher is this script, which starts the updater
    // (qb318-fwupdate beside it); else the updater is the launcher.
    const char* firmwareLauncher_ = nullptr;
    TempFolder temp_;
    QString installLog_;
    std::unique_ptr<FtpServer> ftp_;
    std::unique_ptr<HttpServer> http_;
    RecordingDownloadUi downloads_;
    ContinuingPrompts prompts_;
    ScriptedMessageBoxes boxes_;
    std::unique_ptr<MainWindow> window_;
    int closes_ = 0;
    int finishes_ = 0;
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
    EXPECT_TRUE(downloads_.warnings.isEmpty() && downloads_.criticals.isEmpty())
        << (downloads_.warnings + downloads_.criticals).join(u'|').toStdString();
    EXPECT_EQ(closes_, 1);
    // The firmware first: the installer closes the application.
    ASSERT_EQ(prompts_.questions.size(), 2);
    EXPECT_EQ(prompts_.questions[0], updater::FirmUpdater::confirmText());
    EXPECT_TRUE(pumpUntil([&] { return readFile(installLog_).startsWith("installed "); }));
    // It ran from the checked private copy of its package.
    EXPECT_TRUE(inPrivateCopy(readFile(installLog_))) << readFile(installLog_).toStdString();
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

// The program itself, as a user's shell with `ulimit -f` starts it (prlimit --fsize below the
// package's size; SIGXFSZ at its default, whatever this process has): Check for Updates on the
// about page, Start, Yes over the person's own copy of the package. The download cannot be
// written whole; where the signal's default would end the program (status 153, a temporary file
// left), the box and its line on stderr say which file, why, and that it was not changed, and
// the program goes on until a stop signal ends it with status 0. The old package stays byte for
// byte, and nothing is left beside it.
TEST_F(UpdaterDeviceTest, UnderAFileSizeLimitADownloadKeepsTheOldFile)
{
    const char* program = std::getenv("QB318_APP");
    ASSERT_TRUE(program && *program) << "QB318_APP not set";
    ASSERT_TRUE(Xdotool::installed()) << Xdotool::missing();
    const XvfbServer xvfb;
    ASSERT_TRUE(xvfb.ok()) << xvfb.error();
    ASSERT_NO_FATAL_FAILURE(serveFirmwareOnly());
    QSettings(QSettings::UserScope, QStringLiteral("Orvane"), QStringLiteral("QB Editor"))
        .setValue(QStringLiteral("updateURL318"),
            QString::fromStdString(http_->url(std::string("/") + kFirmwareOnly)));
    TempFolder downloads;
    MySettings().setValue(QStringLiteral("download"), downloads.path());
    const QString file = downloads.file(QStringLiteral("QB318_firmware_V1.03.zip"));
    const QByteArray old = "The person's own copy of the package, kept byte for byte.\n";
    ASSERT_TRUE(writeFile(file, old));
    const qint64 packageSize
        = QFileInfo(temp_.file(QStringLiteral("packed/QB318_firmware_V1.03.zip"))).size();
    const long limit = long(packageSize / 2);
    ASSERT_GT(limit, 1024) << "a package the limit cuts";

    const char* asan = std::getenv("ASAN_OPTIONS");
    ChildProcess app;
    std::string error;
    ASSERT_TRUE(app.start("/bin/sh",
        { "-c", "exec \"$@\" 2>&1", "sh", "/usr/bin/env", "--default-signal=XFSZ", "/usr/bin/prlimit",
            "--fsize=" + std::to_string(limit), "--", program },
        { xvfb.displayVariable(), "QT_QPA_PLATFORM=xcb", "QB318_REPORT=1",
            std::string("ASAN_OPTIONS=") + (asan && *asan ? std::string(asan) + ":" : std::string())
                + "detect_leaks=0" },
        error))
        << error;
    Xdotool person(
        xvfb.displayVariable(),
        [](const std::function<bool()>& until, int ms) { return waitUntil(until, ms); }, kSlowMs);
    std::string main;
    ASSERT_NO_FATAL_FAILURE(startUpdateAsAPerson(app, person, main));
    const auto over = [&](const std::string& pattern) {
        std::vector<std::string> windows = person.windowsNamed(pattern);
        std::erase(windows, main);
        return windows;
    };
    std::string line;
    // The "Downloading..." dialog, titled as the question is, comes first; the question over
    // it is the newer window (a client's windows take rising ids).
    std::vector<std::string> shown;
    ASSERT_TRUE(waitUntil([&] { return (shown = over("^tarnQuil QB318$")).size() == 2; }, kSlowMs))
        << "the question whether to overwrite the person's copy, over the progress dialog";
    const std::string question = *std::max_element(shown.begin(), shown.end(),
        [](const std::string& a, const std::string& b) { return std::stoul(a) < std::stoul(b); });
    ASSERT_TRUE(person.run({ "windowfocus", "--sync", question, "key", "Return" }));

    ASSERT_TRUE(app.waitForLine("Failed to write file (" + file.toStdString() + ").", line, 3 * kSlowMs))
        << "the box's text";
    std::vector<std::string> said;
    for (int i = 0; i < 2 && app.readLine(line, kSlowMs); ++i)
        said.push_back(line);
    EXPECT_EQ(said, (std::vector<std::string> { "File too large.", "The file was not changed." }));
    std::vector<std::string> box;
    ASSERT_TRUE(waitUntil([&] { return !(box = over("^tarnQuil QB318$")).empty(); }, kSlowMs)) << "the box";
    EXPECT_EQ(readFile(file), old);
    EXPECT_EQ(listTree(downloads.path()), QStringList { QStringLiteral("QB318_firmware_V1.03.zip") })
        << "nothing left beside it";
    ASSERT_TRUE(person.run({ "windowfocus", "--sync", box.front(), "key", "Return" }));

    ASSERT_TRUE(endsWithStatusZeroAt(app, SIGTERM));
    EXPECT_EQ(readFile(file), old);
    EXPECT_EQ(listTree(downloads.path()), QStringList { QStringLiteral("QB318_firmware_V1.03.zip") });
}

// The program as an ordinary user runs it, at that user's process limit: Continue on the
// firmware update's question cannot start the thread that checks the package. The limit (one
// process) is lowered while the unpacking's thread reads the trusted key, which a FIFO holds
// there: its progress window shows and the question does not exist yet. The box and its line say
// that the update could not be started and why; the program stays open and ends with status 0
// and its settings at a stop signal.
TEST_F(UpdaterDeviceTest, WithoutAThreadForTheCheckTheUpdateIsNotStarted)
{
    ASSERT_TRUE(Xdotool::installed()) << Xdotool::missing();
    ProgramAsUser user("stager");
    std::string error;
    // The device's main firmware older than the package's.
    ASSERT_TRUE(user.prepare(error, { "--versions", "V1.00,V1.02,V1.00" })) << error;
    ASSERT_NO_FATAL_FAILURE(serveFirmwareOnly());
    // The user's settings: the list's address, the download folder; the machine's trusted key.
    ASSERT_NO_FATAL_FAILURE(setUpdateSettings(user, std::string("/") + kFirmwareOnly));
    const std::string key = user.home() + "/ec.pub.pem";
    ASSERT_EQ(::mkfifo(key.c_str(), 0600), 0);
    {
        // Written where root trusts the store, then given to the user, whose store it is.
        const TempFolder machine;
        const ScopedEnv store("QB318_REGISTRY_DIR", QFile::encodeName(machine.path()).toStdString());
        setMachineRegistryString(updater::kTrustedKeysRegistryKey, updater::kTrustedKeysRegistryValue,
            QString::fromStdString(key));
        ASSERT_TRUE(QFile::copy(machine.file(QStringLiteral("machine.hive")),
            QString::fromStdString(user.registryFolder()) + QStringLiteral("/machine.hive")));
    }
    for (const std::string& given : { user.home(), user.registryFolder() })
        ASSERT_TRUE(user.giveToUser(given, error)) << error;

    const XvfbServer xvfb;
    ASSERT_TRUE(xvfb.ok()) << xvfb.error();
    ChildProcess& app = user.program();
    ASSERT_TRUE(user.start(xvfb.displayVariable(), {}, {}, error)) << error;
    Xdotool person(
        xvfb.displayVariable(),
        [](const std::function<bool()>& until, int ms) { return waitUntil(until, ms); }, kSlowMs);
    std::string main;
    ASSERT_NO_FATAL_FAILURE(startUpdateAsAPerson(app, person, main));
    std::string line;
    // The program's windows titled as its boxes, but for those seen.
    const auto over = [&](const std::vector<std::string>& seen) {
        std::vector<std::string> windows = person.windowsNamed("^tarnQuil QB318$");
        std::erase_if(
            windows, [&](const std::string& w) { return w == main || std::ranges::count(seen, w); });
        return windows;
    };
    int writer = -1;
    ASSERT_TRUE(waitUntil(
        [&] { return (writer = ::open(key.c_str(), O_WRONLY | O_NONBLOCK | O_CLOEXEC)) >= 0; }, 3 * kSlowMs))
        << "the unpacking reads the key";
    // Once the program's loop answers, every window it made so far is known to the X server,
    // shown or hidden: the progress windows; the question is made only after the key is read.
    ASSERT_TRUE(app.writeLine("window"));
    ASSERT_TRUE(app.waitForLine("window ", line, kSlowMs));
    std::vector<std::string> seen = person.output({ "search", "--name", "^tarnQuil QB318$" });
    ASSERT_TRUE(user.lowerLimit("--nproc=1", error)) << error;
    const QByteArray pem = readFile(testKeys().ecPublic());
    EXPECT_EQ(::write(writer, pem.constData(), size_t(pem.size())), pem.size());
    ::close(writer);
    std::vector<std::string> question;
    ASSERT_TRUE(waitUntil([&] { return !(question = over(seen)).empty(); }, 3 * kSlowMs))
        << "the question whether to start the firmware update";
    ASSERT_TRUE(person.run({ "windowfocus", "--sync", question.front(), "key", "Return" }));

    const std::string said
        = updater::Launcher::notStartedText(QStringLiteral("Resource temporarily unavailable")).toStdString();
    ASSERT_TRUE(app.waitForLine(said, line, kSlowMs)) << "the line that says so";
    EXPECT_EQ(line, said);
    seen.push_back(question.front());
    std::vector<std::string> box;
    ASSERT_TRUE(waitUntil([&] { return !(box = over(seen)).empty(); }, kSlowMs)) << "the box";
    ASSERT_TRUE(person.run({ "windowfocus", "--sync", box.front(), "key", "Return" }));

    ASSERT_TRUE(endsWithStatusZeroAt(app, SIGTERM));
    QString why;
    EXPECT_TRUE(parseSettingsFile(readFile(QString::fromStdString(user.settingsFile())), &why))
        << why.toStdString();
}

// A download folder whose name is no UTF-8 (Latin-1, as a documents folder may be named, stored
// as its bytes): the package lands there, is unpacked there, and the firmware update goes on.
TEST_F(UpdaterDeviceTest, AFolderNotNamedInUtf8TakesTheUpdate)
{
    const QByteArray folder = QFile::encodeName(temp_.path()) + "/Dok\xfcmente";
    ASSERT_EQ(::mkdir(folder.constData(), 0755), 0);
    MySettings().setValue(QStringLiteral("download"), folder);
    updater::AboutView& page = aboutPage();
    ASSERT_TRUE(pumpUntil([&] { return page.valueLabel(1)->text() == u"V1.02"; }));
    const auto answerer = startUpdate(page, false);
    ASSERT_TRUE(pumpUntil([&] { return finishes_ > 0; }, 6 * kSlowMs));
    EXPECT_TRUE(prompts_.warnings.isEmpty()) << prompts_.warnings.join(u'|').toStdString();
    EXPECT_TRUE(downloads_.warnings.isEmpty() && downloads_.criticals.isEmpty())
        << (downloads_.warnings + downloads_.criticals).join(u'|').toStdString();
    EXPECT_TRUE(pumpUntil([&] { return page.valueLabel(1)->text() == u"V1.03"; }, 3 * kSlowMs))
        << rows(page).join(u'|').toStdString();
    struct stat st { };
    EXPECT_EQ(::stat((folder + "/QB318_firmware_V1.03.zip").constData(), &st), 0) << "the package";
    ASSERT_EQ(::stat((folder + "/QB318_firmware_V1.03").constData(), &st), 0) << "unpacked there";
    EXPECT_TRUE(S_ISDIR(st.st_mode));
    for (const ShownBox& box : boxes_.shown())
        ADD_FAILURE() << "unexpected box: " << box.text.toStdString();
}

TEST_F(UpdaterDeviceTest, APersonWhoReadsTheQuestionCompletesTheUpdate)
{
    updater::AboutView& page = aboutPage();
    ASSERT_TRUE(pumpUntil([&] { return page.valueLabel(1)->text() == u"V1.02"; }));
    updater::WidgetUpdatePrompts boxes;
    updater::setUpdatePrompts(&boxes);
    // Five seconds on the question: longer than a progress dialog waits before it shows itself.
    PatientPerson person(5000);
    const auto answerer = startUpdate(page, false);
    ASSERT_TRUE(pumpUntil([&] { return finishes_ > 0; }, 6 * kSlowMs));
    EXPECT_EQ(person.answered(), 1);
    EXPECT_GE(person.longestOpenMs(), 5000);
    EXPECT_TRUE(person.progressSeen().isEmpty()) << person.progressSeen().join(u'|').toStdString();
    EXPECT_TRUE(pumpUntil([&] { return page.valueLabel(1)->text() == u"V1.03"; }, 3 * kSlowMs))
        << rows(page).join(u'|').toStdString();
    EXPECT_TRUE(downloads_.warnings.isEmpty() && downloads_.criticals.isEmpty())
        << (downloads_.warnings + downloads_.criticals).join(u'|').toStdString();
    EXPECT_EQ(closes_, 0);
    for (const ShownBox& box : boxes_.shown())
        ADD_FAILURE() << "unexpected box: " << box.text.toStdString();
}

TEST_F(UpdaterDeviceTest, FirmwareChangedBeforeItsStartIsNotFlashed)
{
    updater::AboutView& page = aboutPage();
    ASSERT_TRUE(pumpUntil([&] { return page.valueLabel(1)->text() == u"V1.02"; }));
    // While the person reads the question, another program rewrites the unpacked firmware.
    const QString firmware = temp_.file(QStringLiteral("QB318_firmware_V1.03/qb318-firmware.txt"));
    prompts_.beforeAnswer = [&] { ASSERT_TRUE(writeFile(firmware, "main V6.66\n")); };
    const auto answerer = startUpdate(page, false);
    ASSERT_TRUE(pumpUntil([&] { return finishes_ > 0; }, 6 * kSlowMs));
    EXPECT_EQ(prompts_.questions.size(), 1);
    ASSERT_EQ(prompts_.warnings.size(), 1);
    EXPECT_TRUE(prompts_.warnings[0].contains(QStringLiteral("qb318-firmware.txt")))
        << prompts_.warnings[0].toStdString();
    EXPECT_EQ(askedAgain(page), QStringLiteral("V1.02"));
}

TEST_F(UpdaterDeviceTest, AnInstallerEndsTheUpdateAndTheApplication)
{
    QSettings(QSettings::UserScope, QStringLiteral("Orvane"), QStringLiteral("QB Editor"))
        .setValue(QStringLiteral("updateURL318"), QString::fromStdString(http_->url("/xml/three.xml")));
    updater::AboutView& page = aboutPage();
    ASSERT_TRUE(pumpUntil([&] { return page.valueLabel(1)->text() == u"V1.02"; }));
    // The application's own closing, in its own event loop: the first installer's start ends it,
    // whichever package unpacked first.
    updater::setApplicationCloser({});
    std::unique_ptr<DialogAnswerer> answerer;
    QTimer::singleShot(0, [&] { answerer = startUpdate(page, true); });
    EXPECT_EQ(execUntilQuit(6 * kSlowMs), 0);
    EXPECT_FALSE(window_->isVisible());
    EXPECT_EQ(finishes_, 1);
    // The firmware first, then one installer; the other installer never asked.
    ASSERT_EQ(prompts_.questions.size(), 2) << prompts_.questions.join(u'|').toStdString();
    EXPECT_EQ(prompts_.questions[0], updater::FirmUpdater::confirmText());
    EXPECT_TRUE(prompts_.questions[1].contains(QStringLiteral("installer")))
        << prompts_.questions[1].toStdString();
    EXPECT_TRUE(pumpUntil([&] { return readFile(installLog_).startsWith("installed "); }));
    EXPECT_EQ(readFile(installLog_).count('\n'), 1) << readFile(installLog_).toStdString();
    EXPECT_TRUE(prompts_.warnings.isEmpty()) << prompts_.warnings.join(u'|').toStdString();
}

// A firmware write cut short can leave the device unusable. While the (slow) flash runs, the
// close button and a logout's SIGTERM leave the window and the updater alone; the device comes
// back with its new firmware, and only then does the window close, as the signal asked.
TEST_F(UpdaterDeviceTest, ClosingAndStopSignalsWaitForTheFlash)
{
    const HeldFlash flash(temp_);
    updater::AboutView& page = aboutPage();
    ASSERT_TRUE(pumpUntil([&] { return page.valueLabel(1)->text() == u"V1.02"; }));
    const StopSignals stopSignals(window_.get());
    ASSERT_TRUE(stopSignals.isInstalled());
    std::unique_ptr<DialogAnswerer> answerer;
    const pid_t flasher = startHeldFlash(page, flash, answerer);
    ASSERT_GT(flasher, 0);

    window_->areaManager()->toolArea()->slotCloseButtonClicked();
    ASSERT_EQ(boxes_.shown().size(), 1u);
    EXPECT_EQ(boxes_.shown()[0].text, MainWindow::updateRunningText());
    EXPECT_TRUE(window_->isVisible());
    ASSERT_EQ(::kill(::getpid(), SIGTERM), 0);
    ASSERT_TRUE(pumpUntil([&] { return window_->isClosePending(); }));
    EXPECT_TRUE(window_->isVisible());
    // Not ended, and not collected: it still runs.
    EXPECT_EQ(updater::RunningUpdaters::instance().count(), 1);
    EXPECT_EQ(::kill(flasher, 0), 0);
    EXPECT_EQ(finishes_, 0);
    EXPECT_EQ(boxes_.shown().size(), 1u);

    ASSERT_TRUE(flash.release());
    ASSERT_TRUE(pumpUntil([&] { return finishes_ > 0; }, 6 * kSlowMs));
    EXPECT_TRUE(prompts_.warnings.isEmpty()) << prompts_.warnings.join(u'|').toStdString();
    EXPECT_TRUE(pumpUntil([&] { return page.valueLabel(1)->text() == u"V1.03"; }, 3 * kSlowMs))
        << rows(page).join(u'|').toStdString();
    EXPECT_TRUE(pumpUntil([&] { return !window_->isVisible(); }));
    EXPECT_EQ(updater::RunningUpdaters::instance().count(), 0);
    EXPECT_EQ(boxes_.shown().size(), 1u);
}

// A person clicked close during the (slow) flash and left the box about it open when a stop
// signal comes (Ctrl+C, a closed terminal, a logout). The flash runs to its end; then the box is
// answered and the application ends from its own loop with status 0, as on its close button,
// the settings saved with what the user had changed.
struct FlashStopRow {
    const char* name;
    int signal;
};

class UpdaterStopSignalTest : public UpdaterDeviceTest,
                              public ::testing::WithParamInterface<FlashStopRow> { };

TEST_P(UpdaterStopSignalTest, TheBoxOpenDuringTheFlashIsAnsweredOnceItEnds)
{
    const HeldFlash flash(temp_);
    updater::AboutView& page = aboutPage();
    ASSERT_TRUE(pumpUntil([&] { return page.valueLabel(1)->text() == u"V1.02"; }));
    const StopSignals stopSignals(window_.get());
    ASSERT_TRUE(stopSignals.isInstalled());
    const int knob = changeASettingOnlyTheSaveKeeps();
    std::unique_ptr<DialogAnswerer> answerer;
    const pid_t flasher = startHeldFlash(page, flash, answerer);
    ASSERT_GT(flasher, 0);

    // From here the boxes run modally, as in the program, inside its loop.
    QStringList shown;
    MyMessageBox::setRunner([&](MyMessageBox& box) {
        shown << box.text();
        return box.exec();
    });
    QTimer::singleShot(
        0, window_.get(), [&] { window_->areaManager()->toolArea()->slotCloseButtonClicked(); });
    bool signalled = false;
    bool released = false;
    bool waitedForTheFlash = false;
    QTimer person;
    QObject::connect(&person, &QTimer::timeout, window_.get(), [&] {
        auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
        const bool boxOpen = box && box->isVisible() && box->text() == MainWindow::updateRunningText();
        if (!signalled && boxOpen) {
            signalled = true;
            ::kill(::getpid(), GetParam().signal);
        } else if (signalled && !released && window_->isClosePending()) {
            released = true;
            waitedForTheFlash = boxOpen && window_->isVisible() && ::kill(flasher, 0) == 0
                && updater::RunningUpdaters::instance().count() == 1;
            flash.release();
        }
    });
    person.start(10);
    EXPECT_EQ(execUntilQuit(6 * kSlowMs), 0);
    person.stop();
    // No one answers a box from here: the device's leaving below may show one.
    boxes_.install();

    EXPECT_TRUE(released) << "the stop waited for the flash";
    EXPECT_TRUE(waitedForTheFlash);
    EXPECT_EQ(shown, QStringList { MainWindow::updateRunningText() });
    EXPECT_FALSE(window_->isVisible());
    EXPECT_EQ(QApplication::activeModalWidget(), nullptr);
    EXPECT_EQ(updater::RunningUpdaters::instance().count(), 0);
    expectSaved(knob);
    EXPECT_EQ(askedAgain(page), QStringLiteral("V1.03"));
}

INSTANTIATE_TEST_SUITE_P(Signals, UpdaterStopSignalTest,
    ::testing::Values(FlashStopRow { "Interrupt", SIGINT }, FlashStopRow { "Terminate", SIGTERM },
        FlashStopRow { "HangUp", SIGHUP }),
    [](const ::testing::TestParamInfo<FlashStopRow>& info) { return std::string(info.param.name); });

// A stop signal at the end of a firmware update, in the application's own loop: during the
// (slow) flash, or once the flash has ended and the installer's question of the tools is open.
// The flash runs to its end and the device comes back on its new firmware; what the end of the
// update shows is answered as Escape answers it (the installer is not started); the application
// ends once, with status 0 and its settings written.
struct FlashEndStopRow {
    const char* name;
    bool withTools;
    bool atTheQuestion; // else during the flash
    int signal;
};

class StopAtTheFlashsEndTest : public UpdaterDeviceTest,
                               public ::testing::WithParamInterface<FlashEndStopRow> { };

TEST_P(StopAtTheFlashsEndTest, EndsOnceAfterTheFlashWithTheSettings)
{
    const FlashEndStopRow& row = GetParam();
    const HeldFlash flash(temp_);
    updater::AboutView& page = aboutPage();
    ASSERT_TRUE(pumpUntil([&] { return page.valueLabel(1)->text() == u"V1.02"; }));
    const StopSignals stopSignals(window_.get());
    ASSERT_TRUE(stopSignals.isInstalled());
    ModalPrompts prompts;
    updater::setUpdatePrompts(&prompts);
    const int knob = changeASettingOnlyTheSaveKeeps();
    int saves = 0;
    QObject::connect(window_.get(), &MainWindow::settingsFileSaved, window_.get(), [&] { ++saves; });
    std::unique_ptr<DialogAnswerer> answerer;
    const pid_t flasher = startHeldFlash(page, flash, answerer, row.withTools);
    ASSERT_GT(flasher, 0);

    bool signalled = false;
    bool released = false;
    bool waitedForTheFlash = false;
    if (row.atTheQuestion) {
        ASSERT_TRUE(flash.release());
        released = true;
    } else {
        signalled = true;
        ASSERT_EQ(::kill(::getpid(), row.signal), 0);
    }
    QTimer person;
    QObject::connect(&person, &QTimer::timeout, window_.get(), [&] {
        auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
        if (!signalled && box && box->isVisible() && prompts.asked.size() == 1) {
            signalled = true;
            ::kill(::getpid(), row.signal);
        } else if (!released && window_->isClosePending()) {
            released = true;
            waitedForTheFlash = window_->isVisible() && ::kill(flasher, 0) == 0
                && updater::RunningUpdaters::instance().count() == 1;
            flash.release();
        }
    });
    person.start(10);
    EXPECT_EQ(execUntilQuit(6 * kSlowMs), 0);
    person.stop();

    EXPECT_TRUE(signalled && released);
    EXPECT_TRUE(row.atTheQuestion || waitedForTheFlash) << "the stop waited for the flash";
    EXPECT_FALSE(window_->isVisible());
    EXPECT_EQ(QApplication::activeModalWidget(), nullptr);
    EXPECT_EQ(updater::RunningUpdaters::instance().count(), 0);
    EXPECT_EQ(finishes_, 1);
    EXPECT_EQ(saves, 1);
    // The installer's question, answered Cancel: the installer never started.
    ASSERT_EQ(prompts.asked.size(), row.withTools ? 1 : 0) << prompts.asked.join(u'|').toStdString();
    if (row.withTools) {
        EXPECT_TRUE(prompts.asked[0].startsWith(
            QStringLiteral("This application will terminate after the QB318 Tools installer launches.")))
            << prompts.asked[0].toStdString();
        EXPECT_EQ(prompts.answers, QList<bool> { false });
    }
    EXPECT_EQ(closes_, 0);
    EXPECT_FALSE(QFileInfo::exists(installLog_));
    EXPECT_TRUE(prompts.warnings.isEmpty()) << prompts.warnings.join(u'|').toStdString();
    for (const ShownBox& box : boxes_.shown())
        ADD_FAILURE() << "unexpected box: " << box.text.toStdString();
    expectSaved(knob);
    EXPECT_EQ(askedAgain(page), QStringLiteral("V1.03"));
}

INSTANTIATE_TEST_SUITE_P(Updates, StopAtTheFlashsEndTest,
    ::testing::Values(FlashEndStopRow { "ToolsTooTerminateDuringTheFlash", true, false, SIGTERM },
        FlashEndStopRow { "ToolsTooHangUpDuringTheFlash", true, false, SIGHUP },
        FlashEndStopRow { "ToolsTooInterruptAtTheInstallersQuestion", true, true, SIGINT },
        FlashEndStopRow { "FirmwareOnlyTerminateDuringTheFlash", false, false, SIGTERM }),
    [](const ::testing::TestParamInfo<FlashEndStopRow>& info) { return std::string(info.param.name); });

// A firmware package signed as the maker's whose flash fails: its firmware holds a version text
// the device refuses (longer than 7 characters), or something fails once the device is off the
// bus. The update stops before the installer's question; the device is on the bus with the
// firmware it had, and the window shows it again.
struct FailedFlashRow {
    const char* name;
    const char* firmware;
    bool failOffTheBus; // the flash cannot say that it holds
};

class FailedFlashTest : public UpdaterDeviceTest, public ::testing::WithParamInterface<FailedFlashRow> { };

TEST_P(FailedFlashTest, TheWindowShowsTheDeviceAgain)
{
    const FailedFlashRow& row = GetParam();
    // The package the list offers, packed by hand: the maker's tool refuses such a firmware.
    const QString byHand = temp_.file(QStringLiteral("by-hand"));
    ASSERT_TRUE(QDir().mkpath(byHand));
    const QString archive = byHand + QStringLiteral("/QB318_firmware_V1.03.zip");
    ASSERT_TRUE(writeFirmwarePackage(
        archive, toolFromEnvironment("QB318_FWUPDATE"), row.firmware, testKeys().ecPrivate()));
    ASSERT_TRUE(ftp_->writeContent("qb318/QB318_firmware_V1.03.zip", readFile(archive).toStdString()));
    const QString hold = temp_.file(QStringLiteral("flash-hold"));
    ScopedEnv slowFlash;
    if (row.failOffTheBus) {
        ASSERT_TRUE(QDir().mkpath(hold + QStringLiteral(".flashing")));
        slowFlash.set("QB318_FWUPDATE_HOLD", QFile::encodeName(hold).toStdString());
    }
    updater::AboutView& page = aboutPage();
    ASSERT_TRUE(pumpUntil([&] { return page.valueLabel(1)->text() == u"V1.02"; }));

    const auto answerer = startUpdate(page, true);
    ASSERT_TRUE(pumpUntil([&] { return finishes_ > 0; }, 6 * kSlowMs));
    EXPECT_EQ(prompts_.questions, QStringList { updater::FirmUpdater::confirmText() });
    EXPECT_EQ(closes_, 0);
    EXPECT_TRUE(prompts_.warnings.isEmpty()) << prompts_.warnings.join(u'|').toStdString();
    EXPECT_EQ(QFileInfo::exists(hold + QStringLiteral(".flashing.part")), row.failOffTheBus)
        << "the device left the bus";
    std::string error;
    const auto info = device->control("info", error);
    ASSERT_TRUE(info) << error;
    EXPECT_EQ(info->front().rfind("plugged 1", 0), 0u) << info->front();
    // Asked afresh, the device answers through the window, which shows it with its old firmware.
    page.valueLabel(1)->clear();
    page.slotFirmwareVersionRequest();
    EXPECT_TRUE(pumpUntil(
        [&] {
            return page.valueLabel(1)->text() == u"V1.02" && !window_->areaManager()->isMaskShown()
                && !window_->isBusy();
        },
        3 * kSlowMs))
        << rows(page).join(u'|').toStdString();
    for (const ShownBox& box : boxes_.shown())
        ADD_FAILURE() << "unexpected box: " << box.text.toStdString();
}

INSTANTIATE_TEST_SUITE_P(Packages, FailedFlashTest,
    ::testing::Values(FailedFlashRow { "VersionTooLong", "main V1.03-beta\n", false },
        FailedFlashRow { "FailureOffTheBus", "main V1.03\n", true }),
    [](const ::testing::TestParamInfo<FailedFlashRow>& info) { return std::string(info.param.name); });

// Started as `tarnQuil_QB318 2>&1 | tee log`, then Ctrl+C in that terminal: tee ends while the
// firmware is flashed. The updater prints its progress on, into the log beside its copy, and
// the device comes back with its new firmware.
TEST_F(UpdaterDeviceTest, TheFlashOutlivesTheReaderOfTheApplicationsOutput)
{
    const HeldFlash flash(temp_);
    updater::AboutView& page = aboutPage();
    ASSERT_TRUE(pumpUntil([&] { return page.valueLabel(1)->text() == u"V1.02"; }));
    std::unique_ptr<DialogAnswerer> answerer;
    bool redirected = false;
    bool flashed = false;
    bool printedOn = false;
    QString log;
    QByteArray printed;
    {
        // Nothing is said here: this process's output is the pipe.
        OutputThroughPipe output;
        redirected = output.isSet();
        answerer = startUpdate(page, false);
        flashed = pumpUntil([&] { return flash.begun() || finishes_ > 0; }, 6 * kSlowMs) && finishes_ == 0;
        output.endReader();
        // The log beside the copy the updater runs in: two more lines there, and at least one
        // of them came after the reader had gone.
        const pid_t flasher = flash.flasher();
        log = QFileInfo(QStringLiteral("/proc/%1/cwd").arg(flasher)).symLinkTarget() + QStringLiteral(".log");
        const qsizetype before = readFile(log).count('\n');
        printedOn
            = pumpUntil([&] { return readFile(log).count('\n') >= before + 2 || finishes_ > 0; }, 6 * kSlowMs)
            && finishes_ == 0;
        printed = readFile(log);
        flash.release();
        pumpUntil([&] { return finishes_ > 0; }, 6 * kSlowMs);
    }
    ASSERT_TRUE(redirected);
    EXPECT_TRUE(flashed);
    EXPECT_TRUE(printedOn) << log.toStdString() << ":\n" << printed.toStdString();
    EXPECT_TRUE(printed.contains("qb318-fwupdate: writing the firmware")) << printed.toStdString();
    ASSERT_EQ(finishes_, 1);
    EXPECT_TRUE(prompts_.warnings.isEmpty()) << prompts_.warnings.join(u'|').toStdString();
    EXPECT_TRUE(pumpUntil([&] { return page.valueLabel(1)->text() == u"V1.03"; }, 3 * kSlowMs))
        << rows(page).join(u'|').toStdString();
    // Its copy went with it, and the log beside it.
    EXPECT_FALSE(QFileInfo::exists(log)) << log.toStdString();
    EXPECT_FALSE(QFileInfo::exists(log.chopped(4))) << log.toStdString();
}

// The updater's progress cannot be written while the device is off the bus (a full file
// system, a pipe whose reader went away): the lines are lost, and the flash goes on to the new
// firmware.
struct LostOutputRow {
    const char* name;
    const char* launcher;
};

class LostProgressTest : public UpdaterDeviceTest, public ::testing::WithParamInterface<LostOutputRow> {
protected:
    LostProgressTest() { firmwareLauncher_ = GetParam().launcher; }
};

TEST_P(LostProgressTest, TheFlashEndsOnTheNewFirmware)
{
    const HeldFlash flash(temp_);
    updater::AboutView& page = aboutPage();
    ASSERT_TRUE(pumpUntil([&] { return page.valueLabel(1)->text() == u"V1.02"; }));
    std::unique_ptr<DialogAnswerer> answerer;
    const pid_t flasher = startHeldFlash(page, flash, answerer);
    ASSERT_GT(flasher, 0);
    // Off the bus, it writes nothing but its progress: two lines of it tried, and lost.
    const qint64 before = ioCounter(flasher, "syscw");
    ASSERT_GE(before, 0);
    EXPECT_TRUE(
        pumpUntil([&] { return ioCounter(flasher, "syscw") >= before + 2 || finishes_ > 0; }, 6 * kSlowMs));
    EXPECT_EQ(finishes_, 0) << "the updater ended with the device off the bus";

    ASSERT_TRUE(flash.release());
    ASSERT_TRUE(pumpUntil([&] { return finishes_ > 0; }, 6 * kSlowMs));
    EXPECT_TRUE(prompts_.warnings.isEmpty()) << prompts_.warnings.join(u'|').toStdString();
    EXPECT_TRUE(pumpUntil([&] { return page.valueLabel(1)->text() == u"V1.03"; }, 3 * kSlowMs))
        << rows(page).join(u'|').toStdString();
}

const LostOutputRow kLostOutputRows[] = {
    { "FullFileSystem", "exec ./qb318-fwupdate \"$@\" >/dev/full 2>&1" },
    // The pipe's reading end is opened only to open its writing end without waiting, then closed.
    { "PipeWithoutReader", "mkfifo output && exec ./qb318-fwupdate \"$@\" 3<>output >output 2>&1 3<&-" },
};

INSTANTIATE_TEST_SUITE_P(Outputs, LostProgressTest, ::testing::ValuesIn(kLostOutputRows),
    [](const auto& info) { return std::string(info.param.name); });

// Counts the device's version answers. [receive-thread]
class VersionAnswers final : public StubUnknown<IStatusObserver> {
public:
    HRESULT onStatusChanged(uint32_t type, const void*, int32_t) override
    {
        if (type == kMemStatusVersions)
            count.fetch_add(1);
        return S_OK;
    }
    std::atomic<int> count { 0 };
};

TEST_F(UpdaterDeviceTest, VersionsLateAfterATimeOutStillFillTheRows)
{
    window_ = std::make_unique<MainWindow>();
    // The window asks for the versions when it takes the device. That answer must be in before
    // the device leaves, or the page below would take it for the answer to its own request.
    IModelService* model = window_->areaManager()->setupData()->modelService();
    ASSERT_NE(model, nullptr);
    VersionAnswers answers;
    ASSERT_EQ(model->addStatusObserver(&answers), S_OK);
    window_->initialize(QString());
    window_->show();
    const bool settled = pumpUntil(
        [&] { return !window_->isBusy() && !window_->areaManager()->mask() && answers.count.load() > 0; });
    model->removeStatusObserver(&answers);
    ASSERT_TRUE(settled);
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

// The program as an ordinary user runs it, its process limit lowered to one process while it
// runs: Qt's network access cannot start its thread. Check for Updates, pressed on the about page
// at the limit, and a download started at the limit from the update dialog (the package over
// HTTP) each end at once with a box, its text on stderr too, that says which thread could not be
// started and why, not that the Internet cannot be reached a minute later; the program stays
// open and ends with status 0 and its settings at a stop signal.
struct NetworkThreadRow {
    const char* name;
    bool download; // else the check itself
};

void PrintTo(const NetworkThreadRow& row, std::ostream* os)
{
    *os << row.name;
}

class NetworkThreadTest : public UpdaterDeviceTest,
                          public ::testing::WithParamInterface<NetworkThreadRow> { };

TEST_P(NetworkThreadTest, TheBoxNamesTheThreadThatCouldNotBeStarted)
{
    const NetworkThreadRow& row = GetParam();
    ASSERT_TRUE(Xdotool::installed()) << Xdotool::missing();
    ProgramAsUser user("netthread");
    std::string error;
    ASSERT_TRUE(user.prepare(error, { "--versions", "V1.00,V1.02,V1.00" })) << error;
    // The firmware package over HTTP, as the list names it.
    const QString packed = temp_.file(QStringLiteral("packed/QB318_firmware_V1.03.zip"));
    ASSERT_TRUE(http_->writeContent("qb318/QB318_firmware_V1.03.zip", readFile(packed).toStdString()));
    ASSERT_TRUE(http_->writeContent("xml/http.xml",
        R"(<?xml version="1.0" encoding="UTF-8"?>
<updates><os type="win64">
  <updater type="firmware" key="Main" ver="01030000" name="QB318 Firmware">
    <file>)" + http_->url("/qb318/QB318_firmware_V1.03.zip")
            + R"(</file>
  </updater>
</os></updates>)"));
    ASSERT_NO_FATAL_FAILURE(setUpdateSettings(user, "/xml/http.xml"));
    ASSERT_TRUE(user.giveToUser(user.home(), error)) << error;

    const XvfbServer xvfb;
    ASSERT_TRUE(xvfb.ok()) << xvfb.error();
    ChildProcess& app = user.program();
    ASSERT_TRUE(user.start(xvfb.displayVariable(), {}, {}, error)) << error;
    Xdotool person(
        xvfb.displayVariable(),
        [](const std::function<bool()>& until, int ms) { return waitUntil(until, ms); }, kSlowMs);
    std::string main;
    const QString reason = QStringLiteral("Resource temporarily unavailable");
    const std::string said = (row.download ? updater::Downloader::threadFailureText(reason)
                                           : updater::ConfirmUpdate::threadFailureText(reason))
                                 .toStdString();
    std::string line;
    if (row.download) {
        // The limit lowered while the update dialog shows; then Start.
        ASSERT_NO_FATAL_FAILURE(startUpdateAsAPerson(
            app, person, main, [&] { ASSERT_TRUE(user.lowerLimit("--nproc=1", error)) << error; }));
        ASSERT_TRUE(app.waitForLine(said, line, kSlowMs)) << "the line that says so";
    } else {
        ASSERT_TRUE(app.waitForLine("console up", line, kSlowMs)) << "the program runs and took the device";
        ASSERT_TRUE(app.writeLine("window"));
        ASSERT_TRUE(app.waitForLine("window ", line, kSlowMs));
        main = line.substr(7);
        person.setHostWindow(main);
        ASSERT_TRUE(person.run({ "windowfocus", "--sync", main, "key", "alt+a" }));
        ASSERT_TRUE(user.lowerLimit("--nproc=1", error)) << error;
        // The button works once the device's versions are in: pressed until the program says so.
        ASSERT_TRUE(waitUntil(
            [&] {
                while (app.readLine(line, 1))
                    if (line.starts_with(said))
                        return true;
                EXPECT_TRUE(person.run(Xdotool::clickAt(2 + 18 + 20, 29 + 168 + 10)));
                return false;
            },
            3 * kSlowMs))
            << "the line that says so";
    }
    EXPECT_EQ(line, said);
    // The box is the newest of the windows titled so but the main one: a progress dialog before
    // it came first (a client's windows take rising ids).
    std::string box;
    ASSERT_TRUE(waitUntil(
        [&] {
            std::vector<std::string> all = person.output({ "search", "--name", "^tarnQuil QB318$" });
            std::erase(all, main);
            const auto older
                = [](const std::string& a, const std::string& b) { return std::stoul(a) < std::stoul(b); };
            box = all.empty() ? std::string() : *std::ranges::max_element(all, older);
            return !box.empty() && std::ranges::count(person.windowsNamed("^tarnQuil QB318$"), box) == 1;
        },
        kSlowMs))
        << "the box";
    EXPECT_TRUE(person.windowsNamed("^Confirm Update$").empty());
    ASSERT_TRUE(person.run({ "windowfocus", "--sync", box, "key", "Return" }));
    EXPECT_TRUE(waitUntil(
        [&] { return std::ranges::count(person.windowsNamed("^tarnQuil QB318$"), box) == 0; }, kSlowMs))
        << "the box was not answered";

    ASSERT_TRUE(endsWithStatusZeroAt(app, SIGTERM));
    QString why;
    EXPECT_TRUE(parseSettingsFile(readFile(QString::fromStdString(user.settingsFile())), &why))
        << why.toStdString();
}

INSTANTIATE_TEST_SUITE_P(Limits, NetworkThreadTest,
    ::testing::Values(NetworkThreadRow { "CheckForUpdates", false }, NetworkThreadRow { "Download", true }),
    [](const ::testing::TestParamInfo<NetworkThreadRow>& info) { return std::string(info.param.name); });

} // namespace
} // namespace qb::test
