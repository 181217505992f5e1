#include "app/core/SingleInstance.h"

#include "SceneNameProtocol.h"
#include "app/core/RegularFile.h"

#include <QLocalServer>
#include <QLocalSocket>
#include <QPointer>
#include <QTimer>

namespace qb::app {
namespace {

// No path is longer (PATH_MAX with its terminator); a peer that sends more without a line
// end is not sending one.
constexpr qsizetype kMaxLineBytes = 4096;

// One second instance being served: its path line is collected as it arrives, so a slow or
// silent peer never stalls the GUI thread. Deletes itself when the connection is over.
class SceneConnection : public QObject {
public:
    SceneConnection(QLocalSocket* socket, SceneNameReceiver* receiver)
        : QObject(receiver)
        , receiver_(receiver)
        , socket_(socket)
    {
        socket_->setParent(this);
        // Whatever the peer sends, no more than this is held before it is read and judged.
        socket_->setReadBufferSize(kMaxLineBytes + 1);
        connect(socket_, &QLocalSocket::readyRead, this, &SceneConnection::slotReadyRead);
        connect(socket_, &QLocalSocket::disconnected, this, &SceneConnection::slotDisconnected);
        timer_.setSingleShot(true);
        connect(&timer_, &QTimer::timeout, this, &SceneConnection::slotTimeout);
        timer_.start(detail::kPathWaitMs);
    }

private:
    void slotReadyRead()
    {
        if (answered_) {
            socket_->readAll(); // anything after the line is not ours to read
            return;
        }
        data_ += socket_->read(kMaxLineBytes + 1 - data_.size());
        const qsizetype end = data_.indexOf('\n');
        if (end >= 0)
            answer(data_.left(end), true);
        else if (data_.size() > kMaxLineBytes)
            answer({}, true);
    }

    void slotDisconnected()
    {
        // Closed without a line: what came is the path; nothing at all only asked for the
        // window. No reply can go out any more.
        if (!answered_) {
            data_ += socket_->read(kMaxLineBytes + 1 - data_.size());
            answer(data_.size() > kMaxLineBytes ? QByteArray() : data_, false);
        }
        deleteLater();
    }

    void slotTimeout()
    {
        if (!answered_) {
            // A path cut short would name another file or none: answered without it.
            answer({}, true);
            return;
        }
        // The reply could not be written within its limit.
        socket_->abort();
        deleteLater();
    }

    void answer(const QByteArray& line, bool reply)
    {
        answered_ = true;
        timer_.stop();
        if (reply && socket_->state() == QLocalSocket::ConnectedState) {
            socket_->write(QByteArray(detail::kSceneReply.data(), detail::kSceneReply.size()));
            socket_->disconnectFromServer(); // after the reply is written
            timer_.start(detail::kWriteMs);
        }
        // The name's bytes as the system has them: one that is no UTF-8 names the file all the same.
        const QString path = decodeFileName(line.trimmed());
        if (path.isEmpty() || !isRegularFile(path) || !receiver_)
            return;
        // Passed on from the event loop, never from inside this socket's handlers: the slot
        // may run a dialog, in which this connection can end and be deleted.
        SceneNameReceiver* receiver = receiver_.data();
        QMetaObject::invokeMethod(
            receiver, [receiver, path] { Q_EMIT receiver->loadScene(path); }, Qt::QueuedConnection);
    }

    QPointer<SceneNameReceiver> receiver_;
    QLocalSocket* socket_; // child
    QTimer timer_;
    QByteArray data_;
    bool answered_ = false;
};

} // namespace

SceneNameReceiver::SceneNameReceiver(QObject* parent)
    : QObject(parent)
    , server_(new QLocalServer(this))
{
    const QString name = sceneServerName();
    if (name.isEmpty())
        return;
    // Only a crashed instance can have left the file: a live one holds the instance lock.
    QLocalServer::removeServer(name);
    server_->setSocketOptions(QLocalServer::UserAccessOption);
    if (server_->listen(name))
        connect(server_, &QLocalServer::newConnection, this, &SceneNameReceiver::slotConnectionClient);
}

SceneNameReceiver::~SceneNameReceiver() = default;

bool SceneNameReceiver::isListening() const
{
    return server_->isListening();
}

void SceneNameReceiver::slotConnectionClient()
{
    while (QLocalSocket* socket = server_->nextPendingConnection()) {
        new SceneConnection(socket, this);
        Q_EMIT activateRequested();
    }
}

} // namespace qb::app
