#include "updater/Launcher.h"
#include "updater/PrivateFolder.h"

#include "support/TestFiles.h"

#include <QCoreApplication>
#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSignalSpy>
#include <QTimer>

#include <gtest/gtest.h>

namespace qb::test {
namespace {

using updater::FirmUpdater;
using updater::InstallerCommand;
using updater::LaunchContext;
using updater::ToolsUpdater;
using updater::UpdateAction;

// Records every message box and answers the questions.
class RecordingPrompts : public updater::UpdatePrompts {
public:
    bool answer = true;
    QStringList questions;
    QList<Qt::TextFormat> formats;
    QStringList warnings;

    bool askContinue(QObject*, const QString& text, Qt::TextFormat format) override
    {
        questions << text;
        formats << format;
        return answer;
    }
    void warn(QObject*, const QString& text) override { warnings << text; }
};

struct Start {
    QString program;
    QStringList arguments;
};

class LauncherTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        updater::setUpdatePrompts(&prompts_);
        // The process's private folder: what an earlier test left there is not this one's.
        const QString folder = updater::privateTempFolder();
        ASSERT_FALSE(folder.isEmpty());
        for (const QFileInfo& entry : QDir(folder).entryInfoList(QDir::NoDotAndDotDot | QDir::AllEntries))
            ASSERT_TRUE(entry.isDir() && !entry.isSymLink() ? QDir(entry.filePath()).removeRecursively()
                                                            : QFile::remove(entry.filePath()));
    }
    void TearDown() override { updater::setUpdatePrompts(nullptr); }

    // The application's context with the test's prompts; starts are recorded, and made for real
    // when startForReal is set. Runs as administrator unless told otherwise.
    LaunchContext context(bool startForReal = false)
    {
        LaunchContext c = updater::applicationLaunchContext();
        c.isAdministrator = [this] { return administrator_; };
        auto realStart = c.startDetached;
        c.startDetached = [this, realStart, startForReal](
                              const QString& program, const QStringList& arguments, const QString& folder) {
            starts_.push_back({ program, arguments });
            folders_ << folder;
            return startForReal ? realStart(program, arguments, folder) : startAnswer_;
        };
        c.closeApplication = [this] { ++closes_; };
        return c;
    }

    // A script that writes its arguments to "marker" in the folder it runs in and ends with
    // body; its digest, as a signed manifest would list it, goes to digest_.
    QString script(const QString& name, const QByteArray& body)
    {
        const QString path = temp_.file(name);
        const QByteArray text = "#!/bin/sh\nprintf '%s\\n' \"$@\" > marker\n" + body;
        EXPECT_TRUE(writeFile(path, text, true));
        digest_ = QCryptographicHash::hash(text, QCryptographicHash::Sha256);
        return path;
    }
    QString marker() const { return temp_.file(QStringLiteral("marker")); }

    // Runs a launcher to its report and waits until nothing more can come from it.
    QList<bool> run(UpdateAction& action)
    {
        QSignalSpy finished(&action, &UpdateAction::finished);
        action.execute();
        EXPECT_TRUE(pumpUntil([&] { return !finished.isEmpty(); }));
        EXPECT_TRUE(pumpUntil([&] {
            const auto* process = action.findChild<QProcess*>();
            return !process || process->state() == QProcess::NotRunning;
        }));
        QCoreApplication::processEvents();
        QList<bool> reports;
        for (const QList<QVariant>& r : finished)
            reports << r.at(0).toBool();
        return reports;
    }

    TempFolder temp_;
    RecordingPrompts prompts_;
    QByteArray digest_;
    std::vector<Start> starts_;
    QStringList folders_;
    bool administrator_ = true;
    bool startAnswer_ = true;
    int closes_ = 0;
};

struct ExitCase {
    const char* name;
    const char* body;
    bool goesOn;
};

class FirmUpdaterExitTest : public LauncherTest, public ::testing::WithParamInterface<ExitCase> { };

TEST_P(FirmUpdaterExitTest, ExitCodeDecides)
{
    const QString program = script(QStringLiteral("fw.exe"), GetParam().body);
    FirmUpdater launcher(nullptr, program, digest_, {}, context());
    EXPECT_EQ(run(launcher), QList<bool> { GetParam().goesOn });
    EXPECT_EQ(readFile(marker()), "-r\n");
    ASSERT_EQ(prompts_.questions.size(), 1);
    EXPECT_EQ(prompts_.questions[0], FirmUpdater::confirmText());
    EXPECT_EQ(prompts_.formats[0], Qt::RichText);
    EXPECT_TRUE(prompts_.warnings.isEmpty());
}

const ExitCase kExitCases[] = {
    { "ZeroStops", "exit 0\n", false },
    { "OneGoesOn", "exit 1\n", true },
    { "AnyOtherCodeGoesOn", "exit 200\n", true },
    { "CrashStopsOnce", "kill -KILL $$\n", false },
};

INSTANTIATE_TEST_SUITE_P(Codes, FirmUpdaterExitTest, ::testing::ValuesIn(kExitCases),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(LauncherTest, FirmwareTextNamesTheModel)
{
    EXPECT_EQ(FirmUpdater::confirmText(),
        "The system starts the QB318 firmware update.<BR><BR>Close other applications before updating.<BR><B>"
        "While updating, make sure to never turn off the power of the QB318 or unplug the cables.</B>");
}

TEST_F(LauncherTest, FirmwareUpdaterThatCannotStartStops)
{
    // Signed, but its interpreter is missing.
    const QString program = temp_.file(QStringLiteral("fw.exe"));
    const QByteArray text = "#!/nonexistent/sh\nexit 1\n";
    ASSERT_TRUE(writeFile(program, text, true));
    FirmUpdater launcher(
        nullptr, program, QCryptographicHash::hash(text, QCryptographicHash::Sha256), {}, context());
    EXPECT_EQ(run(launcher), QList<bool> { false });
    EXPECT_FALSE(QFileInfo::exists(marker()));
}

TEST_F(LauncherTest, ProgramSwappedAfterItsCheckIsNotWhatStarts)
{
    for (const bool firmware : { true, false }) {
        SCOPED_TRACE(firmware);
        QFile::remove(marker());
        const QString program = script(QStringLiteral("fw.exe"), "exit 1\n");
        LaunchContext c = context(true);
        // Between the check and the start the program is replaced, as another process could.
        const auto stage = c.stage;
        c.stage = [stage](QObject* parent, const QString& path, const QByteArray& digest) {
            const QString copy = stage(parent, path, digest);
            EXPECT_TRUE(writeFile(path, "#!/bin/sh\ntouch swapped\nexit 1\n", true));
            return copy;
        };
        std::unique_ptr<UpdateAction> launcher;
        if (firmware)
            launcher = std::make_unique<FirmUpdater>(
                nullptr, program, digest_, QMap<std::int32_t, std::int32_t> {}, c);
        else
            launcher = std::make_unique<ToolsUpdater>(nullptr, program, digest_,
                QMap<std::int32_t, std::int32_t> {}, QStringLiteral("QB318 Tools"), c);
        EXPECT_EQ(run(*launcher), QList<bool> { true });
        const QByteArray expected = firmware ? "-r\n" : "\n";
        EXPECT_TRUE(pumpUntil([&] { return readFile(marker()) == expected; }));
        EXPECT_FALSE(QFileInfo::exists(temp_.file(QStringLiteral("swapped"))));
    }
    // The installer ran in its package's folder, from a copy in the private folder.
    ASSERT_EQ(starts_.size(), 1u);
    EXPECT_EQ(folders_, QStringList { temp_.path() });
    EXPECT_TRUE(starts_[0].program.startsWith(updater::privateTempFolder() + u'/'))
        << starts_[0].program.toStdString();
}

// Programs that must never start, for both kinds of launcher.
struct RefusalCase {
    const char* name;
    // Spoils the program or the digest the launcher is given.
    void (*spoil)(const QString& program, QByteArray& digest);
    bool firmware;
};

void tamper(const QString& program, QByteArray&)
{
    QFile file(program);
    ASSERT_TRUE(file.open(QIODevice::Append));
    file.write("touch extra\n");
}
void otherDigest(const QString&, QByteArray& digest)
{
    digest = QCryptographicHash::hash("another program", QCryptographicHash::Sha256);
}
void noDigest(const QString&, QByteArray& digest)
{
    digest.clear();
}
void linkTo(const QString& program, QByteArray&)
{
    // The launcher path becomes a link to the genuine program.
    const QString real = program + QStringLiteral(".real");
    ASSERT_TRUE(QFile::rename(program, real));
    ASSERT_TRUE(QFile::link(real, program));
}
void removeProgram(const QString& program, QByteArray&)
{
    ASSERT_TRUE(QFile::remove(program));
}

class LauncherRefusalTest : public LauncherTest, public ::testing::WithParamInterface<RefusalCase> { };

TEST_P(LauncherRefusalTest, NeverStarts)
{
    const RefusalCase& c = GetParam();
    const QString program = script(QStringLiteral("setup.exe"), "exit 1\n");
    c.spoil(program, digest_);
    std::unique_ptr<UpdateAction> launcher;
    // Real starts: a refusal that failed would leave the marker behind.
    if (c.firmware)
        launcher = std::make_unique<FirmUpdater>(
            nullptr, program, digest_, QMap<std::int32_t, std::int32_t> {}, context(true));
    else
        launcher = std::make_unique<ToolsUpdater>(nullptr, program, digest_,
            QMap<std::int32_t, std::int32_t> {}, QStringLiteral("QB318 Tools"), context(true));
    EXPECT_EQ(run(*launcher), QList<bool> { false });
    EXPECT_TRUE(starts_.empty());
    EXPECT_EQ(launcher->findChild<QProcess*>(), nullptr);
    EXPECT_FALSE(QFileInfo::exists(marker()));
    EXPECT_EQ(closes_, 0);
    // One notice of the failed check, standing in for the system's own.
    ASSERT_EQ(prompts_.warnings.size(), 1);
    EXPECT_TRUE(prompts_.warnings[0].contains(program)) << prompts_.warnings[0].toStdString();
    // No copy stays behind.
    EXPECT_TRUE(
        QDir(updater::privateTempFolder()).entryList(QDir::NoDotAndDotDot | QDir::AllEntries).isEmpty());
}

const RefusalCase kRefusalCases[] = {
    { "TamperedFirmware", tamper, true },
    { "OtherDigestFirmware", otherDigest, true },
    { "UncheckedFirmware", noDigest, true },
    { "SymlinkedFirmware", linkTo, true },
    { "MissingFirmware", removeProgram, true },
    { "TamperedInstaller", tamper, false },
    { "OtherDigestInstaller", otherDigest, false },
    { "UncheckedInstaller", noDigest, false },
    { "SymlinkedInstaller", linkTo, false },
    { "MissingInstaller", removeProgram, false },
};

INSTANTIATE_TEST_SUITE_P(Programs, LauncherRefusalTest, ::testing::ValuesIn(kRefusalCases),
    [](const auto& info) { return std::string(info.param.name); });

struct CommandCase {
    const char* name;
    const char* path;
    const char* program;
    QStringList arguments;
    const char* parameterText;
};

class InstallerCommandTest : public ::testing::TestWithParam<CommandCase> { };

TEST_P(InstallerCommandTest, BySuffix)
{
    const CommandCase& c = GetParam();
    const InstallerCommand command = updater::installerCommand(QString::fromLatin1(c.path));
    EXPECT_EQ(command.program, QString::fromLatin1(c.program));
    EXPECT_EQ(command.arguments, c.arguments);
    EXPECT_EQ(updater::parameterText(command.arguments), QString::fromLatin1(c.parameterText));
}

const CommandCase kCommandCases[] = {
    { "Msi", "C:/Data/Tools/setup.msi", "msiexec.exe", { "/i", "C:\\Data\\Tools\\setup.msi" },
        "/i C:\\Data\\Tools\\setup.msi " },
    { "MsiInCapitals", "/dl/Setup.MSI", "msiexec.exe", { "/i", "\\dl\\Setup.MSI" }, "/i \\dl\\Setup.MSI " },
    { "Pkg", "/dl/tools.pkg", "/System/Library/CoreServices/Installer.app/Contents/MacOS/Installer",
        { "/dl/tools.pkg" }, "/dl/tools.pkg " },
    { "Mpkg", "/dl/tools.MPKG", "/System/Library/CoreServices/Installer.app/Contents/MacOS/Installer",
        { "/dl/tools.MPKG" }, "/dl/tools.MPKG " },
    { "Program", "/dl/pkg/setup.exe", "/dl/pkg/setup.exe", {}, "" },
    { "ProgramInFolderWithBlanks", "/dl/my pkg/setup.exe", "/dl/my pkg/setup.exe", {}, "" },
};

INSTANTIATE_TEST_SUITE_P(Suffixes, InstallerCommandTest, ::testing::ValuesIn(kCommandCases),
    [](const auto& info) { return std::string(info.param.name); });

TEST(ElevationTest, OnlyNonAdministratorsGoThroughTheElevationProgram)
{
    const InstallerCommand pkg = updater::installerCommand(QStringLiteral("/dl/my pkg/tools.pkg"));
    const InstallerCommand asAdmin = updater::elevatedCommand(pkg, true);
    EXPECT_EQ(asAdmin.program, pkg.program);
    EXPECT_EQ(asAdmin.arguments, pkg.arguments);
    const InstallerCommand asUser = updater::elevatedCommand(pkg, false);
    EXPECT_EQ(asUser.program, QStringLiteral("/usr/bin/pkexec"));
    // Each piece stays one argument, blanks and all.
    EXPECT_EQ(asUser.arguments, (QStringList { pkg.program, QStringLiteral("/dl/my pkg/tools.pkg") }));
}

TEST_F(LauncherTest, InstallerStartsAndClosesTheApplication)
{
    const QString program = script(QStringLiteral("setup.exe"), "exit 0\n");
    for (const bool administrator : { true, false }) {
        SCOPED_TRACE(administrator);
        administrator_ = administrator;
        starts_.clear();
        closes_ = 0;
        ToolsUpdater launcher(
            nullptr, program, digest_, { { 1, 2 } }, QStringLiteral("QB318 Tools"), context());
        EXPECT_EQ(launcher.groups(), (QMap<std::int32_t, std::int32_t> { { 1, 2 } }));
        EXPECT_EQ(run(launcher), QList<bool> { true });
        ASSERT_EQ(starts_.size(), 1u);
        // The checked copy starts, in place of the program itself.
        const QString copy = administrator ? starts_[0].program : starts_[0].arguments.value(0);
        EXPECT_TRUE(copy.startsWith(updater::privateTempFolder() + u'/')) << copy.toStdString();
        EXPECT_TRUE(copy.endsWith(QStringLiteral("/setup.exe")));
        EXPECT_EQ(readFile(copy), readFile(program));
        EXPECT_EQ(starts_[0].program, administrator ? copy : QStringLiteral("/usr/bin/pkexec"));
        EXPECT_EQ(starts_[0].arguments, administrator ? QStringList() : QStringList { copy });
        EXPECT_EQ(folders_.last(), temp_.path());
        EXPECT_EQ(closes_, 1);
    }
    EXPECT_EQ(prompts_.questions.last(),
        "This application will terminate after the QB318 Tools installer launches.\n\nFollow the on-screen "
        "instructions to install.\n(For details, refer to the installation guide included in the compressed "
        "file. )");
    EXPECT_EQ(prompts_.formats.last(), Qt::PlainText);
}

TEST_F(LauncherTest, InstallerStartFailureWarnsAndKeepsTheApplicationOpen)
{
    const QString program = script(QStringLiteral("setup.exe"), "exit 0\n");
    startAnswer_ = false;
    ToolsUpdater launcher(nullptr, program, digest_, {}, QStringLiteral("QB318 Tools"), context());
    EXPECT_EQ(run(launcher), QList<bool> { false });
    EXPECT_EQ(starts_.size(), 1u);
    EXPECT_EQ(closes_, 0);
    EXPECT_EQ(prompts_.warnings, QStringList { ToolsUpdater::startFailedText(program) });
    EXPECT_EQ(prompts_.warnings[0], "Failed to start \"" + program + "\".");
}

TEST_F(LauncherTest, RealStartsOnlyFromAbsolutePathsThatExist)
{
    // No installer of this kind exists here: the start fails and is reported.
    const QString msi = script(QStringLiteral("setup.msi"), "exit 0\n");
    ToolsUpdater launcher(nullptr, msi, digest_, {}, QStringLiteral("QB318 Tools"), context(true));
    EXPECT_EQ(run(launcher), QList<bool> { false });
    ASSERT_EQ(starts_.size(), 1u);
    EXPECT_EQ(starts_[0].program, QStringLiteral("msiexec.exe"));
    EXPECT_EQ(prompts_.warnings.size(), 1);
    EXPECT_EQ(closes_, 0);
}

TEST_F(LauncherTest, CancelLeavesTheApplicationOpen)
{
    const QString program = script(QStringLiteral("setup.exe"), "exit 0\n");
    prompts_.answer = false;
    ToolsUpdater tools(nullptr, program, digest_, {}, QStringLiteral("QB318 Tools"), context(true));
    EXPECT_EQ(run(tools), QList<bool> { false });
    FirmUpdater firmware(nullptr, program, digest_, {}, context(true));
    EXPECT_EQ(run(firmware), QList<bool> { false });
    EXPECT_TRUE(starts_.empty());
    EXPECT_EQ(firmware.findChild<QProcess*>(), nullptr);
    EXPECT_EQ(closes_, 0);
    EXPECT_TRUE(prompts_.warnings.isEmpty());
    EXPECT_FALSE(QFileInfo::exists(marker()));
}

TEST_F(LauncherTest, WithoutPromptsNothingStarts)
{
    updater::setUpdatePrompts(nullptr);
    const QString program = script(QStringLiteral("setup.exe"), "exit 0\n");
    ToolsUpdater launcher(
        nullptr, program, digest_, {}, QStringLiteral("QB318 Tools"), updater::applicationLaunchContext());
    EXPECT_EQ(run(launcher), QList<bool> { false });
    EXPECT_FALSE(QFileInfo::exists(marker()));
}

TEST_F(LauncherTest, ApplicationContextStartsTheSignedInstallerAndQuits)
{
    const QString program = script(QStringLiteral("setup.exe"), "exit 0\n");
    LaunchContext c = updater::applicationLaunchContext();
    // Root or not, the installer starts unelevated here: the elevation path is in the table above.
    c.isAdministrator = [] { return true; };
    ToolsUpdater launcher(nullptr, program, digest_, {}, QStringLiteral("QB318 Tools"), c);
    QSignalSpy finished(&launcher, &UpdateAction::finished);
    // As in the application, the launcher runs from the event loop, which its quit then ends;
    // the guard fails the test if it does not.
    QTimer::singleShot(0, &launcher, &ToolsUpdater::execute);
    QTimer guard;
    guard.setSingleShot(true);
    QObject::connect(&guard, &QTimer::timeout, [] { QCoreApplication::exit(99); });
    guard.start(60000);
    EXPECT_EQ(QCoreApplication::exec(), 0);
    ASSERT_EQ(finished.size(), 1);
    EXPECT_TRUE(finished[0][0].toBool());
    EXPECT_TRUE(pumpUntil([&] { return readFile(marker()) == "\n"; }));
}

} // namespace
} // namespace qb::test
