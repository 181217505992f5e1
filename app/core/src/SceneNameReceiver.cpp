#include "app/core/SingleInstance.h"

#include "SceneNameProtocol.h"
#include "app/core/RegularFile.h"

#include <QFile>
#include <QLocalServer>
#include <QLocalSocket>
#include <QPointer>
#include <QTimer>

#include <cerrno>
#include <cstring>

#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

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

enum class SocketFile { kNone, kLeftOver, kInUse };

// What lies at the socket's path: nothing, a socket that refuses connections (left by an
// instance that ended without removing it), or anything else, which is not ours to remove.
SocketFile socketFileAt(const QString& name)
{
    const QByteArray path = QFile::encodeName(name);
    sockaddr_un address {};
    if (std::size_t(path.size()) >= sizeof address.sun_path)
        return SocketFile::kInUse; // no socket can be made there either
    address.sun_family = AF_UNIX;
    std::memcpy(address.sun_path, path.constData(), std::size_t(path.size()));
    const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
    if (fd < 0)
        return SocketFile::kInUse;
    int rc;
    do
        rc = ::connect(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address);
    while (rc != 0 && errno == EINTR);
    const int error = rc == 0 ? 0 : errno;
    ::close(fd);
    if (error == ENOENT)
        return SocketFile::kNone;
    return error == ECONNREFUSED ? SocketFile::kLeftOver : SocketFile::kInUse;
}

} // namespace

SceneNameReceiver::SceneNameReceiver(QObject* parent, const QString& executablePath)
    : QObject(parent)
    , server_(new QLocalServer(this))
{
    connect(server_, &QLocalServer::newConnection, this, &SceneNameReceiver::slotConnectionClient);
    listen(executablePath);
}

bool SceneNameReceiver::listen(const QString& executablePath)
{
    server_->close();
    const QString name = sceneServerName(executablePath);
    if (name.isEmpty())
        return false;
    switch (socketFileAt(name)) {
    case SocketFile::kNone:
        break;
    case SocketFile::kLeftOver:
        QLocalServer::removeServer(name);
        break;
    case SocketFile::kInUse:
        // Another running instance's (the probe's connection raised its window, as a second
        // start does): its second starts must go on reaching it, and listening would put a new
        // socket in its place.
        return false;
    }
    server_->setSocketOptions(QLocalServer::UserAccessOption);
    return server_->listen(name);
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
