#include "app/core/SingleInstance.h"

#include "SceneNameProtocol.h"
#include "app/core/RegularFile.h"
#include "text/Trace.h"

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

// One second instance being served: its name is collected as it arrives and the confirmation
// awaited, so a slow or silent peer never stalls the GUI thread. Deletes itself when the
// connection is over.
class SceneConnection : public QObject {
public:
    SceneConnection(QLocalSocket* socket, SceneNameReceiver* receiver)
        : QObject(receiver)
        , receiver_(receiver)
        , socket_(socket)
    {
        socket_->setParent(this);
        // Whatever the peer sends, no more than this is held before it is read and judged.
        socket_->setReadBufferSize(detail::kMaxSceneNameBytes + 1);
        connect(socket_, &QLocalSocket::readyRead, this, &SceneConnection::slotReadyRead);
        connect(socket_, &QLocalSocket::disconnected, this, &SceneConnection::slotDisconnected);
        timer_.setSingleShot(true);
        connect(&timer_, &QTimer::timeout, this, &SceneConnection::slotTimeout);
        timer_.start(detail::kPathWaitMs);
    }

private:
    enum class Stage {
        kName, // the name until its NUL
        kAck, // "opens" written, the confirmation awaited
        kDone, // the answer is out: the connection only ends
    };

    void slotReadyRead()
    {
        switch (stage_) {
        case Stage::kName: {
            data_ += socket_->read(detail::kMaxSceneNameBytes + 1 - data_.size());
            const qsizetype end = data_.indexOf('\0');
            if (end >= 0)
                answer(data_.left(end));
            else if (data_.size() > detail::kMaxSceneNameBytes)
                refuse(SceneVerdict::kNameCut);
            break;
        }
        case Stage::kAck:
            if (const QByteArray next = socket_->read(1); !next.isEmpty())
                confirmed(next.front() == detail::kSceneAck);
            break;
        case Stage::kDone:
            socket_->readAll(); // nothing more is ours to read
            break;
        }
    }

    void slotDisconnected()
    {
        // Whatever came before the end is read first: the confirmation may be among it. Before
        // its NUL, a name may be cut short and name another file; closed without data, the peer
        // only asked for the window.
        if (stage_ == Stage::kAck && socket_->bytesAvailable() > 0)
            slotReadyRead();
        if (stage_ == Stage::kAck)
            confirmed(false);
        stage_ = Stage::kDone;
        timer_.stop();
        deleteLater();
    }

    void slotTimeout()
    {
        switch (stage_) {
        case Stage::kName:
            refuse(SceneVerdict::kNameCut);
            break;
        case Stage::kAck:
            closeAckWindow();
            break;
        case Stage::kDone:
            // The answer could not be written within its limit.
            socket_->abort();
            deleteLater();
            break;
        }
    }

    void answer(const QByteArray& name)
    {
        // The name's bytes as the system has them: one that is no UTF-8 names the file all the
        // same, and every byte counts (a trailing space or a line break names another file).
        path_ = decodeFileName(name);
        const SceneVerdict verdict = receiver_ ? receiver_->verdictFor(path_) : SceneVerdict::kEnding;
        if (verdict != SceneVerdict::kOpens) {
            refuse(verdict);
            return;
        }
        stage_ = Stage::kAck;
        timer_.start(detail::kAckWaitMs);
        // Writing may end the connection from inside (a peer that left): then it is over.
        write(detail::sceneReply(verdict));
        if (stage_ == Stage::kAck && socket_->bytesAvailable() > 0)
            slotReadyRead();
    }

    void refuse(SceneVerdict verdict)
    {
        stage_ = Stage::kDone;
        timer_.stop();
        write(detail::sceneReply(verdict));
        if (socket_->state() != QLocalSocket::ConnectedState) {
            deleteLater();
            return;
        }
        socket_->disconnectFromServer(); // after the reply is written
        timer_.start(detail::kWriteMs);
    }

    void write(const QByteArray& reply)
    {
        if (socket_->state() != QLocalSocket::ConnectedState)
            return;
        socket_->write(reply);
        socket_->flush();
    }

    // The wait for the confirmation ends: reading is shut first, so that a confirmation written
    // from now on fails on the peer's side, then what came before is read. Either the peer's
    // write came first and the scene opens, or it failed and the peer says the scene was not
    // opened.
    void closeAckWindow()
    {
        QByteArray rest = socket_->readAll();
        const qintptr fd = socket_->socketDescriptor();
        if (fd >= 0) {
            ::shutdown(int(fd), SHUT_RD);
            char byte = 0;
            ssize_t n;
            while ((n = ::recv(int(fd), &byte, 1, MSG_DONTWAIT)) > 0 || (n < 0 && errno == EINTR))
                if (n > 0)
                    rest += byte;
        }
        confirmed(!rest.isEmpty() && rest.front() == detail::kSceneAck);
        socket_->abort();
        deleteLater();
    }

    void confirmed(bool yes)
    {
        if (stage_ != Stage::kAck)
            return;
        stage_ = Stage::kDone;
        timer_.stop();
        if (!yes) {
            text::trace("tarnQuil_QB318: a second start left without taking the answer; its scene is not "
                        "opened");
            socket_->abort();
            return;
        }
        socket_->disconnectFromServer();
        if (!receiver_)
            return;
        // Passed on from the event loop, never from inside this socket's handlers: the slot
        // may run a dialog, in which this connection can end and be deleted.
        SceneNameReceiver* receiver = receiver_.data();
        QMetaObject::invokeMethod(
            receiver, [receiver, path = path_] { Q_EMIT receiver->loadScene(path); }, Qt::QueuedConnection);
    }

    QPointer<SceneNameReceiver> receiver_;
    QLocalSocket* socket_; // child
    QTimer timer_;
    QByteArray data_;
    QString path_;
    Stage stage_ = Stage::kName;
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

SceneVerdict SceneNameReceiver::verdictFor(const QString& path) const
{
    if (path.isEmpty() || !isRegularFile(path))
        return SceneVerdict::kNoFile;
    return taker_ ? taker_(path) : SceneVerdict::kOpens;
}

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
