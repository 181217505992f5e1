#include "app/core/SingleInstance.h"

#include "SceneNameProtocol.h"
#include "app/core/RegularFile.h"

#include <QCoreApplication>
#include <QLocalSocket>
#include <QStringList>
#include <QTimer>

namespace qb::app {

SceneNameSender::SceneNameSender(const QStringList& arguments, QObject* parent)
    : QObject(parent)
    , socket_(new QLocalSocket(this))
    , replyTimer_(new QTimer(this))
{
    const QStringList paths = commandLinePaths(arguments);
    if (!paths.isEmpty())
        path_ = paths.last();
    connect(socket_, &QLocalSocket::errorOccurred, this, &SceneNameSender::slotError);
    connect(socket_, &QLocalSocket::readyRead, this, &SceneNameSender::slotReadyRead);
    replyTimer_->setSingleShot(true);
    replyTimer_->setInterval(detail::kReplyWaitMs);
    connect(replyTimer_, &QTimer::timeout, this, &SceneNameSender::finish);
    QTimer::singleShot(detail::kSenderGuardMs, this, &SceneNameSender::finish);
    QTimer::singleShot(0, this, &SceneNameSender::slotConnectionServer);
}

SceneNameSender::~SceneNameSender()
{
    socket_->disconnectFromServer();
}

void SceneNameSender::slotConnectionServer()
{
    const QString server = sceneServerName();
    if (server.isEmpty()) {
        finish();
        return;
    }
    socket_->abort();
    socket_->connectToServer(server, QIODevice::ReadWrite);
    if (!socket_->waitForConnected(detail::kConnectMs)) {
        finish();
        return;
    }
    // The connection alone raises the running window.
    if (path_.isEmpty()) {
        socket_->disconnectFromServer();
        finish();
        return;
    }
    // The running instance has a working folder of its own. The name goes as the system has it,
    // so that one that is no UTF-8 names the same file there.
    QByteArray line = encodeFileName(absoluteFileName(path_));
    line += '\n';
    socket_->write(line);
    socket_->flush();
    socket_->waitForBytesWritten(detail::kWriteMs);
    replyTimer_->start();
}

void SceneNameSender::slotReadyRead()
{
    socket_->readAll(); // the content does not matter
    finish();
}

void SceneNameSender::slotError()
{
    finish();
}

void SceneNameSender::finish()
{
    if (finished_)
        return;
    finished_ = true;
    replyTimer_->stop();
    QCoreApplication::quit();
}

} // namespace qb::app
