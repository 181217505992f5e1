// The downloader with its real dialogs on the offscreen platform: the shared progress dialog
// as a person sees it, its Cancel button, and the overwrite question in a real message box.
// Message boxes are answered by a watcher, so no test can hang on one.
#include "updater/Downloader.h"
#include "updater/WidgetDownloadUi.h"

#include "updater/testsupport/TestServers.h"

#include "support/TestFiles.h"

#include <QAbstractButton>
#include <QApplication>
#include <QDir>
#include <QLabel>
#include <QMessageBox>
#include <QProgressBar>
#include <QProgressDialog>
#include <QPushButton>
#include <QTimer>

#include <gtest/gtest.h>

#include <algorithm>

namespace qb::test {
namespace {

using updater::Downloader;
using updater::ProgressDialogView;
using updater::WidgetDownloadUi;

// Answers every message box that comes up with `answer` and remembers what it said.
class BoxWatcher {
public:
    // Polls instead of waiting for a signal: a modal box runs its own event loop, the timer keeps
    // firing inside it, and the click made there lets the blocked caller go on. The lambda holds
    // `this`, so the watcher must stay where it was built; its timer stops with it.
    explicit BoxWatcher(QMessageBox::StandardButton answer)
    {
        QObject::connect(&timer_, &QTimer::timeout, [this, answer] {
            auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
            if (!box || !box->isVisible())
                return;
            texts << box->text();
            formats << box->textFormat();
            // `qt_msgbox_label` is the object name Qt itself gives the label with the main text.
            // If it is not found nothing is added, and `shownTexts` ends up shorter than `texts`.
            if (const auto* label = box->findChild<QLabel*>(QStringLiteral("qt_msgbox_label")))
                shownTexts << label->text();
            titles << box->windowTitle();
            buttons << box->standardButtons();
            // A box without a default button adds NoButton, so this list keeps the same indexes as
            // `texts`.
            defaults << (box->defaultButton() ? box->standardButton(box->defaultButton())
                                              : QMessageBox::NoButton);
            // `button()` returns null when the box does not offer `answer`; rejecting still closes
            // it, so the caller is never left blocked.
            if (QAbstractButton* button = box->button(answer))
                button->click();
            else
                box->reject();
        });
        timer_.start(10);
    }
    QStringList texts;
    QList<Qt::TextFormat> formats;
    QStringList shownTexts; // as the box's label holds them
    QStringList titles;
    QList<QMessageBox::StandardButtons> buttons;
    QList<QMessageBox::StandardButton> defaults;

private:
    QTimer timer_;
};

// One running download and the reports it made. The connection holds `this`, so an object must not
// be moved once built; tests that end a download early keep it in a unique_ptr and reset that.
struct Download {
    std::unique_ptr<Downloader> downloader;
    QList<QStringList> reports;

    Download(QObject* parent, const std::string& address, const QString& folder)
        : downloader(std::make_unique<Downloader>(parent, true))
    {
        // Connected before the start, so that a report made within startDownload() itself is not
        // missed.
        QObject::connect(
            downloader.get(), &Downloader::finished, [this](const QStringList& f) { reports << f; });
        downloader->startDownload(QString::fromStdString(address), folder, true);
    }
    bool wait()
    {
        // An empty list is a report too, so a cancelled or failed download also ends the wait.
        return pumpUntil([this] { return !reports.isEmpty(); }, 120000);
    }
};

class DownloadDialogTest : public ::testing::Test {
protected:
    static void TearDownTestSuite()
    {
        // Servers no test asked for are still null, which delete accepts. Setting the pointers
        // back to null lets a repeated run of the suite start new servers.
        delete http_;
        delete ftp_;
        delete slowFtp_;
        http_ = nullptr;
        ftp_ = nullptr;
        slowFtp_ = nullptr;
    }
    // Download gives its Downloader no UI of its own, so the one set here has to be in place
    // before a test builds a download.
    void SetUp() override { updater::setDownloadUi(&ui_); }
    void TearDown() override
    {
        // `ui_` dies with the fixture, so the global pointer is cleared first. The test body's
        // locals are gone by now, and the shared dialog must have gone with the last of them.
        updater::setDownloadUi(nullptr);
        EXPECT_EQ(Downloader::sharedProgress(), nullptr);
    }

    // Each server starts when a test first needs it and serves the rest of the suite; one that
    // does not come up fails the test with the reason.
    template <typename Server, typename Make> static Server& serve(Server*& server, Make make)
    {
        // The checks are EXPECT, not ASSERT, because ASSERT returns without a value and this
        // function must return a reference.
        if (!server) {
            const std::string bytes = randomBytes(kFileSize, 5).toStdString();
            server = make();
            EXPECT_TRUE(server->writeContent("files/a.bin", bytes));
            EXPECT_TRUE(server->writeContent("files/b.bin", bytes.substr(0, 1000)));
            EXPECT_TRUE(server->writeContent("slow/big.bin", bytes));
            std::string error;
            EXPECT_TRUE(server->start(error)) << error;
        }
        return *server;
    }
    static HttpServer& http()
    {
        // Only /slow/ is throttled: 1 MiB at 16 KiB a second takes about 64 seconds, which leaves
        // time to look at a transfer or cancel it midway. /files/ runs at full speed.
        return serve(http_, [] { return new HttpServer("location /slow/ { limit_rate 16k; }"); });
    }
    static FtpServer& ftp()
    {
        return serve(ftp_, [] { return new FtpServer(FtpServerKind::Pyftpdlib); });
    }
    static FtpServer& slowFtp()
    {
        return serve(slowFtp_, [] { return new FtpServer(FtpServerKind::Pyftpdlib, true, 16 * 1024); });
    }

    static QProgressDialog* sharedDialog()
    {
        // The cast passes null through, so the result is null both when no dialog is up and when
        // the view is of another type.
        auto* view = qobject_cast<ProgressDialogView*>(Downloader::sharedProgress());
        return view ? view->dialog() : nullptr;
    }

    static constexpr int kFileSize = 1 << 20;
    static HttpServer* http_;
    static FtpServer* ftp_;
    static FtpServer* slowFtp_;
    WidgetDownloadUi ui_;
    QWidget window_;
    TempFolder folder_;
};

HttpServer* DownloadDialogTest::http_ = nullptr;
FtpServer* DownloadDialogTest::ftp_ = nullptr;
FtpServer* DownloadDialogTest::slowFtp_ = nullptr;

TEST_F(DownloadDialogTest, OneDialogShowsTheProgressOfBothDownloads)
{
    BoxWatcher boxes(QMessageBox::Ok);
    // The class name is needed because the local variable `http` already hides the function of
    // that name in its own initializer.
    auto http = std::make_unique<Download>(
        &window_, DownloadDialogTest::http().url("/files/a.bin"), folder_.path());
    auto ftp
        = std::make_unique<Download>(&window_, DownloadDialogTest::ftp().url("/files/b.bin"), folder_.path());
    ASSERT_TRUE(http->wait());
    ASSERT_TRUE(ftp->wait());
    EXPECT_TRUE(boxes.texts.isEmpty()) << boxes.texts.join(u'|').toStdString();

    // A QPointer, because the dialog is deleted during this test and the pointer must turn null
    // then.
    QPointer<QProgressDialog> dialog = sharedDialog();
    ASSERT_NE(dialog, nullptr);
    EXPECT_TRUE(dialog->isVisible());
    EXPECT_EQ(dialog->parentWidget(), &window_);
    EXPECT_EQ(dialog->windowTitle(), QStringLiteral("tarnQuil QB318"));
    EXPECT_EQ(dialog->labelText(), QStringLiteral("Downloading..."));
    EXPECT_FALSE(dialog->windowFlags().testFlag(Qt::WindowContextHelpButtonHint));
    EXPECT_FALSE(dialog->autoClose());
    EXPECT_FALSE(dialog->autoReset());
    EXPECT_EQ(dialog->minimum(), 0);
    // The maximum is one more than the sum of the sizes: 1 + 1048576 + 1000 = 1049577, while the
    // value ends at 1049576. The bar thus stays one short of full even with both files done.
    EXPECT_EQ(dialog->maximum(), 1 + kFileSize + 1000);
    EXPECT_EQ(dialog->value(), kFileSize + 1000);
    const QList<QPushButton*> buttons = dialog->findChildren<QPushButton*>();
    ASSERT_EQ(buttons.size(), 1);
    EXPECT_EQ(buttons[0]->text(), QStringLiteral("Cancel"));

    // The dialog belongs to both downloads: dropping the first leaves it open, dropping the second
    // deletes it at once, with no events pumped in between.
    http.reset();
    ASSERT_FALSE(dialog.isNull());
    EXPECT_TRUE(dialog->isVisible());
    ftp.reset();
    EXPECT_TRUE(dialog.isNull());
}

// While both transfers run, the bar a person sees moves forward step by step over the sum of
// both files; closing the downloads mid-way leaves nothing behind.
TEST_F(DownloadDialogTest, BarAdvancesWhileBothDownloadsRun)
{
    QList<int> shown; // outlives the downloads: closing the dialog still moves the bar
    BoxWatcher boxes(QMessageBox::Ok);
    auto http = std::make_unique<Download>(
        &window_, DownloadDialogTest::http().url("/slow/big.bin"), folder_.path());
    QProgressDialog* dialog = sharedDialog();
    ASSERT_NE(dialog, nullptr);
    EXPECT_TRUE(dialog->isVisible()) << "the dialog waits for its first report";
    auto* bar = dialog->findChild<QProgressBar*>();
    ASSERT_NE(bar, nullptr);
    // Attached before this test pumps any events, so the bar's movement is recorded from the start
    // of the transfer.
    QObject::connect(bar, &QProgressBar::valueChanged, [&shown](int value) { shown << value; });
    auto ftp = std::make_unique<Download>(&window_, slowFtp().url("/slow/big.bin"), folder_.path());
    EXPECT_EQ(sharedDialog(), dialog);

    constexpr int total = 1 + 2 * kFileSize;
    // Counts distinct values strictly between empty and complete. With `total` at 2097153, values
    // from 1 to 2097151 count; 0, 4096, 4096, 8192 would give 2 steps.
    const auto steps = [&shown] {
        QList<int> inside;
        for (int value : shown)
            if (value > 0 && value < total - 1 && !inside.contains(value))
                inside << value;
        return inside.size();
    };
    // The maximum reaches `total` only when the sizes of both files have been added, so this also
    // waits for the second transfer to be under way.
    ASSERT_TRUE(pumpUntil([&] { return bar->maximum() == total && steps() >= 3; }, 120000))
        << bar->value() << " of " << bar->maximum();
    EXPECT_TRUE(http->reports.isEmpty() && ftp->reports.isEmpty()) << "a slow download ended early";
    EXPECT_EQ(bar->value(), dialog->value());
    // Equal neighbours pass, only a drop fails. It has to come before the resets, since closing
    // the dialog moves the bar again.
    EXPECT_TRUE(std::is_sorted(shown.begin(), shown.end())) << "the bar went backwards";
    EXPECT_TRUE(boxes.texts.isEmpty()) << boxes.texts.join(u'|').toStdString();

    http.reset();
    ftp.reset();
    EXPECT_TRUE(QDir(folder_.path()).isEmpty()) << "a partial download stayed";
}

TEST_F(DownloadDialogTest, CancelButtonStopsTheDownloadWithoutAMessage)
{
    BoxWatcher boxes(QMessageBox::Ok);
    Download download(&window_, http().url("/slow/big.bin"), folder_.path());
    QProgressDialog* dialog = sharedDialog();
    ASSERT_NE(dialog, nullptr);
    // Waits for the first bytes, so that Cancel meets a transfer in progress and not one still
    // connecting.
    ASSERT_TRUE(pumpUntil([dialog] { return dialog->value() > 0; }, 120000));
    const QList<QPushButton*> buttons = dialog->findChildren<QPushButton*>();
    ASSERT_EQ(buttons.size(), 1);
    buttons[0]->click();
    ASSERT_TRUE(download.wait());
    // Exactly one report, holding no file names; an empty outer list would mean no report at all.
    EXPECT_EQ(download.reports, QList<QStringList> { QStringList() });
    EXPECT_TRUE(boxes.texts.isEmpty()) << boxes.texts.join(u'|').toStdString();
}

TEST_F(DownloadDialogTest, OverwriteQuestionIsARealMessageBox)
{
    ASSERT_TRUE(writeFile(folder_.file(QStringLiteral("b.bin")), "old"));
    // Cancel declines the overwrite and ends the download without a file, so the old contents must
    // still be there at the end.
    BoxWatcher boxes(QMessageBox::Cancel);
    Download download(&window_, http().url("/files/b.bin"), folder_.path());
    ASSERT_TRUE(download.wait());
    EXPECT_EQ(download.reports, QList<QStringList> { QStringList() });
    // ASSERT, because the checks below index the first entry of each list.
    ASSERT_EQ(boxes.texts.size(), 1);
    EXPECT_EQ(boxes.texts[0], QStringLiteral("b.bin already exists.\nDo you want to overwrite it?"));
    EXPECT_EQ(boxes.titles[0], QStringLiteral("tarnQuil QB318"));
    EXPECT_EQ(boxes.buttons[0], QMessageBox::Yes | QMessageBox::No | QMessageBox::Cancel);
    EXPECT_EQ(boxes.defaults[0], QMessageBox::Yes);
    EXPECT_EQ(readFile(folder_.file(QStringLiteral("b.bin"))), QByteArray("old"));
}

TEST_F(DownloadDialogTest, NetworkErrorIsAWarningBox)
{
    BoxWatcher boxes(QMessageBox::Ok);
    // serve() never writes missing.bin, so the server has nothing to deliver under this name.
    Download download(&window_, http().url("/files/missing.bin"), folder_.path());
    ASSERT_TRUE(download.wait());
    EXPECT_EQ(download.reports, QList<QStringList> { QStringList() });
    // Comparing the whole list also proves that one box came up, not several.
    EXPECT_EQ(boxes.texts, QStringList { Downloader::networkErrorText() });
    EXPECT_EQ(boxes.titles, QStringList { QStringLiteral("tarnQuil QB318") });
}

TEST_F(DownloadDialogTest, NamesFromTheNetworkAreShownAsWritten)
{
    // A file name the server chose, as a downloaded file's message carries it.
    const QString text
        = Downloader::writeFailedText(QStringLiteral("/dl/<font size=7 color=red>notes</font>.pdf"));
    // Cancel is the answer the overwrite question needs; a box that lacks this button is rejected
    // instead, so one watcher serves all three calls.
    BoxWatcher boxes(QMessageBox::Cancel);
    ui_.warning(&window_, text);
    ui_.critical(&window_, text);
    EXPECT_EQ(ui_.askOverwrite(&window_, text), updater::DownloadUi::Answer::Cancel);
    // The label holds the same string whether or not the tags are rendered, so the format is
    // checked as well: under Qt's default AutoText, the font tag would be taken as markup. The
    // three entries are the warning, the critical box and the question.
    EXPECT_EQ(boxes.formats, QList<Qt::TextFormat>(3, Qt::PlainText));
    EXPECT_EQ(boxes.shownTexts, QStringList(3, text));
}

} // namespace
} // namespace qb::test
