#include "app/core/SingleInstance.h"

#include "SceneNameProtocol.h"
#include "app/core/RegularFile.h"
#include "text/Trace.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QLocalSocket>
#include <QStringList>
#include <QTimer>

#include <cstdio>

namespace qb::app {
namespace {

// The name's bytes as the system has them, with control bytes shown as \xNN so that the line
// stays one line.
QByteArray shownName(const QString& path)
{
    QByteArray shown;
    for (const char c : encodeFileName(path)) {
        const auto byte = static_cast<unsigned char>(c);
        if (byte < 0x20 || byte == 0x7F) {
            char code[8];
            std::snprintf(code, sizeof code, "\\x%02X", unsigned(byte));
            shown += code;
        } else {
            shown += c;
        }
    }
    return shown;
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
    connect(replyTimer_, &QTimer::timeout, this, [this] { finish(Outcome::kNoAnswer); });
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
        why = "the running tarnQuil_QB318 did not take it";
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
    // so that one that is no UTF-8 names the same file there.
    QByteArray line = encodeFileName(path_);
    line += '\n';
    socket_->write(line);
    socket_->flush();
    socket_->waitForBytesWritten(detail::kWriteMs);
    replyTimer_->start();
}

void SceneNameSender::slotReadyRead()
{
    socket_->readAll(); // the content does not matter
    finish(Outcome::kHandedOver);
}

void SceneNameSender::slotError()
{
    // A failed try to connect is retried; once connected, a reply that came before the
    // connection ended still counts.
    if (!connected_)
        return;
    if (socket_->bytesAvailable() > 0)
        slotReadyRead();
    else
        finish(Outcome::kNoAnswer);
}

void SceneNameSender::finish(Outcome outcome)
{
    if (outcome_ != Outcome::kPending)
        return;
    outcome_ = outcome;
    replyTimer_->stop();
    retryTimer_->stop();
    QCoreApplication::quit();
}

} // namespace qb::app
