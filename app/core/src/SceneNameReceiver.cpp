#include "app/core/SingleInstance.h"

#include "SceneNameProtocol.h"
#include "app/core/RegularFile.h"
#include "text/Trace.h"

#include <QFile>
#include <QLocalSocket>
#include <QPointer>
#include <QSocketNotifier>
#include <QTimer>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

namespace qb::app {
namespace {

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

bool refusedForLack(int error)
{
    return error == EMFILE || error == ENFILE || error == ENOBUFS || error == ENOMEM;
}

} // namespace

// --- one second start ---------------------------------------------------------------------

SceneHandOver::SceneHandOver(QLocalSocket* socket, SceneNameReceiver* receiver)
    : QObject(receiver)
    , receiver_(receiver)
    , socket_(socket)
    , timer_(new QTimer(this))
{
    socket_->setParent(this);
    // Whatever the peer sends, no more than this is held before it is read and judged.
    socket_->setReadBufferSize(detail::kMaxSceneNameBytes + 1);
    connect(socket_, &QLocalSocket::readyRead, this, &SceneHandOver::slotReadyRead);
    connect(socket_, &QLocalSocket::disconnected, this, &SceneHandOver::slotDisconnected);
    timer_->setSingleShot(true);
    connect(timer_, &QTimer::timeout, this, &SceneHandOver::slotTimeout);
    timer_->start(detail::kPathWaitMs);
}

SceneHandOver::~SceneHandOver() = default;

bool SceneHandOver::open()
{
    if (stage_ != Stage::kWaiting)
        return false;
    // Written whole, the answer is the second start's: it ends with 0 whatever it does next. Not
    // written (it left, or it stopped waiting and shut its reading), the scene is not opened.
    const bool told = send(detail::sceneReply(SceneVerdict::kOpens));
    if (!told)
        text::trace("tarnQuil_QB318: a second start left before its scene opened; it is not opened");
    answered(told);
    return told;
}

void SceneHandOver::refuse(SceneVerdict verdict, const QString& line)
{
    if (stage_ == Stage::kDone)
        return;
    answered(send(detail::sceneReply(verdict, line.toUtf8())));
}

void SceneHandOver::answered(bool told)
{
    if (!told) {
        end();
        return;
    }
    // The second start ends once it has read the answer; this end is closed only then (or after
    // the wait), so that it never finds the connection closed before the answer in it.
    stage_ = Stage::kDone;
    timer_->start(detail::kPathWaitMs);
}

bool SceneHandOver::stillWaiting()
{
    if (stage_ != Stage::kWaiting)
        return false;
    if (send(detail::waitingReply()))
        return true;
    end();
    return false;
}

void SceneHandOver::slotReadyRead()
{
    if (stage_ != Stage::kName) {
        socket_->readAll(); // nothing more is ours to read
        return;
    }
    data_ += socket_->read(detail::kMaxSceneNameBytes + 1 - data_.size());
    const qsizetype nul = data_.indexOf('\0');
    if (nul >= 0)
        takeName(data_.left(nul));
    else if (data_.size() > detail::kMaxSceneNameBytes)
        refuse(SceneVerdict::kNameCut);
}

void SceneHandOver::slotDisconnected()
{
    // Before its NUL, a name may be cut short and name another file; closed without data, the
    // peer only asked for the window. A second start that leaves while its scene waits gave up
    // on it.
    if (stage_ == Stage::kName && socket_->bytesAvailable() > 0)
        slotReadyRead();
    end();
}

void SceneHandOver::slotTimeout()
{
    if (stage_ == Stage::kName) {
        refuse(SceneVerdict::kNameCut);
        return;
    }
    if (stage_ == Stage::kDone) {
        end();
        return;
    }
    // The scene still waits: the second start is told so, and goes on waiting.
    if (stillWaiting())
        timer_->start(detail::kWaitingBeatMs);
}

void SceneHandOver::takeName(const QByteArray& name)
{
    // The name's bytes as the system has them: one that is no UTF-8 names the file all the same,
    // and every byte counts (a trailing space or a line break names another file).
    path_ = decodeFileName(name);
    const SceneVerdict verdict = receiver_->verdictFor(path_);
    if (verdict != SceneVerdict::kOpens) {
        refuse(verdict);
        return;
    }
    stage_ = Stage::kWaiting;
    timer_->start(detail::kWaitingBeatMs);
    // Passed on from the event loop, never from inside this socket's handlers: the slot may run
    // a dialog, in which this connection can end and be deleted.
    QMetaObject::invokeMethod(
        receiver_,
        [receiver = receiver_, self = QPointer<SceneHandOver>(this)] {
            if (self && self->isWaiting())
                Q_EMIT receiver->sceneHandedOver(self.data());
        },
        Qt::QueuedConnection);
}

bool SceneHandOver::send(const QByteArray& message)
{
    // Past Qt's buffer, so that its fate is known here and now.
    const qintptr fd = socket_->socketDescriptor();
    if (fd < 0)
        return false;
    ssize_t n;
    do
        n = ::send(int(fd), message.constData(), std::size_t(message.size()), MSG_DONTWAIT | MSG_NOSIGNAL);
    while (n < 0 && errno == EINTR);
    return n == message.size();
}

void SceneHandOver::end()
{
    if (stage_ == Stage::kDone && !socket_->isOpen())
        return;
    stage_ = Stage::kDone;
    timer_->stop();
    socket_->disconnect(this);
    socket_->abort();
    deleteLater();
}

// --- the listening side -------------------------------------------------------------------

SceneNameReceiver::SceneNameReceiver(QObject* parent, const QString& executablePath)
    : QObject(parent)
    , acceptTimer_(new QTimer(this))
{
    acceptTimer_->setSingleShot(true);
    acceptTimer_->setInterval(detail::kAcceptAgainMs);
    connect(acceptTimer_, &QTimer::timeout, this, &SceneNameReceiver::slotAcceptAgain);
    listen(executablePath);
}

SceneNameReceiver::~SceneNameReceiver()
{
    // Every second start not answered yet is told, rather than left to find the connection gone.
    for (SceneHandOver* handOver : findChildren<SceneHandOver*>(Qt::FindDirectChildrenOnly))
        handOver->refuse(SceneVerdict::kEnding);
    stopListening();
}

bool SceneNameReceiver::listen(const QString& executablePath)
{
    stopListening();
    const QString name = sceneServerName(executablePath);
    if (name.isEmpty())
        return false;
    switch (socketFileAt(name)) {
    case SocketFile::kNone:
        break;
    case SocketFile::kLeftOver:
        ::unlink(QFile::encodeName(name).constData());
        break;
    case SocketFile::kInUse:
        // Another running instance's (the probe's connection raised its window, as a second
        // start does): its second starts must go on reaching it, and listening would put a new
        // socket in its place.
        return false;
    }
    const QByteArray path = QFile::encodeName(name);
    // Made owner-only in a folder of its own and only then moved to its name, so that no one else
    // may connect to it for a moment, whoever may write where it lies.
    QByteArray folder = path.left(path.lastIndexOf('/') + 1) + "."
        + QByteArray(detail::kSceneServerFile.data()) + "-XXXXXX";
    if (!::mkdtemp(folder.data()))
        return false;
    const QByteArray made = folder + "/s";
    sockaddr_un address {};
    const int fd = std::size_t(made.size()) < sizeof address.sun_path
            && std::size_t(path.size()) < sizeof address.sun_path
        ? ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0)
        : -1;
    bool listening = false;
    if (fd >= 0) {
        address.sun_family = AF_UNIX;
        std::memcpy(address.sun_path, made.constData(), std::size_t(made.size()));
        listening = ::bind(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address) == 0
            && ::chmod(made.constData(), S_IRUSR | S_IWUSR) == 0 && ::listen(fd, SOMAXCONN) == 0
            && ::rename(made.constData(), path.constData()) == 0;
    }
    ::unlink(made.constData());
    ::rmdir(folder.constData());
    struct stat st { };
    if (!listening || ::stat(path.constData(), &st) != 0) {
        if (fd >= 0)
            ::close(fd);
        return false;
    }
    listener_ = fd;
    socketFile_ = name;
    socketInode_ = st.st_ino;
    notifier_ = new QSocketNotifier(qintptr(fd), QSocketNotifier::Read, this);
    connect(notifier_, &QSocketNotifier::activated, this, &SceneNameReceiver::slotConnectionClient);
    return true;
}

void SceneNameReceiver::stopListening()
{
    acceptTimer_->stop();
    delete notifier_;
    notifier_ = nullptr;
    if (listener_ < 0)
        return;
    ::close(listener_);
    listener_ = -1;
    // Only the file made here: a later instance may have put its own in its place.
    const QByteArray path = QFile::encodeName(socketFile_);
    struct stat st { };
    if (::lstat(path.constData(), &st) == 0 && S_ISSOCK(st.st_mode) && st.st_ino == socketInode_)
        ::unlink(path.constData());
    socketFile_.clear();
}

SceneVerdict SceneNameReceiver::verdictFor(const QString& path) const
{
    if (path.isEmpty() || !isRegularFile(path))
        return SceneVerdict::kNoFile;
    return taker_ ? taker_(path) : SceneVerdict::kOpens;
}

bool SceneNameReceiver::isListening() const
{
    return listener_ >= 0;
}

void SceneNameReceiver::slotConnectionClient()
{
    while (listener_ >= 0) {
        const int fd = ::accept4(listener_, nullptr, nullptr, SOCK_CLOEXEC | SOCK_NONBLOCK);
        if (fd < 0) {
            const int error = errno;
            if (error == EINTR || error == ECONNABORTED)
                continue;
            if (error == EAGAIN || error == EWOULDBLOCK)
                return;
            if (refusedForLack(error)) {
                // The connection waits where it is, and its second start for its answer: it is
                // taken once a descriptor is free. Meanwhile nothing is asked again and again.
                // Said the first time only: at the limit, each connection taken frees the way for
                // the next lack. (Said without Qt's streams, which may want a descriptor of their
                // own.)
                if (!saidNoDescriptor_)
                    std::fprintf(stderr,
                        "tarnQuil_QB318: a second start waits: no descriptor is free for its connection "
                        "(%s)\n",
                        std::strerror(error));
                saidNoDescriptor_ = true;
                notifier_->setEnabled(false);
                acceptTimer_->start();
                return;
            }
            std::fprintf(
                stderr, "tarnQuil_QB318: second starts can no longer be served (%s)\n", std::strerror(error));
            stopListening();
            return;
        }
        auto* socket = new QLocalSocket;
        if (!socket->setSocketDescriptor(fd)) {
            ::close(fd);
            delete socket;
            continue;
        }
        new SceneHandOver(socket, this);
        Q_EMIT activateRequested();
    }
}

void SceneNameReceiver::slotAcceptAgain()
{
    if (!notifier_)
        return;
    notifier_->setEnabled(true);
    slotConnectionClient();
}

} // namespace qb::app
