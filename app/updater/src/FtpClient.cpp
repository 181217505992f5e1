/*
 * Runs FTP commands one at a time over a control socket, with a second, passive socket for each
 * listing or download. Calls such as get() only queue a command and return its id; startNext()
 * takes it from the event loop and sends its first line, and handleReply() then moves step_ on
 * with each reply. Success and failure both end in finish(), which reports the command and
 * schedules the next. A transfer is over only when the final reply and the end of the data
 * connection have both come, in either order. Receivers of the signals may delete the client, so
 * code that goes on after an emit first looks at a QPointer to it.
 */
#include "updater/FtpClient.h"

#include <QIODevice>
#include <QNetworkProxy>
#include <QTcpSocket>

namespace qb::updater {

namespace {

// Each progress signal updates a dialog on the GUI thread: at most about 50 a second.
constexpr qint64 kProgressIntervalMs = 20;
// Bytes taken from either socket in one read, which bounds the size of each chunk handed to the
// reply reader, the listing buffer or the device.
constexpr qint64 kFtpReadChunk = 64 * 1024;

// Arguments are pasted into lines that end in CR LF, so a break inside a name would end the
// command early and make the server read the rest as another one.
bool isSafeArgument(const QString& argument)
{
    return !argument.contains(u'\r') && !argument.contains(u'\n') && !argument.contains(QChar(0));
}

} // namespace

FtpClient::FtpClient(QObject* parent)
    : QObject(parent)
{
}

FtpClient::~FtpClient()
{
    // Nothing is reported from here on.
    closeData();
    // The socket is a child of this object, so QObject deletes it. It is disconnected before
    // abort(), whose signals would otherwise call slots of an object that is being destroyed.
    if (control_) {
        control_->disconnect(this);
        control_->abort();
    }
}

// Gives the command its id in place of the 0 the callers fill in. The command starts from the
// event loop and not in here, so the caller has the id before commandStarted names it.
int FtpClient::enqueue(Pending pending)
{
    pending.id = ++lastId_;
    queue_.push_back(pending);
    scheduleNext();
    return pending.id;
}

int FtpClient::connectToHost(const QString& host, quint16 port)
{
    return enqueue({ 0, ConnectToHost, host, port, nullptr });
}

int FtpClient::login()
{
    return enqueue({ 0, Login, {}, 0, nullptr });
}

int FtpClient::cd(const QString& folder)
{
    return enqueue({ 0, Cd, folder, 0, nullptr });
}

int FtpClient::list(const QString& folder)
{
    return enqueue({ 0, List, folder, 0, nullptr });
}

// The device is neither opened nor closed here. It has to be there and writable when data arrives,
// or the command ends with DeviceError.
int FtpClient::get(const QString& file, QIODevice* device)
{
    return enqueue({ 0, Get, file, 0, device });
}

int FtpClient::close()
{
    return enqueue({ 0, Close, {}, 0, nullptr });
}

// Keeps at most one call of startNext() waiting in the event loop. While a command runs nothing is
// scheduled, since finish() comes back here once it is over.
void FtpClient::scheduleNext()
{
    if (nextScheduled_ || running_)
        return;
    nextScheduled_ = true;
    QMetaObject::invokeMethod(this, &FtpClient::startNext, Qt::QueuedConnection);
}

void FtpClient::startNext()
{
    nextScheduled_ = false;
    if (running_ || queue_.empty())
        return;
    current_ = queue_.front();
    queue_.pop_front();
    running_ = true;
    // The last command's error and reply code stay readable until the next one starts.
    error_ = NoError;
    errorString_.clear();
    lastReplyCode_ = 0;
    QPointer<FtpClient> self(this);
    Q_EMIT commandStarted(current_.id);
    if (!self || !running_)
        return;

    if (!isSafeArgument(current_.argument)) {
        fail(UnknownError, tr("The server cannot be sent a name that holds a line break."));
        return;
    }
    const bool connected = control_ && control_->state() == QAbstractSocket::ConnectedState;
    switch (current_.command) {
    case ConnectToHost:
        // A new connection replaces the old one, and the fresh reader forgets any half-read reply
        // that came over it.
        closeControl();
        host_ = current_.argument;
        reader_ = FtpReplyReader();
        control_ = new QTcpSocket(this);
        control_->setProxy(QNetworkProxy::NoProxy);
        connect(control_, &QTcpSocket::connected, this, &FtpClient::slotControlConnected);
        connect(control_, &QTcpSocket::readyRead, this, &FtpClient::slotControlReadyRead);
        connect(control_, &QTcpSocket::errorOccurred, this, &FtpClient::slotControlError);
        connect(control_, &QTcpSocket::disconnected, this, &FtpClient::slotControlClosed);
        step_ = Step::Greeting;
        control_->connectToHost(host_, current_.port);
        return;
    // Closing without a connection is a success, so a caller may queue it in any state.
    case Close:
        if (!connected) {
            finish(false);
            return;
        }
        step_ = Step::Quit;
        send("QUIT");
        return;
    default:
        break;
    }
    if (!connected) {
        fail(NotConnected, tr("Not connected"));
        return;
    }
    switch (current_.command) {
    case Login:
        step_ = Step::User;
        send("USER anonymous");
        break;
    case Cd:
        step_ = Step::Cwd;
        send("CWD " + current_.argument.toUtf8());
        break;
    case List:
        // A listing that failed may have left part of a line here, which would be joined to the
        // first line of this one.
        listBuffer_.clear();
        step_ = Step::Type;
        send("TYPE A");
        break;
    case Get:
        // -1 stands for an unknown size until a reply to SIZE gives one.
        total_ = -1;
        transferred_ = 0;
        step_ = Step::Type;
        send("TYPE I");
        break;
    default:
        break;
    }
}

void FtpClient::send(const QByteArray& line)
{
    control_->write(line + "\r\n");
}

// Words the message by the running command, so it has to be called before finish() clears
// current_. Close has no wording of its own and gives the server's text alone.
QString FtpClient::failureText(const QByteArray& serverText) const
{
    const QString server = QString::fromUtf8(serverText);
    switch (current_.command) {
    case ConnectToHost:
        return tr("Connecting to host failed:\n%1").arg(server);
    case Login:
        return tr("Login failed:\n%1").arg(server);
    case Cd:
        return tr("Changing directory failed:\n%1").arg(server);
    case List:
        return tr("Listing directory failed:\n%1").arg(server);
    case Get:
        return tr("Downloading file failed:\n%1").arg(server);
    default:
        return server;
    }
}

// Advances the running command by one reply. The first digit of the code decides most cases: 1
// announces a further reply, 2 is success, 3 asks for more input, and 4 and 5 are failures. For
// instance 226 / 100 is 2.
void FtpClient::handleReply(const FtpReply& reply)
{
    lastReplyCode_ = reply.code;
    const int kind = reply.code / 100;
    const bool failed = kind == 4 || kind == 5;
    switch (step_) {
    // No reply is awaited in these steps; during DataConnect the transfer command has not been
    // sent yet.
    case Step::Idle:
    case Step::Aborted:
    case Step::DataConnect:
        // A server that gives up on an idle connection says so first.
        if (reply.code == 421 && step_ == Step::Idle)
            closeControl();
        return;
    // A reply of the 1xx kind, such as 120, only asks for patience, so the step stays and the real
    // greeting is awaited.
    case Step::Greeting:
        if (reply.code == 220)
            finish(false);
        else if (kind != 1)
            fail(UnknownError, failureText(reply.text));
        return;
    case Step::User:
        // 331 asks for a password; a 2xx reply here means the user name alone was enough.
        if (reply.code == 331) {
            step_ = Step::Pass;
            send("PASS anonymous@");
        } else if (kind == 2) {
            finish(false);
        } else if (kind != 1) {
            fail(UnknownError, failureText(reply.text));
        }
        return;
    case Step::Pass:
        if (kind == 2)
            finish(false);
        else if (kind != 1)
            fail(UnknownError, failureText(reply.text));
        return;
    case Step::Cwd:
        if (kind == 2)
            finish(false);
        else if (kind != 1)
            fail(UnknownError, failureText(reply.text));
        return;
    case Step::Type:
        if (failed) {
            fail(UnknownError, failureText(reply.text));
        } else if (kind == 2) {
            if (current_.command == Get) {
                step_ = Step::Size;
                send("SIZE " + current_.argument.toUtf8());
            } else {
                step_ = Step::Pasv;
                send("PASV");
            }
        }
        return;
    case Step::Size:
        if (kind == 1)
            return;
        // SIZE is optional: a server without it still sends the file.
        if (reply.code == 213) {
            // "213 1048576" sets total_ to 1048576; text that is no number, or a negative one,
            // leaves the size unknown.
            bool ok = false;
            const qint64 size = reply.text.trimmed().toLongLong(&ok);
            total_ = ok && size >= 0 ? size : -1;
        }
        step_ = Step::Pasv;
        send("PASV");
        return;
    // A refused PASV is followed by EPSV, but a 227 reply without a readable port ends the
    // command.
    case Step::Pasv:
        if (reply.code == 227) {
            if (const std::optional<quint16> port = parsePasvPort(reply.text))
                openDataConnection(*port);
            else
                fail(UnknownError, failureText(reply.text));
        } else if (failed) {
            step_ = Step::Epsv;
            send("EPSV");
        }
        return;
    case Step::Epsv:
        if (reply.code == 229) {
            if (const std::optional<quint16> port = parseEpsvPort(reply.text))
                openDataConnection(*port);
            else
                fail(UnknownError, failureText(reply.text));
        } else if (kind != 1) {
            fail(UnknownError, failureText(reply.text));
        }
        return;
    case Step::TransferStart:
    case Step::Transfer:
        if (failed) {
            fail(UnknownError, failureText(reply.text));
        } else if (kind == 1) {
            step_ = Step::Transfer;
        } else if (kind == 2) {
            // The final reply may overtake the last bytes on the data connection, so it is only
            // noted here, and checkTransferDone() waits for the other half.
            finalReply_ = true;
            checkTransferDone();
        }
        return;
    case Step::Quit:
        // Even an error reply to QUIT counts as success, because the connection is dropped either
        // way.
        if (kind != 1) {
            closeControl();
            finish(false);
        }
        return;
    }
}

// Starts the data connection for one transfer. LIST or RETR is sent only from slotDataConnected(),
// once this connection stands.
void FtpClient::openDataConnection(quint16 port)
{
    closeData();
    // Both halves of the end condition start afresh, or an earlier transfer's end would finish
    // this one at once.
    dataEof_ = false;
    finalReply_ = false;
    step_ = Step::DataConnect;
    data_ = new QTcpSocket(this);
    data_->setProxy(QNetworkProxy::NoProxy);
    connect(data_, &QTcpSocket::connected, this, &FtpClient::slotDataConnected);
    connect(data_, &QTcpSocket::readyRead, this, &FtpClient::slotDataReadyRead);
    connect(data_, &QTcpSocket::disconnected, this, &FtpClient::slotDataClosed);
    connect(data_, &QTcpSocket::errorOccurred, this, &FtpClient::slotDataError);
    // Never to another host: a passive reply naming one would bounce our connection there.
    data_->connectToHost(control_->peerAddress(), port);
}

void FtpClient::sendTransferCommand()
{
    step_ = Step::TransferStart;
    // An empty folder sends a bare LIST, which lists the server's current folder.
    if (current_.command == List)
        send(current_.argument.isEmpty() ? QByteArray("LIST") : "LIST " + current_.argument.toUtf8());
    else
        send("RETR " + current_.argument.toUtf8());
    progressClock_.start();
}

void FtpClient::slotDataConnected()
{
    if (step_ == Step::DataConnect)
        sendTransferCommand();
}

void FtpClient::slotDataReadyRead()
{
    readData(false);
}

// Takes what the data socket holds, chunk by chunk, into listing lines or the device. A listing
// line may be split between chunks: from "ab\ncd" the line "ab" is handed on and "cd" waits for
// more. With all set, at the end of the data, such a rest is handed on as the last line.
void FtpClient::readData(bool all)
{
    QPointer<FtpClient> self(this);
    // A receiver of the signals below may abort or delete the client.
    const auto stillReading
        = [&] { return self && data_ && running_ && !finishing_ && step_ != Step::Aborted; };
    while (stillReading() && data_->bytesAvailable() > 0) {
        const QByteArray chunk = data_->read(kFtpReadChunk);
        if (chunk.isEmpty())
            break;
        if (current_.command == List) {
            listBuffer_ += chunk;
            qsizetype nl;
            while (stillReading() && (nl = listBuffer_.indexOf('\n')) >= 0) {
                const QByteArray line = listBuffer_.left(nl);
                listBuffer_.remove(0, nl + 1);
                takeListLine(line);
            }
            // Complete lines have been taken out by now, so the limit applies to a single
            // unfinished line and not to the listing as a whole.
            if (stillReading() && listBuffer_.size() > FtpReplyReader::kMaxLineLength) {
                fail(UnknownError, failureText(tr("A listing line is too long.").toUtf8()));
                return;
            }
        } else {
            QIODevice* device = current_.device.data();
            // A short write counts as a failure, since the bytes left over are not offered again
            // and the file would have a gap.
            if (!device || device->write(chunk) != chunk.size()) {
                fail(DeviceError, tr("Writing the downloaded data failed."));
                return;
            }
            transferred_ += chunk.size();
            reportProgress(false);
        }
    }
    if (all && stillReading() && current_.command == List && !listBuffer_.isEmpty()) {
        const QByteArray line = listBuffer_;
        listBuffer_.clear();
        takeListLine(line);
    }
}

// Lines that parse as no entry, such as a "total" header, are dropped without an error.
void FtpClient::takeListLine(const QByteArray& line)
{
    if (std::optional<FtpEntry> entry = parseListLine(line))
        Q_EMIT listInfo(*entry);
}

// Signals less than kProgressIntervalMs after the last are skipped. force gets the closing figure
// out, which could otherwise fall into that interval and be lost.
void FtpClient::reportProgress(bool force)
{
    if (!force && progressClock_.isValid() && progressClock_.elapsed() < kProgressIntervalMs)
        return;
    progressClock_.start();
    Q_EMIT dataTransferProgress(transferred_, total_);
}

// The server marks the end of the data by closing the connection. Bytes still buffered in the
// socket are read first, so that dataEof_ means everything has been handed on.
void FtpClient::slotDataClosed()
{
    if (!data_ || !running_ || finishing_)
        return;
    if (step_ != Step::TransferStart && step_ != Step::Transfer)
        return;
    QPointer<FtpClient> self(this);
    readData(true);
    // readData() emits signals and can fail the command, so every condition is looked at again
    // before the end is noted.
    if (!self || !data_ || !running_ || finishing_ || step_ == Step::Aborted)
        return;
    dataEof_ = true;
    checkTransferDone();
}

void FtpClient::slotDataError()
{
    if (!data_ || !running_ || finishing_)
        return;
    // The end of a transfer arrives as the peer closing the connection.
    if (data_->error() == QAbstractSocket::RemoteHostClosedError)
        return;
    fail(UnknownError, failureText(data_->errorString().toUtf8()));
}

// Called from both halves of a transfer's end, the final reply and the closed data connection;
// whichever comes second finishes the command.
void FtpClient::checkTransferDone()
{
    if (!dataEof_ || !finalReply_)
        return;
    if (current_.command == Get)
        reportProgress(true);
    if (running_)
        finish(false);
}

void FtpClient::slotControlConnected()
{
    // The greeting decides; nothing to do until it comes.
}

void FtpClient::slotControlReadyRead()
{
    while (control_ && control_->bytesAvailable() > 0) {
        const QByteArray bytes = control_->read(kFtpReadChunk);
        QList<FtpReply> replies;
        // One read may complete several replies or none. Those completed before an unreadable line
        // are still in the list and are handled first.
        const bool ok = reader_.feed(bytes.constData(), bytes.size(), replies);
        for (const FtpReply& reply : replies) {
            QPointer<FtpClient> self(this);
            handleReply(reply);
            // Handling a reply can close the control connection or delete the client; the
            // remaining replies then belong to nothing.
            if (!self || !control_)
                return;
        }
        if (!ok) {
            if (running_ && !finishing_)
                fail(UnknownError, failureText(tr("The server's reply cannot be read.").toUtf8()));
            // After an unreadable line it is unknown where the next reply starts, so the
            // connection cannot be used further.
            closeControl();
            return;
        }
    }
}

void FtpClient::slotControlError()
{
    if (!control_)
        return;
    const QAbstractSocket::SocketError socketError = control_->error();
    // A connection lost between commands is not reported here; the next command that needs it
    // finds the socket unconnected and fails with NotConnected.
    if (!running_ || finishing_ || step_ == Step::Aborted)
        return;
    if (step_ == Step::Greeting) {
        if (socketError == QAbstractSocket::HostNotFoundError)
            fail(HostNotFound, tr("Host %1 not found").arg(host_));
        else if (socketError == QAbstractSocket::ConnectionRefusedError)
            fail(ConnectionRefused, tr("Connection refused to host %1").arg(host_));
        else
            fail(UnknownError, tr("Connecting to host failed:\n%1").arg(control_->errorString()));
        return;
    }
    // Some servers hang up instead of answering QUIT, which is the end that was asked for.
    if (step_ == Step::Quit) {
        closeControl();
        finish(false);
        return;
    }
    fail(UnknownError, failureText(control_->errorString().toUtf8()));
}

// If slotControlError() has already ended the command for the same loss, running_ is false and
// nothing is reported twice.
void FtpClient::slotControlClosed()
{
    if (!running_ || finishing_ || step_ == Step::Aborted)
        return;
    if (step_ == Step::Quit) {
        closeControl();
        finish(false);
        return;
    }
    fail(UnknownError, failureText(tr("The server closed the connection.").toUtf8()));
}

// The error and its text are set before finish(), so that receivers of commandFinished can already
// read them.
void FtpClient::fail(Error error, const QString& text)
{
    error_ = error;
    errorString_ = text;
    finish(true);
}

// Ends the running command, once. While commandFinished is emitted, running_ stays true, so a
// command queued by a receiver is not scheduled yet, and finishing_ turns away a second end. After
// that either the next command is scheduled or done() tells that the series is over.
void FtpClient::finish(bool error)
{
    if (!running_ || finishing_)
        return;
    closeData();
    // After a failed connect no half-open control socket stays behind.
    if (error && current_.command == ConnectToHost)
        closeControl();
    step_ = Step::Idle;
    finishing_ = true;
    if (error)
        queue_.clear();
    QPointer<FtpClient> self(this);
    Q_EMIT commandFinished(current_.id, error);
    if (!self)
        return;
    finishing_ = false;
    running_ = false;
    current_ = {};
    if (error || queue_.empty()) {
        // An error drops everything queued, also what the receiver queued just now.
        queue_.clear();
        Q_EMIT done(error);
        return;
    }
    scheduleNext();
}

// Drops the queue and cuts both connections at once, while the running command's failure follows
// from the event loop. With no command running only the queue is emptied, and no signal comes.
void FtpClient::abort()
{
    queue_.clear();
    if (!running_ || finishing_ || step_ == Step::Aborted)
        return;
    step_ = Step::Aborted;
    closeData();
    closeControl();
    // Reported from the event loop, as a transfer's end would be.
    QMetaObject::invokeMethod(
        this,
        [this] {
            // The command may have ended in some other way before this call is delivered; the step
            // tells whether the abort is still to be reported.
            if (step_ == Step::Aborted)
                fail(UnknownError, tr("Aborted"));
        },
        Qt::QueuedConnection);
}

// Disconnects first, because abort() emits signals that would be taken for the end of a transfer.
// The deletion is deferred, as this may run inside a slot called by this very socket.
void FtpClient::closeData()
{
    if (!data_)
        return;
    data_->disconnect(this);
    data_->abort();
    data_->deleteLater();
    data_ = nullptr;
}

// Follows the same order as closeData(), for the same reasons. It leaves the command's state
// alone, so a caller with a command running has to end it as well.
void FtpClient::closeControl()
{
    if (!control_)
        return;
    control_->disconnect(this);
    control_->abort();
    control_->deleteLater();
    control_ = nullptr;
}

} // namespace qb::updater
