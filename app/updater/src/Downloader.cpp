#include "updater/Downloader.h"

#include "updater/FtpClient.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QNetworkAccessManager>
#include <QNetworkRequest>
#include <QSaveFile>
#include <QTimer>
#include <QUrl>

#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace qb::updater {

namespace {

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
    return ::lstat(QFile::encodeName(path).constData(), &st) == 0;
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
}

Downloader::~Downloader()
{
    closeProgress();
    if (reply_) {
        reply_->disconnect(this);
        reply_->abort();
    }
    // A download that did not complete never stays under its final name.
    discardTarget();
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

QString Downloader::diskFullText()
{
    return tr("Disk is full.");
}

QString Downloader::writeFailedText(const QString& path)
{
    return tr("Failed to write file (%1).").arg(path);
}

QString Downloader::overwriteText(const QString& fileName)
{
    return fileName + tr(" already exists.\nDo you want to overwrite it?");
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
        usesProgress_ = true;
        ++gProgressUsers;
        if (!gProgress)
            gProgress = ui_->createProgress(parentWidget_);
        connect(gProgress, &DownloadProgressView::canceled, this, &Downloader::canceled);
        gProgress->show();
    }
    folder_ = folder;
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
    ftp_->connectToHost(url.host(), static_cast<quint16>(url.port(21)));
    ftp_->login();
    if (!folder.isEmpty())
        ftp_->cd(folder);
}

void Downloader::replyFinished()
{
    timer_->stop();
    if (!reply_)
        return;
    QNetworkReply* reply = reply_;
    if (reply->error() != QNetworkReply::NoError) {
        reply->disconnect(this);
        const bool quiet = reply->error() == QNetworkReply::OperationCanceledError;
        if (!quiet && !cancelled_)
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
    const QByteArray body = reply->readAll();
    // A redirect that was not followed (one too many, or to another scheme) carries no file.
    const QVariant status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute);
    if (status.isValid() && (status.toInt() < 200 || status.toInt() > 299)) {
        warning(networkErrorText());
        return false;
    }
    // A body shorter than announced is a broken transfer, not a file.
    const QVariant length = reply->header(QNetworkRequest::ContentLengthHeader);
    if (length.isValid() && reply->rawHeader("Content-Encoding").isEmpty()
        && length.toLongLong() != body.size()) {
        warning(networkErrorText());
        return false;
    }
    fileName_ = reply->url().fileName();
    if (!isSafeLocalName(fileName_)) {
        warning(networkErrorText());
        return false;
    }
    const QString path = targetFileName();
    if (path.isEmpty())
        return false;
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly)) {
        critical(file.errorString());
        releaseClaim();
        return false;
    }
    QString message;
    if (file.write(body) < body.size())
        message = diskFullText();
    if (file.error() != QFileDevice::NoError)
        message = writeFailedText(path);
    if (message.isEmpty() && !file.commit())
        message = writeFailedText(path);
    if (!message.isEmpty()) {
        file.cancelWriting();
        critical(message);
        releaseClaim();
        return false;
    }
    claimedPath_.clear();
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
        discardTarget();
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
        ftp_->list();
        const QString path = targetFileName();
        if (path.isEmpty() || cancelled_ || reported_)
            return false;
        target_ = new QSaveFile(path, this);
        targetPath_ = path;
        if (!target_->open(QIODevice::WriteOnly)) {
            const QString why = target_->errorString();
            discardTarget();
            releaseClaim();
            critical(why);
            return false;
        }
        ftp_->get(fileName_, target_);
        startWatchdog();
        return true;
    }
    case FtpClient::Get: {
        QStringList files;
        bool message = false;
        if (target_ && !cancelled_) {
            const qint64 expected = listedSize_ > 0 ? listedSize_ : ftp_->announcedSize();
            if (expected >= 0 && ftp_->receivedSize() != expected) {
                // A connection that ended early must not pass as the file.
                discardTarget();
                warning(networkErrorText());
                message = true;
            } else if (!target_->commit()) {
                discardTarget();
                critical(writeFailedText(targetPath_));
                message = true;
            }
        }
        if (target_ && !message && !cancelled_) {
            files << targetPath_;
            claimedPath_.clear();
        }
        delete target_;
        target_ = nullptr;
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
    if (info.isWritable() && !info.isDir()) {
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
        if (answer == DownloadUi::Answer::Yes) {
            QFile::remove(candidate);
            return candidate;
        }
    }
    asking_ = true;
    timer_->stop();
    QString chosen = ui_ ? ui_->saveFileName(parentWidget_, candidate) : QString();
    asking_ = false;
    if (chosen.isEmpty() || cancelled_ || reported_)
        return {};
    if (QFileInfo(chosen).suffix().compare(info.suffix(), Qt::CaseInsensitive) != 0)
        chosen += u'.' + info.suffix();
    return chosen;
}

bool Downloader::claimName(const QString& path)
{
    const int fd = ::open(
        QFile::encodeName(path).constData(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0666);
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
    QFile::remove(claimedPath_);
    claimedPath_.clear();
}

void Downloader::discardTarget()
{
    if (!target_)
        return;
    target_->cancelWriting();
    delete target_;
    target_ = nullptr;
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
        discardTarget();
        releaseClaim();
        // Nothing more may run for a downloader that has given up.
        ftp_->abort();
    }
    emit finished(files);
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

QString Downloader::privateTempFolder()
{
    const QString runtime = qEnvironmentVariable("XDG_RUNTIME_DIR");
    const QString path = runtime.isEmpty()
        ? QDir::tempPath() + QStringLiteral("/tarnQuil-") + QString::number(::geteuid())
        : runtime + QStringLiteral("/tarnQuil");
    const QByteArray native = QFile::encodeName(path);
    if (::mkdir(native.constData(), 0700) != 0 && errno != EEXIST)
        return {};
    // Another user may have put something there first: it must be our own folder, closed to others.
    struct stat st;
    if (::lstat(native.constData(), &st) != 0 || !S_ISDIR(st.st_mode) || st.st_uid != ::geteuid()
        || (st.st_mode & 077) != 0)
        return {};
    return path;
}

} // namespace qb::updater
