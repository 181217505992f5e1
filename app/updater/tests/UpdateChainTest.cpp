// The update chain's steps: downloads and release notes against nginx on the loopback
// interface, and the unpacking step over real signed packages, with the launchers it places.
#include "updater/Decompress.h"
#include "updater/DownloadPrg.h"
#include "updater/Launcher.h"
#include "updater/PrivateFolder.h"
#include "updater/ShowPDF.h"
#include "updater/SignatureCheck.h"
#include "updater/UnzipAction.h"

#include "updater/testsupport/TestServers.h"

#include "app/console/QBUtilities.h"
#include "app/testsupport/ScriptedMessageBoxes.h"
#include "support/Packages.h"
#include "support/SigningKeys.h"
#include "support/TestFiles.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFileInfo>
#include <QPointer>
#include <QProgressBar>
#include <QProgressDialog>
#include <QPushButton>
#include <QSignalSpy>
#include <QTimer>
#include <QWidget>

#include <gtest/gtest.h>

#include <sys/stat.h>

namespace qb::test {
namespace {

using updater::ActionList;
using updater::DownloadedFile;
using updater::DownloadPrg;
using updater::FirmUpdater;
using updater::Launcher;
using updater::ShowPDF;
using updater::ToolsUpdater;
using updater::UnzipAction;
using updater::UpdateAction;

// The reports of an action, and whether one came before execute() returned.
struct Reports {
    // The reports stay in the order they came, so an action that finishes twice gives a list of
    // two and no longer equals the one-element list the tests compare with.
    QList<bool> values;
    bool early = false;
};

// Starts the action and pumps the event loop until it reports or deadlineMs passes, then goes on
// pumping for a short while to catch a second report. On a timeout the test is marked failed and
// the returned list is empty, so callers compare the whole list and need not check its size first.
Reports run(UpdateAction& action, int deadlineMs = 120000)
{
    Reports reports;
    bool running = true;
    // Connected before execute(), so a report sent from within the call is counted too. While that
    // call is on the stack running is still true, which is what marks such a report as early.
    QObject::connect(&action, &UpdateAction::finished, &action, [&](bool ok) {
        reports.values << ok;
        reports.early = reports.early || running;
    });
    action.execute();
    running = false;
    EXPECT_TRUE(pumpUntil([&] { return !reports.values.isEmpty(); }, deadlineMs));
    // Anything later would have come by now.
    bool drained = false;
    // The loop has to keep turning for these 50 ms, because a second report queued behind the
    // first would be delivered by it. A plain sleep would leave that report undelivered and
    // unseen.
    QTimer::singleShot(50, [&] { drained = true; });
    EXPECT_TRUE(pumpUntil([&] { return drained; }));
    return reports;
}

// Runs the actions that fetch one file over HTTP. One server is shared by the suite, while the
// list of opened documents, the opener's answer and the message boxes are fresh for each test, so
// the counts in a test start from zero.
class ReleaseNotesTest : public ::testing::Test {
protected:
    static void SetUpTestSuite()
    {
        // The content is written before the server starts, and none.pdf and none.zip are
        // deliberately absent from it, so requests for them are answered as missing files.
        server_ = new HttpServer();
        EXPECT_TRUE(server_->writeContent("notes/QB318_notes.pdf", "%PDF-1.4 notes\n"));
        EXPECT_TRUE(server_->writeContent("notes/QB318_notes.txt", "notes\n"));
        EXPECT_TRUE(server_->writeContent("pub/tools.zip", "zip bytes"));
        std::string error;
        EXPECT_TRUE(server_->start(error)) << error;
    }
    static void TearDownTestSuite()
    {
        delete server_;
        server_ = nullptr;
    }
    void SetUp() override
    {
        // Replaces the desktop's viewer with a recorder. The path is noted before the answer is
        // given, so an opening that is refused through openerAnswer_ still counts in opened_.
        app::NS_QBUtilities::setDocumentOpener([this](const QString& path) {
            opened_ << path;
            return openerAnswer_;
        });
    }
    // The opener captures this fixture, so it has to be taken out before the fixture is destroyed;
    // a later call would otherwise reach a dead object.
    void TearDown() override { app::NS_QBUtilities::setDocumentOpener({}); }

    static QString url(const char* path) { return QString::fromStdString(server_->url(path)); }

    static HttpServer* server_;
    QWidget parent_;
    QStringList opened_;
    bool openerAnswer_ = true;
    ScriptedMessageBoxes boxes_;
};

HttpServer* ReleaseNotesTest::server_ = nullptr;

TEST_F(ReleaseNotesTest, PdfOpensFromThePrivateFolderUnderANameOfItsOwn)
{
    const QString folder = updater::privateTempFolder();
    ASSERT_FALSE(folder.isEmpty());
    // The same address is fetched twice. The first file is still in the folder at the second pass,
    // so the name gets a number before its suffix: QB318_notes.pdf, then QB318_notes1.pdf. This
    // needs a folder in which neither name is taken when the test begins.
    for (const char* expected : { "QB318_notes.pdf", "QB318_notes1.pdf" }) {
        ShowPDF notes(&parent_, url("/notes/QB318_notes.pdf"));
        EXPECT_EQ(run(notes).values, QList<bool> { true });
        const QString path = folder + u'/' + QLatin1String(expected);
        EXPECT_EQ(notes.localPath(), path);
        EXPECT_EQ(readFile(path), "%PDF-1.4 notes\n");
        ASSERT_FALSE(opened_.isEmpty());
        EXPECT_EQ(opened_.last(), path);
    }
    EXPECT_EQ(opened_.size(), 2);
    EXPECT_TRUE(boxes_.shown().empty());
}

TEST_F(ReleaseNotesTest, OnlyAPdfIsOpened)
{
    ShowPDF text(&parent_, url("/notes/QB318_notes.txt"));
    EXPECT_EQ(run(text).values, QList<bool> { false });
    // The text file is downloaded in full before it is turned down, so localPath() names an
    // existing file although the action reported false.
    EXPECT_TRUE(QFileInfo::exists(text.localPath()));
    EXPECT_TRUE(opened_.isEmpty());
    EXPECT_TRUE(boxes_.shown().empty()) << "no message for notes that are not a PDF";

    // A PDF the desktop cannot open warns.
    openerAnswer_ = false;
    ShowPDF pdf(&parent_, url("/notes/QB318_notes.pdf"));
    EXPECT_EQ(run(pdf).values, QList<bool> { false });
    ASSERT_EQ(boxes_.shown().size(), 1u);
    // The file, then why (the viewer that did not start) on a line of its own.
    EXPECT_TRUE(boxes_.shown()[0].text.startsWith(
        QStringLiteral("Failed to load \"%1\" document.\n").arg(pdf.localPath())))
        << boxes_.shown()[0].text.toStdString();

    // Missing notes: a failed download, nothing opened.
    ShowPDF missing(&parent_, url("/notes/none.pdf"));
    EXPECT_EQ(run(missing).values, QList<bool> { false });
    // The one entry is the PDF whose opening was refused above. Neither the text file nor the
    // missing PDF got as far as the opener.
    EXPECT_EQ(opened_.size(), 1);
}

TEST_F(ReleaseNotesTest, DownloadReportsItsFile)
{
    TempFolder folder;
    updater::UpdateItemInfo info;
    info.displayName = QStringLiteral("QB318 Tools");
    info.groups = { { 1, 2 } };
    ActionList actions;
    // The list, the item's details and the flag are handed through for the steps that follow. The
    // download itself needs the address and the folder, and names its file after the last part of
    // the address, tools.zip.
    DownloadPrg download(&parent_, url("/pub/tools.zip"), folder.path(), true, &actions, &info,
        QStringLiteral("QB318 Tools"), { QStringLiteral("01010000") });
    EXPECT_EQ(run(download).values, QList<bool> { true });
    EXPECT_EQ(download.localPath(), folder.file(QStringLiteral("tools.zip")));
    EXPECT_EQ(download.info(), info);
    EXPECT_TRUE(download.updateFlag());

    DownloadPrg missing(&parent_, url("/pub/none.zip"), folder.path(), false, nullptr, nullptr, QString());
    EXPECT_EQ(run(missing).values, QList<bool> { false });
    // After a failed download the path is empty, so a caller cannot take it for a file that was
    // fetched.
    EXPECT_EQ(missing.localPath(), QString());
    // An empty address has to end in a report as well. Without one the chain would wait for this
    // download for ever, and run() would hit its deadline.
    DownloadPrg empty(&parent_, QString(), folder.path(), false, nullptr, nullptr, QString());
    EXPECT_EQ(run(empty).values, QList<bool> { false });
}

// Packages of one maker, checked against the key the registry names.
class UnzipActionTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The public half of the key that package() signs with. It has to be in place before an
        // UnzipAction runs, since the packages are checked against the key found under this
        // registry value.
        setMachineString(
            updater::kTrustedKeysRegistryKey, updater::kTrustedKeysRegistryValue, testKeys().rsaPublic());
    }

    // A package of a launcher (and a manual beside it) as the update list offered it.
    DownloadedFile package(
        const QString& name, const char* launcher, bool firmware, std::map<int, int> groups = {})
    {
        const QString path = temp_.file(name);
        const QString version = QStringLiteral("01030000");
        // Besides the launcher the package holds a folder and two files, one of them named
        // setup.exe.txt. Its name contains that of a launcher but ends differently, so a search by
        // part of the name would pick the wrong file. The launcher's text ends with its own name,
        // which gives each launcher a digest of its own.
        EXPECT_TRUE(writePackage(path, name, { version },
            { unixFile(launcher, QByteArray("#!/bin/sh\nexit 1\n# ") + launcher, 0755, true),
                unixFolder("docs/"), unixFile("docs/guide.txt", "guide"),
                unixFile("docs/setup.exe.txt", "not the launcher") },
            testKeys().rsaPrivate()));
        // The record is filled in as a finished download would leave it: the path on disk, the
        // name and versions the package was signed for, and the details from the list.
        DownloadedFile record;
        record.path = path;
        record.packageName = name;
        record.versions = { version };
        record.info.firmware = firmware ? 1 : 0;
        record.info.displayName = name;
        for (auto [no, order] : groups)
            record.info.groups.insert(no, order);
        // The flag and the map have to agree: a record without groups keeps the flag clear, and so
        // stands for an item that the list put in no group.
        if (!groups.empty())
            record.info.flags |= updater::UpdateItemInfo::kHasGroups;
        return record;
    }

    // The launchers in the chain: "F" or "T", its package folder's name, its groups' first order.
    QStringList chain() const
    {
        QStringList names;
        for (UpdateAction* action : actions_) {
            // The list can also hold actions that are not launchers, such as the unpacking step
            // itself, and these are skipped. The result can therefore be shorter than actions_.
            const auto* launcher = qobject_cast<Launcher*>(action);
            if (!launcher)
                continue;
            const QFileInfo program(launcher->programPath());
            // An archive a.zip unpacked into the folder a with the launcher fw.exe gives
            // "Fa/fw.exe". The kind, the archive and the chosen program can thus be compared in
            // one string.
            names << (qobject_cast<const FirmUpdater*>(launcher) ? u'F' : u'T') + program.dir().dirName()
                    + u'/' + program.fileName();
        }
        return names;
    }

    // The launchers that the unpacking step adds to the list are deleted here, while parent_ and
    // the other members still exist. An action living on a test's stack must have left the list by
    // then, or it would be deleted twice.
    ~UnzipActionTest() override { qDeleteAll(actions_); }

    TempFolder temp_;
    TempRegistry registry_;
    QWidget parent_;
    QList<DownloadedFile> files_;
    ActionList actions_;
    ScriptedMessageBoxes boxes_;
};

TEST_F(UnzipActionTest, LaunchersTakeTheirPlacesInTheChain)
{
    // The archives are listed against their order: in group 4, c has 3, b has 2 and a has 1, so
    // the chain must come out as a, b, c. Group 9 belongs to b alone and has nothing to compare
    // with. The upper-case suffixes .ZIP and .MSI must be recognised too.
    files_ = { package(QStringLiteral("c.zip"), "tools.pkg", false, { { 4, 3 } }),
        package(QStringLiteral("b.ZIP"), "Setup.MSI", false, { { 4, 2 }, { 9, 1 } }),
        package(QStringLiteral("a.zip"), "fw.exe", true, { { 4, 1 } }),
        package(QStringLiteral("notes.exe"), "x.exe", false) };
    UnzipAction unzip(&parent_, files_, actions_);
    // The step stands in the list while it runs, so the launchers have to find their places beside
    // an action that is no launcher.
    actions_ << &unzip;
    QSignalSpy counted(unzip.progressDialog()->findChild<QProgressBar*>(), &QProgressBar::valueChanged);
    const Reports reports = run(unzip);
    // Taken out again before the checks, which read the launchers by index, and before the fixture
    // deletes what is left in the list: unzip lives on the stack.
    actions_.removeOne(&unzip);
    EXPECT_EQ(reports.values, QList<bool> { true });
    EXPECT_FALSE(reports.early);
    // Ordered within their group whatever order they finished in; an ".exe" download is not unpacked.
    EXPECT_EQ(chain(),
        (QStringList {
            QStringLiteral("Fa/fw.exe"), QStringLiteral("Tb/Setup.MSI"), QStringLiteral("Tc/tools.pkg") }));
    EXPECT_FALSE(QFileInfo::exists(temp_.file(QStringLiteral("notes"))));
    const auto* firmware = qobject_cast<Launcher*>(actions_[0]);
    // The digest is that of the launcher's bytes as package() wrote them, so the launcher knows
    // which content was checked and not just which path.
    EXPECT_EQ(firmware->digest(),
        QCryptographicHash::hash("#!/bin/sh\nexit 1\n# fw.exe", QCryptographicHash::Sha256));
    EXPECT_EQ(qobject_cast<ToolsUpdater*>(actions_[1])->displayName(), QStringLiteral("b.ZIP"));
    EXPECT_TRUE(boxes_.shown().empty());
    // The dialog counted the entries of all archives.
    ASSERT_NE(unzip.progressDialog(), nullptr);
    // Three archives are unpacked and six entries counted for each, which makes 18. notes.exe adds
    // nothing, although it was written as a package too.
    EXPECT_EQ(unzip.progressDialog()->maximum(), 3 * 6);
    ASSERT_FALSE(counted.isEmpty());
    // The last value equals the maximum, so the bar ends full: no archive's entries were left out
    // of the count.
    EXPECT_EQ(counted.last().at(0).toInt(), 3 * 6);
}

TEST_F(UnzipActionTest, ProgressDialogNeverComesBackOnceDone)
{
    files_ = { package(QStringLiteral("a.zip"), "fw.exe", true) };
    UnzipAction unzip(&parent_, files_, actions_);
    QProgressDialog* dialog = unzip.progressDialog();
    ASSERT_TRUE(dialog->isVisible());
    // Starts as true, so the check below also fails if the report never came and the lambda did
    // not run.
    bool visibleAtReport = true;
    QObject::connect(&unzip, &UpdateAction::finished, &unzip, [&] { visibleAtReport = dialog->isVisible(); });
    EXPECT_EQ(run(unzip).values, QList<bool> { true });
    // Hidden before the launchers ask their questions, with nothing left that would show it
    // again (a dialog shows itself some seconds after its first value unless told otherwise).
    EXPECT_FALSE(visibleAtReport);
    EXPECT_FALSE(dialog->isVisible());
    // A timer still running inside the dialog could show it again after the report, later than
    // this test would wait. Looking at the timers finds that without waiting for it.
    for (const QTimer* timer : dialog->findChildren<QTimer*>())
        EXPECT_FALSE(timer->isActive());
}

// One row of the order test. In "T1 F2" the installer finishes first with order 1 and the firmware
// second with order 2, both in the same group; the indexes in chain count these words from zero.
struct OrderCase {
    const char* name;
    // The launchers in the order their archives finish: "F" firmware or "T" installer, then the
    // order in one shared group or "-" for none.
    const char* finishing;
    std::vector<int> chain; // the chain, as indexes into finishing
};

class ChainOrderTest : public UnzipActionTest, public ::testing::WithParamInterface<OrderCase> { };

TEST_P(ChainOrderTest, ArchivesFinishingOneAfterAnother)
{
    // One unpacking step per archive puts them in the chain in a known finishing order.
    const QStringList launchers = QString::fromLatin1(GetParam().finishing).split(u' ');
    // Each pass builds a new step over a single archive and waits for it to end, while actions_ is
    // kept from pass to pass. A launcher is thus placed among those that finished before it.
    for (qsizetype i = 0; i < launchers.size(); ++i) {
        const bool firmware = launchers[i].startsWith(u'F');
        // The text after the letter is the order. For "-" toInt() gives 0, which stands for no
        // group here, so 0 cannot be used as an order in the table.
        const int order = launchers[i].mid(1).toInt();
        files_ = { package(QStringLiteral("p%1.zip").arg(i), firmware ? "fw.exe" : "setup.exe", firmware,
            order ? std::map<int, int> { { 7, order } } : std::map<int, int> {}) };
        UnzipAction unzip(&parent_, files_, actions_);
        EXPECT_EQ(run(unzip).values, QList<bool> { true });
    }
    // Turns the chain back into indexes: archive p2.zip gives "Tp2/setup.exe", the part before the
    // slash is "Tp2", and from its third character on it reads 2.
    std::vector<int> chained;
    for (const QString& launcher : chain())
        chained.push_back(launcher.section(u'/', 0, 0).mid(2).toInt());
    EXPECT_EQ(chained, GetParam().chain) << chain().join(u' ').toStdString();
}

// In "T3 T4 T2" the third archive has the lowest order and goes first, which gives 2, 0, 1. In "T1
// T- F2" the group keeps the firmware behind the first installer, but the installer without a
// group has no such claim and goes behind the firmware: 0, 2, 1. With equal orders, as in "T1 F1",
// the group decides nothing and firmware goes first.
const OrderCase kOrderCases[] = {
    { "OneThreeTwo", "T1 T3 T2", { 0, 2, 1 } },
    { "ThreeFourTwo", "T3 T4 T2", { 2, 0, 1 } },
    { "NoSharedGroupKeepsFinishingOrder", "T- T- T-", { 0, 1, 2 } },
    // An installer ends the update: firmware goes first unless a group says otherwise.
    { "InstallerThenFirmware", "T- F-", { 1, 0 } },
    { "InstallersThenFirmwares", "T- T- F- F-", { 2, 3, 0, 1 } },
    { "GroupPutsTheInstallerFirst", "T1 F2", { 0, 1 } },
    { "SameOrderInTheGroup", "T1 F1", { 1, 0 } },
    { "GroupPutsOneInstallerFirst", "T1 T- F2", { 0, 2, 1 } },
    { "InstallerOfALowerOrderGoesFirst", "F2 T1", { 1, 0 } },
};

// The row names become part of the test names, for which GoogleTest accepts letters, digits and
// underscores only.
INSTANTIATE_TEST_SUITE_P(Orders, ChainOrderTest, ::testing::ValuesIn(kOrderCases),
    [](const auto& info) { return std::string(info.param.name); });

// A package whose extraction starts only when the test lets it: its file is a pipe, and the
// extraction waits in opening it until the test opens the other end. What it then reads is not
// an archive.
class HeldPackage {
public:
    explicit HeldPackage(const QString& path)
        : path_(path)
    {
        // The pipe has to exist before the step starts, since the extraction opens this path as it
        // would open a package.
        EXPECT_EQ(::mkfifo(QFile::encodeName(path).constData(), 0600), 0);
    }
    void release()
    {
        QFile pipe(path_);
        // Opening a pipe for writing waits until a reader has it open, so this call returns once
        // the extraction has arrived there. At the end of the function the pipe is closed, and the
        // reader sees the end of its data.
        EXPECT_TRUE(pipe.open(QIODevice::WriteOnly));
        pipe.write("not an archive");
    }

private:
    QString path_;
};

TEST_F(UnzipActionTest, FailureWhileAnotherRunsStopsTheChain)
{
    const QString heldPath = temp_.file(QStringLiteral("held.zip"));
    HeldPackage held(heldPath);
    const QString broken = temp_.file(QStringLiteral("broken.zip"));
    // The file begins like a zip archive and then breaks off, so it has the right first bytes but
    // cannot be read as a package.
    ASSERT_TRUE(writeFile(broken, "PK\x03\x04 cut short"));
    files_ = { DownloadedFile { heldPath, {}, QStringLiteral("held.zip"), { QStringLiteral("01030000") } },
        DownloadedFile { broken, {}, QStringLiteral("broken.zip"), { QStringLiteral("01030000") } } };
    UnzipAction unzip(&parent_, files_, actions_);
    QList<bool> reports;
    QObject::connect(&unzip, &UpdateAction::finished, &unzip, [&](bool ok) { reports << ok; });
    // Called directly and not through run(), because the test has to act while the step is still
    // at work.
    unzip.execute();
    // The broken one fails while the held one waits: its error shows once and the other is
    // asked to stop.
    ASSERT_TRUE(pumpUntil([&] { return !boxes_.shown().empty(); }));
    // The failure is known and shown, but the step may not report yet: the other extraction is
    // still waiting in its pipe.
    EXPECT_TRUE(reports.isEmpty());
    held.release();
    ASSERT_TRUE(pumpUntil([&] { return !reports.isEmpty(); }));
    EXPECT_EQ(reports, QList<bool> { false });
    // The held package is no archive either, yet its own failure adds no second message, since the
    // step is already stopping.
    ASSERT_EQ(boxes_.shown().size(), 1u);
    EXPECT_EQ(boxes_.shown()[0].text, updater::Decompress::corruptedText(broken));
    EXPECT_EQ(boxes_.shown()[0].icon, QMessageBox::Critical);
    EXPECT_TRUE(chain().isEmpty());
}

TEST_F(UnzipActionTest, LastFailureLetsTheOthersRun)
{
    const QString heldPath = temp_.file(QStringLiteral("held.zip"));
    HeldPackage held(heldPath);
    files_ = { package(QStringLiteral("good.zip"), "setup.exe", false),
        DownloadedFile { heldPath, {}, QStringLiteral("held.zip"), { QStringLiteral("01030000") } } };
    UnzipAction unzip(&parent_, files_, actions_);
    QList<bool> reports;
    QObject::connect(&unzip, &UpdateAction::finished, &unzip, [&](bool ok) { reports << ok; });
    unzip.execute();
    // Waits until the good package has its launcher in the chain. The held one is released only
    // after that, which makes it certain that its failure is the last event of the step.
    ASSERT_TRUE(pumpUntil([&] { return !chain().isEmpty(); }));
    held.release();
    ASSERT_TRUE(pumpUntil([&] { return !reports.isEmpty(); }));
    // With no extraction left to stop, the failure costs just its own package: it is shown once,
    // the step reports success and the good launcher stays in the chain.
    EXPECT_EQ(reports, QList<bool> { true });
    EXPECT_EQ(boxes_.shown().size(), 1u);
    EXPECT_EQ(chain(), QStringList { QStringLiteral("Tgood/setup.exe") });
}

TEST_F(UnzipActionTest, PlantedPackageIsShownAndNotLaunched)
{
    const QString path = temp_.file(QStringLiteral("fw.zip"));
    // The entries after the key are the planted ones. The launcher itself is genuine, so the
    // package must be turned down because of the additional socket.py, which the message then
    // names.
    ASSERT_TRUE(writePackage(path, QStringLiteral("fw.zip"), { QStringLiteral("01030000") },
        { unixFile("fw.exe", "#!/bin/sh\nexit 1\n") }, testKeys().rsaPrivate(),
        { unixFile("socket.py", "x") }));
    files_ = { DownloadedFile { path, {}, QStringLiteral("fw.zip"), { QStringLiteral("01030000") } } };
    UnzipAction unzip(&parent_, files_, actions_);
    // The last one failed: the chain goes on, without it.
    EXPECT_EQ(run(unzip).values, QList<bool> { true });
    EXPECT_TRUE(chain().isEmpty());
    ASSERT_EQ(boxes_.shown().size(), 1u);
    EXPECT_EQ(boxes_.shown()[0].text, updater::Decompress::alteredText(path, QStringLiteral("socket.py")));
}

TEST_F(UnzipActionTest, NothingToUnpackGoesOnFromTheEventLoop)
{
    // No such file was written, and that does not matter: the name does not end in .zip, so there
    // is nothing to unpack. The step still has to report, and to do so after execute() has
    // returned, like a step that had work to do.
    files_ = { DownloadedFile { temp_.file(QStringLiteral("manual.pdf")), {}, QString(), {} } };
    UnzipAction unzip(&parent_, files_, actions_);
    const Reports reports = run(unzip);
    EXPECT_EQ(reports.values, QList<bool> { true });
    EXPECT_FALSE(reports.early);
}

// Every package folder left behind is whole: the genuine package, nothing half-written.
void expectWholeOrGone(const QString& folder)
{
    // A folder that is not there is a valid outcome, because a stopped extraction may remove what
    // it wrote.
    if (!QFileInfo::exists(folder))
        return;
    EXPECT_EQ(listTree(folder), (QStringList { QStringLiteral("big.bin"), QStringLiteral("setup.exe") }))
        << folder.toStdString();
    // Compares with 268435456 bytes, that is 256 MiB. A file cut off in the middle of writing
    // would have the right name but not this size.
    EXPECT_EQ(QFileInfo(folder + QStringLiteral("/big.bin")).size(), 256 << 20);
}

TEST_F(UnzipActionTest, CancelAndDestructionJoinTheThreadsAndLeaveNothingHalfWritten)
{
    // The size makes the extraction long enough for a cancel or a destruction to meet it at work.
    // How far it gets differs from run to run, so the checks accept a whole folder as well as
    // none.
    const QByteArray big(256 << 20, '\0');
    for (const char* name : { "one.zip", "two.zip" })
        ASSERT_TRUE(
            writePackage(temp_.file(QLatin1String(name)), QLatin1String(name), { QStringLiteral("01030000") },
                { unixFile("setup.exe", "#!/bin/sh\n"), unixFile("big.bin", big, 0644, true) },
                testKeys().rsaPrivate()));
    const QString heldPath = temp_.file(QStringLiteral("held.zip"));
    HeldPackage held(heldPath);
    files_ = { DownloadedFile { temp_.file(QStringLiteral("one.zip")), {}, QStringLiteral("one.zip"),
                   { QStringLiteral("01030000") } },
        DownloadedFile { heldPath, {}, QStringLiteral("held.zip"), { QStringLiteral("01030000") } } };
    {
        // Cancel in the dialog: every extraction stops, the held one last; no message.
        UnzipAction unzip(&parent_, files_, actions_);
        QList<bool> reports;
        QObject::connect(&unzip, &UpdateAction::finished, &unzip, [&](bool ok) { reports << ok; });
        unzip.execute();
        QPushButton* cancel = unzip.progressDialog()->findChild<QPushButton*>();
        ASSERT_NE(cancel, nullptr);
        EXPECT_EQ(cancel->text(), QStringLiteral("Cancel"));
        cancel->click();
        // The held thread is still waiting in its pipe and cannot notice the cancel there. Without
        // this the step would never finish, as it waits for all its threads.
        held.release();
        ASSERT_TRUE(pumpUntil([&] { return !reports.isEmpty(); }));
        EXPECT_EQ(reports, QList<bool> { false });
        EXPECT_TRUE(boxes_.shown().empty());
        expectWholeOrGone(temp_.file(QStringLiteral("one")));
        EXPECT_FALSE(QFileInfo::exists(temp_.file(QStringLiteral("held"))));
    }
    // Destroyed while it runs: it waits for its threads, which stop.
    files_ = { DownloadedFile { temp_.file(QStringLiteral("two.zip")), {}, QStringLiteral("two.zip"),
        { QStringLiteral("01030000") } } };
    {
        auto unzip = std::make_unique<UnzipAction>(&parent_, files_, actions_);
        // Set to null by Qt when the thread object is deleted, so it can be asked about the thread
        // after the step is gone.
        QPointer<QThread> thread;
        unzip->execute();
        thread = unzip->findChild<QThread*>();
        ASSERT_TRUE(thread);
        // Destroys the step in the middle of the extraction. The destructor has to wait for the
        // thread, since destroying a QThread that is still running ends the program.
        unzip.reset();
        EXPECT_TRUE(thread.isNull());
    }
    QDir folders(temp_.path());
    // The pattern also finds folders whose names merely begin with "two", so one left behind under
    // a longer name is checked as well.
    for (const QString& folder : folders.entryList({ QStringLiteral("two*") }, QDir::Dirs))
        expectWholeOrGone(temp_.file(folder));
}

} // namespace
} // namespace qb::test
