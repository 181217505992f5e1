#include "app/core/SingleInstance.h"

#include "SceneNameProtocol.h"

#include <QCoreApplication>
#include <QFileInfo>
#include <QLocalSocket>
#include <QStringList>
#include <QTimer>

namespace qb::app {

SceneNameSender::SceneNameSender(QObject* parent)
    : QObject(parent)
    , socket_(new QLocalSocket(this))
    , replyTimer_(new QTimer(this))
{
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
    const QStringList paths = commandLinePaths(QCoreApplication::arguments());
    const QString path = paths.isEmpty() ? QString() : paths.last();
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
    if (path.isEmpty()) {
        socket_->disconnectFromServer();
        finish();
        return;
    }
    // The running instance has a working folder of its own.
    QByteArray line = QFileInfo(path).absoluteFilePath().toUtf8();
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
