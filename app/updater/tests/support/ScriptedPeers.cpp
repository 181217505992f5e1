/*
 * Runs two scripted servers on the loopback address, driven by Qt signals in the caller's event
 * loop. StubPeer collects a request up to its blank line, sends the fixed response and then
 * stalls, closes, trickles or floods. ScriptedFtpPeer answers commands on a control connection and
 * sends listing or content over a separate data connection. Since the data connection and the
 * command asking for data can come in either order, both paths end in serveData, which acts once
 * it has both.
 */
#include "support/ScriptedPeers.h"

#include <QHostAddress>

namespace qb::test {

StubPeer::StubPeer(QByteArray response, bool closeAfter, int trickleMs, qint64 floodBytes)
    : response_(std::move(response))
    , closeAfter_(closeAfter)
    , trickleMs_(trickleMs)
    , floodBytes_(floodBytes)
{
    // Port 0 lets the system choose a free port, which port() then reports, so peers running side
    // by side do not collide.
    server_.listen(QHostAddress::LocalHost, 0);
    connect(&server_, &QTcpServer::newConnection, this, [this] {
        while (QTcpSocket* socket = server_.nextPendingConnection()) {
            ++connections_;
            socket->setParent(this);
            // On the heap because the buffer must outlive this handler and is kept per connection;
            // it is freed with its socket.
            auto* request = new QByteArray;
            connect(socket, &QObject::destroyed, [request] { delete request; });
            connect(socket, &QTcpSocket::readyRead, socket, [this, socket, request] {
                *request += socket->readAll();
                // A request may come in several pieces; it counts as complete at the blank line
                // ending its headers, and a body is not waited for.
                if (response_.isEmpty() || !request->contains("\r\n\r\n"))
                    return;
                socket->write(response_);
                // Without this, later bytes would find the old blank line still in the buffer and
                // set off another response.
                request->clear();
                if (floodBytes_ > 0) {
                    connect(socket, &QTcpSocket::bytesWritten, socket, [this, socket] { flood(socket); });
                    flood(socket);
                } else if (closeAfter_) {
                    socket->disconnectFromHost();
                } else if (trickleMs_ > 0) {
                    // A child of the socket, so the trickle stops when the socket is deleted.
                    auto* trickle = new QTimer(socket);
                    connect(trickle, &QTimer::timeout, socket, [socket] { socket->write("x"); });
                    trickle->start(trickleMs_);
                }
            });
        }
    });
}

void StubPeer::flood(QTcpSocket* socket)
{
    static const QByteArray chunk(64 * 1024, 'f');
    // Refills only while less than 256 KiB is waiting, so a large flood does not pile up in
    // memory; bytesWritten calls back for the rest. With 150000 bytes to send and nothing waiting,
    // one call writes 65536, 65536 and 18928. The remaining count belongs to the peer, so its
    // connections share it.
    while (floodBytes_ > 0 && socket->bytesToWrite() < 4 * chunk.size()
        && socket->state() == QAbstractSocket::ConnectedState) {
        const qint64 n = std::min<qint64>(chunk.size(), floodBytes_);
        socket->write(chunk.constData(), n);
        floodBytes_ -= n;
        flooded_ += n;
    }
    if (floodBytes_ == 0)
        socket->disconnectFromHost();
}

ScriptedFtpPeer::ScriptedFtpPeer(
    QByteArray listedName, qint64 listedSize, qint64 sizeAnswer, QByteArray content)
    : listedName_(std::move(listedName))
    , listedSize_(listedSize)
    , sizeAnswer_(sizeAnswer)
    , content_(std::move(content))
{
    control_.listen(QHostAddress::LocalHost, 0);
    data_.listen(QHostAddress::LocalHost, 0);
    connect(&control_, &QTcpServer::newConnection, this, [this] {
        while (QTcpSocket* socket = control_.nextPendingConnection()) {
            socket->setParent(this);
            controlSocket_ = socket;
            socket->write("220 scripted\r\n");
            connect(socket, &QTcpSocket::readyRead, this, [this, socket] {
                // One readyRead can carry several commands or part of one; an unfinished line
                // stays in the socket's buffer until its end arrives.
                while (socket->canReadLine())
                    onCommand(socket, socket->readLine().trimmed());
            });
        }
    });
    connect(&data_, &QTcpServer::newConnection, this, [this] {
        while (QTcpSocket* socket = data_.nextPendingConnection()) {
            socket->setParent(this);
            dataSocket_ = socket;
        }
        serveData();
    });
}

void ScriptedFtpPeer::serveData()
{
    // Called when a data connection arrives and when LIST or RETR is received; whichever comes
    // first returns here and the second sends.
    if (!dataPending_ || !dataSocket_)
        return;
    dataPending_ = false;
    dataSocket_->write(pendingData_);
    // Closing marks the end of the data for the client; Qt sends the bytes still waiting before it
    // disconnects.
    dataSocket_->disconnectFromHost();
    // Forgotten at once, so that the next transfer waits for its own connection.
    dataSocket_ = nullptr;
    if (controlSocket_)
        controlSocket_->write("226 done\r\n");
}

void ScriptedFtpPeer::onCommand(QTcpSocket* socket, const QByteArray& line)
{
    commands_ << line;
    const QByteArray verb = line.split(' ').value(0).toUpper();
    if (verb == "USER") {
        socket->write("230 in\r\n");
    } else if (verb == "CWD") {
        socket->write("250 ok\r\n");
    } else if (verb == "TYPE") {
        socket->write("200 ok\r\n");
    } else if (verb == "SIZE") {
        socket->write(sizeAnswer_ < 0 ? QByteArray("550 no size\r\n")
                                      : "213 " + QByteArray::number(sizeAnswer_) + "\r\n");
    } else if (verb == "PASV") {
        // The port travels as two decimal bytes, high one first: 50000 is sent as 195,80, since
        // 195 * 256 + 80 = 50000.
        const quint16 port = data_.serverPort();
        socket->write("227 Entering Passive Mode (127,0,0,1," + QByteArray::number(port / 256) + ','
            + QByteArray::number(port % 256) + ")\r\n");
    } else if (verb == "LIST" || verb == "RETR") {
        socket->write("150 here\r\n");
        pendingData_ = verb == "LIST"
            ? "-rw-r--r-- 1 0 0 " + QByteArray::number(listedSize_) + " Dec 13 13:52 " + listedName_ + "\r\n"
            : content_;
        dataPending_ = true;
        serveData();
    } else if (verb == "QUIT") {
        socket->write("221 bye\r\n");
        socket->disconnectFromHost();
    } else {
        socket->write("502 not here\r\n");
    }
}

} // namespace qb::test
