// Fetches one file named by the update list into a local folder: over HTTP or HTTPS through
// QNetworkAccessManager, or over FTP with an anonymous login. All downloaders that show progress
// share one "Downloading..." dialog, whose Cancel stops all of them. A watchdog aborts a transfer
// that makes no progress for a while.
//
// Addresses and answers come from the network and are not trusted: only http, https and ftp are
// fetched, redirects are followed at most kMaxRedirects times and never to another scheme or from
// https to http, the local file name must be a single plain component, only a complete answer
// of the whole file is stored, and a download is written under a temporary name as it arrives
// until it is complete, so no partial file ever carries the final name and no body is held in
// memory. A transfer stops at the size limit, and at the size the server announced.
//
// The local folder and names go by their bytes (app::decodeFileName's form). Over either
// protocol the finished file replaces the entry at its name, a link too, and never what a link
// there names (the folder may be one others write to), keeping the mode and owner of a file it
// replaces; a new file gets 0666 less the umask. Whatever fails, what was at the name stays as
// it was, the unfinished file is removed, and the box names the file, the reason and whether it
// was changed (or the unfinished file that could not be removed).
#pragma once

#include <memory>

#include "updater/DownloadUi.h"
#include "updater/FtpParsers.h"

#include <QNetworkReply>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QStringList>

class QIODevice;
class QNetworkAccessManager;

namespace qb::osal {
class FileReplacement;
}
class QTimer;
class QUrl;

namespace qb::updater {

class FtpClient;

class Downloader : public QObject {
    Q_OBJECT
public:
    static constexpr int kWatchdogMs = 60000;
    static constexpr int kMaxRedirects = 10;
    // Bytes of one download, whatever the server says; far above any package.
    static constexpr qint64 kSizeLimit = qint64(4) << 30;

    // parent: owner of the message boxes, the file dialogs and of the shared dialog when this
    // downloader creates it. ui: null takes the installed one (downloadUi()).
    Downloader(QObject* parent, bool showProgress, DownloadUi* ui = downloadUi());
    // Gives back the use of the shared dialog; an unfinished download is discarded.
    ~Downloader() override;

    // Starts the transfer of address into folder. Reports with finished() once: at once for an
    // empty address, else from the event loop. The update flag has no effect on the transfer.
    // A downloader serves one transfer; later calls do nothing. [main-thread]
    void startDownload(const QString& address, const QString& folder, bool update = false);

    // An existing local file is never overwritten or asked about: the download gets a numbered
    // name ("notes1.pdf", "notes2.pdf", ...).
    void setUniqueName(bool unique) { uniqueName_ = unique; }
    // Milliseconds without progress before the transfer is aborted (tests shorten it).
    void setWatchdogInterval(int ms) { watchdogMs_ = ms; }
    // Bytes a download may have at most (tests lower it).
    void setSizeLimit(qint64 bytes) { sizeLimit_ = bytes; }
    // Where the messages, questions and the dialog go from now on (before startDownload). Not owned.
    void setUi(DownloadUi* ui) { ui_ = ui; }

    // The port an FTP address is fetched from: the one it names, else 21.
    static quint16 ftpPort(const QUrl& url);

    static QString networkErrorText();
    static QString connectionErrorText();
    // Why a transfer was stopped: a thread of Qt's for the network could not be started
    // (QtThreadFailures); why: the system's words.
    static QString threadFailureText(const QString& why);
    // The first line of a box saying that the file at path could not be written; the reason and
    // whether a file there was changed follow (app::Replacement::failureText).
    static QString writeFailedText(const QString& path);
    // A cancelled or dropped download's unfinished file that could not be removed.
    static QString leftOverText(const QString& path);
    static QString overwriteText(const QString& fileName);

    // The shared dialog while any downloader uses it (null otherwise), and its user count.
    static DownloadProgressView* sharedProgress();
    static int sharedProgressUsers();

Q_SIGNALS:
    // One element, the full path of the written file, on success; empty on failure or
    // cancellation. Emitted once per transfer.
    void finished(const QStringList& files);

public Q_SLOTS:
    void replyFinished();
    void replyFinished2();
    void downloadedProgress(qint64 received, qint64 total);
    void addToList(const qb::updater::FtpEntry& entry);
    void ftpCommandFinished(int id, bool error);
    void canceled();
    void transferTimeout();
    // Qt could not start a thread (QtThreadFailures): a transfer under way stops and says so.
    void threadFailed(const QString& why);
    void closeProgress();
    void error(QNetworkReply::NetworkError code);
    void readBody();

private:
    void startHttp(const QUrl& url);
    void startFtp(const QUrl& url);
    void failLater();
    bool followRedirect(QNetworkReply* reply);
    bool writeData(QNetworkReply* reply, QStringList& files);
    void stopBody(const QString& message, bool critical);
    bool tooLarge(qint64 received) const;
    bool handleFtpCommand(bool error);
    QString targetFileName();
    bool claimName(const QString& path);
    void releaseClaim();
    // Makes the new file: beside path, or in the folder (its name given once known) when path
    // is empty. false when it could not be made (fileFailure() tells why).
    bool beginFile(const QString& path);
    // The box of a failed write of the new file meant for path, the new file removed first.
    QString fileFailure(const QString& path);
    // The new file has replaced path.
    void landed(const QString& path);
    // Removes the new file; one that cannot be removed is named on stderr, and in a warning when
    // tell is set.
    void discardFile(bool tell);
    void closeDevice();
    void startWatchdog();
    void report(const QStringList& files);
    void warning(const QString& text);
    void critical(const QString& text);

    QObject* parentWidget_;
    bool showProgress_;
    DownloadUi* ui_;
    QNetworkAccessManager* manager_;
    QPointer<QNetworkReply> reply_;
    FtpClient* ftp_;
    // The file being fetched, as it arrives: it replaces the entry at its name once whole.
    std::unique_ptr<qb::osal::FileReplacement> file_;
    QIODevice* device_ = nullptr; // FTP: writes into file_
    QString targetPath_; // FTP: the name decided before the transfer
    qint64 bodySize_ = 0; // HTTP: bytes of the answer so far
    QString bodyFailure_; // why the body was stopped, shown when the reply has ended
    bool bodyFailureCritical_ = false;
    qint64 sizeLimit_ = kSizeLimit;
    qint64 listedSize_ = 0;
    qint64 exactListedSize_ = -1; // of the listing entry of exactly the file's name
    QString fileName_;
    QString folder_;
    bool cancelled_ = false;
    bool uniqueName_ = false;
    bool firstProgress_ = true;
    qint64 received_ = 0;
    QTimer* timer_;
    int watchdogMs_ = kWatchdogMs;
    bool started_ = false;
    bool reported_ = false;
    bool usesProgress_ = false;
    bool asking_ = false;
    int redirects_ = 0;
    QString claimedPath_; // a placeholder made for a unique name, removed unless the download lands
};

} // namespace qb::updater
