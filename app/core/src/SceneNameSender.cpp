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

// The name's bytes as the system has them, each control byte and each byte that is no UTF-8
// shown as \xNN, so that the line stays one line and no byte of it acts on the terminal.
QByteArray shownName(const QString& path)
{
    const QByteArray bytes = encodeFileName(path);
    return QByteArray::fromStdString(text::escapeControls(std::string_view(bytes.constData(), bytes.size())));
}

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
    return "tarnQuil_QB318: the scene " + shownName(path_) + " was not opened: " + why;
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
    const qsizetype end = reply_.indexOf('\0');
    if (end < 0) {
        if (reply_.size() > detail::kMaxReplyBytes)
            finish(Outcome::kNotTaken);
        return;
    }
    const std::optional<SceneVerdict> verdict = detail::verdictOfReply(reply_.left(end));
    if (!verdict) {
        finish(Outcome::kNotTaken);
        return;
    }
    takeVerdict(*verdict);
}

void SceneNameSender::takeVerdict(SceneVerdict verdict)
{
    if (verdict != SceneVerdict::kOpens) {
        verdict_ = verdict;
        finish(Outcome::kRefused);
        return;
    }
    // Written past Qt's buffer, so that its fate is known here: written, the running instance
    // opens the scene; refused (the running instance stopped waiting and shut its reading), it
    // does not, and this start says so.
    const qintptr fd = socket_->socketDescriptor();
    ssize_t n = -1;
    if (fd >= 0) {
        do
            n = ::send(int(fd), &detail::kSceneAck, 1, MSG_NOSIGNAL);
        while (n < 0 && errno == EINTR);
    }
    finish(n == 1 ? Outcome::kHandedOver : Outcome::kNotTaken);
}

void SceneNameSender::slotReplyTimeout()
{
    // An answer that came meanwhile still counts.
    socket_->waitForReadyRead(0);
    slotReadyRead();
    finish(Outcome::kNoAnswer);
}

void SceneNameSender::slotError()
{
    // A failed try to connect is retried; once connected, an answer that came before the
    // connection ended still counts. The last look for an answer (slotReplyTimeout) times out
    // by design.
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
