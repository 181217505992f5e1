#include "updater/Downloader.h"

#include "app/core/RegularFile.h"
#include "osal/FileReplacement.h"

#include "updater/FtpClient.h"
#include "updater/PrivateFolder.h"
#include "updater/QtThreadFailures.h"

#include <QDebug>
#include <QDir>
#include <QFileInfo>
#include <QIODevice>
#include <QNetworkAccessManager>
#include <QNetworkRequest>
#include <QTimer>
#include <QUrl>

#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace qb::updater {

using qb::app::decodeFileName;
using qb::app::encodeFileName;
using qb::osal::FileReplacement;

namespace {

// What the FTP client writes the file through: the downloader's new file, so that a write that
// fails keeps its reason.
class FileReplacementDevice : public QIODevice {
public:
    FileReplacementDevice(FileReplacement& file, QObject* parent)
        : QIODevice(parent)
        , file_(file)
    {
        open(QIODevice::WriteOnly | QIODevice::Unbuffered);
    }

protected:
    qint64 readData(char*, qint64) override { return -1; }
    qint64 writeData(const char* data, qint64 size) override
    {
        return file_.write(data, std::size_t(size)) ? size : -1;
    }

private:
    FileReplacement& file_;
};

DownloadUi* gUi = nullptr;
// The "Downloading..." dialog all showing downloaders share, and how many use it.
QPointer<DownloadProgressView> gProgress;
int gProgressUsers = 0;

// The local name a download may take: one plain component.
bool isSafeLocalName(const QString& name)
{
    if (name.isEmpty() || name == u"." || name == u"..")
        return false;
    for (QChar c : name)
        if (c == u'/' || c.unicode() < 0x20 || c.unicode() == 0x7f)
            return false;
    return true;
}

bool isSafeFtpArgument(const QString& text)
{
    return !text.contains(u'\r') && !text.contains(u'\n') && !text.contains(QChar(0));
}

// Something is at path, a dangling link included.
bool entryExists(const QString& path)
{
    struct stat st;
    return ::lstat(encodeFileName(path).constData(), &st) == 0;
}

// A path as the boxes show it.
QString shown(const QString& path)
{
    return QDir::toNativeSeparators(app::shownFileName(path));
}

// What the network layer may hold of an answer before the downloader has written it out.
constexpr qint64 kReadBufferSize = 256 * 1024;
constexpr qint64 kReadChunk = 64 * 1024;

// Answers that carry the whole file: 204 has none, 206 only a part.
bool isWholeFile(int status)
{
    return status == 200 || status == 203;
}

// The dialog's counters are 32-bit: totals and counts are added in their low 32 bits.
int add32(int value, qint64 delta)
{
    return static_cast<int>(static_cast<quint32>(value) + static_cast<quint32>(delta));
}

} // namespace

void setDownloadUi(DownloadUi* ui)
{
    gUi = ui;
}

DownloadUi* downloadUi()
{
    return gUi;
}

Downloader::Downloader(QObject* parent, bool showProgress, DownloadUi* ui)
    : QObject(parent)
    , parentWidget_(parent)
    , showProgress_(showProgress)
    , ui_(ui)
    , manager_(new QNetworkAccessManager(this))
    , ftp_(new FtpClient(this))
    , timer_(new QTimer(this))
{
    timer_->setSingleShot(true);
    connect(ftp_, &FtpClient::commandFinished, this, &Downloader::ftpCommandFinished);
    connect(ftp_, &FtpClient::listInfo, this, &Downloader::addToList);
    connect(timer_, &QTimer::timeout, this, &Downloader::transferTimeout);
    connect(QtThreadFailures::instance(), &QtThreadFailures::failed, this, &Downloader::threadFailed);
}

Downloader::~Downloader()
{
    closeProgress();
    if (reply_) {
        reply_->disconnect(this);
        reply_->abort();
    }
    // A download that did not complete never stays under its final name.
    discardFile(false);
    releaseClaim();
}

QString Downloader::networkErrorText()
{
    return tr("Network error.\nCheck that your computer is correctly connected to the Internet, or try again "
              "after a while.");
}

QString Downloader::connectionErrorText()
{
    return tr(
        "Internet connection error. Check that your computer is correctly connected to the Internet, or "
        "try again after a while.");
}

QString Downloader::threadFailureText(const QString& why)
{
    return tr("The download was stopped: no thread could be started for the network access (%1).").arg(why);
}

QString Downloader::writeFailedText(const QString& path)
{
    return tr("Failed to write file (%1).").arg(path);
}

QString Downloader::leftOverText(const QString& path)
{
    return tr("The unfinished download is left in %1, which could not be removed.").arg(path);
}

QString Downloader::overwriteText(const QString& fileName)
{
    return fileName + tr(" already exists.\nDo you want to overwrite it?");
}

quint16 Downloader::ftpPort(const QUrl& url)
{
    // A server the list names with its port listens there; only an address without one means
    // the protocol's own.
    return static_cast<quint16>(url.port(21));
}

DownloadProgressView* Downloader::sharedProgress()
{
    return gProgress.data();
}

int Downloader::sharedProgressUsers()
{
    return gProgressUsers;
}

void Downloader::startDownload(const QString& address, const QString& folder, bool update)
{
    Q_UNUSED(update);
    if (started_)
        return;
    started_ = true;
    if (address.isEmpty()) {
        report({});
        return;
    }
    if (showProgress_ && ui_) {
        if (!gProgress)
            gProgress = ui_->createProgress(parentWidget_);
        // A UI that shows nothing (no implementation installed) gives no dialog.
        if (gProgress) {
            usesProgress_ = true;
            ++gProgressUsers;
            connect(gProgress, &DownloadProgressView::canceled, this, &Downloader::canceled);
            gProgress->show();
        }
    }
    // An empty folder is the current one, not the root of the file system. Names by their bytes
    // (app::decodeFileName's form): a folder whose name is no UTF-8 is that folder.
    folder_ = app::absoluteFileName(folder.isEmpty() ? QStringLiteral(".") : folder);
    if (!folder_.endsWith(u'/'))
        folder_ += u'/';
    firstProgress_ = true;

    const QUrl url(address);
    const QString scheme = url.scheme().toLower();
    // Anything else would let the list copy local files (file:, qrc:, data:) into the folder.
    if (!url.isValid() || (scheme != u"http" && scheme != u"https" && scheme != u"ftp")) {
        failLater();
    } else if (scheme == u"ftp") {
        startFtp(url);
    } else {
        startHttp(url);
    }
    startWatchdog();
}

void Downloader::failLater()
{
    QMetaObject::invokeMethod(
        this,
        [this] {
            if (reported_)
                return;
            if (!cancelled_)
                warning(networkErrorText());
            report({});
        },
        Qt::QueuedConnection);
}

void Downloader::startHttp(const QUrl& url)
{
    // Redirects are followed here, one request at a time, so that each target is checked and
    // counted before anything is sent to it.
    QNetworkRequest request(url);
    request.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::ManualRedirectPolicy);
    reply_ = manager_->get(request);
    // The body goes to the disk as it arrives; the network layer holds no more than this.
    reply_->setReadBufferSize(kReadBufferSize);
    bodySize_ = 0;
    connect(reply_, &QNetworkReply::readyRead, this, &Downloader::readBody);
    connect(reply_, &QNetworkReply::finished, this, &Downloader::replyFinished);
    connect(reply_, &QNetworkReply::downloadProgress, this, &Downloader::downloadedProgress);
    connect(reply_, &QNetworkReply::errorOccurred, this, &Downloader::error);
}

bool Downloader::followRedirect(QNetworkReply* reply)
{
    const QVariant status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute);
    const QVariant location = reply->attribute(QNetworkRequest::RedirectionTargetAttribute);
    if (!status.isValid() || status.toInt() < 300 || status.toInt() > 399 || !location.isValid())
        return false;
    const QUrl target = reply->url().resolved(location.toUrl());
    const QString from = reply->url().scheme().toLower();
    const QString to = target.scheme().toLower();
    // Never to another scheme, never from https down to http, and not forever.
    const bool allowed = target.isValid() && (to == u"https" || (to == u"http" && from == u"http"));
    if (!allowed || ++redirects_ > kMaxRedirects)
        return false;
    reply->disconnect(this);
    reply->deleteLater();
    discardFile(true);
    // The new answer's progress starts from nothing.
    received_ = 0;
    startHttp(target);
    startWatchdog();
    return true;
}

void Downloader::startFtp(const QUrl& url)
{
    const QString path = url.path(QUrl::FullyDecoded);
    const qsizetype slash = path.lastIndexOf(u'/');
    fileName_ = path.mid(slash + 1);
    const QString folder = slash > 0 ? path.left(slash) : (slash == 0 ? QStringLiteral("/") : QString());
    // A name from the network goes into FTP commands and becomes a local file name.
    if (!isSafeLocalName(fileName_) || !isSafeFtpArgument(folder)) {
        failLater();
        return;
    }
    connect(ftp_, &FtpClient::dataTransferProgress, this, &Downloader::downloadedProgress);
    ftp_->connectToHost(url.host(), ftpPort(url));
    ftp_->login();
    if (!folder.isEmpty())
        ftp_->cd(folder);
}

void Downloader::readBody()
{
    QNetworkReply* reply = reply_;
    if (!reply || !bodyFailure_.isEmpty())
        return;
    // Only a whole file is kept; any other answer's body (a redirect's, a refusal's) is read
    // and dropped, so that it can neither stall the transfer nor fill the memory.
    const bool keep = isWholeFile(reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt());
    for (;;) {
        const QByteArray chunk = reply->read(kReadChunk);
        if (chunk.isEmpty())
            return;
        bodySize_ += chunk.size();
        if (tooLarge(bodySize_)) {
            stopBody(networkErrorText(), false);
            return;
        }
        if (!keep)
            continue;
        // The name is settled once the whole body is in; until then the new file is only in
        // the folder.
        const QString path = folder_ + reply->url().fileName();
        if (!file_ && !beginFile({}))
            return stopBody(fileFailure(path), true);
        if (!file_->write(chunk.constData(), std::size_t(chunk.size())))
            return stopBody(fileFailure(path), true);
    }
}

bool Downloader::tooLarge(qint64 received) const
{
    return received > sizeLimit_;
}

void Downloader::stopBody(const QString& message, bool isCritical)
{
    bodyFailure_ = message;
    bodyFailureCritical_ = isCritical;
    discardFile(true);
    if (reply_ && reply_->isRunning())
        reply_->abort();
}

void Downloader::replyFinished()
{
    timer_->stop();
    if (!reply_)
        return;
    QNetworkReply* reply = reply_;
    if (reply->error() == QNetworkReply::NoError)
        readBody();
    if (reply->error() != QNetworkReply::NoError || !bodyFailure_.isEmpty()) {
        reply->disconnect(this);
        discardFile(true);
        const bool quiet = reply->error() == QNetworkReply::OperationCanceledError;
        if (!cancelled_ && !bodyFailure_.isEmpty())
            bodyFailureCritical_ ? critical(bodyFailure_) : warning(bodyFailure_);
        else if (!quiet && !cancelled_)
            warning(networkErrorText());
        QTimer::singleShot(1, this, &Downloader::replyFinished2);
        return;
    }
    if (followRedirect(reply))
        return;
    QStringList files;
    writeData(reply, files);
    reply->deleteLater();
    reply_ = nullptr;
    report(files);
}

bool Downloader::writeData(QNetworkReply* reply, QStringList& files)
{
    // A redirect that was not followed (one too many, or to another scheme) carries no file, and
    // neither does an answer without content or with a part of it.
    const QVariant status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute);
    if (status.isValid() && !isWholeFile(status.toInt())) {
        warning(networkErrorText());
        return false;
    }
    // A body shorter than announced is a broken transfer, not a file.
    const QVariant length = reply->header(QNetworkRequest::ContentLengthHeader);
    if (length.isValid() && reply->rawHeader("Content-Encoding").isEmpty()
        && length.toLongLong() != bodySize_) {
        warning(networkErrorText());
        return false;
    }
    fileName_ = reply->url().fileName();
    if (!isSafeLocalName(fileName_)) {
        warning(networkErrorText());
        return false;
    }
    const QString path = targetFileName();
    if (path.isEmpty()) {
        discardFile(true);
        return false;
    }
    // An empty body has made no file yet.
    if (!file_ && !beginFile({})) {
        critical(fileFailure(path));
        releaseClaim();
        return false;
    }
    // The body replaces the entry at the name only once all of it is on the disk; whatever
    // fails, what was there stays as it was.
    if (!file_->retarget(encodeFileName(path).constData()) || !file_->commit()) {
        critical(fileFailure(path));
        releaseClaim();
        return false;
    }
    landed(path);
    files << path;
    return true;
}

void Downloader::replyFinished2()
{
    if (reply_) {
        reply_->deleteLater();
        reply_ = nullptr;
    }
    report({});
}

void Downloader::ftpCommandFinished(int id, bool error)
{
    Q_UNUSED(id);
    timer_->stop();
    if (reported_)
        return;
    if (!handleFtpCommand(error) && !cancelled_)
        report({});
}

bool Downloader::handleFtpCommand(bool error)
{
    if (!ftp_)
        return false;
    if (error) {
        // The local file failed, not the network.
        const bool writeFailed = file_
            && (ftp_->error() == FtpClient::DeviceError
                || file_->failure() != FileReplacement::Failure::kNone);
        if (writeFailed && !cancelled_) {
            const QString text = fileFailure(targetPath_);
            releaseClaim();
            critical(text);
            return false;
        }
        discardFile(true);
        if (cancelled_)
            return false;
        QString text = ftp_->errorString();
        if (ftp_->error() == FtpClient::HostNotFound)
            text = connectionErrorText();
        if (text.isEmpty())
            text = networkErrorText();
        warning(text);
        return false;
    }
    switch (ftp_->currentCommand()) {
    case FtpClient::Login: {
        listedSize_ = 0;
        exactListedSize_ = -1;
        ftp_->list();
        const QString path = targetFileName();
        if (path.isEmpty() || cancelled_ || reported_)
            return false;
        targetPath_ = path;
        if (!beginFile(path)) {
            const QString text = fileFailure(path);
            releaseClaim();
            critical(text);
            return false;
        }
        ftp_->get(fileName_, device_);
        startWatchdog();
        return true;
    }
    case FtpClient::Get: {
        QStringList files;
        if (file_ && !cancelled_) {
            // The server's SIZE answer names this very file; a listing entry only when its name
            // is the same, letter case included.
            const qint64 expected = ftp_->announcedSize() >= 0 ? ftp_->announcedSize() : exactListedSize_;
            if (expected >= 0 && ftp_->receivedSize() != expected) {
                // A connection that ended early must not pass as the file.
                discardFile(true);
                warning(networkErrorText());
            } else if (!file_->commit()) {
                critical(fileFailure(targetPath_));
            } else {
                landed(targetPath_);
                files << targetPath_;
            }
        }
        discardFile(true);
        report(files);
        return true;
    }
    default:
        startWatchdog();
        return true;
    }
}

void Downloader::downloadedProgress(qint64 received, qint64 total)
{
    timer_->stop();
    if (cancelled_ || reported_)
        return;
    // A redirect's own body is no part of the download.
    if (auto* reply = qobject_cast<QNetworkReply*>(sender())) {
        const int status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
        if (status >= 300 && status <= 399) {
            startWatchdog();
            return;
        }
    }
    // An FTP transfer beyond the limit, or beyond the size the server announced for the file.
    if (sender() == ftp_
        && (tooLarge(received) || (ftp_->announcedSize() >= 0 && received > ftp_->announcedSize()))) {
        transferTimeout();
        return;
    }
    if (DownloadProgressView* progress = usesProgress_ ? gProgress.data() : nullptr) {
        if (firstProgress_ && total > 0)
            progress->setMaximum(add32(progress->maximum(), total));
        progress->setValue(add32(progress->value(), received - received_));
    }
    received_ = received;
    firstProgress_ = false;
    startWatchdog();
}

void Downloader::addToList(const FtpEntry& entry)
{
    if (entry.name == fileName_)
        exactListedSize_ = entry.size;
    if (entry.name.compare(fileName_, Qt::CaseInsensitive) != 0)
        return;
    listedSize_ = entry.size;
    // Once: a listing with two spellings of the name must not count the size twice.
    if (DownloadProgressView* progress = usesProgress_ ? gProgress.data() : nullptr;
        progress && firstProgress_)
        progress->setMaximum(add32(progress->maximum(), entry.size));
    firstProgress_ = false;
}

void Downloader::canceled()
{
    timer_->stop();
    if (reported_ || !started_)
        return;
    cancelled_ = true;
    if (reply_) {
        reply_->abort();
    } else if (ftp_) {
        ftp_->abort();
        QTimer::singleShot(1, this, &Downloader::replyFinished2);
    }
}

void Downloader::transferTimeout()
{
    if (reported_)
        return;
    canceled();
    warning(networkErrorText());
}

void Downloader::threadFailed(const QString& why)
{
    // A transfer under way may wait for the thread that did not start, the watchdog's minute and
    // longer: it is stopped and says why. (Nothing tells which of Qt's threads it was.)
    if (!started_ || reported_ || cancelled_)
        return;
    canceled();
    warning(threadFailureText(why));
}

void Downloader::closeProgress()
{
    if (!usesProgress_)
        return;
    usesProgress_ = false;
    --gProgressUsers;
    if (!gProgress)
        return;
    // Closing the dialog reports canceled(): no one may be listening any more.
    disconnect(gProgress, &DownloadProgressView::canceled, this, &Downloader::canceled);
    if (gProgressUsers == 0) {
        DownloadProgressView* progress = gProgress;
        gProgress = nullptr;
        progress->close();
        delete progress;
    }
}

void Downloader::error(QNetworkReply::NetworkError code)
{
    Q_UNUSED(code);
}

QString Downloader::targetFileName()
{
    const QString candidate = folder_ + fileName_;
    const QFileInfo info(candidate);
    if (uniqueName_) {
        // Claimed on the disk at once, so two downloads never pick one name.
        if (claimName(candidate))
            return candidate;
        const QString base = folder_ + info.completeBaseName();
        for (int n = 1; n < 100000; ++n) {
            const QString numbered = base + QString::number(n) + u'.' + info.suffix();
            if (claimName(numbered))
                return numbered;
            if (errno != EEXIST)
                return {};
        }
        return {};
    }
    if (!entryExists(candidate))
        return candidate;
    // What is there gives way to the new file (a link too, never what it names) when it may.
    if (qb::osal::replaceRefusal(
            encodeFileName(candidate).constData(), nullptr, FileReplacement::Links::kReplaced)
        == 0) {
        asking_ = true;
        timer_->stop();
        const DownloadUi::Answer answer
            = ui_ ? ui_->askOverwrite(parentWidget_, overwriteText(fileName_)) : DownloadUi::Answer::Cancel;
        asking_ = false;
        if (ui_)
            ui_->repaint(parentWidget_);
        if (gProgress)
            gProgress->repaint();
        if (cancelled_ || reported_ || answer == DownloadUi::Answer::Cancel)
            return {};
        // The old file stays until the new one is whole and takes its name.
        if (answer == DownloadUi::Answer::Yes)
            return candidate;
    }
    asking_ = true;
    timer_->stop();
    const QString answer = ui_ ? ui_->saveFileName(parentWidget_, candidate) : QString();
    asking_ = false;
    if (answer.isEmpty() || cancelled_ || reported_)
        return {};
    // The dialog shows a name that is no UTF-8 with U+FFFD: the name it stands for.
    QString why;
    QString chosen = app::fileFromDialogAnswer(answer, candidate, &why);
    if (chosen.isEmpty()) {
        critical(why);
        return {};
    }
    if (QFileInfo(chosen).suffix().compare(info.suffix(), Qt::CaseInsensitive) != 0)
        chosen += u'.' + info.suffix();
    return chosen;
}

bool Downloader::claimName(const QString& path)
{
    const int fd = ::open(
        encodeFileName(path).constData(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0666);
    if (fd < 0)
        return false;
    ::close(fd);
    claimedPath_ = path;
    return true;
}

void Downloader::releaseClaim()
{
    if (claimedPath_.isEmpty())
        return;
    ::unlink(encodeFileName(claimedPath_).constData());
    claimedPath_.clear();
}

bool Downloader::beginFile(const QString& path)
{
    // The entry at the name gives way to the new file, a link too: in a folder others may write,
    // a link there may be another user's, and what it names is never written.
    const auto links = FileReplacement::Links::kReplaced;
    file_ = path.isEmpty() ? std::make_unique<FileReplacement>(
                FileReplacement::InFolder { encodeFileName(folder_).constData() }, links)
                           : std::make_unique<FileReplacement>(encodeFileName(path).constData(), links);
    if (file_->failure() != FileReplacement::Failure::kNone)
        return false;
    device_ = new FileReplacementDevice(*file_, this);
    return true;
}

QString Downloader::fileFailure(const QString& path)
{
    if (!file_)
        return writeFailedText(shown(path));
    // Removed first: a new file that cannot be removed is named.
    closeDevice();
    file_->discard();
    app::Replacement replacement = app::replacementOf(*file_);
    // Only a file of the user's was kept: never a name this download claimed for itself.
    replacement.existed = !uniqueName_ && path != claimedPath_ && entryExists(path);
    file_.reset();
    return replacement.failureText(writeFailedText(shown(path)));
}

void Downloader::landed(const QString& path)
{
    claimedPath_.clear();
    // Taken to another file system by way of a copy: the first may have stayed.
    const QString left = file_ ? decodeFileName(QByteArray::fromStdString(file_->leftOver())) : QString();
    closeDevice();
    file_.reset();
    if (!left.isEmpty())
        warning(tr("The file %1 was written, but %2 could not be removed.").arg(shown(path), shown(left)));
}

void Downloader::closeDevice()
{
    if (!device_)
        return;
    device_->close();
    delete std::exchange(device_, nullptr);
}

void Downloader::discardFile(bool tell)
{
    closeDevice();
    if (!file_)
        return;
    file_->discard();
    const QString left = decodeFileName(QByteArray::fromStdString(file_->leftOver()));
    file_.reset();
    if (left.isEmpty())
        return;
    // Nothing may be left that no one knows of.
    const QString text = leftOverText(shown(left));
    qWarning().noquote() << text;
    if (tell)
        warning(text);
}

void Downloader::startWatchdog()
{
    if (!asking_ && !reported_)
        timer_->start(watchdogMs_);
}

void Downloader::report(const QStringList& files)
{
    if (reported_)
        return;
    reported_ = true;
    timer_->stop();
    if (files.isEmpty()) {
        discardFile(true);
        releaseClaim();
        // Nothing more may run for a downloader that has given up.
        ftp_->abort();
    }
    Q_EMIT finished(files);
}

void Downloader::warning(const QString& text)
{
    if (ui_)
        ui_->warning(parentWidget_, text);
}

void Downloader::critical(const QString& text)
{
    if (ui_)
        ui_->critical(parentWidget_, text);
}

} // namespace qb::updater
