// Saves a picture of the "Downloading..." dialog as a person sees it while two downloads run:
// two local peers send part of a file each and then trickle on (progress reports come at most
// every so often, so a silent peer's last bytes would never show), and the real downloaders and
// dialog show how far they got.
#include "updater/Downloader.h"
#include "updater/WidgetDownloadUi.h"

#include "app/console/PictureTool.h"
#include "osal/FileSizeLimit.h"
#include "support/ScriptedPeers.h"
#include "version/Version.h"

#include <QApplication>
#include <QDeadlineTimer>
#include <QPointer>
#include <QProgressDialog>
#include <QTemporaryDir>

#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace {

constexpr int kDeadlineMs = 60000;

QByteArray partialAnswer(qint64 total, qint64 sent)
{
    return "HTTP/1.1 200 OK\r\nContent-Length: " + QByteArray::number(total) + "\r\n\r\n"
        + QByteArray(sent, 'x');
}

// The dialogs as a person sees them; but a box the downloads raise (one that could not be
// written, say) has no one to answer it here: its words are kept and end the run.
class ShotUi : public qb::updater::WidgetDownloadUi {
public:
    void warning(QObject*, const QString& text) override { keep(text); }
    void critical(QObject*, const QString& text) override { keep(text); }

    QString failure;

private:
    void keep(const QString& text)
    {
        if (failure.isEmpty())
            failure = QString(text).replace(QLatin1Char('\n'), QLatin1Char(' '));
    }
};

} // namespace

int main(int argc, char** argv)
{
    if (qb::version::answered(argc, argv))
        return 0;
    qb::osal::failWritesPastSizeLimit();
    if (argc == 2 && (std::strcmp(argv[1], "--help") == 0 || std::strcmp(argv[1], "-h") == 0)) {
        std::printf("usage: qb318-download-shot OUTPUT.png\n"
                    "Saves the download progress dialog, with two downloads under way, as a PNG picture.\n"
                    "Runs on the offscreen platform unless QT_QPA_PLATFORM or DISPLAY says otherwise.\n");
        return 0;
    }
    // An option it does not know is no file name.
    if (argc != 2 || argv[1][0] == '-') {
        std::fprintf(stderr, "usage: qb318-download-shot OUTPUT.png\n");
        return 2;
    }
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM") && qEnvironmentVariableIsEmpty("DISPLAY"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    ShotUi ui;
    qb::updater::setDownloadUi(&ui);
    QTemporaryDir folder;

    constexpr qint64 kInstaller = 12 * 1024 * 1024;
    constexpr qint64 kNotes = 2 * 1024 * 1024;
    constexpr qint64 kInstallerSent = 7 * 1024 * 1024;
    constexpr qint64 kNotesSent = 1536 * 1024;
    qb::test::StubPeer installer(partialAnswer(kInstaller, kInstallerSent), false, 20);
    qb::test::StubPeer notes(partialAnswer(kNotes, kNotesSent), false, 20);
    qb::updater::Downloader first(nullptr, true);
    qb::updater::Downloader second(nullptr, true);
    first.startDownload(QStringLiteral("http://127.0.0.1:%1/setup.zip").arg(installer.port()), folder.path());
    second.startDownload(QStringLiteral("http://127.0.0.1:%1/notes.pdf").arg(notes.port()), folder.path());

    auto* view = qobject_cast<qb::updater::ProgressDialogView*>(qb::updater::Downloader::sharedProgress());
    const QPointer<QProgressDialog> dialog = view ? view->dialog() : nullptr;
    if (!dialog) {
        std::fprintf(stderr, "qb318-download-shot: no progress dialog\n");
        return 1;
    }
    QDeadlineTimer deadline(kDeadlineMs);
    while (ui.failure.isEmpty() && dialog && dialog->value() < kInstallerSent + kNotesSent
        && !deadline.hasExpired())
        QApplication::processEvents(QEventLoop::AllEvents, 50);
    if (!ui.failure.isEmpty()) {
        std::fprintf(stderr, "qb318-download-shot: %s\n", qPrintable(ui.failure));
        return 1;
    }
    if (!dialog) {
        std::fprintf(stderr, "qb318-download-shot: the progress dialog closed\n");
        return 1;
    }
    if (dialog->value() < kInstallerSent + kNotesSent) {
        std::fprintf(stderr, "qb318-download-shot: the downloads did not get under way (%d of %d)\n",
            dialog->value(), dialog->maximum());
        return 1;
    }
    if (!qb::app::tools::savePicture(dialog->grab().toImage(), QString::fromLocal8Bit(argv[1])))
        return 1;
    std::printf("%s\n", argv[1]);
    return 0;
}
