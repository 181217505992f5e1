// The FTP client against real servers (vsftpd and pyftpdlib) on the loopback interface.
#include "updater/FtpClient.h"

#include "updater/testsupport/TestServers.h"

#include "support/TestFiles.h"

#include <QBuffer>

#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

namespace qb::test {
namespace {

using updater::FtpClient;
using updater::FtpEntry;

// Large enough that the first progress report arrives before the whole file, which the abort test
// needs to find the buffer still short.
constexpr qsizetype kPayloadSize = 5 * 1024 * 1024;

// The replacement swaps six bytes for six, so the result keeps exactly kPayloadSize bytes and can
// be compared with the listed size. The explicit length 6 matters because the literal has a NUL as
// its fifth character: without the count only the four characters before it would be inserted.
std::string binaryPayload()
{
    std::string bytes = randomBytes(kPayloadSize, 318).toStdString();
    // Line ends that a text-mode transfer would change.
    bytes.replace(0, 6, "\r\n\n\r\0\x1a", 6);
    return bytes;
}

// Everything the client reports, in order.
struct Recorder {
    struct Finish {
        int id;
        bool error;
        FtpClient::Command command;
        FtpClient::Error code;
        QString text;
        int reply;
    };
    QList<int> started;
    QList<Finish> finishes;
    QList<FtpEntry> entries;
    QList<QPair<qint64, qint64>> progress;
    QList<bool> done;

    // The connections have no context object, so each slot runs directly inside the emitting call.
    // The lambdas hold this recorder's address, so it must stay where it was built and not be
    // copied or moved while the client can still emit.
    explicit Recorder(FtpClient& client)
    {
        QObject::connect(&client, &FtpClient::commandStarted, [this](int id) { started << id; });
        // The client's state is read while the signal is being delivered, so each record keeps the
        // command, error and reply as they stood at that moment, not as a later command leaves
        // them.
        QObject::connect(&client, &FtpClient::commandFinished, [this, &client](int id, bool error) {
            finishes << Finish { id, error, client.currentCommand(), client.error(), client.errorString(),
                client.lastReplyCode() };
        });
        QObject::connect(&client, &FtpClient::listInfo, [this](const FtpEntry& e) { entries << e; });
        QObject::connect(&client, &FtpClient::dataTransferProgress,
            [this](qint64 done, qint64 total) { progress << qMakePair(done, total); });
        QObject::connect(&client, &FtpClient::done, [this](bool error) { done << error; });
    }
    // The list of done signals is never cleared, so this waits for the first one only; once a
    // queue has ended, a further call returns true at once.
    bool waitDone()
    {
        return pumpUntil([this] { return !done.isEmpty(); }, 120000);
    }
    QList<FtpClient::Command> commands() const
    {
        QList<FtpClient::Command> out;
        for (const Finish& f : finishes)
            out << f.command;
        return out;
    }
    // Each bool adds 0 or 1, so the sum is the number of failed commands.
    int errors() const
    {
        int n = 0;
        for (const Finish& f : finishes)
            n += f.error;
        return n;
    }
};

class FtpClientTest : public ::testing::TestWithParam<FtpServerKind> {
protected:
    // Returns void because the ASSERT macros need it; a failure there leaves this helper only. A
    // second call in one test builds the new server first, then the assignment destroys the
    // previous one.
    void startServer(bool anonymous = true)
    {
        server_ = std::make_unique<FtpServer>(GetParam(), anonymous);
        ASSERT_TRUE(server_->writeContent("pub/payload.bin", payload_));
        ASSERT_TRUE(server_->writeContent("pub/small.txt", "small\n"));
        std::string error;
        ASSERT_TRUE(server_->start(error)) << error;
    }
    quint16 port() const { return server_->port(); }

    std::string payload_ = binaryPayload();
    std::unique_ptr<FtpServer> server_;
};

TEST_P(FtpClientTest, ListsAndRetrievesBinaryByteForByte)
{
    startServer();
    FtpClient client;
    Recorder r(client);
    QBuffer buffer;
    buffer.open(QIODevice::WriteOnly);
    client.connectToHost(QStringLiteral("127.0.0.1"), port());
    client.login();
    // Relative: vsftpd runs unprivileged, without a changed root.
    client.cd(QStringLiteral("pub"));
    // The listing has no argument, so it shows the folder that the preceding cd entered; the two
    // names expected below depend on that order.
    client.list();
    client.get(QStringLiteral("payload.bin"), &buffer);
    client.close();
    ASSERT_TRUE(r.waitDone());

    EXPECT_EQ(r.done, QList<bool> { false });
    EXPECT_EQ(r.errors(), 0) << (r.finishes.isEmpty() ? "" : r.finishes.last().text.toStdString());
    EXPECT_EQ(r.commands(),
        (QList<FtpClient::Command> { FtpClient::ConnectToHost, FtpClient::Login, FtpClient::Cd,
            FtpClient::List, FtpClient::Get, FtpClient::Close }));
    // Ids count up from 1 in the order of the calls: connectToHost is 1 and close is 6.
    EXPECT_EQ(r.started, (QList<int> { 1, 2, 3, 4, 5, 6 }));
    QStringList names;
    for (const FtpEntry& e : r.entries) {
        names << e.name;
        if (e.name == u"payload.bin") {
            EXPECT_TRUE(e.isFile);
            EXPECT_EQ(e.size, kPayloadSize);
        }
    }
    // Sorted so that the check does not depend on the order in which a server lists its files. The
    // exact comparison also fails on any extra entry, such as one for the folder itself.
    names.sort();
    EXPECT_EQ(names, (QStringList { QStringLiteral("payload.bin"), QStringLiteral("small.txt") }));
    // Compared inside EXPECT_TRUE so that a mismatch does not print megabytes of binary data.
    EXPECT_TRUE(buffer.data() == QByteArray::fromStdString(payload_)) << "the retrieved bytes differ";
    ASSERT_FALSE(r.progress.isEmpty());
    EXPECT_EQ(r.progress.last(), qMakePair(qint64(kPayloadSize), qint64(kPayloadSize)));
    EXPECT_EQ(client.receivedSize(), kPayloadSize);
}

// One refusal: the login mode and the paths that provoke it, then the command expected to fail and
// the FTP reply code it should carry.
struct ServerError {
    const char* name;
    bool anonymous;
    const char* folder;
    const char* file;
    FtpClient::Command failing;
    int reply;
};

// The failing step ends with the server's reply in the error text; what was queued behind it is
// dropped without a signal.
TEST_P(FtpClientTest, ServerRefusalsEndTheQueueWithTheirReply)
{
    const ServerError rows[] = {
        { "login_refused", false, "pub", "payload.bin", FtpClient::Login, 530 },
        { "missing_folder", true, "nosuch", "payload.bin", FtpClient::Cd, 550 },
        { "missing_file", true, "pub", "nosuch.bin", FtpClient::Get, 550 },
    };
    for (const ServerError& row : rows) {
        SCOPED_TRACE(row.name);
        // Each row gets a fresh server, since whether anonymous login is accepted is fixed when
        // the server is constructed.
        startServer(row.anonymous);
        FtpClient client;
        Recorder r(client);
        QBuffer buffer;
        buffer.open(QIODevice::WriteOnly);
        client.connectToHost(QStringLiteral("127.0.0.1"), port());
        client.login();
        client.cd(QString::fromLatin1(row.folder));
        client.get(QString::fromLatin1(row.file), &buffer);
        client.close();
        ASSERT_TRUE(r.waitDone());
        EXPECT_EQ(r.done, QList<bool> { true });
        ASSERT_EQ(r.errors(), 1);
        const Recorder::Finish& last = r.finishes.last();
        EXPECT_TRUE(last.error);
        EXPECT_EQ(last.command, row.failing);
        EXPECT_EQ(last.code, FtpClient::UnknownError);
        EXPECT_EQ(last.reply, row.reply) << last.text.toStdString();
        // A line break in the text is taken as the sign that the server's reply follows the
        // client's own message.
        EXPECT_TRUE(last.text.contains(u'\n')) << "no server text: " << last.text.toStdString();
        // With login_refused, connect and login both start and finish, giving 2 and 2; a started
        // cd, get or close would make the counts differ.
        EXPECT_EQ(r.started.size(), r.finishes.size()) << "a dropped command was started";
        EXPECT_TRUE(buffer.data().isEmpty());
    }
}

TEST_P(FtpClientTest, AbortMidTransferEndsTheQueueWithOneError)
{
    startServer();
    FtpClient client;
    Recorder r(client);
    QBuffer buffer;
    buffer.open(QIODevice::WriteOnly);
    // The abort is called from inside the client's own progress signal, so the client must cope
    // with being stopped in the middle of handling data.
    QObject::connect(&client, &FtpClient::dataTransferProgress, &client, [&client] { client.abort(); });
    client.connectToHost(QStringLiteral("127.0.0.1"), port());
    client.login();
    client.cd(QStringLiteral("pub"));
    client.get(QStringLiteral("payload.bin"), &buffer);
    client.list();
    client.close();
    ASSERT_TRUE(r.waitDone());
    EXPECT_EQ(r.done, QList<bool> { true });
    ASSERT_EQ(r.errors(), 1);
    EXPECT_EQ(r.finishes.last().command, FtpClient::Get);
    // Connect, login, cd and the aborted get finish; the queued list and close neither start nor
    // finish.
    EXPECT_EQ(r.finishes.size(), 4);
    EXPECT_EQ(r.started.size(), 4);
    EXPECT_LT(buffer.data().size(), kPayloadSize);
}

// A name from the network must never smuggle a second command to the server.
TEST_P(FtpClientTest, ArgumentsWithLineBreaksAreRefused)
{
    startServer();
    FtpClient client;
    Recorder r(client);
    client.connectToHost(QStringLiteral("127.0.0.1"), port());
    client.login();
    client.cd(QStringLiteral("pub\r\nMKD injected"));
    client.list();
    ASSERT_TRUE(r.waitDone());
    EXPECT_EQ(r.done, QList<bool> { true });
    ASSERT_EQ(r.errors(), 1);
    EXPECT_EQ(r.finishes.last().command, FtpClient::Cd);
    // Connect, login and the refused cd; the list behind it is dropped.
    EXPECT_EQ(r.finishes.size(), 3);
    // The server saw no change of folder at all.
    // The connection stays; the server logs commands in order, so all it got came before QUIT.
    client.close();
    // The recorder already holds a done signal, so waitDone would return immediately; the QUIT in
    // the server's log marks the end instead.
    ASSERT_TRUE(pumpUntil([&] { return server_->log().find("QUIT") != std::string::npos; }, 60000));
    const std::string log = server_->log();
    // Finding the login proves that the log does record commands, which gives the two absences
    // below their meaning.
    EXPECT_NE(log.find("USER anonymous"), std::string::npos) << log;
    EXPECT_EQ(log.find("CWD"), std::string::npos) << log;
    EXPECT_EQ(log.find("MKD"), std::string::npos) << log;
}

// Runs every parameterised test above once against each server, with the server's name as the
// suffix of the test name.
INSTANTIATE_TEST_SUITE_P(Servers, FtpClientTest,
    ::testing::Values(FtpServerKind::Vsftpd, FtpServerKind::Pyftpdlib),
    [](const auto& info) { return std::string(toString(info.param)); });

// A port that is bound but not listening refuses connections, and nothing else can take it.
class RefusingPort {
public:
    // The zeroed address leaves port 0, so the kernel picks a free one and getsockname reads it
    // back. Without a listen call, connections to it are refused. If either call fails, port_
    // stays 0, which the test checks for.
    RefusingPort()
    {
        fd_ = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        sockaddr_in address {};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        socklen_t length = sizeof address;
        if (::bind(fd_, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0
            && ::getsockname(fd_, reinterpret_cast<sockaddr*>(&address), &length) == 0)
            port_ = ntohs(address.sin_port);
    }
    // The descriptor is held until here because closing it would give the port up.
    ~RefusingPort() { ::close(fd_); }
    quint16 port() const { return port_; }

private:
    int fd_ = -1;
    quint16 port_ = 0;
};

struct ConnectFailure {
    const char* name;
    const char* host; // empty: 127.0.0.1 on a refusing port
    FtpClient::Error error;
};

TEST(FtpClientConnectTest, FailedConnectionsMapToTheirErrors)
{
    // A name that cannot be valid is refused before any lookup leaves the machine.
    const ConnectFailure rows[] = {
        { "refused", "", FtpClient::ConnectionRefused },
        { "unresolvable", "no such host.invalid", FtpClient::HostNotFound },
    };
    for (const ConnectFailure& row : rows) {
        SCOPED_TRACE(row.name);
        RefusingPort refusing;
        ASSERT_NE(refusing.port(), 0);
        FtpClient client;
        Recorder r(client);
        // An empty host selects the loopback address, where the bound port refuses; the other row
        // should fail at the name, before the port matters.
        const QString host = *row.host ? QString::fromLatin1(row.host) : QStringLiteral("127.0.0.1");
        client.connectToHost(host, refusing.port());
        client.login();
        ASSERT_TRUE(r.waitDone());
        EXPECT_EQ(r.done, QList<bool> { true });
        // Only the connect finishes; the login queued behind it is dropped.
        ASSERT_EQ(r.finishes.size(), 1);
        EXPECT_EQ(r.finishes[0].command, FtpClient::ConnectToHost);
        EXPECT_EQ(r.finishes[0].code, row.error);
        EXPECT_FALSE(r.finishes[0].text.isEmpty());
    }
}

TEST(FtpClientConnectTest, CommandsWithoutAConnectionFail)
{
    FtpClient client;
    Recorder r(client);
    client.login();
    client.list();
    ASSERT_TRUE(r.waitDone());
    // The login fails first for want of a connection, and the list behind it is dropped, so there
    // is one finish and not two.
    ASSERT_EQ(r.finishes.size(), 1);
    EXPECT_EQ(r.finishes[0].code, FtpClient::NotConnected);
}

} // namespace
} // namespace qb::test
