// The update check from the about page against nginx on the loopback interface: what each answer
// of the server leads to, the redirect bound, a cancel while the list is on its way, the gate of
// the open device, how a download with nothing to install ends, and the probe that never holds
// the window up.
#include "updater/AboutView.h"
#include "updater/ConfirmUpdate.h"
#include "updater/ConfirmUpdateDlg.h"
#include "updater/DownloadPrg.h"
#include "updater/Downloader.h"
#include "updater/HostCheck.h"
#include "updater/MyTableWidget.h"

#include "updater/testsupport/TestServers.h"

#include "app/core/MySettings.h"
#include "app/core/SetupData.h"
#include "app/testsupport/ScriptedMessageBoxes.h"
#include "memapi/testsupport/FakeMemApi.h"
#include "support/DialogAnswerer.h"
#include "support/RecordingDownloadUi.h"
#include "support/ScriptedPeers.h"
#include "support/TestFiles.h"
#include "testsupport/ScopedEnv.h"

#include <QFileInfo>
#include <QLineEdit>
#include <QProgressDialog>
#include <QPushButton>
#include <QSettings>
#include <QSignalSpy>
#include <QTableWidgetItem>
#include <QUrl>

#include <gtest/gtest.h>

#include <dirent.h>
#include <fstream>
#include <iterator>
#include <sys/stat.h>

namespace qb::test {
namespace {

using updater::ConfirmUpdate;

// The newer firmware stands in the win64 part, behind an empty win32 element nested in it, and a
// second updater stands in a win32 part of its own. The download test expects a single row from
// this list, so just one of the two may be offered.
const char kList[] = R"(<?xml version="1.0" encoding="UTF-8"?>
<updates><os type="win64"><os type="win32"/>
<updater type="firmware" key="Main" ver="01030000" name="QB318 Firmware">
  <file>ftp://127.0.0.1/qb318/QB318_firmware_V1.03.zip</file></updater>
</os><os type="win32"><updater type="firmware" key="Main" ver="01030000"><file>ftp://x/y.zip</file></updater></os>
</updates>)";

// Its version 01010000 is below the 0x01020000 that run() passes as installed, while the 01030000
// of kList is above it. The same check therefore offers the one list and finds nothing new in the
// other.
const char kNothingNewer[] = R"(<?xml version="1.0"?><updates><os type="win64">
<updater type="firmware" key="Main" ver="01010000"><file>ftp://127.0.0.1/old.zip</file></updater></os></updates>)";

void setListAddress(const QString& address)
{
    // The temporary QSettings writes its value out when it is destroyed at the end of the
    // statement, so the address is stored before the check reads it.
    QSettings(QSettings::UserScope, QStringLiteral("Orvane"), QStringLiteral("QB Editor"))
        .setValue(QStringLiteral("updateURL318"), address);
}

// kList with the firmware at file.
std::string listOfFile(const std::string& file)
{
    std::string list = kList;
    const std::string offered = "ftp://127.0.0.1/qb318/QB318_firmware_V1.03.zip";
    // Relies on kList containing the offered address exactly as written here. If the two drift
    // apart, find() returns npos and replace() throws.
    list.replace(list.find(offered), offered.size(), file);
    return list;
}

class UpdateCheckTest : public ::testing::Test {
protected:
    static void SetUpTestSuite()
    {
        // The paths with "=" match exactly. /list/loop redirects to itself and so never leads to a
        // list, whereas /list/moved leads to ok.xml in one step.
        server_ = new HttpServer("location = /list/err500 { return 500; }\n"
                                 "location = /list/moved { return 302 /list/ok.xml; }\n"
                                 "location = /list/loop { return 302 /list/loop; }\n");
        EXPECT_TRUE(server_->writeContent("list/ok.xml", kList));
        EXPECT_TRUE(server_->writeContent("list/none.xml", kNothingNewer));
        // The first file on a host whose name never resolves: the probe fails.
        EXPECT_TRUE(
            server_->writeContent("list/unreachable.xml", listOfFile("ftp://files.qb318.invalid/x.zip")));
        std::string error;
        // The server has to run before the next lists are written, because they contain its own
        // address, which url() can give only now.
        EXPECT_TRUE(server_->start(error)) << error;
        // Files on this server, known once it runs.
        EXPECT_TRUE(server_->writeContent("files/QB318_firmware_V1.03.zip", "an archive"));
        EXPECT_TRUE(server_->writeContent(
            "list/fetched.xml", listOfFile(server_->url("/files/QB318_firmware_V1.03.zip"))));
        // No file is written under files/gone, so this list itself loads, its host is found, and
        // the failure comes with the download.
        EXPECT_TRUE(server_->writeContent(
            "list/unfetched.xml", listOfFile(server_->url("/files/gone/QB318_firmware_V1.03.zip"))));
    }
    static void TearDownTestSuite()
    {
        delete server_;
        server_ = nullptr;
    }
    void SetUp() override
    {
        // Connects the page to the fake device interface through the same hook that the real one
        // would use. Both pointers come from api_, which is a member declared before setup_ and
        // outlives it.
        app::SetupDataParts parts;
        parts.createServer = [this](IQBMemAPI*& memApi, IModelService*& model) {
            api_.QueryInterface(IID_IQBMemAPI, reinterpret_cast<void**>(&memApi));
            api_.QueryInterface(IID_IModelService, reinterpret_cast<void**>(&model));
            return true;
        };
        setup_ = std::make_unique<app::SetupData>(nullptr, parts);
        page_ = std::make_unique<updater::AboutView>(nullptr, setup_.get(), nullptr);
        // Counts how often a check ends. The check is the receiver as well, so the connection goes
        // away together with the page.
        QObject::connect(check(), &ConfirmUpdate::finish, check(), [this] { ++finishes_; });
    }
    void TearDown() override
    {
        // The page holds a plain pointer to the setup data and is destroyed first. The stored
        // address is emptied last, so that the next test does not start with this one's list.
        page_.reset();
        setup_.reset();
        setListAddress(QString());
    }

    ConfirmUpdate* check() const { return page_->updateCheck(); }
    static QString url(const char* path) { return QString::fromStdString(server_->url(path)); }

    // Runs one check of the list at address to its end.
    void run(const QString& address)
    {
        // The address is read from the settings, so it is stored before the check starts. A caller
        // that runs more than one check sets finishes_ back to 0 in between; otherwise the wait
        // below would end at once on the old count.
        setListAddress(address);
        check()->check({ 0x01000000, 0x01020000, 0x01000000, 0, 0 });
        ASSERT_TRUE(pumpUntil([&] { return finishes_ > 0; }, 60000));
        // Nothing more comes.
        bool settled = false;
        // Keeps the event loop going for another 50 ms, so that a second finish signal still on
        // its way is counted before the number is checked.
        QTimer::singleShot(50, [&] { settled = true; });
        ASSERT_TRUE(pumpUntil([&] { return settled; }));
        EXPECT_EQ(finishes_, 1);
        EXPECT_FALSE(check()->progressDialog()->isVisible());
    }

    static HttpServer* server_;
    FakeMemApi api_;
    std::unique_ptr<app::SetupData> setup_;
    std::unique_ptr<updater::AboutView> page_;
    // Held by pointer so that a test with several rows can begin each of them with an empty record
    // of the boxes shown.
    std::unique_ptr<ScriptedMessageBoxes> boxes_ = std::make_unique<ScriptedMessageBoxes>();
    int finishes_ = 0;
};

HttpServer* UpdateCheckTest::server_ = nullptr;

// One answer of the server and what the person gets to see: a dialog, a message or, after a
// cancelled dialog, nothing more.
struct AnswerRow {
    const char* name;
    const char* address; // %H: the server; "": nothing listens
    int dialogs; // confirmation dialogs shown
    const char* message; // "latest", "error" or "" for none
};

TEST_F(UpdateCheckTest, EachAnswerOfTheServer)
{
    // Listening on port 0 obtains a free port from the system. After close() nothing listens on
    // it, so a connection there is refused quickly and needs no fixed number.
    QTcpServer closed;
    ASSERT_TRUE(closed.listen(QHostAddress::LocalHost, 0));
    const QString refused = QStringLiteral("http://127.0.0.1:%1/list.xml").arg(closed.serverPort());
    closed.close();
    // A missing list (404) counts as nothing new and gives the "latest" message, while a server
    // error (500) counts as a failed connection. With a files host that cannot be found the list
    // itself loads, but the error comes before a dialog is shown.
    const AnswerRow rows[] = {
        { "latest_on_404", "%H/list/missing.xml", 0, "latest" },
        { "latest_when_nothing_is_newer", "%H/list/none.xml", 0, "latest" },
        { "error_on_500", "%H/list/err500", 0, "error" },
        { "error_when_nothing_listens", "", 0, "error" },
        // A name that never resolves (as the built-in address is).
        { "error_when_the_host_is_unknown", "http://update.qb318.invalid/list.xml", 0, "error" },
        { "error_when_redirected_for_ever", "%H/list/loop", 0, "error" },
        { "error_for_another_scheme", "file:///etc/hostname", 0, "error" },
        { "error_when_the_files_host_is_unknown", "%H/list/unreachable.xml", 0, "error" },
        { "relative_redirect_to_the_list", "%H/list/moved", 1, "" },
        { "list_then_dialog", "%H/list/ok.xml", 1, "" },
    };
    for (const AnswerRow& row : rows) {
        SCOPED_TRACE(row.name);
        finishes_ = 0;
        // The old object is destroyed before the new one is made. With the assignment alone the
        // new one would be constructed while the old one was still in place, and the old one would
        // be torn down last.
        boxes_.reset();
        boxes_ = std::make_unique<ScriptedMessageBoxes>();
        // An empty address in the row stands for the closed port. In the others "%H" is replaced
        // by the server's address, so "%H/list/ok.xml" becomes a full one.
        QString address = *row.address ? QString::fromLatin1(row.address) : refused;
        address.replace(QStringLiteral("%H"), url(""));
        // The person cancels the dialog: the run ends without a message.
        DialogAnswerer answerer([](updater::ConfirmUpdateDlg& dialog) { dialog.reject(); });
        run(address);
        EXPECT_EQ(answerer.shown(), row.dialogs);
        const std::string message = row.message;
        // A row without a message demands that no box was shown, which covers the two rows where
        // the dialog was cancelled.
        ASSERT_EQ(boxes_->shown().size(), message.empty() ? 0u : 1u);
        if (!message.empty()) {
            EXPECT_EQ(boxes_->shown()[0].text,
                message == "latest" ? ConfirmUpdate::latestVersionText()
                                    : ConfirmUpdate::connectionErrorText());
            EXPECT_EQ(boxes_->shown()[0].icon,
                message == "latest" ? QMessageBox::Information : QMessageBox::Warning);
            EXPECT_EQ(boxes_->shown()[0].title, QStringLiteral("tarnQuil QB318"));
        }
    }
    // The redirects stop at the bound: the first request and ten more.
    const QByteArray log = QByteArray::fromStdString(server_->requests());
    // Counted in the log of the whole suite, so no other test may ask for this path. The moved
    // list is asked for once, as its redirect leads straight to the list.
    EXPECT_EQ(log.count("GET /list/loop"), 1 + ConfirmUpdate::kMaxRedirects);
    EXPECT_EQ(log.count("GET /list/moved"), 1);
}

TEST_F(UpdateCheckTest, CancelWhileTheListIsOnItsWayEndsOnce)
{
    // Takes the connection and gives no answer, which keeps the check in its fetching state for as
    // long as the test needs.
    StubPeer silent;
    setListAddress(QStringLiteral("http://127.0.0.1:%1/list.xml").arg(silent.port()));
    check()->check({});
    // Waits until the request has really reached the peer; a cancel before that would test a check
    // that had not got going yet.
    ASSERT_TRUE(pumpUntil([&] { return silent.connections() == 1; }));
    // A second press while the list is fetched does nothing.
    check()->check({});
    ASSERT_TRUE(check()->progressDialog()->isVisible());
    QPushButton* cancel = check()->progressDialog()->findChild<QPushButton*>();
    ASSERT_NE(cancel, nullptr);
    cancel->click();
    // The finish signal has come by the time click() returns. The wait after it makes sure that
    // the aborted request does not bring a second one.
    EXPECT_EQ(finishes_, 1);
    bool settled = false;
    QTimer::singleShot(100, [&] { settled = true; });
    ASSERT_TRUE(pumpUntil([&] { return settled; }));
    EXPECT_EQ(finishes_, 1);
    // Still the first connection: the second press neither opened another nor took the place of
    // the running check.
    EXPECT_EQ(silent.connections(), 1);
    EXPECT_TRUE(boxes_->shown().empty());
    EXPECT_FALSE(check()->isFetching());
}

TEST_F(UpdateCheckTest, NothingIsDownloadedUnlessTheDeviceIsOpen)
{
    int starts = 0;
    DialogAnswerer answerer([&](updater::ConfirmUpdateDlg& dialog) {
        ++starts;
        // The folder is emptied as well, and no box may complain about it. No device was opened in
        // this test, and that ends the start before the folder matters.
        dialog.ui().lineEdit_download->clear();
        dialog.onStart();
    });
    run(url("/list/ok.xml"));
    EXPECT_EQ(starts, 1);
    EXPECT_TRUE(boxes_->shown().empty());
    // No download object was created under the page, and the check's list of actions is empty too,
    // so the run ended before the work was set up.
    EXPECT_EQ(page_->findChildren<updater::DownloadPrg*>().size(), 0);
    EXPECT_TRUE(check()->actions().isEmpty());
}

// Start on an open device downloads the ticked rows into the chosen folder; with no row marked
// for installation the run ends with "Download completed." once the download succeeded, and
// without a box of its own once it failed (the downloads' summary reports that).
struct DownloadEndRow {
    const char* name;
    const char* list;
    bool downloaded;
};

TEST_F(UpdateCheckTest, ADownloadWithNothingToInstallEndsTheRun)
{
    // Must come before the start: with the device closed the run would end without a download, as
    // the test before this one shows.
    ASSERT_EQ(api_.openDevice(), S_OK);
    const DownloadEndRow rows[] = {
        { "completed", "/list/fetched.xml", true },
        { "failed", "/list/unfetched.xml", false },
    };
    for (const DownloadEndRow& row : rows) {
        SCOPED_TRACE(row.name);
        finishes_ = 0;
        boxes_.reset();
        boxes_ = std::make_unique<ScriptedMessageBoxes>();
        TempFolder folder;
        // The row is ticked for download from the beginning. Taking the tick from the update
        // column leaves a file to fetch and nothing to install, which is the case under test.
        DialogAnswerer answerer([&](updater::ConfirmUpdateDlg& dialog) {
            updater::MyTableWidget* table = dialog.ui().tableWidget;
            ASSERT_EQ(table->rowCount(), 1);
            ASSERT_EQ(table->item(0, updater::ConfirmUpdateDlg::kDownload)->checkState(), Qt::Checked);
            table->item(0, updater::ConfirmUpdateDlg::kUpdate)->setCheckState(Qt::Unchecked);
            dialog.ui().lineEdit_download->setText(folder.path());
            dialog.onStart();
        });
        run(url(row.list));
        EXPECT_EQ(answerer.shown(), 1);
        // The file must be in the folder typed into the dialog after a success, and must not be
        // there after a failure, where the server has no such file.
        EXPECT_EQ(QFileInfo::exists(folder.file(QStringLiteral("QB318_firmware_V1.03.zip"))), row.downloaded);
        EXPECT_TRUE(check()->actions().isEmpty()) << "nothing to unpack";
        if (row.downloaded) {
            ASSERT_EQ(boxes_->shown().size(), 1u);
            EXPECT_EQ(boxes_->shown()[0].text, ConfirmUpdate::downloadCompletedText());
            EXPECT_EQ(boxes_->shown()[0].text, QStringLiteral("Download completed."));
            EXPECT_EQ(boxes_->shown()[0].icon, QMessageBox::Information);
            EXPECT_EQ(boxes_->shown()[0].title, QStringLiteral("tarnQuil QB318"));
        } else {
            EXPECT_TRUE(boxes_->shown().empty());
        }
    }
}

// A documents folder whose name is no UTF-8 ("Dok\xfcmente" in Latin-1, as the desktop's folder
// list names it): the dialog offers its "Downloads", made by its bytes and shown with U+FFFD,
// Start takes it, the download lands there, the setting keeps it, and no look-alike folder is
// made.
TEST_F(UpdateCheckTest, ADownloadLandsInADocumentsFolderNotNamedInUtf8)
{
    ASSERT_EQ(api_.openDevice(), S_OK);
    TempFolder base;
    const QByteArray home = QFile::encodeName(base.file(QStringLiteral("home")));
    const QByteArray config = QFile::encodeName(base.file(QStringLiteral("config")));
    // The byte 0xfc on its own is not valid UTF-8. The path is kept as a QByteArray throughout,
    // since a trip through QString would replace that byte for good.
    const QByteArray documents = home + "/Dok\xfcmente";
    for (const QByteArray& folder : { home, config, documents })
        ASSERT_EQ(::mkdir(folder.constData(), 0755), 0);
    {
        std::ofstream dirs((config + "/user-dirs.dirs").toStdString(), std::ios::binary);
        // Written as raw bytes, with $HOME left for the reader of the file to fill in. It
        // therefore has to match the HOME that is set below.
        dirs << "XDG_DOCUMENTS_DIR=\"$HOME/Dok\xfcmente\"\n";
    }
    // Set before run() opens the dialog, because the dialog works out the folder it offers from
    // these variables.
    ScopedEnv env;
    env.set("HOME", home.toStdString());
    env.set("XDG_CONFIG_HOME", config.toStdString());
    QString shown;
    DialogAnswerer answerer([&](updater::ConfirmUpdateDlg& dialog) {
        // Kept outside the lambda, as the dialog is gone when the check ends and the text is
        // compared after that.
        shown = dialog.ui().lineEdit_download->text();
        dialog.ui().tableWidget->item(0, updater::ConfirmUpdateDlg::kUpdate)->setCheckState(Qt::Unchecked);
        dialog.onStart();
        // A folder Start refused: the person gives up.
        if (dialog.result() != QDialog::Accepted)
            dialog.reject();
    });
    run(url("/list/fetched.xml"));

    // The text shows U+FFFD in place of the byte that cannot be decoded. It is good for display
    // but no longer names the folder, so the dialog has to remember the bytes beside it.
    EXPECT_EQ(shown, QFile::decodeName(home) + QStringLiteral("/Dok\uFFFDmente/Downloads"));
    ASSERT_EQ(boxes_->shown().size(), 1u);
    EXPECT_EQ(boxes_->shown()[0].text, ConfirmUpdate::downloadCompletedText());
    // Opened by its bytes, so the file is found only if the download went into the real folder and
    // not into one named after the text shown.
    std::ifstream in((documents + "/Downloads/QB318_firmware_V1.03.zip").toStdString(), std::ios::binary);
    EXPECT_EQ(std::string(std::istreambuf_iterator<char>(in), {}), "an archive");
    // The setting holds the bytes of the path and not its text. A new dialog can then find the
    // same folder again and show it in the same way.
    EXPECT_EQ(app::MySettings().value(QStringLiteral("download")).toByteArray(), documents + "/Downloads");
    EXPECT_EQ(updater::ConfirmUpdateDlg(nullptr).ui().lineEdit_download->text(), shown)
        << "the stored folder";
    // Read with readdir and not with QDir, because decoded names would hide the difference: the
    // real folder and one named with a true U+FFFD would give the same text.
    DIR* dir = ::opendir(home.constData());
    ASSERT_NE(dir, nullptr);
    QByteArrayList names;
    while (const dirent* entry = ::readdir(dir))
        if (entry->d_name[0] != '.')
            names << entry->d_name;
    ::closedir(dir);
    EXPECT_EQ(names, QByteArrayList { "Dok\xfcmente" }) << "no look-alike folder";
}

// A list offering count newer packages, each a file missing on server.
std::string listOfMissingFiles(const HttpServer& server, int count)
{
    // The items share type, key and version and differ in name and file. The test at the bound
    // still expects a row for each, so equal keys may not be merged into one.
    std::string list = R"(<?xml version="1.0" encoding="UTF-8"?><updates><os type="win64">)";
    for (int i = 0; i < count; ++i)
        list += R"(<updater type="firmware" key="Main" ver="01030000" name="Item )" + std::to_string(i)
            + R"("><file>)" + server.url("/missing/item" + std::to_string(i) + ".zip") + "</file></updater>";
    return list + "</os></updates>";
}

TEST_F(UpdateCheckTest, AListAtTheBoundIsOfferedWholeAndItsFailuresSummedUp)
{
    // Written while the server runs, as the addresses in the list need its url(). Nothing exists
    // under /missing, so each download fails.
    ASSERT_TRUE(server_->writeContent(
        "list/many.xml", listOfMissingFiles(*server_, ConfirmUpdate::kMaxOfferedItems)));
    // Takes the place of the downloads' own messages and records them. It lives on this test's
    // stack, so it has to be unset again before the test ends.
    RecordingDownloadUi downloads;
    updater::setDownloadUi(&downloads);
    api_.openDevice();
    TempFolder folder;
    int rows = 0;
    DialogAnswerer answerer([&](updater::ConfirmUpdateDlg& dialog) {
        rows = dialog.ui().tableWidget->rowCount();
        dialog.ui().lineEdit_download->setText(folder.path());
        dialog.onStart();
    });
    run(url("/list/many.xml"));
    updater::setDownloadUi(nullptr);
    EXPECT_EQ(rows, ConfirmUpdate::kMaxOfferedItems);
    ASSERT_EQ(downloads.warnings.size(), 1) << downloads.warnings.join(u'|').toStdString();
    EXPECT_TRUE(downloads.criticals.isEmpty());
    // Named in the dialog's order, whatever order they failed in.
    EXPECT_EQ(downloads.warnings[0],
        QStringLiteral("64 of 64 downloads failed: Item 0, Item 1, Item 2, Item 3, Item 4, 59 more.\n\n")
            + updater::Downloader::networkErrorText());
    EXPECT_TRUE(boxes_->shown().empty());
}

TEST_F(UpdateCheckTest, AListAboveTheBoundIsRefusedWithItsCount)
{
    // One item more than allowed, 65 against 64. Together with the test before it this pins the
    // bound from both sides.
    ASSERT_TRUE(server_->writeContent(
        "list/more.xml", listOfMissingFiles(*server_, ConfirmUpdate::kMaxOfferedItems + 1)));
    DialogAnswerer answerer([](updater::ConfirmUpdateDlg& dialog) { dialog.reject(); });
    run(url("/list/more.xml"));
    // Not cut to its first items: nothing is offered.
    EXPECT_EQ(answerer.shown(), 0);
    ASSERT_EQ(boxes_->shown().size(), 1u);
    EXPECT_EQ(boxes_->shown()[0].text, ConfirmUpdate::tooManyItemsText(65));
    // Compared with the full wording as well as with the function, so a change to the bound or to
    // the text shows up here.
    EXPECT_EQ(boxes_->shown()[0].text,
        QStringLiteral("The update list offers 65 new items; a list may offer at most 64. It was not used, "
                       "and nothing was downloaded."));
    EXPECT_EQ(boxes_->shown()[0].icon, QMessageBox::Warning);
    EXPECT_EQ(boxes_->shown()[0].title, QStringLiteral("tarnQuil QB318"));
}

TEST(HostCheckTest, ReportsLaterAndOnce)
{
    updater::HostCheck probe(nullptr);
    QList<bool> reports;
    QObject::connect(&probe, &updater::HostCheck::finished, &probe, [&](bool found) { reports << found; });
    // Nothing listens on port 21 here: the name resolves, which is what the probe reports.
    probe.connectToHost(QUrl(QStringLiteral("ftp://127.0.0.1:21/x.zip")));
    // The report has to come through the event loop. A caller that connects or stores the probe
    // after the call would miss one sent from within it.
    EXPECT_TRUE(reports.isEmpty()) << "reported from within the call";
    ASSERT_TRUE(pumpUntil([&] { return !reports.isEmpty(); }));
    // The space makes the host invalid, so there is no name to look up; the probe still reports,
    // and does so with false. The same object is used again, which shows that it can serve more
    // than one address.
    probe.connectToHost(QUrl(QStringLiteral("ftp://bad host/x.zip")));
    ASSERT_TRUE(pumpUntil([&] { return reports.size() == 2; }));
    bool settled = false;
    QTimer::singleShot(100, [&] { settled = true; });
    ASSERT_TRUE(pumpUntil([&] { return settled; }));
    // Two calls, two reports, in the order of the calls. The 100 ms before this would have brought
    // a late duplicate, for instance one from the first connection being refused.
    EXPECT_EQ(reports, (QList<bool> { true, false }));
}

} // namespace
} // namespace qb::test
