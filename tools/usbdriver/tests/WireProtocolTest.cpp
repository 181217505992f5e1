/*
 * Checks the packet format and the socket helpers that the driver and a device end share, without
 * loading the driver. Table-driven tests compare encoder output with fixed bytes and feed
 * malformed packets to the decoder. The socket tests use a fresh temporary folder each and cover
 * silent, absent, stale and wrong paths. The last ones drive a DeviceEndpoint by hand: it is
 * plugged in first and then advances through repeated pollOnce calls on the test's own thread.
 */
#include "usbdriver/WireProtocol.h"
#include "testsupport/ScopedEnv.h"
#include "testsupport/TempDir.h"
#include "testsupport/Wait.h"
#include "usbdriver/DeviceEndpoint.h"
#include "usbdriver/WireSocket.h"

#include <gtest/gtest.h>

#include <sys/resource.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

using namespace qb::wire;
using Bytes = std::vector<std::uint8_t>;

// Pairs what an encoder returned with the bytes written out by hand.
struct EncodedCase {
    const char* name;
    Bytes encoded;
    Bytes expected;
};

// The bytes on the wire are a contract with every device end: freeze them.
class WireEncoding : public ::testing::TestWithParam<EncodedCase> { };

TEST_P(WireEncoding, BytesAreFrozenAndDecodeBack)
{
    const EncodedCase& c = GetParam();
    EXPECT_EQ(c.encoded, c.expected);
    // Decodes the hand-written bytes and not the encoder's output, so an encoder and decoder that
    // changed together would still be caught.
    const auto p = decodePacket(c.expected);
    ASSERT_TRUE(p.has_value());
    EXPECT_EQ(static_cast<std::uint8_t>(p->type), c.expected[0]);
}

const Bytes kSysex { 0xF0, 0x7D, 0xF7 };

// Numbers travel with the low byte first: 48000 is 0xBB80 and becomes 80 BB 00 00, and 192000 is
// 0x2EE00 and becomes 00 EE 02 00.
INSTANTIATE_TEST_SUITE_P(Packets, WireEncoding,
    ::testing::Values(EncodedCase { "HelloPort", encodeHello(Role::Port, 0x01020304),
                          { 0x01, 0x01, 0x02, 0x04, 0x03, 0x02, 0x01 } },
        EncodedCase { "HelloMonitor", encodeHello(Role::Monitor, 7), { 0x01, 0x01, 0x01, 0x07, 0, 0, 0 } },
        EncodedCase { "Info", encodeInfo(0x1209, 0x0001, 48000),
            { 0x02, 0x01, 0x09, 0x12, 0x01, 0x00, 0x80, 0xBB, 0x00, 0x00 } },
        EncodedCase { "ToDevice", encodeData(PacketType::ToDevice, kSysex), { 0x03, 0xF0, 0x7D, 0xF7 } },
        EncodedCase { "FromDevice", encodeData(PacketType::FromDevice, kSysex), { 0x04, 0xF0, 0x7D, 0xF7 } },
        EncodedCase { "Status", encodeStatus(192000), { 0x05, 0x00, 0xEE, 0x02, 0x00 } },
        EncodedCase { "Unplug", encodeUnplug(), { 0x06 } },
        EncodedCase { "Ping", encodePing(PacketType::Ping, 5), { 0x07, 5, 0, 0, 0 } },
        EncodedCase { "Pong", encodePing(PacketType::Pong, 5), { 0x08, 5, 0, 0, 0 } },
        EncodedCase { "Refused", encodeRefused(RefuseReason::Version), { 0x09, 0x01 } }),
    [](const auto& info) { return std::string(info.param.name); });

struct RejectCase {
    const char* name;
    Bytes bytes;
};

class WireRejects : public ::testing::TestWithParam<RejectCase> { };

TEST_P(WireRejects, MalformedPacketsDoNotDecode)
{
    EXPECT_FALSE(decodePacket(GetParam().bytes).has_value());
}

// Each case breaks one rule. HelloShort has 6 bytes where a greeting has 7, InfoLong 11 where 10
// are right, and 0x0A lies just past the last type in the table above, 0x09.
INSTANTIATE_TEST_SUITE_P(Packets, WireRejects,
    ::testing::Values(RejectCase { "Empty", {} }, RejectCase { "UnknownType", { 0x0A } },
        RejectCase { "HelloShort", { 0x01, 0x01, 0x02, 0, 0, 0 } },
        RejectCase { "HelloUnknownRole", { 0x01, 0x01, 0x03, 0, 0, 0, 0 } },
        RejectCase { "InfoLong", { 0x02, 1, 0, 0, 0, 0, 0, 0, 0, 0, 0 } },
        RejectCase { "DataEmpty", { 0x03 } }, RejectCase { "StatusShort", { 0x05, 0, 0 } },
        RejectCase { "UnplugWithPayload", { 0x06, 0 } },
        RejectCase { "RefusedUnknownReason", { 0x09, 0x03 } }),
    [](const auto& info) { return std::string(info.param.name); });

TEST(WireProtocol, DataPacketsHoldAtMostOneBlock)
{
    // One type byte plus the largest payload still decodes; the single byte added below goes over
    // the limit.
    Bytes big(1 + kMaxData, 0x11);
    big[0] = 0x04;
    EXPECT_TRUE(decodePacket(big).has_value());
    big.push_back(0x11);
    EXPECT_FALSE(decodePacket(big).has_value());
}

TEST(WireProtocol, OtherVersionsDecodeSoThePeerCanRefuse)
{
    // The second byte is the version; length and role are valid. If the decoder rejected it, the
    // receiver could not tell a foreign version from garbage and answer with the Version refusal.
    const auto p = decodePacket(Bytes { 0x01, 0x02, 0x02, 0, 0, 0, 0 });
    ASSERT_TRUE(p.has_value());
    EXPECT_EQ(p->version, 2);
}

class WireSocketTest : public ::testing::Test {
protected:
    qb::test::TempDir dir { "wire" };
};

TEST_F(WireSocketTest, SilentListenerTimesOutInsteadOfHanging)
{
    std::string error;
    const std::string path = dir.file("silent.sock");
    const int listener = listenSocket(path, SOCK_SEQPACKET, error);
    ASSERT_GE(listener, 0) << error;
    Packet info;
    // The connect succeeds because the kernel queues it for the listener, so the 200 ms limit has
    // to apply to the wait for the answer.
    EXPECT_EQ(openConnection(path, Role::Monitor, 200, info, error), -1);
    EXPECT_NE(error.find("does not answer"), std::string::npos) << error;
    ::close(listener);
}

TEST_F(WireSocketTest, AbsentDeviceFailsAtOnceWithItsPath)
{
    std::string error;
    Packet info;
    EXPECT_EQ(openConnection(dir.file("none.sock"), Role::Port, 5000, info, error), -1);
    // The message must name the path, so that a reader can see which socket was tried.
    EXPECT_NE(error.find("none.sock"), std::string::npos) << error;
}

TEST_F(WireSocketTest, StaleSocketIsReplacedButLiveOneIsNot)
{
    std::string error;
    const std::string path = dir.file("dev.sock");
    const int first = listenSocket(path, SOCK_SEQPACKET, error);
    ASSERT_GE(first, 0) << error;
    // The first listener is still open here, so the path is in use and must not be taken over.
    EXPECT_EQ(listenSocket(path, SOCK_SEQPACKET, error), -1);
    EXPECT_NE(error.find("another device"), std::string::npos) << error;
    ::close(first); // the file stays behind, as after a crash
    // Closing a Unix socket does not remove its file, and bind fails on an existing path. This
    // call succeeds only if the leftover file is cleared first.
    const int second = listenSocket(path, SOCK_SEQPACKET, error);
    EXPECT_GE(second, 0) << error;
    ::close(second);
}

TEST_F(WireSocketTest, RegularFileIsNeverRemoved)
{
    const std::string path = dir.file("notes.txt");
    FILE* f = std::fopen(path.c_str(), "w");
    ASSERT_NE(f, nullptr);
    std::fclose(f);
    std::string error;
    EXPECT_EQ(listenSocket(path, SOCK_SEQPACKET, error), -1);
    // Refusing is not enough: the file must still exist, since clearing stale sockets must not
    // extend to other files.
    EXPECT_EQ(::access(path.c_str(), F_OK), 0);
}

TEST_F(WireSocketTest, OverlongPathIsRefused)
{
    std::string error;
    Packet info;
    // The 200 characters alone exceed sun_path, which holds 108 bytes on Linux, however short the
    // folder is.
    const std::string path = dir.path() + "/" + std::string(200, 'x');
    EXPECT_EQ(listenSocket(path, SOCK_SEQPACKET, error), -1);
    EXPECT_NE(error.find("too long"), std::string::npos);
    EXPECT_EQ(openConnection(path, Role::Port, 100, info, error), -1);
}

// Without a path the person is told which variable is missing or wrong.
TEST(WireProtocol, SocketPathComesOnlyFromAbsoluteFolders)
{
    // nullopt unsets a variable, so the test starts without the direct socket path and depends on
    // XDG_RUNTIME_DIR alone.
    qb::test::ScopedEnv env("QB318_DEVICE_SOCKET", std::nullopt);
    env.set("XDG_RUNTIME_DIR", "run/user");
    EXPECT_EQ(deviceSocketPath(), "");
    // The message repeats the rejected value, here the relative run/user.
    EXPECT_NE(deviceSocketPathProblem().find("XDG_RUNTIME_DIR is not absolute (run/user)"), std::string::npos)
        << deviceSocketPathProblem();
    env.set("XDG_RUNTIME_DIR", std::nullopt);
    EXPECT_EQ(deviceSocketPath(), "");
    EXPECT_NE(deviceSocketPathProblem().find("XDG_RUNTIME_DIR and QB318_DEVICE_SOCKET are not set"),
        std::string::npos)
        << deviceSocketPathProblem();
    env.set("XDG_RUNTIME_DIR", "/run/user/7");
    EXPECT_EQ(deviceSocketPath(), "/run/user/7/qb318-device.sock");
    EXPECT_EQ(deviceSocketPathProblem(), "");
    // With the folder unset again, the direct path has to be enough by itself.
    env.set("XDG_RUNTIME_DIR", std::nullopt);
    env.set("QB318_DEVICE_SOCKET", "/tmp/device.sock");
    EXPECT_EQ(deviceSocketPathProblem(), "");
}

// A device end with nothing to do for its ports.
class IdleHandler final : public DeviceEndpoint::Handler {
public:
    void portData(ConnectionId, std::span<const std::uint8_t>) override { }
};

// Connects without sending a greeting, which openConnection would do. Returns a descriptor the
// caller must close, or -1.
int rawConnect(const std::string& path)
{
    const int fd = ::socket(AF_UNIX, SOCK_SEQPACKET | SOCK_CLOEXEC, 0);
    sockaddr_un addr {};
    addr.sun_family = AF_UNIX;
    std::snprintf(addr.sun_path, sizeof addr.sun_path, "%s", path.c_str());
    if (fd >= 0 && ::connect(fd, reinterpret_cast<const sockaddr*>(&addr), sizeof addr) != 0) {
        ::close(fd);
        return -1;
    }
    return fd;
}

TEST_F(WireSocketTest, ConnectionThatNeverGreetsIsClosed)
{
    IdleHandler handler;
    DeviceEndpoint endpoint(dir.file("dev.sock"), 1, 2, 48000, handler);
    std::string error;
    ASSERT_TRUE(endpoint.plugIn(error)) << error;
    const int silent = rawConnect(dir.file("dev.sock"));
    ASSERT_GE(silent, 0);
    std::vector<pollfd> none;
    // Waits for the count to reach 1 first; it is 0 at the start, so the next wait would otherwise
    // pass before the connection was even accepted.
    ASSERT_TRUE(qb::test::waitUntil([&] {
        endpoint.pollOnce(none, 20);
        return endpoint.greetingCount() == 1;
    }));
    EXPECT_TRUE(qb::test::waitUntil(
        [&] {
            endpoint.pollOnce(none, 50);
            return endpoint.greetingCount() == 0;
        },
        4 * DeviceEndpoint::kGreetingTimeoutMs));
    char byte;
    // recv returns 0 when the peer has closed in order; the endpoint never sent anything, so there
    // is no data to read first.
    EXPECT_EQ(::recv(silent, &byte, 1, 0), 0) << "the device closed its end";
    ::close(silent);
}

// Out of descriptors, a pending connection cannot be accepted; the endpoint must not poll the
// listener again at once (which spins a core) but take the connection once a descriptor is
// free. In a child process, whose descriptor limit the test lowers.
TEST_F(WireSocketTest, RunningOutOfDescriptorsPausesAcceptingInsteadOfSpinning)
{
    const std::string path = dir.file("dev.sock");
    // The child leaves through _exit only, so it runs neither the parent's cleanup nor
    // GoogleTest's. Its codes tell the step: 10 limit, 11 setup, 12 no pause, 13 never accepted.
    const pid_t pid = ::fork();
    ASSERT_GE(pid, 0);
    if (pid == 0) {
        rlimit limit {};
        ::getrlimit(RLIMIT_NOFILE, &limit);
        // Lowers the soft limit only, which keeps the number of descriptors to fill small.
        limit.rlim_cur = 64;
        if (::setrlimit(RLIMIT_NOFILE, &limit) != 0)
            ::_exit(10);
        IdleHandler handler;
        DeviceEndpoint endpoint(path, 1, 2, 48000, handler);
        std::string error;
        // The descriptor is left open on purpose, so the connection stays pending in the
        // listener's queue.
        if (!endpoint.plugIn(error) || rawConnect(path) < 0)
            ::_exit(11);
        std::vector<int> filler;
        // Duplicates descriptor 0 until the limit is hit, so the accept in the next poll has none
        // left.
        for (int fd; (fd = ::dup(0)) >= 0;)
            filler.push_back(fd);
        std::vector<pollfd> none;
        endpoint.pollOnce(none, 50);
        if (!endpoint.acceptPaused() || endpoint.greetingCount() != 0)
            ::_exit(12);
        ::close(filler.back());
        // The one descriptor just closed is enough for the accept. The round limit lets the child
        // end with 13 instead of looping forever.
        for (int round = 0; round < 200 && endpoint.greetingCount() == 0; ++round)
            endpoint.pollOnce(none, 50);
        ::_exit(endpoint.greetingCount() == 1 ? 0 : 13);
    }
    int status = 0;
    ASSERT_EQ(::waitpid(pid, &status, 0), pid);
    // A child killed by a signal has no exit code, so this is checked before the code is read.
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0);
}

} // namespace
