// The downloader against real servers on the loopback interface (nginx for HTTP, pyftpdlib for
// FTP) and against peers that misbehave on purpose, with its dialogs answered by a fake.
#include "updater/Downloader.h"
#include "app/core/RegularFile.h"
#include "updater/CollectingDownloadUi.h"
#include "updater/PrivateFolder.h"

#include "updater/testsupport/TestServers.h"

#include "support/ScriptedPeers.h"
#include "support/TestFiles.h"
#include "testsupport/AppendOnlyFolder.h"
#include "testsupport/OtherUser.h"
#include "testsupport/ScopedEnv.h"
#include "testsupport/TempDir.h"

#include <QDir>
#include <QFileInfo>
#include <QPointer>
#include <QTimer>
#include <QUrl>

#include <gtest/gtest.h>

#include <algorithm>
#include <csignal>
#include <cstring>
#include <dirent.h>
#include <fstream>
#include <iterator>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

namespace qb::test {
namespace {

using updater::Downloader;
using updater::DownloadProgressView;
using updater::DownloadUi;

constexpr qsizetype kPayloadSize = 5 * 1024 * 1024;
// Less than a file buffers before it writes; more pages of a tmpfs than a short old file frees.
constexpr qsizetype kSmallSize = 10 * 1024;

// The shared dialog as the downloaders see it. Closing reports canceled(), as the real one does.
class FakeProgress : public DownloadProgressView {
public:
    using DownloadProgressView::DownloadProgressView;
    int max = 1;
    int val = 0;
    int shows = 0;
    int closes = 0;
    int* closed = nullptr; // outlives the dialog
    int maximum() const override { return max; }
    void setMaximum(int m) override { max = m; }
    int value() const override { return val; }
    void setValue(int v) override { val = v; }
    void show() override { ++shows; }
    void close() override
    {
        ++closes;
        ++*closed;
        val = 0;
        Q_EMIT canceled();
    }
    void pressCancel() { Q_EMIT canceled(); }
};

// Records every box and answers the questions from queues (Cancel and "cancelled" when empty).
class FakeUi : public DownloadUi {
public:
    QList<QPointer<FakeProgress>> created;
    int dialogsClosed = 0;
    QStringList warnings;
    QStringList criticals;
    QStringList questions;
    QStringList saveStarts;
    QList<Answer> answers;
    QStringList saveAnswers;

    DownloadProgressView* createProgress(QObject* parent) override
    {
        auto* progress = new FakeProgress(parent);
        progress->closed = &dialogsClosed;
        created << progress;
        return progress;
    }
    void warning(QObject*, const QString& text) override { warnings << text; }
    void critical(QObject*, const QString& text) override { criticals << text; }
    Answer askOverwrite(QObject*, const QString& text) override
    {
        questions << text;
        return answers.isEmpty() ? Answer::Cancel : answers.takeFirst();
    }
    QString saveFileName(QObject*, const QString& start) override
    {
        saveStarts << start;
        return saveAnswers.isEmpty() ? QString() : saveAnswers.takeFirst();
    }
    FakeProgress* progress() const { return created.isEmpty() ? nullptr : created.last().data(); }
};

// One downloader and every report it made.
struct Download {
    std::unique_ptr<Downloader> downloader;
    QList<QStringList> reports;

    explicit Download(DownloadUi* ui, bool showProgress = true)
        : downloader(std::make_unique<Downloader>(nullptr, showProgress, ui))
    {
        QObject::connect(
            downloader.get(), &Downloader::finished, [this](const QStringList& f) { reports << f; });
    }
    Download(FakeUi& ui, const QString& address, const QString& folder, bool showProgress = true)
        : Download(&ui, showProgress)
    {
        downloader->startDownload(address, folder, true);
    }
    bool wait()
    {
        return pumpUntil([this] { return !reports.isEmpty(); }, 120000);
    }
    QStringList result() const { return reports.value(0); }
};

// Waits until everything the downloaders scheduled before now has run (their delayed reports
// included), so a second report would have come.
void drain()
{
    bool fired = false;
    QTimer::singleShot(50, [&fired] { fired = true; });
    ASSERT_TRUE(pumpUntil([&fired] { return fired; }));
}

QStringList folderEntries(const QString& folder)
{
    return QDir(folder).entryList(
        QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden | QDir::System, QDir::Name);
}

// The lines of a probe's output that start with prefix, without it.
QStringList linesAfter(const QStringList& lines, const QString& prefix)
{
    QStringList found;
    for (const QString& line : lines)
        if (line.startsWith(prefix))
            found << line.mid(prefix.size());
    return found;
}

// The bytes of the file at path, named by its bytes.
QByteArray bytesAt(const QByteArray& path)
{
    std::ifstream in(path.toStdString(), std::ios::binary);
    return QByteArray::fromStdString(std::string(std::istreambuf_iterator<char>(in), {}));
}

// The names in folder, named by its bytes, as their bytes.
QByteArrayList namesIn(const QByteArray& folder)
{
    QByteArrayList names;
    if (DIR* dir = ::opendir(folder.constData())) {
        while (const dirent* entry = ::readdir(dir))
            if (std::strcmp(entry->d_name, ".") != 0 && std::strcmp(entry->d_name, "..") != 0)
                names << QByteArray(entry->d_name);
        ::closedir(dir);
    }
    std::sort(names.begin(), names.end());
    return names;
}

// What is at path, its link not followed.
struct stat entryAt(const QString& path)
{
    struct stat st { };
    EXPECT_EQ(::lstat(QFile::encodeName(path).constData(), &st), 0) << path.toStdString();
    return st;
}

class DownloaderTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() { payload_ = new QByteArray(randomBytes(kPayloadSize, 318)); }
    static void TearDownTestSuite()
    {
        delete http_;
        delete ftp_;
        delete slowFtp_;
        delete payload_;
        http_ = nullptr;
        ftp_ = nullptr;
        slowFtp_ = nullptr;
    }
    void TearDown() override
    {
        // No dialog may outlive its downloaders.
        EXPECT_EQ(Downloader::sharedProgressUsers(), 0);
        EXPECT_EQ(Downloader::sharedProgress(), nullptr);
    }

    // Each server starts when a test first needs it and serves the rest of the suite.
    template <typename Server, typename Make> static Server& serve(Server*& server, Make make)
    {
        if (!server) {
            server = make();
            EXPECT_TRUE(server->writeContent("files/payload.bin", payload_->toStdString()));
            EXPECT_TRUE(server->writeContent("files/notes.pdf", "%PDF-1.4 notes\n"));
            EXPECT_TRUE(server->writeContent("files/small.bin", payload_->left(kSmallSize).toStdString()));
            EXPECT_TRUE(server->writeContent("slow/big.bin", payload_->toStdString()));
            std::string error;
            EXPECT_TRUE(server->start(error)) << error;
        }
        return *server;
    }
    static HttpServer& http()
    {
        return serve(http_, [] {
            return new HttpServer("location = /redir { return 302 /files/payload.bin; }\n"
                                  "location = /loop { return 302 /loop; }\n"
                                  "location = /to-ftp { return 302 ftp://127.0.0.1/files/payload.bin; }\n"
                                  "location = /to-file { return 302 file:///etc/hostname; }\n"
                                  "location = /named/ { return 200 \"body\"; }\n"
                                  "location /slow/ { limit_rate 32k; }\n"
                                  "location /hop/ { rewrite ^/hop/(.*)$ /hop/$1x redirect; }\n");
        });
    }
    static FtpServer& ftp()
    {
        return serve(ftp_, [] { return new FtpServer(FtpServerKind::Pyftpdlib); });
    }
    static FtpServer& slowFtp()
    {
        return serve(slowFtp_, [] { return new FtpServer(FtpServerKind::Pyftpdlib, true, 32 * 1024); });
    }

    static QString httpUrl(const char* path) { return QString::fromStdString(http().url(path)); }
    static QString ftpUrl(const char* path) { return QString::fromStdString(ftp().url(path)); }

    static QByteArray* payload_;
    static HttpServer* http_;
    static FtpServer* ftp_;
    static FtpServer* slowFtp_;
    TempFolder folder_;
    FakeUi ui_;
};

QByteArray* DownloaderTest::payload_ = nullptr;
HttpServer* DownloaderTest::http_ = nullptr;
FtpServer* DownloaderTest::ftp_ = nullptr;
FtpServer* DownloaderTest::slowFtp_ = nullptr;

TEST_F(DownloaderTest, HttpAndFtpDeliverTheSameBytes)
{
    const QString viaHttp = folder_.file(QStringLiteral("http"));
    const QString viaFtp = folder_.file(QStringLiteral("ftp"));
    ASSERT_TRUE(QDir().mkpath(viaHttp) && QDir().mkpath(viaFtp));
    // With and without the trailing "/"; the scheme in capitals is still FTP.
    Download http(ui_, httpUrl("/files/payload.bin"), viaHttp + u'/');
    QString ftpAddress = ftpUrl("/files/payload.bin");
    ftpAddress.replace(0, 3, QStringLiteral("FTP"));
    Download ftp(ui_, ftpAddress, viaFtp);
    ASSERT_TRUE(http.wait());
    ASSERT_TRUE(ftp.wait());
    drain();

    EXPECT_EQ(http.reports, QList<QStringList> { { viaHttp + QStringLiteral("/payload.bin") } });
    EXPECT_EQ(ftp.reports, QList<QStringList> { { viaFtp + QStringLiteral("/payload.bin") } });
    const QByteArray a = readFile(http.result().value(0));
    const QByteArray b = readFile(ftp.result().value(0));
    EXPECT_EQ(a.size(), kPayloadSize);
    EXPECT_TRUE(a == *payload_ && b == *payload_) << "the downloads differ from the file";
    EXPECT_TRUE(ui_.warnings.isEmpty()) << ui_.warnings.join(u'|').toStdString();
    EXPECT_TRUE(ui_.criticals.isEmpty());
    // Only the file itself lands: no partial or temporary files stay behind.
    EXPECT_EQ(folderEntries(viaHttp), QStringList { QStringLiteral("payload.bin") });
    EXPECT_EQ(folderEntries(viaFtp), QStringList { QStringLiteral("payload.bin") });

    // Connect, log in, change to the folder, list it, retrieve the file: in this order.
    const std::string log = DownloaderTest::ftp().log();
    const std::size_t user = log.find("USER anonymous");
    const std::size_t cwd = log.find("CWD /files", user);
    const std::size_t list = log.find("LIST", cwd);
    const std::size_t retr = log.find("RETR payload.bin", list);
    EXPECT_TRUE(user != std::string::npos && cwd != std::string::npos && list != std::string::npos
        && retr != std::string::npos)
        << log;
}

TEST_F(DownloaderTest, ParallelDownloadsShareOneDialogUntilBothAreGone)
{
    auto http = std::make_unique<Download>(ui_, httpUrl("/files/payload.bin"), folder_.path());
    auto ftp = std::make_unique<Download>(ui_, ftpUrl("/files/notes.pdf"), folder_.path());
    ASSERT_TRUE(http->wait());
    ASSERT_TRUE(ftp->wait());
    drain();
    ASSERT_EQ(ui_.created.size(), 1);
    FakeProgress* progress = ui_.progress();
    ASSERT_NE(progress, nullptr);
    const int notesSize = 15;
    EXPECT_EQ(progress->max, 1 + kPayloadSize + notesSize);
    EXPECT_EQ(progress->val, kPayloadSize + notesSize);
    EXPECT_EQ(progress->shows, 2);
    EXPECT_EQ(Downloader::sharedProgressUsers(), 2);

    http.reset();
    EXPECT_EQ(progress->closes, 0);
    EXPECT_EQ(Downloader::sharedProgress(), progress);
    ftp.reset();
    EXPECT_EQ(ui_.dialogsClosed, 1);
    EXPECT_TRUE(ui_.created.last().isNull()) << "the dialog was not deleted";
}

TEST_F(DownloaderTest, CancelStopsEveryDownloadSilently)
{
    Download http(ui_, httpUrl("/slow/big.bin"), folder_.path());
    Download ftp(ui_, QString::fromStdString(slowFtp().url("/slow/big.bin")), folder_.path());
    ASSERT_EQ(ui_.created.size(), 1);
    FakeProgress* progress = ui_.progress();
    // Both transfers are under way: both totals are in the dialog and bytes have arrived.
    ASSERT_TRUE(pumpUntil([&] { return progress->max == 1 + 2 * kPayloadSize && progress->val > 0; }, 120000))
        << progress->max << " " << progress->val;
    progress->pressCancel();
    ASSERT_TRUE(http.wait());
    ASSERT_TRUE(ftp.wait());
    drain();
    EXPECT_EQ(http.reports, QList<QStringList> { QStringList() });
    EXPECT_EQ(ftp.reports, QList<QStringList> { QStringList() });
    EXPECT_TRUE(ui_.warnings.isEmpty()) << ui_.warnings.join(u'|').toStdString();
    EXPECT_TRUE(ui_.criticals.isEmpty());
    // A partial download never stays, under its own name or any other.
    EXPECT_TRUE(folderEntries(folder_.path()).isEmpty())
        << folderEntries(folder_.path()).join(u' ').toStdString();
}

// A download that is dropped half-way (its action deleted, the application closed) never leaves
// a partial file, and while it runs nothing carries the final name.
TEST_F(DownloaderTest, DroppedDownloadLeavesNoPartialFile)
{
    auto http = std::make_unique<Download>(ui_, httpUrl("/slow/big.bin"), folder_.path());
    auto ftp = std::make_unique<Download>(
        ui_, QString::fromStdString(slowFtp().url("/slow/big.bin")), folder_.path());
    FakeProgress* progress = ui_.progress();
    ASSERT_NE(progress, nullptr);
    ASSERT_TRUE(
        pumpUntil([&] { return progress->max == 1 + 2 * kPayloadSize && progress->val > 64 * 1024; }, 120000))
        << progress->max << " " << progress->val;
    EXPECT_FALSE(folderEntries(folder_.path()).contains(QStringLiteral("big.bin")));
    http.reset();
    ftp.reset();
    EXPECT_TRUE(folderEntries(folder_.path()).isEmpty())
        << folderEntries(folder_.path()).join(u' ').toStdString();
    EXPECT_TRUE(ui_.warnings.isEmpty() && ui_.criticals.isEmpty());
}

struct SilentRow {
    const char* name;
    const char* scheme;
    QByteArray response; // what the peer says before it falls silent
};

class DownloaderWatchdogTest : public ::testing::TestWithParam<SilentRow> { };

TEST_P(DownloaderWatchdogTest, FiresOnceAgainstASilentPeer)
{
    const SilentRow& row = GetParam();
    TempFolder folder;
    FakeUi ui;
    StubPeer peer(row.response);
    Download download(&ui);
    download.downloader->setWatchdogInterval(300);
    download.downloader->startDownload(
        QStringLiteral("%1://127.0.0.1:%2/files/setup.zip").arg(QLatin1String(row.scheme)).arg(peer.port()),
        folder.path());
    ASSERT_TRUE(download.wait());
    drain();
    EXPECT_EQ(peer.connections(), 1);
    EXPECT_EQ(download.reports, QList<QStringList> { QStringList() });
    EXPECT_EQ(ui.warnings, QStringList { Downloader::networkErrorText() });
    EXPECT_TRUE(folderEntries(folder.path()).isEmpty());
}

const SilentRow kSilentRows[] = {
    { "http_no_answer", "http", {} },
    { "http_stalls_in_the_body", "http",
        "HTTP/1.1 200 OK\r\nContent-Length: 100000\r\n\r\n" + QByteArray(5000, 'x') },
    { "ftp_no_greeting", "ftp", {} },
};

INSTANTIATE_TEST_SUITE_P(Rows, DownloaderWatchdogTest, ::testing::ValuesIn(kSilentRows),
    [](const auto& info) { return std::string(info.param.name); });

struct FailureRow {
    const char* name;
    const char* address; // %H: the HTTP server, %F: the FTP server
    bool warned;
};

// Addresses that must not produce a file: each ends with one empty report, the network-error
// warning where one is due, and nothing in the folder.
TEST_F(DownloaderTest, UnfitAddressesEndWithoutAFile)
{
    const FailureRow rows[] = {
        { "not_found", "%H/files/missing.bin", true },
        { "redirect_loop", "%H/loop", true },
        { "endless_redirects", "%H/hop/x", true },
        { "redirect_to_ftp", "%H/to-ftp", true },
        { "redirect_to_a_local_file", "%H/to-file", true },
        { "local_file", "file:///etc/hostname", true },
        { "data_address", "data:text/plain,hello", true },
        { "resource_address", "qrc:/images/a.png", true },
        { "no_scheme", "127.0.0.1/files/notes.pdf", true },
        { "http_without_a_name", "%H/named/", true },
        { "ftp_without_a_name", "%F/files/", true },
        { "ftp_dot_dot", "%F/files/..", true },
        { "ftp_line_break_in_name", "%F/files/notes.pdf%0D%0ADELE%20notes.pdf", true },
        { "ftp_line_break_in_folder", "%F/files%0D%0AMKD%20x/notes.pdf", true },
        { "ftp_missing_folder", "%F/nosuch/notes.pdf", true },
        { "ftp_missing_file", "%F/files/nosuch.pdf", true },
        { "empty_address", "", false },
    };
    for (const FailureRow& row : rows) {
        SCOPED_TRACE(row.name);
        FakeUi ui;
        QString address = QString::fromLatin1(row.address);
        address.replace(QStringLiteral("%H"), httpUrl(""));
        address.replace(QStringLiteral("%F"), ftpUrl(""));
        Download download(&ui);
        download.downloader->startDownload(address, folder_.path());
        ASSERT_TRUE(download.wait());
        drain();
        EXPECT_EQ(download.reports, QList<QStringList> { QStringList() });
        EXPECT_EQ(ui.warnings.size(), row.warned ? 1 : 0) << ui.warnings.join(u'|').toStdString();
        // The server's refusals speak for themselves; everything else is the network error.
        if (row.warned && !ui.warnings.isEmpty()) {
            if (QByteArray(row.name).startsWith("ftp_missing"))
                EXPECT_TRUE(ui.warnings[0].contains(u"failed:\n")) << ui.warnings[0].toStdString();
            else
                EXPECT_EQ(ui.warnings[0], Downloader::networkErrorText());
        }
        EXPECT_TRUE(folderEntries(folder_.path()).isEmpty());
        // An empty address reports at once and leaves the dialog alone.
        if (!*row.address) {
            EXPECT_TRUE(ui.created.isEmpty());
        }
    }
    // Redirects end after the bound: the first request and at most kMaxRedirects more.
    const QByteArray requests = QByteArray::fromStdString(http().requests());
    EXPECT_GT(requests.count("GET /hop/"), 1);
    EXPECT_LE(requests.count("GET /hop/"), 1 + Downloader::kMaxRedirects) << requests.toStdString();
    const std::string log = DownloaderTest::ftp().log();
    EXPECT_EQ(log.find("DELE"), std::string::npos);
    EXPECT_EQ(log.find("MKD"), std::string::npos);
}

TEST_F(DownloaderTest, RedirectsAreFollowedToTheFile)
{
    Download download(ui_, httpUrl("/redir"), folder_.path());
    ASSERT_TRUE(download.wait());
    drain();
    // The name comes from where the file was found.
    ASSERT_EQ(download.reports, QList<QStringList> { { folder_.file(QStringLiteral("payload.bin")) } });
    EXPECT_TRUE(readFile(download.result()[0]) == *payload_);
    // The dialog counts the file, not the redirect's own answer.
    ASSERT_NE(ui_.progress(), nullptr);
    EXPECT_EQ(ui_.progress()->max, 1 + kPayloadSize);
    EXPECT_EQ(ui_.progress()->val, kPayloadSize);
}

struct HostileAnswerRow {
    const char* name;
    QByteArray response;
    qint64 flood; // bytes the peer sends after the response
    qint64 stored; // bytes of the file kept, -1 for none
};

QByteArray deflated(const QByteArray& data)
{
    return qCompress(data, 9).mid(4); // the zlib stream without Qt's length prefix
}

// Answers that must not become a file, or only as much of one as was announced; the size limit
// is 1 MiB here.
TEST(DownloaderHostileAnswerTest, OnlyTheWholeAnnouncedFileWithinTheLimitIsStored)
{
    const QByteArray bomb = deflated(QByteArray(16 << 20, '\0'));
    const HostileAnswerRow rows[] = {
        { "no_content_204", "HTTP/1.1 204 No Content\r\n\r\n", 0, -1 },
        { "partial_content_206",
            "HTTP/1.1 206 Partial Content\r\nContent-Range: bytes 0-4/100\r\nContent-Length: 5\r\n\r\nhello",
            0, -1 },
        { "endless_body", "HTTP/1.1 200 OK\r\nConnection: close\r\n\r\n", qint64(64) << 20, -1 },
        { "endless_redirect_body", "HTTP/1.1 302 Found\r\nLocation: /x.zip\r\nConnection: close\r\n\r\n",
            qint64(64) << 20, -1 },
        { "compressed_bomb",
            "HTTP/1.1 200 OK\r\nContent-Encoding: deflate\r\nContent-Length: "
                + QByteArray::number(bomb.size()) + "\r\n\r\n" + bomb,
            0, -1 },
        { "body_longer_than_announced", "HTTP/1.1 200 OK\r\nContent-Length: 1000\r\n\r\n", qint64(64) << 20,
            1000 },
    };
    for (const HostileAnswerRow& row : rows) {
        SCOPED_TRACE(row.name);
        TempFolder folder;
        FakeUi ui;
        StubPeer peer(row.response, true, 0, row.flood);
        Download download(&ui);
        download.downloader->setSizeLimit(1 << 20);
        download.downloader->startDownload(
            QStringLiteral("http://127.0.0.1:%1/files/setup.zip").arg(peer.port()), folder.path());
        ASSERT_TRUE(download.wait());
        drain();
        ASSERT_EQ(download.reports.size(), 1);
        if (row.stored < 0) {
            EXPECT_TRUE(download.result().isEmpty());
            EXPECT_EQ(ui.warnings, QStringList { Downloader::networkErrorText() });
            EXPECT_TRUE(folderEntries(folder.path()).isEmpty())
                << folderEntries(folder.path()).join(u' ').toStdString();
        } else {
            EXPECT_EQ(download.result(), QStringList { folder.file(QStringLiteral("setup.zip")) });
            EXPECT_EQ(readFile(folder.file(QStringLiteral("setup.zip"))).size(), row.stored);
        }
        // The transfer was cut off, not read to the flood's end.
        if (row.flood > 0) {
            EXPECT_LT(peer.flooded(), row.flood);
        }
    }
}

struct TruncatedRow {
    const char* name;
    qint64 listed; // the listing's size (0: another name is listed)
    qint64 size; // the SIZE answer (-1: refused)
    bool complete;
};

// A transfer that ends early is an error, whether the listing or SIZE told the length.
TEST(DownloaderTruncationTest, ShortTransfersLeaveNoFile)
{
    const QByteArray content = randomBytes(500, 7);
    const TruncatedRow rows[] = {
        { "listing_says_more", 1000, -1, false },
        { "size_says_more", 0, 1000, false },
        { "size_says_less", 0, 200, false },
        // On a server that tells letter case apart, another file: it tells nothing of this one.
        { "listing_in_other_case_is_another_file", -1000, -1, true },
        { "size_agrees_listing_in_other_case_says_more", -1000, 500, true },
        { "nothing_known", 0, -1, true },
        { "all_agree", 500, 500, true },
    };
    for (const TruncatedRow& row : rows) {
        SCOPED_TRACE(row.name);
        TempFolder folder;
        FakeUi ui;
        const QByteArray listedName
            = row.listed < 0 ? "SHORT.BIN" : (row.listed == 0 ? "other.bin" : "short.bin");
        ScriptedFtpPeer peer(listedName, std::abs(row.listed), row.size, content);
        Download download(&ui);
        download.downloader->startDownload(
            QStringLiteral("ftp://127.0.0.1:%1/pub/short.bin").arg(peer.port()), folder.path());
        ASSERT_TRUE(download.wait());
        drain();
        ASSERT_EQ(download.reports.size(), 1);
        if (row.complete) {
            EXPECT_EQ(download.result(), QStringList { folder.file(QStringLiteral("short.bin")) });
            EXPECT_EQ(readFile(folder.file(QStringLiteral("short.bin"))), content);
            EXPECT_TRUE(ui.warnings.isEmpty());
        } else {
            EXPECT_TRUE(download.result().isEmpty());
            EXPECT_EQ(ui.warnings, QStringList { Downloader::networkErrorText() });
            EXPECT_TRUE(folderEntries(folder.path()).isEmpty());
        }
    }
}

TEST(DownloaderTruncationTest, ShortHttpBodyLeavesNoFile)
{
    TempFolder folder;
    FakeUi ui;
    StubPeer peer("HTTP/1.1 200 OK\r\nContent-Length: 1000\r\n\r\n" + QByteArray(500, 'x'), true);
    Download download(ui, QStringLiteral("http://127.0.0.1:%1/short.bin").arg(peer.port()), folder.path());
    ASSERT_TRUE(download.wait());
    drain();
    EXPECT_EQ(download.reports, QList<QStringList> { QStringList() });
    EXPECT_EQ(ui.warnings, QStringList { Downloader::networkErrorText() });
    EXPECT_TRUE(folderEntries(folder.path()).isEmpty());
}

// A file that may grow no further during the transfer: the file's write failure, as the user
// must see it, over either protocol, and nothing stays.
TEST_F(DownloaderTest, FullDiskReportsTheWriteFailure)
{
    const QString addresses[] = { httpUrl("/files/payload.bin"), ftpUrl("/files/payload.bin") };
    for (const QString& address : addresses) {
        SCOPED_TRACE(address.toStdString());
        FakeUi ui;
        TempFolder folder;
        Download download(&ui, false);
        {
            // Writes beyond 256 KiB fail as on a full disk; the signal would end the process.
            const auto previous = std::signal(SIGXFSZ, SIG_IGN);
            rlimit saved {};
            ASSERT_EQ(::getrlimit(RLIMIT_FSIZE, &saved), 0);
            rlimit limit = saved;
            limit.rlim_cur = 256 * 1024;
            ASSERT_EQ(::setrlimit(RLIMIT_FSIZE, &limit), 0);
            download.downloader->startDownload(address, folder.path());
            const bool ended = download.wait();
            ::setrlimit(RLIMIT_FSIZE, &saved);
            std::signal(SIGXFSZ, previous);
            ASSERT_TRUE(ended);
        }
        drain();
        EXPECT_EQ(download.reports, QList<QStringList> { QStringList() });
        EXPECT_EQ(ui.criticals,
            QStringList { QStringLiteral("Failed to write file (%1).\nFile too large.\nNo file was made.")
                              .arg(folder.file(QStringLiteral("payload.bin"))) });
        EXPECT_TRUE(ui.warnings.isEmpty()) << ui.warnings.join(u'|').toStdString();
        EXPECT_TRUE(folderEntries(folder.path()).isEmpty())
            << folderEntries(folder.path()).join(u' ').toStdString();
    }
}

struct KeptRow {
    const char* name;
    bool overFtp;
    const char* path; // on the servers
    const char* file; // the local name, there before
    bool questionFirst; // the overwrite question comes before the disk fills
};

// A download over a file the person has, on a disk that is full, answered Yes: the old file
// stays byte for byte and the box names it, gives the reason and says it was not changed. Over
// HTTP the new bytes fail while they come, before the name is asked about; over FTP the name is
// settled first. The old file, were it removed first, would not free room enough for either.
// The probe makes its folder a full file system of its own.
TEST_F(DownloaderTest, FullDiskKeepsTheOldFileAndSaysSo)
{
    const KeptRow rows[] = {
        { "http_large", false, "/files/payload.bin", "payload.bin", false },
        { "http_small", false, "/files/small.bin", "small.bin", false },
        { "ftp_large", true, "/files/payload.bin", "payload.bin", true },
        { "ftp_small", true, "/files/small.bin", "small.bin", true },
    };
    const QByteArray old = "The person's own file,\nkept byte for byte.\n";
    const QString probe = toolFromEnvironment("QB318_DOWNLOAD_PROBE");
    for (const KeptRow& row : rows) {
        SCOPED_TRACE(row.name);
        TempFolder folder;
        const QString file = folder.file(QString::fromLatin1(row.file));
        ASSERT_TRUE(writeFile(file, old));
        const QString address = row.overFtp ? ftpUrl(row.path) : httpUrl(row.path);
        int status = -1;
        const std::string said = runProgram(commandLine(probe,
                                                { QStringLiteral("--full"), QStringLiteral("0"), address,
                                                    folder.path(), QString::fromLatin1(row.file) }),
            status);
        const QStringList lines = QString::fromLocal8Bit(said).split(u'\n', Qt::SkipEmptyParts);
        ASSERT_EQ(status, 0) << said;
        const auto after = [&lines](const QString& prefix) {
            QStringList found;
            for (const QString& line : lines)
                if (line.startsWith(prefix))
                    found << line.mid(prefix.size());
            return found;
        };
        const QStringList how = after(QStringLiteral("full: "));
        ASSERT_EQ(how.size(), 1) << said;
        const QString reason = how[0] == u"tmpfs" ? QStringLiteral("No space left on device")
                                                  : QStringLiteral("File too large");
        EXPECT_EQ(after(QStringLiteral("question: ")),
            row.questionFirst ? QStringList { Downloader::overwriteText(QString::fromLatin1(row.file))
                                                  .replace(u'\n', QStringLiteral("\\n")) }
                              : QStringList())
            << said;
        EXPECT_EQ(after(QStringLiteral("critical: ")),
            QStringList { QStringLiteral("Failed to write file (%1).\\n%2.\\nThe file was not changed.")
                              .arg(file, reason) })
            << said;
        EXPECT_TRUE(after(QStringLiteral("warning: ")).isEmpty()) << said;
        EXPECT_TRUE(after(QStringLiteral("file: ")).isEmpty()) << said;
        EXPECT_TRUE(lines.contains(QStringLiteral("unchanged"))) << "the old file byte for byte\n" << said;
        EXPECT_EQ(after(QStringLiteral("entry: ")), QStringList { QString::fromLatin1(row.file) })
            << "nothing left beside it\n"
            << said;
        // From here too (where the probe had a tmpfs of its own, this is the folder beneath it).
        EXPECT_EQ(readFile(file), old);
    }
}

struct EntryRow {
    const char* name;
    const char* make; // what is at "notes.pdf" before: "file 0600", "link", "fifo"
    QList<DownloadUi::Answer> answers;
    QStringList saveAnswers; // relative to the folder
    bool written;
    const char* box; // the critical box, %1 the file; "" for none
};

class DownloaderEntryTest : public DownloaderTest,
                            public ::testing::WithParamInterface<std::tuple<EntryRow, bool>> { };

// Whatever is at the name gives way to the download as an entry: the person's own file keeps its
// mode, a link of theirs is replaced and what it names stays as it was, and something other than
// a file is not written over but named.
TEST_P(DownloaderEntryTest, ReplacesTheEntryAtTheName)
{
    const auto& [row, overFtp] = GetParam();
    const QString file = folder_.file(QStringLiteral("notes.pdf"));
    const QString elsewhere = folder_.file(QStringLiteral("elsewhere.txt"));
    const QByteArray old = "The person's own bytes.\n";
    ASSERT_TRUE(writeFile(elsewhere, old));
    const QByteArray make(row.make);
    if (make == "file 0600") {
        ASSERT_TRUE(writeFile(file, old));
        ASSERT_EQ(::chmod(QFile::encodeName(file).constData(), 0600), 0);
    } else if (make == "link") {
        ASSERT_EQ(::symlink("elsewhere.txt", QFile::encodeName(file).constData()), 0);
    } else {
        ASSERT_EQ(::mkfifo(QFile::encodeName(file).constData(), 0600), 0);
    }
    ui_.answers = row.answers;
    for (const QString& answer : row.saveAnswers)
        ui_.saveAnswers << folder_.file(answer);
    Download download(&ui_);
    download.downloader->startDownload(
        overFtp ? ftpUrl("/files/notes.pdf") : httpUrl("/files/notes.pdf"), folder_.path());
    ASSERT_TRUE(download.wait());
    drain();

    EXPECT_EQ(readFile(elsewhere), old) << "what a link named";
    EXPECT_EQ(folderEntries(folder_.path()),
        (QStringList { QStringLiteral("elsewhere.txt"), QStringLiteral("notes.pdf") }))
        << "nothing left beside it";
    EXPECT_TRUE(ui_.warnings.isEmpty()) << ui_.warnings.join(u'|').toStdString();
    const struct stat st = entryAt(file);
    if (row.written) {
        EXPECT_EQ(download.reports, QList<QStringList> { { file } });
        ASSERT_TRUE(S_ISREG(st.st_mode));
        EXPECT_EQ(readFile(file), QByteArray("%PDF-1.4 notes\n"));
        const mode_t mask = ::umask(0);
        ::umask(mask);
        EXPECT_EQ(st.st_mode & 07777, make == "file 0600" ? 0600u : 0666u & ~mask) << "the old file's mode";
        EXPECT_TRUE(ui_.criticals.isEmpty()) << ui_.criticals.join(u'|').toStdString();
    } else {
        EXPECT_EQ(download.reports, QList<QStringList> { QStringList() });
        EXPECT_TRUE(S_ISFIFO(st.st_mode));
        EXPECT_EQ(ui_.criticals, QStringList { QString::fromLatin1(row.box).arg(file) });
    }
}

using EntryAnswer = DownloadUi::Answer;
const EntryRow kEntryRows[] = {
    { "own_file_keeps_its_mode", "file 0600", { EntryAnswer::Yes }, {}, true, "" },
    { "own_link_gives_way", "link", { EntryAnswer::Yes }, {}, true, "" },
    // Not asked about: the save dialog comes, and the same name chosen there is refused.
    { "fifo_is_named", "fifo", {}, { "notes.pdf" }, false,
        "Failed to write file (%1).\nIt is not a regular file.\nThe file was not changed." },
};

INSTANTIATE_TEST_SUITE_P(Rows, DownloaderEntryTest,
    ::testing::Combine(::testing::ValuesIn(kEntryRows), ::testing::Bool()), [](const auto& info) {
        return std::string(std::get<0>(info.param).name) + (std::get<1>(info.param) ? "_ftp" : "_http");
    });

constexpr qb::test::OtherUser kNobodyUser { 65534, 65534 };

// The download probe's command line as the ordinary user runs it: the probe itself where that
// user can reach it, else a copy in place.
std::vector<std::string> asNobody(const qb::test::TempDir& place)
{
    std::vector<std::string> env;
    std::string error;
    const std::string probe = qb::test::programForUser(
        toolFromEnvironment("QB318_DOWNLOAD_PROBE").toStdString(), kNobodyUser, place.path(), env, error);
    EXPECT_FALSE(probe.empty()) << error;
    if (probe.empty())
        return {};
    std::vector<std::string> command { "/usr/bin/setpriv", "--reuid=65534", "--regid=65534", "--clear-groups",
        "--", "/usr/bin/env" };
    command.insert(command.end(), env.begin(), env.end());
    command.push_back(probe);
    return command;
}

struct SharedFolderRow {
    const char* name;
    bool overFtp;
    bool asNobody; // else as the tests run (root)
};

class DownloaderSharedFolderTest : public DownloaderTest,
                                   public ::testing::WithParamInterface<SharedFolderRow> { };

// A folder everyone may write (mode 1777, as /tmp), where another user has put a link at the
// download's name to a file of the person's: "Yes" on the overwrite question never writes that
// file. An ordinary user may not replace another's entry there: the box says so and the link
// stays; root may, and then the link is gone and the download is a file of its own.
TEST_P(DownloaderSharedFolderTest, AnotherUsersLinkNeverWritesWhatItNames)
{
    if (::geteuid() != 0)
        GTEST_SKIP() << "another user's link needs the tests to run as root";
    const SharedFolderRow& row = GetParam();
    constexpr uid_t kOther = 4321; // the link's owner: neither root nor the person
    const uid_t person = row.asNobody ? kNobodyUser.uid : 0;
    // Where the person can reach it, wherever the checkout lies.
    const qb::test::TempDir place("dl-shared", kNobodyUser);
    ASSERT_FALSE(place.path().empty()) << place.error();
    const QString home = QString::fromStdString(place.file("home"));
    const QString shared = QString::fromStdString(place.file("shared"));
    ASSERT_TRUE(QDir().mkdir(home) && QDir().mkdir(shared));
    ASSERT_EQ(::chown(QFile::encodeName(home).constData(), person, person), 0);
    ASSERT_EQ(::chmod(QFile::encodeName(shared).constData(), 01777), 0);
    const QString victim = home + QStringLiteral("/victim.txt");
    const QByteArray old = "The person's own file, not the download.\n";
    ASSERT_TRUE(writeFile(victim, old));
    ASSERT_EQ(::chown(QFile::encodeName(victim).constData(), person, person), 0);
    ASSERT_EQ(::chmod(QFile::encodeName(victim).constData(), 0640), 0);
    const QString name = QStringLiteral("notes.pdf");
    const QString link = shared + u'/' + name;
    ASSERT_EQ(::symlink(QFile::encodeName(victim).constData(), QFile::encodeName(link).constData()), 0);
    ASSERT_EQ(::lchown(QFile::encodeName(link).constData(), kOther, kOther), 0);

    std::vector<std::string> command;
    if (row.asNobody) {
        command = asNobody(place);
        ASSERT_FALSE(command.empty());
    } else {
        command = { toolFromEnvironment("QB318_DOWNLOAD_PROBE").toStdString() };
    }
    for (const QString& arg :
        { row.overFtp ? ftpUrl("/files/notes.pdf") : httpUrl("/files/notes.pdf"), shared, name })
        command.push_back(arg.toStdString());
    int status = -1;
    const std::string said = runProgram(command, status);
    const QStringList lines = QString::fromLocal8Bit(said).split(u'\n', Qt::SkipEmptyParts);
    ASSERT_EQ(status, 0) << said;

    EXPECT_EQ(readFile(victim), old) << "the file the link names, byte for byte\n" << said;
    struct stat st = entryAt(victim);
    EXPECT_EQ(st.st_mode & 07777, 0640u);
    EXPECT_EQ(st.st_uid, person);
    EXPECT_EQ(linesAfter(lines, QStringLiteral("question: ")),
        QStringList { Downloader::overwriteText(name).replace(u'\n', QStringLiteral("\\n")) })
        << said;
    EXPECT_EQ(linesAfter(lines, QStringLiteral("entry: ")), QStringList { name })
        << "nothing left beside it\n"
        << said;
    st = entryAt(link);
    if (row.asNobody) {
        EXPECT_EQ(linesAfter(lines, QStringLiteral("critical: ")),
            QStringList {
                QStringLiteral("Failed to write file (%1).\\nOperation not permitted.\\nThe file was not "
                               "changed.")
                    .arg(link) })
            << said;
        EXPECT_TRUE(linesAfter(lines, QStringLiteral("file: ")).isEmpty()) << said;
        EXPECT_TRUE(S_ISLNK(st.st_mode)) << "the other user's link stays";
    } else {
        EXPECT_EQ(linesAfter(lines, QStringLiteral("file: ")), QStringList { link }) << said;
        ASSERT_TRUE(S_ISREG(st.st_mode));
        EXPECT_EQ(st.st_uid, 0u);
        EXPECT_EQ(readFile(link), QByteArray("%PDF-1.4 notes\n"));
    }
}

INSTANTIATE_TEST_SUITE_P(Rows, DownloaderSharedFolderTest,
    ::testing::Values(SharedFolderRow { "http_as_root", false, false },
        SharedFolderRow { "ftp_as_root", true, false }, SharedFolderRow { "http_as_nobody", false, true },
        SharedFolderRow { "ftp_as_nobody", true, true }),
    [](const auto& info) { return std::string(info.param.name); });

struct RefusedFolderRow {
    const char* name;
    bool overFtp;
    bool asked; // the name is settled before the new file is made (FTP), else after (HTTP)
};

class DownloaderRefusedFolderTest : public DownloaderTest,
                                    public ::testing::WithParamInterface<RefusedFolderRow> { };

// As an ordinary user, a download into a folder of root's that holds the person's own writable
// file of that name: no new file can be made beside it, and the box names the file, gives the
// reason and says that it was not changed.
TEST_P(DownloaderRefusedFolderTest, TheBoxNamesTheFileAndTheReason)
{
    if (::geteuid() != 0)
        GTEST_SKIP() << "a folder of another user's needs the tests to run as root";
    const RefusedFolderRow& row = GetParam();
    // A folder of root's where the person can reach it, wherever the checkout lies; the probe
    // beside it where it must be copied.
    const qb::test::TempDir place("dl-refused", kNobodyUser);
    ASSERT_FALSE(place.path().empty()) << place.error();
    const QString folder = QString::fromStdString(place.file("downloads"));
    ASSERT_TRUE(QDir().mkdir(folder));
    const QString name = QStringLiteral("notes.pdf");
    const QString file = folder + u'/' + name;
    const QByteArray old = "The person's own file.\n";
    ASSERT_TRUE(writeFile(file, old));
    ASSERT_EQ(::chown(QFile::encodeName(file).constData(), kNobodyUser.uid, kNobodyUser.gid), 0);

    std::vector<std::string> command;
    command = asNobody(place);
    ASSERT_FALSE(command.empty());
    command.insert(command.end(),
        { (row.overFtp ? ftpUrl("/files/notes.pdf") : httpUrl("/files/notes.pdf")).toStdString(),
            folder.toStdString(), name.toStdString() });
    int status = -1;
    const std::string said = runProgram(command, status);
    const QStringList lines = QString::fromLocal8Bit(said).split(u'\n', Qt::SkipEmptyParts);
    ASSERT_EQ(status, 0) << said;

    EXPECT_EQ(linesAfter(lines, QStringLiteral("question: ")).size(), row.asked ? 1 : 0) << said;
    EXPECT_EQ(linesAfter(lines, QStringLiteral("critical: ")),
        QStringList {
            QStringLiteral("Failed to write file (%1).\\nPermission denied.\\nThe file was not changed.")
                .arg(file) })
        << said;
    EXPECT_TRUE(linesAfter(lines, QStringLiteral("file: ")).isEmpty()) << said;
    EXPECT_EQ(readFile(file), old);
    EXPECT_EQ(folderEntries(folder), QStringList { name }) << "nothing left beside it";
}

INSTANTIATE_TEST_SUITE_P(Rows, DownloaderRefusedFolderTest,
    ::testing::Values(RefusedFolderRow { "http", false, false }, RefusedFolderRow { "ftp", true, true }),
    [](const auto& info) { return std::string(info.param.name); });

// A download folder whose name is no UTF-8 (a Latin-1 "Dok\xfcmente", say): the file lands in
// that very folder, over either protocol, and over a file there when the person says Yes; no
// look-alike folder is made.
TEST_F(DownloaderTest, LandsInAFolderNamedByItsBytes)
{
    const QByteArray base = QFile::encodeName(folder_.path());
    const QByteArray bytes = base + "/Dok\xfcmente";
    ASSERT_EQ(::mkdir(bytes.constData(), 0755), 0);
    const QString folder = app::decodeFileName(bytes);
    for (const bool overFtp : { false, true }) {
        SCOPED_TRACE(overFtp ? "ftp" : "http");
        for (const bool existing : { false, true }) {
            const QByteArray file = bytes + "/notes.pdf";
            if (existing) {
                std::ofstream out(file.toStdString(), std::ios::binary);
                out << "old";
            }
            FakeUi ui;
            ui.answers << DownloadUi::Answer::Yes;
            Download download(&ui);
            download.downloader->startDownload(
                overFtp ? ftpUrl("/files/notes.pdf") : httpUrl("/files/notes.pdf"), folder);
            ASSERT_TRUE(download.wait());
            drain();
            EXPECT_EQ(download.reports, QList<QStringList> { { app::decodeFileName(file) } });
            EXPECT_EQ(ui.questions.size(), existing ? 1 : 0);
            EXPECT_TRUE(ui.warnings.isEmpty() && ui.criticals.isEmpty())
                << (ui.warnings + ui.criticals).join(u'|').toStdString();
            EXPECT_EQ(bytesAt(file), QByteArray("%PDF-1.4 notes\n"));
            EXPECT_EQ(namesIn(bytes), QByteArrayList { "notes.pdf" }) << "nothing left beside it";
            ASSERT_EQ(::unlink(file.constData()), 0);
        }
    }
    EXPECT_EQ(namesIn(base), QByteArrayList { "Dok\xfcmente" }) << "no look-alike folder";
}

class DownloaderLeftOverTest : public DownloaderTest, public ::testing::WithParamInterface<bool> { };

// A folder that takes new names but lets none go (append-only): the download, answered Yes over
// the person's file, can neither take its name nor be removed. The old file stays, and the box
// names the file left, which holds the download.
TEST_P(DownloaderLeftOverTest, ANewFileThatCannotBeRemovedIsNamed)
{
    const bool overFtp = GetParam();
    const QString file = folder_.file(QStringLiteral("notes.pdf"));
    const QByteArray old = "The person's own bytes.\n";
    ASSERT_TRUE(writeFile(file, old));
    ui_.answers << DownloadUi::Answer::Yes;
    Download download(&ui_);
    QStringList entries;
    {
        AppendOnlyFolder appendOnly(folder_.path().toStdString());
        if (!appendOnly.ok())
            GTEST_SKIP() << "no append-only folder here (it takes root and a file system that has them)";
        download.downloader->startDownload(
            overFtp ? ftpUrl("/files/notes.pdf") : httpUrl("/files/notes.pdf"), folder_.path());
        ASSERT_TRUE(download.wait());
        drain();
        entries = folderEntries(folder_.path());
    }

    EXPECT_EQ(download.reports, QList<QStringList> { QStringList() });
    EXPECT_EQ(readFile(file), old);
    ASSERT_EQ(entries.size(), 2) << entries.join(u' ').toStdString();
    entries.removeAll(QStringLiteral("notes.pdf"));
    ASSERT_EQ(entries.size(), 1);
    const QString left = folder_.file(entries.front());
    EXPECT_EQ(readFile(left), QByteArray("%PDF-1.4 notes\n")) << "it holds the download";
    EXPECT_EQ(ui_.criticals,
        QStringList { QStringLiteral("Failed to write file (%1).\nOperation not permitted.\nThe file was not "
                                     "changed.\nThe new contents are left in %2, which could not be removed.")
                          .arg(file, left) });
    ASSERT_EQ(::unlink(QFile::encodeName(left).constData()), 0);
}

INSTANTIATE_TEST_SUITE_P(Protocols, DownloaderLeftOverTest, ::testing::Bool(),
    [](const auto& info) { return std::string(info.param ? "ftp" : "http"); });

struct NamingRow {
    const char* name;
    bool unique;
    QStringList existing; // files already in the folder
    QList<DownloadUi::Answer> answers;
    QStringList saveAnswers; // relative to the folder
    const char* expected; // the written file, relative; "" for none
    int questions;
    int saveDialogs;
};

class DownloaderNamingTest : public DownloaderTest,
                             public ::testing::WithParamInterface<std::tuple<NamingRow, bool>> { };

// Every row runs over HTTP (name decided at the end) and FTP (decided after the login).
TEST_P(DownloaderNamingTest, ChoosesTheLocalName)
{
    const auto& [row, overFtp] = GetParam();
    const QByteArray old = "old content";
    for (const QString& name : row.existing)
        ASSERT_TRUE(writeFile(folder_.file(name), old));
    ui_.answers = row.answers;
    for (const QString& answer : row.saveAnswers)
        ui_.saveAnswers << folder_.file(answer);
    Download download(&ui_);
    download.downloader->setUniqueName(row.unique);
    download.downloader->startDownload(
        overFtp ? ftpUrl("/files/notes.pdf") : httpUrl("/files/notes.pdf"), folder_.path());
    ASSERT_TRUE(download.wait());
    drain();
    ASSERT_EQ(download.reports.size(), 1);
    EXPECT_EQ(ui_.questions.size(), row.questions);
    for (const QString& question : ui_.questions)
        EXPECT_EQ(question, QStringLiteral("notes.pdf already exists.\nDo you want to overwrite it?"));
    EXPECT_EQ(ui_.saveStarts.size(), row.saveDialogs);
    for (const QString& start : ui_.saveStarts)
        EXPECT_EQ(start, folder_.file(QStringLiteral("notes.pdf")));
    if (*row.expected) {
        EXPECT_EQ(download.result(), QStringList { folder_.file(QString::fromLatin1(row.expected)) });
        EXPECT_EQ(readFile(folder_.file(QString::fromLatin1(row.expected))), QByteArray("%PDF-1.4 notes\n"));
    } else {
        EXPECT_TRUE(download.result().isEmpty());
    }
    // What was there before stays, unless the person said to overwrite it.
    for (const QString& name : row.existing) {
        if (name != QLatin1String(row.expected)) {
            EXPECT_EQ(readFile(folder_.file(name)), old) << name.toStdString();
        }
    }
    QStringList expectedEntries = row.existing;
    if (*row.expected && !expectedEntries.contains(QLatin1String(row.expected)))
        expectedEntries << QString::fromLatin1(row.expected);
    expectedEntries.sort();
    EXPECT_EQ(folderEntries(folder_.path()), expectedEntries);
    EXPECT_TRUE(ui_.warnings.isEmpty() && ui_.criticals.isEmpty());
}

using Answer = DownloadUi::Answer;
const NamingRow kNamingRows[] = {
    { "free_name", false, {}, {}, {}, "notes.pdf", 0, 0 },
    { "overwrite_yes", false, { "notes.pdf" }, { Answer::Yes }, {}, "notes.pdf", 1, 0 },
    { "overwrite_cancel", false, { "notes.pdf" }, { Answer::Cancel }, {}, "", 1, 0 },
    { "overwrite_no_then_save_as", false, { "notes.pdf" }, { Answer::No }, { "other" }, "other.pdf", 1, 1 },
    { "save_as_keeps_suffix_in_other_case", false, { "notes.pdf" }, { Answer::No }, { "other.PDF" },
        "other.PDF", 1, 1 },
    { "save_as_other_suffix_gets_ours", false, { "notes.pdf" }, { Answer::No }, { "other.txt" },
        "other.txt.pdf", 1, 1 },
    { "save_dialog_cancelled", false, { "notes.pdf" }, { Answer::No }, {}, "", 1, 1 },
    { "unique_free", true, {}, {}, {}, "notes.pdf", 0, 0 },
    { "unique_numbered", true, { "notes.pdf", "notes1.pdf" }, {}, {}, "notes2.pdf", 0, 0 },
};

INSTANTIATE_TEST_SUITE_P(Rows, DownloaderNamingTest,
    ::testing::Combine(::testing::ValuesIn(kNamingRows), ::testing::Bool()), [](const auto& info) {
        return std::string(std::get<0>(info.param).name) + (std::get<1>(info.param) ? "_ftp" : "_http");
    });

TEST(DownloaderFolderTest, PrivateTempFolderIsOursAlone)
{
    TempFolder runtime;
    ScopedEnv env("XDG_RUNTIME_DIR", runtime.path().toStdString());
    const QString folder = updater::privateTempFolder();
    ASSERT_EQ(folder, runtime.file(QStringLiteral("tarnQuil")));
    struct stat st;
    ASSERT_EQ(::lstat(QFile::encodeName(folder).constData(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0700u);
    EXPECT_EQ(updater::privateTempFolder(), folder);

    // Something another user put there first is never used.
    TempFolder other;
    ScopedEnv env2("XDG_RUNTIME_DIR", other.path().toStdString());
    ASSERT_TRUE(QFile::link(runtime.path(), other.file(QStringLiteral("tarnQuil"))));
    EXPECT_TRUE(updater::privateTempFolder().isEmpty());
    ASSERT_TRUE(QFile::remove(other.file(QStringLiteral("tarnQuil"))));
    ASSERT_TRUE(QDir().mkdir(other.file(QStringLiteral("tarnQuil"))));
    ASSERT_TRUE(QFile::setPermissions(other.file(QStringLiteral("tarnQuil")),
        QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner | QFileDevice::ReadOther
            | QFileDevice::WriteOther | QFileDevice::ExeOther));
    EXPECT_TRUE(updater::privateTempFolder().isEmpty());
}

// An address that names its port is fetched from that port: the maker's server may listen on
// another than the protocol's own, as the servers of these tests do.
TEST(FtpPortTest, TheAddressesPortElse21)
{
    const std::pair<const char*, int> rows[] = {
        { "ftp://127.0.0.1/qb318/fw.zip", 21 },
        { "ftp://127.0.0.1:2121/qb318/fw.zip", 2121 },
        { "FTP://updates.example:21/fw.zip", 21 },
        { "ftp://updates.example:60021/fw.zip", 60021 },
    };
    for (const auto& [address, port] : rows)
        EXPECT_EQ(Downloader::ftpPort(QUrl(QString::fromLatin1(address))), port) << address;
}

struct SummaryRow {
    const char* name;
    QStringList messages;
    QStringList failed;
    int total;
    const char* text;
};

TEST(CollectingDownloadUiTest, OneBoxSumsUpTheFailures)
{
    const QStringList seven = { "a", "b", "c", "d", "e", "f", "g" };
    const SummaryRow rows[] = {
        { "one_failure_says_its_message", { "Network error." }, { "a" }, 3, "Network error." },
        { "several_name_how_many_and_which", { "Network error." }, { "a", "b" }, 3,
            "2 of 3 downloads failed: a, b.\n\nNetwork error." },
        { "names_are_bounded", { "Network error." }, seven, 7,
            "7 of 7 downloads failed: a, b, c, d, e, 2 more.\n\nNetwork error." },
        { "messages_are_bounded", { "m1", "m2", "m3", "m4", "m5" }, { "a", "b" }, 2,
            "2 of 2 downloads failed: a, b.\n\nm1\n\nm2\n\nm3\n\n(2 more messages)" },
    };
    for (const SummaryRow& row : rows) {
        SCOPED_TRACE(row.name);
        EXPECT_EQ(updater::CollectingDownloadUi::summaryText(row.messages, row.failed, row.total),
            QString::fromLatin1(row.text));
    }

    // Messages are kept, each once, and shown in one box; questions and dialogs pass on.
    FakeUi shown;
    shown.answers << DownloadUi::Answer::No;
    updater::CollectingDownloadUi collecting(&shown);
    for (int i = 0; i < 200; ++i)
        collecting.warning(nullptr, Downloader::networkErrorText());
    const QString failed = Downloader::writeFailedText(QStringLiteral("/dl/a.zip"));
    collecting.critical(nullptr, failed);
    EXPECT_EQ(
        collecting.askOverwrite(nullptr, QStringLiteral("a.zip already exists.")), DownloadUi::Answer::No);
    EXPECT_EQ(shown.questions, QStringList { QStringLiteral("a.zip already exists.") });
    EXPECT_TRUE(shown.warnings.isEmpty());
    EXPECT_TRUE(shown.criticals.isEmpty());
    EXPECT_EQ(collecting.messages(), (QStringList { Downloader::networkErrorText(), failed }));
    collecting.showSummary(nullptr, { QStringLiteral("a") }, 1);
    // Critical, as one of them was.
    EXPECT_EQ(
        shown.criticals, QStringList { Downloader::networkErrorText() + QStringLiteral("\n\n") + failed });
    EXPECT_TRUE(collecting.messages().isEmpty());
    collecting.showSummary(nullptr, {}, 1);
    EXPECT_EQ(shown.criticals.size() + shown.warnings.size(), 1);
}

} // namespace
} // namespace qb::test
