#include "updater/Launcher.h"
#include "updater/PrivateFolder.h"
#include "updater/UpdaterProcess.h"

#include "support/TestFiles.h"
#include "testsupport/Wait.h"

#include <QCoreApplication>
#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QPointer>
#include <QSignalSpy>
#include <QTimer>

#include <gtest/gtest.h>

#include <atomic>
#include <optional>
#include <thread>

#include <sys/wait.h>
#include <unistd.h>

namespace qb::test {
namespace {

using updater::FirmUpdater;
using updater::InstallerCommand;
using updater::LaunchContext;
using updater::ToolsUpdater;
using updater::UpdateAction;
using Groups = QMap<std::int32_t, std::int32_t>;

// A progress dialog that tells its prompts what it was shown.
class RecordingProgress : public updater::LaunchProgress {
public:
    explicit RecordingProgress(QList<std::pair<qint64, qint64>>& shown)
        : shown_(shown)
    {
    }
    void setProgress(qint64 done, qint64 total) override { shown_.append({ done, total }); }

private:
    QList<std::pair<qint64, qint64>>& shown_;
};

// Records every message box and the progress dialogs, and answers the questions.
class RecordingPrompts : public updater::UpdatePrompts {
public:
    bool answer = true;
    QStringList questions;
    QList<Qt::TextFormat> formats;
    QStringList warnings;
    QStringList progressLabels;
    QList<std::pair<qint64, qint64>> progressShown;
    QPointer<updater::LaunchProgress> progress; // the one shown now

    bool askContinue(QObject*, const QString& text, Qt::TextFormat format) override
    {
        questions << text;
        formats << format;
        return answer;
    }
    void warn(QObject*, const QString& text) override { warnings << text; }
    std::unique_ptr<updater::LaunchProgress> showProgress(QObject*, const QString& text) override
    {
        progressLabels << text;
        auto shown = std::make_unique<RecordingProgress>(progressShown);
        progress = shown.get();
        return shown;
    }
};

struct Start {
    QString program;
    QStringList arguments;
};

// What a started program saw: the folder it ran in, its arguments and its package's data file.
struct Ran {
    QString folder;
    QStringList arguments;
    QByteArray data;
};

const QByteArray kData = "main V1.03";

// A script body that flashes slowly: it holds until the file release exists (for a minute at
// most), then writes "done" into the file done and reports an update.
QByteArray holdUntil(const QString& release, const QString& done)
{
    return "n=0\nwhile [ ! -e '" + QFile::encodeName(release) + "' ] && [ $n -lt 1200 ]; do sleep 0.05; "
        + "n=$((n+1)); done\necho done > '" + QFile::encodeName(done) + "'\nexit 1\n";
}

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
        ASSERT_TRUE(QDir().mkpath(packageFolder()));
    }
    void TearDown() override
    {
        // Copies handed to starts that were only recorded: no program holds them.
        for (const QString& copy : handedOn_)
            updater::removeStagedPackage(copy);
        updater::setUpdatePrompts(nullptr);
    }

    // The application's context with the test's prompts; starts are recorded, and made for real
    // when startForReal is set. Runs as administrator unless told otherwise.
    LaunchContext context(bool startForReal = false)
    {
        LaunchContext c = updater::applicationLaunchContext();
        c.isAdministrator = [this] { return administrator_; };
        auto realStart = c.startDetached;
        c.startDetached = [this, realStart, startForReal](const QString& program,
                              const QStringList& arguments, const QString& folder, const QString& copy) {
            starts_.push_back({ program, arguments });
            folders_ << folder;
            if (startForReal)
                return realStart(program, arguments, folder, copy);
            if (startAnswer_)
                handedOn_ << copy;
            return startAnswer_;
        };
        c.closeApplication = [this] { ++closes_; };
        return c;
    }

    // An unpacked package as the unpacking checked it: a script that tells in "marker" (outside
    // the package) where it ran, its arguments and its data file, then ends with body; and the
    // data file beside it. The script's path.
    QString script(const QString& name, const QByteArray& body)
    {
        const QString path = packageFolder() + name;
        const QByteArray to = QFile::encodeName(marker());
        const QByteArray text = "#!/bin/sh\n{ pwd; printf 'arg %s\\n' \"$@\"; cat data.txt; echo; } > '" + to
            + ".part' && mv '" + to + ".part' '" + to + "'\n" + body;
        EXPECT_TRUE(writeFile(path, text, true));
        EXPECT_TRUE(writeFile(packageFolder() + QStringLiteral("data.txt"), kData));
        package_.folder = packageFolder();
        package_.entries = { { name, updater::PackageEntry::Kind::File, sha(text), text.size() },
            { QStringLiteral("data.txt"), updater::PackageEntry::Kind::File, sha(kData), kData.size() } };
        return path;
    }
    static QByteArray sha(const QByteArray& data)
    {
        return QCryptographicHash::hash(data, QCryptographicHash::Sha256);
    }
    QString packageFolder() const { return temp_.file(QStringLiteral("package/")); }
    QString marker() const { return temp_.file(QStringLiteral("marker")); }
    // What the script told, once it has told it.
    std::optional<Ran> ran() const
    {
        const QList<QByteArray> lines = readFile(marker()).split('\n');
        if (lines.size() < 3 || !lines.last().isEmpty())
            return std::nullopt;
        Ran r { QString::fromUtf8(lines[0]), {}, lines[lines.size() - 2] };
        for (qsizetype i = 1; i + 2 < lines.size(); ++i)
            r.arguments << QString::fromUtf8(lines[i]).mid(4);
        return r;
    }
    // A folder of the private copies, as given or as the program saw it (without links).
    static bool isStaged(const QString& folder)
    {
        const QString base = updater::privateTempFolder();
        return folder.startsWith(base + QStringLiteral("/launch-"))
            || folder.startsWith(QFileInfo(base).canonicalFilePath() + QStringLiteral("/launch-"));
    }
    static QStringList privateEntries()
    {
        return QDir(updater::privateTempFolder()).entryList(QDir::NoDotAndDotDot | QDir::AllEntries);
    }

    // Runs a launcher to its report and waits until nothing more can come from it.
    QList<bool> run(UpdateAction& action)
    {
        QSignalSpy finished(&action, &UpdateAction::finished);
        action.execute();
        EXPECT_TRUE(pumpUntil([&] { return !finished.isEmpty(); }));
        EXPECT_TRUE(pumpUntil([&] { return updater::RunningUpdaters::instance().count() == 0; }));
        QCoreApplication::processEvents();
        QList<bool> reports;
        for (const QList<QVariant>& r : finished)
            reports << r.at(0).toBool();
        return reports;
    }

    std::unique_ptr<UpdateAction> launcher(bool firmware, const QString& program, LaunchContext c)
    {
        if (firmware)
            return std::make_unique<FirmUpdater>(
                nullptr, program, package_, QMap<std::int32_t, std::int32_t> {}, c);
        return std::make_unique<ToolsUpdater>(nullptr, program, package_, QMap<std::int32_t, std::int32_t> {},
            QStringLiteral("QB318 Tools"), c);
    }

    TempFolder temp_;
    RecordingPrompts prompts_;
    updater::VerifiedPackage package_;
    std::vector<Start> starts_;
    QStringList folders_;
    QStringList handedOn_;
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
    {
        FirmUpdater launcher(nullptr, program, package_, {}, context());
        EXPECT_EQ(run(launcher), QList<bool> { GetParam().goesOn });
    }
    // It ran with "-r" in the private copy of its package, which went with the launcher.
    const std::optional<Ran> r = ran();
    ASSERT_TRUE(r);
    EXPECT_TRUE(isStaged(r->folder)) << r->folder.toStdString();
    EXPECT_EQ(r->arguments, QStringList { QStringLiteral("-r") });
    EXPECT_EQ(r->data, kData);
    EXPECT_TRUE(privateEntries().isEmpty());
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
    const QString program = packageFolder() + QStringLiteral("fw.exe");
    const QByteArray text = "#!/nonexistent/sh\nexit 1\n";
    ASSERT_TRUE(writeFile(program, text, true));
    package_ = { packageFolder(),
        { { QStringLiteral("fw.exe"), updater::PackageEntry::Kind::File, sha(text), text.size() } } };
    FirmUpdater launcher(nullptr, program, package_, {}, context());
    EXPECT_EQ(run(launcher), QList<bool> { false });
    EXPECT_FALSE(QFileInfo::exists(marker()));
}

// A firmware write cut short can leave the device unusable: whatever ends the launcher, the
// updater it started runs to its end, untouched by signals to this process's group or
// terminal, and its private copy goes only then.
TEST_F(LauncherTest, FirmwareUpdaterOutlivesItsLauncher)
{
    const QString release = temp_.file(QStringLiteral("release"));
    const QString done = temp_.file(QStringLiteral("done"));
    const QString program = script(QStringLiteral("fw.exe"), holdUntil(release, done));
    auto launcher = std::make_unique<FirmUpdater>(nullptr, program, package_, Groups {}, context());
    QSignalSpy finished(launcher.get(), &UpdateAction::finished);
    launcher->execute();
    ASSERT_TRUE(pumpUntil([&] { return ran().has_value(); }));
    const QList<updater::UpdaterProcess*> processes
        = updater::RunningUpdaters::instance().findChildren<updater::UpdaterProcess*>();
    ASSERT_EQ(processes.size(), 1);
    const pid_t pid = processes[0]->processId();
    EXPECT_EQ(::getsid(pid), pid);
    EXPECT_EQ(
        QFileInfo(QStringLiteral("/proc/%1/fd/0").arg(pid)).symLinkTarget(), QStringLiteral("/dev/null"));
    // Its output and error: the log beside its copy, never ours.
    for (const int fd : { 1, 2 })
        EXPECT_EQ(QFileInfo(QStringLiteral("/proc/%1/fd/%2").arg(pid).arg(fd)).symLinkTarget(),
            ran()->folder + QStringLiteral(".log"));

    launcher.reset();
    QCoreApplication::processEvents();
    EXPECT_EQ(updater::RunningUpdaters::instance().count(), 1);
    EXPECT_TRUE(QFileInfo::exists(ran()->folder + QStringLiteral("/data.txt")));
    ASSERT_TRUE(writeFile(release, {}));
    ASSERT_TRUE(pumpUntil([&] { return updater::RunningUpdaters::instance().count() == 0; }, 60000));
    EXPECT_EQ(readFile(done), "done\n");
    EXPECT_TRUE(privateEntries().isEmpty()) << privateEntries().join(u' ').toStdString();
    EXPECT_TRUE(finished.isEmpty());
}

// The application's end: its updaters run on, and end as they would have.
TEST_F(LauncherTest, UpdatersOutliveTheirRegistry)
{
    const QString release = temp_.file(QStringLiteral("release"));
    const QString done = temp_.file(QStringLiteral("done"));
    const QString program = script(QStringLiteral("fw.exe"), holdUntil(release, done));
    auto updaters = std::make_unique<updater::RunningUpdaters>();
    QString why;
    const updater::UpdaterProcess* process
        = updaters->start(program, { QStringLiteral("-r") }, packageFolder(), {}, &why);
    ASSERT_NE(process, nullptr) << why.toStdString();
    const pid_t pid = process->processId();
    ASSERT_TRUE(pumpUntil([&] { return ran().has_value(); }));
    updaters.reset();
    ASSERT_TRUE(writeFile(release, {}));
    // Still this process's child: its end is collected here, as the system would otherwise.
    int status = 0;
    ASSERT_EQ(::waitpid(pid, &status, 0), pid);
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 1);
    EXPECT_EQ(readFile(done), "done\n");

    // A program that cannot be executed is said so, and nothing runs.
    updater::RunningUpdaters other;
    EXPECT_EQ(
        other.start(packageFolder() + QStringLiteral("missing.exe"), {}, packageFolder(), {}, &why), nullptr);
    EXPECT_FALSE(why.isEmpty());
    EXPECT_EQ(other.count(), 0);
}

// A file of the package grown after the check (here to a quarter of a gigabyte, sparse) is
// refused by its size before it is read, on the copying thread, while the event loop runs.
TEST_F(LauncherTest, GrownFileIsRefusedUnreadWhileTheEventLoopRuns)
{
    const QString program = script(QStringLiteral("fw.exe"), "exit 1\n");
    constexpr qint64 kGrown = qint64(256) << 20;
    {
        QFile data(packageFolder() + QStringLiteral("data.txt"));
        ASSERT_TRUE(data.resize(kGrown));
    }
    LaunchContext c = context(true);
    const auto stage = c.stage;
    std::atomic<bool> loopTurned { false };
    bool sawLoopTurn = false;
    std::thread::id copyingThread;
    qint64 readWhileCopying = -1;
    c.stage = [&, stage](const updater::VerifiedPackage& package, const QString& path,
                  const updater::StageMonitor& monitor, QString* why) {
        copyingThread = std::this_thread::get_id();
        sawLoopTurn = waitUntil([&] { return loopTurned.load(); }, 60000);
        const qint64 before = ioCounter(0, "rchar");
        const QString staged = stage(package, path, monitor, why);
        readWhileCopying = ioCounter(0, "rchar") - before;
        return staged;
    };
    FirmUpdater launcher(nullptr, program, package_, {}, c);
    QSignalSpy finished(&launcher, &UpdateAction::finished);
    launcher.execute();
    QTimer::singleShot(0, [&] { loopTurned.store(true); });
    ASSERT_TRUE(pumpUntil([&] { return !finished.isEmpty(); }, 120000));
    EXPECT_TRUE(sawLoopTurn);
    EXPECT_NE(copyingThread, std::this_thread::get_id());
    EXPECT_EQ(finished[0][0].toBool(), false);
    EXPECT_GE(readWhileCopying, 0);
    EXPECT_LT(readWhileCopying, kGrown / 16);
    ASSERT_EQ(prompts_.warnings.size(), 1);
    EXPECT_TRUE(prompts_.warnings[0].contains(QStringLiteral("data.txt differs")))
        << prompts_.warnings[0].toStdString();
    EXPECT_FALSE(QFileInfo::exists(marker()));
    EXPECT_TRUE(privateEntries().isEmpty());
}

TEST_F(LauncherTest, CopyProgressReachesTheDialog)
{
    const QString program = script(QStringLiteral("fw.exe"), "exit 1\n");
    const QByteArray big = randomBytes(1 << 20, 7);
    ASSERT_TRUE(writeFile(packageFolder() + QStringLiteral("big.bin"), big));
    package_.entries.append(
        { QStringLiteral("big.bin"), updater::PackageEntry::Kind::File, sha(big), big.size() });
    qint64 total = 0;
    for (const updater::PackageEntry& entry : package_.entries)
        total += entry.size;
    FirmUpdater launcher(nullptr, program, package_, {}, context());
    EXPECT_EQ(run(launcher), QList<bool> { true });
    EXPECT_EQ(prompts_.progressLabels, QStringList { updater::Launcher::stagingText() });
    const QList<std::pair<qint64, qint64>>& shown = prompts_.progressShown;
    ASSERT_FALSE(shown.isEmpty());
    EXPECT_EQ(shown.last(), std::make_pair(total, total));
    for (qsizetype i = 0; i < shown.size(); ++i) {
        EXPECT_EQ(shown[i].second, total);
        if (i > 0) {
            EXPECT_LE(shown[i - 1].first, shown[i].first);
        }
    }
    EXPECT_FALSE(prompts_.progress);
}

// Files with their bytes, folders and links below root, as listTree names them.
QStringList treeWithBytes(const QString& root)
{
    QStringList entries = listTree(root);
    for (QString& entry : entries)
        if (!entry.endsWith(u'/') && !entry.contains(QStringLiteral(" -> ")))
            entry += u'=' + QString::fromLatin1(readFile(root + u'/' + entry).toHex());
    return entries;
}

// Copies are removed without following a link: one put in the place of an ended copy, one in
// the place of this process's own copy once it was made, and links inside a copy all leave
// what they lead to as it was. A link in a copy's place stays, with its log.
TEST_F(LauncherTest, RemovingCopiesFollowsNoLink)
{
    const QString mine = temp_.file(QStringLiteral("mine"));
    ASSERT_TRUE(QDir().mkpath(mine + QStringLiteral("/sub")));
    ASSERT_TRUE(writeFile(mine + QStringLiteral("/letter.txt"), "dear"));
    ASSERT_TRUE(writeFile(mine + QStringLiteral("/sub/song.txt"), "la la"));
    const std::string before = treeWithBytes(mine).join(u' ').toStdString();
    const QString base = updater::privateTempFolder();
    const auto link = [](const QString& target, const QString& at) {
        return ::symlink(QFile::encodeName(target).constData(), QFile::encodeName(at).constData()) == 0;
    };

    const QString linked = base + QStringLiteral("/launch-linked");
    ASSERT_TRUE(link(mine, linked));
    ASSERT_TRUE(writeFile(linked + QStringLiteral(".log"), "ended\n"));
    const QString ended = base + QStringLiteral("/launch-ended");
    ASSERT_TRUE(QDir().mkpath(ended + QStringLiteral("/deep")));
    ASSERT_TRUE(link(mine, ended + QStringLiteral("/folder")));
    ASSERT_TRUE(link(mine + QStringLiteral("/letter.txt"), ended + QStringLiteral("/file")));
    ASSERT_TRUE(link(mine + QStringLiteral("/sub"), ended + QStringLiteral("/deep/folder")));
    ASSERT_TRUE(writeFile(ended + QStringLiteral("/deep/own.txt"), "own"));
    ASSERT_TRUE(writeFile(ended + QStringLiteral(".log"), "ended\n"));
    script(QStringLiteral("fw.exe"), "exit 1\n");
    const QString staged = updater::stagePackage(package_);
    ASSERT_FALSE(staged.isEmpty());
    const QString swapped = staged.chopped(1);
    ASSERT_TRUE(QFile::rename(swapped, base + QStringLiteral("/moved")));
    ASSERT_TRUE(link(mine, swapped));

    updater::removeStagedPackage(staged);
    updater::removeUnusedStagedPackages();

    EXPECT_EQ(treeWithBytes(mine).join(u' ').toStdString(), before);
    for (const QString& at : { linked, swapped }) {
        EXPECT_EQ(QFileInfo(at).symLinkTarget(), mine) << at.toStdString();
        EXPECT_TRUE(QFileInfo::exists(at + QStringLiteral(".log"))) << at.toStdString();
    }
    EXPECT_FALSE(QFileInfo::exists(ended));
    EXPECT_FALSE(QFileInfo::exists(ended + QStringLiteral(".log")));
}

// A running updater that prints far more than its log keeps: the log is cut back while it
// runs, and what comes after a cut stands at its start, with no gap before it.
TEST_F(LauncherTest, TheLogOfARunningUpdaterStaysWithinItsBound)
{
    const QByteArray printed = QFile::encodeName(temp_.file(QStringLiteral("printed")));
    const QString release = temp_.file(QStringLiteral("release"));
    const QString program = script(QStringLiteral("fw.exe"),
        "yes 'qb318-fwupdate: writing the firmware' | head -c 33554432 && touch '" + printed + "'\n"
            + holdUntil(release, temp_.file(QStringLiteral("done"))));
    FirmUpdater firmware(nullptr, program, package_, {}, context(true));
    QSignalSpy finished(&firmware, &UpdateAction::finished);
    firmware.execute();
    ASSERT_TRUE(pumpUntil([&] { return ran().has_value() || !finished.isEmpty(); }));
    ASSERT_TRUE(ran().has_value());
    const QString log = ran()->folder + QStringLiteral(".log");
    EXPECT_TRUE(pumpUntil([&] { return QFileInfo::exists(QFile::decodeName(printed)); }, 60000));
    EXPECT_TRUE(pumpUntil([&] {
        const QFileInfo info(log);
        return info.exists() && info.size() <= updater::kStagedOutputBound;
    })) << QFileInfo(log).size();
    const QByteArray kept = readFile(log);
    EXPECT_FALSE(kept.contains('\0'));
    EXPECT_TRUE(writeFile(release, {}));
    EXPECT_TRUE(pumpUntil([&] { return !finished.isEmpty(); }, 60000));
}

// A copy stopped by Cancel or by the launcher's end: nothing starts, nothing stays, no warning.
struct StopCase {
    const char* name;
    bool launcherGoes;
};

class StagingStopTest : public LauncherTest, public ::testing::WithParamInterface<StopCase> { };

TEST_P(StagingStopTest, StartsNothingAndLeavesNothing)
{
    const QString program = script(QStringLiteral("fw.exe"), "exit 1\n");
    LaunchContext c = context(true);
    const auto stage = c.stage;
    std::atomic<bool> copying { false };
    c.stage = [&, stage](const updater::VerifiedPackage& package, const QString& path,
                  const updater::StageMonitor& monitor, QString* why) {
        copying.store(true);
        // Held until the stop comes.
        EXPECT_TRUE(waitUntil([&] { return monitor.cancel && monitor.cancel->load(); }, 60000));
        return stage(package, path, monitor, why);
    };
    auto launcher = std::make_unique<FirmUpdater>(nullptr, program, package_, Groups {}, c);
    QSignalSpy finished(launcher.get(), &UpdateAction::finished);
    launcher->execute();
    ASSERT_TRUE(pumpUntil([&] { return copying.load(); }));
    if (GetParam().launcherGoes) {
        launcher.reset();
    } else {
        ASSERT_TRUE(prompts_.progress);
        Q_EMIT prompts_.progress->canceled();
        ASSERT_TRUE(pumpUntil([&] { return !finished.isEmpty(); }));
        EXPECT_EQ(finished.size(), 1);
        EXPECT_FALSE(finished[0][0].toBool());
    }
    EXPECT_FALSE(prompts_.progress);
    EXPECT_TRUE(prompts_.warnings.isEmpty()) << prompts_.warnings.join(u'|').toStdString();
    EXPECT_EQ(updater::RunningUpdaters::instance().count(), 0);
    EXPECT_FALSE(QFileInfo::exists(marker()));
    EXPECT_TRUE(privateEntries().isEmpty()) << privateEntries().join(u' ').toStdString();
}

const StopCase kStopCases[] = { { "Cancel", false }, { "LauncherGoes", true } };

INSTANTIATE_TEST_SUITE_P(Stops, StagingStopTest, ::testing::ValuesIn(kStopCases),
    [](const auto& info) { return std::string(info.param.name); });

// A file of the package changed once the launcher has made its private copy, as another process
// could: what runs, and what it reads, is the copy.
struct SwapCase {
    const char* name;
    const char* file; // of the package
    bool firmware;
};

class SwapAfterCopyTest : public LauncherTest, public ::testing::WithParamInterface<SwapCase> { };

TEST_P(SwapAfterCopyTest, ChangesNothingThatRunsOrIsRead)
{
    const SwapCase& row = GetParam();
    const QString program = script(QStringLiteral("fw.exe"), "exit 1\n");
    LaunchContext c = context(true);
    const auto stage = c.stage;
    const QString swapped = packageFolder() + QLatin1String(row.file);
    c.stage = [stage, swapped, this](const updater::VerifiedPackage& package, const QString& path,
                  const updater::StageMonitor& monitor, QString* why) {
        const QString staged = stage(package, path, monitor, why);
        EXPECT_TRUE(writeFile(swapped,
            "#!/bin/sh\ntouch '" + QFile::encodeName(temp_.file(QStringLiteral("swapped")))
                + "'\nexit 1\nmain V6.66\n",
            true));
        return staged;
    };
    std::unique_ptr<UpdateAction> action = launcher(row.firmware, program, c);
    EXPECT_EQ(run(*action), QList<bool> { true });
    ASSERT_TRUE(pumpUntil([&] { return ran().has_value(); }));
    EXPECT_TRUE(isStaged(ran()->folder)) << ran()->folder.toStdString();
    EXPECT_EQ(ran()->data, kData);
    EXPECT_FALSE(QFileInfo::exists(temp_.file(QStringLiteral("swapped"))));
    EXPECT_TRUE(prompts_.warnings.isEmpty()) << prompts_.warnings.join(u'|').toStdString();
    if (!row.firmware) {
        // The installer ran from the copy, in its folder of the copy (gone once it has ended).
        ASSERT_EQ(starts_.size(), 1u);
        ASSERT_EQ(folders_.size(), 1);
        EXPECT_EQ(QFileInfo(updater::privateTempFolder()).canonicalFilePath() + u'/'
                + QFileInfo(folders_[0]).fileName(),
            ran()->folder);
        EXPECT_EQ(starts_[0].program, QDir(folders_[0]).filePath(QStringLiteral("fw.exe")));
    }
}

const SwapCase kSwapCases[] = {
    { "FirmwareProgram", "fw.exe", true },
    { "FirmwareData", "data.txt", true },
    { "InstallerProgram", "fw.exe", false },
    { "InstallerData", "data.txt", false },
};

INSTANTIATE_TEST_SUITE_P(Files, SwapAfterCopyTest, ::testing::ValuesIn(kSwapCases),
    [](const auto& info) { return std::string(info.param.name); });

// Packages that must never start, for both kinds of launcher: a file changed between the check
// and the copy, or a program the check does not vouch for.
struct RefusalCase {
    const char* name;
    // Spoils the package on the disk or what the launcher is told of it.
    void (*spoil)(const QString& folder, updater::VerifiedPackage& package);
    const char* entry; // named in the warning ("": the program)
    bool firmware;
};

void tamperProgram(const QString& folder, updater::VerifiedPackage&)
{
    QFile file(folder + QStringLiteral("setup.exe"));
    ASSERT_TRUE(file.open(QIODevice::Append));
    file.write("touch extra\n");
}
void tamperData(const QString& folder, updater::VerifiedPackage&)
{
    ASSERT_TRUE(writeFile(folder + QStringLiteral("data.txt"), "main V6.66"));
}
void otherDigest(const QString&, updater::VerifiedPackage& package)
{
    package.entries[0].digest = QCryptographicHash::hash("another program", QCryptographicHash::Sha256);
}
void notInThePackage(const QString&, updater::VerifiedPackage& package)
{
    package.entries.removeFirst();
}
// The file becomes a link to a genuine copy of itself.
void linkTo(const QString& path)
{
    const QString real = path + QStringLiteral(".real");
    ASSERT_TRUE(QFile::rename(path, real));
    ASSERT_TRUE(QFile::link(real, path));
}
void linkProgram(const QString& folder, updater::VerifiedPackage&)
{
    linkTo(folder + QStringLiteral("setup.exe"));
}
void linkData(const QString& folder, updater::VerifiedPackage&)
{
    linkTo(folder + QStringLiteral("data.txt"));
}
void removeProgram(const QString& folder, updater::VerifiedPackage&)
{
    ASSERT_TRUE(QFile::remove(folder + QStringLiteral("setup.exe")));
}
void removeData(const QString& folder, updater::VerifiedPackage&)
{
    ASSERT_TRUE(QFile::remove(folder + QStringLiteral("data.txt")));
}

class LauncherRefusalTest : public LauncherTest, public ::testing::WithParamInterface<RefusalCase> { };

TEST_P(LauncherRefusalTest, NeverStarts)
{
    const RefusalCase& c = GetParam();
    const QString program = script(QStringLiteral("setup.exe"), "exit 1\n");
    c.spoil(packageFolder(), package_);
    // Real starts: a refusal that failed would leave the marker behind.
    std::unique_ptr<UpdateAction> action = launcher(c.firmware, program, context(true));
    EXPECT_EQ(run(*action), QList<bool> { false });
    EXPECT_TRUE(starts_.empty());
    EXPECT_EQ(updater::RunningUpdaters::instance().count(), 0);
    EXPECT_FALSE(QFileInfo::exists(marker()));
    EXPECT_EQ(closes_, 0);
    // One notice of the failed check, standing in for the system's own, naming what differed.
    ASSERT_EQ(prompts_.warnings.size(), 1);
    EXPECT_TRUE(prompts_.warnings[0].contains(program)) << prompts_.warnings[0].toStdString();
    EXPECT_TRUE(prompts_.warnings[0].contains(QLatin1String(c.entry))) << prompts_.warnings[0].toStdString();
    // No copy stays behind.
    EXPECT_TRUE(privateEntries().isEmpty()) << privateEntries().join(u' ').toStdString();
}

const RefusalCase kRefusalCases[] = {
    { "TamperedFirmware", tamperProgram, "setup.exe differs", true },
    { "TamperedFirmwareData", tamperData, "data.txt differs", true },
    { "OtherDigestFirmware", otherDigest, "setup.exe differs", true },
    { "UncheckedFirmware", notInThePackage, "no file that the maker signed", true },
    { "SymlinkedFirmware", linkProgram, "setup.exe differs", true },
    { "SymlinkedFirmwareData", linkData, "data.txt differs", true },
    { "MissingFirmware", removeProgram, "setup.exe differs", true },
    { "MissingFirmwareData", removeData, "data.txt differs", true },
    { "TamperedInstaller", tamperProgram, "setup.exe differs", false },
    { "TamperedInstallerData", tamperData, "data.txt differs", false },
    { "OtherDigestInstaller", otherDigest, "setup.exe differs", false },
    { "UncheckedInstaller", notInThePackage, "no file that the maker signed", false },
    { "SymlinkedInstaller", linkProgram, "setup.exe differs", false },
    { "MissingInstaller", removeProgram, "setup.exe differs", false },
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
            nullptr, program, package_, { { 1, 2 } }, QStringLiteral("QB318 Tools"), context());
        EXPECT_EQ(launcher.groups(), (QMap<std::int32_t, std::int32_t> { { 1, 2 } }));
        EXPECT_EQ(run(launcher), QList<bool> { true });
        ASSERT_EQ(starts_.size(), 1u);
        // The checked copy of the package starts, in place of the program itself, and stays for
        // the installer.
        const QString copy = administrator ? starts_[0].program : starts_[0].arguments.value(0);
        const QString folder = QFileInfo(copy).absolutePath();
        EXPECT_TRUE(isStaged(folder)) << copy.toStdString();
        EXPECT_EQ(QFileInfo(copy).fileName(), QStringLiteral("setup.exe"));
        EXPECT_EQ(readFile(copy), readFile(program));
        EXPECT_EQ(readFile(folder + QStringLiteral("/data.txt")), kData);
        EXPECT_EQ(starts_[0].program, administrator ? copy : QStringLiteral("/usr/bin/pkexec"));
        EXPECT_EQ(starts_[0].arguments, administrator ? QStringList() : QStringList { copy });
        EXPECT_EQ(folders_.last(), folder);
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
    ToolsUpdater launcher(nullptr, program, package_, {}, QStringLiteral("QB318 Tools"), context());
    EXPECT_EQ(run(launcher), QList<bool> { false });
    EXPECT_EQ(starts_.size(), 1u);
    EXPECT_EQ(closes_, 0);
    EXPECT_TRUE(privateEntries().isEmpty());
    EXPECT_EQ(prompts_.warnings, QStringList { ToolsUpdater::startFailedText(program) });
    EXPECT_EQ(prompts_.warnings[0], "Failed to start \"" + program + "\".");
}

TEST_F(LauncherTest, RealStartsOnlyFromAbsolutePathsThatExist)
{
    // No installer of this kind exists here: the start fails and is reported.
    const QString msi = script(QStringLiteral("setup.msi"), "exit 0\n");
    ToolsUpdater launcher(nullptr, msi, package_, {}, QStringLiteral("QB318 Tools"), context(true));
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
    ToolsUpdater tools(nullptr, program, package_, {}, QStringLiteral("QB318 Tools"), context(true));
    EXPECT_EQ(run(tools), QList<bool> { false });
    FirmUpdater firmware(nullptr, program, package_, {}, context(true));
    EXPECT_EQ(run(firmware), QList<bool> { false });
    EXPECT_TRUE(starts_.empty());
    EXPECT_EQ(updater::RunningUpdaters::instance().count(), 0);
    EXPECT_EQ(closes_, 0);
    EXPECT_TRUE(prompts_.warnings.isEmpty());
    EXPECT_FALSE(QFileInfo::exists(marker()));
}

TEST_F(LauncherTest, WithoutPromptsNothingStarts)
{
    updater::setUpdatePrompts(nullptr);
    const QString program = script(QStringLiteral("setup.exe"), "exit 0\n");
    ToolsUpdater launcher(
        nullptr, program, package_, {}, QStringLiteral("QB318 Tools"), updater::applicationLaunchContext());
    EXPECT_EQ(run(launcher), QList<bool> { false });
    EXPECT_FALSE(QFileInfo::exists(marker()));
}

TEST_F(LauncherTest, ApplicationContextStartsTheSignedInstallerAndQuits)
{
    // The installer tells where its output and error go (read in a subshell: a redirection of
    // its own would be what it saw).
    const QByteArray outputs = QFile::encodeName(temp_.file(QStringLiteral("outputs")));
    const QString program = script(QStringLiteral("setup.exe"),
        "o=$(readlink /proc/$$/fd/1 /proc/$$/fd/2)\necho \"$o\" > '" + outputs + ".part' && mv '" + outputs
            + ".part' '" + outputs + "'\nexit 0\n");
    LaunchContext c = updater::applicationLaunchContext();
    // Root or not, the installer starts unelevated here: the elevation path is in the table above.
    c.isAdministrator = [] { return true; };
    ToolsUpdater launcher(nullptr, program, package_, {}, QStringLiteral("QB318 Tools"), c);
    QSignalSpy finished(&launcher, &UpdateAction::finished);
    // As in the application, the launcher runs from the event loop, which its quit then ends;
    // the guard fails the test if it does not.
    QTimer::singleShot(0, &launcher, &ToolsUpdater::execute);
    EXPECT_EQ(execUntilQuit(60000), 0);
    ASSERT_EQ(finished.size(), 1);
    EXPECT_TRUE(finished[0][0].toBool());
    ASSERT_TRUE(pumpUntil([&] { return ran().has_value(); }));
    EXPECT_TRUE(isStaged(ran()->folder));
    // Into the log beside its copy, never into ours; the copy and the log go once it has ended.
    ASSERT_TRUE(pumpUntil([&] { return QFileInfo::exists(QFile::decodeName(outputs)); }));
    const QByteArray log = QFile::encodeName(ran()->folder) + ".log\n";
    EXPECT_EQ(readFile(QFile::decodeName(outputs)).toStdString(), (log + log).toStdString());
    EXPECT_TRUE(pumpUntil([&] { return privateEntries().isEmpty(); }))
        << privateEntries().join(u' ').toStdString();
}

} // namespace
} // namespace qb::test
