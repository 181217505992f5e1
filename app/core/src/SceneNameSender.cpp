#include "app/core/SingleInstance.h"

#include "SceneNameProtocol.h"
#include "app/core/RegularFile.h"
#include "text/Escape.h"
#include "text/Trace.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QLocalSocket>
#include <QStringList>
#include <QTimer>

#include <cerrno>

#include <sys/socket.h>

namespace qb::app {
namespace {

QByteArray refusalText(SceneVerdict verdict)
{
    switch (verdict) {
    case SceneVerdict::kNoFile:
        return "the running tarnQuil_QB318 finds no file of that name";
    case SceneVerdict::kNoDevice:
        return "the running tarnQuil_QB318 does not have the device now (another application uses it)";
    case SceneVerdict::kEnding:
        return "the running tarnQuil_QB318 is closing";
    case SceneVerdict::kNameCut:
        return "the running tarnQuil_QB318 did not receive the name whole";
    case SceneVerdict::kOpens:
    case SceneVerdict::kRefused:
        break;
    }
    return {};
}

} // namespace

SceneNameSender::SceneNameSender(const QStringList& arguments, const QString& executablePath, QObject* parent)
    : QObject(parent)
    , socket_(new QLocalSocket(this))
    , replyTimer_(new QTimer(this))
    , retryTimer_(new QTimer(this))
    , server_(sceneServerName(executablePath))
    , startedMs_(QDeadlineTimer::current().deadline())
{
    const QStringList paths = commandLinePaths(arguments);
    if (!paths.isEmpty())
        path_ = absoluteFileName(paths.last());
    connect(socket_, &QLocalSocket::errorOccurred, this, &SceneNameSender::slotError);
    connect(socket_, &QLocalSocket::readyRead, this, &SceneNameSender::slotReadyRead);
    replyTimer_->setSingleShot(true);
    replyTimer_->setInterval(detail::kReplyWaitMs);
    connect(replyTimer_, &QTimer::timeout, this, &SceneNameSender::slotReplyTimeout);
    retryTimer_->setSingleShot(true);
    retryTimer_->setInterval(detail::kRetryMs);
    connect(retryTimer_, &QTimer::timeout, this, &SceneNameSender::slotConnectionServer);
    QTimer::singleShot(0, this, &SceneNameSender::slotConnectionServer);
}

SceneNameSender::~SceneNameSender()
{
    socket_->disconnectFromServer();
}

QByteArray SceneNameSender::failureLine() const
{
    QByteArray why;
    switch (outcome_) {
    case Outcome::kNoListener:
        why = "no running tarnQuil_QB318 of this program answered within "
            + QByteArray::number(detail::kListenWaitMs / 1000) + " seconds";
        break;
    case Outcome::kNoAnswer:
        why = "the running tarnQuil_QB318 did not answer within "
            + QByteArray::number(detail::kReplyWaitMs / 1000) + " seconds";
        break;
    case Outcome::kNotTaken:
        why = "the running tarnQuil_QB318 did not take it";
        break;
    case Outcome::kRefused:
        // The running instance's own line names the file and says why, as its box does.
        if (verdict_ == SceneVerdict::kRefused)
            return "tarnQuil_QB318: "
                + QByteArray::fromStdString(
                    text::escapeControls(std::string_view(refusal_.constData(), refusal_.size())));
        why = refusalText(verdict_);
        break;
    case Outcome::kNoSocketFolder:
        why = "there is no folder for the hand-over socket (XDG_RUNTIME_DIR names none and the "
              "kernel-object folder cannot be used)";
        break;
    case Outcome::kPending:
    case Outcome::kHandedOver:
        return {};
    }
    if (path_.isEmpty())
        return "tarnQuil_QB318: the running window was not raised: " + why;
    return "tarnQuil_QB318: the scene " + escapedFileName(path_) + " was not opened: " + why;
}

void SceneNameSender::slotConnectionServer()
{
    if (server_.isEmpty()) {
        finish(Outcome::kNoSocketFolder);
        return;
    }
    socket_->abort();
    socket_->connectToServer(server_, QIODevice::ReadWrite);
    if (!socket_->waitForConnected(detail::kConnectMs)) {
        // The running instance holds its lock from its first moment, but listens only once its
        // window is built: a start made meanwhile waits for it.
        if (QDeadlineTimer::current().deadline() - startedMs_ < detail::kListenWaitMs) {
            text::trace("tarnQuil_QB318: nothing listens on %s yet (%s); trying again", qPrintable(server_),
                qPrintable(socket_->errorString()));
            retryTimer_->start();
        } else {
            finish(Outcome::kNoListener);
        }
        return;
    }
    connected_ = true;
    // The connection alone raises the running window.
    if (path_.isEmpty()) {
        socket_->disconnectFromServer();
        finish(Outcome::kHandedOver);
        return;
    }
    // The running instance has a working folder of its own. The name goes as the system has it,
    // so that one that is no UTF-8 names the same file there; a NUL, which no name holds, ends it.
    QByteArray name = encodeFileName(path_);
    name += '\0';
    socket_->write(name);
    socket_->flush();
    socket_->waitForBytesWritten(detail::kWriteMs);
    replyTimer_->start();
}

void SceneNameSender::slotReadyRead()
{
    if (outcome_ != Outcome::kPending || !socket_->isOpen())
        return;
    reply_ += socket_->read(detail::kMaxReplyBytes + 1 - reply_.size());
    takeMessages();
}

void SceneNameSender::takeMessages()
{
    for (qsizetype end; outcome_ == Outcome::kPending && (end = reply_.indexOf('\0')) >= 0;) {
        const QByteArray reply = reply_.left(end);
        reply_.remove(0, end + 1);
        bool waits = false;
        const std::optional<SceneVerdict> verdict = detail::verdictOfReply(reply, &refusal_, &waits);
        if (waits) {
            // The scene waits in the running instance (a box or dialog is open there): it goes on
            // being waited for as long as the running instance says so.
            text::trace("tarnQuil_QB318: the running tarnQuil_QB318 holds the scene until it can open it");
            replyTimer_->start();
            continue;
        }
        if (!verdict) {
            finish(Outcome::kNotTaken);
        } else if (*verdict == SceneVerdict::kOpens) {
            finish(Outcome::kHandedOver);
        } else {
            verdict_ = *verdict;
            finish(Outcome::kRefused);
        }
    }
    if (outcome_ == Outcome::kPending && reply_.size() > detail::kMaxReplyBytes)
        finish(Outcome::kNotTaken);
}

void SceneNameSender::slotReplyTimeout()
{
    // Reading is shut first: an answer the running instance writes from now on fails there, and
    // it opens nothing. One that came before still counts.
    if (const qintptr fd = socket_->socketDescriptor(); fd >= 0) {
        ::shutdown(int(fd), SHUT_RD);
        reply_ += socket_->readAll();
        char buffer[4096];
        for (ssize_t n; reply_.size() <= detail::kMaxReplyBytes
             && ((n = ::recv(int(fd), buffer, sizeof buffer, MSG_DONTWAIT)) > 0
                 || (n < 0 && errno == EINTR));)
            if (n > 0)
                reply_.append(buffer, n);
        takeMessages();
    }
    finish(Outcome::kNoAnswer);
}

void SceneNameSender::slotError()
{
    // A failed try to connect is retried; once connected, an answer that came before the
    // connection ended still counts.
    if (!connected_ || socket_->error() == QLocalSocket::SocketTimeoutError)
        return;
    slotReadyRead();
    finish(Outcome::kNotTaken);
}

void SceneNameSender::finish(Outcome outcome)
{
    if (outcome_ != Outcome::kPending)
        return;
    outcome_ = outcome;
    replyTimer_->stop();
    retryTimer_->stop();
    // A connection given up on ends now: the running instance opens nothing of it.
    if (outcome != Outcome::kHandedOver)
        socket_->abort();
    QCoreApplication::quit();
}

} // namespace qb::app
