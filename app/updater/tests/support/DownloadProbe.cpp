// Test program for the downloads that must run apart from the test: onto a file system of its
// own that is full.
//   qb_download_probe [--full FREE] ADDRESS FOLDER NAME
// downloads ADDRESS into FOLDER, answering the overwrite question with Yes and cancelling the
// save dialog. With --full, FOLDER is first a small file system of this process's own
// (testsupport/FullFolder.h) filled up to FREE bytes, or where none can be mounted, files
// cannot grow beyond FREE bytes. Prints, one a line: "full: tmpfs" or "full: size limit" (with
// --full), each question and box as "question: TEXT", "critical: TEXT" or "warning: TEXT" (line
// feeds as "\n"), "file: PATH" for the file the download reports, "unchanged" or "changed"
// (FOLDER/NAME's bytes against before), and "entry: NAME" for each entry of FOLDER afterwards.
// Ends with 0 once the download reported, 5 when it did not within two minutes.
#include "updater/Downloader.h"

#include "testsupport/FullFolder.h"

#include <QCoreApplication>
#include <QTimer>

#include <cstdio>
#include <string>
#include <vector>

namespace {

using qb::updater::DownloadProgressView;
using qb::updater::DownloadUi;

constexpr int kDeadlineMs = 120000;

void print(const char* kind, const QString& text)
{
    std::printf(
        "%s: %s\n", kind, QString(text).replace(u'\n', QStringLiteral("\\n")).toLocal8Bit().constData());
}

class PrintingUi : public DownloadUi {
public:
    DownloadProgressView* createProgress(QObject*) override { return nullptr; }
    void warning(QObject*, const QString& text) override { print("warning", text); }
    void critical(QObject*, const QString& text) override { print("critical", text); }
    Answer askOverwrite(QObject*, const QString& text) override
    {
        print("question", text);
        return Answer::Yes;
    }
    QString saveFileName(QObject*, const QString&) override { return {}; }
};

} // namespace

int main(int argc, char** argv)
{
    std::vector<std::string> args(argv + 1, argv + argc);
    qb::test::FullFolderWrite write(args);
    if (args.size() != 3)
        return 2;
    const std::string& folder = args[1];
    // Before any thread: a mount namespace is had only by a process of one thread.
    if (!write.begin(folder, folder + "/" + args[2]))
        return 3;

    QCoreApplication app(argc, argv);
    PrintingUi ui;
    qb::updater::Downloader downloader(nullptr, false, &ui);
    bool reported = false;
    QObject::connect(&downloader, &qb::updater::Downloader::finished, [&](const QStringList& files) {
        reported = true;
        for (const QString& path : files)
            print("file", path);
        QCoreApplication::quit();
    });
    QTimer::singleShot(kDeadlineMs, &app, &QCoreApplication::quit);
    downloader.startDownload(QString::fromLocal8Bit(args[0].c_str()), QString::fromLocal8Bit(folder.c_str()));
    QCoreApplication::exec();
    if (!reported)
        return 5;

    write.end();
    return 0;
}
