#include "usbdriver/WireProtocol.h"
#include "testsupport/TempDir.h"
#include "usbdriver/WireSocket.h"

#include <gtest/gtest.h>

#include <sys/socket.h>
#include <unistd.h>

namespace {

using namespace qb::wire;
using Bytes = std::vector<std::uint8_t>;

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
    const auto p = decodePacket(c.expected);
    ASSERT_TRUE(p.has_value());
    EXPECT_EQ(static_cast<std::uint8_t>(p->type), c.expected[0]);
}

const Bytes kSysex { 0xF0, 0x7D, 0xF7 };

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
    Bytes big(1 + kMaxData, 0x11);
    big[0] = 0x04;
    EXPECT_TRUE(decodePacket(big).has_value());
    big.push_back(0x11);
    EXPECT_FALSE(decodePacket(big).has_value());
}

TEST(WireProtocol, OtherVersionsDecodeSoThePeerCanRefuse)
{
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
    const auto start = monotonicMs();
    EXPECT_EQ(openConnection(path, Role::Monitor, 200, info, error), -1);
    EXPECT_LT(monotonicMs() - start, 2000);
    EXPECT_NE(error.find("does not answer"), std::string::npos) << error;
    ::close(listener);
}

TEST_F(WireSocketTest, AbsentDeviceFailsAtOnceWithItsPath)
{
    std::string error;
    Packet info;
    const auto start = monotonicMs();
    EXPECT_EQ(openConnection(dir.file("none.sock"), Role::Port, 5000, info, error), -1);
    EXPECT_LT(monotonicMs() - start, 1000);
    EXPECT_NE(error.find("none.sock"), std::string::npos) << error;
}

TEST_F(WireSocketTest, StaleSocketIsReplacedButLiveOneIsNot)
{
    std::string error;
    const std::string path = dir.file("dev.sock");
    const int first = listenSocket(path, SOCK_SEQPACKET, error);
    ASSERT_GE(first, 0) << error;
    EXPECT_EQ(listenSocket(path, SOCK_SEQPACKET, error), -1);
    EXPECT_NE(error.find("another device"), std::string::npos) << error;
    ::close(first); // the file stays behind, as after a crash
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
    EXPECT_EQ(::access(path.c_str(), F_OK), 0);
}

TEST_F(WireSocketTest, OverlongPathIsRefused)
{
    std::string error;
    Packet info;
    const std::string path = dir.path() + "/" + std::string(200, 'x');
    EXPECT_EQ(listenSocket(path, SOCK_SEQPACKET, error), -1);
    EXPECT_NE(error.find("too long"), std::string::npos);
    EXPECT_EQ(openConnection(path, Role::Port, 100, info, error), -1);
}

} // namespace
